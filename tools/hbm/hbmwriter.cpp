/*
 * Reads layouts, tones and images from text into records, and writes such records as big-endian
 * binary files. The text readers share one line walker, which stops at the first line its callback
 * refuses; range checks are made there, and the writers take their records as given. Each writer
 * starts with four letters and a zero word, and patches the total size into that word at offset 4
 * once all the data is appended.
 */
#include "tools/hbm/hbmwriter.h"

#include <cmath>
#include <sstream>

#include "sdk/gx/gx.h"

namespace brisko::tools::hbm {
namespace {

void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void Be16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void SetBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

bool Fail(std::string* error, int line, const std::string& why) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// The lines of a text without comments, numbered from 1.
template <typename Fn>
bool EachLine(const std::string& text, Fn&& fn) {
  // The callback gets the raw line as well as the part before '#', because image rows are read
  // from the raw one. Lines left blank are skipped but still counted, so messages give the line
  // number an editor shows.
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    const std::string body = hash == std::string::npos ? line : line.substr(0, hash);
    if (body.find_first_not_of(" \t") == std::string::npos) continue;
    if (!fn(n, body, line)) return false;
  }
  return true;
}

// Wants exactly eight characters, all of them used up by strtoul: "FF0000FF" gives 0xFF0000FF. On
// failure *out keeps its value.
bool Colour(const std::string& s, uint32_t* out) {
  if (s.size() != 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end != '\0') return false;
  *out = uint32_t(v);
  return true;
}

}  // namespace

Bytes WriteLayout(const ::hbm::Layout& layout) {
  Bytes b = {'H', 'B', 'L', 'Y'};
  Be32(b, 0);
  Be32(b, layout.background);
  Be32(b, uint32_t(layout.count));
  for (int i = 0; i < layout.count; ++i) {
    const ::hbm::Button& x = layout.buttons[i];
    // A button takes 20 bytes, so two of them after the 16-byte header make a file of 56. The
    // casts keep the two's complement bits of negative positions.
    Be16(b, uint16_t(x.x)), Be16(b, uint16_t(x.y)), Be16(b, uint16_t(x.w)), Be16(b, uint16_t(x.h));
    Be32(b, x.colour);
    Be32(b, uint32_t(x.choice));
    Be32(b, uint32_t(x.message));
  }
  SetBe32(b, 4, uint32_t(b.size()));
  return b;
}

Bytes WriteSoundBank(const std::vector<Sound>& sounds) {
  Bytes b = {'H', 'B', 'S', 'D'};
  Be32(b, 0);
  Be32(b, uint32_t(sounds.size()));
  // No offsets are stored: the samples follow in table order, so a sound's data is found by adding
  // up the lengths before it.
  for (const Sound& s : sounds) {
    Be32(b, s.rate);
    Be32(b, uint32_t(s.samples.size()));
  }
  for (const Sound& s : sounds)
    for (int16_t v : s.samples) Be16(b, uint16_t(v));
  SetBe32(b, 4, uint32_t(b.size()));
  return b;
}

Bytes WriteTpl(const std::vector<Image>& images) {
  Bytes b = {'B', 'T', 'P', 'L'};
  Be32(b, 0);
  Be32(b, uint32_t(images.size()));
  // The offsets are worked out first because the table in front of the data holds them. With two
  // images the table ends at 36 and the first image starts at 64; if it is 5 x 3 it is padded to 8
  // x 4 texels, 128 bytes, and the second starts at 192.
  size_t at = 12 + images.size() * 12;
  std::vector<size_t> offsets;
  for (const Image& im : images) {
    at = (at + 31) & ~size_t(31);
    offsets.push_back(at);
    at += size_t((im.width + 3) & ~3) * size_t((im.height + 3) & ~3) * 4;
  }
  for (size_t i = 0; i < images.size(); ++i) {
    Be16(b, uint32_t(images[i].width));
    Be16(b, uint32_t(images[i].height));
    Be32(b, GX_TF_RGBA8);
    Be32(b, uint32_t(offsets[i]));
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const Image& im = images[i];
    // Zeros fill the gap up to the offset in the table. The loops below append as many bytes as
    // the first pass counted, so the next resize only grows the vector.
    b.resize(offsets[i], 0);
    // 4 x 4 tiles: the alpha and red pairs of the tile, then green and blue.
    for (int by = 0; by < im.height; by += 4)
      for (int bx = 0; bx < im.width; bx += 4) {
        uint8_t tile[64] = {};
        for (int k = 0; k < 16; ++k) {
          const int x = bx + k % 4, y = by + k / 4;
          const uint32_t p = x < im.width && y < im.height ? im.rgba[size_t(y * im.width + x)] : 0;
          // Texel 5 with the value 0x11223344 puts 44 11 at bytes 10 and 11 of the tile, and 22 33
          // at bytes 42 and 43.
          tile[2 * k] = uint8_t(p), tile[2 * k + 1] = uint8_t(p >> 24);
          tile[32 + 2 * k] = uint8_t(p >> 16), tile[32 + 2 * k + 1] = uint8_t(p >> 8);
        }
        b.insert(b.end(), tile, tile + 64);
      }
  }
  SetBe32(b, 4, uint32_t(b.size()));
  return b;
}

bool LayoutFromText(const std::string& text, ::hbm::Layout* out, std::string* error) {
  *out = ::hbm::Layout();
  return EachLine(text, [&](int n, const std::string& body, const std::string&) {
    std::istringstream in(body);
    std::string word, colour;
    in >> word;
    if (word == "background") {
      if (!(in >> colour) || !Colour(colour, &out->background)) return Fail(error, n, "a colour RRGGBBAA");
      return true;
    }
    if (word != "button") return Fail(error, n, "background or button");
    if (out->count >= HBM_MAX_BUTTONS) return Fail(error, n, "too many buttons");
    int x, y, w, h, choice, message;
    ::hbm::Button& b = out->buttons[out->count];
    if (!(in >> x >> y >> w >> h >> colour >> choice >> message) || !Colour(colour, &b.colour) || w <= 0 ||
        h <= 0 || choice < 0 || choice > 2 || message < 0 || message >= HBM_MAX_MESSAGES)
      return Fail(error, n, "button LEFT BOTTOM WIDTH HEIGHT RRGGBBAA CHOICE MESSAGE");
    b.x = int16_t(x), b.y = int16_t(y), b.w = int16_t(w), b.h = int16_t(h);
    b.choice = choice, b.message = message;
    // The count moves only after a complete, accepted line, so a refused button is not part of the
    // layout even if its colour has been stored.
    ++out->count;
    return true;
  });
}

bool SoundsFromText(const std::string& text, std::vector<Sound>* out, std::string* error) {
  out->clear();
  return EachLine(text, [&](int n, const std::string& body, const std::string&) {
    std::istringstream in(body);
    std::string word;
    unsigned rate = 0, count = 0;
    double hertz = 0, amplitude = 0;
    // These bounds keep the division by the rate away from zero and the rounded samples within
    // int16_t. A count of 0 is accepted and gives an empty sound.
    if (!(in >> word >> rate >> count >> hertz >> amplitude) || word != "tone" || rate == 0 || rate > 48000 ||
        count > 48000 || amplitude < 0 || amplitude > 32767)
      return Fail(error, n, "tone RATE SAMPLES HERTZ AMPLITUDE");
    Sound s;
    s.rate = rate;
    // At rate 48000 and 1000 hertz, 48 samples make one full wave.
    for (unsigned i = 0; i < count; ++i)
      s.samples.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * hertz * double(i) / rate))));
    out->push_back(std::move(s));
    return true;
  });
}

bool ImagesFromText(const std::string& text, std::vector<Image>* out, std::string* error) {
  out->clear();
  uint32_t colour = 0xFF0000FFu;
  int rowsLeft = 0;
  return EachLine(text, [&](int n, const std::string& body, const std::string& line) {
    if (rowsLeft > 0) {
      Image& im = out->back();
      // Characters past the width are ignored, so a comment may follow a full row.
      if (int(line.size()) < im.width) return Fail(error, n, "a row of the image is too short");
      for (int x = 0; x < im.width; ++x) {
        const char c = line[size_t(x)];
        if (c != '.' && c != 'x' && c != 'o') return Fail(error, n, "'.', 'x' or 'o'");
        im.rgba.push_back(c == '.' ? 0u : c == 'x' ? colour : 0xFFFFFFFFu);
      }
      --rowsLeft;
      return true;
    }
    std::istringstream in(body);
    std::string word, value;
    in >> word;
    if (word == "colour") {
      if (!(in >> value) || !Colour(value, &colour)) return Fail(error, n, "colour RRGGBBAA");
      return true;
    }
    int w = 0, h = 0;
    if (word != "image" || !(in >> w >> h) || w <= 0 || h <= 0 || w > 1024 || h > 1024)
      return Fail(error, n, "image WIDTH HEIGHT");
    out->push_back(Image{w, h, {}});
    rowsLeft = h;
    return true;
  }) && (rowsLeft == 0 || Fail(error, 0, "the image ends early"));
}

}  // namespace brisko::tools::hbm
