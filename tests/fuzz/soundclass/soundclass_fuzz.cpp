// The sound-class block reader on arbitrary bytes: it must never read outside the
// image, and a block it accepts must subscribe, resolve its own names and leave.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/tivs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> image(data, data + size);  // exact-size copy for the sanitizers
  Tivs::Block block;
  if (!block.Load(image.data(), image.size())) return 0;
  static const bool inited = Tivs::System::Init() == 0;
  if (!inited) return 0;
  Tivs::System::Subscribe(&block);
  for (const Tivs::FunctionEntry& e : block.functions) {
    const Tivs::InterfaceId id{e.name.c_str(), block.systemKey, e.itemKey};
    Tivs::FunctionHandle h;
    if (h.Set(&id) != 0 || h.Valid() != 0) __builtin_trap();
  }
  for (const Tivs::GlobalVariableEntry& e : block.globals) {
    const Tivs::InterfaceId id{e.name.c_str(), block.systemKey, e.itemKey};
    Tivs::GlobalVariableHandle h;
    const uint32_t value = e.value + 1;
    if (h.Set(&id) != 0) __builtin_trap();
    Tivs::GlobalVariable::Set(&h, &value);
  }
  Tivs::System::Unsubscribe(&block);
  return 0;
}
