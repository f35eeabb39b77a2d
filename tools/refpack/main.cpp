// refpack: compresses a file with RefPack.
//   refpack [--packed-size] [--literals] INPUT OUTPUT
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/refpack/refpack.h"

namespace {

// fread returns 0 both at the end of the file and on an error, so ferror settles the result after
// the loop.
bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteAll(const char* path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // An empty vector writes zero bytes and counts as success.
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing flushes buffered bytes, so a full disk may show up only here. fclose stands first in
  // the test so that the file is closed even after a failed write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  brisko::tools::RefPackOptions options;
  const char* files[2] = {nullptr, nullptr};
  int nfiles = 0;
  // A lone "-" has no second character and is taken as a file name. A third name sets nfiles to 3,
  // where it stays, so the check after the loop rejects it.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--packed-size")) options.packedSize = true;
    else if (!std::strcmp(argv[i], "--literals")) options.literalsOnly = true;
    else if (argv[i][0] == '-' && argv[i][1]) {
      std::fprintf(stderr, "refpack: unknown option %s\n", argv[i]);
      return 2;
    } else if (nfiles < 2) files[nfiles++] = argv[i];
    else nfiles = 3;
  }
  if (nfiles != 2) {
    std::fprintf(stderr, "usage: refpack [--packed-size] [--literals] INPUT OUTPUT\n");
    return 2;
  }
  std::vector<uint8_t> in;
  if (!ReadAll(files[0], &in)) {
    std::fprintf(stderr, "refpack: cannot read %s\n", files[0]);
    return 1;
  }
  const std::vector<uint8_t> out = brisko::tools::RefPackCompress(in.data(), in.size(), options);
  if (!WriteAll(files[1], out)) {
    std::fprintf(stderr, "refpack: cannot write %s\n", files[1]);
    return 1;
  }
  return 0;
}
