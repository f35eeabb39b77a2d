// The readable form of an asset object file, one statement a line ("#" starts a
// comment):
//
//   section NAME [align=N] [type=N]     start (or continue) a section
//   u8 V... | be16 V... | be32 V... | f32 V...   append values (big-endian)
//   string "TEXT"                        append text and its terminator
//   zeros N | align N                    append N zero bytes | pad to N
//   symbol NAME [type=T] [kind=K] [size=N]   define NAME here (K: none, object,
//                                        func, section, file or a number)
//   extern NAME [type=T] [kind=K]        an undefined symbol, resolved by name
//   absolute NAME VALUE                  a symbol with an absolute address
//   word REF [reloc=32|26|hi16|lo16|N] [value=W]
//                                        append the word W (default 0),
//                                        relocated against REF
//
// REF is NAME or TYPE:::NAME. A REF that nothing declares becomes an undefined
// plain name (a render method or a registered link name). Numbers take C
// prefixes (0x...).
#include <cstdlib>
#include <map>
#include <sstream>

#include "tools/assetobj/assetobj.h"

namespace brisko::tools {

namespace {

bool ParseNumber(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const bool negative = s[0] == '-';
  const unsigned long long v = std::strtoull(s.c_str() + (negative ? 1 : 0), &end, 0);
  if (*end != 0) return false;
  *out = static_cast<uint32_t>(negative ? 0 - v : v);
  return true;
}

bool ParseKind(const std::string& s, uint8_t* out) {
  static const std::map<std::string, uint8_t> kinds = {
      {"none", kSymNone}, {"object", kSymObject}, {"func", kSymFunction},
      {"section", kSymSection}, {"file", kSymFile}};
  const auto it = kinds.find(s);
  if (it != kinds.end()) {
    *out = it->second;
    return true;
  }
  uint32_t n;
  if (!ParseNumber(s, &n) || n > 15) return false;
  *out = static_cast<uint8_t>(n);
  return true;
}

bool ParseReloc(const std::string& s, uint8_t* out) {
  if (s == "32") *out = kReloc32;
  else if (s == "26") *out = kReloc26;
  else if (s == "hi16") *out = kRelocHi16;
  else if (s == "lo16") *out = kRelocLo16;
  else {
    uint32_t n;
    if (!ParseNumber(s, &n) || n > 255) return false;
    *out = static_cast<uint8_t>(n);
  }
  return true;
}

// "TYPE:::NAME" or "NAME".
void SplitRef(const std::string& ref, std::string* type, std::string* name) {
  const size_t sep = ref.find(":::");
  if (sep == std::string::npos) {
    type->clear();
    *name = ref;
  } else {
    *type = ref.substr(0, sep);
    *name = ref.substr(sep + 3);
  }
}

// key=value options after the positional words.
bool Options(const std::vector<std::string>& words, size_t from, std::map<std::string, std::string>* out) {
  for (size_t i = from; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) return false;
    (*out)[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return true;
}

}  // namespace

bool AssetObjectFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  AssetObjectWriter w;
  std::map<std::string, uint32_t> sectionByName;
  uint32_t current = 0;
  struct PendingWord {
    uint32_t section, offset;
    std::string ref;
    uint8_t type;
  };
  std::vector<PendingWord> pending;

  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Strings keep their spaces; everything else splits on blanks.
    std::string quoted;
    const size_t q = line.find('"');
    if (q != std::string::npos) {
      const size_t q2 = line.rfind('"');
      if (q2 == q) return fail("unterminated string");
      quoted = line.substr(q + 1, q2 - q - 1);
      line = line.substr(0, q);
    } else {
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
    }
    std::istringstream ls(line);
    std::vector<std::string> words;
    for (std::string word; ls >> word;) words.push_back(word);
    if (words.empty()) continue;
    const std::string& op = words[0];
    std::map<std::string, std::string> opt;

    if (op == "section") {
      if (words.size() < 2 || !Options(words, 2, &opt)) return fail("section NAME [align=N] [type=N]");
      const auto it = sectionByName.find(words[1]);
      if (it != sectionByName.end()) {
        current = it->second;
        continue;
      }
      uint32_t align = 32, type = kSectionProgBits;
      if (opt.count("align") && !ParseNumber(opt["align"], &align)) return fail("bad align");
      if (opt.count("type") && !ParseNumber(opt["type"], &type)) return fail("bad type");
      current = w.AddSection(words[1], align, type);
      sectionByName[words[1]] = current;
      continue;
    }
    if (op == "extern" || op == "absolute") {
      if (words.size() < 2) return fail(op + " needs a name");
      if (op == "absolute") {
        uint32_t v;
        if (words.size() != 3 || !ParseNumber(words[2], &v)) return fail("absolute NAME VALUE");
        w.Absolute(words[1], v);
        continue;
      }
      if (!Options(words, 2, &opt)) return fail("bad options");
      uint8_t kind = kSymObject;
      if (opt.count("kind") && !ParseKind(opt["kind"], &kind)) return fail("bad kind");
      w.Undefined(words[1], opt["type"], kind);
      continue;
    }
    if (current == 0) return fail("'" + op + "' outside a section");
    if (op == "u8" || op == "be16" || op == "be32") {
      for (size_t i = 1; i < words.size(); ++i) {
        uint32_t v;
        if (!ParseNumber(words[i], &v)) return fail("bad number '" + words[i] + "'");
        if (op == "u8") w.PutU8(current, static_cast<uint8_t>(v));
        else if (op == "be16") w.PutBE16(current, static_cast<uint16_t>(v));
        else w.PutBE32(current, v);
      }
    } else if (op == "f32") {
      for (size_t i = 1; i < words.size(); ++i) {
        char* end = nullptr;
        const float f = std::strtof(words[i].c_str(), &end);
        if (*end != 0) return fail("bad float '" + words[i] + "'");
        w.PutF32(current, f);
      }
    } else if (op == "string") {
      if (q == std::string::npos) return fail("string \"TEXT\"");
      w.PutString(current, quoted);
    } else if (op == "zeros" || op == "align") {
      uint32_t n;
      if (words.size() != 2 || !ParseNumber(words[1], &n)) return fail(op + " N");
      if (op == "zeros") w.PutZeros(current, n);
      else w.AlignTo(current, n);
    } else if (op == "symbol") {
      if (words.size() < 2 || !Options(words, 2, &opt)) return fail("symbol NAME [type=T] [kind=K] [size=N]");
      AssetObjectWriter::Symbol s;
      s.name = words[1];
      s.type = opt["type"];
      s.section = current;
      s.value = static_cast<uint32_t>(w.Data(current).size());
      if (opt.count("kind") && !ParseKind(opt["kind"], &s.kind)) return fail("bad kind");
      if (opt.count("size") && !ParseNumber(opt["size"], &s.size)) return fail("bad size");
      w.AddSymbol(s);
    } else if (op == "word") {
      if (words.size() < 2 || !Options(words, 2, &opt)) return fail("word REF [reloc=T] [value=W]");
      uint8_t type = kReloc32;
      uint32_t value = 0;
      if (opt.count("reloc") && !ParseReloc(opt["reloc"], &type)) return fail("bad reloc");
      if (opt.count("value") && !ParseNumber(opt["value"], &value)) return fail("bad value");
      pending.push_back({current, w.PutBE32(current, value), words[1], type});
    } else {
      return fail("unknown statement '" + op + "'");
    }
  }
  for (const PendingWord& p : pending) {
    std::string type, name;
    SplitRef(p.ref, &type, &name);
    uint32_t sym = w.FindSymbol(name, type);
    if (sym == 0) sym = w.Undefined(name, type);
    w.AddRelocation(p.section, p.offset, sym, p.type);
  }
  *out = w.Emit();
  return true;
}

}  // namespace brisko::tools
