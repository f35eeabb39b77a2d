/*
 * Checks the conversions between 8-bit text, UTF-16 and UTF-8 from tables of input, length and
 * exact output. The length is the room in the destination, terminator included, so the tests look
 * closely at where the output is cut.
 */
#include "foundation/base/textconv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToUniCase {
  const char* src;
  int len;
  std::u16string expected;  // what was written, terminator included
};

TEST(TextConv, AsciiToUni) {
  // "abc" with length 3 gives two letters and the terminator. A length of 0 or less writes
  // nothing, not even a terminator. The strings are built with a count because the zero at the end
  // would otherwise be dropped.
  const ToUniCase cases[] = {
      {"abc", 3, std::u16string(u"ab\0", 3)},
      {"abc", 10, std::u16string(u"abc\0", 4)},
      {"abc", 1, std::u16string(u"\0", 1)},
      {"abc", 0, u""},
      {"abc", -5, u""},
      {"\xE9\xFF", 3, std::u16string(u"\u00E9\u00FF\0", 3)},
  };
  for (const ToUniCase& c : cases) {
    char16_t dst[16];
    std::fill(std::begin(dst), std::end(dst), u'#');
    AsciiToUni(dst, c.src, c.len);
    EXPECT_EQ(std::u16string(dst, c.expected.size()), c.expected) << c.src << "/" << c.len;
    // The buffer was filled with '#', so an intact mark right after the expected text shows that
    // nothing more was written.
    EXPECT_EQ(dst[c.expected.size()], u'#') << c.src << "/" << c.len;
  }
}

struct ToAsciiCase {
  std::u16string src;
  int len;
  std::string expected;
};

TEST(TextConv, UniToAscii) {
  // Characters up to 0xFF keep their value as one byte; those above, such as U+0100, become '?'.
  const ToAsciiCase cases[] = {
      {u"\u00E9x", 5, std::string("\xE9x\0", 3)},
      {u"\u0100\u4E2D", 5, std::string("??\0", 3)},
      {u"hello", 3, std::string("he\0", 3)},
      {u"hello", 0, ""},
  };
  for (const ToAsciiCase& c : cases) {
    char dst[16];
    std::fill(std::begin(dst), std::end(dst), '#');
    UniToAscii(dst, c.src.c_str(), c.len);
    EXPECT_EQ(std::string(dst, c.expected.size()), c.expected) << c.len;
    EXPECT_EQ(dst[c.expected.size()], '#');
  }
}

TEST(TextConv, EveryByteRoundTrips) {
  char all[256];
  // Byte 0 is left out because it ends the text; the 255 others and the terminator fill the 256
  // places exactly.
  for (int i = 1; i < 256; ++i) all[i - 1] = static_cast<char>(i);
  all[255] = '\0';
  char16_t wide[256];
  char back[256];
  AsciiToUni(wide, all, 256);
  // Also shows that bytes from 0x80 up are not sign-extended: 0xE9 must become 0x00E9, not 0xFFE9.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(wide[i], static_cast<char16_t>(i + 1));
  UniToAscii(back, wide, 256);
  EXPECT_EQ(std::string(back), std::string(all));
}

}  // namespace

namespace {

TEST(TextConv, Utf8RoundTrip) {
  struct Case {
    const char* utf8;
    int len;
    std::u16string uni;  // what Utf8ToUni writes, terminator included
  };
  // A four-byte character gives a single '?', and the "x" after it is kept. In "\xC3(" the broken
  // lead byte gives '?' without swallowing the '('.
  const Case cases[] = {
      {"abc", 10, std::u16string(u"abc\0", 4)},
      {"abc", 2, std::u16string(u"a\0", 2)},
      {"\xC3\xA9", 4, std::u16string(u"\u00E9\0", 2)},          // é: two bytes
      {"\xE3\x81\x82", 4, std::u16string(u"\u3042\0", 2)},      // a kana: three bytes
      {"\xF0\x9F\x98\x80x", 4, std::u16string(u"?x\0", 3)},     // beyond U+FFFF
      {"\xC3(", 4, std::u16string(u"?(\0", 3)},                 // a broken sequence
  };
  for (const Case& c : cases) {
    char16_t dst[8];
    Utf8ToUni(dst, c.utf8, c.len);
    EXPECT_EQ(std::u16string(dst, c.uni.size()), c.uni) << c.utf8;
  }
  // Back: a character whose bytes would not fit is left out whole.
  char out[8];
  // "a", three bytes for the kana and the terminator need 5 bytes; with 4 the kana is dropped
  // rather than split.
  UniToUtf8(out, u"a\u3042", 4);
  EXPECT_STREQ(out, "a");
  UniToUtf8(out, u"a\u3042", 5);
  EXPECT_STREQ(out, "a\xE3\x81\x82");
  UniToUtf8(out, u"\u00E9", 8);
  EXPECT_STREQ(out, "\xC3\xA9");
  // A null source gives an empty string.
  UniToUtf8(out, nullptr, 8);
  EXPECT_STREQ(out, "");
}

}  // namespace
