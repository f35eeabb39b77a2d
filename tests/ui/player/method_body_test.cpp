// A method whose body is one register program ending at its Return runs that
// program without the dispatch loop; what it gives, and where the instruction
// budget stops it, are the plain opcodes'.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// o.m(a) returns this.x + a: this preloaded into r1, a in r2.
std::string Object(const char* name, const char* x) {
  return std::string("push \"") + name + "\" \"x\" " + x +
         " \"m\"\nfunction2 - 3 1 2:a\npush r1 \"x\"\nGetMember\npush r2\nAdd2\nReturn\nend\npush 2\nInitObject\n"
         "SetVariable\n";
}

std::string CallM(const char* object, int a) {
  return "push " + std::to_string(a) + " 1 \"" + object + "\"\nGetVariable\npush \"m\"\nCallMethod\nTrace\n";
}

}  // namespace

class MethodBodyTest : public ScriptTest {};

TEST_F(MethodBodyTest, AReturningProgramBodyGivesWhatItsOpcodesGive) {
  ExpectTraces({
      {"numbers", Object("o", "5") + CallM("o", 7), "VizoTrace: 12\n"},
      // a text x: Add2 joins the texts, which the program leaves to the opcodes
      {"a text member", Object("o", "\"5\"") + CallM("o", 7), "VizoTrace: 57\n"},
      // the same body on two objects, each call reading its own this
      {"two objects", Object("o", "5") + Object("p", "100") + CallM("o", 1) + CallM("p", 2) + CallM("o", 3),
       "VizoTrace: 6\nVizoTrace: 102\nVizoTrace: 8\n"},
  });
}

// 5 opcodes make o (push, DefineFunction2, push, InitObject, SetVariable), 4
// call m (push, GetVariable, push, CallMethod), 5 run its body, then Trace,
// push, Trace and the block's End: 18.
TEST_F(MethodBodyTest, TheBudgetStopsItWhereThePlainOpcodesStop) {
  ExpectBudgetStops(Object("o", "5") + CallM("o", 7) + "push \"after\"\nTrace\n", 2, 18, {{"12", 15}, {"after", 17}});
}
