/*
 * Compiles a text of sound classes into one big-endian bank image. Parse fills a Bank statement by
 * statement and turns import names and module labels into indices at once, so a name must be
 * declared above its first use. Write reserves the header and the class records, appends graphs,
 * templates, samples and tables behind them, and patches the place of each section back into the
 * space reserved. It works with indices into the output, as the vector moves when it grows.
 */
#include "tools/krentbank/krentbank.h"

#include <bit>
#include <cstring>
#include <map>
#include <sstream>

namespace krentbank {
namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v >> 16);
  Put16(out, at + 2, v & 0xffff);
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  Put32(out, out.size() - 4, v);
}

// A kind's number is its position in this list. Write tests for and counts some kinds by number,
// such as 27 for player and 38 for controlclass, so the order must stay as it is.
const char* const kNames[40] = {
    "destructor", "classdata",   "global",      "create",   "destroy",  "callfunction", "counter",
    "random",     "shuffle",     "weighted",    "rangetrig", "delaytrig", "stategen",   "merge",
    "envelope",   "table",       "delayline",   "mux",      "demux",    "min",          "max",
    "scale",      "add",         "subtract",    "multiply", "divide",   "modulo",       "player",
    "oscillator", "ramp",        "addmax",      "subtractmin", "multiplymax", "min2",   "max2",
    "scale2",     "add2",        "function",    "controlclass", "setglobal"};

}  // namespace

int KindByName(const std::string& name) {
  for (int i = 0; i < 40; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

std::vector<uint8_t> Write(const Bank& bank) {
  // The classes' own imports go behind the bank's, so the indices that Parse stored for @names
  // still hold.
  std::vector<Import> imports = bank.imports;
  std::vector<size_t> classImport;
  for (const Class& c : bank.classes) {
    classImport.push_back(imports.size());
    imports.push_back({1, c.name, c.systemKey, c.itemKey});
  }
  std::vector<uint8_t> out(92, 0);
  Put16(out, 10, uint32_t(bank.classes.size()));
  Put32(out, 28, 92);
  // Class records first, with their graphs and templates after all of them.
  std::vector<size_t> records;
  for (const Class& c : bank.classes) {
    records.push_back(out.size());
    size_t players = 0, controls = 0;
    for (const Module& m : c.modules) {
      players += m.kind == 27;
      controls += m.kind == 38;
    }
    // A record is 60 bytes plus one word for each player and control class: with one of each it
    // takes 68. Write fills those words below with the modules' places in the template.
    out.resize(out.size() + 60 + 4 * (players + controls), 0);
  }
  std::vector<uint32_t> relocations;
  for (size_t k = 0; k < bank.classes.size(); ++k) {
    const Class& c = bank.classes[k];
    const size_t r = records[k];
    std::vector<uint32_t> offsets;
    uint32_t words = 0;
    // A module's state starts where the words of the one before it end. Modules of 3, 0 and 2
    // words get the byte offsets 0, 12 and 12, in a template of 20 bytes.
    for (const Module& m : c.modules) {
      offsets.push_back(words * 4);
      words += uint32_t(m.words.size());
    }
    int counts[40] = {};
    // Parse accepts a kind given as a number, which may lie outside the name table; such a module
    // is written but not counted.
    for (const Module& m : c.modules)
      if (m.kind >= 0 && m.kind < 40) ++counts[m.kind];
    Put16(out, r + 30, c.maxInstances);
    Put16(out, r + 32, uint32_t(counts[2]));
    Put16(out, r + 34, uint32_t(counts[37]));
    out[r + 36] = uint8_t(counts[27]);
    out[r + 37] = uint8_t(counts[0]);
    out[r + 38] = uint8_t(counts[1]);
    out[r + 39] = uint8_t(counts[38]);
    size_t at = r + 60;
    // The players' offsets come first, then those of the control classes, each group in module
    // order.
    for (int kind : {27, 38})
      for (size_t m = 0; m < c.modules.size(); ++m)
        if (c.modules[m].kind == kind) {
          Put32(out, at, offsets[m]);
          at += 4;
        }
    Put32(out, r + 40, uint32_t(out.size()));
    Append32(out, uint32_t(c.modules.size()));
    for (size_t m = 0; m < c.modules.size(); ++m) {
      const Module& mod = c.modules[m];
      // An entry takes 12 bytes plus 8 for each input, so its size varies and entries can only be
      // found by walking from the first. The last two bytes of each input stay zero.
      const size_t e = out.size();
      out.resize(e + 12 + 8 * mod.inputs.size(), 0);
      out[e] = uint8_t(mod.kind);
      Put16(out, e + 2, uint32_t(mod.inputs.size()));
      Put32(out, e + 4, offsets[m]);
      Put32(out, e + 8, uint32_t(mod.words.size()));
      for (size_t i = 0; i < mod.inputs.size(); ++i) {
        Put16(out, e + 12 + 8 * i, uint32_t(mod.inputs[i].target));
        Put16(out, e + 14 + 8 * i, uint32_t(mod.inputs[i].source));
        Put16(out, e + 16 + 8 * i, uint32_t(mod.inputs[i].word));
      }
    }
    Put32(out, r + 44, uint32_t(out.size()));
    Put32(out, r + 48, words * 4);
    Put32(out, r + 52, 0);
    for (const Module& m : c.modules)
      for (int32_t w : m.words) Append32(out, uint32_t(w));
    // These two words hold offsets from the start of the image, which the loader has to relocate.
    // The word at 48 is a size and so is not listed.
    relocations.push_back(uint32_t(r + 40));
    relocations.push_back(uint32_t(r + 44));
  }
  Put32(out, 24, uint32_t(out.size()));
  for (int b = 0; b < 2; ++b) {
    // A bank without samples leaves its two header words zero. One with samples starts at a
    // multiple of 32.
    if (bank.samples[b].empty()) continue;
    while (out.size() % 32 != 0) out.push_back(0);
    Put32(out, 32 + 8 * b, uint32_t(out.size()));
    Put32(out, 36 + 8 * b, uint32_t(bank.samples[b].size()));
    out.insert(out.end(), bank.samples[b].begin(), bank.samples[b].end());
  }
  Put32(out, 48, uint32_t(out.size()));
  Append32(out, 0);  // no native code: nothing to fix up
  Put32(out, 52, uint32_t(out.size()));
  Append32(out, uint32_t(relocations.size()));
  for (uint32_t r : relocations) Append32(out, r);
  Put32(out, 56, uint32_t(out.size()));
  Append32(out, uint32_t(imports.size()));
  // The entries have a fixed size and come first; keys and names follow behind them, and each
  // entry holds the offset of its own. With two imports the first keys lie 24 bytes after this
  // point, and a name of four letters takes 9 bytes with its keys and closing zero.
  const size_t entries = out.size();
  out.resize(out.size() + 12 * imports.size(), 0);
  for (size_t i = 0; i < imports.size(); ++i) {
    const size_t e = entries + 12 * i;
    // A class's own handle lies in its record; other imports in a spare word of the header.
    uint32_t handleAt = 88 - 4;
    for (size_t k = 0; k < classImport.size(); ++k)
      if (classImport[k] == i) handleAt = uint32_t(records[k] + 4);
    Put32(out, e, handleAt);
    Put32(out, e + 4, uint32_t(out.size()));
    out[e + 8] = uint8_t(imports[i].kind);
    const size_t n = out.size();
    out.resize(n + 4, 0);
    Put16(out, n, imports[i].systemKey);
    Put16(out, n + 2, imports[i].itemKey);
    out.insert(out.end(), imports[i].name.begin(), imports[i].name.end());
    out.push_back(0);
  }
  // The total size is set last, when nothing more is appended.
  Put32(out, 20, uint32_t(out.size()));
  return out;
}

bool Parse(const std::string& text, Bank* out, std::string* error) {
  *out = Bank{};
  std::istringstream lines(text);
  std::string line;
  std::map<std::string, int> importIndex;
  // Import names hold for the whole text, labels only within their class. When a name is declared
  // again, later uses get the new index.
  std::map<std::string, int> labels;
  auto fail = [&](int number) {
    *error = "line " + std::to_string(number);
    return false;
  };
  // Base 0 reads "0x10" as 16 and "010" as 8. The whole word must be used up, so "12x" is refused.
  auto number = [](const std::string& s, int64_t* v) {
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 0);
    return !s.empty() && *end == 0;
  };
  for (int n = 1; std::getline(lines, line); ++n) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "import") {
      std::string what, name;
      int64_t sys = 0, item = 0;
      std::string s1, s2;
      if (!(words >> what >> name >> s1 >> s2) || !number(s1, &sys) || !number(s2, &item)) return fail(n);
      const int k = what == "global" ? 0 : what == "class" ? 1 : what == "function" ? 2 : -1;
      if (k < 0) return fail(n);
      importIndex[name] = int(out->imports.size());
      out->imports.push_back({k, name, uint16_t(sys), uint16_t(item)});
    } else if (kind == "class") {
      Class c;
      std::string s1, s2, word;
      int64_t sys = 0, item = 0;
      if (!(words >> c.name >> s1 >> s2) || !number(s1, &sys) || !number(s2, &item)) return fail(n);
      c.systemKey = uint16_t(sys);
      c.itemKey = uint16_t(item);
      while (words >> word) {
        int64_t v = 0;
        std::string s;
        if (word != "max" || !(words >> s) || !number(s, &v)) return fail(n);
        c.maxInstances = uint16_t(v);
      }
      out->classes.push_back(std::move(c));
      labels.clear();
    } else if (kind == "module") {
      if (out->classes.empty()) return fail(n);
      Module m;
      std::string k, word;
      if (!(words >> m.label >> k)) return fail(n);
      int64_t v = 0;
      m.kind = KindByName(k);
      if (m.kind < 0) {
        if (!number(k, &v)) return fail(n);
        m.kind = int(v);
      }
      while (words >> word) {
        // An @name is stored as the import's index, counted from 0: the second import of the text
        // gives the word 1.
        if (word[0] == '@') {
          const auto it = importIndex.find(word.substr(1));
          if (it == importIndex.end()) return fail(n);
          m.words.push_back(it->second);
        } else if (word.back() == 'f' && word.find('.') != std::string::npos) {
          // The float's bits are stored, so "0.5f" becomes 0x3F000000. Both the point and the f
          // are needed: "0x1f" has no point and is read as the integer 31.
          m.words.push_back(std::bit_cast<int32_t>(std::strtof(word.c_str(), nullptr)));
        } else if (number(word, &v)) {
          m.words.push_back(int32_t(v));
        } else {
          return fail(n);
        }
      }
      // Taken before the push, so the size is the index the module is about to get.
      labels[m.label] = int(out->classes.back().modules.size());
      out->classes.back().modules.push_back(std::move(m));
    } else if (kind == "input") {
      if (out->classes.empty()) return fail(n);
      std::string to, from;
      if (!(words >> to >> from)) return fail(n);
      // "osc.2" gives the module labelled osc and word 2. A bare "osc" leaves the word at its
      // default 0xffff, the module's result, and is allowed for the source only.
      const auto split = [&](const std::string& s, int* module, int* word, bool needWord) {
        const size_t dot = s.find('.');
        const auto it = labels.find(s.substr(0, dot));
        if (it == labels.end()) return false;
        *module = it->second;
        if (dot == std::string::npos) return !needWord;
        int64_t v = 0;
        if (!number(s.substr(dot + 1), &v)) return false;
        *word = int(v);
        return true;
      };
      Input in;
      int self = 0;
      if (!split(to, &self, &in.target, true) || !split(from, &in.source, &in.word, false)) return fail(n);
      // The input is kept with the module it feeds, while its source stays an index. An input line
      // may therefore link back to a later module of the class, as long as it stands below both.
      out->classes.back().modules[size_t(self)].inputs.push_back(in);
    } else {
      return fail(n);
    }
  }
  return true;
}

}  // namespace krentbank
