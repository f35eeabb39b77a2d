// A MAD encoder: key frames coded as intra blocks (DC, quantised transform
// coefficients as run/level codes) and predicted frames as motion-compensated
// copies of the previous picture with a brightness offset per block, falling
// back to intra blocks where the prediction is poor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace madtool {

// A YUV 4:2:0 picture: Y is w x h, U and V are w/2 x h/2, rows packed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
  Picture() = default;
  Picture(int w, int h) : width(w), height(h), y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4)) {}
};

// MSB-first bits packed into 16-bit little-endian words.
class BitWriter {
 public:
  void Put(uint32_t bits, int count);
  std::vector<uint8_t> Finish();  // pads the last word with zeros

 private:
  std::vector<uint8_t> mBytes;
  uint32_t mWord = 0;
  int mUsed = 0;
};

void PutMotion(BitWriter* w, int value);  // -16..16
// One intra block of 64 centred samples (value - 128), row-major.
void PutIntraBlock(BitWriter* w, const int* samples, int quantiser);
// An intra block given directly as DC and (scan position, level) pairs.
void PutCoefficients(BitWriter* w, int dc, const std::vector<std::pair<int, int>>& levels);

struct EncodeOptions {
  int quantiser = 2;
  int searchRange = 4;   // motion search, whole pixels each way
  int intraError = 6;    // mean absolute error per sample above which a block is intra
};

// The bit stream of a key frame.
std::vector<uint8_t> EncodeKey(const Picture& picture, const EncodeOptions& options);
// The bit stream of a predicted frame against ref (the picture the decoder
// holds as reference).
std::vector<uint8_t> EncodePredicted(const Picture& picture, const Picture& ref, const EncodeOptions& options);

// Decodes a MAD bit stream with the movie library, for the encoder's own
// reference tracking; false on a corrupt stream.
bool Decode(const std::vector<uint8_t>& stream, bool predicted, int quantiser, const Picture* ref, Picture* out);

}  // namespace madtool
