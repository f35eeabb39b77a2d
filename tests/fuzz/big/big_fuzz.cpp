// The BIG directory parser on arbitrary bytes: every lookup must stay inside the
// bytes it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/locatbig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exactly sized copy, so any read past the end is caught.
  const std::vector<uint8_t> a(data, data + size);
  const int n = int(a.size());
  BIG_typeofheader(a.data(), n);
  BIG_sizeofheader(a.data(), n);
  int number = 0;
  unsigned value = 0;
  BIG_debuginfo(a.data(), n, &number, &value);
  const int count = BIG_count(a.data(), n);
  char name[256];
  for (int i = 0; i < count && i < 512; ++i) {
    if (!BIG_name(a.data(), n, i, name, sizeof name)) break;
    int offset = 0, length = 0;
    BIG_locateentryz(a.data(), n, name, 0, &offset, &length);
    const void* p = BIG_locate(a.data(), n, name);
    if (p && length > 0) {
      volatile uint8_t sink = static_cast<const uint8_t*>(p)[length - 1];
      (void)sink;
    }
  }
  BIG_locateentryz(a.data(), n, "x", 0, nullptr, nullptr);
  BIG_name(a.data(), n, count, name, 4);
  return 0;
}
