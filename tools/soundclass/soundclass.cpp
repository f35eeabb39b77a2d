/*
 * Turns the text form of a sound-class description into a Description and that into a big-endian
 * block. Parse checks keys and values against the width of their fields, which Write then relies
 * on. Write sizes the header and tables first and appends names behind them, storing each name's
 * offset from the start of the block in its record.
 */
#include "tools/soundclass/soundclass.h"

#include <sstream>

namespace soundclass {
namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v >> 16);
  Put16(out, at + 2, v & 0xffff);
}

}  // namespace

std::vector<uint8_t> Write(const Description& d) {
  // The tables need their final size now, since names are appended straight after them. One
  // function and one global give 40 + 12 + 16 = 68, the offset of the first name.
  const size_t tables = 40 + 12 * d.functions.size() + 12 * d.classes.size() + 16 * d.globals.size();
  std::vector<uint8_t> out(tables, 0);
  Put16(out, 10, uint32_t(d.functions.size()));
  Put16(out, 12, uint32_t(d.classes.size()));
  Put16(out, 14, uint32_t(d.globals.size()));
  Put16(out, 16, d.systemKey);
  // Appending may move the vector's storage, so records are addressed by index and not through
  // pointers kept across this call.
  auto addName = [&](const std::string& name) {
    const size_t at = out.size();
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return uint32_t(at);
  };
  size_t at = 40;
  // Both tables share the 12-byte record, and `at` runs on from one to the next and into the
  // globals.
  for (const auto* list : {&d.functions, &d.classes}) {
    for (const Item& item : *list) {
      Put32(out, at + 4, addName(item.name));
      Put16(out, at + 8, item.itemKey);
      at += 12;
    }
  }
  for (const Item& item : d.globals) {
    Put32(out, at + 4, item.value);
    Put32(out, at + 8, addName(item.name));
    Put16(out, at + 12, item.itemKey);
    at += 16;
  }
  return out;
}

bool Parse(const std::string& text, Description* out, std::string* error) {
  *out = Description{};
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in a message matches the source.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    Item item;
    unsigned long key = 0, value = 0;
    bool ok = false;
    if (kind == "system") {
      ok = bool(words >> key) && key <= 0xffff;
      out->systemKey = uint16_t(key);
    } else if (kind == "function" || kind == "class") {
      ok = bool(words >> item.name >> key) && key <= 0xffff;
      item.itemKey = uint16_t(key);
      (kind == "function" ? out->functions : out->classes).push_back(item);
    } else if (kind == "global") {
      ok = bool(words >> item.name >> key >> value) && key <= 0xffff && value <= 0xffffffffUL;
      item.itemKey = uint16_t(key);
      item.value = uint32_t(value);
      out->globals.push_back(item);
    }
    std::string extra;
    // An unknown kind leaves ok false, and a leftover word is refused as well. The item has
    // already been stored by then, so *out holds partial content after a failure.
    if (!ok || (words >> extra)) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace soundclass
