// A function body made of fused forms up to a return runs them one after the
// other without the interpreter's loop. Where a later form declines, a value
// is left on the block's stack or the budget ends inside, the loop goes on from
// there. Results and instruction counts are those of the opcodes, worked out
// by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// n = n + 1, then `returned` read and returned: a step form and a return form.
std::string StepAndReturn(const char* returned) {
  return std::string("push \"n\" \"n\"\nGetVariable\nIncrement\nSetVariable\npush \"") + returned +
         "\"\nGetVariable\nReturn\n";
}

// f makes a local n (0) and a closure with the given body in r1, calls it
// `calls` times tracing each result, then traces n.
std::string ClosureCalls(const std::string& body, int calls) {
  std::string s = "function2 f 4 0\npush \"n\" 0\nDefineLocal\nfunction -\n" + body + "end\nStoreRegister 1\nPop\n";
  for (int i = 0; i < calls; ++i) s += "push 0 r1 undefined\nCallMethod\nTrace\n";
  return s + "push \"n\"\nGetVariable\nTrace\nend\npush 0 \"f\"\nCallFunction\nPop\n";
}

}  // namespace

class FormBodyTest : public ScriptTest {};

TEST_F(FormBodyTest, AClosureStepsAndReturnsItsLocal) {
  EXPECT_EQ(Run(ClosureCalls(StepAndReturn("n"), 3)),
            "VizoTrace: 1\nVizoTrace: 2\nVizoTrace: 3\nVizoTrace: 3\n");
}

// m is the clip's, not in the scope chain: the return form declines after the
// step has run, and the opcodes find m on the clip. n is stepped once a call.
TEST_F(FormBodyTest, AReturnThatDeclinesIsRunByTheLoop) {
  EXPECT_EQ(Run("push \"m\" 5\nSetVariable\n" + ClosureCalls(StepAndReturn("m"), 2)),
            "VizoTrace: 5\nVizoTrace: 5\nVizoTrace: 2\n");
}

// g's result stays on the block's stack under n when Return ends the block:
// the block gives the first value it left, 9.
TEST_F(FormBodyTest, AValueLeftByACallIsTheBlocksResult) {
  const std::string body = "push 0 \"g\"\nCallFunction\n" + StepAndReturn("n");
  EXPECT_EQ(Run("function g\npush 9\nReturn\nend\n" + ClosureCalls(body, 1)), "VizoTrace: 9\nVizoTrace: 1\n");
}

// Opcodes: 1 DefineFunction2, 2 Push, 3 CallFunction, then f's 4 Push, 5
// DefineLocal, 6 DefineFunction, 7 StoreRegister, 8 Pop, 9 Push, 10 CallMethod,
// the closure's step 11 to 14 and return 15 to 17, 18 Trace (1); f's 19 Push,
// 20 GetVariable, 21 Trace (1); 22 Pop, 23 Push, 24 Trace, 25 End.
TEST_F(FormBodyTest, BudgetRunningOutInsideTheBody) {
  ExpectBudgetStops(ClosureCalls(StepAndReturn("n"), 1) + "push \"after\"\nTrace\n", 2, 25,
                    {{"1", 18}, {"after", 24}});
}
