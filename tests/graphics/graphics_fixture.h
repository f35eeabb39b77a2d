// The graphics library's memory hooks over the VORNGL pool, as the render engine
// installs them, with a ledger that checks every free against its allocation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "sdk/mem/mem.h"
#include "tests/support/memreset.h"

namespace gfxtest {

struct Ledger {
  std::map<void*, unsigned> live;
  std::vector<std::string> tags;
  int badFrees = 0;
};
inline Ledger& GetLedger() {
  static Ledger ledger;
  return ledger;
}

inline void* TestMalloc(unsigned size, const char* tag) {
  void* p = MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0,
                          tag ? tag : "VornGL");
  if (p) {
    GetLedger().live[p] = size;
    GetLedger().tags.push_back(tag ? tag : "");
  }
  return p;
}
inline void TestFree(void* p, unsigned size) {
  Ledger& l = GetLedger();
  auto it = l.live.find(p);
  if (it == l.live.end() || it->second != size) ++l.badFrees;
  if (it != l.live.end()) l.live.erase(it);
  MemMgr::Free(p);
}

// Banks, pools and the hooks; at the end, nothing may be left or freed wrongly.
class GraphicsMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from empty banks, the string pools and pool settings too:
    // a string kept from a test before would point into memory handed out again.
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    GetLedger() = Ledger{};
    VornGLInternal::SetMallocHooks(TestMalloc, nullptr);
    VornGLInternal::SetFreeHook(TestFree);
  }
  void TearDown() override {
    EXPECT_EQ(GetLedger().badFrees, 0) << "a free passed the wrong size or an unknown block";
    VornGLInternal::SetMallocHooks(nullptr, nullptr);
    VornGLInternal::SetFreeHook(nullptr);
  }
  // A copy of bytes in bank memory, 32-byte aligned, as a file load leaves it.
  static uint8_t* Load(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(MemMgr::Alloc(bytes.size() + 32, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "test image"));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }
  static size_t LiveBlocks() { return GetLedger().live.size(); }
};

}  // namespace gfxtest

#include "sdk/gx/gx.h"
#include "sdk/os/clock.h"
#include "sdk/vi/vi.h"

namespace gfxtest {

// The graphics processor on the virtual clock, its FIFO in a bank.
class GraphicsGXTest : public GraphicsMemoryTest {
 protected:
  void SetUp() override {
    GraphicsMemoryTest::SetUp();
    OSHostSetClock(OSHostClock::Virtual);
    fifo_ = MemMgr::Alloc(kFifoSize, MemMgr::CHAR_POOL, MemMgr::ALLOC_TOP, 32, 0, "test FIFO");
    ASSERT_NE(fifo_, nullptr);
    GXInit(fifo_, kFifoSize);
  }
  void TearDown() override {
    GXDrawDone();
    GXHostWaitStalled();
    GraphicsMemoryTest::TearDown();
  }
  static constexpr uint32_t kFifoSize = 1u << 18;
  void* fifo_ = nullptr;
};

}  // namespace gfxtest
