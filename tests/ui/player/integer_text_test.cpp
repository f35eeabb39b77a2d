// The text of an integer: what "%d" prints, made without the C library's
// formatter, whole floats included.
#include <climits>
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VornString.h"

// The texts live in the player's string blocks.
class IntegerTextTest : public ScriptTest {};

TEST_F(IntegerTextTest, IsTheDecimalDigitsWithASignBelowZero) {
  struct Case {
    int n;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},        {7, "7"},         {-1, "-1"},       {10, "10"},
      {2000, "2000"},  {-90210, "-90210"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
  };
  for (const Case& c : cases) {
    VornStringC s("old text, longer than any number");
    s.FormatInteger(c.n);
    EXPECT_STREQ(s.c_str(), c.text) << c.n;
    EXPECT_EQ(s.GetLength(), std::string(c.text).size()) << c.n;
  }
}

// A text sharing its block with another keeps the other's text.
TEST_F(IntegerTextTest, LeavesASharedBlockToItsOtherHolder) {
  VornStringC a("shared");
  VornStringC b(a);
  b.FormatInteger(42);
  EXPECT_STREQ(a.c_str(), "shared");
  EXPECT_STREQ(b.c_str(), "42");
}

// ToString of integers and of whole floats (3.5 * 2 is the float 7), and of a
// float with a fraction, which keeps six decimals.
TEST_F(IntegerTextTest, ToStringGivesTheSameTextsAsBefore) {
  EXPECT_EQ(Run("push 2000\nToString\nTrace\npush -45\nToString\nTrace\npush 3.5 2\nMultiply\nToString\nTrace\n"
                "push 0.25\nToString\nTrace\npush \"n\" 12\nSetVariable\npush \"n: \" \"n\"\nGetVariable\nAdd2\nTrace"),
            "VizoTrace: 2000\nVizoTrace: -45\nVizoTrace: 7\nVizoTrace: 0.250000\nVizoTrace: n: 12\n");
}
