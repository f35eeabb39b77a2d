// convtool: writes the conversation archive from readable descriptions.
//   convtool ARCHIVE DESCRIPTION...
//   convtool --records DIR DESCRIPTION...   (one bare record file per conversation)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/conversation/conversationwriter.h"

namespace {

// An open that failed is caught by the same test as a failed write, because write does nothing on
// a stream already in error.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "convtool: cannot write %s\n", path.c_str());
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  // The flag shifts the other arguments by one: argv[first] is the output and the descriptions
  // start at first + 1. With "--records d a.txt", argc is 4, first is 2, and 4 is the least that
  // passes the check below.
  const bool records = argc > 1 && std::strcmp(argv[1], "--records") == 0;
  const int first = records ? 2 : 1;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: convtool [--records] OUTPUT DESCRIPTION...\n");
    return 2;
  }
  std::vector<brisko::tools::ConvSpec> specs;
  for (int i = first + 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "convtool: cannot read %s\n", argv[i]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // Parsing adds every file to the same specs vector, and the first bad file ends the run before
    // any output is written.
    if (!brisko::tools::ConvParse(text.str(), &specs, &error)) {
      std::fprintf(stderr, "convtool: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  if (records) {
    // Records are saved one at a time, so a failure leaves the earlier ones on disk.
    for (const auto& s : specs)
      if (!Save(std::string(argv[first]) + "/" + s.name + ".seed", brisko::tools::ConvWriteRecord(s))) return 1;
    return 0;
  }
  const std::vector<uint8_t> archive = brisko::tools::ConvWriteArchive(specs);
  // No bytes means failure here, and the output path is then left untouched.
  if (archive.empty()) {
    std::fprintf(stderr, "convtool: the conversations do not fit an archive\n");
    return 1;
  }
  return Save(argv[first], archive) ? 0 : 1;
}
