// hbmtool KIND OUT IN: writes a home button menu file from its text form.
// KIND is layout (a layout archive), sounds (a sound bank) or icon (an image
// container); the message table and the configuration are text already.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/hbm/hbmwriter.h"

namespace h = brisko::tools::hbm;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hbmtool layout|sounds|icon OUT IN\n");
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hbmtool: cannot read %s\n", argv[3]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string kind = argv[1];
  std::string error;
  h::Bytes bytes;
  bool ok = false;
  if (kind == "layout") {
    hbm::Layout layout;
    ok = h::LayoutFromText(text, &layout, &error);
    if (ok) bytes = h::WriteLayout(layout);
  } else if (kind == "sounds") {
    std::vector<h::Sound> sounds;
    ok = h::SoundsFromText(text, &sounds, &error);
    if (ok) bytes = h::WriteSoundBank(sounds);
  } else if (kind == "icon") {
    std::vector<h::Image> images;
    ok = h::ImagesFromText(text, &images, &error);
    if (ok) bytes = h::WriteTpl(images);
  } else {
    error = "unknown kind " + kind;
  }
  if (!ok) {
    std::fprintf(stderr, "hbmtool: %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
