/*
 * Serialises localisation data: string tables per language with an optional identifier map, and a
 * big-endian index from key hashes to string numbers. WriteLocFile grows one buffer, reserving
 * zeroed space and then patching offsets and counts into it once positions are known.
 * WriteStringIdx hashes its keys, sorts them and appends the result in order. Utf8ToUcs2 prepares
 * text for the tables.
 */
#include "tools/loc/locwriter.h"

#include <algorithm>

namespace brisko::tools {
namespace {

// Overwrites bytes in place, so the buffer must already reach past at; Be32 below appends instead.
void Le16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void Be32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

}  // namespace

std::vector<uint8_t> WriteLocFile(const std::vector<std::vector<std::u16string>>& languages,
                                  uint16_t current,
                                  const std::vector<std::pair<uint16_t, uint16_t>>* idMap) {
  // A 16-byte header, then one 4-byte table offset per language, filled in as the tables are
  // placed.
  std::vector<uint8_t> b(16 + 4 * languages.size(), 0);
  Le32(b, 8, idMap ? 1u : 0u);
  Le16(b, 12, static_cast<uint32_t>(languages.size()));
  Le16(b, 14, current);
  for (size_t l = 0; l < languages.size(); ++l) {
    // Strings can end on an odd multiple of two, so the next table is moved up to a multiple of 4:
    // 26 becomes 28.
    b.resize((b.size() + 3) & ~size_t{3}, 0);
    const size_t table = b.size();
    Le32(b, 16 + 4 * l, static_cast<uint32_t>(table));
    const std::vector<std::u16string>& strings = languages[l];
    b.resize(table + 16 + 4 * strings.size(), 0);
    Le32(b, table + 12, static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
      const size_t at = b.size();
      // String offsets count from the start of their table, while the table offsets in the header
      // count from the start of the file.
      Le32(b, table + 16 + 4 * i, static_cast<uint32_t>(at - table));
      // The extra unit stays zero and ends the string, so an empty string still takes two bytes.
      b.resize(at + 2 * (strings[i].size() + 1), 0);
      for (size_t k = 0; k < strings[i].size(); ++k) Le16(b, at + 2 * k, strings[i][k]);
    }
  }
  if (idMap) {
    std::vector<std::pair<uint16_t, uint16_t>> sorted = *idMap;
    // Sorts a copy, leaving the caller's map alone; equal identifiers are kept, ordered by string
    // number.
    std::sort(sorted.begin(), sorted.end());
    b.resize((b.size() + 3) & ~size_t{3}, 0);
    const size_t map = b.size();
    Le32(b, 4, static_cast<uint32_t>(map));
    b.resize(map + 16 + 4 * sorted.size(), 0);
    Le32(b, map + 8, static_cast<uint32_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
      Le16(b, map + 16 + 4 * i, sorted[i].first);
      Le16(b, map + 18 + 4 * i, sorted[i].second);
    }
  }
  return b;
}

uint32_t LocKeyHash(const std::string& key) {
  uint32_t h = 0xFFFFFFFFu;
  // Arithmetic wraps at 32 bits: "A" gives -33 + 65 = 32. The signed cast fixes the result for
  // bytes from 0x80 up, whatever the platform's plain char is; 0xE9 adds -23.
  for (char c : key) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h;
}

std::vector<uint8_t> WriteStringIdx(const std::vector<std::pair<std::string, uint32_t>>& keys,
                                    std::string* error) {
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (const auto& [key, number] : keys) entries.emplace_back(LocKeyHash(key), number);
  std::sort(entries.begin(), entries.end());
  // Sorting puts equal hashes side by side, so comparing neighbours is enough. The same key given
  // twice fails here as well.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].first == entries[i - 1].first) {
      if (error) *error = "two keys share the hash " + std::to_string(entries[i].first);
      return {};
    }
  }
  std::vector<uint8_t> b;
  // The two leading words are written even without keys, so an empty result can only mean failure.
  Be32(b, 0);
  Be32(b, static_cast<uint32_t>(entries.size()));
  for (const auto& [hash, number] : entries) {
    Be32(b, hash);
    Be32(b, number);
  }
  return b;
}

// Stray or cut-off lead bytes become '?' and advance one byte. The bytes C3 A9 give 3 << 6 | 0x29
// = 0xE9. A four-byte lead gives one '?' and skips 4, which may pass the end; the loop test allows
// that.
std::u16string Utf8ToUcs2(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = '?';
    size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6 && i + 1 < s.size()) { cp = (c & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu); n = 2; }
    else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = (c & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if ((c >> 3) == 30) { cp = '?'; n = 4; }
    out.push_back(static_cast<char16_t>(cp));
    i += n;
  }
  return out;
}

}  // namespace brisko::tools
