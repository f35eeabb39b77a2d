// The animation library over real bank memory: the memory manager's pools, the
// graphics hooks routed to the graphics pool (as the render engine does), the
// library started with its 512 KB pool. Blobs are placed in bank memory or
// linked as asset files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/AnimBank.h"
#include "animation/MemoryPoolManager.h"
#include "animation/ScratchBuffer.h"
#include "animation/Skeleton.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/mem/mem.h"
#include "tools/anim/animwriters.h"

namespace animtest {

namespace tw = brisko::tools::anim;
using namespace VornGLAnim;

// Blocks the graphics hooks hold, so tests can see what the library gives back.
inline int& LiveGraphicsBlocks() {
  static int live = 0;
  return live;
}
inline void* HookMalloc(unsigned size, const char* tag) {
  void* p = MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "VornGL");
  if (p) ++LiveGraphicsBlocks();
  return p;
}
inline void HookFree(void* p, unsigned) {
  if (p) --LiveGraphicsBlocks();
  MemMgr::Free(p);
}

class AnimTest : public ::testing::Test {
 protected:
  static constexpr unsigned kPoolSize = 0x80000;

  void SetUp() override {
    MEMHostInitBanks();
    MEMHostResetBanks();
    for (MEMCLASS*& c : memclass) c = nullptr;
    MemMgr::Create();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    VornGLInternal::SetMallocHooks(HookMalloc, nullptr);
    VornGLInternal::SetFreeHook(HookFree);
    MemoryPoolManager::gMemoryManager = nullptr;
    Initializer::InitInternal(kPoolSize, true);
    ASSERT_NE(MemoryPoolManager::gMemoryManager, nullptr);
    Pool()->ResetPoolAux();
    for (ScratchBuffer& s : ScratchBufferHelper::mScratchBuffers) s = ScratchBuffer{};
    FnAnim::gReverseDeltaSumEnabled = 1;
  }
  void TearDown() override {
    for (VornGL::DynamicLoader* l : loaders_) delete l;
    loaders_.clear();
    Initializer::Shutdown();
    VornGL::DynamicLoader::gConsPool.FreeMemory();
    VornGLInternal::SetMallocHooks(nullptr, nullptr);
    VornGLInternal::SetFreeHook(nullptr);
  }

  static MemoryPoolManager* Pool() { return MemoryPoolManager::gMemoryManager; }

  // Bank memory that lives until the test ends (the banks are reset per test).
  static uint8_t* BankMemory(size_t size) {
    auto* p = static_cast<uint8_t*>(
        MemMgr::Alloc(size + 32, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "anim test data"));
    std::memset(p, 0, size + 32);
    return p;
  }
  // The blob in bank memory with its references resolved.
  static uint8_t* Place(const tw::Blob& blob) {
    uint8_t* p = BankMemory(blob.Size());
    blob.Place(p);
    return p;
  }
  template <typename T = AnimMemoryMap> static T* MapAt(uint8_t* base, uint32_t offset) {
    return reinterpret_cast<T*>(base + offset);
  }
  // A pool object for a map of a placed blob.
  static FnAnim* Make(uint8_t* base, uint32_t offset) { return Pool()->NewFnAnimAux(MapAt(base, offset)); }

  // Links an asset file; the loader is deleted at the end of the test.
  VornGL::DynamicLoader* Link(const std::vector<uint8_t>& file) {
    uint8_t* image = BankMemory(file.size());
    std::memcpy(image, file.data(), file.size());
    auto* l = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
    loaders_.push_back(l);
    return l;
  }
  AnimBank* LinkBank(const tw::Blob& blob, uint32_t bankOffset) {
    VornGL::DynamicLoader* l = Link(tw::WriteAssetFile(blob, {{"bank", "AnimationBank", bankOffset}}));
    void* p = nullptr;
    EXPECT_TRUE(l->GetAddr("AnimationBank", "bank", p));
    return static_cast<AnimBank*>(p);
  }

  // A pose buffer of n bones, every float set to fill.
  static std::vector<float> Pose(int bones, float fill = 0.0f) { return std::vector<float>(bones * 12, fill); }
  static const float* Quat(const std::vector<float>& pose, int bone) { return pose.data() + bone * 12 + 4; }

  std::vector<VornGL::DynamicLoader*> loaders_;
};

// q and -q are one rotation.
inline float QuatDistance(const float* a, const tw::Quat& b) {
  const float d1 = std::fabs(a[0] - b.x) + std::fabs(a[1] - b.y) + std::fabs(a[2] - b.z) + std::fabs(a[3] - b.w);
  const float d2 = std::fabs(a[0] + b.x) + std::fabs(a[1] + b.y) + std::fabs(a[2] + b.z) + std::fabs(a[3] + b.w);
  return d1 < d2 ? d1 : d2;
}

inline tw::Quat AxisAngle(float x, float y, float z, float angle) {
  const float len = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(angle * 0.5f) / len;
  return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

}  // namespace animtest
