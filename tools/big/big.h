// BIG archive writer for building test data and disc files.
//
// Writes any of the three header kinds: 1 (0xC0FB, 24-bit offsets and sizes),
// 2 ("BIGF", 32-bit) and 3 ("BIG" and a digit: offsets of that many bytes, sizes of
// at most four), with an optional trailer closing the header. Entry data follows
// the header, each entry starting on the chosen alignment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

struct BigEntry {
  std::string name;
  std::vector<uint8_t> data;
};

struct BigTrailer {
  char letter = 'L';
  int number = 0;  // three digits
  uint32_t value = 0;
};

struct BigWriteOptions {
  int kind = 2;
  int offsetWidth = 4;  // kind 3 only: 1 to 8 (the fourth header byte is its digit)
  int alignment = 32;   // where each entry's data starts
  bool trailer = false;
  BigTrailer trailerValues;
};

// The archive bytes, or an empty vector when the entries do not fit the kind's
// fields (24-bit offsets of kind 1, a header over 65539 bytes, a name with a zero
// byte) or the options are out of range.
std::vector<uint8_t> BigWrite(const std::vector<BigEntry>& entries,
                              const BigWriteOptions& options = {});

}  // namespace brisko::tools
