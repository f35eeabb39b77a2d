// for-in over an object's members, pass after pass in one run: each pass must
// see the members as they are then, whatever the passes before it saw. A pass
// traces the sum of the enumerated members' values, which does not depend on
// the table's slot order.
#include <cstring>
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// One pass over r3's names (each into r4), tracing the sum of r3[name]; inLoop
// runs after each name's value is added.
std::string SumPass(int n, const std::string& inLoop) {
  const std::string next = "next" + std::to_string(n), done = "done" + std::to_string(n);
  return "push 0\nStoreRegister 1\nPop\npush r3\nEnumerate2\n" + next + ":\nStoreRegister 4\npush undefined\n" +
         "Equals2\nBranchIfTrue " + done + "\npush r1 r3 r4\nGetMember\nAdd2\nStoreRegister 1\nPop\n" + inLoop + "BranchAlways " +
         next + "\n" + done + ":\npush r1\nTrace\n";
}

// r3 = o; a pass, the change, a pass, the change again, a pass.
std::string Passes(const std::string& change, const std::string& inLoop = "") {
  return "function2 f 5 0\npush \"o\"\nGetVariable\nStoreRegister 3\nPop\n" + SumPass(0, inLoop) + change +
         SumPass(1, inLoop) + change + SumPass(2, inLoop) + "end\npush 0 \"f\"\nCallFunction\nPop\n";
}

const char* const kABC = "push \"o\" \"a\" 1 \"b\" 2 \"c\" 3 3\nInitObject\nSetVariable\n";

}  // namespace

class EnumerationTest : public ScriptTest {};

TEST_F(EnumerationTest, EveryPassSeesTheMembersAsTheyAreThen) {
  struct Case {
    const char* name;
    std::string setup, change, inLoop;
    const char* expected;
  };
  const Case cases[] = {
      {"unchanged: the same names every pass", kABC, "", "", "6|6|6"},
      // d = 4, then d = 4 again (a store over a member, no new name)
      {"a member added", kABC, "push r3 \"d\" 4\nSetMember\n", "", "6|10|10"},
      // b goes, then nothing more to delete
      {"a member deleted", kABC, "push r3 \"b\"\nDelete\nPop\n", "", "6|4|4"},
      // a is 1, then 11, then 21: the names stay, the values are read again
      {"a value changed", kABC, "push r3 \"a\" r3 \"a\"\nGetMember\npush 10\nAdd2\nSetMember\n", "", "6|16|26"},
      // each name is added to once read, which must leave the names of the next pass as they were
      {"a name string added to", kABC, "", "push r4 \"x\"\nAdd2\nStoreRegister 4\nPop\n", "6|6|6"},
      // the prototype's p (10) enumerates after the own member x (1); q = 100 joins it
      {"a prototype member added",
       "function C\nend\npush \"C\"\nGetVariable\npush \"prototype\"\nGetMember\npush \"p\" 10\n"
       "SetMember\npush \"o\" 0 \"C\"\nNewObject\nSetVariable\npush \"o\"\nGetVariable\npush \"x\" 1\nSetMember\n"
       "push \"proto\" \"C\"\nGetVariable\npush \"prototype\"\nGetMember\nSetVariable\n",
       "push \"proto\"\nGetVariable\npush \"q\" 100\nSetMember\n", "", "11|111|111"},
  };
  for (const Case& c : cases) {
    Run(c.setup);
    const std::string passes = Passes(c.change, c.inLoop);
    std::string expected;
    for (const char* e = c.expected; *e != 0;) {
      const char* bar = std::strchr(e, '|');
      const std::string one = bar != nullptr ? std::string(e, bar) : std::string(e);
      expected += "VizoTrace: " + one + "\n";
      e = bar != nullptr ? bar + 1 : e + one.size();
    }
    EXPECT_EQ(Run(passes), expected) << c.name;
  }
}

// Two objects with the same names but their own tables, enumerated in turn,
// each pass giving its own object's sum; then a table made in the place of one
// that went (the object replaced between passes).
TEST_F(EnumerationTest, EachTableKeepsItsOwnNames) {
  Run(std::string(kABC) + "push \"p\" \"a\" 10 \"b\" 20 \"c\" 30 3\nInitObject\nSetVariable\n");
  const std::string swap = "push \"o\" \"p\"\nGetVariable\npush \"p\" \"o\"\nGetVariable\nSetVariable\n"
                           "SetVariable\npush \"o\"\nGetVariable\nStoreRegister 3\nPop\n";
  EXPECT_EQ(Run(Passes(swap)), "VizoTrace: 6\nVizoTrace: 60\nVizoTrace: 6\n");
  const std::string replace =
      "push \"o\" \"e\" 5 1\nInitObject\nSetVariable\npush \"o\"\nGetVariable\nStoreRegister 3\nPop\n";
  EXPECT_EQ(Run(Passes(replace)), "VizoTrace: 6\nVizoTrace: 5\nVizoTrace: 5\n");
}

// An enumeration the value stack has no room for stops the scripts, reported
// once; the next run enumerates the object whole.
TEST_F(EnumerationTest, AnEnumerationThatOverflowsTheStackStopsTheScripts) {
  Run(kABC);
  std::string fill;
  for (int i = 0; i < 381; ++i) fill += "push 0\n";
  const std::string out = Run(fill + "push \"o\"\nGetVariable\nEnumerate2\npush \"after\"\nTrace\n");
  EXPECT_NE(out.find("value stack full"), std::string::npos) << out;
  EXPECT_EQ(out.find("value stack full"), out.rfind("value stack full")) << out;
  EXPECT_EQ(out.find("after"), std::string::npos) << out;
  EXPECT_EQ(Run(Passes("")), "VizoTrace: 6\nVizoTrace: 6\nVizoTrace: 6\n");
}
