/*
 * Builds a reply text of name=value pairs joined by "&" in one growing buffer. Plain values are
 * written at once through AppendPair; arrays are collected in separate slot buffers, each starting
 * with "name=", and join the text only when ReleaseBuffer is called. Both sorts of buffer grow
 * through Grow. The setters do not report a lack of memory: the value is dropped and what was
 * written before stays. The text handed out by ReleaseBuffer still belongs to the composer.
 */
#include "ui/frontend/composer.h"

#include <cstdio>
#include <cstring>

#include "ui/frontend/qipmemory.h"
#include "ui/frontend/qiputil.h"

namespace Qip {

uint8_t g_nComposerArrayDelimiter = 0x7F;
const char SYM_SEP[] = "&";
const char SYM_ASSIGN[] = "=";
// Each escape is exactly three characters; Escape relies on that for the size of its copy and for
// its inner loop. '%' is in the table because it starts an escape itself.
const ReservedChar RESERVED_CHAR[4] = {{'%', "%25"}, {'&', "%26"}, {'=', "%3D"}, {'+', "%2B"}};

namespace {

// Where a caller asks for nothing, growth still needs something to double.
constexpr int kSmallestBuffer = 64;

const char* EscapeOf(unsigned c) {
  for (const ReservedChar& r : RESERVED_CHAR)
    if (static_cast<unsigned char>(r.c) == c) return r.escape;
  return nullptr;
}

template <typename Char>
size_t Length(const Char* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The escaped copy of text (temporary block), or null when nothing needs
// escaping (then *escaped is the text itself) or memory ran out (then
// *escaped is null and nothing is written).
template <typename Char>
Char* Escape(const Char* text, const Char** escaped, size_t* length) {
  size_t n = 0, reserved = 0;
  for (; text[n] != 0; ++n)
    if (EscapeOf(static_cast<unsigned>(text[n])) != nullptr) ++reserved;
  *escaped = text;
  *length = n;
  if (reserved == 0) return nullptr;
  // A reserved character grows from one to three, hence two extra apiece: "a&b" needs 3 + 2 + 1 =
  // 6 for "a%26b" and its NUL.
  auto* copy = static_cast<Char*>(Allocate((n + 2 * reserved + 1) * sizeof(Char), "qipcomposertemp"));
  if (copy == nullptr) {
    *escaped = nullptr;
    return nullptr;
  }
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    if (const char* e = EscapeOf(static_cast<unsigned>(text[i]))) {
      for (int k = 0; k < 3; ++k) copy[o++] = static_cast<Char>(e[k]);
    } else {
      copy[o++] = text[i];
    }
  }
  copy[o] = 0;
  *escaped = copy;
  *length = o;
  return copy;
}

bool Grow(char** buffer, int32_t* capacity, int need, int used, const char* label, const char* message) {
  if (need <= 0) return true;
  int64_t cap = *capacity;
  // Keeps used + need at most cap - 2, which leaves room for a NUL the caller did not count. With
  // cap 64, used 40 and need 30, 70 is not below 63, so cap becomes 128. Nothing has been changed
  // yet when doubling passes INT32_MAX.
  while (static_cast<uint64_t>(used) + static_cast<uint64_t>(need) >= static_cast<uint64_t>(cap - 1)) {
    cap *= 2;
    if (cap > INT32_MAX) return false;
  }
  if (cap == *capacity) return true;
  auto* grown = static_cast<char*>(Allocate(static_cast<size_t>(cap), label));
  if (grown == nullptr) return false;
  // The extra byte carries the NUL along. The old block is freed only after the copy, and a failed
  // allocation leaves it in use.
  std::memcpy(grown, *buffer, static_cast<size_t>(used) + 1);
  Free(*buffer);
  *buffer = grown;
  *capacity = static_cast<int32_t>(cap);
  DebugPrint(message, static_cast<int>(cap));
  return true;
}

}  // namespace

CmdComposer::CmdComposer(int initialSize, int arraySize) : mnInitialSize(initialSize), mnArraySize(arraySize) {
  const int size = initialSize > 0 ? initialSize : kSmallestBuffer;
  mpText = static_cast<char*>(Allocate(static_cast<size_t>(size), "qipcomposer"));
  if (mpText != nullptr) {
    mnCapacity = size;
    mpText[0] = '\0';
  }
}

CmdComposer::~CmdComposer() {
  Free(mpText);
  for (Array& a : mArrays) Free(a.buffer);
}

bool CmdComposer::Reserve(int need) {
  if (mpText == nullptr) return false;
  return Grow(&mpText, &mnCapacity, need, mnUsed, "qipcomposer",
              "<< QIP >> WARNING REALLOCATING BUFFER - increasing to %d\n");
}

bool CmdComposer::ReserveArray(Array& a, int need) {
  return Grow(&a.buffer, &a.capacity, need, a.used, "qipcomposerarray",
              "<< QIP >> WARNING REALLOCATING ARRAY BUFFER - increasing to %d\n");
}

// need must already count the separator, the name, "=" and the value, since nothing below checks
// the space again.
void CmdComposer::AppendPair(const char* name, const char* value, int valueLength, int need) {
  if (!Reserve(need)) return;
  if (mpText[0] != '\0') mpText[mnUsed++] = SYM_SEP[0];
  const size_t nameLength = std::strlen(name);
  // Names are not escaped but cleaned in place in the copy, byte for byte, so their length stays
  // as reserved: "a=b" becomes "a_b".
  char* n = mpText + mnUsed;
  std::memcpy(n, name, nameLength);
  for (size_t i = 0; i < nameLength; ++i)
    if (EscapeOf(static_cast<unsigned char>(n[i])) != nullptr) n[i] = '_';
  mnUsed += static_cast<int32_t>(nameLength);
  mpText[mnUsed++] = SYM_ASSIGN[0];
  std::memcpy(mpText + mnUsed, value, static_cast<size_t>(valueLength));
  mnUsed += valueLength;
  mpText[mnUsed] = '\0';
}

void CmdComposer::SetStringByName(const char* name, const char* value) {
  if (name == nullptr) return;
  if (value == nullptr) value = "";
  const char* escaped;
  size_t length;
  char* temp = Escape(value, &escaped, &length);
  if (escaped == nullptr) return;
  AppendPair(name, escaped, static_cast<int>(length), static_cast<int>(1 + std::strlen(name) + 1 + length));
  Free(temp);
}

void CmdComposer::SetStringByName(const char* name, const char16_t* value) {
  if (name == nullptr) return;
  if (value == nullptr) value = u"";
  const char16_t* escaped;
  size_t length;
  char16_t* temp = Escape(value, &escaped, &length);
  if (escaped == nullptr) return;
  // A 16-bit unit takes at most three bytes in UTF-8. With the name "id" and two units this gives
  // 1 + 2 + 1 + 9 = 13. AppendPair then gets a need of 0, so it cannot move the buffer before the
  // value is encoded.
  const int need = static_cast<int>(1 + std::strlen(name) + 1 + 3 * (length + 1));
  // Encoded straight after the name: the same need covers it.
  if (Reserve(need)) {
    AppendPair(name, "", 0, 0);
    mnUsed += UCS2ToUTF8(escaped, static_cast<int>(length), mpText + mnUsed);
  }
  Free(temp);
}

void CmdComposer::SetIntByName(const char* name, int32_t value) {
  if (name == nullptr) return;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", value);
  AppendPair(name, text, n, static_cast<int>(1 + std::strlen(name) + 1 + 34));
}

CmdComposer::Array* CmdComposer::Pending(unsigned slot) {
  // A slot counts as pending while it has a buffer, from CreateArray until ReleaseBuffer. An older
  // slot number is refused unless the slot has been handed out again.
  if (slot >= kMaxArrays || mArrays[slot].buffer == nullptr) return nullptr;
  return &mArrays[slot];
}

unsigned CmdComposer::CreateArray(const char* name) {
  if (name == nullptr) return kNoArray;
  for (unsigned i = 0; i < kMaxArrays; ++i) {
    Array& a = mArrays[i];
    if (a.buffer != nullptr) continue;
    const size_t nameLength = std::strlen(name);
    // A name too long for the array size still fits: the buffer starts larger.
    size_t size = mnArraySize > 0 ? static_cast<size_t>(mnArraySize) : kSmallestBuffer;
    while (size < nameLength + 2) size *= 2;
    if (size > INT32_MAX) return kNoArray;
    a.buffer = static_cast<char*>(Allocate(size, "qipcomposerarray"));
    if (a.buffer == nullptr) return kNoArray;
    a.capacity = static_cast<int32_t>(size);
    std::memcpy(a.buffer, name, nameLength);
    a.buffer[nameLength] = SYM_ASSIGN[0];
    a.buffer[nameLength + 1] = '\0';
    a.used = static_cast<int32_t>(nameLength + 1);
    a.elements = 0;
    return i;
  }
  return kNoArray;
}

bool CmdComposer::AddIntToArray(unsigned slot, int32_t value) {
  Array* a = Pending(slot);
  if (a == nullptr) return false;
  if (ReserveArray(*a, 35)) {
    a->used += std::snprintf(a->buffer + a->used, 35, "%d%c", value, static_cast<char>(g_nComposerArrayDelimiter));
    ++a->elements;
  }
  // True only says that the slot is pending; an element that found no memory is dropped and not
  // counted.
  return true;
}

bool CmdComposer::AddFloatToArray(unsigned slot, float value) {
  Array* a = Pending(slot);
  if (a == nullptr) return false;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%f%c", static_cast<double>(value),
                              static_cast<char>(g_nComposerArrayDelimiter));
  // "%f" of a huge float is longer than the 35 bytes an element is given.
  const int length = n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
  if (ReserveArray(*a, length > 35 ? length : 35)) {
    std::memcpy(a->buffer + a->used, text, static_cast<size_t>(length) + 1);
    a->used += length;
    ++a->elements;
  }
  return true;
}

bool CmdComposer::AddStringToArray(unsigned slot, const char* text) {
  Array* a = Pending(slot);
  if (a == nullptr) return false;
  if (text == nullptr) text = "";
  const char* escaped;
  size_t length;
  char* temp = Escape(text, &escaped, &length);
  if (escaped == nullptr) return true;
  if (ReserveArray(*a, static_cast<int>(length + 1))) {
    std::memcpy(a->buffer + a->used, escaped, length);
    a->used += static_cast<int32_t>(length);
    a->buffer[a->used++] = static_cast<char>(g_nComposerArrayDelimiter);
    a->buffer[a->used] = '\0';
    ++a->elements;
  }
  Free(temp);
  return true;
}

bool CmdComposer::AddStringToArray(unsigned slot, const char16_t* text) {
  Array* a = Pending(slot);
  if (a == nullptr) return false;
  if (text == nullptr) text = u"";
  const char16_t* escaped;
  size_t length;
  char16_t* temp = Escape(text, &escaped, &length);
  if (escaped == nullptr) return true;
  // Three bytes per unit at worst, plus the delimiter and the NUL.
  if (ReserveArray(*a, static_cast<int>(3 * length + 2))) {
    a->used += UCS2ToUTF8(escaped, static_cast<int>(length), a->buffer + a->used);
    a->buffer[a->used++] = static_cast<char>(g_nComposerArrayDelimiter);
    a->buffer[a->used] = '\0';
    ++a->elements;
  }
  Free(temp);
  return true;
}

const char* CmdComposer::ReleaseBuffer() {
  if (mpText == nullptr) return "";
  int need = 0;
  for (Array& a : mArrays) {
    if (a.buffer == nullptr) continue;
    // Elements are written with a delimiter behind them, so the last one is cut off here; an array
    // without elements stays "name=". This has to come before the sum: "a=" with two one-digit
    // elements shrinks from 6 bytes to 5 and asks for 6 with its separator.
    if (a.elements > 0) a.buffer[--a.used] = '\0';
    need += a.used + 1;
  }
  // If the space cannot be had, the arrays are left out and the pairs already in the text are
  // still returned.
  if (Reserve(need)) {
    for (Array& a : mArrays) {
      if (a.buffer == nullptr) continue;
      if (mpText[0] != '\0') mpText[mnUsed++] = SYM_SEP[0];
      std::memcpy(mpText + mnUsed, a.buffer, static_cast<size_t>(a.used) + 1);
      mnUsed += a.used;
    }
  }
  for (Array& a : mArrays) {
    Free(a.buffer);
    // Resetting the slot lets CreateArray use it again and keeps the destructor from freeing the
    // buffer twice.
    a = Array{};
  }
  return mpText;
}

}  // namespace Qip
