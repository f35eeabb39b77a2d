// Effect texts on arbitrary bytes: loading (version, conversion of old texts,
// every section parser) and unloading must never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "effects/pyrelfx/pyreltextparser.h"

namespace {
class HeapAllocator : public Vorn::Allocator::ITaggedAllocator {
 public:
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override {
    ++live;
    return std::malloc(size ? size : 1);
  }
  void Free(void* p, unsigned long) override {
    if (p) --live;
    std::free(p);
  }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void* Alloc(unsigned long, const char*, unsigned int) override { return nullptr; }
  void* Alloc(unsigned long, const char*, unsigned int, unsigned int, unsigned int) override { return nullptr; }
  long live = 0;
};

HeapAllocator& Heap() {
  static HeapAllocator heap;
  static bool started = cPyrelFX::Init(&heap, nullptr, 256, 8192, 1024);
  (void)started;
  return heap;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  HeapAllocator& heap = Heap();
  const long before = heap.live;
  const char* text = reinterpret_cast<const char*>(data);
  cPyrelFX::UnLoad(cPyrelFX::TextLoad(text, unsigned(size)));
  cPyrelFX::UnLoad(cPyrelTextParser::TextLoad(text, unsigned(size)));
  // Strings freed at unload go back to the small-block pages, which stay; every
  // other block must be back.
  if (heap.live > before + 64) __builtin_trap();
  return 0;
}
