// The text mechanics every section of an effect text shares: the tokeniser (one
// line as an argument list), section heads and braces, the case-folded hash, the
// key tables, and the member tokens through which key lines write the fields of
// library structures and through which structures are blended.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vorn::Allocator {
class ITaggedAllocator;
}

// ELF symbol hash over the bytes (as signed values), 'A' to 'Z' taken as 'a' to
// 'z', stopping at the terminator or before the first byte equal to stop.
struct ELFHASH {
  static uint32_t BuildHash(const char* s, char stop = 0);
};

enum ePyrelMemberType : uint32_t {
  PYREL_MEMBER_NONE = 0,
  PYREL_MEMBER_U8 = 1,
  PYREL_MEMBER_S8 = 2,
  PYREL_MEMBER_U16 = 3,
  PYREL_MEMBER_S16 = 4,
  PYREL_MEMBER_U32 = 5,
  PYREL_MEMBER_S32 = 6,
  PYREL_MEMBER_FP32 = 7,
  PYREL_MEMBER_CALLBACK = 8,
  PYREL_MEMBER_FLAG = 9,
  PYREL_MEMBER_HASH = 10,
  PYREL_MEMBER_RGBA = 11,
  PYREL_MEMBER_MATRIX = 12,
  PYREL_MEMBER_QUAT = 13,
  PYREL_MEMBER_STRING = 14,
  PYREL_MEMBER_VECTOR = 15,
  PYREL_MEMBER_TYPE_COUNT = 16,
};
extern const char* const gPyrelMemberTypeNameStrings[PYREL_MEMBER_TYPE_COUNT];
// Bytes of each member type; STRING and CALLBACK members hold a native pointer.
extern const unsigned int gPyrelMemberTypeSizes[PYREL_MEMBER_TYPE_COUNT];

// One line as tokens: at most 32, all in one 256-byte buffer, every character
// upper case. Characters that do not fit the buffer are dropped.
class cPyrelArgsParser {
 public:
  static constexpr unsigned kMaxArgs = 32;
  static constexpr unsigned kBufferSize = 256;

  // Tokenises the line at pos; returns the position after its line end.
  unsigned int BuildArgs(const char* text, unsigned int pos, unsigned int len);
  // '<' keyword word '=' value '>' and possibly more.
  bool IsChunkHeader() const;
  // Reads lines from pos to the "}" closing the first "{"; the position after it.
  unsigned int ChunkSkip(const char* text, unsigned int pos, unsigned int len);
  // Heads with this keyword (any depth, without regard to case) up to that "}".
  static unsigned int GetChunkCount(const char* text, unsigned int pos, unsigned int len,
                                    const char* keyword);

  unsigned int Count() const { return mCount; }
  const char* Arg(unsigned int i) const { return i < mCount ? mArgs[i] : ""; }
  bool Empty() const { return mCount == 0; }
  bool FirstIs(char c) const { return mCount > 0 && mArgs[0][0] == c; }
  // For messages: the line number (from 1) of the last line read.
  unsigned int LineNumber() const;

 private:
  void ArgCreate();
  void ArgAppend(char c);
  void ArgEnd();

  unsigned int mCount = 0;
  unsigned int mUsed = 0;
  char mBuffer[kBufferSize] = {};
  char* mArgs[kMaxArgs] = {};
  bool mOpen = false;
  const char* mText = nullptr;
  unsigned int mLinePos = 0;
};

// Names for the values of a member, with their hashes.
class cKeyStringTable {
 public:
  struct Entry {
    uint32_t key;
    const char* name;
    uint32_t hash;
  };
  cKeyStringTable(unsigned int count, Entry* entries);
  // Exact (case-sensitive) match; 0 for a null name or no match.
  uint32_t GetKey(const char* name) const;
  const char* GetpString(uint32_t key) const;
  bool IsStringInTable(const char* name) const;
  // The key, or -1 when the name is not in the table.
  int64_t Find(const char* name) const;

 private:
  unsigned int mCount;
  Entry* mEntries;
};

class cKeyValueTable {
 public:
  struct Pair {
    uint32_t key;
    uint32_t value;
  };
  cKeyValueTable(unsigned int count, const Pair* pairs) : mCount(count), mPairs(pairs) {}
  uint32_t GetValue(uint32_t key) const;

 private:
  unsigned int mCount;
  const Pair* mPairs;
};

// A member of type CALLBACK writes and blends itself.
class cPyrelMemberCallback {
 public:
  virtual void Build(cPyrelArgsParser& args, void* object, void* member) = 0;
  virtual void Lerp(const void* a, const void* b, void* out, float t) = 0;

 protected:
  ~cPyrelMemberCallback() = default;
};

// One bindable field: its type, the value names (or mask or callback), its
// offset in the structure, its key and the key's hash.
struct sPyrelMemberToken {
  uint32_t type;
  uintptr_t extra;  // FLAG: mask; integer and HASH types: cKeyStringTable*; CALLBACK: callback
  uint32_t offset;
  const char* name;
  uint32_t hash;

  void Lerp(const void* a, const void* b, float t, void* out) const;
  void Add(const void* a, const void* b, void* out) const;
  void Mul(const void* a, void* out, float f) const;
};

// A zero-terminated array of member tokens; the constructor fills the hashes.
class cPyrelTokenTable {
 public:
  explicit cPyrelTokenTable(sPyrelMemberToken* tokens);
  const sPyrelMemberToken* GetpToken(const char* name) const;
  const sPyrelMemberToken* First() const { return mTokens[0].type ? mTokens : nullptr; }
  // Writes one key line into object; STRING members only with an allocator.
  void MemberBuild(cPyrelArgsParser& args, void* object, Vorn::Allocator::ITaggedAllocator* alloc) const;
  // Frees and clears every STRING member.
  void MemberFree(void* object, Vorn::Allocator::ITaggedAllocator* alloc) const;
  void Lerp(const void* a, const void* b, float t, void* out) const;
  void Add(const void* a, const void* b, void* out) const;
  void Mul(const void* a, void* out, float f) const;

 private:
  sPyrelMemberToken* mTokens;
};

// A keyed channel of one member: key times and key values.
struct sPyrelChannel {
  const sPyrelMemberToken* token = nullptr;
  unsigned int keyCount = 0;
  const float* times = nullptr;
  const uint8_t* values = nullptr;  // keyCount values, each the member's size, laid at its offset
  unsigned int valueStride = 0;     // bytes from one key's structure to the next

  void Evaluate(float time, unsigned char* out) const;
};

// Where parse messages say they come from (the file being loaded), or null.
void PyrelSetSourceName(const char* name);
const char* PyrelSourceName();
// "name:line: message" on the print channel.
void PyrelParseWarning(const cPyrelArgsParser& args, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
