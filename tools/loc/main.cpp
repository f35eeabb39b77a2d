// loctool: builds language string tables and their shared key index.
//
//   loctool IDX_OUT LOC_OUT TEXT [LOC_OUT TEXT]...
// Each TEXT is UTF-8, one "KEY<TAB>string" per line ("\n" in a string is a line
// break); lines that are empty or start with '#' are skipped. String numbers are
// the order of the keys in the first TEXT; the other languages give the same keys.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/loc/locwriter.h"

namespace {

bool ReadText(const char* path, std::vector<std::pair<std::string, std::string>>* out) {
  std::ifstream f(path);
  if (!f) return false;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        text.push_back('\n');
        ++i;
      } else {
        text.push_back(line[i]);
      }
    }
    out->emplace_back(line.substr(0, tab), text);
  }
  return true;
}

bool Write(const char* path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: loctool IDX_OUT LOC_OUT TEXT [LOC_OUT TEXT]...\n");
    return 2;
  }
  std::vector<std::pair<std::string, uint32_t>> keys;
  std::map<std::string, uint32_t> number;
  for (int a = 2; a < argc; a += 2) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!ReadText(argv[a + 1], &lines)) {
      std::fprintf(stderr, "loctool: cannot read %s\n", argv[a + 1]);
      return 1;
    }
    if (a == 2) {
      for (const auto& [key, text] : lines)
        if (number.emplace(key, static_cast<uint32_t>(keys.size())).second) keys.emplace_back(key, keys.size());
    }
    std::vector<std::u16string> strings(keys.size());
    for (const auto& [key, text] : lines) {
      const auto it = number.find(key);
      if (it == number.end()) {
        std::fprintf(stderr, "loctool: %s: key %s is not in the first table\n", argv[a + 1], key.c_str());
        return 1;
      }
      strings[it->second] = brisko::tools::Utf8ToUcs2(text);
    }
    if (!Write(argv[a], brisko::tools::WriteLocFile({strings}))) {
      std::fprintf(stderr, "loctool: cannot write %s\n", argv[a]);
      return 1;
    }
  }
  std::string error;
  const std::vector<uint8_t> idx = brisko::tools::WriteStringIdx(keys, &error);
  if (idx.empty()) {
    std::fprintf(stderr, "loctool: %s\n", error.c_str());
    return 1;
  }
  if (!Write(argv[1], idx)) {
    std::fprintf(stderr, "loctool: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
