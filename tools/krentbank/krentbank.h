// Compiles sound-class graphs into module banks: the 92-byte header, one class
// record per class with its graph (modules in update order, each with its state
// record's place in the class template and the sources of its inputs) and its
// template, up to two embedded sample banks, then the load-time tables
// (function fix-ups, relocations of the class records' offsets, imports by name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krentbank {

struct Input {
  int target = 0;        // word of the module's record
  int source = 0;        // module index
  int word = 0xffff;     // word of the source's record, 0xffff for its result
};
struct Module {
  int kind = 0;
  std::string label;
  std::vector<int32_t> words;  // initial record
  std::vector<Input> inputs;
};
struct Class {
  std::string name;
  uint16_t systemKey = 0, itemKey = 0;
  uint16_t maxInstances = 4;
  std::vector<Module> modules;
};
struct Import {
  int kind = 0;  // 0 global variable, 1 class, 2 function
  std::string name;
  uint16_t systemKey = 0, itemKey = 0;
};
struct Bank {
  std::vector<Import> imports;  // a class's own import is added for it
  std::vector<Class> classes;
  std::vector<uint8_t> samples[2];  // embedded sample bank images, empty for none
};

// Module kinds by name (counter, player, add2 ...), -1 for an unknown name.
int KindByName(const std::string& name);
std::vector<uint8_t> Write(const Bank& bank);

// Reads the text form, one statement a line ("#" starts a comment):
//   import global|class|function <name> <system key> <item key>
//   class <name> <system key> <item key> [max <n>]
//   module <label> <kind name or number> <word> ...
//       words: integers, floats written with an f ("0.5f"), @<import name>
//   input <label>.<word> <source label>[.<word>]   (no word: the source's result)
// Sample banks are set by the caller. False, with the line number in `error`,
// on a line it cannot read.
bool Parse(const std::string& text, Bank* out, std::string* error);

}  // namespace krentbank
