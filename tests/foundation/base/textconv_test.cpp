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
    EXPECT_EQ(dst[c.expected.size()], u'#') << c.src << "/" << c.len;
  }
}

struct ToAsciiCase {
  std::u16string src;
  int len;
  std::string expected;
};

TEST(TextConv, UniToAscii) {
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
  for (int i = 1; i < 256; ++i) all[i - 1] = static_cast<char>(i);
  all[255] = '\0';
  char16_t wide[256];
  char back[256];
  AsciiToUni(wide, all, 256);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(wide[i], static_cast<char16_t>(i + 1));
  UniToAscii(back, wide, 256);
  EXPECT_EQ(std::string(back), std::string(all));
}

}  // namespace
