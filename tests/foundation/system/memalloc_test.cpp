/*
 * Tests a memory class allocator on a 1 MB region: layout, alignment, fit, merging, random use,
 * hooks, the text dump and the program's exit on bad frees. The fixture resets the banks and the
 * class table, then Make creates class 5, which the allocation calls name in their flags.
 * MEM_validateclass checks the class after a step, while FreeBlocks learns the free chain by
 * dumping the class through Collect and parsing the lines. The class table and sLines are static
 * state that outlives a test, so they are cleared along the way.
 */
#include "foundation/system/memalloc.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sdk/mem/mem.h"

namespace {

constexpr int kClass = 5;
constexpr int kRegion = 1 << 20;

uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// One class over a fresh region of the second bank.
class MemAlloc : public ::testing::Test {
 protected:
  void SetUp() override {
    MEMHostInitBanks();
    MEMHostResetBanks();
    // The table is global, so entries from an earlier test would otherwise still point into the
    // region that is about to be reused.
    for (MEMCLASS*& c : memclass) c = nullptr;
    base = static_cast<uint8_t*>(OSGetMEM2ArenaLo());
    // Moves the low end of the arena 2 MB up, so later users of the arena stay clear of the
    // region. The class itself takes only the first 1 MB by default.
    OSSetMEM2ArenaLo(base + 2 * kRegion);
  }
  // Returns the free extent of the new class, which ClassLayout compares with MEM_freebytes. A
  // test that calls this in a loop empties memclass first, because each class is laid over the
  // same base.
  int Make(int alignment = 16, int second = 64, int tail = 4, bool mutex = false, int size = kRegion) {
    return MEMCLASS_create(kClass, "testclass", base, size, alignment, second, tail, false, false, mutex);
  }
  MEMCLASS* Class() const { return memclass[kClass]; }
  // The free blocks' (address, extent), in address order along the block chain.
  std::vector<std::pair<uintptr_t, uint32_t>> FreeBlocks() const {
    std::vector<std::pair<uintptr_t, uint32_t>> out;
    // This format and the parsing below belong together: a name padded to 34 characters and one
    // space put the address at column 35, where sscanf starts.
    MEM_printclassf(kClass, "%-34.34s %08lx %11lu %11lu %04x %04x %3s %s", Collect);
    for (const std::string& line : sLines) {
      unsigned long addr, size, extent;
      // Free blocks are the lines named SPACE. The printed address is that of the data, 16 bytes
      // past the header, so 16 is taken off to get the start of the block.
      if (line.rfind("   SPACE ", 0) == 0 && std::sscanf(line.c_str() + 35, "%lx %lu %lu", &addr, &size, &extent) == 3)
        out.emplace_back(addr - 16, static_cast<uint32_t>(extent));
    }
    // Collect only appends, so without this the next call would count the old blocks again.
    sLines.clear();
    return out;
  }
  // The dump takes a plain function pointer, so this has no fixture object to write to and gathers
  // lines in the static sLines. A line longer than 1023 characters is cut.
  static void Collect(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    sLines.emplace_back(buf);
  }
  static inline std::vector<std::string> sLines;
  uint8_t* base = nullptr;
};

TEST_F(MemAlloc, ClassLayout) {
  const int extent = Make();
  MEMCLASS* c = Class();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(A(c), A(base) + 16);
  // Exactly 8 bytes are copied out, so the check does not depend on a terminator inside the name
  // field.
  EXPECT_STREQ(std::string(c->name, 8).c_str(), "testclas");  // cut to 8 bytes
  EXPECT_EQ(A(c->high.get()), A(base) + kRegion - 48 - 4);
  EXPECT_TRUE(MEM_validateclass(kClass));
  EXPECT_EQ(MEM_freebytes(kClass), extent);
  const auto blocks = FreeBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ((blocks[0].first + 16) % 64, 0u);  // first data on the second alignment
  EXPECT_EQ(blocks[0].second, static_cast<uint32_t>(extent));
}

TEST_F(MemAlloc, SizeZeroReservesEightBytes) {
  // With no tail and both alignments at 16, only the header and the reserve decide the distance
  // between the blocks.
  Make(16, 16, 0);
  auto* a = static_cast<uint8_t*>(MEM_alloc("a", 0, kClass));
  auto* b = static_cast<uint8_t*>(MEM_alloc("b", 0, kClass));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b - a, 32);  // 16-byte header + 8 reserved, rounded to 16
}

struct AlignCase {
  int alignment;
  int offset;
  uint32_t flags;
};

TEST_F(MemAlloc, AlignmentWithOffset) {
  Make();
  // The address plus the offset is what gets aligned, not the address itself: with 4096 and 100
  // the data starts at 3996 modulo 4096.
  const AlignCase cases[] = {
      {64, 16, 0}, {64, 16, MEMFLAG_TOP}, {128, 0, 0}, {4096, 100, MEMFLAG_TOP}, {0, 0, MEMFLAG_ALIGN2},
      {32, 8, MEMFLAG_LARGEST}, {1, 0, 0}, {2, 1, MEMFLAG_TOP},
  };
  for (const AlignCase& c : cases) {
    void* p = MEM_allocalign("aligned", 200, c.alignment, c.offset, kClass | c.flags);
    ASSERT_NE(p, nullptr);
    // Alignment 0 leaves the choice to the class. The only such case sets MEMFLAG_ALIGN2, so the
    // second alignment from Make, 64, applies.
    const int effective = c.alignment != 0 ? c.alignment : 64;
    EXPECT_EQ((A(p) + c.offset) % effective, 0u) << c.alignment << "/" << c.offset;
    EXPECT_TRUE(MEM_validateclass(kClass));
  }
}

TEST_F(MemAlloc, BadArgumentsGiveNull) {
  Make();
  EXPECT_EQ(MEM_allocalign("x", -1, 0, 0, kClass), nullptr);
  EXPECT_EQ(MEM_allocalign("x", 10, 24, 0, kClass), nullptr);  // not a power of two
  EXPECT_EQ(MEM_allocalign("x", 10, 16, 11, kClass), nullptr);  // offset past the size
  EXPECT_EQ(MEM_allocalign("x", 10, 16, -1, kClass), nullptr);
  EXPECT_EQ(MEM_alloc("x", 10, 63), nullptr);  // empty class slot
  // The class object and the high sentinel lie inside the region too, so a request for its full
  // size can never fit.
  EXPECT_EQ(MEM_alloc("x", kRegion, kClass), nullptr);
}

TEST_F(MemAlloc, TopAndBottom) {
  Make();
  MEMCLASS* c = Class();
  const auto first = FreeBlocks()[0];
  auto* bottom = static_cast<uint8_t*>(MEM_alloc("b", 100, kClass));
  auto* top = static_cast<uint8_t*>(MEM_alloc("t", 100, kClass | MEMFLAG_TOP));
  // Calls for the two ends alternate, so both fronts must move independently. The order in memory
  // has to be bottom, bottom2, top2, top.
  auto* bottom2 = static_cast<uint8_t*>(MEM_alloc("b2", 100, kClass));
  auto* top2 = static_cast<uint8_t*>(MEM_alloc("t2", 100, kClass | MEMFLAG_TOP));
  EXPECT_EQ(A(bottom) - 16, first.first);  // the lowest free bytes
  EXPECT_GT(bottom2, bottom);
  EXPECT_LT(top2, top);
  EXPECT_GT(top2, bottom2);
  // The top block ends just under the high sentinel: only tail and rounding between.
  EXPECT_LE(A(top) + 100 + 4, A(c->high.get()));
  EXPECT_LT(A(c->high.get()) - (A(top) + 100), 16u + 4u);
  EXPECT_TRUE(MEM_validateclass(kClass));
}

struct FitCase {
  uint32_t flags;
  int slack;  // bytes the search needs beyond max(8, size + tail) + alignment - 1 + 16
};

TEST_F(MemAlloc, FitNeedsExactlyTheDocumentedExtent) {
  const FitCase cases[] = {{0, 0}, {MEMFLAG_TOP, 0}, {MEMFLAG_LARGEST, 16}, {MEMFLAG_LARGEST | MEMFLAG_TOP, 16}};
  for (const FitCase& c : cases) {
    for (MEMCLASS*& m : memclass) m = nullptr;
    const int extent = Make(16, 64, 4);
    // Header 16, worst alignment loss 15 and tail 4 make 35 bytes of overhead, so without slack
    // the largest request is extent - 35; with MEMFLAG_LARGEST it is extent - 51.
    const int largest = extent - 16 - 15 - 4 - c.slack;
    // The request that is one byte too large goes first. It must leave the free space untouched,
    // or the exact fit after it would fail as well.
    EXPECT_EQ(MEM_alloc("too big", largest + 1, kClass | c.flags), nullptr) << c.flags;
    void* p = MEM_alloc("fits", largest, kClass | c.flags);
    EXPECT_NE(p, nullptr) << c.flags;
    EXPECT_TRUE(MEM_validateclass(kClass));
    MEM_free(p);
    // Placing a block from the top may leave up to one alignment step below it,
    // which goes to the low sentinel.
    EXPECT_GE(MEM_freebytes(kClass), extent - 16);
    EXPECT_EQ(FreeBlocks().size(), 1u);
  }
}

TEST_F(MemAlloc, NeighboursMergeInEitherOrder) {
  // Freeing a first makes b join the free block below it; freeing b first makes a join the one
  // above it. Both orders must end in the same single block.
  for (bool forward : {true, false}) {
    for (MEMCLASS*& m : memclass) m = nullptr;
    const int extent = Make();
    void* a = MEM_alloc("a", 300, kClass);
    void* b = MEM_alloc("b", 500, kClass);
    // Separates b from the large free space above. Without it, freeing b would merge with that
    // space and the joined block would not end at a known address.
    void* guard = MEM_alloc("guard", 10, kClass);
    MEM_free(forward ? a : b);
    MEM_free(forward ? b : a);
    const auto blocks = FreeBlocks();
    ASSERT_EQ(blocks.size(), 2u);  // a+b merged, and the rest above the guard
    EXPECT_EQ(blocks[0].first, A(a) - 16);
    EXPECT_EQ(blocks[0].first + blocks[0].second, A(guard) - 16);
    MEM_free(guard);
    ASSERT_EQ(FreeBlocks().size(), 1u);
    EXPECT_EQ(MEM_freebytes(kClass), extent);
    EXPECT_TRUE(MEM_validateclass(kClass));
  }
}

TEST_F(MemAlloc, FreeReclaimsAlignmentSlackBehindThePreviousBlock) {
  Make(16, 16, 0);
  void* a = MEM_alloc("a", 40, kClass);
  // An aligned block leaves padding between a's data and its header.
  void* b = MEM_allocalign("b", 40, 1024, 0, kClass);
  // Lies directly above b, so its header marks where the space freed by b has to end.
  void* c = MEM_alloc("c", 40, kClass);
  MEM_free(b);
  const auto blocks = FreeBlocks();
  ASSERT_GE(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].first, A(a) + 48);  // right after a's 40 bytes, rounded to 16
  EXPECT_EQ(blocks[0].first + blocks[0].second, A(c) - 16);
  EXPECT_TRUE(MEM_validateclass(kClass));
}

TEST_F(MemAlloc, RandomSequenceKeepsTheClassSound) {
  const int extent = Make(16, 64, 4, true);
  // A fixed seed repeats the same sequence on each run, so the step number in a failure message
  // can be reached again.
  std::mt19937 rng(1234);
  struct Live {
    uint8_t* p;
    int size;
    uint8_t fill;
  };
  std::vector<Live> live;
  const int alignments[] = {0, 0, 16, 32, 64, 128, 1024};
  for (int step = 0; step < 3000; ++step) {
    // Below 200 live blocks an allocation has a 60% chance, from 200 on only 40%, so the count
    // drifts towards 200 and both paths stay in use. An empty list forces an allocation, which
    // also keeps the modulo by live.size() below from dividing by zero.
    const bool alloc = live.empty() || (rng() % 100) < (live.size() < 200 ? 60u : 40u);
    if (alloc) {
      const int size = static_cast<int>(rng() % 3000);
      const int alignment = alignments[rng() % 7];
      // The offset may reach the size but not pass it, since a larger one is refused, as
      // BadArgumentsGiveNull shows. It is also limited to 64.
      const int offset = alignment != 0 ? static_cast<int>(rng() % (std::min(size, 64) + 1)) : 0;
      uint32_t flags = kClass;
      if (rng() % 2) flags |= MEMFLAG_TOP;
      if (rng() % 5 == 0) flags |= MEMFLAG_LARGEST;
      if (rng() % 4 == 0) flags |= MEMFLAG_ALIGN2;
      auto* p = static_cast<uint8_t*>(MEM_allocalign("rnd", size, alignment, offset, static_cast<int>(flags)));
      // Null is no failure here: a class filled with random blocks may have no room for the
      // request.
      if (p != nullptr) {
        if (alignment != 0) {
          ASSERT_EQ((A(p) + offset) % alignment, 0u);
        }
        // The low byte of the step marks the whole block. It is compared just before the free, so
        // a write by the allocator or by another block's fill shows up as a wrong byte.
        const auto fill = static_cast<uint8_t>(step);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
      }
    } else {
      const size_t i = rng() % live.size();
      for (int k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].p[k], live[i].fill) << "block overwritten";
      ASSERT_EQ(MEM_free(live[i].p), 1);
      // The last entry takes the freed one's place, which is cheap and harmless because the order
      // of live blocks has no meaning.
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_TRUE(MEM_validateclass(kClass)) << "step " << step;
  }
  for (const Live& l : live) MEM_free(l.p);
  EXPECT_TRUE(MEM_validateclass(kClass));
  const auto blocks = FreeBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  // One free block from the low sentinel to the high one; only the alignment
  // padding below the lowest block was given to the low sentinel.
  EXPECT_LE(static_cast<int>(blocks[0].second), extent);
  EXPECT_GT(static_cast<int>(blocks[0].second), extent - 16384);
}

TEST_F(MemAlloc, PurgeFreesEverything) {
  const int extent = Make();
  // Blocks are taken from both ends in turn and their addresses dropped, since the purge has to
  // release them without being told where they are.
  for (int i = 0; i < 20; ++i) MEM_alloc("p", 100 + i * 10, kClass | (i % 2 ? MEMFLAG_TOP : 0));
  MEMCLASS_purge(kClass);
  EXPECT_EQ(MEM_freebytes(kClass), extent);
  EXPECT_TRUE(MEM_validateclass(kClass));
}

TEST_F(MemAlloc, ClassNumbers) {
  // On an empty table the answer is 2, because slots 0 and 1 are not offered.
  EXPECT_EQ(MEMCLASS_getfree(), 2);
  Make();
  EXPECT_EQ(MEMCLASS_remove(kClass), 1);
  EXPECT_EQ(MEMCLASS_remove(kClass), 0);
  // Fills the table with one non-null address, so that it looks full; 64 is then the answer for no
  // free slot.
  for (int i = 0; i < MEM_MAXCLASSES; ++i) memclass[i] = reinterpret_cast<MEMCLASS*>(base + 16);
  EXPECT_EQ(MEMCLASS_getfree(), 64);
  memclass[1] = nullptr;
  memclass[0] = nullptr;
  EXPECT_EQ(MEMCLASS_getfree(), 64);  // never 0 or 1
  memclass[40] = nullptr;
  EXPECT_EQ(MEMCLASS_getfree(), 40);
  // The made-up entries point to a removed class and must not stay in the global table.
  for (MEMCLASS*& c : memclass) c = nullptr;
}

// The hooks are lambdas without captures, as plain function pointers require, so they leave their
// results in globals. The info is copied during the call and examined later.
MemBlockInfo_t gBefore, gAfter;
int gFrees = 0;

TEST_F(MemAlloc, HooksSeeTheLabel) {
  Make();
  Halxmem::gAllocFreeCallbacks.beforeAlloc = [](MemBlockInfo_t* i) { gBefore = *i; };
  Halxmem::gAllocFreeCallbacks.afterAlloc = [](MemBlockInfo_t* i) { gAfter = *i; };
  Halxmem::gAllocFreeCallbacks.afterFree = [](MemBlockInfo_t*) { ++gFrees; };
  void* p = MEM_alloc("Test::Hooks", 77, kClass);
  MEM_free(p);
  // The hooks are global as well and would go on running in later tests.
  Halxmem::gAllocFreeCallbacks = {};
  EXPECT_STREQ(gBefore.label, "Test::Hooks");
  // Before the allocation there is no address to report yet.
  EXPECT_EQ(gBefore.data, nullptr);
  EXPECT_EQ(gAfter.data, p);
  EXPECT_EQ(gAfter.size, 77);
  EXPECT_EQ(A(gAfter.header), A(p) - 16);
  EXPECT_EQ(gFrees, 1);
  EXPECT_EQ(MEM_name(p), nullptr);  // labels are not kept
}

TEST_F(MemAlloc, DumpListsBlocksAndTotal) {
  Make();
  void* p = MEM_alloc("d", 64, kClass);
  MEM_printclassf(kClass, "%-34.34s %08lx %11lu %11lu %04x %04x %3s %s", Collect);
  ASSERT_GE(sLines.size(), 6u);
  EXPECT_EQ(sLines[0], "Name                                Address        Size      Actual Type  CRC Sentinel\n");
  EXPECT_EQ(sLines[1], std::string(86, '-') + "\n");
  bool found = false;
  for (const std::string& l : sLines) {
    // A line that says BAD without " ok" reports a damaged sentinel, which no block of this fresh
    // class may have.
    if (l.find(" ok") == std::string::npos && l.find("BAD") != std::string::npos) ADD_FAILURE() << l;
    char want[32];
    // Builds the address and size columns with the same widths as the dump format, so the block is
    // found by its data address and the requested 64 bytes.
    std::snprintf(want, sizeof want, "%08lx %11lu", static_cast<unsigned long>(A(p)), 64ul);
    if (l.find(want) != std::string::npos) found = true;
  }
  EXPECT_TRUE(found);
  char total[64];
  std::snprintf(total, sizeof total, "\nTOTAL FREE MEMORY: %d ($%08x)\n", MEM_freebytes(kClass), MEM_freebytes(kClass));
  EXPECT_EQ(sLines[sLines.size() - 2], total);
  // The checks below index from the front, so the lines of the first dump have to go.
  sLines.clear();
  // Slot 30 holds no class: the two heading lines still come out, then the message as third line.
  MEM_printclassf(30, "%s", Collect);
  EXPECT_EQ(sLines[2], "Not initialized\n");
  sLines.clear();
}

// Frees of anything that is not a live block stop the program.
using MemAllocDeathTest = MemAlloc;

TEST_F(MemAllocDeathTest, BadFreesAbort) {
  Make();
  // Freeing null is allowed and counts as success.
  EXPECT_EQ(MEM_free(nullptr), 1);
  // Each EXPECT_EXIT body runs in a child process, so neither the exit nor the damaged class
  // reaches the next case.
  EXPECT_EXIT(
      {
        void* p = MEM_alloc("twice", 100, kClass);
        MEM_free(p);
        MEM_free(p);
      },
      ::testing::ExitedWithCode(1), "ERROR: MEM_free: .* not an allocated block");
  // The block is zeroed so that the 16 bytes below the middle address, where a header would be,
  // hold no leftover that resembles one.
  EXPECT_EXIT(
      {
        auto* p = static_cast<uint8_t*>(MEM_alloc("middle", 256, kClass));
        std::memset(p, 0, 256);
        MEM_free(p + 64);
      },
      ::testing::ExitedWithCode(1), "ERROR: MEM_free");
  // Element 4 is 16 bytes into the array, so a header read just below the address still stays
  // within it.
  EXPECT_EXIT(
      {
        int onStack[8] = {};
        MEM_free(&onStack[4]);
      },
      ::testing::ExitedWithCode(1), "ERROR: MEM_free: .* not in a memory bank");
  // The false header goes to b + 64, so its data address would be b + 80. Headers are kept
  // poisoned under ASan, so the real one has to be unpoisoned before it is copied.
  EXPECT_EXIT(
      {
        // A copy of a real header inside another block: the links give it away.
        auto* a = static_cast<uint8_t*>(MEM_alloc("a", 64, kClass));
        auto* b = static_cast<uint8_t*>(MEM_alloc("b", 256, kClass));
        MEMBLOCK copy;
        MEMHostUnpoison(a - 16, 16);
        std::memcpy(&copy, a - 16, 16);
        std::memcpy(b + 64, &copy, 16);
        MEM_free(b + 80);
      },
      ::testing::ExitedWithCode(1), "ERROR: MEM_free: .* not a block of memory class 5");
  // The block itself is intact, but its class has left the table before the free.
  EXPECT_EXIT(
      {
        void* p = MEM_alloc("orphan", 100, kClass);
        MEMCLASS_remove(kClass);
        MEM_free(p);
      },
      ::testing::ExitedWithCode(1), "ERROR: MEM_free: .* does not exist");
}

#if defined(BRISKO_ASAN)
// The pointers are volatile so that the compiler keeps the stray writes. Each of them touches
// memory that lies inside the region yet outside a live block's 24 bytes, which only poisoning can
// reveal.
TEST_F(MemAllocDeathTest, OverrunsAreCaught) {
  Make();
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile uint8_t*>(MEM_alloc("over", 24, kClass));
        p[24] = 1;  // one past the end: the block's tail
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile uint8_t*>(MEM_alloc("under", 24, kClass));
        p[-4] = 1;  // into its own header
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile uint8_t*>(MEM_alloc("gone", 24, kClass));
        MEM_free(const_cast<uint8_t*>(p));
        p[0] = 1;  // into free space
      },
      "use-after-poison");
}
#endif

}  // namespace
