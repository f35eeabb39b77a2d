// The root movie's commands to the requirement library with arbitrary values:
// the first byte picks the verb, the rest is its parameter text. Each command
// runs, with whatever operation it starts, until the library rests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/requirements/TRCVizo.h"
#include "tests/fuzz/trcsave/trc_fuzz_library.h"
#include "ui/frontend/decomposer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = trcfuzz::StartLibrary();
  static TRCVizo* vizo = TRCVizo::Create();
  static char16_t keyboard[8];
  if (size < 1 || size > 4096) return 0;
  TRCVizo::sKeyboardBuffer = keyboard;
  TRCVizo::sKeyboardBufferSize = 8;
  const std::string text = "TRCVerb?" + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Qip::CmdDecomposer command(text.c_str());
  // A dialog waiting, so that an answer has a callback to reach.
  const char* ok[] = {"TRC_OK"};
  TRCOpenKeyDialog("Fuzz", u"?", [](int) {}, 0, ok, 1);
  vizo->DoJobFS(data[0] % 10, command);
  trcfuzz::RunToRest();
  return 0;
}
