/*
 * Sorts one raw stream chunk by its tag: a header chunk becomes a format with its data rate, a
 * data chunk becomes a pointer and a byte count per channel. The offsets of a data chunk are
 * checked against its size before they become pointers, and the caller's structures are written
 * only on success. No sample data is copied, so the channel pointers last only as long as the
 * chunk's memory.
 */
#include "audio/engine/stream/sndstrmchunk.h"

#include <cstring>

#include "foundation/system/printstr.h"

namespace Snd {
namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

SndStreamChunk Bad(const char* why) {
  PRINT_string("SNDSTRM: %s\n", why);
  return SndStreamChunk::Bad;
}

}  // namespace

// The factor is bytes per sample times 256: codec 7 at 48000 Hz stereo gives 48000 * 2 * 512 / 256
// = 192000. Codecs 16 and 23 ignore the rate.
int32_t SNDSTRMI_calcdatarate(const SNDSAMPLEFORMAT& f) {
  int factor = 0;
  switch (f.codec) {
    case 4: factor = 51; break;
    case 7: factor = 512; break;
    case 10: factor = 136; break;
    case 22: factor = 102; break;
    case 16:
    case 23: return int32_t(f.channels) * 8;
    default: return 0;
  }
  return int32_t(int64_t(f.rate) * f.channels * factor / 256);
}

SndStreamChunk SNDSTRMI_readchunk(const uint8_t* chunk, size_t size, int channels, SndStreamHeader* header,
                                  SndStreamData* data) {
  if (chunk == nullptr || size < 8) return SndStreamChunk::Other;
  if (std::memcmp(chunk, "SCHl", 4) == 0) {
    const uint8_t* start = chunk + 8;
    const uint8_t* end = chunk + size;
    SndStreamHeader h;
    if (end - start >= 4 && std::memcmp(start, "GSTR", 4) == 0) {
      if (!SNDI_patchtohdrgen(start, end, &h.attributes)) return Bad("a generic stream header that does not parse");
    } else {
      const uint8_t* timbre = SNDI_firsttimbre(start, end);
      if (timbre == nullptr) return Bad("a stream header without its patch tag");
      if (SNDI_parsetimbre(timbre, start, end, &h.attributes) < 0) return Bad("a stream header that does not parse");
    }
    h.format = {h.attributes.sampleRate, h.attributes.channels, h.attributes.codec};
    h.sampleCount = h.attributes.sampleCount;
    h.bytesPerSecond = SNDSTRMI_calcdatarate(h.format);
    *header = h;
    return SndStreamChunk::Header;
  }
  if (std::memcmp(chunk, "SCDl", 4) == 0) {
    if (size < 12) return Bad("a data chunk without its frame count");
    SndStreamData d;
    d.frames = Be32(chunk + 8);
    // Tested before the channel count, so an empty chunk is accepted even when no header has set a
    // format yet.
    if (d.frames == 0) {
      *data = d;
      return SndStreamChunk::Empty;
    }
    if (channels < 1 || channels > kMaxChannels) return Bad("a data chunk before a usable header");
    const size_t table = 12 + 4 * size_t(channels);
    // Without this the unsigned size - table below would wrap and let almost any offset through.
    if (size < table) return Bad("a data chunk shorter than its offset table");
    d.channels = channels;
    uint32_t offset[kMaxChannels];
    for (int c = 0; c < channels; ++c) {
      offset[c] = Be32(chunk + 12 + 4 * c);
      if (offset[c] >= size - table) return Bad("a channel's data starts outside its chunk");
      d.channel[c] = chunk + table + offset[c];
    }
    for (int c = 0; c < channels; ++c) {
      // A channel ends at the nearest higher offset, whatever the order: with 100 bytes after the
      // table, offsets 60 and 0 give 40 and 60 bytes. Equal offsets share one span.
      size_t until = size - table;
      for (int o = 0; o < channels; ++o)
        if (offset[o] > offset[c] && offset[o] < until) until = offset[o];
      d.bytes[c] = until - offset[c];
    }
    *data = d;
    return SndStreamChunk::Data;
  }
  return SndStreamChunk::Other;
}

}  // namespace Snd
