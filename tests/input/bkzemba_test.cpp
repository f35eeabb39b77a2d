// The recogniser in the game's own pool: every block from pool 6, 32-byte
// aligned, and all of it back when the library stops.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "input/bkzemba.h"
#include "input/gestures/machine.h"
#include "input/gestures/zemba.h"
#include "input/gestures/zembahistory.h"
#include "tests/support/memreset.h"

namespace {

using namespace Vorn::Zemba;

// Turns a pointer into a number, so it can be tested for alignment and compared with the pool's
// bounds.
uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Counts what the library asks of the game's platform.
class CountingPlatform final : public IPlatform {
 public:
  void PlatformAssert(bool c, const char* t) override { inner.PlatformAssert(c, t); }
  void* Alloc(unsigned long size) override {
    void* p = inner.Alloc(size);
    const MEMCLASS* pool = memclass[MemMgr::PoolClass(MemMgr::ZEMBA_POOL) & 63];
    // Each request lands in exactly one count. A block outside the pool isn't added to blocks
    // although its release is subtracted, so the final balance means something only while outside
    // is 0.
    if (p == nullptr) ++failed;
    else if (A(p) % 32 != 0 || A(p) < A(pool->low.get()) || A(p) >= A(pool->high.get())) ++outside;
    else ++blocks;
    return p;
  }
  void Free(void* b) override {
    // Freeing null returns nothing to the pool, so it must not upset the balance.
    if (b != nullptr) --blocks;
    inner.Free(b);
  }
  int fopen(const char* p, OpenMode m) override { return inner.fopen(p, m); }
  int fsize(int h) override { return inner.fsize(h); }
  int fread(int h, void* b, unsigned long s) override { return inner.fread(h, b, s); }
  void fclose(int h) override { inner.fclose(h); }
  int fwrite(int h, void* b, unsigned long s) override { return inner.fwrite(h, b, s); }

  BKZembaPlatform inner;
  int blocks = 0, failed = 0, outside = 0;
};

TEST(BKZembaPool, TheWholeRecogniserFitsPoolSixAlignedTo32) {
  ResetMemoryManager();
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
  // Both phases must have run before Initialize, which takes its memory from the pool through the
  // platform.
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  CountingPlatform platform;
  Initialize(&platform);
  EXPECT_EQ(platform.failed, 0);
  EXPECT_EQ(platform.outside, 0);
  ASSERT_NE(ZembaHistory::Peek(), nullptr);
  for (int c = 0; c < kNumChannels; ++c) {
    auto* m = static_cast<Machine*>(MachineManager::Peek()->GetMachine(c));
    ASSERT_NE(m, nullptr) << c;
    // Before any input every pooled attempt must still be free, which also shows that the machine
    // got its whole pool.
    EXPECT_EQ(m->GetFreeCount(), uint32_t(Machine::kPooledAttempts)) << c;
  }
  // One sample on channel 0 must add one history entry.
  Input in;
  in.accZ = 100;
  Update(0, in);
  EXPECT_EQ(ZembaHistory::Peek()->GetCount(0), 1);
  Shutdown();
  // Any block that Shutdown kept would leave this above 0. The pool's own bookkeeping is then
  // checked for damage.
  EXPECT_EQ(platform.blocks, 0);
  EXPECT_TRUE(MEM_validateclass(MemMgr::PoolClass(MemMgr::ZEMBA_POOL)));
}

}  // namespace
