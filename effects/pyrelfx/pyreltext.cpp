/*
 * Turns lines of effect text into tokens, writes them into plain objects through tables that give
 * each member's type and byte offset, and blends, adds and scales those members by the same
 * tables. A parser holds one line at a time: BuildArgs fills it and returns where reading goes on,
 * then MemberBuild takes the first token as the key and the values from the third on. Tokens are
 * stored in upper case while hashes fold to lower case, so keys match in either. The character
 * tables and the source name in messages are shared by all parsers.
 */
#include "effects/pyrelfx/pyreltext.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelmaths.h"
#include "foundation/system/printstr.h"

// Indexed by member type, like the size table below; a new type needs an entry at the same
// position in both.
const char* const gPyrelMemberTypeNameStrings[PYREL_MEMBER_TYPE_COUNT] = {
    "none", "U8", "S8", "U16", "S16", "U32", "S32", "FP32",
    "CALLBACK", "FLAG", "HASH", "RGBA", "MATRIX", "QUAT", "STRING", "VECTOR"};
const unsigned int gPyrelMemberTypeSizes[PYREL_MEMBER_TYPE_COUNT] = {
    0, 1, 1, 2, 2, 4, 4, 4, unsigned(sizeof(void*)), 4, 4, 4, 64, 16, unsigned(sizeof(char*)), 16};

// ---- Character classes ----------------------------------------------------

namespace {
enum CharClass : uint8_t { kOrdinary = 0, kQuote = 1, kLineEnd = 2, kComma = 3, kSingle = 4, kBlank = 5 };

struct CharTables {
  uint8_t type[256];
  uint8_t map[256];
  // Order matters: everything up to 0x20 is first marked blank, then the line ends are taken out
  // of that range. Only a to z are folded, so bytes above 0x7F stay ordinary and unchanged.
  CharTables() {
    for (int c = 0; c < 256; ++c) {
      type[c] = c <= 0x20 ? kBlank : kOrdinary;
      map[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    type['"'] = kQuote;
    type['\n'] = type['\r'] = kLineEnd;
    type[','] = kComma;
    for (unsigned char c : {'<', '>', '=', '{', '}'}) type[c] = kSingle;
  }
};
const CharTables& Tables() {
  // Built on the first call, so static objects in other files can use the tables while they are
  // being constructed.
  static const CharTables t;
  return t;
}

bool EqualNoCase(const char* a, const char* b) {
  const auto& map = Tables().map;
  for (; *a && *b; ++a, ++b)
    if (map[uint8_t(*a)] != map[uint8_t(*b)]) return false;
  // The loop stops at the end of the shorter string, so this is true only when both end together;
  // a mere prefix does not match.
  return *a == *b;
}

// Only the pointer is kept, so the name must stay alive for as long as messages may be printed.
const char* gSourceName = nullptr;
}  // namespace

void PyrelSetSourceName(const char* name) { gSourceName = name; }
const char* PyrelSourceName() { return gSourceName; }

void PyrelParseWarning(const cPyrelArgsParser& args, const char* format, ...) {
  char message[256];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 255 characters and still terminated.
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  PRINT_string(PRINT_CH_ALERT, "%s:%u: %s\n", gSourceName ? gSourceName : "effect text", args.LineNumber(),
               message);
}

// ---- ELFHASH --------------------------------------------------------------

uint32_t ELFHASH::BuildHash(const char* s, char stop) {
  // Works in lower case, so "AB" and "ab" both give 0x61, then 0x610 + 0x62 = 0x672. Null and
  // empty text both give 0.
  uint32_t h = 0;
  if (!s) return 0;
  for (; *s && *s != stop; ++s) {
    // The explicit signed char makes bytes from 0x80 up negative on every platform, so stored
    // hashes do not depend on the compiler's plain char.
    int c = static_cast<signed char>(*s);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    h = (h << 4) + uint32_t(c);
    // Folds the top four bits back into bits 4 to 7 and clears them, so the result always fits in
    // 28 bits.
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

// ---- cPyrelArgsParser -----------------------------------------------------

void cPyrelArgsParser::ArgCreate() {
  // With mOpen false, ArgAppend and ArgEnd do nothing, so the rest of an overlong line is read
  // past without touching the stored tokens.
  if (mCount >= kMaxArgs || mUsed >= kBufferSize) {
    mOpen = false;  // further tokens are dropped
    return;
  }
  mArgs[mCount++] = mBuffer + mUsed;
  mOpen = true;
}

void cPyrelArgsParser::ArgAppend(char c) {
  // One byte always stays free for the terminator.
  if (mOpen && mUsed + 1 < kBufferSize) mBuffer[mUsed++] = char(Tables().map[uint8_t(c)]);
}

void cPyrelArgsParser::ArgEnd() {
  if (mOpen) mBuffer[mUsed < kBufferSize ? mUsed++ : kBufferSize - 1] = 0;
  mOpen = false;
}

// Reads one line from pos and returns the position after its line end, or len. The line KEY = 1, 2
// gives the four tokens KEY, =, 1 and 2. Token pointers lead into this object's buffer, so the
// next call overwrites them. Quotes only serve to keep blanks inside a token.
unsigned int cPyrelArgsParser::BuildArgs(const char* text, unsigned int pos, unsigned int len) {
  mCount = 0;
  mUsed = 0;
  mOpen = false;
  mText = text;
  mLinePos = pos;
  const auto& type = Tables().type;
  bool inToken = false, inQuote = false;
  while (pos < len) {
    const char c = text[pos];
    // Returning len rather than the position of the zero also ends callers' loops that run while
    // pos < len.
    if (c == 0) {
      pos = len;  // a zero byte ends the text
      break;
    }
    const uint8_t cls = type[uint8_t(c)];
    if (!inToken) {
      if (cls == kQuote) {
        // The token is created at the opening quote, so a pair of quotes with nothing between them
        // still counts as an empty argument.
        ArgCreate();
        inToken = inQuote = true;
        ++pos;
      } else if (cls == kOrdinary) {
        // pos stays put: the next pass, now inside a token, appends this first character.
        ArgCreate();
        inToken = true;
      } else if (cls == kSingle) {
        ArgCreate();
        ArgAppend(c);
        ArgEnd();
        ++pos;
      } else if (cls == kLineEnd) {
        // A line end is consumed even when no token came before it, so a blank line returns with a
        // count of 0. In a CR LF pair the LF is read as such a blank line.
        ++pos;
        break;
      } else {
        ++pos;
      }
      continue;
    }
    if (cls == kOrdinary) {
      ArgAppend(c);
      ++pos;
    } else if (cls == kBlank) {
      if (inQuote) {
        ArgAppend(c);
      } else {
        ArgEnd();
        inToken = false;
      }
      ++pos;
    } else if (cls == kQuote) {
      if (inQuote) {
        ArgEnd();
        inToken = inQuote = false;
      } else {
        ArgAppend(c);
      }
      ++pos;
    } else {
      // Line end, comma or a one-character token: handled again outside.
      ArgEnd();
      inToken = inQuote = false;
    }
  }
  // Closes a token that the end of the text cut off; when none is open this does nothing.
  ArgEnd();
  return pos;
}

// Matches the shape < keyword word = word >, which is six tokens with the keyword at index 1. The
// count is tested first because later pointers may be left from an earlier line.
bool cPyrelArgsParser::IsChunkHeader() const {
  return mCount >= 6 && mArgs[0][0] == '<' && mArgs[3][0] == '=' && mArgs[5][0] == '>';
}

// Counts from the start of the text to the start of the line last built, so the text must still be
// alive. A CR LF pair counts once, at the LF. The cost grows with the position, which suits
// messages but not parsing loops.
unsigned int cPyrelArgsParser::LineNumber() const {
  unsigned int line = 1;
  if (!mText) return line;
  for (unsigned int i = 0; i < mLinePos; ++i) {
    if (mText[i] == '\n') ++line;
    else if (mText[i] == '\r' && mText[i + 1] != '\n') ++line;
  }
  return line;
}

// Reads on until the first opened brace is closed again and returns the position after that line.
// Lines starting {, {, }, } take the depth through 1, 2, 1, 0 and stop there. Depth changes at
// most once a line, so each brace needs its own line. It reuses this parser, so the caller's
// tokens are lost.
unsigned int cPyrelArgsParser::ChunkSkip(const char* text, unsigned int pos, unsigned int len) {
  int depth = 0;
  bool opened = false;
  while (pos < len) {
    const unsigned int before = pos;
    pos = BuildArgs(text, pos, len);
    if (FirstIs('{')) {
      ++depth;
      opened = true;
    } else if (FirstIs('}')) {
      if (--depth <= 0 && opened) break;
    }
    if (pos == before) break;  // a zero byte ends the text
  }
  return pos;
}

unsigned int cPyrelArgsParser::GetChunkCount(const char* text, unsigned int pos, unsigned int len,
                                             const char* keyword) {
  // A local parser keeps any line the caller is working on intact. Headers count at every depth,
  // including one at pos itself, until the first opened block closes.
  cPyrelArgsParser args;
  unsigned int count = 0;
  int depth = 0;
  bool opened = false;
  while (pos < len) {
    const unsigned int before = pos;
    pos = args.BuildArgs(text, pos, len);
    if (args.IsChunkHeader() && EqualNoCase(args.Arg(1), keyword)) ++count;
    if (args.FirstIs('{')) {
      ++depth;
      opened = true;
    } else if (args.FirstIs('}')) {
      if (--depth <= 0 && opened) break;
    }
    if (pos == before) break;
  }
  return count;
}

// ---- Key tables -------------------------------------------------------------

cKeyStringTable::cKeyStringTable(unsigned int count, Entry* entries) : mCount(count), mEntries(entries) {
  // Writes the hashes into the caller's array, which must be writable and outlive the table.
  for (unsigned int i = 0; i < count; ++i) entries[i].hash = ELFHASH::BuildHash(entries[i].name);
}

// The wide return type keeps -1 apart from every 32-bit key, 0 included. The hash ignores case but
// strcmp does not, and parsed tokens are upper case, so names meant to match them must be upper
// case in the table.
int64_t cKeyStringTable::Find(const char* name) const {
  if (!name) return -1;
  const uint32_t h = ELFHASH::BuildHash(name);
  for (unsigned int i = 0; i < mCount; ++i)
    if (mEntries[i].hash == h && std::strcmp(mEntries[i].name, name) == 0) return mEntries[i].key;
  return -1;
}

// A missing name and a real key of 0 both give 0; IsStringInTable tells them apart.
uint32_t cKeyStringTable::GetKey(const char* name) const {
  const int64_t k = Find(name);
  return k < 0 ? 0 : uint32_t(k);
}

bool cKeyStringTable::IsStringInTable(const char* name) const { return Find(name) >= 0; }

const char* cKeyStringTable::GetpString(uint32_t key) const {
  for (unsigned int i = 0; i < mCount; ++i)
    if (mEntries[i].key == key) return mEntries[i].name;
  return nullptr;
}

// The first pair with the key wins, and 0 also stands for a key that is absent.
uint32_t cKeyValueTable::GetValue(uint32_t key) const {
  for (unsigned int i = 0; i < mCount; ++i)
    if (mPairs[i].key == key) return mPairs[i].value;
  return 0;
}

// ---- Member writes ----------------------------------------------------------

namespace {
// Decimal integer as the file writes it; a malformed number gives what its
// leading digits say (0 without any) and a message.
int64_t ReadInt(const cPyrelArgsParser& args, unsigned int i) {
  const char* s = args.Arg(i);
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise be
  // reported against a good number.
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  // Covers no digits at all, trailing characters (12X yields 12 with a message) and overflow,
  // where strtoll returns its nearest limit.
  if (end == s || *end != 0 || errno == ERANGE)
    PyrelParseWarning(args, "%s: malformed number \"%s\"", args.Arg(0), s);
  return v;
}

float ReadFloat(const cPyrelArgsParser& args, unsigned int i) {
  const char* s = args.Arg(i);
  char* end = nullptr;
  const float v = std::strtof(s, &end);
  if (end == s || *end != 0) PyrelParseWarning(args, "%s: malformed number \"%s\"", args.Arg(0), s);
  return v;
}

// Copying bytes avoids any demand on alignment, since members are reached by raw byte offsets.
template <typename T>
void Store(void* at, T v) {
  std::memcpy(at, &v, sizeof v);
}
template <typename T>
T Load(const void* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Valid only when extra holds a name table; for flags it is a bit mask and for callbacks a
// callback object.
const cKeyStringTable* Names(const sPyrelMemberToken& t) {
  return reinterpret_cast<const cKeyStringTable*>(t.extra);
}
}  // namespace

cPyrelTokenTable::cPyrelTokenTable(sPyrelMemberToken* tokens) : mTokens(tokens) {
  // The list ends at a token of type 0, so a table without that terminator would be read past its
  // end.
  for (sPyrelMemberToken* t = tokens; t->type; ++t) t->hash = t->name ? ELFHASH::BuildHash(t->name) : 0;
}

const sPyrelMemberToken* cPyrelTokenTable::GetpToken(const char* name) const {
  if (!name) return nullptr;
  const uint32_t h = ELFHASH::BuildHash(name);
  for (const sPyrelMemberToken* t = mTokens; t->type; ++t)
    if (t->hash == h && t->name && EqualNoCase(t->name, name)) return t;
  return nullptr;
}

// Expects key, separator, then values from index 2; the separator itself is not checked. An
// unknown key leaves the object unchanged.
void cPyrelTokenTable::MemberBuild(cPyrelArgsParser& args, void* object,
                                   Vorn::Allocator::ITaggedAllocator* alloc) const {
  if (args.Count() < 3 || !object) return;
  const sPyrelMemberToken* t = GetpToken(args.Arg(0));
  if (!t) {
    PyrelParseWarning(args, "unknown key %s", args.Arg(0));
    return;
  }
  auto* at = static_cast<uint8_t*>(object) + t->offset;
  const unsigned n = args.Count();
  const bool named = t->extra && t->type != PYREL_MEMBER_FLAG && t->type != PYREL_MEMBER_CALLBACK;
  // With a name table the text must be one of its names, and an unknown name still stores 0 after
  // the message.
  auto value = [&]() -> int64_t {
    if (!named) return ReadInt(args, 2);
    const int64_t k = Names(*t)->Find(args.Arg(2));
    if (k < 0) PyrelParseWarning(args, "%s: unknown value %s", args.Arg(0), args.Arg(2));
    return k < 0 ? 0 : k;
  };
  switch (t->type) {
    case PYREL_MEMBER_U8:
    case PYREL_MEMBER_S8:
      // Signed and unsigned share the store because only the low bits are kept: -1 becomes 0xFF,
      // which an S8 reads back as -1, and 300 becomes 44.
      Store(at, uint8_t(value()));
      break;
    case PYREL_MEMBER_U16:
    case PYREL_MEMBER_S16:
      Store(at, uint16_t(value()));
      break;
    case PYREL_MEMBER_U32:
    case PYREL_MEMBER_S32:
      Store(at, uint32_t(value()));
      break;
    case PYREL_MEMBER_FP32:
      Store(at, ReadFloat(args, 2));
      break;
    case PYREL_MEMBER_CALLBACK:
      if (t->extra) reinterpret_cast<cPyrelMemberCallback*>(t->extra)->Build(args, object, at);
      break;
    case PYREL_MEMBER_FLAG: {
      uint32_t w = Load<uint32_t>(at);
      const uint32_t mask = uint32_t(t->extra);
      // Changes only the masked bits, so several flag keys can share one word.
      w = ReadInt(args, 2) != 0 ? (w | mask) : (w & ~mask);
      Store(at, w);
      break;
    }
    case PYREL_MEMBER_HASH:
      Store(at, ELFHASH::BuildHash(args.Arg(2)));
      break;
    case PYREL_MEMBER_RGBA:
      // Key, separator and four channels make six tokens; with fewer the colour keeps its earlier
      // value.
      if (n >= 6)
        Store(at, cColour8(unsigned(ReadInt(args, 2)), unsigned(ReadInt(args, 3)), unsigned(ReadInt(args, 4)),
                           unsigned(ReadInt(args, 5)))
                      .rgba);
      break;
    case PYREL_MEMBER_MATRIX:
      // Sixteen values follow the first two tokens, hence 18; a shorter line changes nothing.
      if (n >= 18)
        for (unsigned i = 0; i < 16; ++i) Store(at + 4 * i, ReadFloat(args, 2 + i));
      break;
    case PYREL_MEMBER_QUAT:
      if (n >= 6)
        for (unsigned i = 0; i < 4; ++i) Store(at + 4 * i, ReadFloat(args, 2 + i));
      break;
    case PYREL_MEMBER_VECTOR:
      if (n >= 5) {
        for (unsigned i = 0; i < 3; ++i) Store(at + 4 * i, ReadFloat(args, 2 + i));
        // The fourth component is optional and becomes 0 when left out.
        Store(at + 12, n >= 6 ? ReadFloat(args, 5) : 0.0f);
      }
      break;
    case PYREL_MEMBER_STRING:
      // alloc only switches the copy on; the memory comes from PyrelSmallAlloc. The stored text is
      // the upper-cased token.
      if (alloc) {
        const char* s = args.Arg(2);
        const std::size_t len = std::strlen(s);
        auto* copy = static_cast<char*>(PyrelSmallAlloc::Alloc(unsigned(len + 1)));
        // Leaving before the old text is released keeps the member's earlier value intact.
        if (!copy) {
          PyrelParseWarning(args, "%s: no room for the text", args.Arg(0));
          break;
        }
        std::memcpy(copy, s, len + 1);
        // A key given twice replaces its text; the earlier copy goes back.
        PyrelSmallAlloc::DeAlloc(Load<char*>(at));
        // The member's previous pointer was just handed to DeAlloc, so string members must be set
        // to null before the first build.
        Store(at, copy);
      }
      break;
    default:
      break;
  }
}

void cPyrelTokenTable::MemberFree(void* object, Vorn::Allocator::ITaggedAllocator* alloc) const {
  if (!object || !alloc) return;
  for (const sPyrelMemberToken* t = mTokens; t->type; ++t) {
    if (t->type != PYREL_MEMBER_STRING) continue;
    auto* at = static_cast<uint8_t*>(object) + t->offset;
    PyrelSmallAlloc::DeAlloc(Load<char*>(at));
    // Clearing the pointer keeps a later build or free from releasing the same text again.
    Store<char*>(at, nullptr);
  }
}

// ---- Member arithmetic -------------------------------------------------------

namespace {
enum class Op { kLerp, kAdd, kMul };

template <typename T>
void IntOp(Op op, const void* a, const void* b, void* out, float f) {
  const T va = Load<T>(a);
  T r;
  // For a U8 going from 200 to 100 at f = 0.5 the difference is -100, so the result is 200 - 50 =
  // 150. A U32 from 0xFFFFFFFE to 2 has a wrapped difference of 4 and takes the short way through
  // 0.
  if (op == Op::kLerp) {
    // The difference as a signed number, wrapped to the member's width.
    const int64_t diff = sizeof(T) == 4 ? int64_t(int32_t(uint32_t(Load<T>(b)) - uint32_t(va)))
                                        : int64_t(Load<T>(b)) - int64_t(va);
    r = T(int64_t(va) + PyrelTrunc(f * float(diff)));
  } else if (op == Op::kAdd) {
    // Sums wrap rather than saturate: 200 + 100 in a U8 gives 44.
    r = T(int64_t(va) + int64_t(Load<T>(b)));
  } else {
    // Goes through float, so 32-bit values above 2^24 can lose their low bits.
    r = T(PyrelTrunc(float(va) * f));
  }
  Store(out, r);
}

void FloatOp(Op op, const float* a, const float* b, float* out, int n, float f) {
  for (int i = 0; i < n; ++i) {
    float v = a[i];
    // f is not clamped: 2 to 6 at 0.25 gives 3, while an f above 1 runs past b.
    if (op == Op::kLerp) v = a[i] + f * (b[i] - a[i]);
    else if (op == Op::kAdd) v = a[i] + b[i];
    else v = a[i] * f;
    Store(out + i, v);
  }
}

void Apply(const sPyrelMemberToken& t, Op op, const void* a, const void* b, void* out, float f) {
  const uint32_t off = t.offset;
  const auto* pa = static_cast<const uint8_t*>(a) + off;
  // Scaling passes no b; pointing pb at a keeps the loads below valid although the value goes
  // unused.
  const auto* pb = b ? static_cast<const uint8_t*>(b) + off : pa;
  auto* po = static_cast<uint8_t*>(out) + off;
  // Float members are loaded in full before anything is written, so out may be the same object as
  // a or b.
  float fa[16], fb[16], fo[16];
  auto loadf = [](const uint8_t* p, float* v, int n) { std::memcpy(v, p, 4u * unsigned(n)); };
  switch (t.type) {
    case PYREL_MEMBER_U8: IntOp<uint8_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_S8: IntOp<int8_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_U16: IntOp<uint16_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_S16: IntOp<int16_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_U32: IntOp<uint32_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_S32: IntOp<int32_t>(op, pa, pb, po, f); return;
    case PYREL_MEMBER_RGBA:
      // Each channel is handled as its own byte, so an overflow wraps inside that channel and does
      // not carry into the next.
      for (int i = 0; i < 4; ++i) IntOp<uint8_t>(op, pa + i, pb + i, po + i, f);
      return;
    case PYREL_MEMBER_FP32:
    case PYREL_MEMBER_VECTOR:
    case PYREL_MEMBER_QUAT:
    case PYREL_MEMBER_MATRIX: {
      const int n = t.type == PYREL_MEMBER_FP32 ? 1 : t.type == PYREL_MEMBER_MATRIX ? 16 : 4;
      loadf(pa, fa, n);
      loadf(pb, fb, n);
      // Only blending treats a quaternion as a rotation; adding and scaling work on its four
      // components.
      if (op == Op::kLerp && t.type == PYREL_MEMBER_QUAT) {
        cQuat qa, qb, q;
        qa.Set(fa[0], fa[1], fa[2], fa[3]);
        qb.Set(fb[0], fb[1], fb[2], fb[3]);
        q.Slerp(qa, qb, f);
        const float v[4] = {q.x, q.y, q.z, q.w};
        std::memcpy(po, v, 16);
        return;
      }
      if (op == Op::kLerp && t.type == PYREL_MEMBER_MATRIX) {
        cMatrix ma, mb, m;
        std::memcpy(&ma, fa, 64);
        std::memcpy(&mb, fb, 64);
        // The result is rebuilt from the blended quaternion alone, so only the rotation of a and b
        // takes part.
        cQuat qa, qb, q;
        qa.FromMatrix(ma);
        qb.FromMatrix(mb);
        q.Slerp(qa, qb, f);
        q.ToMatrix(m);
        std::memcpy(po, &m, 64);
        return;
      }
      // A vector's blend leaves the result's w as it was.
      const int count = (op == Op::kLerp && t.type == PYREL_MEMBER_VECTOR) ? 3 : n;
      FloatOp(op, fa, fb, fo, count, f);
      std::memcpy(po, fo, 4u * unsigned(count));
      return;
    }
    case PYREL_MEMBER_CALLBACK:
      // The callback receives the whole objects, not the member's address. Adding and scaling
      // leave a callback member of out as it was.
      if (op == Op::kLerp && t.extra) reinterpret_cast<cPyrelMemberCallback*>(t.extra)->Lerp(a, b, out, f);
      return;
    default:
      // Flags, hashes and strings cannot be mixed, so a's value is taken for every operation. For
      // a string that copies the pointer, not the text: a and out then share it, and only one of
      // them may go through MemberFree.
      if (po != pa) std::memmove(po, pa, gPyrelMemberTypeSizes[t.type < PYREL_MEMBER_TYPE_COUNT ? t.type : 0]);
      return;
  }
}
}  // namespace

void sPyrelMemberToken::Lerp(const void* a, const void* b, float t, void* out) const {
  if (a && b && out) Apply(*this, Op::kLerp, a, b, out, t);
}
void sPyrelMemberToken::Add(const void* a, const void* b, void* out) const {
  if (a && b && out) Apply(*this, Op::kAdd, a, b, out, 0);
}
void sPyrelMemberToken::Mul(const void* a, void* out, float f) const {
  if (a && out) Apply(*this, Op::kMul, a, nullptr, out, f);
}

// Visits only members that have a token; anything else in out keeps its value.
void cPyrelTokenTable::Lerp(const void* a, const void* b, float t, void* out) const {
  if (!a || !b || !out) return;
  for (const sPyrelMemberToken* k = mTokens; k->type; ++k) k->Lerp(a, b, t, out);
}
void cPyrelTokenTable::Add(const void* a, const void* b, void* out) const {
  if (!a || !b || !out) return;
  for (const sPyrelMemberToken* k = mTokens; k->type; ++k) k->Add(a, b, out);
}
void cPyrelTokenTable::Mul(const void* a, void* out, float f) const {
  if (!a || !out) return;
  for (const sPyrelMemberToken* k = mTokens; k->type; ++k) k->Mul(a, out, f);
}

// Key times must ascend. With keys at 0, 2 and 4 and time 3, k is 1 and u is (3 - 2) / (4 - 2) =
// 0.5. The token adds its own offset to values and out alike.
void sPyrelChannel::Evaluate(float time, unsigned char* out) const {
  if (!token || !values || keyCount == 0 || !out) return;
  unsigned int k = 0;
  for (unsigned int i = 0; i < keyCount; ++i)
    if (times[i] <= time) k = i;
  const unsigned int k1 = k + 1 < keyCount ? k + 1 : k;
  const float t0 = times[k], t1 = times[k1];
  // From the last key on, k1 equals k, and u = 0 holds that key's value instead of dividing by
  // zero.
  const float u = t1 == t0 ? 0.0f : (time - t0) / (t1 - t0);
  token->Lerp(values + std::size_t(k) * valueStride, values + std::size_t(k1) * valueStride, u, out);
}
