// push values.. n object name; CallMethod (and the Pop after it) of a script
// function runs as one form: results, what is left on the stack and the
// instruction counts are those of the opcodes, worked out by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// f's r3 is {x: 5, m: a method of the given registers and body}; then the calls.
std::string WithObject(const std::string& params, const std::string& body, const std::string& calls) {
  return "function2 f 4 0\npush \"x\" 5 \"m\"\nfunction2 - 4 1 " + params + "\n" + body +
         "end\npush 2\nInitObject\nStoreRegister 3\nPop\n" + calls + "end\npush 0 \"f\"\nCallFunction\nPop\n";
}

// f's body alone.
std::string InF(const std::string& body) {
  return "function2 f 4 0\n" + body + "end\npush 0 \"f\"\nCallFunction\nPop\n";
}

const char* const kThisXPlusA = "push r1 \"x\"\nGetMember\npush r2\nAdd2\nReturn\n";

}  // namespace

class MethodCallFormTest : public ScriptTest {};

TEST_F(MethodCallFormTest, CallsGiveWhatTheOpcodesGive) {
  ExpectTraces({
      // this.x + a = 5 + 7, added to the 100 left under the call's values.
      {"value under", WithObject("2:a", kThisXPlusA, "push 100 7 1 r3 \"m\"\nCallMethod\nAdd2\nTrace\n"),
       "VizoTrace: 112\n"},
      // The first argument is the one pushed last: a - b = 10 - 3.
      {"two arguments",
       WithObject("2:a 3:b", "push r2 r3\nSubtract\nReturn\n", "push 3 10 2 r3 \"m\"\nCallMethod\nTrace\n"),
       "VizoTrace: 7\n"},
      // The Pop drops the result; what was under it is traced.
      {"pops", WithObject("2:a", kThisXPlusA, "push \"under\" 7 1 r3 \"m\"\nCallMethod\nPop\nTrace\n"),
       "VizoTrace: under\n"},
      // A function value called as it is sees itself as this.
      {"function value",
       InF("function2 - 2 1\npush r1\nTypeOf\nReturn\nend\nStoreRegister 1\nPop\npush 0 r1 undefined\nCallMethod\n"
           "Trace\n"),
       "VizoTrace: function\n"},
      // A native method and a missing one take the opcodes' way: push gives the
      // array's new length, the missing method undefined.
      {"native method",
       InF("push 0\nInitArray\nStoreRegister 1\nPop\npush 9 1 r1 \"push\"\nCallMethod\nTrace\npush r1 \"length\"\n"
           "GetMember\nTrace\n"),
       "VizoTrace: 1\nVizoTrace: 1\n"},
      {"missing method", WithObject("2:a", kThisXPlusA, "push 0 r3 \"nope\"\nCallMethod\nTypeOf\nTrace\n"),
       "VizoTrace: undefined\n"},
  });
}

// The function in r1 clears r1 (a function's registers are its caller's) while
// it runs: the call's own reference keeps it until it returns.
TEST_F(MethodCallFormTest, TheObjectIsHeldThroughTheCall) {
  EXPECT_EQ(Run(InF("function -\npush undefined\nStoreRegister 1\nPop\npush 4\nReturn\nend\nStoreRegister 1\nPop\n"
                    "push 0 r1 undefined\nCallMethod\nTrace\npush r1\nTypeOf\nTrace\n")),
            "VizoTrace: 4\nVizoTrace: undefined\n");
}

// Opcodes: 1 DefineFunction2, 2 Push, 3 CallFunction, then f's 4 Push, 5
// DefineFunction2, 6 Push, 7 InitObject, 8 StoreRegister, 9 Pop, 10 Push, 11
// CallMethod, the method's 12 to 16, 17 Add2, 18 Trace (112); 19 Pop, 20 End.
TEST_F(MethodCallFormTest, TheBudgetStopsWhereThePlainOpcodesStop) {
  ExpectBudgetStops(WithObject("2:a", kThisXPlusA, "push 100 7 1 r3 \"m\"\nCallMethod\nAdd2\nTrace\n"), 2, 20,
                    {{"112", 18}});
}
