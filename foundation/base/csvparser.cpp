/*
 * Reads comma-separated text one line at a time and hands out fields by column name. The
 * constructor takes the first usable line as the header; each NextRecord then loads one line into
 * the shared line buffer and notes only where its fields begin. The Get...Field methods find the
 * column's index by name and cut that field out into the shared token buffer at the moment it is
 * asked for. Fields therefore belong to the record of the latest NextRecord. The static GetString
 * and GetInt walk a caller's own text with a cursor instead, but write to the same token buffer.
 */
#include "foundation/base/csvparser.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/system/printstr.h"

char cCSVParser::sLineBuffer[cCSVParser::kLineBufferSize];

namespace {

char local_token[cCSVParser::kTokenSize];

// Leading white space of [p, end).
const char* SkipWhiteSpace(const char* p, const char* end) {
  while (p < end && *p != '\0' && cParser::IsWhiteSpace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The field at p (up to a comma or the end), left-trimmed, at most 127 bytes,
// into the token buffer.
char* TakeField(const char* p, const char* end) {
  p = SkipWhiteSpace(p, end);
  int n = 0;
  return cParser::GetToken(p, static_cast<int>(end - p), local_token, cCSVParser::kTokenSize, ',', &n);
}

// Only a leading number counts: "12abc" gives 12, and text without a number gives 0.
int ToInt(const char* s) {
  // As on the console, where the conversion saturates at the 32-bit range.
  const long long v = std::strtoll(s, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

}  // namespace

// ---- cParser

char* cParser::GetToken(const char* src, int length, char* dst, int capacity, char delimiter, int* outLength) {
  int n = 0;
  if (dst != nullptr && capacity > 0) {
    if (src != nullptr)
      while (n < length && n < capacity - 1 && src[n] != delimiter && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
      }
    dst[n] = '\0';
  }
  if (outLength) *outLength = n;
  return dst;
}

int cParser::TrimWhiteSpaceLeft(char* text, int length, int start) {
  char* s = text + start;
  int n = 0;
  while (n < length && s[n] != '\0' && IsWhiteSpace(static_cast<unsigned char>(s[n]))) ++n;
  if (n) {
    // For "  abc" with length 5, n is 2: three bytes move down and the terminator lands at index
    // 3. With nothing to trim the text is left untouched.
    std::memmove(s, s + n, static_cast<size_t>(length - n));
    s[length - n] = '\0';
  }
  return n;
}

int cParser::TrimWhiteSpaceRight(char* text, int length, int start) {
  char* s = text + start;
  int end = length;
  while (end > 0 && IsWhiteSpace(static_cast<unsigned char>(s[end - 1]))) --end;
  // Written even when nothing was trimmed, so the buffer needs room for length + 1 bytes.
  s[end] = '\0';
  return length - end;
}

// ---- cCSVParser

cCSVParser::cCSVParser(char* text, int length)
    : mText(text), mLength(text ? length : 0), mPos(text), mBytesLeft(text ? length : 0) {
  // Without a usable line there are no columns, and every later lookup by name finds nothing.
  if (!GetNextLine()) return;
  const char* end = sLineBuffer + mLineLength;
  for (const char* p = sLineBuffer;;) {
    // The comma is searched for in the line itself because TakeField may cut a long name; stepping
    // by the token's length would then land inside the name. A comma at the very end of the header
    // adds one more column with an empty name.
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    // Tested before storing, so a header of exactly 64 names ends at the missing comma without the
    // message.
    if (mNumColumns == kMaxColumns) {
      PRINT_string("cCSVParser: columns past the %dth are ignored\n", kMaxColumns);
      break;
    }
    mColumns[mNumColumns++] = TakeField(p, end);
    if (comma == nullptr) break;
    p = comma + 1;
  }
}

bool cCSVParser::GetNextLine() {
  while (mBytesLeft > 0) {
    const char* p = mPos;
    int n = 0;
    while (n < mBytesLeft && p[n] != '\n' && p[n] != '\0') ++n;
    int kept = n;
    if (kept > kLineBufferSize - 1) {
      // Cut, and the rest of the line dropped, so it never reads as a record.
      PRINT_string("cCSVParser: a line of %d bytes is cut to %d\n", n, kLineBufferSize - 1);
      kept = kLineBufferSize - 1;
    }
    std::memcpy(sLineBuffer, p, static_cast<size_t>(kept));
    sLineBuffer[kept] = '\0';
    // The line feed (or zero byte) goes too; a last line without one ends the text.
    mPos += n < mBytesLeft ? n + 1 : n;
    // Counts a line end even where the text has none: a last line of 5 bytes leaves -1, which is
    // why callers test for <= 0 and not for zero.
    mBytesLeft -= n + 1;
    // This also drops the carriage return of a CR LF line end, as it counts as white space.
    mLineLength = kept - cParser::TrimWhiteSpaceRight(sLineBuffer, kept, 0);
    if (mLineLength == 0) continue;
    if (mLineLength > 2 && sLineBuffer[0] == '/' && sLineBuffer[1] == '/') continue;
    return true;
  }
  mLineLength = 0;
  return false;
}

int cCSVParser::NextRecord() {
  // Reset before the end test, so once the records run out every field reads as its default and
  // not as a leftover of the last record.
  mNumFields = 0;
  if (mBytesLeft <= 0 || !GetNextLine()) return 0;
  const char* end = sLineBuffer + mLineLength;
  mFieldStarts[mNumFields++] = sLineBuffer;
  for (const char* p = sLineBuffer; mNumFields < kMaxColumns;) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    if (comma == nullptr) break;
    p = comma + 1;
    // "a,,b" gives three starts, the middle one on a comma, which TakeField turns into an empty
    // text.
    mFieldStarts[mNumFields++] = p;
  }
  return 1;
}

const char* cCSVParser::Field(const char* column) const {
  if (column == nullptr) return nullptr;
  for (int i = 0; i < mNumColumns; ++i) {
    if (mColumns[i].compare(column) != 0) continue;
    // The column exists but this record is too short to reach it. With repeated names the first
    // column decides.
    if (i >= mNumFields) return nullptr;
    return TakeField(mFieldStarts[i], sLineBuffer + mLineLength);
  }
  return nullptr;
}

void cCSVParser::GetStringField(const char* column, CString& out) {
  const char* f = Field(column);
  out = f ? f : "";
}

bool cCSVParser::GetIntField(const char* column, int& out) {
  const char* f = Field(column);
  out = f ? ToInt(f) : 0;
  return true;
}

void cCSVParser::GetFloatField(const char* column, float& out) {
  const char* f = Field(column);
  out = f ? static_cast<float>(std::atof(f)) : 0.0f;
}

void cCSVParser::GetString(const char*& cursor, char*& out, int& remaining, char delimiter) {
  out = local_token;
  local_token[0] = '\0';
  if (cursor == nullptr || remaining <= 0) {
    cursor = nullptr;
    return;
  }
  const char* start = cursor;
  const char* end = cursor + remaining;
  const char* p = SkipWhiteSpace(cursor, end);
  int n = 0;
  cParser::GetToken(p, static_cast<int>(end - p), local_token, kTokenSize, delimiter, &n);
  // Past the whole field, even one longer than the token buffer.
  const char* q = p;
  while (q < end && *q != delimiter && *q != '\0') ++q;
  // The last field is still delivered by the call that sets the cursor to null, so a loop must use
  // the text before testing the cursor. A text ending in a delimiter yields one more, empty field.
  if (q < end && *q == delimiter) {
    cursor = q + 1;
    remaining -= static_cast<int>(cursor - start);
  } else {
    cursor = nullptr;
    remaining = 0;
  }
}

bool cCSVParser::GetInt(const char*& cursor, int& remaining, int& out, int min, int max, char delimiter) {
  char* text = nullptr;
  GetString(cursor, text, remaining, delimiter);
  out = ToInt(text);
  // At the end of the text the token is empty and reads as 0, so the range decides the result. The
  // value is stored even when false is returned.
  return out >= min && out <= max;
}
