/*
 * Appends sound stream chunks to a byte vector the caller owns, so several requests can follow one
 * another in the same buffer. A request is a header chunk, then its data chunks, then an end
 * chunk; AppendPcmRequest writes that whole sequence, while the other functions leave the order to
 * the caller. Chunk bodies are big-endian, but the size in each chunk header is little-endian.
 */
#include "tools/sndstream/sndstream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Tools::SndStream {
namespace {

// Writes the lowest `width` bytes of v, highest first; bits above them are dropped.
void PutBe(std::vector<uint8_t>* out, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void Chunk(std::vector<uint8_t>* out, const char* tag, const std::vector<uint8_t>& body) {
  out->insert(out->end(), tag, tag + 4);
  PutLe32(out, uint32_t(8 + body.size()));
  out->insert(out->end(), body.begin(), body.end());
}
// Each entry is the tag, a length byte and the value, so `width` must be large enough for the
// value: the rate has 2 bytes and ends at 65535.
void Tag(std::vector<uint8_t>* out, int tag, uint64_t value, int width) {
  out->push_back(uint8_t(tag));
  out->push_back(uint8_t(width));
  PutBe(out, value, width);
}

}  // namespace

void AppendHeader(std::vector<uint8_t>* out, const Format& f) { AppendHeader(out, f, {}); }

void AppendHeader(std::vector<uint8_t>* out, const Format& f, const std::vector<uint8_t>& userData) {
  std::vector<uint8_t> body = {'P', 'T', 0, 0};
  Tag(&body, 0x80, 3, 1);  // version
  Tag(&body, 0x82, uint64_t(f.channels), 1);
  Tag(&body, 0x84, uint64_t(f.rate), 2);
  Tag(&body, 0xA0, uint64_t(f.codec), 1);
  Tag(&body, 0x85, uint64_t(uint32_t(f.sampleCount)), 4);
  if (!userData.empty()) {
    // The length is a single byte; user data beyond 254 bytes is dropped.
    const size_t n = std::min<size_t>(userData.size(), 254);
    body.push_back(0x14);
    body.push_back(uint8_t(n));
    body.insert(body.end(), userData.begin(), userData.begin() + std::ptrdiff_t(n));
  }
  body.push_back(0xFF);
  Chunk(out, "SCHl", body);
}

void AppendData(std::vector<uint8_t>* out, uint32_t frames, const std::vector<std::vector<uint8_t>>& channels) {
  std::vector<uint8_t> body;
  PutBe(&body, frames, 4);
  // Offsets count from the end of the table, so the first is 0; two channels of 200 bytes get 0
  // and 200.
  uint32_t at = 0;
  for (const auto& c : channels) {
    PutBe(&body, at, 4);
    at += uint32_t(c.size());
  }
  for (const auto& c : channels) body.insert(body.end(), c.begin(), c.end());
  Chunk(out, "SCDl", body);
}

void AppendEnd(std::vector<uint8_t>* out) { Chunk(out, "SCEl", {}); }

void AppendPcmRequest(std::vector<uint8_t>* out, int rate, const std::vector<std::vector<int16_t>>& channels,
                      int framesPerChunk) {
  // The first channel sets the length, so the others must be at least as long. With no channels
  // only a header and an end chunk come out.
  const size_t frames = channels.empty() ? 0 : channels[0].size();
  AppendHeader(out, {rate, int(channels.size()), 7, int32_t(frames)});
  // framesPerChunk must be above 0 or the loop would not advance. 300 frames at 128 a chunk give
  // 128, 128 and 44.
  for (size_t at = 0; at < frames; at += size_t(framesPerChunk)) {
    const size_t n = std::min(frames - at, size_t(framesPerChunk));
    std::vector<std::vector<uint8_t>> data;
    for (const auto& c : channels) {
      std::vector<uint8_t> bytes;
      for (size_t i = at; i < at + n; ++i) PutBe(&bytes, uint16_t(c[i]), 2);
      data.push_back(bytes);
    }
    AppendData(out, uint32_t(n), data);
  }
  AppendEnd(out);
}

}  // namespace Tools::SndStream
