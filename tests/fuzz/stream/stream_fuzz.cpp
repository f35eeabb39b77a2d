// The chunk streamer on arbitrary chunk streams, read from memory into a small
// buffer so that chunks wrap: every chunk handed out lies inside the buffer,
// the stream ends, and the consumers never wait for ever.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/stream.h"

namespace {

constexpr uint32_t kEndTag = 0x20444E45u;  // "END "
constexpr int kBlock = 12 * 1024;

void TakeAll(TAPSTRUCTtag* tap, const uint8_t* lo, const uint8_t* hi, int* taken) {
  while (void* chunk = STREAM_get(tap)) {
    const auto* c = static_cast<const uint8_t*>(chunk);
    uint32_t size;
    std::memcpy(&size, c + 4, 4);
    if (c < lo || size < 8 || c + size > hi) __builtin_trap();
    volatile uint8_t sink = c[size - 1];
    (void)sink;
    STREAM_release(tap, chunk);
    ++*taken;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;  // a source of at least one byte
  std::vector<uint8_t> block(kBlock);
  TAPSTRUCTtag* tap = STREAM_create(4, 3, 2, block.data(), kBlock);
  if (tap == nullptr) __builtin_trap();
  // The first byte picks the chunks the second tap takes.
  STREAM_setfilter(tap, 1, 0xFFu, data[0], 2);
  STREAM_setfilter(tap, 2, 0xFFFFFFFFu, 0x4B534944u, -1);  // "DISK" chunks are dropped
  const std::vector<uint8_t> source(data + 1, data + size);
  const int id = STREAM_queuemem(tap, source.data(), static_cast<int>(source.size()), kEndTag);
  if (id == 0) __builtin_trap();
  TAPSTRUCTtag* second = STREAM_taphandle(tap, 2);
  const uint8_t* lo = block.data();
  const uint8_t* hi = block.data() + block.size();
  int taken = 0;
  // Each round hands out at least one chunk or ends the stream; a source of n
  // bytes holds at most n / 8 chunks.
  for (size_t round = 0;; ++round) {
    if (round > source.size() / 8 + 4) __builtin_trap();  // the streamer no longer moves
    const int before = taken;
    TakeAll(tap, lo, hi, &taken);
    TakeAll(second, lo, hi, &taken);
    if (STREAM_isendofstream(tap) && STREAM_isendofstream(second)) break;
    if (taken == before && STREAM_state(tap) != STREAM_READING) {
      // Nothing handed out and nothing to wait for: the streamer is stuck.
      if (STREAM_state(tap) == STREAM_WAITING) __builtin_trap();
    }
  }
  STREAM_destroy(tap);
  return 0;
}
