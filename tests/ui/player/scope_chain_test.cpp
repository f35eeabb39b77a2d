// Reads and stores of a function's local from the closures it made: each goes to
// the innermost scope holding the name, whichever scope the same name was last
// found in. Expected traces are counted by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// n = n + 1, then n traced.
const char* const kStep = "push \"n\" \"n\"\nGetVariable\nIncrement\nSetVariable\npush \"n\"\nGetVariable\nTrace\n";
// Calls the closure in register r.
std::string CallIn(int r) { return "push 0 r" + std::to_string(r) + " undefined\nCallMethod\nPop\n"; }

}  // namespace

class ScopeChainTest : public ScriptTest {};

TEST_F(ScopeChainTest, AClosureReachesTheInnermostScopeHoldingTheName) {
  // c steps f's n; d steps a local n of its own; e makes one more scope inside d's
  // kind of closure and steps the n two scopes out.
  const std::string script =
      std::string("function2 f 4 0\npush \"n\" 0\nDefineLocal\n") + "function -\n" + kStep +
      "end\nStoreRegister 1\nPop\n" + "function -\npush \"n\" 100\nDefineLocal\n" + kStep +
      "end\nStoreRegister 2\nPop\n" + "function -\npush \"m\" 0\nDefineLocal\npush 0\nfunction -\n" + kStep +
      "end\npush undefined\nCallMethod\nPop\nend\nStoreRegister 3\nPop\n" + CallIn(1) +
      CallIn(1) + CallIn(2) + CallIn(1) + CallIn(2) + CallIn(3) + CallIn(1) + "push \"n\"\nGetVariable\nTrace\nend\n" +
      "push 0 \"f\"\nCallFunction\nPop\n";
  const char* const traced[] = {"1", "2", "101", "3", "101", "4", "5", "5"};
  std::string expected;
  for (const char* t : traced) expected += std::string("VizoTrace: ") + t + "\n";
  EXPECT_EQ(Run(script), expected);
}
