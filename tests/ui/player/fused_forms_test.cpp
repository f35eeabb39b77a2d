// Fused forms against the opcodes they stand for. Every expected value is worked
// out from the opcode rules by hand (version 6: undefined and malformed text
// convert to 0, int32 arithmetic wraps, a float prints with six decimals).
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

struct Case {
  const char* name;
  std::string script;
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
  const Case cases[] = {
      {"ints", script("2", "3", "Add"), "5", 1},
      {"wraps", script("2147483647", "1", "Add"), "-2147483648", 1},
      {"floats", script("1.5", "2.25", "Add"), "3.750000", 1},
      {"string joins", script("\"ab\"", "1", "Add2"), "ab1", 1},
      {"undefined is 0", script("undefined", "1", "Add"), "1", 1},
      {"subtract", script("10", "4", "Subtract"), "6", 1},
      {"multiply wraps", script("65536", "65536", "Multiply"), "0", 1},
      {"malformed text is 0", script("\"x\"", "2", "Add"), "2", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
}

// push a b; arithmetic; StoreRegister rC; Pop with a number constant, and
// Divide and Modulo, which have no integer rule.
TEST_F(FusedFormsTest, NumberArithmeticMatchesTheOpcodes) {
  auto script = [](const char* r1, const char* operands, const char* op, const char* show = "") {
    return std::string("push ") + r1 + "\nStoreRegister 1\nPop\npush " + operands + "\n" + op +
           "\nStoreRegister 3\nPop\npush r3\n" + show + "Trace";
  };
  const Case cases[] = {
      {"register and constant", script("7", "r1 2", "Multiply"), "14", 1},
      {"constant and register", script("7", "10 r1", "Subtract"), "3", 1},
      {"float constant", script("3", "r1 0.5", "Add2"), "3.500000", 1},
      {"constant wraps", script("2147483647", "r1 1", "Add2"), "-2147483648", 1},
      {"constant joins a string", script("\"ab\"", "r1 1", "Add2"), "ab1", 1},
      {"constant and malformed text", script("\"x\"", "r1 2", "Multiply"), "0", 1},
      {"divide", script("7", "r1 2", "Divide"), "3.500000", 1},
      {"divide, a whole result", script("8", "r1 2", "Divide"), "4", 1},
      {"divide by zero", script("7", "r1 0", "Divide", "TypeOf\n"), "undefined", 1},
      {"remainder takes the dividend's sign", script("-7", "r1 3", "Modulo"), "-1", 1},
      {"remainder of floats", script("7.5", "r1 2", "Modulo"), "1.500000", 1},
      // 16777217 is 16777216 as a float, which leaves 1 over 5, not 2.
      {"remainder past the float's whole numbers", script("16777217", "r1 5", "Modulo"), "1", 1},
      {"remainder by zero", script("7", "r1 0", "Modulo", "TypeOf\n"), "undefined", 1},
      {"text operand", script("\"4\"", "r1 3", "Modulo"), "1", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
}

// A form's store into a register the call has not used yet makes the slot part
// of the frame: the frame's end clears it, so the next call finds it unset.
TEST_F(FusedFormsTest, AStoreIntoAFreshRegisterJoinsTheFrame) {
  EXPECT_EQ(Run("function2 f 3 0 1:a\npush r1 2\nMultiply\nStoreRegister 2\nPop\npush r2\nReturn\nend\n"
                "function2 g 3 0\npush r2\nTypeOf\nReturn\nend\n"
                "push 5 1 \"f\"\nCallFunction\npush 0 \"g\"\nCallFunction\nAdd2\nTrace"),
            "VizoTrace: 10undefined\n");
}

// push rA; step; StoreRegister rB; push bound; compare; branch — the loop counter.
TEST_F(FusedFormsTest, CounterLoopsMatchTheOpcodes) {
  auto loop = [](const char* start, const char* step, const char* bound, const char* compare, const char* branch) {
    return std::string("push 3\nStoreRegister 3\nPop\npush ") + start + "\nStoreRegister 2\nPop\nloop:\npush r2\n" +
           step + "\nStoreRegister 2\npush " + bound + "\n" + compare + "\n" + branch + " loop\npush r2\nTrace";
  };
  const Case cases[] = {
      {"ints", loop("0", "Increment", "3", "LessThan", "BranchIfTrue"), "3", 1},
      {"float start", loop("0.5", "Increment", "3", "LessThan", "BranchIfTrue"), "3.500000", 1},
      {"text start", loop("\"1\"", "Increment", "3", "LessThan", "BranchIfTrue"), "3", 1},
      {"undefined start", loop("undefined", "Increment", "3", "LessThan", "BranchIfTrue"), "3", 1},
      {"count down", loop("5", "Decrement", "2", "Greater", "BranchIfTrue"), "2", 1},
      {"bound in a register", loop("0", "Increment", "r3", "LessThan2", "BranchIfTrue"), "3", 1},
      {"until equal", loop("0", "Increment", "4", "Equals2", "BranchIfFalse"), "4", 1},
      {"wraps to negative", loop("2147483646", "Increment", "0", "Greater", "BranchIfTrue"), "-2147483648", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // Each opcode still counts once: 6 set-up, 3 passes of 6, the push, Trace and End.
  Run(cases[0].script);
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 6u + 18u + 3u);
}

// push rO "x" rO; PushStringGetMember "x"; step; SetMember.
TEST_F(FusedFormsTest, MemberStepsMatchTheOpcodes) {
  auto step = [](const char* member, const char* value, const char* name, const char* op) {
    return std::string("push \"") + member + "\" " + value + " 1\nInitObject\nStoreRegister 1\nPop\npush r1 \"" +
           name + "\" r1\nPushStringGetMember \"" + name + "\"\n" + op + "\nSetMember\npush r1 \"" + name +
           "\"\nGetMember\nTrace";
  };
  const Case cases[] = {
      {"int", step("x", "1", "x", "Increment"), "2", 1},
      {"wraps", step("x", "2147483647", "x", "Increment"), "-2147483648", 1},
      {"float", step("x", "1.5", "x", "Increment"), "2.500000", 1},
      {"malformed text", step("x", "\"a\"", "x", "Increment"), "1", 1},
      {"missing member", step("x", "1", "y", "Increment"), "1", 1},
      {"decrement", step("x", "0", "x", "Decrement"), "-1", 1},
      {"undefined member", step("x", "undefined", "x", "Increment"), "1", 1},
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
  ExpectBudgetStops(script, 7, 13, {{"1", 12}}, 1);
}

// Register forms back to back run one after another; the budget still stops them
// where the plain opcodes stop. Opcodes: 1 to 6 set r1 and r2 to 0, each of the
// two rounds runs 4 + 6 in two forms, 27 and 28 push and trace r1 = 0 + 1, 29 is End.
TEST_F(FusedFormsTest, BudgetRunningOutInALoopOfForms) {
  const char* script =
      "push 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 r2\nAdd\nStoreRegister 1\n"
      "Pop\npush r2\nIncrement\nStoreRegister 2\npush 2\nLessThan\nBranchIfTrue loop\npush r1\nTrace";
  ExpectBudgetStops(script, 6, 29, {{"1", 28}}, 2);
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
  const Case cases[] = {{"straight", straight, "3", 1}};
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

namespace {
// The stream a host command puts back and prepares again while it runs.
uint8_t* gRenewCode = nullptr;
uint8_t* gRenewImage = nullptr;
uint8_t* gRenewConstants = nullptr;
uint32_t gRenewImageSize = 0, gRenewConstantsSize = 0;
void RenewStream(const char*, const char*) {
  uint32_t counter = 0;
  gVizoActionInterpreter.unresolveStream(gRenewCode, gRenewImage, &counter);
  counter = 0;
  gVizoActionInterpreter.resolveStream(gRenewCode, gRenewImage, gRenewImageSize, gRenewConstants,
                                       gRenewConstantsSize, &counter);
}
}  // namespace

// The running block's table goes and another comes while the block runs: the
// loop after the command runs on the new table's forms, and the old one is read
// no more than memory still held (what the sanitized build checks).
// r1 = 0 + 1 + 2.
TEST_F(FusedFormsTest, ATableRenewedWhileItsBlockRunsIsLeftCleanly) {
  const uint8_t* code = Load("GetUrl \"FSCommand:renew\" \"\"\npush 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n"
                             "loop:\npush r1 r2\nAdd\nStoreRegister 1\nPop\npush r2\nIncrement\nStoreRegister 2\n"
                             "push 3\nLessThan\nBranchIfTrue loop\npush r1\nTrace");
  ASSERT_NE(code, nullptr);
  const Loaded l = loaded.back();
  gRenewCode = l.image + l.codeOffset;
  gRenewImage = l.image;
  gRenewConstants = l.constants;
  gRenewImageSize = l.imageSize;
  gRenewConstantsSize = l.constantsSize;
  gVizoFuncs.pCommand = RenewStream;
  EXPECT_EQ(RunCode(code), "VizoTrace: 3\n");
  gVizoFuncs.pCommand = nullptr;
  EXPECT_EQ(FormsInLast(), 2);
}

// push value; Return — what the caller gets back, and nothing after the Return runs.
TEST_F(FusedFormsTest, PushReturnGivesTheValueBack) {
  // Two forms: the body and the call site.
  auto body = [](const char* lines) {
    return std::string("function2 f 3 0 1:a\n") + lines + "\nend\npush 7 1 \"f\"\nCallFunction\nTrace";
  };
  const Case cases[] = {
      {"the argument", body("push r1\nReturn"), "7", 2},
      {"a constant", body("push \"k\"\nReturn"), "k", 2},
      {"an unset register (undefined as text is empty)", body("push r2\nReturn"), "", 2},
      {"a float", body("push 1.5\nReturn"), "1.500000", 2},
      {"code after the return", body("push 1\nReturn\npush \"no\"\nTrace"), "1", 2},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // DefineFunction2, the caller's Push, CallFunction, the form's two, Trace and End.
  Run(cases[0].script);
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 7u);
}

// A one-form body entered from a fused call site: the budget stops it where the
// plain opcodes stop, the refused opcode counted too.
TEST_F(FusedFormsTest, BudgetRunningOutInAPushReturnBody) {
  // 1 DefineFunction2, 2 Push, 3 CallFunction, 4 and 5 the body, 6 Pop, 7 Push, 8 Trace, 9 End.
  const char* script =
      "function2 f 3 0 1:a\npush r1\nReturn\nend\npush 7 1 \"f\"\nCallFunction\nPop\npush \"done\"\nTrace";
  ExpectBudgetStops(script, 3, 9, {{"done", 8}});
}
