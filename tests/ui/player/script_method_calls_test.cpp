// CallMethod of a script function on a plain object or of a function value as it
// is, and a method body that is one returning program run without the loop:
// results, this inside the method, the budget's stop and a program that declines.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// {x: 5, m: method} made on the stack and its m called with the argument 7 and
// a count of one; the method sees this in r1 and its argument in r2.
std::string CallM(const std::string& count, const std::string& body) {
  return "push 7\n" + count + "push \"x\" 5 \"m\"\nfunction2 - 3 1 2:a\n" + body + "end\npush 2\nInitObject\n" +
         "push \"m\"\nCallMethod\nTrace\n";
}

const char* const kThisXPlusA = "push r1 \"x\"\nGetMember\npush r2\nAdd2\nReturn\n";

}  // namespace

class ScriptMethodCallsTest : public ScriptTest {};

TEST_F(ScriptMethodCallsTest, MethodsAndFunctionValues) {
  ExpectTraces({
      // this.x + a = 5 + 7, the count a constant and a computed immediate.
      {"constant count", CallM("push 1\n", kThisXPlusA), "VizoTrace: 12\n"},
      {"computed count", CallM("push 0\nIncrement\n", kThisXPlusA), "VizoTrace: 12\n"},
      // The program declines at the missing member: the loop adds undefined as 0.
      {"program declines", CallM("push 1\n", "push r1 \"y\"\nGetMember\npush r2\nAdd2\nReturn\n"), "VizoTrace: 7\n"},
      // Plain opcodes after the method's first form.
      {"longer body", CallM("push 1\n", "push r2 2\nMultiply\nStoreRegister 2\nPop\npush r2 r1 \"x\"\nGetMember\n"
                                        "Subtract\nReturn\n"),
       "VizoTrace: 9\n"},
      // A function value called as it is has itself as this.
      {"function value", "function2 - 2 1\npush r1\nTypeOf\nReturn\nend\npush 0\nStackSwap\npush undefined\n"
                         "CallMethod\nTrace\n",
       "VizoTrace: function\n"},
  });
}

// The budget stops inside the method's program where the plain opcodes stop:
// push 7, push 1, push "x" 5 "m", DefineFunction2, push 2, InitObject, push "m",
// CallMethod (8), the body's five opcodes (13), Trace (14), End (15).
TEST_F(ScriptMethodCallsTest, TheBudgetStopsInsideTheProgram) {
  ExpectBudgetStops(CallM("push 1\n", kThisXPlusA), 1, 15, {{"12", 14}});
}
