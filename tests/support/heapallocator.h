// A tagged allocator over the host heap for the effects library's tests, fuzz
// targets and benchmark: it counts live blocks, so a leak shows, and can be
// told to refuse from some allocation on.
#pragma once

#include <cstdlib>

#include "effects/pyrelfx/pyrelalloc.h"

class HeapAllocator : public Vorn::Allocator::ITaggedAllocator {
 public:
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override {
    if (failAfter >= 0 && allocations >= failAfter) return nullptr;
    ++allocations;
    ++live;
    lastSize = size;
    return std::malloc(size ? size : 1);
  }
  void Free(void* p, unsigned long) override {
    if (!p) return;
    --live;
    std::free(p);
  }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void* Alloc(unsigned long, const char*, unsigned int) override { return nullptr; }
  void* Alloc(unsigned long, const char*, unsigned int, unsigned int, unsigned int) override { return nullptr; }

  long live = 0;
  long allocations = 0;
  long failAfter = -1;  // refuse every allocation from this count on
  unsigned long lastSize = 0;
};
