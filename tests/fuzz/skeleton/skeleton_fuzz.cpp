// Skeleton files on arbitrary bytes, linked as the asset manager links them:
// every skeleton the file defines is checked by the library's constructor and
// then put through each per-frame operation over its still pose.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/transform.h"
#include "sdk/mem/mem.h"

namespace {

using namespace VornGLAnim;

void* HookMalloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "fuzz");
}
void HookFree(void* p, unsigned) { MemMgr::Free(p); }

bool SetUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VornGLInternal::SetMallocHooks(HookMalloc, nullptr);
  VornGLInternal::SetFreeHook(HookFree);
  Initializer::InitInternal(0x10000, true);
  return true;
}

void Pose(Skeleton* s) {
  static float pose[256 * 12];
  static float mirrored[256 * 12];
  static VornGL::Transform out[256];
  BoneMask all(true);
  BoneMask some;
  for (int b = 0; b < 256; b += 3) some.SetBone(b, true);
  s->GetStillPose(pose, nullptr);
  s->PoseSQTToGlobal(pose, out, nullptr);
  s->PoseSQTToGlobal(pose, out, &some);
  s->PoseSQTToSkin(pose, out, &all);
  s->MirrorPose(pose, mirrored, true, nullptr);
  s->MirrorPose(pose, mirrored, false, &some);
  for (int b = 0; b < s->GetNumBones(); ++b) s->PoseBoneSQTToGlobal(b, pose, out[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 20)) return 0;
  // An exactly sized copy in bank memory, so any access past the end is caught.
  auto* image = static_cast<uint8_t*>(
      MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "fuzz image"));
  if (image == nullptr) return 0;
  std::memcpy(image, data, size);
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(size), nullptr);
  if (loader != nullptr) {
    int index = 0;
    void* object = nullptr;
    while (loader->GetNextAddr(VornGL::DynamicLoader::SkeletonType, index, object))
      Pose(static_cast<Skeleton*>(object));
    delete loader;
  }
  MemMgr::Free(image);
  return 0;
}
