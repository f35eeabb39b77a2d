// Arguments bound to their registers in order at a call site whose callee is one
// returning program: constants, immediates and strings, and the frame let go of.
#include <string>

#include "tests/ui/player/script_fixture.h"

class RegisterArgumentsTest : public ScriptTest {};

// A named piece of script and what it traces.
struct RegisterCase {
  const char* name;
  const char* script;
  const char* traced;
};

TEST_F(RegisterArgumentsTest, EachArgumentReachesItsRegister) {
  // h(a, b, c) = a - b * c; the arguments are pushed last first.
  const RegisterCase cases[] = {
      {"constants", "push 2 3 10 3 \"h\"\nCallFunction\n", "4"},                       // 10 - 3 * 2
      {"computed", "push 2 3 0\nIncrement\npush 3 \"h\"\nCallFunction\n", "-5"},      // 1 - 3 * 2
      {"twice", "push 1 1 5 3 \"h\"\nCallFunction\npush 2 2 9 3 \"h\"\nCallFunction\nAdd2\n", "9"},  // 4 + 5
  };
  for (const RegisterCase& c : cases) {
    EXPECT_EQ(Run(std::string("function2 h 4 0 1:a 2:b 3:c\npush r1 r2 r3\nMultiply\nSubtract\nReturn\nend\n") +
                  c.script + "Trace\n"),
              std::string("VizoTrace: ") + c.traced + "\n")
        << c.name;
  }
}

// Strings bound to registers are counted while the call runs and let go after.
TEST_F(RegisterArgumentsTest, StringArgumentsJoin) {
  EXPECT_EQ(Run("function2 j 4 0 1:a 2:b 3:c\npush r1 r2\nAdd2\npush r3\nAdd2\nReturn\nend\n"
                "push \"z\" \"y\" \"x\" 3 \"j\"\nCallFunction\nTrace\n"),
            "VizoTrace: xyz\n");
}

// Registers in any order, and a parameter without one among them (bound by
// name): each argument still reaches its own parameter.
TEST_F(RegisterArgumentsTest, ParametersBindWhateverTheirRegisters) {
  // Called with (10, 3, 2): a - b * c = 4 wherever a, b and c live.
  const RegisterCase cases[] = {
      {"reversed", "function2 h 4 0 3:a 2:b 1:c\npush r3 r2 r1\nMultiply\nSubtract\nReturn\nend\n", "4"},
      {"spread", "function2 h 9 0 8:a 1:b 5:c\npush r8 r1 r5\nMultiply\nSubtract\nReturn\nend\n", "4"},
      {"one by name",
       "function2 h 4 0 1:a 0:b 3:c\npush r1 \"b\"\nGetVariable\npush r3\nMultiply\nSubtract\nReturn\nend\n", "4"},
  };
  for (const RegisterCase& c : cases) {
    EXPECT_EQ(Run(std::string(c.script) + "push 2 3 10 3 \"h\"\nCallFunction\nTrace\n"),
              std::string("VizoTrace: ") + c.traced + "\n")
        << c.name;
  }
}
