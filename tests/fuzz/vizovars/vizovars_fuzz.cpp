// URL-encoded variable replies on arbitrary text: every stored member is a string,
// no more pairs are stored than the text has, and the prototype links stay.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "tests/support/vizo_fuzz_player.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VizoUrlVariables.h"

namespace {

bool SetUp() {
  VizoFuzzPlayerUp();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 17)) return 0;
  VizoObject* o = VizoObject::Create();
  if (o == nullptr) __builtin_trap();
  const int stored = VizoLoadUrlVariables(o, reinterpret_cast<const char*>(data), size);
  const size_t read = size < kVizoMaxVariableText ? size : kVizoMaxVariableText;
  const auto pairs = static_cast<int>(std::count(data, data + read, static_cast<uint8_t>('&'))) + 1;
  if (stored > pairs || o->GetHash().Get__Proto__() != nullptr || o->GetHash().GetPrototype() != nullptr)
    __builtin_trap();
  for (const VizoHashItem* it = o->GetHash().GetFirstItem(); it != nullptr; it = o->GetHash().GetNextItem(it)) {
    if (it->GetValue()->GetKind() != VizoValue::kString) __builtin_trap();
  }
  VizoUpdateEndOfFrame();
  return 0;
}
