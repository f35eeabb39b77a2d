// movietool: writes a MAD movie from a readable description.
//
//   movietool OUT.vp6 DESCRIPTION.txt
//
// The description holds one directive a line ('#' starts a comment):
//   size W H            picture size (multiples of 16)
//   rate FPS            frames a second
//   frames N            number of pictures
//   key N               a key frame every N pictures
//   quant Q             quantiser
//   background Y U V    the picture's fill
//   box Y U V X Y W H DX DY
//                       a box drawn at (X, Y) moving by (DX, DY) a picture
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/movie/moviewriter.h"

namespace {

struct Box {
  int y, u, v, x0, y0, w, h, dx, dy;
};

void Fill(madtool::Picture* p, int x0, int y0, int w, int h, int Y, int U, int V) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      if (x < 0 || y < 0 || x >= p->width || y >= p->height) continue;
      p->y[size_t(y * p->width + x)] = uint8_t(Y);
      if ((x & 1) == 0 && (y & 1) == 0) {
        p->u[size_t((y / 2) * (p->width / 2) + x / 2)] = uint8_t(U);
        p->v[size_t((y / 2) * (p->width / 2) + x / 2)] = uint8_t(V);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: movietool OUT DESCRIPTION\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "movietool: cannot read %s\n", argv[2]);
    return 1;
  }
  int width = 64, height = 64, frames = 1, key = 1;
  double rate = 30.0;
  int bg[3] = {16, 128, 128};
  std::vector<Box> boxes;
  madtool::EncodeOptions options;
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) continue;
    if (word == "size") s >> width >> height;
    else if (word == "rate") s >> rate;
    else if (word == "frames") s >> frames;
    else if (word == "key") s >> key;
    else if (word == "quant") s >> options.quantiser;
    else if (word == "background") s >> bg[0] >> bg[1] >> bg[2];
    else if (word == "box") {
      Box b{};
      s >> b.y >> b.u >> b.v >> b.x0 >> b.y0 >> b.w >> b.h >> b.dx >> b.dy;
      boxes.push_back(b);
    } else {
      std::fprintf(stderr, "movietool: unknown directive %s\n", word.c_str());
      return 1;
    }
  }
  if (width <= 0 || height <= 0 || width % 16 || height % 16 || frames <= 0) {
    std::fprintf(stderr, "movietool: bad size or frame count\n");
    return 1;
  }
  std::vector<madtool::Picture> pictures;
  for (int i = 0; i < frames; ++i) {
    madtool::Picture p(width, height);
    Fill(&p, 0, 0, width, height, bg[0], bg[1], bg[2]);
    for (const Box& b : boxes) Fill(&p, b.x0 + i * b.dx, b.y0 + i * b.dy, b.w, b.h, b.y, b.u, b.v);
    pictures.push_back(std::move(p));
  }
  madtool::MovieWriter w;
  madtool::EncodeMadMovie(&w, pictures, rate, key, options);
  w.AddEnd();
  if (!w.Save(argv[1])) {
    std::fprintf(stderr, "movietool: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
