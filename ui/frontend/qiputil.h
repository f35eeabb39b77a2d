// Conversions between 16-bit text and UTF-8. Each 16-bit unit is encoded by
// itself (one to three bytes); surrogate pairs get no special treatment.
#pragma once

namespace Qip {

// Stops before a character that would leave no room for the terminator; the
// bytes written, terminator excluded (0 and nothing written when dstSize < 1).
int ConvertUCS2TOUTF8(char* dst, const char16_t* src, int dstSize);
// dstSize in bytes; srcLength -1 reads up to the NUL. Stops at a continuation
// byte or a four-byte lead, and at a sequence cut short by the input's end.
// The units written, terminator excluded.
int ConvertUTF8TOUCS2(char16_t* dst, const char* src, int dstSize, int srcLength);

}  // namespace Qip

// count -1 encodes up to and including the 0 unit. Writes a NUL after the
// output and answers the bytes before it. The caller guarantees room: up to 3
// bytes a unit and the NUL.
int UCS2ToUTF8(const char16_t* src, int count, char* dst);
// Decodes length bytes into at most dstUnits - 1 units and writes a 0 unit after
// them when length is not negative; answers the units decoded.
int UTF8ToUCS2(const char* src, int length, char16_t* dst, int dstUnits);
