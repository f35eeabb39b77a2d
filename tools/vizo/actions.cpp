/*
 * Translates action text into big-endian byte code with a separate constant table, and byte code
 * back into text. Assembling emits the code line by line with zero placeholders for branch
 * distances, block sizes and addresses; sizes are filled when a block closes, the rest after the
 * last line, when the labels are known and texts and lists have been laid out behind the code.
 * Disassembling walks the code twice with the same logic, first to collect branch targets, then to
 * print. Addresses count from the start of the image, branch distances from the end of the branch
 * instruction.
 */
#include "tools/vizo/actions.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "ui/player/VizoActionEncoding.h"

namespace brisko::tools {
namespace {

struct Op {
  const char* name;
  uint8_t code;
};
// Instructions written as a bare name. The assembler searches this table by name, after the forms
// that take operands, and the disassembler by code. The first match wins, so a name or code
// entered twice would not survive a round trip.
constexpr Op kOps[] = {
    {"End", 0x00}, {"NextFrame", 0x04}, {"PrevFrame", 0x05}, {"Play", 0x06}, {"Stop", 0x07},
    {"ToggleQuality", 0x08}, {"StopSounds", 0x09}, {"Add", 0x0A}, {"Subtract", 0x0B}, {"Multiply", 0x0C},
    {"Divide", 0x0D}, {"Equals", 0x0E}, {"LessThan", 0x0F}, {"And", 0x10}, {"Or", 0x11}, {"Not", 0x12},
    {"StringEquals", 0x13}, {"StringLength", 0x14}, {"SubString", 0x15}, {"Pop", 0x17}, {"ToInteger", 0x18},
    {"GetVariable", 0x1C}, {"SetVariable", 0x1D}, {"SetTarget2", 0x20}, {"StringAdd", 0x21},
    {"GetProperty", 0x22}, {"SetProperty", 0x23}, {"CloneSprite", 0x24}, {"RemoveSprite", 0x25},
    {"Trace", 0x26}, {"StartDragMovie", 0x27}, {"StopDragMovie", 0x28}, {"StringLessThan", 0x29},
    {"Throw", 0x2A}, {"CastOp", 0x2B}, {"ImplementsOp", 0x2C}, {"Random", 0x30}, {"MBLength", 0x31},
    {"CharToAscii", 0x32}, {"AsciiToChar", 0x33}, {"GetTimer", 0x34}, {"MBSubString", 0x35},
    {"MBCharToAscii", 0x36}, {"MBAsciiToChar", 0x37}, {"Delete", 0x3A}, {"Delete2", 0x3B},
    {"DefineLocal", 0x3C}, {"CallFunction", 0x3D}, {"Return", 0x3E}, {"Modulo", 0x3F}, {"NewObject", 0x40},
    {"DefineLocal2", 0x41}, {"InitArray", 0x42}, {"InitObject", 0x43}, {"TypeOf", 0x44}, {"TargetPath", 0x45},
    {"Enumerate", 0x46}, {"Add2", 0x47}, {"LessThan2", 0x48}, {"Equals2", 0x49}, {"ToNumber", 0x4A},
    {"ToString", 0x4B}, {"PushDuplicate", 0x4C}, {"StackSwap", 0x4D}, {"GetMember", 0x4E},
    {"SetMember", 0x4F}, {"Increment", 0x50}, {"Decrement", 0x51}, {"CallMethod", 0x52},
    {"NewMethod", 0x53}, {"InstanceOf", 0x54}, {"Enumerate2", 0x55}, {"PushThis", 0x56},
    {"PushGlobal", 0x58}, {"Push0", 0x59}, {"Push1", 0x5A}, {"CallFuncAndPop", 0x5B},
    {"CallFuncSetVar", 0x5C}, {"CallMethodPop", 0x5D}, {"CallMethodSetVar", 0x5E}, {"BitAnd", 0x60},
    {"BitOr", 0x61}, {"BitXor", 0x62}, {"BitLShift", 0x63}, {"BitRShift", 0x64}, {"BitURShift", 0x65},
    {"StrictEquals", 0x66}, {"Greater", 0x67}, {"Extends", 0x69}, {"PushThisVariable", 0x70},
    {"PushGlobalVariable", 0x71}, {"PushZeroSetVar", 0x72}, {"PushTrue", 0x73}, {"PushFalse", 0x74},
    {"PushNULL", 0x75}, {"PushUndefined", 0x76}, {"WaitForFrame", 0x8A}, {"GetUrl2", 0x9A},
    {"CallFrame", 0x9E},
};

// Good for one text: code, labels and line count are not reset by Run. Offsets kept in the members
// count from the start of mCode, and mBase is added only when an address is written. Constants are
// appended to the caller's list, and an index is the position in that whole list.
class Assembler {
 public:
  Assembler(uint32_t base, std::vector<VizoConstantSource>* constants) : mBase(base), mConstants(constants) {}

  // out is written only on success. Errors found after the reading loop, such as an unknown label,
  // carry the number of the last line read.
  bool Run(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      ++mLine;
      std::vector<std::string> t;
      if (!Tokens(line, &t)) return Fail(error, "unterminated text");
      if (t.empty()) continue;
      if (!Line(t)) return Fail(error, mWhy);
    }
    if (!mBlocks.empty()) return Fail(error, "a block is not closed");
    // Appends an End unless the last instruction was one. The opcode is remembered for this
    // because the last byte proves nothing: an operand can end in zero too.
    if (mLastOp != 0x00 || mCode.empty()) Byte(0x00);
    for (const auto& [at, label] : mBranches) {
      auto it = mLabels.find(label);
      if (it == mLabels.end()) return Fail(error, "unknown label " + label);
      // The distance counts from the byte after the offset word. With the word at 4, a label at 20
      // gives 20 - 8 = 12, and a label at 0 gives -8, stored as FFFFFFF8. The base cancels out.
      Put32(at, static_cast<uint32_t>(static_cast<int32_t>(it->second) - static_cast<int32_t>(at + 4)));
    }
    // The data: texts and lists after the code, each on a 4-byte boundary.
    std::vector<uint8_t> b = mCode;
    // Pads to a multiple of 4, appends n zero bytes and returns where they start. With 13 bytes of
    // code, reserve(6) returns 16. The growth may move the buffer, so callers hold offsets and not
    // pointers.
    auto reserve = [&](size_t n) {
      while (b.size() % 4 != 0) b.push_back(0);
      const auto at = static_cast<uint32_t>(b.size());
      b.resize(b.size() + n, 0);
      return at;
    };
    auto put = [&](uint32_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    for (const auto& [at, s] : mTexts) {
      // The extra byte stays zero and ends the text. Equal texts are not shared; each reference
      // gets its own copy.
      const uint32_t where = reserve(s.size() + 1);
      std::memcpy(&b[where], s.data(), s.size());
      put(at, mBase + where);
    }
    for (const auto& [at, words] : mArrays) {
      // The whole list is reserved before any of its texts, which keeps its words contiguous; the
      // texts follow behind it.
      const uint32_t where = reserve(4 * words.size());
      for (size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        uint32_t v = w.value;
        if (w.isText) {
          const uint32_t t = reserve(w.text.size() + 1);
          std::memcpy(&b[t], w.text.data(), w.text.size());
          v = mBase + t;
        }
        put(where + 4 * static_cast<uint32_t>(k), v);
      }
      // An empty list is written as address 0.
      put(at, words.empty() ? 0 : mBase + where);
    }
    // Adds no data, only the padding that brings the image to a multiple of 4.
    reserve(0);
    *out = std::move(b);
    return true;
  }

 private:
  // One entry of a list: a plain number, or a text whose address is unknown until Run places it.
  struct Word {
    uint32_t value = 0;
    bool isText = false;
    std::string text;
  };
  // A block still open. Its size words were emitted as zero, and EndBlock fills them from the
  // offsets kept here.
  struct Block {
    std::string kind;
    uint32_t sizeAt = 0;  // the size word (try: the first of three)
    uint32_t start = 0;
    int part = 0;  // try: 0 try, 1 catch, 2 finally
    // Code offsets where the try, catch and finally parts begin.
    uint32_t partStart[3] = {0, 0, 0};
  };

  bool Fail(std::string* error, const std::string& why) {
    *error = "line " + std::to_string(mLine) + ": " + why;
    return false;
  }
  // Keeps the reason for Run, which adds the line number, and returns false so that a caller can
  // fail in one statement.
  bool Why(const std::string& why) {
    mWhy = why;
    return false;
  }
  // A text token keeps its opening quote as a marker and loses the closing one, so "5" and 5 stay
  // distinct; users drop the marker with substr(1). Commas separate like blanks. False means a
  // quote was not closed.
  static bool Tokens(const std::string& line, std::vector<std::string>* t) {
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == '#') break;
      if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '"') {
        std::string s = "\"";
        for (++i;; ++i) {
          if (i >= line.size()) return false;
          if (line[i] == '"') break;
          if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            s += line[i] == 'n' ? '\n' : line[i];
          } else {
            s += line[i];
          }
        }
        ++i;
        t->push_back(s);
        continue;
      }
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '#') ++j;
      t->push_back(line.substr(i, j - i));
      i = j;
    }
    return true;
  }
  static bool IsText(const std::string& s) { return !s.empty() && s[0] == '"'; }
  // The whole token must be a number. The empty check is needed because strtoll stops at once on
  // an empty string and would pass it as 0.
  static bool Number(const std::string& s, long long* v) {
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 0);
    return !s.empty() && *end == 0;
  }
  uint32_t Here() const { return static_cast<uint32_t>(mCode.size()); }
  void Byte(uint8_t b) { mCode.push_back(b); }
  // Pads by the position in the image, base included. The disassembler rounds the same way, so
  // both must change together.
  void Align() {
    while ((mBase + Here()) % 4 != 0) mCode.push_back(0);
  }
  // Appends a big-endian word and returns its offset, so that a placeholder can be patched later.
  uint32_t Word32(uint32_t v) {
    const uint32_t at = Here();
    for (int i = 0; i < 4; ++i) mCode.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
    return at;
  }
  void Put32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) mCode[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  // Emits a placeholder and queues the text for Run. The first character is dropped as the quote
  // marker, so callers with a bare name must put one in front.
  void TextWord(const std::string& quoted) { mTexts.emplace_back(Word32(0), quoted.substr(1)); }
  // Operand bytes go through Byte or Word32 instead and leave mLastOp alone.
  void Opcode(uint8_t op) {
    Byte(op);
    mLastOp = op;
  }
  // Appends one constant without looking for an equal one, so push 1, 1 makes two entries. The
  // order of the tests matters: quoted text comes first, so "true" in quotes is a string, and the
  // float test comes before the integer one, so 1.0 is a float, 1 an integer and 0x1E the integer
  // 30.
  bool Constant(const std::string& v, uint32_t* index) {
    VizoConstantSource c;
    long long n = 0;
    if (IsText(v)) {
      c.type = VizoConstantSource::kString;
      c.text = v.substr(1);
    } else if (v == "true" || v == "false") {
      c.type = VizoConstantSource::kBoolean;
      c.value = v == "true";
    } else if (v == "undefined") {
      c.type = VizoConstantSource::kUndefined;
    } else if (v.size() > 1 && v[0] == 'r' && Number(v.substr(1), &n)) {
      c.type = VizoConstantSource::kRegister;
      c.value = static_cast<uint32_t>(n);
    } else if (v.rfind("lookup", 0) == 0 && Number(v.substr(6), &n)) {
      c.type = VizoConstantSource::kLookup;
      c.value = static_cast<uint32_t>(n);
    } else if ((v.find_first_of(".eE") != std::string::npos && v.rfind("0x", 0) != 0) || v == "nan" || v == "inf" ||
               v == "-inf") {
      c.type = VizoConstantSource::kFloat;
      const float f = std::strtof(v.c_str(), nullptr);
      // The table holds the bit pattern of the float, not a converted number.
      std::memcpy(&c.value, &f, 4);
    } else if (Number(v, &n)) {
      c.type = VizoConstantSource::kInteger;
      c.value = static_cast<uint32_t>(n);
    } else {
      return Why("not a value: " + v);
    }
    *index = static_cast<uint32_t>(mConstants->size());
    mConstants->push_back(c);
    return true;
  }
  // Emits opcode, padding, count and the address of an array of constant indexes. With an empty
  // table, push 5 "a" writes count 2 and queues the indexes 0 and 1.
  bool List(uint8_t op, const std::vector<std::string>& t) {
    Opcode(op);
    Align();
    Word32(static_cast<uint32_t>(t.size() - 1));
    std::vector<Word> words;
    for (size_t i = 1; i < t.size(); ++i) {
      Word w;
      if (!Constant(t[i], &w.value)) return false;
      words.push_back(w);
    }
    mArrays.emplace_back(Word32(0), std::move(words));
    return true;
  }
  // Translates one line, trying forms with operands before the plain names. False means mWhy holds
  // the reason.
  bool Line(const std::vector<std::string>& t) {
    const std::string& w = t[0];
    if (w.back() == ':' && t.size() == 1) {
      // A label is the offset of the next byte emitted and takes no code itself. Function bodies
      // share one set of labels with the code around them.
      mLabels[w.substr(0, w.size() - 1)] = Here();
      return true;
    }
    if (w == "push") return List(0x96, t);
    if (w == "dict") return List(0x88, t);
    // Writes a raw opcode with no operand. The disassembler prints codes that have no name in this
    // form.
    if (w == "op") {
      long long n = 0;
      if (t.size() != 2 || !Number(t[1], &n) || n < 0 || n > 255) return Why("op needs a byte");
      Opcode(static_cast<uint8_t>(n));
      return true;
    }
    if (w == "end") return EndBlock();
    if (w == "catch" || w == "finally") return TryPart(w == "catch" ? 1 : 2);
    if (w == "function" || w == "function2") return Function(t, w == "function2");
    if (w == "with") {
      Opcode(0x94);
      Align();
      // A braced list is evaluated left to right, so the size word is emitted before Here() is
      // read and the block starts behind it.
      mBlocks.push_back({"with", Word32(0), Here()});
      return true;
    }
    if (w == "try") return Try(t);
    static const std::map<std::string, uint8_t> textOps = {
        {"PushString", 0xA1}, {"PushStringGetVar", 0xA4}, {"PushStringGetMember", 0xA5},
        {"PushStringSetVar", 0xA6}, {"PushStringSetMember", 0xA7}, {"SetTarget", 0x8B}, {"GotoLabel", 0x8C}};
    if (auto it = textOps.find(w); it != textOps.end()) {
      if (t.size() != 2 || !IsText(t[1])) return Why(w + " needs a text");
      Opcode(it->second);
      Align();
      TextWord(t[1]);
      return true;
    }
    if (w == "GetUrl") {
      if (t.size() != 3 || !IsText(t[1]) || !IsText(t[2])) return Why("GetUrl needs two texts");
      Opcode(0x83);
      Align();
      TextWord(t[1]);
      TextWord(t[2]);
      return true;
    }
    // The second number is the operand width: positive for that many bytes directly after the
    // opcode, -4 for a 32-bit word on a 4-byte boundary.
    static const std::map<std::string, std::pair<uint8_t, int>> byteOps = {
        {"PushByte", {0xB5, 1}}, {"PushWord", {0xB6, 2}}, {"PushDWord", {0xB7, 4}},
        {"PushStringDictByte", {0xA2, 1}}, {"PushStringDictWord", {0xA3, 2}}, {"StringDictByteGetVar", {0xAE, 1}},
        {"StringDictByteGetMember", {0xAF, 1}}, {"DictCallFuncPop", {0xB0, 1}}, {"DictCallFuncSetVar", {0xB1, 1}},
        {"DictCallMethodPop", {0xB2, 1}}, {"DictCallMethodSetVar", {0xB3, 1}}, {"GotoFrame", {0x81, -4}},
        {"GotoFrame2", {0x9F, -4}}, {"StoreRegister", {0x87, -4}}};
    if (auto it = byteOps.find(w); it != byteOps.end()) {
      long long n = 0;
      if (t.size() != 2 || !Number(t[1], &n)) return Why(w + " needs a number");
      Opcode(it->second.first);
      const int bytes = it->second.second;
      if (bytes < 0) {
        Align();
        Word32(static_cast<uint32_t>(n));
      } else {
        // High byte first: PushWord 258 writes 01 02. Negative numbers go out in two's complement,
        // so PushByte -1 writes FF.
        for (int i = bytes - 1; i >= 0; --i) Byte(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
      }
      return true;
    }
    if (w == "PushFloat") {
      if (t.size() != 2) return Why("PushFloat needs a number");
      const float f = std::strtof(t[1].c_str(), nullptr);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Opcode(0xB4);
      // The float's bits follow the opcode without alignment: 1.0 gives 3F 80 00 00.
      for (int i = 3; i >= 0; --i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
      return true;
    }
    if (w == "BranchAlways" || w == "BranchIfTrue" || w == "BranchIfFalse") {
      if (t.size() != 2) return Why(w + " needs a label");
      Opcode(w == "BranchAlways" ? 0x99 : (w == "BranchIfTrue" ? 0x9D : 0xB8));
      Align();
      // Only the place and the label name are kept here, so a branch may go to a label further
      // down.
      mBranches.emplace_back(Word32(0), t[1]);
      return true;
    }
    for (const Op& op : kOps) {
      if (w == op.name) {
        if (t.size() != 1) return Why(w + " takes no operand");
        Opcode(op.code);
        return true;
      }
    }
    return Why("unknown instruction " + w);
  }
  // Header words in order: name address, parameter count, for function2 registers and flags,
  // parameter list address, body size, two fixed words. The body follows, up to the matching end.
  bool Function(const std::vector<std::string>& t, bool two) {
    if (t.size() < (two ? 4u : 2u)) return Why("function needs a name");
    long long regs = 0, flags = 0;
    if (two && (!Number(t[2], &regs) || !Number(t[3], &flags))) return Why("function2 needs registers and flags");
    Opcode(two ? 0x8E : 0x9B);
    Align();
    // A dash stands for a function without a name, written as address 0.
    const std::string name = t[1] == "-" ? std::string() : t[1];
    const size_t first = two ? 4 : 2;
    if (name.empty()) {
      Word32(0);
    } else {
      TextWord("\"" + name);
    }
    Word32(static_cast<uint32_t>(t.size() - first));
    // Registers go in the upper half and flags in the lower: 3 and 0x2A give 0003002A.
    if (two) Word32(static_cast<uint32_t>((regs << 16) | (flags & 0xFFFF)));
    std::vector<Word> words;
    for (size_t i = first; i < t.size(); ++i) {
      std::string p = t[i];
      if (two) {
        const size_t colon = p.find(':');
        long long r = 0;
        if (colon == std::string::npos || !Number(p.substr(0, colon), &r)) return Why("a parameter needs R:NAME");
        // A function2 parameter takes two words, register then name: 1:x becomes 1 and the address
        // of x. A plain function has the name word only.
        words.push_back({static_cast<uint32_t>(r), false, {}});
        p = p.substr(colon + 1);
      }
      words.push_back({0, true, p});
    }
    const uint32_t array = Word32(0);
    if (!words.empty()) mArrays.emplace_back(array, std::move(words));
    const uint32_t size = Word32(0);
    Word32(0x98765432u);
    Word32(0x12345678u);
    // The body is measured from here, so its size leaves out the header and the two fixed words.
    mBlocks.push_back({"function", size, Here()});
    mLastOp = 0xFF;
    return true;
  }
  // Header words in order: sizes of the try, catch and finally parts, a word with flags in its
  // first byte and a register in its last, and a name address. try r2 sets flag 4 and register 2,
  // giving 04 00 00 02; another word is stored as a name. Flags 1 and 2 are added once catch or
  // finally is met.
  bool Try(const std::vector<std::string>& t) {
    Opcode(0x8F);
    Align();
    const uint32_t sizes = Word32(0);
    Word32(0);
    Word32(0);
    uint8_t flags = 0, reg = 0;
    std::string var;
    long long n = 0;
    if (t.size() > 1 && t[1].size() > 1 && t[1][0] == 'r' && Number(t[1].substr(1), &n)) {
      flags |= 4;
      reg = static_cast<uint8_t>(n);
    } else if (t.size() > 1) {
      var = t[1];
    }
    const uint32_t flagWord = Word32(0);
    mCode[flagWord + 3] = reg;
    if (flags & 4) {
      Word32(0);
    } else {
      TextWord("\"" + var);
    }
    Block b{"try", sizes, Here()};
    b.partStart[0] = Here();
    b.sizeAt = sizes;
    mBlocks.push_back(b);
    // Grows and shrinks with the open try blocks, so its last entry belongs to the innermost one.
    mTryFlags.push_back(flagWord);
    mCode[flagWord] = flags;
    mLastOp = 0xFF;
    return true;
  }
  // Parts must come in rising order, so a second catch or a catch after finally is refused, as is
  // either word while another block is open inside the try.
  bool TryPart(int part) {
    if (mBlocks.empty() || mBlocks.back().kind != "try" || mBlocks.back().part >= part) return Why("catch or finally outside a try");
    Block& b = mBlocks.back();
    // A finally without a catch also sets the start of the catch, to the same place, which gives
    // the catch size 0.
    for (int p = b.part + 1; p <= part; ++p) b.partStart[p] = Here();
    b.part = part;
    mCode[mTryFlags.back()] |= static_cast<uint8_t>(part == 1 ? 1 : 2);
    mLastOp = 0xFF;
    return true;
  }
  // Closes the innermost block and writes the size words left as zero when it was opened.
  bool EndBlock() {
    if (mBlocks.empty()) return Why("end without a block");
    Block b = mBlocks.back();
    mBlocks.pop_back();
    if (b.kind == "try") {
      // Parts not written start here and get size 0. With the try at 40, a catch at 48, no finally
      // and the end at 52, the sizes are 8, 4 and 0.
      for (int p = b.part + 1; p <= 2; ++p) b.partStart[p] = Here();
      const uint32_t ends[3] = {b.partStart[1], b.partStart[2], Here()};
      for (int p = 0; p < 3; ++p) Put32(b.sizeAt + 4 * p, ends[p] - b.partStart[p]);
      mTryFlags.pop_back();
    } else {
      Put32(b.sizeAt, Here() - b.start);
    }
    // Without this, an End closing a function body would pass for the end of the whole code, and
    // Run would add none after the block.
    mLastOp = 0xFF;
    return true;
  }

  uint32_t mBase;
  std::vector<VizoConstantSource>* mConstants;
  std::vector<uint8_t> mCode;
  int mLine = 0;
  std::string mWhy;
  // The opcode emitted last; 0xFF means none yet, or that a block boundary came after it.
  uint8_t mLastOp = 0xFF;
  std::map<std::string, uint32_t> mLabels;
  // Work left for Run. In this list and the next two, the first member is the code offset of the
  // placeholder word to fill.
  std::vector<std::pair<uint32_t, std::string>> mBranches;
  std::vector<std::pair<uint32_t, std::string>> mTexts;
  std::vector<std::pair<uint32_t, std::vector<Word>>> mArrays;
  std::vector<Block> mBlocks;
  std::vector<uint32_t> mTryFlags;
};

}  // namespace

bool VizoAssembleActions(const std::string& text, uint32_t base, std::vector<VizoConstantSource>* constants,
                         std::vector<uint8_t>* out, std::string* error) {
  // Zero is ruled out because address 0 stands for an empty list or a missing name. The multiple
  // of 4 is needed because Run aligns texts and lists by their offset from the code start alone.
  if (base == 0 || base % 4 != 0) {
    *error = "the code must start at a non-zero multiple of 4";
    return false;
  }
  return Assembler(base, constants).Run(text, out, error);
}

// Builds the two files: an image with the code behind a zeroed header, and a constant file that
// the disassembler can index.
bool VizoAssembleScript(const std::string& text, VizoScriptFiles* files, std::string* error) {
  std::vector<VizoConstantSource> constants;
  std::vector<uint8_t> code;
  // Must match the number of zero bytes placed before the code below, since the addresses in the
  // code are computed from it.
  files->codeOffset = 16;
  if (!VizoAssembleActions(text, files->codeOffset, &constants, &code, error)) return false;
  files->image.assign(files->codeOffset, 0);
  files->image.insert(files->image.end(), code.begin(), code.end());
  std::vector<uint8_t>& c = files->constants;
  auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) c[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // A 0x20-byte header, then 8 bytes for each constant, type and value. The string bytes are
  // appended behind the table, so its size is fixed first.
  c.assign(0x20 + 8 * constants.size(), 0);
  std::memcpy(c.data(), "VIZOCONST", 9);
  // The word at 0x1c tells where the table starts; Disassembler::Constant reads it from there.
  put(0x1c, 0x20);
  for (size_t k = 0; k < constants.size(); ++k) {
    const uint32_t e = 0x20 + 8 * static_cast<uint32_t>(k);
    put(e, constants[k].type);
    uint32_t v = constants[k].value;
    if (constants[k].type == VizoConstantSource::kString) {
      while (c.size() % 4 != 0) c.push_back(0);
      // A string's value is its offset in this file. With two constants the table ends at 0x30, so
      // the first string starts there.
      v = static_cast<uint32_t>(c.size());
      c.insert(c.end(), constants[k].text.begin(), constants[k].text.end());
      c.push_back(0);
    }
    put(e + 4, v);
  }
  while (c.size() % 4 != 0) c.push_back(0);
  return true;
}

}  // namespace brisko::tools

namespace brisko::tools {
namespace {

// Keeps references to both buffers, which must outlive it. Labels and output pile up in the
// members, so one object serves one Run.
class Disassembler {
 public:
  Disassembler(const std::vector<uint8_t>& image, const std::vector<uint8_t>& constants)
      : mImage(image), mConst(constants) {}

  bool Run(uint32_t start, std::string* text, std::string* error) {
    // First pass: where branches go.
    if (!Walk(start, false)) return Fail(error);
    // Printing needs the finished label set: the target of a backward branch is printed before the
    // branch itself is reached.
    if (!Walk(start, true)) return Fail(error);
    *text = mOut.str();
    return true;
  }

 private:
  bool Fail(std::string* error) {
    *error = mWhy;
    return false;
  }
  bool Why(const char* why) {
    mWhy = why;
    return false;
  }
  // The sum is taken in 64 bits so that an offset near the top of the 32-bit range cannot wrap
  // past the check. On failure v is left unchanged.
  bool U32(uint32_t at, uint32_t* v) const {
    if (uint64_t(at) + 4 > mImage.size()) return false;
    *v = (uint32_t{mImage[at]} << 24) | (uint32_t{mImage[at + 1]} << 16) | (uint32_t{mImage[at + 2]} << 8) |
         mImage[at + 3];
    return true;
  }
  // Does not check bounds; Constant tests the size before each use.
  uint32_t C32(uint32_t at) const {
    return (uint32_t{mConst[at]} << 24) | (uint32_t{mConst[at + 1]} << 16) | (uint32_t{mConst[at + 2]} << 8) |
           mConst[at + 3];
  }
  // Escapes what the assembler's Tokens undoes: quote, backslash and newline.
  static std::string Quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') q += '\\';
      if (c == '\n') {
        q += "\\n";
        continue;
      }
      q += c;
    }
    return q + "\"";
  }
  // The search for the closing zero stops at the end of the block, so a text that is not ended
  // there fails instead of being read beyond it.
  bool Str(const std::vector<uint8_t>& block, uint32_t off, std::string* s) const {
    if (off >= block.size()) return false;
    const auto* p = static_cast<const uint8_t*>(std::memchr(&block[off], 0, block.size() - off));
    if (p == nullptr) return false;
    s->assign(reinterpret_cast<const char*>(&block[off]), reinterpret_cast<const char*>(p));
    return true;
  }
  bool Text(uint32_t word, std::string* q) {
    uint32_t off = 0;
    std::string s;
    if (!U32(word, &off)) return Why("a text reference leaves the image");
    if (off == 0) return Why("a missing text cannot be written");
    if (!Str(mImage, off, &s)) return Why("a text leaves the image");
    *q = Quote(s);
    return true;
  }
  // Turns an index into the text that the assembler reads back as the same constant. With the
  // table at 0x20, index 2 is the entry at 0x30.
  bool Constant(uint32_t index, std::string* v) {
    if (mConst.size() < 0x20) return Why("no constant table");
    const uint32_t at = C32(0x1c) + 8 * index;
    if (uint64_t(at) + 8 > mConst.size()) return Why("a constant index leaves the table");
    const uint32_t type = C32(at), value = C32(at + 4);
    char buf[48];
    switch (type) {
      case VizoConstantSource::kString: {
        std::string s;
        if (!Str(mConst, value, &s)) return Why("a string constant leaves the file");
        *v = Quote(s);
        return true;
      }
      case VizoConstantSource::kUndefined: *v = "undefined"; return true;
      case VizoConstantSource::kRegister: *v = "r" + std::to_string(value); return true;
      case VizoConstantSource::kBoolean: *v = value != 0 ? "true" : "false"; return value <= 1 || Why("a boolean not 0 or 1");
      case VizoConstantSource::kLookup: *v = "lookup" + std::to_string(value); return true;
      case VizoConstantSource::kInteger:
        *v = std::to_string(static_cast<int32_t>(value));
        return true;
      case VizoConstantSource::kFloat: {
        float f;
        std::memcpy(&f, &value, 4);
        // Nine significant digits are enough to bring back the same float.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
        *v = buf;
        // A whole number prints as 1, which the assembler would take for an integer, so it becomes
        // 1.0. The n in the search leaves nan and inf as they are.
        if (v->find_first_of(".en") == std::string::npos) *v += ".0";
        return true;
      }
      default: return Why("a constant of no known type");
    }
  }
  bool List(uint32_t operand, std::string* line) {
    uint32_t count = 0, array = 0;
    if (!U32(operand, &count) || !U32(operand + 4, &array)) return Why("a value list leaves the image");
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t index = 0;
      std::string v;
      // Constant records its own reason and U32 records none, so an empty mWhy means that reading
      // the index failed.
      if (!U32(array + 4 * k, &index) || !Constant(index, &v)) return mWhy.empty() ? Why("a value list leaves the image") : false;
      *line += " " + v;
    }
    return true;
  }
  // Codes without a name come out as op 0xNN, which the assembler accepts.
  std::string Name(uint8_t op) const {
    for (const Op& o : kOps) {
      if (o.code == op) return o.name;
    }
    char b[12];
    std::snprintf(b, sizeof b, "op 0x%02X", op);
    return b;
  }

  // A block whose end has not been reached, with offsets counted in the image. Marks are in code
  // order and are removed as they are printed.
  struct Open {
    uint32_t end;
    std::vector<std::pair<uint32_t, const char*>> marks;  // try: where catch and finally start
  };

  // Both passes take the same path and make the same checks; emit only decides whether lines are
  // written.
  bool Walk(uint32_t start, bool emit) {
    std::vector<Open> open;
    uint32_t at = start;
    auto line = [&](const std::string& s) {
      if (emit) mOut << s << "\n";
    };
    for (;;) {
      // Block parts and ends first, innermost last opened.
      for (bool again = true; again;) {
        again = false;
        if (open.empty()) break;
        Open& b = open.back();
        // Marks go before the end, and end waits until none are left, so an empty catch or finally
        // is still printed. The loop repeats because several blocks can end at the same offset.
        if (!b.marks.empty() && b.marks.front().first == at) {
          line(b.marks.front().second);
          b.marks.erase(b.marks.begin());
          again = true;
        } else if (b.end == at && b.marks.empty()) {
          line("end");
          open.pop_back();
          again = true;
        }
      }
      // Labels are named after their offset in the image, as in L48.
      if (emit && mLabels.count(at) != 0) line("L" + std::to_string(at) + ":");
      if (at >= mImage.size()) return Why("the byte code runs past the image");
      const uint8_t op = mImage[at];
      // The End that finishes the walk is not printed, since the assembler adds one. Inside an
      // open block it is an error.
      if (op == 0x00) {
        if (!open.empty()) return Why("a block runs past the end of the code");
        return true;
      }
      const vizo_code::OperandLayout l = vizo_code::LayoutOf(op);
      // An aligned operand starts at the first multiple of 4 after the opcode: opcodes at 17 and
      // 19 both have it at 20, one at 20 has it at 24.
      const uint32_t operand = l.aligned ? ((at + 4) & ~3u) : at + 1;
      const uint32_t next = operand + l.bytes;
      // The operand is checked as a whole here, which is why many cases below ignore the result of
      // U32.
      if (next > mImage.size()) return Why("an operand leaves the image");
      std::string s = Name(op);
      uint32_t w = 0;
      switch (op) {
        case 0x96: case 0x88:
          s = op == 0x96 ? "push" : "dict";
          if (!List(operand, &s)) return false;
          break;
        case 0xA1: case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0x8B: case 0x8C: {
          static const std::map<uint8_t, const char*> names = {
              {0xA1, "PushString"}, {0xA4, "PushStringGetVar"}, {0xA5, "PushStringGetMember"},
              {0xA6, "PushStringSetVar"}, {0xA7, "PushStringSetMember"}, {0x8B, "SetTarget"}, {0x8C, "GotoLabel"}};
          std::string q;
          if (!Text(operand, &q)) return false;
          s = std::string(names.at(op)) + " " + q;
          break;
        }
        case 0x83: {
          std::string a, b;
          if (!Text(operand, &a) || !Text(operand + 4, &b)) return false;
          s = "GetUrl " + a + " " + b;
          break;
        }
        // The byte is read as signed, so FF prints as -1 and assembles to FF again. The dictionary
        // forms below print unsigned numbers.
        case 0xB5: s = "PushByte " + std::to_string(static_cast<int8_t>(mImage[operand])); break;
        case 0xB6: s = "PushWord " + std::to_string(static_cast<int16_t>((mImage[operand] << 8) | mImage[operand + 1])); break;
        case 0xA3: s = "PushStringDictWord " + std::to_string((mImage[operand] << 8) | mImage[operand + 1]); break;
        case 0xA2: case 0xAE: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3: {
          static const std::map<uint8_t, const char*> names = {
              {0xA2, "PushStringDictByte"}, {0xAE, "StringDictByteGetVar"}, {0xAF, "StringDictByteGetMember"},
              {0xB0, "DictCallFuncPop"}, {0xB1, "DictCallFuncSetVar"}, {0xB2, "DictCallMethodPop"},
              {0xB3, "DictCallMethodSetVar"}};
          s = std::string(names.at(op)) + " " + std::to_string(mImage[operand]);
          break;
        }
        case 0xB7: U32(operand, &w); s = "PushDWord " + std::to_string(static_cast<int32_t>(w)); break;
        case 0xB4: {
          U32(operand, &w);
          float f;
          std::memcpy(&f, &w, 4);
          char b[48];
          std::snprintf(b, sizeof b, "PushFloat %.9g", static_cast<double>(f));
          s = b;
          break;
        }
        case 0x81: case 0x9F: case 0x87:
          U32(operand, &w);
          s = std::string(op == 0x81 ? "GotoFrame " : op == 0x9F ? "GotoFrame2 " : "StoreRegister ") + std::to_string(w);
          break;
        case 0x99: case 0x9D: case 0xB8: {
          U32(operand, &w);
          // Undoes the distance computed by Assembler::Run: with next at 24, FFFFFFF8 is -8 and
          // leads to 16. The 64-bit sum lets a target before the start show up as negative.
          const int64_t to = int64_t(next) + static_cast<int32_t>(w);
          if (to < 0 || to > int64_t(mImage.size())) return Why("a branch leaves the image");
          mLabels.insert(static_cast<uint32_t>(to));
          s = std::string(op == 0x99 ? "BranchAlways" : op == 0x9D ? "BranchIfTrue" : "BranchIfFalse") + " L" +
              std::to_string(to);
          break;
        }
        case 0x94:
          U32(operand, &w);
          s = "with";
          open.push_back({next + w, {}});
          break;
        case 0x9B: case 0x8E: {
          const bool two = op == 0x8E;
          uint32_t name = 0, count = 0, word = 0, array = 0, size = 0;
          U32(operand, &name);
          U32(operand + 4, &count);
          if (two) U32(operand + 8, &word);
          U32(operand + (two ? 12 : 8), &array);
          U32(operand + (two ? 16 : 12), &size);
          std::string n = "-";
          // The assembler's tokenizer would split or cut a name with these characters, and an
          // empty one would vanish, so such names are refused.
          if (name != 0 && (!Str(mImage, name, &n) || n.empty() || n.find_first_of(" \t#,\"") != std::string::npos))
            return Why("a function name the text form cannot hold");
          s = two ? "function2 " + n + " " + std::to_string(word >> 16) + " " + std::to_string(word & 0xFFFF)
                  : "function " + n;
          for (uint32_t k = 0; k < count; ++k) {
            uint32_t reg = 0, p = 0;
            std::string pn;
            // function2 lists hold 8 bytes for each parameter, register then name address; plain
            // lists hold 4, the name address alone.
            if (two && !U32(array + 8 * k, &reg)) return Why("a parameter list leaves the image");
            if (!U32(array + (two ? 8 * k + 4 : 4 * k), &p) || !Str(mImage, p, &pn)) return Why("a parameter leaves the image");
            s += " " + (two ? std::to_string(reg) + ":" : std::string()) + pn;
          }
          open.push_back({next + size, {}});
          break;
        }
        case 0x8F: {
          uint32_t t = 0, c = 0, f = 0, name = 0;
          U32(operand, &t);
          U32(operand + 4, &c);
          U32(operand + 8, &f);
          const uint8_t flags = mImage[operand + 12];
          s = "try";
          if (flags & 4) {
            s += " r" + std::to_string(mImage[operand + 15]);
          } else {
            U32(operand + 16, &name);
            std::string v;
            if (name != 0 && Str(mImage, name, &v) && !v.empty()) s += " " + v;
          }
          // The three parts lie back to back behind the header. With next at 60 and sizes 8, 4 and
          // 0, the catch is marked at 68, and the finally mark and the end both fall on 72.
          Open b{next + t + c + f, {}};
          if (flags & 1) b.marks.push_back({next + t, "catch"});
          if (flags & 2) b.marks.push_back({next + t + c, "finally"});
          open.push_back(b);
          break;
        }
        default: break;
      }
      line(s);
      at = next;
    }
  }

  const std::vector<uint8_t>& mImage;
  const std::vector<uint8_t>& mConst;
  std::ostringstream mOut;
  // Branch targets as image offsets, unlike the assembler's labels, which count from the start of
  // the code.
  std::set<uint32_t> mLabels;
  std::string mWhy;
};

}  // namespace

// codeOffset is where the walk starts, while addresses inside the code count from the start of
// image. text is set only on success.
bool VizoDisassembleActions(const std::vector<uint8_t>& image, uint32_t codeOffset,
                            const std::vector<uint8_t>& constants, std::string* text, std::string* error) {
  return Disassembler(image, constants).Run(codeOffset, text, error);
}

}  // namespace brisko::tools
