/*
 * Builds, edits, compares and decodes text held in counted blocks. NewBlock takes memory from the
 * pool and DecreaseInternalRefCount gives it back, so the two must agree on a block's size. Edits
 * such as Append, += and the formatters first ask ChangeBuffer for a private block with room and a
 * cleared hash, then write their bytes into it; Delete and UTF8_MapCase build a second string and
 * assign it. The UTF-8 methods turn character offsets into byte pointers and hand those to the
 * byte methods. Counts and cached hashes are plain integers without a lock, so threads sharing a
 * block need outside synchronisation.
 */
#include "ui/player/VornString.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ui/player/VeskaPoolManager.h"

// Recognised by address rather than by its count, so every path that counts, frees or caches a
// hash has to compare with EmptyData() first.
VornStringC::EmptyBlockT VornStringC::s_EmptyInternalData = {{0, 0, 0, 0}, {0}};
const VizoUserFunctions* VornStringC::sVizoCallbacks = nullptr;

namespace {
// While both ends are null no address falls inside the range, and every block other than the empty
// one is treated as pool memory.
const void* gStaticLo = nullptr;
const void* gStaticHi = nullptr;
}  // namespace

// Has to run before the last holder of a static block lets go: outside the range, a count reaching
// 0 sends the block to the pool.
void VornStringC::SetStaticBlockRange(const void* lo, const void* hi) {
  gStaticLo = lo;
  gStaticHi = hi;
}

namespace {

// Case-insensitive compare over ASCII letters, as the C library does it.
int NoCaseCompare(const char* a, const char* b) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF. Equal texts leave the loop at their common terminator with 0.
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Header of 8, the capacity and one terminator byte. This must give back exactly the size NewBlock
// allocated.
unsigned BlockBytes(unsigned capacity) { return capacity + 9; }

}  // namespace

// Returns an empty block with a count of 1 that belongs to the caller, or null when n is too
// large, there is no pool, or the pool has nothing to give.
VornStringC::StringDataC* VornStringC::NewBlock(unsigned n) {
  if (n > kMaxLength || gpNonGCPoolManager == nullptr) return nullptr;
  // Rounds n + 9 up to a multiple of 4, and the slack becomes capacity: n = 5 gives 16 bytes and
  // capacity 7. The largest n, 65535, gives 65544 bytes and capacity 65535, so the clamp below
  // never makes BlockBytes differ from the allocated size.
  const unsigned bytes = (n + 12) & ~3u;
  StringDataC* b = static_cast<StringDataC*>(gpNonGCPoolManager->Allocate(bytes));
  if (b == nullptr) return nullptr;
  b->refCount = 1;
  b->length = 0;
  b->capacity = static_cast<uint16_t>(bytes - 9 > kMaxLength ? kMaxLength : bytes - 9);
  b->hash = 0;
  b->Text()[0] = 0;
  return b;
}

// Reserves room only; the length stays 0. If no block is available the string is simply empty with
// capacity 0, so check GetCapacity rather than assume n.
VornStringC::VornStringC(unsigned n) : mpData(EmptyData()) {
  if (n == 0) return;
  if (StringDataC* b = NewBlock(n)) mpData = b;
}

VornStringC::VornStringC(unsigned fill, unsigned n) : mpData(EmptyData()) {
  if (n == 0) return;
  if (StringDataC* b = NewBlock(n)) {
    // Only the low byte of fill is used, repeated n times.
    std::memset(b->Text(), static_cast<int>(fill & 0xFF), n);
    b->Text()[n] = 0;
    b->length = static_cast<uint16_t>(n);
    mpData = b;
  }
}

VornStringC& VornStringC::operator=(const VornStringC& other) {
  if (other.mpData == mpData) return *this;
  // One more holder would bring the 16-bit count close to wrapping, so this string takes a private
  // copy. If that copy can't be allocated, the old text stays.
  if (other.mpData->refCount >= kShareLimit) {
    Duplicate(other);
    return *this;
  }
  other.IncreaseInternalRefCount();
  DecreaseInternalRefCount(mpData);
  mpData = other.mpData;
  return *this;
}

// Adds no count for this holder. Release depends on the block lying in the registered static
// range, where the count is held at 1 or above.
VornStringC& VornStringC::operator=(StaticStringHelperT& block) {
  DecreaseInternalRefCount(mpData);
  mpData = &block.header;
  return *this;
}

// The new block is filled before the old one is released, so text may point into this string. A
// null, empty or overlong text, or a failed allocation, leaves the string empty, unlike the edits,
// which keep the old text.
void VornStringC::InitFromBuffer(const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  StringDataC* b = (n == 0 || n > kMaxLength) ? nullptr : NewBlock(static_cast<unsigned>(n));
  if (b != nullptr) {
    std::memcpy(b->Text(), text, n + 1);
    b->length = static_cast<uint16_t>(n);
  }
  DecreaseInternalRefCount(mpData);
  mpData = b != nullptr ? b : EmptyData();
}

VornStringC VornStringC::Share(StringDataC* block) {
  VornStringC s;
  if (block == nullptr || block == EmptyData()) return s;
  if (block->refCount >= kShareLimit) {
    // At the limit the caller gets a copy of the text, so the result doesn't always point at the
    // block passed in.
    s.InitFromBuffer(block->Text());
    return s;
  }
  ++block->refCount;
  s.mpData = block;
  return s;
}

void VornStringC::IncreaseInternalRefCount() const {
  if (mpData != EmptyData()) ++mpData->refCount;
}

void VornStringC::DecreaseInternalRefCount(StringDataC* block) {
  if (block == nullptr || block == EmptyData()) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  if (at >= reinterpret_cast<uintptr_t>(gStaticLo) && at < reinterpret_cast<uintptr_t>(gStaticHi)) {
    // Stops at 1, so a static block never reaches the deallocation below however often it is
    // released.
    if (block->refCount > 1) --block->refCount;
    return;
  }
  if (--block->refCount == 0 && gpNonGCPoolManager != nullptr) {
    gpNonGCPoolManager->Deallocate(block, BlockBytes(block->capacity));
  }
}

bool VornStringC::operator==(const VornStringC& other) const {
  if (mpData->length != other.mpData->length) return false;
  // Compares by stored length, so zero bytes inside the text count too; the case-insensitive
  // compares stop at the first one.
  return mpData == other.mpData || std::memcmp(c_str(), other.c_str(), mpData->length) == 0;
}

bool VornStringC::EqualNoCase(const VornStringC& other) const {
  if (mpData->length != other.mpData->length) return false;
  return mpData == other.mpData || NoCaseCompare(c_str(), other.c_str()) == 0;
}

bool VornStringC::EqualNoCaseHash(const VornStringC& other) const {
  if (mpData == other.mpData) return true;
  // Different hashes settle the answer cheaply. Equal ones prove nothing, since 16 bits collide,
  // so length and text are still compared.
  if (UpdateHashValue() != other.UpdateHashValue()) return false;
  return mpData->length == other.mpData->length && NoCaseCompare(c_str(), other.c_str()) == 0;
}

uint16_t VornStringC::CalculateHashValue(const char* text) {
  uint32_t h = 0x811C9DC5u;
  for (const char* p = text; *p != 0; ++p) {
    // Bytes from 0x80 up are sign-extended before the xor: 0xE9 enters as 0xFFFFFFE9. Reading them
    // as unsigned would change the hash of every text that has them.
    int32_t v = static_cast<int8_t>(*p);
    if (v >= 'A' && v <= 'Z') v += 32;
    h = (h ^ static_cast<uint32_t>(v)) * 0x01000193u;
  }
  const uint16_t r = static_cast<uint16_t>(h & 0xFFFF);
  // 0 marks a hash not yet computed, so a text that really hashes to 0 gets a fixed substitute;
  // otherwise it would be recomputed on each call.
  return r == 0 ? 0x4567 : r;
}

// Writes the cache from a const method, which suits all holders because they share the same text.
// Any code that alters a block in place must reset the hash to 0.
uint16_t VornStringC::UpdateHashValue() const {
  if (mpData->hash != 0) return mpData->hash;
  const uint16_t h = CalculateHashValue(c_str());
  if (mpData != EmptyData()) mpData->hash = h;
  return h;
}

// On success the string has room for newLength bytes, and the keep bytes that began at from now
// sit at the front. The caller must pass a range inside the old text with keep no larger than
// newLength, as neither is checked. Each false return comes before anything is changed.
bool VornStringC::ChangeBuffer(unsigned newLength, unsigned from, unsigned keep, bool terminate, unsigned length) {
  if (newLength > kMaxLength || length > newLength) return false;
  if (newLength == 0) {
    DecreaseInternalRefCount(mpData);
    mpData = EmptyData();
    return true;
  }
  // A shared block can't be edited in place because the other holders would see the change.
  if (mpData->refCount > 1 || mpData == EmptyData() || mpData->capacity < newLength) {
    // An eighth of headroom spares repeated appends a reallocation each time: 80 asks for 90,
    // which NewBlock rounds to capacity 91.
    const unsigned grown = newLength + newLength / 8;
    StringDataC* b = NewBlock(grown > kMaxLength ? kMaxLength : grown);
    if (b == nullptr) return false;
    if (keep > 0) std::memcpy(b->Text(), mpData->Text() + from, keep);
    DecreaseInternalRefCount(mpData);
    mpData = b;
  } else if (keep > 0 && from > 0) {
    // Source and destination may overlap within the one block, hence memmove.
    std::memmove(mpData->Text(), mpData->Text() + from, keep);
  }
  mpData->length = static_cast<uint16_t>(length);
  mpData->hash = 0;
  // Without terminate the caller must write the zero at length itself, since c_str() users rely on
  // it.
  if (terminate) mpData->Text()[length] = 0;
  return true;
}

VornStringC& VornStringC::operator+=(const VornStringC& other) {
  if (other.IsEmpty()) return *this;
  // Shares the other block instead of copying its bytes.
  if (IsEmpty()) return *this = other;
  const VornStringC keep(other);  // survives a change of our own block
  const unsigned old = GetLength();
  const unsigned n = old + keep.GetLength();
  // For s += s, keep raises the count to 2, so ChangeBuffer builds a new block and the old text
  // remains readable for the copy.
  if (ChangeBuffer(n, 0, old, false, n)) {
    std::memcpy(mpData->Text() + old, keep.c_str(), keep.GetLength() + 1);
  }
  return *this;
}

VornStringC& VornStringC::operator+=(const char* text) {
  if (text == nullptr || *text == 0) return *this;
  // One more than the limit, so an overlong text measures as too long and is refused whole instead
  // of being cut to 65535 bytes.
  Append(text, kMaxLength + 1);
  return *this;
}

// Adds up to max bytes and stops early at a terminator, so text needs no terminator within max.
// Nothing is added when the total would pass the limit.
void VornStringC::Append(const char* text, unsigned max) {
  if (text == nullptr) return;
  const size_t add = strnlen(text, max);
  if (add == 0) return;
  const unsigned old = GetLength();
  if (old + add > kMaxLength) return;
  // The text may lie inside our own block, which the change can free.
  const char* own = c_str();
  if (text >= own && text <= own + mpData->capacity) {
    // Neither nested call comes back here, because each reads from a block other than the one it
    // appends to.
    VornStringC copy;
    copy.Append(text, static_cast<unsigned>(add));
    Append(copy.c_str(), static_cast<unsigned>(add));
    return;
  }
  const unsigned n = old + static_cast<unsigned>(add);
  if (!ChangeBuffer(n, 0, old, false, n)) return;
  std::memcpy(mpData->Text() + old, text, add);
  mpData->Text()[n] = 0;
}

// Also cuts: reserving 4 for "abcdef" leaves "abcd". It allocates for n without ChangeBuffer's
// headroom, and a failure leaves text and capacity as they were.
void VornStringC::ReserveSize(unsigned n) {
  const unsigned keep = GetLength() < n ? GetLength() : n;
  if (n == 0) {
    Clear();
    return;
  }
  if (mpData->refCount > 1 || mpData == EmptyData() || mpData->capacity < n) {
    if (n > kMaxLength) return;
    StringDataC* b = NewBlock(n);
    if (b == nullptr) return;
    std::memcpy(b->Text(), c_str(), keep);
    b->Text()[keep] = 0;
    b->length = static_cast<uint16_t>(keep);
    DecreaseInternalRefCount(mpData);
    mpData = b;
  } else {
    mpData->length = static_cast<uint16_t>(keep);
    mpData->Text()[keep] = 0;
    mpData->hash = 0;
  }
}

void VornStringC::Duplicate(const VornStringC& other) {
  if (other.IsEmpty()) {
    Clear();
    return;
  }
  StringDataC* b = NewBlock(other.GetLength());
  if (b == nullptr) return;
  std::memcpy(b->Text(), other.c_str(), other.GetLength() + 1);
  b->length = static_cast<uint16_t>(other.GetLength());
  // The same text has the same hash, so a cached value carries over.
  b->hash = other.mpData->hash;
  DecreaseInternalRefCount(mpData);
  mpData = b;
}

void VornStringC::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vsFormat(fmt, args);
  va_end(args);
}

void VornStringC::vsFormat(const char* fmt, va_list args) {
  // A va_list can be walked only once, and the text is formatted twice: first to measure, then to
  // write.
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  // A format error or an overlong result keeps the old text.
  if (n < 0 || static_cast<unsigned>(n) > kMaxLength) return;
  if (n == 0) {
    Clear();
    return;
  }
  if (!ChangeBuffer(static_cast<unsigned>(n), 0, 0, true, static_cast<unsigned>(n))) return;
  std::vsnprintf(mpData->Text(), static_cast<size_t>(n) + 1, fmt, args);
}

void VornStringC::FormatInteger(int n) {
  char digits[11];  // 2147483648 and its sign, written backwards
  unsigned length = 0;
  // Negating in unsigned arithmetic handles the lowest int, whose magnitude 2147483648 doesn't fit
  // in an int.
  uint32_t u = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // Runs at least once so that 0 gives "0". For -120 the buffer fills as 0, 2, 1, minus and is
  // reversed below.
  do {
    digits[length++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) digits[length++] = '-';
  if (!ChangeBuffer(length, 0, 0, true, length)) return;
  char* const text = mpData->Text();
  for (unsigned i = 0; i < length; ++i) text[i] = digits[length - 1 - i];
}

void VornStringC::Delete(int start, int count) {
  const int len = static_cast<int>(GetLength());
  // A count of zero or less, or a range ending at or before the first byte, empties the whole
  // string.
  if (count <= 0 || start + count <= 0) {
    Clear();
    return;
  }
  // The end is worked out before start is raised to 0, so the part of the range before the text
  // uses up count: start -1 and count 3 on "abcdef" leave "cdef".
  const int end = start + count > len ? len : start + count;
  if (start < 0) start = 0;
  if (start >= len) return;
  VornStringC out;
  out.Append(c_str(), static_cast<unsigned>(start));
  out += c_str() + end;
  *this = out;
}

void VornStringC::EmptyKeepBuffer() {
  // Other holders still read a shared block, so this string lets go of it instead of truncating
  // it.
  if (mpData->refCount > 1 || mpData == EmptyData()) {
    Clear();
    return;
  }
  mpData->length = 0;
  mpData->hash = 0;
  mpData->Text()[0] = 0;
}

void VornStringC::Clear() {
  DecreaseInternalRefCount(mpData);
  mpData = EmptyData();
}

VornStringC VornStringC::Left(int n) const {
  if (n <= 0) return VornStringC();
  if (static_cast<unsigned>(n) >= GetLength()) return *this;
  VornStringC out;
  out.Append(c_str(), static_cast<unsigned>(n));
  return out;
}

VornStringC VornStringC::Mid(int start) const {
  if (start <= 0) return *this;
  if (static_cast<unsigned>(start) >= GetLength()) return VornStringC();
  return VornStringC(c_str() + start);
}

VornStringC VornStringC::Mid(int start, int n) const {
  if (start < 0) start = 0;
  if (n <= 0 || static_cast<unsigned>(start) >= GetLength()) return VornStringC();
  if (start == 0 && static_cast<unsigned>(n) >= GetLength()) return *this;
  VornStringC out;
  // An n reaching past the end needs no clamp, as Append stops at the terminator.
  out.Append(c_str() + start, static_cast<unsigned>(n));
  return out;
}

void VornStringC::MakeLower() {
  const unsigned n = GetLength();
  // Same length in and out: the call is made for the private block and the cleared hash.
  if (n == 0 || !ChangeBuffer(n, 0, n, true, n)) return;
  for (char* p = mpData->Text(); *p != 0; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void VornStringC::TrimRight(const char* set) {
  unsigned n = GetLength();
  while (n > 0 && std::strchr(set, c_str()[n - 1]) != nullptr) --n;
  // With nothing to trim the block stays shared and keeps its hash.
  if (n == GetLength()) return;
  if (n == 0) {
    Clear();
    return;
  }
  ChangeBuffer(n, 0, n, true, n);
}

namespace {

// An empty tail never matches. A tail equal to the whole string does, and the callers then end up
// with an empty string.
bool EndsWith(const VornStringC& s, const char* tail, bool ignoreCase) {
  const size_t t = std::strlen(tail);
  if (t == 0 || t > s.GetLength()) return false;
  const char* at = s.c_str() + s.GetLength() - t;
  return ignoreCase ? NoCaseCompare(at, tail) == 0 : std::strcmp(at, tail) == 0;
}

}  // namespace

bool VornStringC::EndWithRemove(const char* tail) {
  if (!EndsWith(*this, tail, false)) return false;
  *this = Left(static_cast<int>(GetLength() - std::strlen(tail)));
  return true;
}

bool VornStringC::EndWithRemoveIgnoreCase(const char* tail) {
  if (!EndsWith(*this, tail, true)) return false;
  *this = Left(static_cast<int>(GetLength() - std::strlen(tail)));
  return true;
}

// The result is a byte offset from the beginning of the string, not from start. A start at or past
// the end gives -1 even for an empty pattern.
int VornStringC::Find(const char* pattern, int start) const {
  if (start < 0) start = 0;
  if (static_cast<unsigned>(start) >= GetLength()) return -1;
  const char* hit = std::strstr(c_str() + start, pattern);
  return hit != nullptr ? static_cast<int>(hit - c_str()) : -1;
}

int VornStringC::Find(char c, int start) const {
  if (start < 0) start = 0;
  // strchr would find the terminator when asked for 0, so that is ruled out first.
  if (c == 0 || static_cast<unsigned>(start) >= GetLength()) return -1;
  const char* hit = std::strchr(c_str() + start, c);
  return hit != nullptr ? static_cast<int>(hit - c_str()) : -1;
}

// --- UTF-8 ---

int VornStringC::UTF8_GetCharacterSize(const char* p) {
  const unsigned b = static_cast<unsigned char>(*p);
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  // Everything else counts as 4, including stray continuation bytes, so callers must not skip
  // ahead by this size without looking for the terminator as UTF8_ReadCharacter does.
  return 4;
}

int VornStringC::UTF8_GetCharacterSize(int cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

const char* VornStringC::UTF8_ReadCharacter(const char* p, int* cp) {
  const unsigned b = static_cast<unsigned char>(*p);
  if (b == 0) {
    *cp = 0;
    return p;  // the terminator: never step past it
  }
  const int size = UTF8_GetCharacterSize(p);
  // Indexed by size, it strips the length bits from the lead byte. E2 82 AC has size 3: 0x2, then
  // 0x82, then 0x20AC.
  static const unsigned kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  int v = static_cast<int>(b & kLeadMask[size]);
  for (int i = 1; i < size; ++i) {
    const unsigned c = static_cast<unsigned char>(p[i]);
    if (c == 0) {
      *cp = v;
      return p + i;  // cut short by the end of the text
    }
    v = (v << 6) | static_cast<int>(c & 0x3F);
  }
  *cp = v;
  return p + size;
}

int VornStringC::UTF8_GetCharacter(const char* p) {
  int cp = 0;
  UTF8_ReadCharacter(p, &cp);
  return cp;
}

// The buffer needs room for 4 bytes, and no terminator is written. The sizes must match
// UTF8_GetCharacterSize(int).
int VornStringC::UTF8_SetCharacter(char* buffer, int cp) {
  const unsigned u = static_cast<unsigned>(cp);
  if (cp < 0x80) {
    buffer[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp <= 0x7FF) {
    buffer[0] = static_cast<char>(0xC0 | (u >> 6));
    buffer[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    buffer[0] = static_cast<char>(0xE0 | (u >> 12));
    buffer[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  buffer[0] = static_cast<char>(0xF0 | ((u >> 18) & 0x07));
  buffer[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  buffer[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  buffer[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void VornStringC::UTF8_SetOneCharacter(int cp) {
  char buf[5] = {};
  const int n = UTF8_SetCharacter(buf, cp);
  // Code point 0 would encode as a lone terminator, so it becomes the empty string.
  if (buf[0] == 0) {
    Clear();
    return;
  }
  if (ChangeBuffer(static_cast<unsigned>(n), 0, 0, true, static_cast<unsigned>(n))) std::memcpy(mpData->Text(), buf, n);
}

void VornStringC::UTF8_Initialize(int cp) {
  Clear();
  // Gives UTF8_SetOneCharacter a private block that is already large enough to reuse.
  ReserveSize(static_cast<unsigned>(UTF8_GetCharacterSize(cp)));
  UTF8_SetOneCharacter(cp);
}

const char* VornStringC::UTF8_GetBuffer(const char* text, int n) {
  const char* p = text;
  int cp = 0;
  for (int i = 0; i < n; ++i) {
    // Null means fewer than n characters. Exactly n gives the terminator's address instead: for
    // "ab", 2 returns the end and 3 returns null.
    if (*p == 0) return nullptr;
    p = UTF8_ReadCharacter(p, &cp);
  }
  return p;
}

int VornStringC::UTF8_GetSize(const char* text) {
  int count = 0;
  int cp = 0;
  // An ASCII character is its byte alone.
  for (const char* p = text; *p != 0; ++count) {
    p = static_cast<unsigned char>(*p) < 0x80 ? p + 1 : UTF8_ReadCharacter(p, &cp);
  }
  return count;
}

VornStringC VornStringC::UTF8_Mid(int start) const {
  if (start <= 0) return *this;
  const char* p = UTF8_GetBuffer(start);
  if (p == nullptr || *p == 0) return VornStringC();
  return VornStringC(p);
}

VornStringC VornStringC::UTF8_Mid(int start, int n) const {
  if (start < 0) {
    n -= start;  // a negative start lengthens the count by its magnitude
    start = 0;
  }
  if (n <= 0) return VornStringC();
  const char* p = UTF8_GetBuffer(start);
  if (p == nullptr || *p == 0) return VornStringC();
  const char* end = UTF8_GetBuffer(p, n);
  // Fewer than n characters remain, so the rest of the text is the answer.
  if (end == nullptr) return start == 0 ? *this : VornStringC(p);
  if (start == 0 && *end == 0) return *this;
  VornStringC out;
  out.Append(p, static_cast<unsigned>(end - p));
  return out;
}

void VornStringC::UTF8_Append(const char* text, int n) {
  if (text == nullptr || n <= 0) return;
  const char* end = UTF8_GetBuffer(text, n);
  // A text shorter than n characters is appended whole.
  if (end == nullptr) end = text + std::strlen(text);
  Append(text, static_cast<unsigned>(end - text));
}

int VornStringC::UTF8_Find(const char* pattern, int start) const {
  if (start < 0) start = 0;
  const char* p = UTF8_GetBuffer(start);
  if (p == nullptr) return -1;
  // Find works in bytes, so the character offset goes in as a byte offset and the hit is counted
  // back into characters. In C3 A9 E2 82 AC 78, looking for "x" from character 1 starts at byte 2,
  // hits byte 5, passes one character and returns 2.
  const int hit = Find(pattern, static_cast<int>(p - c_str()));
  if (hit < 0) return -1;
  int count = 0;
  int cp = 0;
  for (const char* q = p; q < c_str() + hit && *q != 0; q = UTF8_ReadCharacter(q, &cp)) ++count;
  return start + count;
}

void VornStringC::UTF8_MapCase(bool upper) {
  if (IsEmpty()) return;
  VornStringC out;
  char buf[5];
  int cp = 0;
  for (const char* p = c_str(); *p != 0;) {
    p = UTF8_ReadCharacter(p, &cp);
    // toupper and tolower accept only unsigned char values and EOF, so higher code points pass
    // through unchanged.
    if (cp >= 0 && cp <= 255) cp = upper ? std::toupper(cp) : std::tolower(cp);
    const int n = UTF8_SetCharacter(buf, cp);
    buf[n] = 0;
    // A character that decodes to 0, such as the bytes C0 80, ends the result here.
    if (buf[0] == 0) break;
    out.Append(buf, static_cast<unsigned>(n));
  }
  *this = out;
}

void VornStringC::UTF8_MakeLower() { UTF8_MapCase(false); }
void VornStringC::UTF8_MakeUpper() { UTF8_MapCase(true); }

VornStringC operator+(const char* text, const VornStringC& s) {
  if (text == nullptr || *text == 0) return s;
  VornStringC out(text);
  if (s.IsEmpty()) return out;
  // If the sum would pass the length limit, += refuses it and the result is text alone.
  out += s;
  return out;
}
