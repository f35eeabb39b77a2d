// Bounded conversion between the game's 8-bit strings and its UCS-2 strings.
// len counts units of the destination including the terminator; at most len-1
// characters are copied, then a terminator. len <= 0 writes nothing.
#pragma once

// Each byte becomes the code unit of the same value (0x80-0xFF become U+0080-U+00FF).
void AsciiToUni(char16_t* dst, const char* src, int len);
// Code units below 256 become the byte of the same value, others "?".
void UniToAscii(char* dst, const char16_t* src, int len);
// UTF-8 to UCS-2: a malformed sequence or a character beyond U+FFFF becomes "?".
// A null src reads as empty.
void Utf8ToUni(char16_t* dst, const char* src, int len);
// UCS-2 to UTF-8, cut before a character whose bytes would not fit; len counts
// bytes including the terminator. A null src reads as empty.
void UniToUtf8(char* dst, const char16_t* src, int len);
