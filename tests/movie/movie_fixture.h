// Shared set-up of the movie tests: host memory behind the library's hooks, and
// a chunk feed that hands the decoder front chunks from memory.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "movie/vidpbase.h"

namespace movietest {

inline void* HostAlloc(const char*, int size, int alignment, int offset, int) {
  if (alignment < 64) alignment = 64;
  // The block is over-allocated so that block + offset lands on the alignment.
  const size_t total = size_t(size) + size_t(alignment) * 2 + size_t(offset);
  auto* raw = static_cast<uint8_t*>(std::malloc(total));
  if (raw == nullptr) return nullptr;
  uintptr_t p = reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + size_t(offset);
  p = (p + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1);
  p -= size_t(offset);
  std::memcpy(reinterpret_cast<uint8_t*>(p) - sizeof(void*), &raw, sizeof raw);
  return reinterpret_cast<void*>(p);
}
inline int HostFree(void* block) {
  void* raw;
  std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof raw);
  std::free(raw);
  return 1;
}
inline void UseHostMemory() {
  VIDP::vidp_sys.alloc = &HostAlloc;
  VIDP::vidp_sys.free = &HostFree;
  VIDP::vidp_sys.flags = 0;
}

// Hands out whole chunks of a movie byte string in order, choosing the codec
// from the first video chunk as the player does.
struct ChunkFeed {
  std::vector<uint8_t> bytes;
  size_t next = 0;
  VIDP::CHUNK slots[2];
  int slot = 0;
  int released = 0;
  int taken = 0;

  static void Get(VIDP::DECODER* d, VIDP::STREAMER* s, VIDP::CHUNK** out) {
    auto* f = reinterpret_cast<ChunkFeed*>(s);
    *out = nullptr;
    while (f->next + 8 <= f->bytes.size()) {
      uint8_t* c = f->bytes.data() + f->next;
      const uint32_t size = VIDP::ReadLE32(c + 4);
      if (size < 8 || f->next + size > f->bytes.size() || VIDP::ReadTag(c) == 0) return;
      f->next += size;
      if (!VIDP::MAD_CODEC_is_chunk_for_codec(VIDP::ReadTag(c))) continue;
      VIDP::CHUNK* k = &f->slots[f->slot ^= 1];
      *k = {c, c, size};
      ++f->taken;
      *out = k;
      if (!d->HasCodec()) d->ChooseCodec(VIDP::MAD_CODEC_create(), k);
      return;
    }
  }
  static void Release(VIDP::DECODER*, VIDP::STREAMER* s, VIDP::CHUNK*) {
    ++reinterpret_cast<ChunkFeed*>(s)->released;
  }
  VIDP::CODEC_IDATA Data(unsigned spare = 1) {
    VIDP::CODEC_IDATA d;
    d.streamer = reinterpret_cast<VIDP::STREAMER*>(this);
    d.getChunk = &Get;
    d.releaseChunk = &Release;
    d.spareFrames = spare;
    return d;
  }
};

}  // namespace movietest
