/*
 * Lays out a BIG archive in two passes. The first adds up the header size, places each entry on
 * the alignment and checks that offsets and sizes fit their fields; the second fills a zeroed
 * buffer of the final size. Nothing is written before the checks pass, so the caller gets a whole
 * archive or an empty vector.
 */
#include "tools/big/big.h"

#include <algorithm>

namespace brisko::tools {
namespace {

void PutBE(std::vector<uint8_t>* out, size_t at, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) (*out)[at + i] = uint8_t(v >> (8 * (width - 1 - i)));
}

}  // namespace

std::vector<uint8_t> BigWrite(const std::vector<BigEntry>& entries,
                              const BigWriteOptions& options) {
  const int kind = options.kind;
  if (kind < 1 || kind > 3 || options.alignment < 1) return {};
  // Only kind 3 uses the caller's offset width. Sizes are as wide as offsets up to four bytes.
  const int ow = kind == 1 ? 3 : kind == 2 ? 4 : options.offsetWidth;
  if (ow < 1 || ow > 8) return {};
  const int sw = kind == 1 ? 3 : (ow < 4 ? ow : 4);
  const size_t dirStart = kind == 1 ? 6 : 16;

  size_t header = dirStart;
  for (const BigEntry& e : entries) {
    // Names end with a zero byte in the directory, so one inside a name would cut it short.
    if (e.name.find('\0') != std::string::npos) return {};
    header += size_t(ow + sw) + e.name.size() + 1;
  }
  if (options.trailer) header += 8;
  // Kind 1 keeps the header size less four in 16 bits, and the entry count in another 16.
  if (kind == 1 && (header - 4 > 0xFFFF || entries.size() > 0xFFFF)) return {};

  auto align = [&](size_t v) {
    const size_t a = size_t(options.alignment);
    return (v + a - 1) / a * a;
  };
  std::vector<size_t> offsets;
  size_t at = align(header);
  for (const BigEntry& e : entries) {
    offsets.push_back(at);
    at = align(at + e.data.size());
  }
  // The last entry is not padded. In a kind 2 archive with default alignment, one entry named "a"
  // with 5 bytes has a 26-byte header, data at 32 and a total of 37.
  size_t total = entries.empty() ? header : offsets.back() + entries.back().data.size();
  // Wider offset fields are still held to 32-bit values.
  const uint64_t maxOffset = ow >= 4 ? 0xFFFFFFFFull : (1ull << (8 * ow)) - 1;
  const uint64_t maxSize = sw >= 4 ? 0xFFFFFFFFull : (1ull << (8 * sw)) - 1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (offsets[i] > maxOffset || entries[i].data.size() > maxSize) return {};

  std::vector<uint8_t> out(total, 0);
  if (kind == 1) {
    PutBE(&out, 0, 0xC0FB, 2);
    PutBE(&out, 2, header - 4, 2);
    PutBE(&out, 4, entries.size(), 2);
  } else {
    out[0] = 'B';
    out[1] = 'I';
    out[2] = 'G';
    out[3] = uint8_t(kind == 2 ? 'F' : '0' + ow);
    PutBE(&out, 4, total, 4);
    PutBE(&out, 8, entries.size(), 4);
    PutBE(&out, 12, header, 4);
  }
  size_t p = dirStart;
  for (size_t i = 0; i < entries.size(); ++i) {
    PutBE(&out, p, offsets[i], ow);
    PutBE(&out, p + ow, entries[i].data.size(), sw);
    p += size_t(ow + sw);
    for (char c : entries[i].name) out[p++] = uint8_t(c);
    out[p++] = 0;
  }
  if (options.trailer) {
    const BigTrailer& t = options.trailerValues;
    // Keeps the number to three digits: 1234 is written as 234, a negative number as 000.
    const int n = t.number < 0 ? 0 : t.number % 1000;
    out[p] = uint8_t(t.letter);
    out[p + 1] = uint8_t('0' + n / 100);
    out[p + 2] = uint8_t('0' + n / 10 % 10);
    out[p + 3] = uint8_t('0' + n % 10);
    PutBE(&out, p + 4, t.value, 4);
  }
  for (size_t i = 0; i < entries.size(); ++i)
    std::copy(entries[i].data.begin(), entries[i].data.end(), out.begin() + long(offsets[i]));
  return out;
}

}  // namespace brisko::tools
