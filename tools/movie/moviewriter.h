// Movie files: chunks laid end to end (tag, little-endian size counting the
// 8-byte header, payload), MAD or VP6 video beside the audio stream's "SC"
// chunks, ended by a zero-tag chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/movie/madencoder.h"

namespace madtool {

// The frame duration word of a rate: 1/65535 ms units per frame.
uint32_t DurationWord(double framesPerSecond);

class MovieWriter {
 public:
  void AddChunk(const char tag[4], const std::vector<uint8_t>& payload);
  // A MAD picture chunk ("MADk", "MADm" or "MADe") with its 16-byte header.
  void AddMad(const char tag[4], uint32_t duration, int width, int height, int quantiser,
              const std::vector<uint8_t>& bitstream);
  void AddVp6Header(int width, int height, uint32_t rate, uint16_t scale, const char codec[4] = "VP60");
  void AddEnd();
  // Chunks already laid out (the audio stream writer's "SC" chunks).
  void AppendRaw(const std::vector<uint8_t>& chunks) { mBytes.insert(mBytes.end(), chunks.begin(), chunks.end()); }
  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  bool Save(const std::string& path) const;

 private:
  std::vector<uint8_t> mBytes;
};

// A sound track as the audio stream writer's chunks spread over the pictures:
// the "SCHl" header and the first picture's share of 16-bit PCM in "SCDl" data
// chunks with picture 0, each later picture's share with it, the "SCEl" end
// chunk with the last one. `channels` holds each channel's samples at `rate`.
std::vector<std::vector<uint8_t>> AudioChunksPerPicture(const std::vector<std::vector<int16_t>>& channels, int rate,
                                                        double framesPerSecond, size_t pictures);

// Encodes a sequence of pictures: a key frame every keyInterval pictures and
// "MADm" frames between them, each chunk followed by the audio chunks given
// for that picture (may be empty).
void EncodeMadMovie(MovieWriter* out, const std::vector<Picture>& pictures, double framesPerSecond,
                    int keyInterval, const EncodeOptions& options,
                    const std::vector<std::vector<uint8_t>>& audioChunksPerPicture = {});

}  // namespace madtool
