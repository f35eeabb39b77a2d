// Equals2 of a value and the undefined value pushed after it, the test a loop
// over a member enumeration ends on, taken in the handler without the operator's
// function where the rule is plain: only an undefined value equals undefined.
// Expected traces are worked by hand from that rule.
#include <string>

#include "tests/ui/player/script_fixture.h"

class UndefinedCompareTest : public ScriptTest {};

TEST_F(UndefinedCompareTest, OnlyAnUndefinedValueEqualsUndefined) {
  struct Case {
    const char* name;
    const char* value;  // pushes the value compared
    const char* traced;
  } const cases[] = {
      {"a string", "push \"a\"\n", "false"},
      {"an empty string", "push \"\"\n", "false"},
      {"false", "push false\n", "false"},
      {"a number record", "push 0\n", "false"},
      {"an immediate number", "push 1 1\nAdd2\n", "false"},
      {"an object", "push 0\nInitObject\n", "false"},
      {"undefined", "push undefined\n", "true"},
      {"a name never set", "push \"nothing\"\nGetVariable\n", "true"},
      // No movie plays at level 5: the name gives undefined.
      {"an empty level", "push \"_level5\"\nGetVariable\n", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.value) + "push undefined\nEquals2\nTrace"), std::string("VizoTrace: ") + c.traced + "\n")
        << c.name;
    // Followed by a branch, the result is taken as it is.
    EXPECT_EQ(Run(std::string(c.value) + "push undefined\nEquals2\nBranchIfTrue yes\npush \"false\"\nTrace\nBranchAlways done\n"
                                         "yes:\npush \"true\"\nTrace\ndone:\n"),
              std::string("VizoTrace: ") + c.traced + "\n")
        << c.name << ", branched";
  }
}
