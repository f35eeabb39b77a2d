// A text's length in characters (UTF-8 code points): ASCII runs, multi-byte
// characters between them, and a character cut short by the text's end.
#include <gtest/gtest.h>

#include "ui/player/VornString.h"

TEST(TextLength, CountsEachCharacterOnce) {
  struct Case {
    const char* text;
    int characters;
  };
  const Case cases[] = {
      {"", 0},
      {"Score: 002000", 13},
      {"\xC3\xA9", 1},                      // one 2-byte character
      {"a\xC3\xA9 b", 4},                   // ASCII on both sides of it
      {"\xE6\x97\xA5\xE6\x9C\xAC", 2},      // two 3-byte characters
      {"x\xF0\x9F\x98\x80y", 3},            // a 4-byte one
      {"ab\xE2\x82", 3},                    // the last cut short by the end
      {"\xC3\xA9\xC3\xA9z\xC3\xA9", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(VornStringC::UTF8_GetSize(c.text), c.characters) << c.text;
}
