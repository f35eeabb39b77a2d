// vaultc: writes the attribute database files from text descriptions.
//   vaultc OUTDIR SOURCE.txt...        writes OUTDIR/db.vlt and OUTDIR/db.bin
//   vaultc --bundle FILE SOURCE.txt... writes one fuzz seed: u32 vault size
//                                      (big-endian), the vault, the data file
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/vault/vault.h"

namespace {

// A failed open leaves the stream in a failed state that the write keeps, so the one test at the
// end covers both.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brisko::tools::vault;
  int first = 2;
  const bool bundle = argc > 1 && std::strcmp(argv[1], "--bundle") == 0;
  // argv[2] is then the output file, so the sources start one place later.
  if (bundle) first = 3;
  if (argc <= first) {
    std::fprintf(stderr, "usage: vaultc OUTDIR SOURCE.txt...\n       vaultc --bundle FILE SOURCE.txt...\n");
    return 2;
  }
  VaultSpec plan;
  // All the sources go into one plan, and output starts only after each has parsed and WriteVault
  // has succeeded.
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vaultc: cannot read %s\n", argv[i]);
      return 1;
    }
    // The extra parentheses keep this from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!ParseVaultText(text, &plan, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  VaultImages images;
  std::string error;
  if (!WriteVault(plan, &images, &error)) {
    std::fprintf(stderr, "vaultc: %s\n", error.c_str());
    return 1;
  }
  bool ok;
  if (bundle) {
    std::vector<uint8_t> b(4);
    const uint32_t n = static_cast<uint32_t>(images.vlt.size());
    // A vault of 0x1234 bytes starts the bundle with 00 00 12 34; the data file begins that many
    // bytes after these four.
    b[0] = uint8_t(n >> 24), b[1] = uint8_t(n >> 16), b[2] = uint8_t(n >> 8), b[3] = uint8_t(n);
    b.insert(b.end(), images.vlt.begin(), images.vlt.end());
    b.insert(b.end(), images.bin.begin(), images.bin.end());
    ok = WriteFile(argv[2], b);
  } else {
    const std::string dir = argv[1];
    // If db.vlt fails, db.bin is not attempted.
    ok = WriteFile(dir + "/db.vlt", images.vlt) && WriteFile(dir + "/db.bin", images.bin);
  }
  if (!ok) {
    std::fprintf(stderr, "vaultc: cannot write the output\n");
    return 1;
  }
  return 0;
}
