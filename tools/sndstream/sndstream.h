// Writes sound streams: chunks with 8-byte headers (tag, size counting the
// header, little-endian as the chunk streamer reads them); "SCHl" holds a "PT"
// tag list for the format and sample count, "SCDl" a big-endian frame count and
// one big-endian data offset per channel counted from the end of that table.
#pragma once

#include <cstdint>
#include <vector>

namespace Tools::SndStream {

struct Format {
  int rate = 32000, channels = 1, codec = 7;
  int32_t sampleCount = 0;
};

void AppendHeader(std::vector<uint8_t>* out, const Format& format);
// The same with one user-data block (tag 0x14, at most 254 bytes).
void AppendHeader(std::vector<uint8_t>* out, const Format& format, const std::vector<uint8_t>& userData);
// One data chunk of `frames` frames; channels[c] holds that channel's bytes.
void AppendData(std::vector<uint8_t>* out, uint32_t frames, const std::vector<std::vector<uint8_t>>& channels);
void AppendEnd(std::vector<uint8_t>* out);
// A request of 16-bit PCM: its header, then data chunks of up to `framesPerChunk`.
void AppendPcmRequest(std::vector<uint8_t>* out, int rate, const std::vector<std::vector<int16_t>>& channels,
                      int framesPerChunk);

}  // namespace Tools::SndStream
