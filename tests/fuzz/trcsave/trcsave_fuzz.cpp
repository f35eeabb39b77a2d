// The save-file loader on arbitrary bytes: the input is the file "000" in the
// flash folder, read by an attended load and by the header reader. Every
// outcome is a result, never a read outside the file or the body buffer.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "tests/fuzz/trcsave/trc_fuzz_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = trcfuzz::StartLibrary();
  if (size > 64 * 1024) return 0;
  std::ofstream(home + "/000", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  bool corrupt = false;
  TRC_GetFileHeader(0, &corrupt);
  TRC_Load(0, TRC_LOAD_ATTENDED);
  trcfuzz::RunToRest();
  return 0;
}
