// The module-bank reader on arbitrary bytes: it must never read outside the file,
// and every class of a bank it accepts must run its graph for a while without
// a module reading or writing outside its instance's records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/krentbankfile.h"
#include "audio/engine/sndmath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);  // exact-size copy for the sanitizers
  KrentDef::BankLayout layout;
  if (!KrentDef::ReadBank(bytes.data(), bytes.size(), &layout)) return 0;
  Snd::SNDI_randomseed(1);
  const bool stop = false;
  unsigned sum = 0;
  for (const KrentDef::ClassLayout& c : layout.classes) {
    std::vector<int32_t> words = c.templateWords;
    std::vector<int32_t> outputs(c.modules.size());
    for (int update = 0; update < 16; ++update) {
      KrentDef::RunGraph(c, words.data(), outputs.data(), nullptr, &stop);
      for (int32_t o : outputs) sum += unsigned(o);
    }
  }
  return sum == 0xFFFFFFFEu ? -1 : 0;
}
