// Reading the chunks of a sound stream: "SCHl" headers carry a tagged patch
// header (format, attributes, sample count), "SCDl" data chunks carry a frame
// count and one data offset per channel; anything else is released unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndpacket.h"

namespace Snd {

inline bool operator==(const SNDSAMPLEFORMAT& a, const SNDSAMPLEFORMAT& b) {
  return a.rate == b.rate && a.channels == b.channels && a.codec == b.codec;
}

// The streamer stops a request at the chunk with this tag word ("SCEl").
constexpr unsigned kStreamEndTag = 0x6C454353u;

enum class SndStreamChunk { Other, Header, Data, Empty, Bad };

struct SndStreamHeader {
  SNDSAMPLEFORMAT format;
  SNDIPATCHHEADER attributes;  // tables point into the chunk
  int32_t sampleCount = 0;
  int32_t bytesPerSecond = 0;
};

struct SndStreamData {
  uint32_t frames = 0;
  int channels = 0;
  const uint8_t* channel[kMaxChannels] = {};
  size_t bytes[kMaxChannels] = {};  // from each channel's data to the next one's or the chunk's end
};

// Bytes per second of a format's data; 0 for a codec without a rate.
int32_t SNDSTRMI_calcdatarate(const SNDSAMPLEFORMAT& format);

// `chunk` is a whole chunk (8-byte header first) of `size` bytes as the streamer
// handed it over. A header fills `header`; a data chunk, read with the channel
// count of the current format, fills `data`. Bad is a chunk of either kind that
// does not fit its size, with a line on the print channel.
SndStreamChunk SNDSTRMI_readchunk(const uint8_t* chunk, size_t size, int channels, SndStreamHeader* header,
                                  SndStreamData* data);

}  // namespace Snd
