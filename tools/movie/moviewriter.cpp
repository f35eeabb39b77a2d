/*
 * Lays out movie files in memory and fills them with MAD pictures and sound. MovieWriter appends
 * chunks to one byte vector in call order, so AddEnd has to come after the others and before Save.
 * EncodeMadMovie encodes each picture, adds its chunk, decodes it again as the reference for the
 * next, then appends that picture's audio. AudioChunksPerPicture prepares that audio beforehand,
 * one byte vector per picture.
 */
#include "tools/movie/moviewriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/sndstream/sndstream.h"

namespace madtool {

namespace {
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
}  // namespace

// At 30 frames a second this is 33.333 * 65535 = 2184500. The rate must be above zero, since it
// divides.
uint32_t DurationWord(double framesPerSecond) { return uint32_t(std::lround(1000.0 / framesPerSecond * 65535.0)); }

void MovieWriter::AddChunk(const char tag[4], const std::vector<uint8_t>& payload) {
  mBytes.insert(mBytes.end(), tag, tag + 4);
  Put32(&mBytes, uint32_t(payload.size() + 8));
  mBytes.insert(mBytes.end(), payload.begin(), payload.end());
}

void MovieWriter::AddMad(const char tag[4], uint32_t duration, int width, int height, int quantiser,
                         const std::vector<uint8_t>& bitstream) {
  std::vector<uint8_t> p;
  Put32(&p, 0);
  Put32(&p, duration);
  Put16(&p, uint32_t(width));
  Put16(&p, uint32_t(height));
  p.push_back(0);
  p.push_back(uint8_t(int8_t(quantiser)));
  p.push_back(0);
  p.push_back(0);
  p.insert(p.end(), bitstream.begin(), bitstream.end());
  AddChunk(tag, p);
}

void MovieWriter::AddVp6Header(int width, int height, uint32_t rate, uint16_t scale, const char codec[4]) {
  std::vector<uint8_t> p(codec, codec + 4);
  Put16(&p, uint32_t(width));
  Put16(&p, uint32_t(height));
  // Zeros up to offset 16 put the rate there and the scale at 20; the second resize fills the
  // payload to 24 bytes, 32 with the chunk header.
  p.resize(16, 0);
  Put32(&p, rate);
  Put16(&p, scale);
  p.resize(24, 0);
  AddChunk("MVhd", p);
}

void MovieWriter::AddEnd() {
  const char zero[4] = {0, 0, 0, 0};
  AddChunk(zero, {});
}

bool MovieWriter::Save(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(mBytes.data(), 1, mBytes.size(), f) == mBytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<std::vector<uint8_t>> AudioChunksPerPicture(const std::vector<std::vector<int16_t>>& channels, int rate,
                                                        double framesPerSecond, size_t pictures) {
  std::vector<std::vector<uint8_t>> out(pictures);
  if (pictures == 0 || channels.empty() || rate <= 0 || framesPerSecond <= 0) return out;
  const size_t frames = channels[0].size();
  Tools::SndStream::AppendHeader(&out[0], {rate, int(channels.size()), 7, int32_t(frames)});
  // Each picture's end is worked out from the start of the track, so rounding does not add up:
  // 8000 Hz at 30 pictures a second ends at 266, 533 and 800, shares of 266, 267 and 267 samples.
  size_t at = 0;
  for (size_t p = 0; p < pictures; ++p) {
    // Everything up to the end of this picture's time; the rest with the last.
    size_t end = p + 1 == pictures ? frames : std::min(frames, size_t(double(p + 1) * rate / framesPerSecond));
    while (at < end) {
      const size_t n = std::min<size_t>(end - at, 4096);
      std::vector<std::vector<uint8_t>> data;
      for (const std::vector<int16_t>& c : channels) {
        std::vector<uint8_t> bytes;
        for (size_t i = at; i < at + n; ++i) {
          // Channel 0 sets the length, and a shorter channel is filled with silence so that each
          // one supplies n samples. Samples go high byte first, unlike the little-endian chunk
          // sizes.
          const uint16_t v = i < c.size() ? uint16_t(c[i]) : 0;
          bytes.push_back(uint8_t(v >> 8));
          bytes.push_back(uint8_t(v));
        }
        data.push_back(std::move(bytes));
      }
      Tools::SndStream::AppendData(&out[p], uint32_t(n), data);
      at += n;
    }
  }
  Tools::SndStream::AppendEnd(&out[pictures - 1]);
  return out;
}

void EncodeMadMovie(MovieWriter* out, const std::vector<Picture>& pictures, double framesPerSecond,
                    int keyInterval, const EncodeOptions& options,
                    const std::vector<std::vector<uint8_t>>& audioChunksPerPicture) {
  const uint32_t duration = DurationWord(framesPerSecond);
  Picture ref;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    // Picture 0 is a key frame whatever the interval, so ref is filled before EncodePredicted
    // needs it. Testing for <= 1 first also keeps zero out of the modulus.
    const bool key = keyInterval <= 1 || i % size_t(keyInterval) == 0;
    const std::vector<uint8_t> bits = key ? EncodeKey(p, options) : EncodePredicted(p, ref, options);
    out->AddMad(key ? "MADk" : "MADm", duration, p.width, p.height, options.quantiser, bits);
    // Predict from what the decoder will hold, not from the source.
    Picture decoded(p.width, p.height);
    Decode(bits, !key, options.quantiser, key ? nullptr : &ref, &decoded);
    ref = decoded;
    if (i < audioChunksPerPicture.size() && !audioChunksPerPicture[i].empty()) {
      out->AppendRaw(audioChunksPerPicture[i]);
    }
  }
}

}  // namespace madtool
