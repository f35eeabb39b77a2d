// markerc: writes a marker set or a checkpoint set from its text form.
//   markerc OUT.mkr SOURCE.txt
//   markerc OUT.cpt SOURCE.txt
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/markers/markers.h"

namespace {

// The length test must come first, or the unsigned subtraction would wrap. The comparison is
// case-sensitive.
bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brisko::tools::markers;
  // The output name's ending alone picks the format, so it is checked before any file is touched.
  if (argc != 3 || !(EndsWith(argv[1], ".mkr") || EndsWith(argv[1], ".cpt"))) {
    std::fprintf(stderr, "usage: markerc OUT.mkr SOURCE.txt\n       markerc OUT.cpt SOURCE.txt\n");
    return 2;
  }
  // Binary mode can leave carriage returns in the text; the readers split lines into words at
  // white space, which drops them.
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "markerc: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::vector<uint8_t> bytes;
  if (EndsWith(argv[1], ".mkr")) {
    std::vector<Marker> markers;
    // Parsing is finished before the output is opened, so a mistake in the source leaves an
    // existing output file unchanged.
    if (!MarkerSetFromText(text, &markers, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
      return 1;
    }
    bytes = WriteMarkerSet(markers);
  } else {
    CheckpointSet set;
    if (!CheckpointSetFromText(text, &set, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
      return 1;
    }
    bytes = WriteCheckpointSet(set);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A path that could not be opened is caught here too, since the write leaves a failed stream
  // failed.
  if (!out) {
    std::fprintf(stderr, "markerc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
