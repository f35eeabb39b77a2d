/*
 * Unpacks RefPack data and reports unpacked sizes without unpacking. ReadRefHeader finds the first
 * command and the unpacked size; REF_decode then runs the commands, checking the input left, the
 * output left and the reach of a copy before it moves bytes. unpackz and unpack put a type check
 * in front of REF_decode and turn its -1 into 0. unpacksizez uses the same header reader, then
 * falls back to a plain size field for related types. No state is kept between calls.
 */
#include "foundation/system/refdecode.h"

#include <cstdint>
#include <cstring>

namespace {

// Where the commands start and how large the stream unpacks, or false when the
// header does not fit the input (or, with knownType, is not of a RefPack type).
// The size fields' form always comes from the type's bits 0x80 and 0x01.
bool ReadRefHeader(const uint8_t* in, int inSize, bool knownType, int* start, uint32_t* unpacked) {
  if (inSize < 2 || in[1] != 0xFB) return false;
  const uint8_t type = in[0];
  if (knownType && (type & 0x7E) != 0x10) return false;  // 0x10, 0x11, 0x90, 0x91
  const int width = (type & 0x80) ? 4 : 3;
  // A leading packed size is stepped over, not used. Type 0x10 has its size at offset 2 and
  // commands at 5; type 0x91 has its size at 6 and commands at 10.
  const int sizeAt = (type & 0x01) ? 2 + width : 2;
  if (inSize < sizeAt + width) return false;
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | in[sizeAt + i];
  *start = sizeAt + width;
  *unpacked = v;
  return true;
}

// Copies count bytes from distance back; overlapping runs repeat, as the format
// relies on for runs of one short pattern.
inline void CopyBack(uint8_t* dst, uint32_t distance, uint32_t count) {
  const uint8_t* src = dst - distance;
  if (distance >= count) {
    std::memcpy(dst, src, count);
    return;
  }
  // Must go upwards one byte at a time: with distance 1 and count 5, each byte read is the one
  // just written, so the last output byte repeats five times. memcpy does not allow such overlap.
  for (uint32_t i = 0; i < count; ++i) dst[i] = src[i];
}

}  // namespace

int REF_decode(void* out, int outSize, const void* in, int inSize, int* consumed) {
  if (consumed) *consumed = 0;
  if (!in || inSize < 0) return -1;
  const uint8_t* const src = static_cast<const uint8_t*>(in);
  int start = 0;
  uint32_t unpacked = 0;
  if (!ReadRefHeader(src, inSize, false, &start, &unpacked)) return -1;
  // The size must fit the int that is returned; a negative outSize counts as no room.
  if (unpacked > 0x7FFFFFFFu || (outSize < 0 ? 0u : uint32_t(outSize)) < unpacked) return -1;
  if (unpacked && !out) return -1;

  uint8_t* const dst = static_cast<uint8_t*>(out);
  const uint8_t* ip = src + start;
  const uint8_t* const iend = src + inSize;
  uint32_t op = 0;  // bytes written
  const uint32_t oend = unpacked;

  for (;;) {
    if (ip >= iend) return -1;  // ran out before the stop command
    const uint32_t b = ip[0];
    uint32_t literals, count = 0, distance = 0;
    // Two-byte command: 0 to 3 literals, then 3 to 10 bytes from up to 1024 back. For 0x25 0x10
    // that is 1 literal and 4 bytes from 256 + 16 + 1 = 273 back.
    if (b < 0x80) {
      if (iend - ip < 2) return -1;
      const uint32_t c = ip[1];
      literals = b & 3;
      count = ((b >> 2) & 7) + 3;
      distance = ((b & 0x60) << 3) + c + 1;
      ip += 2;
    } else if (b < 0xC0) {
      if (iend - ip < 3) return -1;
      const uint32_t c = ip[1], d = ip[2];
      literals = c >> 6;
      // Three-byte command: 4 to 67 bytes from up to 16384 back.
      count = (b & 0x3F) + 4;
      distance = ((c & 0x3F) << 8) + d + 1;
      ip += 3;
    } else if (b < 0xE0) {
      if (iend - ip < 4) return -1;
      const uint32_t c = ip[1], d = ip[2], e = ip[3];
      literals = b & 3;
      // Four-byte command: 5 to 1028 bytes from up to 131072 back.
      count = ((b & 0x0C) << 6) + e + 5;
      distance = ((b & 0x10) << 12) + (c << 8) + d + 1;
      ip += 4;
    } else if (b < 0xFC) {
      // Literals alone, in steps of four: 0xE0 gives 4 and 0xFB gives 112. count stays 0, so no
      // copy follows.
      literals = ((b & 0x1F) << 2) + 4;
      ip += 1;
    } else {
      literals = b & 3;
      ip += 1;
      if (uint32_t(iend - ip) < literals || oend - op < literals) return -1;
      if (literals) std::memcpy(dst + op, ip, literals);
      ip += literals;
      op += literals;
      if (op != oend) return -1;  // the stream stopped short of its own size
      if (consumed) *consumed = int(ip - src);
      return int(unpacked);
    }
    // ip never passes iend and op never passes oend, so neither subtraction can wrap around.
    if (uint32_t(iend - ip) < literals || oend - op < literals) return -1;
    if (literals) std::memcpy(dst + op, ip, literals);
    ip += literals;
    op += literals;
    if (count) {
      // Tested after the literals are written, since a copy may reach into them; op is the number
      // of bytes that exist to copy from.
      if (distance > op || oend - op < count) return -1;
      CopyBack(dst + op, distance, count);
      op += count;
    }
  }
}

int unpackz(const void* in, int inSize, void* out, int outSize) {
  if (!in || inSize < 2) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(in);
  // REF_decode accepts every type byte, so the types are narrowed here to 0x10, 0x11, 0x90 and
  // 0x91.
  if (p[1] != 0xFB || ((p[0] & 0xFE) != 0x10 && (p[0] & 0xFE) != 0x90)) return 0;
  const int n = REF_decode(out, outSize, in, inSize, nullptr);
  return n < 0 ? 0 : n;
}

int unpack(const void* in, int inSize, void* out, int outSize) {
  return unpackz(in, inSize, out, outSize);
}

int unpacksizez(const void* in, int inSize) {
  if (!in || inSize < 2) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(in);
  if (p[1] != 0xFB) return 0;
  int start = 0;
  uint32_t unpacked = 0;
  if (ReadRefHeader(p, inSize, true, &start, &unpacked))
    return unpacked > 0x7FFFFFFFu ? 0 : int(unpacked);

  int width = 0;
  switch (p[0] & 0xFE) {
    case 0x18: case 0x1A: case 0x1E: case 0x30: case 0x32: case 0x34: case 0x46:
      width = 3;
      break;
    case 0x98: case 0x9A: case 0x9E: case 0xB0: case 0xB2: case 0xB4: case 0xC6:
      width = 4;
      break;
    default:
      return 0;
  }
  if (inSize < 2 + width) return 0;
  uint32_t v = 0;
  // Read at offset 2 even when bit 0x01 is set, unlike the RefPack types, where that bit moves the
  // unpacked size further along.
  for (int i = 0; i < width; ++i) v = (v << 8) | p[2 + i];
  return v > 0x7FFFFFFFu ? 0 : int(v);
}
