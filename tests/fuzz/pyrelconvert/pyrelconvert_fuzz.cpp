// The old-format converter on arbitrary bytes: it must end, write a text that
// parses, and free everything it built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelconvert.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "effects/pyrelfx/pyreltextparser.h"
#include "tests/support/heapallocator.h"

namespace {
void Start() {
  static HeapAllocator heap;
  static bool started = cPyrelFX::Init(&heap, nullptr, 256, 8192, 1024);
  (void)started;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Start();
  char* out = cPyrelConvert::TextConvert(reinterpret_cast<const char*>(data), unsigned(size));
  if (!out) return 0;
  const unsigned n = unsigned(std::strlen(out));
  // What the converter writes is a current text with one effect in it.
  if (cPyrelTextParser::GetVersion(out, n) != 3.0f) __builtin_trap();
  cPyrelEffectDefinition* def = cPyrelTextParser::TextLoad(out, n);
  if (!def) __builtin_trap();
  cPyrelFX::UnLoad(def);
  cPyrelConvert::Free(out);
  return 0;
}
