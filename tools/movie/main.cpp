// movietool: writes a MAD movie from a readable description, or the seed
// corpus of the movie fuzz targets.
//
//   movietool OUT.vp6 DESCRIPTION.txt
//   movietool --seeds moviechunks|maddec OUTDIR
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
//   sound RATE          a mono 16-bit sound track at RATE, as long as the pictures
//   tone HZ AMPLITUDE FROM_MS TO_MS
//                       a sine tone in the sound track, silence elsewhere
#include <algorithm>
#include <cmath>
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
struct Tone {
  double hz, amplitude, fromMs, toMs;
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

madtool::Picture Pattern(int w, int h, int shift) {
  madtool::Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.y[size_t(y * w + x)] = uint8_t(((x + shift) * 8) ^ (y * 4));
  for (size_t i = 0; i < p.u.size(); ++i) {
    p.u[i] = uint8_t(100 + i);
    p.v[i] = uint8_t(200 - i);
  }
  return p;
}

bool SaveBytes(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

int Seeds(const std::string& kind, const std::string& dir) {
  madtool::EncodeOptions o;
  const madtool::Picture a = Pattern(32, 32, 0), b = Pattern(32, 32, 2);
  bool ok = true;
  if (kind == "moviechunks") {
    madtool::MovieWriter w;
    w.AddChunk("SCHl", std::vector<uint8_t>(8, 1));
    madtool::EncodeMadMovie(&w, {a, b, a}, 30.0, 2, o, {{}, {'S', 'C', 'D', 'l', 12, 0, 0, 0, 1, 2, 3, 4}});
    w.AddChunk("Mxyz", {1});
    const std::vector<uint8_t> e = madtool::EncodePredicted(b, a, o);
    w.AddMad("MADe", madtool::DurationWord(30.0), 32, 32, o.quantiser, e);
    w.AddEnd();
    ok &= SaveBytes(dir + "/mad_three.mov", w.Bytes());
    madtool::MovieWriter v;
    v.AddVp6Header(32, 32, 30, 1, "mpeg");
    v.AddVp6Header(32, 32, 30, 1);
    v.AddChunk("MV0K", std::vector<uint8_t>(24, 0x55));
    v.AddChunk("MV0F", std::vector<uint8_t>(12, 0xAA));
    v.AddEnd();
    ok &= SaveBytes(dir + "/vp6_heads.mov", v.Bytes());
  } else if (kind == "maddec") {
    // Set-up byte: two macroblocks square, quantiser 2 (bits 5-7), key or predicted.
    std::vector<uint8_t> key = {uint8_t(0x40 | (1 << 1) | (1 << 3))};
    const std::vector<uint8_t> k = madtool::EncodeKey(a, o);
    key.insert(key.end(), k.begin(), k.end());
    ok &= SaveBytes(dir + "/key.mad", key);
    std::vector<uint8_t> pred = {uint8_t(0x41 | (1 << 1) | (1 << 3))};
    const std::vector<uint8_t> p = madtool::EncodePredicted(b, a, o);
    pred.insert(pred.end(), p.begin(), p.end());
    ok &= SaveBytes(dir + "/predicted.mad", pred);
  } else {
    std::fprintf(stderr, "movietool: no seeds for %s\n", kind.c_str());
    return 2;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--seeds") return Seeds(argv[2], argv[3]);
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
  std::vector<Tone> tones;
  int soundRate = 0;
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
    } else if (word == "sound") {
      s >> soundRate;
    } else if (word == "tone") {
      Tone t{};
      s >> t.hz >> t.amplitude >> t.fromMs >> t.toMs;
      tones.push_back(t);
    } else {
      std::fprintf(stderr, "movietool: unknown directive %s\n", word.c_str());
      return 1;
    }
  }
  if (width <= 0 || height <= 0 || width % 16 || height % 16 || frames <= 0 || rate <= 0) {
    std::fprintf(stderr, "movietool: bad size, rate or frame count\n");
    return 1;
  }
  if (soundRate < 0 || soundRate > 48000) {
    std::fprintf(stderr, "movietool: bad sound rate\n");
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
  std::vector<std::vector<uint8_t>> audio;
  if (soundRate > 0) {
    std::vector<int16_t> track(size_t(double(frames) * soundRate / rate), 0);
    for (const Tone& t : tones) {
      const size_t from = size_t(std::max(0.0, t.fromMs) * soundRate / 1000);
      const size_t to = std::min(track.size(), size_t(std::max(0.0, t.toMs) * soundRate / 1000));
      for (size_t i = from; i < to; ++i)
        track[i] = int16_t(std::lround(t.amplitude * std::sin(2 * M_PI * t.hz * double(i - from) / soundRate)));
    }
    audio = madtool::AudioChunksPerPicture({track}, soundRate, rate, pictures.size());
  }
  madtool::EncodeMadMovie(&w, pictures, rate, key, options, audio);
  w.AddEnd();
  if (!w.Save(argv[1])) {
    std::fprintf(stderr, "movietool: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
