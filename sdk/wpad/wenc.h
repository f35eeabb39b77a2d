// The remote speaker's sound encoder: 16-bit samples to 4-bit ADPCM, two samples
// a byte (the first in the high nibble). The state carries from one call to the
// next, so a stream is encoded packet by packet; WENC_FLAG_FIRST starts a new
// stream, as the speaker expects after it was told to play.
#pragma once

#include <cstdint>

constexpr uint32_t WENC_FLAG_FIRST = 0x00000000;
constexpr uint32_t WENC_FLAG_CONT = 0x00000001;

struct WENCInfo {
  uint8_t data[32];
};

// Encodes `samples` samples into (samples + 1) / 2 bytes and returns that count.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples,
                          uint8_t* out);

// The speaker's side: decodes `bytes` bytes into 2 * bytes samples, with the same
// state rules. Returns the number of samples.
int32_t WENCHostDecode(WENCInfo* info, uint32_t flag, const uint8_t* in, int32_t bytes,
                       int16_t* out);
