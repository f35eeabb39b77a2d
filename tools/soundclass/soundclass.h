// Writes sound-class description blocks: a 40-byte big-endian header, then the
// function, class and global-variable tables, then the zero-terminated names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundclass {

struct Item {
  std::string name;
  uint16_t itemKey = 0;
  uint32_t value = 0;  // global variables only
};

struct Description {
  uint16_t systemKey = 0;
  std::vector<Item> functions;
  std::vector<Item> classes;
  std::vector<Item> globals;
};

std::vector<uint8_t> Write(const Description& description);

// Reads the text form, one item a line ("#" starts a comment):
//   system <key>
//   function <name> <item key>
//   class <name> <item key>
//   global <name> <item key> <value>
// False, with the line number in `error`, on a line it cannot read.
bool Parse(const std::string& text, Description* out, std::string* error);

}  // namespace soundclass
