// mtwrite OUT: a header and three framed frames (the last with a patch), using
// both excitation codes and half-rate mode off.
#include <fstream>

#include "tools/speech/mtwriter.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using Tools::Speech::MtWriter;
  std::vector<Tools::Speech::FramedFrame> frames;
  for (int f = 0; f < 3; ++f) {
    MtWriter w;
    if (f == 0) w.Header(0, 4, 3, 20);
    const int index[12] = {f == 1 ? 40 : 5, 33, 30, 34, 20, 40, 25, 35, 30, 33, 31, 32};
    w.Coefficients(index);
    for (int s = 0; s < 4; ++s) {
      w.Subframe(s * 30, 7, 10 + s);
      for (int i = 0; i < 108; ++i) {
        const int v = (i * 7 + s) % 5 - 2;
        if (index[0] < 28) w.Vlc(v); else w.Ternary(v < 0 ? -2 : v > 0 ? 2 : 0);
      }
    }
    frames.push_back({w.Bytes(), f == 2, 10, {100, -200, 300}});
  }
  const auto bytes = Tools::Speech::Frame(frames);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
