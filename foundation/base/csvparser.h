// Comma-separated tables read by column name.
//
// The first line names the columns; every further line is one record. There is
// no quoting and no escape: a comma always separates fields and a double quote
// is an ordinary byte. Lines beginning with "//" (and longer than that) are
// comments; blank lines are skipped. White space is every byte outside 0x21 to
// 0x7E. A line keeps at most 1023 bytes (the rest of a longer line is dropped),
// a column name or field at most 127, and a table at most 64 columns.
//
// All readers share one line buffer and one token buffer, so a reader finishes
// the fields of its record before another reader reads a line, and a text from
// the token buffer is good until the next field is read.
#pragma once

#include "foundation/base/CString.h"

class cParser {
 public:
  // Copies src up to the delimiter, a zero byte, length bytes or capacity - 1
  // bytes, terminates dst and stores the count in outLength. A zero length or
  // capacity gives an empty text.
  static char* GetToken(const char* src, int length, char* dst, int capacity, char delimiter, int* outLength);
  // Remove white space from the start (moving the rest down) or the end of the
  // zero-terminated text at text + start, length bytes long; return how many
  // bytes went.
  static int TrimWhiteSpaceLeft(char* text, int length, int start);
  static int TrimWhiteSpaceRight(char* text, int length, int start);
  static bool IsWhiteSpace(unsigned char c) { return c < 0x21 || c > 0x7E; }
};

class cCSVParser {
 public:
  static constexpr int kLineBufferSize = 1024;
  static constexpr int kTokenSize = 128;
  static constexpr int kMaxColumns = 64;

  // The text stays with the caller and must outlive the reader.
  cCSVParser(char* text, int length);
  ~cCSVParser() = default;
  cCSVParser(const cCSVParser&) = delete;
  cCSVParser& operator=(const cCSVParser&) = delete;

  // 1 when a record was read, 0 when none is left.
  int NextRecord();
  // A column the header lacks, or one this record has no field for, reads as
  // "", 0 or 0.0.
  void GetStringField(const char* column, CString& out);
  // Whether the value lies in the 32-bit range, which it always does: larger
  // numbers are held at the range's ends, as the console's conversion does.
  bool GetIntField(const char* column, int& out);
  void GetFloatField(const char* column, float& out);

  // The next field text up to the delimiter, left-trimmed, in the token buffer;
  // the cursor moves past the delimiter, or becomes null at the end.
  static void GetString(const char*& cursor, char*& out, int& remaining, char delimiter);
  static bool GetInt(const char*& cursor, int& remaining, int& out, int min, int max, char delimiter);

  int GetNumColumns() const { return mNumColumns; }
  const CString& GetColumnName(int i) const { return mColumns[i]; }

  static char sLineBuffer[kLineBufferSize];

 private:
  bool GetNextLine();
  // The field text of a column in the token buffer, or null.
  const char* Field(const char* column) const;

  const char* mText;
  int mLength;
  const char* mPos;
  int mBytesLeft;
  int mLineLength = 0;
  int mNumColumns = 0;
  int mNumFields = 0;
  CString mColumns[kMaxColumns];
  const char* mFieldStarts[kMaxColumns] = {};
};
