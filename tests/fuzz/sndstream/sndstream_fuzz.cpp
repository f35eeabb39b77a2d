// The sound-stream chunk reader over an arbitrary chunk stream: every chunk is
// read with the channel count of the last header, and every channel pointer of a
// data chunk, with its byte count, lies inside that chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/stream/sndstrmchunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  int channels = 0;
  unsigned sum = 0;
  for (size_t at = 0; at + 8 <= size;) {
    size_t chunk = size_t(data[at + 4]) | size_t(data[at + 5]) << 8 | size_t(data[at + 6]) << 16 |
                   size_t(data[at + 7]) << 24;
    if (chunk < 8 || chunk > size - at) chunk = size - at;
    const std::vector<uint8_t> bytes(data + at, data + at + chunk);  // exact-size copy for the sanitizers
    Snd::SndStreamHeader h;
    Snd::SndStreamData d;
    switch (Snd::SNDSTRMI_readchunk(bytes.data(), bytes.size(), channels, &h, &d)) {
      case Snd::SndStreamChunk::Header:
        channels = h.format.channels;
        break;
      case Snd::SndStreamChunk::Data:
        for (int c = 0; c < d.channels; ++c) {
          if (d.channel[c] < bytes.data() || d.channel[c] + d.bytes[c] > bytes.data() + bytes.size())
            __builtin_trap();
          if (d.bytes[c] > 0) sum += d.channel[c][d.bytes[c] - 1];
        }
        break;
      default:
        break;
    }
    at += chunk;
  }
  return sum == 0xFFFFFFFFu ? -1 : 0;
}
