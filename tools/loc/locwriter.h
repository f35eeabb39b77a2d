// Writes string tables (".loc", little-endian) and the hashed key index
// "string.idx" (big-endian) that maps text keys to string numbers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brisko::tools {

// One table of strings per language; current is the language lookups read.
// idMap, when given, makes the file look strings up by identifier (pairs of
// identifier and string number, written sorted by identifier).
std::vector<uint8_t> WriteLocFile(const std::vector<std::vector<std::u16string>>& languages,
                                  uint16_t current = 0,
                                  const std::vector<std::pair<uint16_t, uint16_t>>* idMap = nullptr);

// The key hash of the index: 0xFFFFFFFF, then hash * 33 + each byte as signed.
uint32_t LocKeyHash(const std::string& key);

// Keys with their string numbers, written sorted by hash. Fails (empty result,
// error set) when two keys hash alike.
std::vector<uint8_t> WriteStringIdx(const std::vector<std::pair<std::string, uint32_t>>& keys,
                                    std::string* error = nullptr);

// UTF-8 to UTF-16 (characters outside the 16-bit range become '?').
std::u16string Utf8ToUcs2(const std::string& s);

}  // namespace brisko::tools
