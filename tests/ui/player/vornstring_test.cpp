#include "ui/player/VornString.h"

#include <gtest/gtest.h>

#include <string>

#include "player_fixture.h"

namespace {

class VornStringTest : public PlayerTest {};

TEST_F(VornStringTest, HashesFoldAsciiCase) {
  struct Case {
    const char* text;
    uint16_t hash;
  } cases[] = {
      {"", 0x9DC5},          // the low half of the offset basis
      {"prototype", 1689},   // the member table recognises it by this
      {"PROTOTYPE", 1689},
      {"__proto__", 27581},
  };
  for (const Case& c : cases) EXPECT_EQ(VornStringC::CalculateHashValue(c.text), c.hash) << c.text;
  // One byte by hand: (0x811C9DC5 ^ 'a') * 0x01000193 = 0xE40C292C.
  EXPECT_EQ(VornStringC::CalculateHashValue("a"), 0x292C);
  EXPECT_EQ(VornStringC::CalculateHashValue("A"), 0x292C);
  // The shared empty block never stores its hash.
  const VornStringC empty;
  EXPECT_EQ(empty.UpdateHashValue(), 0x9DC5);
  EXPECT_EQ(empty.GetData()->hash, 0);
  const VornStringC upper("ABC"), lower("abc");
  EXPECT_TRUE(upper.EqualNoCase(lower));
  EXPECT_TRUE(upper.EqualNoCaseHash(lower));
  EXPECT_FALSE(upper == lower);
}

TEST_F(VornStringTest, CopiesShareAndChangesCopyFirst) {
  VornStringC a("hello");
  VornStringC b;
  b += a;  // appending to an empty string shares
  EXPECT_EQ(a.GetData(), b.GetData());
  b += " world";
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "hello world");
  // A new block for 5 bytes: (5 + 12) & ~3 = 16 bytes, capacity 7.
  EXPECT_EQ(a.GetCapacity(), 7u);
  VornStringC self("ab");
  self += self;
  EXPECT_STREQ(self.c_str(), "abab");
}

TEST_F(VornStringTest, FindDeleteAndSlices) {
  const VornStringC s("abcabc");
  EXPECT_EQ(s.Find("c", 0), 2);
  EXPECT_EQ(s.Find("c", -5), 2);
  EXPECT_EQ(s.Find("c", 3), 5);
  EXPECT_EQ(s.Find("a", 6), -1);  // start at the length
  EXPECT_EQ(s.Find('b', 2), 4);
  VornStringC d("abcdefgh");
  d.Delete(static_cast<int>(d.GetLength()) - 4, 4);
  EXPECT_STREQ(d.c_str(), "abcd");
  d.Delete(1, 0);
  EXPECT_STREQ(d.c_str(), "");
  EXPECT_EQ(s.Left(10).GetData(), s.GetData());  // the whole text is shared
  EXPECT_STREQ(s.Mid(4).c_str(), "bc");
  EXPECT_STREQ(s.Mid(1, 2).c_str(), "bc");
  EXPECT_STREQ(s.Mid(9, 2).c_str(), "");
  VornStringC t("name.swf");
  EXPECT_TRUE(t.EndWithRemoveIgnoreCase(".SWF"));
  EXPECT_STREQ(t.c_str(), "name");
  VornStringC f;
  f.Format("%d-%s", 12, "x");
  EXPECT_STREQ(f.c_str(), "12-x");
}

TEST_F(VornStringTest, Utf8CountsCharactersAndNeverReadsPastTheEnd) {
  const VornStringC euro("\xE2\x82\xAC");  // one 3-byte character
  EXPECT_EQ(euro.UTF8_Size(), 1);
  EXPECT_EQ(euro.GetLength(), 3u);
  EXPECT_EQ(VornStringC::UTF8_GetCharacter(euro.c_str()), 0x20AC);
  // A lead byte that promises 3 bytes with only 1 following: the character is cut
  // short at the terminator.
  const char cut[] = "\xE2\x82";
  int cp = 0;
  const char* after = VornStringC::UTF8_ReadCharacter(cut, &cp);
  EXPECT_EQ(after, cut + 2);
  EXPECT_EQ(VornStringC::UTF8_GetSize(cut), 1);
  EXPECT_EQ(VornStringC::UTF8_GetBuffer(cut, 2), nullptr);
  char buf[5] = {};
  EXPECT_EQ(VornStringC::UTF8_SetCharacter(buf, 0xE9), 2);
  EXPECT_STREQ(buf, "\xC3\xA9");
  const VornStringC mixed("a\xC3\xA9z");
  EXPECT_STREQ(mixed.UTF8_Mid(1, 1).c_str(), "\xC3\xA9");
  EXPECT_EQ(mixed.UTF8_Find("z", 0), 2);
  VornStringC up("\xC3\xA9t\xC3\xA9");
  up.UTF8_MakeUpper();
  EXPECT_STREQ(up.c_str(), "\xC3\xA9T\xC3\xA9");  // outside ASCII stays
}

TEST_F(VornStringTest, TextsPastSixteenBitsAreRefused) {
  const std::string longest(65535, 'x');
  VornStringC s(longest.c_str());
  EXPECT_EQ(s.GetLength(), 65535u);
  s += "y";
  EXPECT_EQ(s.GetLength(), 65535u);  // unchanged
  const std::string tooLong(65536, 'x');
  VornStringC t(tooLong.c_str());
  EXPECT_EQ(t.GetLength(), 0u);
}

}  // namespace
