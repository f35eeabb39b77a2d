/*
 * Compresses a block of bytes into RefPack commands, looking one byte ahead before it settles on a
 * match. RefPackCompress writes the header, then walks the input: hash chains propose earlier
 * positions, the longest match a command can carry is taken, and the bytes passed over since the
 * last match go out as literals. Writer encodes both into the vector that already holds the
 * header. Positions must enter the chains in rising order, since the search follows links
 * backwards only.
 */
#include "tools/refpack/refpack.h"

#include <algorithm>

namespace brisko::tools {
namespace {

constexpr uint32_t kWindow = 1u << 17;  // the 4-byte command reaches 131072 back
constexpr uint32_t kMaxCount = 1028;
constexpr int kHashBits = 16;

// Reads three bytes, so callers first check that p + 3 stays within the input. The top 16 bits of
// the product index the head table.
inline uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

// The shortest match each command can carry, by distance.
inline uint32_t MinCount(uint32_t distance) {
  if (distance <= 1024) return 3;
  if (distance <= 16384) return 4;
  return 5;
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}

  // Emits literal blocks until fewer than four of [from, to) remain; returns the
  // start of the rest, which rides on the next command.
  const uint8_t* FlushLiteralBlocks(const uint8_t* from, const uint8_t* to) {
    while (to - from >= 4) {
      // Blocks hold a multiple of four: 9 literals give a block of 8 (command 0xE1) and leave one.
      // 112 gives 0xFB, the last code before the stop codes.
      const uint32_t n = std::min<uint32_t>(112, uint32_t(to - from) & ~3u);
      out_->push_back(uint8_t(0xE0 | ((n - 4) >> 2)));
      out_->insert(out_->end(), from, from + n);
      from += n;
    }
    return from;
  }

  void Match(const uint8_t* lit, uint32_t literals, uint32_t distance, uint32_t count) {
    // Distances are stored less one. Distance 300, count 5 and 2 literals give d = 0x12B and the
    // bytes 0x2A 0x2B.
    const uint32_t d = distance - 1;
    if (count <= 10 && distance <= 1024) {
      out_->push_back(uint8_t(((d >> 8) << 5) | ((count - 3) << 2) | literals));
      out_->push_back(uint8_t(d));
    } else if (count <= 67 && distance <= 16384) {
      out_->push_back(uint8_t(0x80 | (count - 4)));
      out_->push_back(uint8_t((literals << 6) | (d >> 8)));
      out_->push_back(uint8_t(d));
    } else {
      const uint32_t c = count - 5;
      out_->push_back(uint8_t(0xC0 | ((d >> 16) << 4) | ((c >> 8) << 2) | literals));
      out_->push_back(uint8_t(d >> 8));
      out_->push_back(uint8_t(d));
      out_->push_back(uint8_t(c));
    }
    out_->insert(out_->end(), lit, lit + literals);
  }

  void Stop(const uint8_t* lit, uint32_t literals) {
    out_->push_back(uint8_t(0xFC | literals));
    out_->insert(out_->end(), lit, lit + literals);
  }

 private:
  std::vector<uint8_t>* out_;
};

}  // namespace

std::vector<uint8_t> RefPackCompress(const uint8_t* data, size_t size,
                                     const RefPackOptions& options) {
  std::vector<uint8_t> out;
  const bool wide = size >= (1u << 24);
  const int width = wide ? 4 : 3;
  out.push_back(uint8_t((wide ? 0x90 : 0x10) | (options.packedSize ? 0x01 : 0x00)));
  out.push_back(0xFB);
  auto putSize = [&](uint64_t v) {
    for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  };
  if (options.packedSize) putSize(0);  // patched once the length is known
  putSize(size);

  Writer w(&out);
  std::vector<int64_t> head(size_t(1) << kHashBits, -1);
  std::vector<int64_t> prev(kWindow, -1);
  auto insert = [&](size_t p) {
    if (p + 3 > size) return;
    const uint32_t h = Hash3(data + p);
    // prev is a ring of 131072 links, so a position overwrites the link of the one a full window
    // earlier.
    prev[p & (kWindow - 1)] = head[h];
    head[h] = int64_t(p);
  };
  auto findMatch = [&](size_t p, uint32_t* bestDist) -> uint32_t {
    if (options.literalsOnly || p + 3 > size) return 0;
    const uint32_t limit = uint32_t(std::min<size_t>(kMaxCount, size - p));
    uint32_t best = 0;
    int chain = options.maxChain;
    for (int64_t c = head[Hash3(data + p)]; c >= 0 && chain-- > 0;) {
      const uint32_t dist = uint32_t(p - size_t(c));
      if (dist > kWindow) break;
      uint32_t len = 0;
      while (len < limit && data[size_t(c) + len] == data[p + len]) ++len;
      // The strict comparison keeps the nearest of equally long matches, because the chain runs
      // from near to far.
      if (len >= MinCount(dist) && len > best) {
        best = len;
        *bestDist = dist;
        if (len == limit) break;
      }
      const int64_t next = prev[size_t(c) & (kWindow - 1)];
      if (next >= c) break;  // the slot was reused by a newer position
      c = next;
    }
    return best;
  };

  size_t pos = 0, litStart = 0;
  while (pos < size) {
    uint32_t dist = 0;
    uint32_t len = findMatch(pos, &dist);
    if (len) {
      // One step of lazy matching: a clearly longer match one byte on wins.
      uint32_t dist2 = 0;
      insert(pos);
      const uint32_t len2 = findMatch(pos + 1, &dist2);
      // The later match costs one more literal, so it must gain at least two bytes: after a match
      // of 5, 6 loses and 7 wins.
      if (len2 > len + 1) {
        ++pos;
        len = len2;
        dist = dist2;
      } else {
        // pos is already in the chains.
        const uint8_t* rest = w.FlushLiteralBlocks(data + litStart, data + pos);
        w.Match(rest, uint32_t(data + pos - rest), dist, len);
        for (size_t i = pos + 1; i < pos + len; ++i) insert(i);
        pos += len;
        litStart = pos;
        continue;
      }
      const uint8_t* rest = w.FlushLiteralBlocks(data + litStart, data + pos);
      w.Match(rest, uint32_t(data + pos - rest), dist, len);
      // pos has moved on by one and is not in the chains yet, so this loop starts at pos itself.
      for (size_t i = pos; i < pos + len; ++i) insert(i);
      pos += len;
      litStart = pos;
      continue;
    }
    insert(pos);
    ++pos;
  }
  // Empty input skips the loop and yields the header followed by a bare 0xFC.
  const uint8_t* rest = w.FlushLiteralBlocks(data + litStart, data + size);
  w.Stop(rest, uint32_t(data + size - rest));

  if (options.packedSize) {
    const uint64_t total = out.size();
    for (int i = 0; i < width; ++i) out[2 + i] = uint8_t(total >> (8 * (width - 1 - i)));
  }
  return out;
}

}  // namespace brisko::tools
