// Material-pass texts on arbitrary bytes: every groper read from the input,
// its list editing exercised, then destroyed, must never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelgropers.h"
#include "tests/support/heapallocator.h"

namespace {
HeapAllocator& Heap() {
  static HeapAllocator heap;
  static bool started = [] {
    PyrelSmallAlloc::Init(&heap, 65536, 4096);
    GROPERS::mpAllocator = &heap;
    return true;
  }();
  (void)started;
  return heap;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  HeapAllocator& heap = Heap();
  const long before = heap.live;
  const char* text = reinterpret_cast<const char*>(data);
  unsigned pos = 0;
  for (int n = 0; n < 64 && pos < size; ++n) {
    const unsigned at = pos;
    cGroper* g = GROPERS::GroperTextLoad(text, unsigned(size), pos);
    if (pos > size) __builtin_trap();
    if (g) {
      if (g->mPassCount) {
        cGroperPass& p = g->mPasses[0];
        p.UVAdd();
        if (p.mUVCount) p.UVMoveDown(&p.mUVs[0]);
        if (p.mUVCount) p.UVRemove(&p.mUVs[p.mUVCount - 1]);
        g->PassMoveDown(&g->mPasses[0]);
        g->PassRemove(&g->mPasses[g->mPassCount - 1]);
      }
      GROPERS::GroperDestroy(g);
    }
    if (pos == at) break;
  }
  if (GROPERS::mpGropers) __builtin_trap();
  // Strings go back to the small-block pages, which stay.
  if (heap.live > before + 64) __builtin_trap();
  return 0;
}
