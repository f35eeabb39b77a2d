// A GetVariable right after a Push whose list ends in the name: the value read,
// the opcodes counted and the budget's stop are those of the two opcodes run
// one after the other, whether the scope chain, a with block or the clip
// holds the name. Expected traces are worked by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"

class PushedNameReadTest : public ScriptTest {};

TEST_F(PushedNameReadTest, ReadsTheNameWhereverItIsHeld) {
  const struct {
    const char* body;  // run inside f, whose local n is 7; the clip's v is 5
    const char* traced;
  } cases[] = {
      // The local, below an entry pushed with it.
      {"push \"x\" \"n\"\nGetVariable\nTrace\nTrace\n", "VizoTrace: 7\nVizoTrace: x\n"},
      // Alone in its list, then used by arithmetic.
      {"push \"n\"\nGetVariable\npush 1\nAdd2\nTrace\n", "VizoTrace: 8\n"},
      // A register and the name: the register's value stays below.
      {"push 3\nStoreRegister 1\nPop\npush r1 \"n\"\nGetVariable\nAdd2\nTrace\n", "VizoTrace: 10\n"},
      // Not in the scope chain: the clip's variable.
      {"push \"y\" \"v\"\nGetVariable\nTrace\nTrace\n", "VizoTrace: 5\nVizoTrace: y\n"},
      // Neither: undefined, traced as nothing.
      {"push \"z\"\nGetVariable\nTrace\n", "VizoTrace: \n"},
      // Inside a with block the local still comes first, then the object's
      // member before the clip's.
      {"push \"n\" 40 \"v\" 50 2\nInitObject\nwith\npush \"n\"\nGetVariable\nTrace\npush \"v\"\nGetVariable\n"
       "Trace\nend\npush \"v\"\nGetVariable\nTrace\n",
       "VizoTrace: 7\nVizoTrace: 50\nVizoTrace: 5\n"},
  };
  for (const auto& c : cases) {
    const std::string script = std::string("push \"v\" 5\nSetVariable\nfunction2 f 2 0\npush \"n\" 7\nDefineLocal\n") +
                               c.body + "end\npush 0 \"f\"\nCallFunction\nPop\n";
    EXPECT_EQ(Run(script), c.traced) << c.body;
  }
}

// Opcodes: 1 DefineFunction2, 2 Push, 3 CallFunction, then f's 4 Push, 5
// DefineLocal, 6 Push, 7 GetVariable, 8 Trace (7), 9 Pop, 10 Push, 11
// GetVariable, 12 Push, 13 Add2, 14 Trace (8); 15 Pop, 16 Push, 17 Trace, 18 End.
TEST_F(PushedNameReadTest, TheBudgetStopsAtEitherOpcode) {
  const std::string script =
      "function2 f 2 0\npush \"n\" 7\nDefineLocal\npush \"x\" \"n\"\nGetVariable\nTrace\nPop\n"
      "push \"n\"\nGetVariable\npush 1\nAdd2\nTrace\nend\npush 0 \"f\"\nCallFunction\nPop\npush \"after\"\nTrace\n";
  ExpectBudgetStops(script, 2, 18, {{"7", 8}, {"8", 14}, {"after", 17}});
}
