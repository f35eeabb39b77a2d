// A variable stepped by name (push "a" "b"; GetVariable; Increment or
// Decrement; SetVariable) and one read and returned (push "a"; GetVariable;
// Return) run as one form each; their results and instruction counts are those
// of the opcodes. Expected values follow the opcode rules (undefined
// and malformed text convert to 0, int32 wraps, a float prints six decimals).
#include <string>
#include <utility>

#include "tests/ui/player/script_fixture.h"

namespace {

struct Case {
  const char* name;
  const char* value;   // the local n's value before the step
  const char* read;    // the name read
  const char* op;      // Increment or Decrement
  const char* traced;  // k after the step, then n's type
};

// f's body runs with a local n, then traces k and n's type.
std::string InFunction(const std::string& value, const std::string& step) {
  return "function f\npush \"n\" " + value + "\nDefineLocal\n" + step +
         "push \"k\"\nGetVariable\nTrace\npush \"n\"\nGetVariable\nTypeOf\nTrace\nend\npush 0 \"f\"\nCallFunction\nPop\n";
}

}  // namespace

class VariableFormsTest : public ScriptTest {};

TEST_F(VariableFormsTest, StepsMatchTheOpcodes) {
  const Case cases[] = {
      {"int", "1", "n", "Increment", "2\nVizoTrace: number"},
      {"wraps", "2147483647", "n", "Increment", "-2147483648\nVizoTrace: number"},
      {"float", "1.5", "n", "Increment", "2.500000\nVizoTrace: number"},
      {"decrement", "0", "n", "Decrement", "-1\nVizoTrace: number"},
      {"malformed text", "\"a\"", "n", "Increment", "1\nVizoTrace: string"},
      {"undefined", "undefined", "n", "Increment", "1\nVizoTrace: undefined"},
      {"missing name", "1", "m", "Increment", "1\nVizoTrace: number"},
  };
  for (const Case& c : cases) {
    const std::string step = std::string("push \"k\" \"") + c.read + "\"\nGetVariable\n" + c.op + "\nSetVariable\n";
    EXPECT_EQ(Run(InFunction(c.value, step)), std::string("VizoTrace: ") + c.traced + "\n") << c.name;
    EXPECT_EQ(FusedFormsInLast(4), 1) << c.name;
  }
}

// The same name stored and read, twice: the local goes 41, 42, 43.
TEST_F(VariableFormsTest, AVariableStepsInPlace) {
  const std::string step = "push \"n\" \"n\"\nGetVariable\nIncrement\nSetVariable\n";
  EXPECT_EQ(Run(InFunction("41", step + step + "push \"k\" \"n\"\nGetVariable\nSetVariable\n")),
            "VizoTrace: 43\nVizoTrace: number\n");
}

// b = n shares n's number record: the step gives n a record of its own and
// leaves b at 41.
TEST_F(VariableFormsTest, ARecordHeldElsewhereKeepsItsValue) {
  const std::string step = "push \"b\" \"n\"\nGetVariable\nDefineLocal\npush \"n\" \"n\"\nGetVariable\nIncrement\n"
                           "SetVariable\npush \"b\"\nGetVariable\nTrace\npush \"k\" \"n\"\nGetVariable\nSetVariable\n";
  EXPECT_EQ(Run(InFunction("41", step)), "VizoTrace: 41\nVizoTrace: 42\nVizoTrace: number\n");
}

// A path is not a plain name: the opcodes run, and the clip's k is stored.
TEST_F(VariableFormsTest, APathIsNoForm) {
  EXPECT_EQ(Run(InFunction("1", "push \"/:k\" \"n\"\nGetVariable\nIncrement\nSetVariable\n")),
            "VizoTrace: 2\nVizoTrace: number\n");
  EXPECT_EQ(FusedFormsInLast(4), 0);
}

// Opcodes: 1 DefineFunction, 2 Push, 3 CallFunction, then f's 4 Push, 5
// DefineLocal, the form's 6 to 9, 10 Push, 11 GetVariable, 12 Trace (0 + 1);
// 13 Pop, 14 Push, 15 Trace, 16 End. The budget stops inside the form where the
// plain opcodes stop.
TEST_F(VariableFormsTest, BudgetRunningOutInsideTheForm) {
  const std::string script =
      "function f\npush \"n\" 0\nDefineLocal\npush \"n\" \"n\"\nGetVariable\nIncrement\nSetVariable\n"
      "push \"n\"\nGetVariable\nTrace\nend\npush 0 \"f\"\nCallFunction\nPop\npush \"after\"\nTrace\n";
  ExpectBudgetStops(script, 2, 16, {{"1", 12}, {"after", 15}});
}

// f returns its local n, or a name it does not hold (undefined, traced as nothing).
TEST_F(VariableFormsTest, AReturnedVariable) {
  for (const auto& [name, traced] : {std::pair{"n", "7"}, std::pair{"m", ""}}) {
    const std::string script = std::string("function f\npush \"n\" 7\nDefineLocal\npush \"") + name +
                               "\"\nGetVariable\nReturn\nend\npush 0 \"f\"\nCallFunction\nTrace\n";
    EXPECT_EQ(Run(script), std::string("VizoTrace: ") + traced + "\n") << name;
    EXPECT_EQ(FusedFormsInLast(3), 1) << name;
  }
}

// Opcodes: 1 DefineFunction, 2 Push, 3 CallFunction, then f's 4 Push, 5
// DefineLocal, the form's 6 to 8; 9 Trace (7), 10 End.
TEST_F(VariableFormsTest, BudgetRunningOutInsideTheReturn) {
  ExpectBudgetStops("function f\npush \"n\" 7\nDefineLocal\npush \"n\"\nGetVariable\nReturn\nend\n"
                    "push 0 \"f\"\nCallFunction\nTrace\n",
                    2, 10, {{"7", 9}});
}
