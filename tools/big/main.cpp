// bigtool: writes and lists BIG archives.
//   bigtool [--kind 1|2|3] [--width N] [--align N] [--trailer LNNN:VALUE] [--compress]
//           OUTPUT NAME=FILE...      (or FILE, named by its path as given)
//   bigtool --list ARCHIVE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/big/big.h"
#include "tools/refpack/refpack.h"

namespace {

// Appends to `out`. A read that stops early looks like the end of the file, so ferror decides
// which it was.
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

// Returns the exit code, so main can return the call directly.
int Usage() {
  std::fprintf(stderr,
               "usage: bigtool [--kind 1|2|3] [--width N] [--align N] [--trailer LNNN:VALUE]\n"
               "               [--compress] OUTPUT NAME=FILE...\n"
               "       bigtool --list ARCHIVE\n");
  return 2;
}

// Bytes past the end read as zero, so a cut-off directory entry does not read outside the buffer.
uint32_t BE(const std::vector<uint8_t>& d, size_t at, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | (at + i < d.size() ? d[at + i] : 0);
  return uint32_t(v);
}

// A plain listing for checking what a build produced; not a validating reader.
int List(const char* path) {
  std::vector<uint8_t> d;
  // 16 bytes cover the fixed fields of each header kind, so those read below are present.
  if (!ReadAll(path, &d) || d.size() < 16) {
    std::fprintf(stderr, "bigtool: cannot read %s\n", path);
    return 1;
  }
  int ow, sw;
  size_t at, count, header;
  if (d[0] == 0xC0 && d[1] == 0xFB) {
    // The stored size is four less than the real one, so the 4 is added back.
    ow = sw = 3, at = 6, count = BE(d, 4, 2), header = BE(d, 2, 2) + 4;
  } else if (d[0] == 'B' && d[1] == 'I' && d[2] == 'G') {
    ow = d[3] == 'F' ? 4 : d[3] - '0';
    // A fourth byte that is neither 'F' nor a digit from 1 to 8 is read as 32-bit offsets.
    if (ow < 1 || ow > 8) ow = 4;
    sw = ow < 4 ? ow : 4, at = 16, count = BE(d, 8, 4), header = BE(d, 12, 4);
  } else {
    std::fprintf(stderr, "bigtool: %s is no archive\n", path);
    return 1;
  }
  // The name scan below indexes the buffer directly and relies on this limit to stay inside it.
  if (header > d.size()) header = d.size();
  // The header end bounds the walk as well, so a count that is too large just ends the list early.
  for (size_t i = 0; i < count && at + size_t(ow + sw) < header; ++i) {
    // Only the low four bytes of a wide offset are read: with width 6 the read starts two bytes
    // in.
    const uint32_t off = BE(d, at + (ow > 4 ? size_t(ow - 4) : 0), ow > 4 ? 4 : ow);
    const uint32_t size = BE(d, at + size_t(ow), sw);
    at += size_t(ow + sw);
    std::string name;
    while (at < header && d[at]) name += char(d[at++]);
    ++at;
    std::printf("%10u %10u %s\n", off, size, name.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  brisko::tools::BigWriteOptions options;
  bool compress = false;
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) {
    // An option missing its value matches none of the tests that need one and reaches the check
    // for a leading '-', which prints the usage.
    const bool more = i + 1 < argc;
    // Listing starts at once; options before it have no effect and arguments after the archive are
    // not looked at.
    if (!std::strcmp(argv[i], "--list") && more) return List(argv[i + 1]);
    if (!std::strcmp(argv[i], "--kind") && more) options.kind = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--width") && more) options.offsetWidth = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--align") && more) options.alignment = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--trailer") && more) {
      const char* t = argv[++i];
      // One letter, three characters for the number, a colon, then the value: "L123:0x10" gives
      // 'L', 123 and 16.
      if (std::strlen(t) < 5 || t[4] != ':') return Usage();
      options.trailer = true;
      options.trailerValues.letter = t[0];
      options.trailerValues.number = std::atoi(std::string(t + 1, 3).c_str());
      options.trailerValues.value = uint32_t(std::strtoul(t + 5, nullptr, 0));
    } else if (!std::strcmp(argv[i], "--compress")) compress = true;
    else if (argv[i][0] == '-') return Usage();
    else args.push_back(argv[i]);
  }
  if (args.size() < 1) return Usage();
  // Checked here so that a bad width gets the usage text, not the message about entries that do
  // not fit.
  if (options.kind == 3 && (options.offsetWidth < 1 || options.offsetWidth > 8)) return Usage();

  std::vector<brisko::tools::BigEntry> entries;
  for (size_t i = 1; i < args.size(); ++i) {
    // Splits at the first '=', so "a=b=c" stores the file "b=c" under the name "a".
    const char* eq = std::strchr(args[i], '=');
    brisko::tools::BigEntry e;
    e.name = eq ? std::string(args[i], eq) : std::string(args[i]);
    const char* file = eq ? eq + 1 : args[i];
    if (!ReadAll(file, &e.data)) {
      std::fprintf(stderr, "bigtool: cannot read %s\n", file);
      return 1;
    }
    // Done before the layout, so the directory holds the compressed size.
    if (compress) e.data = brisko::tools::RefPackCompress(e.data.data(), e.data.size());
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> out = brisko::tools::BigWrite(entries, options);
  // Even an archive without entries has a header, so an empty result always means refusal,
  // including for an unknown kind or an alignment below 1.
  if (out.empty()) {
    std::fprintf(stderr, "bigtool: the entries do not fit an archive of kind %d\n", options.kind);
    return 1;
  }
  // Opened only once the archive is complete, so a failure above leaves an existing output file
  // alone.
  FILE* f = std::fopen(args[0], "wb");
  if (!f) {
    std::fprintf(stderr, "bigtool: cannot write %s\n", args[0]);
    return 1;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Buffered bytes may fail only when the file closes, so fclose is checked too. It comes first in
  // the test so that the file is closed even after a short write.
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "bigtool: cannot write %s\n", args[0]);
    return 1;
  }
  return 0;
}
