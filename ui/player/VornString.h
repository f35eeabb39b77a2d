// The player's string: one pointer to a shared, counted data block that caches a
// 16-bit case-insensitive hash of its text. Copies share the block; a change makes
// it private first. Blocks come from the player's small-block pool. Texts are
// bounded by the 16-bit length field: an edit that would pass 65535 bytes is
// refused and leaves the string as it was.
#pragma once

#include <cstdarg>
#include <cstdint>

struct VizoUserFunctions;

class VornStringC {
 public:
  struct StringDataC {
    uint16_t refCount;
    uint16_t length;
    uint16_t capacity;
    uint16_t hash;  // 0: not computed yet
    char* Text() { return reinterpret_cast<char*>(this) + kHeaderBytes; }
    const char* Text() const { return reinterpret_cast<const char*>(this) + kHeaderBytes; }
  };
  // A block that lives outside the pool (the predefined names): never counted.
  struct StaticStringHelperT {
    StringDataC header;
    char text[256];
  };
  enum EmptyString { kEmpty };
  static constexpr unsigned kHeaderBytes = 8;
  static constexpr unsigned kMaxLength = 0xFFFF;

  VornStringC() : mpData(EmptyData()) {}
  explicit VornStringC(EmptyString) : mpData(EmptyData()) {}
  explicit VornStringC(unsigned n);
  VornStringC(unsigned fill, unsigned n);
  VornStringC(const char* text) : mpData(EmptyData()) { InitFromBuffer(text); }
  // A block shared by this many holders would soon wrap its 16-bit count, so
  // the next holder gets a copy of its own instead.
  static constexpr uint16_t kShareLimit = 0xFFFE;
  // In line where the block is shared as it is (operator= decides the rest).
  VornStringC(const VornStringC& other) : mpData(EmptyData()) {
    if (other.mpData->refCount < kShareLimit && other.mpData != EmptyData()) {
      mpData = other.mpData;
      ++mpData->refCount;
      return;
    }
    *this = other;
  }
  // The empty text is never counted: most scratch strings go without a call,
  // and so does a block someone else holds too (any block's count above 1 only
  // counts down).
  ~VornStringC() {
    if (mpData == EmptyData()) return;
    if (mpData != nullptr && mpData->refCount > 1) {
      --mpData->refCount;
      return;
    }
    DecreaseInternalRefCount(mpData);
  }

  VornStringC& operator=(const VornStringC& other);
  VornStringC& operator=(StaticStringHelperT& block);
  void InitFromBuffer(const char* text);

  const char* c_str() const { return mpData->Text(); }
  unsigned GetLength() const { return mpData->length; }
  unsigned GetCapacity() const { return mpData->capacity; }
  bool IsEmpty() const { return mpData->length == 0; }
  StringDataC* GetData() const { return mpData; }
  char operator[](unsigned i) const { return mpData->Text()[i]; }

  void IncreaseInternalRefCount() const;
  static void DecreaseInternalRefCount(StringDataC* block);
  // A string sharing a block (one more count on it).
  static VornStringC Share(StringDataC* block);
  static StringDataC* EmptyData() { return &s_EmptyInternalData.header; }

  bool operator==(const VornStringC& other) const;
  bool operator!=(const VornStringC& other) const { return !(*this == other); }
  bool EqualNoCase(const VornStringC& other) const;
  // Computes both cached hashes first when they are not there yet.
  bool EqualNoCaseHash(const VornStringC& other) const;
  static uint16_t CalculateHashValue(const char* text);
  uint16_t UpdateHashValue() const;

  VornStringC& operator+=(const VornStringC& other);
  VornStringC& operator+=(const char* text);
  void Append(const char* text, unsigned max);
  void ReserveSize(unsigned n);
  bool IsEnoughSize(unsigned n) const { return n < mpData->capacity; }
  void Duplicate(const VornStringC& other);
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void vsFormat(const char* fmt, va_list args);
  // Format("%d", n) without the C library's formatter: the same text in the same block.
  void FormatInteger(int n);
  void Delete(int start, int count);
  void Clear();
  // Length 0; a private block keeps its storage for the next text.
  void EmptyKeepBuffer();
  // Points at the empty block without releasing the current one (for holders of
  // static blocks, which are never counted).
  void ForgetData() { mpData = EmptyData(); }
  // Static blocks (the predefined names) lie in [lo, hi): never returned to the pool.
  static void SetStaticBlockRange(const void* lo, const void* hi);
  VornStringC Left(int n) const;
  VornStringC Mid(int start) const;
  VornStringC Mid(int start, int n) const;
  void MakeLower();
  void TrimRight(const char* set);
  bool EndWithRemove(const char* tail);
  bool EndWithRemoveIgnoreCase(const char* tail);
  int Find(const char* pattern, int start) const;
  int Find(char c, int start) const;
  // The one editing primitive; false (string unchanged) when newLength is too long
  // or the pool has no block.
  bool ChangeBuffer(unsigned newLength, unsigned from, unsigned keep, bool terminate, unsigned length);

  // UTF-8: characters are code points, offsets count characters. Decoding never
  // reads past the terminator, whatever the lead byte claims.
  static int UTF8_GetCharacterSize(const char* p);
  static int UTF8_GetCharacterSize(int cp);
  static const char* UTF8_ReadCharacter(const char* p, int* cp);
  static int UTF8_GetCharacter(const char* p);
  static int UTF8_SetCharacter(char* buffer, int cp);  // bytes written (1-4)
  void UTF8_SetOneCharacter(int cp);
  void UTF8_Initialize(int cp);
  static const char* UTF8_GetBuffer(const char* text, int n);
  const char* UTF8_GetBuffer(int n) const { return UTF8_GetBuffer(c_str(), n); }
  static int UTF8_GetSize(const char* text);
  int UTF8_Size() const { return UTF8_GetSize(c_str()); }
  VornStringC UTF8_Mid(int start) const;
  VornStringC UTF8_Mid(int start, int n) const;
  void UTF8_Append(const char* text, int n);
  int UTF8_Find(const char* pattern, int start) const;
  void UTF8_MakeLower();
  void UTF8_MakeUpper();

  static const VizoUserFunctions* sVizoCallbacks;

 private:
  static StringDataC* NewBlock(unsigned n);
  void UTF8_MapCase(bool upper);

  StringDataC* mpData;
  // The one empty block: never counted, never freed, its hash stays 0.
  struct EmptyBlockT {
    StringDataC header;
    char text[8];
  };
  static EmptyBlockT s_EmptyInternalData;
};

VornStringC operator+(const char* text, const VornStringC& s);
