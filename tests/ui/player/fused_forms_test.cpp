// Fused forms against the opcodes they stand for. Every expected value is worked
// out from the opcode rules by hand (version 6: undefined and malformed text
// convert to 0, int32 arithmetic wraps, a float prints with six decimals).
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

struct Case {
  const char* name;
  const char* script;
  const char* traced;  // the one traced value
  int forms;           // fused forms found in the script
};

}  // namespace

class FusedFormsTest : public ScriptTest {
 protected:
  int FormsInLast() const { return FusedFormsInLast(); }
  std::string RunCode(const uint8_t* code) { return RunFrame(code, root); }
  void Table(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(Run(c.script), std::string("VizoTrace: ") + c.traced + "\n") << c.name;
      EXPECT_EQ(FormsInLast(), c.forms) << c.name;
    }
  }
};

// push rA rB; arithmetic; StoreRegister rC; Pop — over every kind of value.
TEST_F(FusedFormsTest, RegisterArithmeticMatchesTheOpcodes) {
  const std::string set = "StoreRegister 1\nPop\npush ";
  auto script = [&](const char* a, const char* b, const char* op) {
    return std::string("push ") + a + "\n" + set + b + "\nStoreRegister 2\nPop\npush r1 r2\n" + op +
           "\nStoreRegister 3\nPop\npush r3\nTrace";
  };
  const std::string s[] = {
      script("2", "3", "Add"),          script("2147483647", "1", "Add"),  script("1.5", "2.25", "Add"),
      script("\"ab\"", "1", "Add2"),    script("undefined", "1", "Add"),   script("10", "4", "Subtract"),
      script("65536", "65536", "Multiply"), script("\"x\"", "2", "Add"),
  };
  const Case cases[] = {
      {"ints", s[0].c_str(), "5", 1},
      {"wraps", s[1].c_str(), "-2147483648", 1},
      {"floats", s[2].c_str(), "3.750000", 1},
      {"string joins", s[3].c_str(), "ab1", 1},
      {"undefined is 0", s[4].c_str(), "1", 1},
      {"subtract", s[5].c_str(), "6", 1},
      {"multiply wraps", s[6].c_str(), "0", 1},
      {"malformed text is 0", s[7].c_str(), "2", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
}

// push rA; step; StoreRegister rB; push bound; compare; branch — the loop counter.
TEST_F(FusedFormsTest, CounterLoopsMatchTheOpcodes) {
  auto loop = [](const char* start, const char* step, const char* bound, const char* compare, const char* branch) {
    return std::string("push 3\nStoreRegister 3\nPop\npush ") + start + "\nStoreRegister 2\nPop\nloop:\npush r2\n" +
           step + "\nStoreRegister 2\npush " + bound + "\n" + compare + "\n" + branch + " loop\npush r2\nTrace";
  };
  const std::string s[] = {
      loop("0", "Increment", "3", "LessThan", "BranchIfTrue"),
      loop("0.5", "Increment", "3", "LessThan", "BranchIfTrue"),
      loop("\"1\"", "Increment", "3", "LessThan", "BranchIfTrue"),
      loop("undefined", "Increment", "3", "LessThan", "BranchIfTrue"),
      loop("5", "Decrement", "2", "Greater", "BranchIfTrue"),
      loop("0", "Increment", "r3", "LessThan2", "BranchIfTrue"),
      loop("0", "Increment", "4", "Equals2", "BranchIfFalse"),
      loop("2147483646", "Increment", "0", "Greater", "BranchIfTrue"),
  };
  const Case cases[] = {
      {"ints", s[0].c_str(), "3", 1},
      {"float start", s[1].c_str(), "3.500000", 1},
      {"text start", s[2].c_str(), "3", 1},
      {"undefined start", s[3].c_str(), "3", 1},
      {"count down", s[4].c_str(), "2", 1},
      {"bound in a register", s[5].c_str(), "3", 1},
      {"until equal", s[6].c_str(), "4", 1},
      {"wraps to negative", s[7].c_str(), "-2147483648", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // Each opcode still counts once: 6 set-up, 3 passes of 6, the push, Trace and End.
  Run(s[0]);
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 6u + 18u + 3u);
}

// push rO "x" rO; PushStringGetMember "x"; step; SetMember.
TEST_F(FusedFormsTest, MemberStepsMatchTheOpcodes) {
  auto step = [](const char* member, const char* value, const char* name, const char* op) {
    return std::string("push \"") + member + "\" " + value + " 1\nInitObject\nStoreRegister 1\nPop\npush r1 \"" +
           name + "\" r1\nPushStringGetMember \"" + name + "\"\n" + op + "\nSetMember\npush r1 \"" + name +
           "\"\nGetMember\nTrace";
  };
  const std::string s[] = {
      step("x", "1", "x", "Increment"),          step("x", "2147483647", "x", "Increment"),
      step("x", "1.5", "x", "Increment"),        step("x", "\"a\"", "x", "Increment"),
      step("x", "1", "y", "Increment"),          step("x", "0", "x", "Decrement"),
      step("x", "undefined", "x", "Increment"),
  };
  const Case cases[] = {
      {"int", s[0].c_str(), "2", 1},
      {"wraps", s[1].c_str(), "-2147483648", 1},
      {"float", s[2].c_str(), "2.500000", 1},
      {"malformed text", s[3].c_str(), "1", 1},
      {"missing member", s[4].c_str(), "1", 1},
      {"decrement", s[5].c_str(), "-1", 1},
      {"undefined member", s[6].c_str(), "1", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // Not an object: the member of a number reads undefined and the store is dropped.
  EXPECT_EQ(Run("push 5\nStoreRegister 1\nPop\npush r1 \"x\" r1\nPushStringGetMember \"x\"\nIncrement\n"
                "SetMember\npush r1 \"x\"\nGetMember\nTypeOf\nTrace"),
            "VizoTrace: undefined\n");
}

// The budget ends inside a form's opcodes: they run one by one and stop where
// the plain opcodes stop.
TEST_F(FusedFormsTest, BudgetRunningOutInsideAForm) {
  // Opcodes 7 to 10 form one; 11 and 12 push and trace r1 = 0 + 1; 13 is End.
  const char* script =
      "push 0\nStoreRegister 1\nPop\npush 1\nStoreRegister 2\nPop\npush r1 r2\nAdd\nStoreRegister 1\nPop\n"
      "push r1\nTrace";
  const struct {
    uint32_t budget;
    uint32_t executed;  // the opcode refused is counted too
    bool traced;
  } cases[] = {{7, 8, false}, {8, 9, false}, {9, 10, false}, {10, 11, false}, {11, 12, false}, {12, 13, true}, {13, 13, true}};
  for (const auto& c : cases) {
    gVizoActionInterpreter.SetInstructionBudget(c.budget);
    const std::string out = Run(script);
    EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), c.executed) << c.budget;
    EXPECT_EQ(out.find("VizoTrace: 1\n") != std::string::npos, c.traced) << c.budget << out;
    EXPECT_EQ(FormsInLast(), 1);
  }
  gVizoActionInterpreter.SetInstructionBudget(VizoActionInterpreter::kDefaultBudget);
}

// Register forms back to back run one after another; the budget still stops them
// where the plain opcodes stop. Opcodes: 1 to 6 set r1 and r2 to 0, each of the
// two rounds runs 4 + 6 in two forms, 27 and 28 push and trace r1 = 0 + 1, 29 is End.
TEST_F(FusedFormsTest, BudgetRunningOutInALoopOfForms) {
  const char* script =
      "push 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 r2\nAdd\nStoreRegister 1\n"
      "Pop\npush r2\nIncrement\nStoreRegister 2\npush 2\nLessThan\nBranchIfTrue loop\npush r1\nTrace";
  for (uint32_t budget = 6; budget <= 29; ++budget) {
    gVizoActionInterpreter.SetInstructionBudget(budget);
    const std::string out = Run(script);
    EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), budget < 29 ? budget + 1 : 29) << budget;
    EXPECT_EQ(out.find("VizoTrace: 1\n") != std::string::npos, budget >= 28) << budget << out;
    EXPECT_EQ(FormsInLast(), 2);
  }
  gVizoActionInterpreter.SetInstructionBudget(VizoActionInterpreter::kDefaultBudget);
}

// A with-block ending where the next register form starts: the with object is
// gone for what follows (x names the clip's "clip", not the object's "obj"), and
// r3 = (1 + 2) + 1. The "k" kept on the stack keeps deferred releases from
// running in between.
TEST_F(FusedFormsTest, AWithBlockEndsBetweenTwoForms) {
  EXPECT_EQ(Run("push \"x\" \"obj\" 1\nInitObject\nStoreRegister 4\nPop\npush \"x\" \"clip\"\nSetVariable\n"
                "push 1\nStoreRegister 1\nPop\npush 2\nStoreRegister 2\nPop\npush \"k\" r4\nwith\npush r1 r2\nAdd\n"
                "StoreRegister 3\nPop\nend\npush r3 r1\nAdd\nStoreRegister 3\nPop\npush \"x\"\nGetVariable\nTrace\n"
                "push r3\nTrace\nTrace"),
            "VizoTrace: clip\nVizoTrace: 4\nVizoTrace: k\n");
  EXPECT_EQ(FormsInLast(), 2);
}

// A branch landing inside a would-be form keeps it unfused.
TEST_F(FusedFormsTest, ABranchIntoTheMiddleKeepsTheOpcodesApart) {
  const char* head = "push 1\nStoreRegister 1\nPop\npush 2\nStoreRegister 2\nPop\n";
  const std::string straight = std::string(head) + "push r1 r2\nAdd\nStoreRegister 3\nPop\npush r3\nTrace";
  const Case cases[] = {{"straight", straight.c_str(), "3", 1}};
  Table(cases, 1);
  // The jump lands on the StoreRegister with 40 on the stack.
  EXPECT_EQ(Run(std::string(head) + "push 40\nBranchAlways mid\npush r1 r2\nAdd\nmid:\nStoreRegister 3\nPop\n"
                                    "push r3\nTrace"),
            "VizoTrace: 40\n");
  EXPECT_EQ(FormsInLast(), 0);
  // The same for the counter form, entered at its compare.
  EXPECT_EQ(Run("push 0\nStoreRegister 2\nPop\npush 9 8\nBranchAlways in\nloop:\npush r2\nIncrement\n"
                "StoreRegister 2\npush 3\nin:\nLessThan\nBranchIfTrue loop\npush r2\nTrace"),
            "VizoTrace: 0\n");
  EXPECT_EQ(FormsInLast(), 0);
}

// Put back, a stream has no table; prepared again, it gets a fresh one.
TEST_F(FusedFormsTest, UnresolveDropsTheTableAndResolveMakesANewOne) {
  const char* script =
      "push \"x\" 40 1\nInitObject\nStoreRegister 1\nPop\npush r1 \"x\" r1\nPushStringGetMember \"x\"\n"
      "Increment\nSetMember\npush r1 \"x\"\nGetMember\nTrace";
  const uint8_t* code = Load(script);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(RunCode(code), "VizoTrace: 41\n");
  EXPECT_EQ(FormsInLast(), 1);
  const Loaded l = loaded.back();
  uint32_t counter = 0;
  gVizoActionInterpreter.unresolveStream(l.image + l.codeOffset, l.image, &counter);
  EXPECT_EQ(FormsInLast(), 0);
  EXPECT_EQ(std::vector<uint8_t>(l.image, l.image + l.imageSize), l.original);
  counter = 0;
  ASSERT_TRUE(gVizoActionInterpreter.resolveStream(l.image + l.codeOffset, l.image, l.imageSize, l.constants,
                                                   l.constantsSize, &counter));
  EXPECT_EQ(FormsInLast(), 1);
  EXPECT_EQ(RunCode(code), "VizoTrace: 41\n");
}

// push value; Return — what the caller gets back, and nothing after the Return runs.
TEST_F(FusedFormsTest, PushReturnGivesTheValueBack) {
  auto body = [](const char* lines) {
    return std::string("function2 f 3 0 1:a\n") + lines + "\nend\npush 7 1 \"f\"\nCallFunction\nTrace";
  };
  const std::string s[] = {
      body("push r1\nReturn"),         body("push \"k\"\nReturn"),
      body("push r2\nReturn"),         body("push 1.5\nReturn"),
      body("push 1\nReturn\npush \"no\"\nTrace"),
  };
  const Case cases[] = {
      {"the argument", s[0].c_str(), "7", 1},
      {"a constant", s[1].c_str(), "k", 1},
      {"an unset register (undefined as text is empty)", s[2].c_str(), "", 1},
      {"a float", s[3].c_str(), "1.500000", 1},
      {"code after the return", s[4].c_str(), "1", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // DefineFunction2, the caller's Push, CallFunction, the form's two, Trace and End.
  Run(s[0]);
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 7u);
}

// A one-form body entered from a fused call site: the budget stops it where the
// plain opcodes stop, the refused opcode counted too.
TEST_F(FusedFormsTest, BudgetRunningOutInAPushReturnBody) {
  // 1 DefineFunction2, 2 Push, 3 CallFunction, 4 and 5 the body, 6 Pop, 7 Push, 8 Trace, 9 End.
  const char* script =
      "function2 f 3 0 1:a\npush r1\nReturn\nend\npush 7 1 \"f\"\nCallFunction\nPop\npush \"done\"\nTrace";
  const struct {
    uint32_t budget;
    uint32_t executed;
    bool traced;
  } cases[] = {{3, 4, false}, {4, 5, false}, {5, 6, false}, {6, 7, false}, {7, 8, false}, {8, 9, true}, {9, 9, true}};
  for (const auto& c : cases) {
    gVizoActionInterpreter.SetInstructionBudget(c.budget);
    const std::string out = Run(script);
    EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), c.executed) << c.budget;
    EXPECT_EQ(out.find("VizoTrace: done\n") != std::string::npos, c.traced) << c.budget << out;
  }
  gVizoActionInterpreter.SetInstructionBudget(VizoActionInterpreter::kDefaultBudget);
}
