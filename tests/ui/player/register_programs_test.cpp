// Register programs (longer straight runs over registers and number constants)
// against the opcodes they stand for. Every expected value is worked out from
// the opcode rules by hand: int32 arithmetic wraps, Divide and Modulo take the
// float rule, a float prints with six decimals unless it is whole.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

struct Case {
  const char* name;
  std::string script;
  const char* traced;  // what the script prints, one value a line
  int forms;           // fused forms found in the script
};

}  // namespace

class RegisterProgramsTest : public ScriptTest {
 protected:
  void Table(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(Run(c.script), c.traced) << c.name;
      EXPECT_EQ(FusedFormsInLast(), c.forms) << c.name;
    }
  }
};

// One program each: the values it reads, works out and stores are the opcodes'.
TEST_F(RegisterProgramsTest, ResultsMatchTheOpcodes) {
  const Case cases[] = {
      // r2 = 7, r3 = 7 % 3 = 1, r1 = 1 * 0.5 - 7 / 4 = 0.5 - 1.75
      {"floats", "push 7\nStoreRegister 2\nPop\npush r2 3\nModulo\nStoreRegister 3\nPop\n"
                 "push r3 0.5\nMultiply\npush r2 4\nDivide\nSubtract\nStoreRegister 1\nPop\npush r1\nTrace",
       "VizoTrace: -1.250000\n", 1},
      // A register stored is read again as stored: r1 = 2, then 6, r2 = 7.
      {"reads what it stored", "push 2\nStoreRegister 1\nPop\npush r1 3\nMultiply\nStoreRegister 1\nPop\n"
                               "push r1 1\nAdd2\nStoreRegister 2\nPop\npush r1\nTrace\npush r2\nTrace",
       "VizoTrace: 6\nVizoTrace: 7\n", 1},
      // 2147483647 + 1 wraps; the duplicate is the same value twice: r2 = r1 * r1.
      {"wraps and duplicates", "push 2147483647\nStoreRegister 1\nPop\npush r1 1\nAdd2\nPushDuplicate\nMultiply\n"
                               "StoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 0\n", 1},
      // Not numbers: "ab" + 2 + 1 joins as text through the opcodes.
      {"text declines", "push \"ab\"\nStoreRegister 1\nPop\npush 2\nStoreRegister 2\nPop\n"
                        "push r1 r2\nAdd2\npush 1\nAdd2\nStoreRegister 3\nPop\npush r3\nTrace",
       "VizoTrace: ab21\n", 1},
      // A Decrement on a register the call has not set: undefined is 0 to the
      // opcodes, so r2 = -1, which is below 0. With the call's own form, two.
      {"unset register", "function2 f 4 0\npush 1\nStoreRegister 1\nPop\npush r3\nDecrement\nStoreRegister 2\n"
                         "push 0\nLessThan\nBranchIfFalse no\npush r2\nTrace\nno:\npush \"end\"\nTrace\nend\n"
                         "push 0 \"f\"\nCallFunction\nPop",
       "VizoTrace: -1\nVizoTrace: end\n", 2},
      // A branch landing inside a would-be program ends it there: the jump lands
      // on the Add2 with 40 and 2 on the stack (r1 = 42), and nothing before the
      // label computes, so no program forms.
      {"a branch into the middle", "push 1\nStoreRegister 1\nPop\npush 40 2\nBranchAlways mid\npush r1 5\nmid:\n"
                                   "Add2\nStoreRegister 1\nPop\npush r1\nTrace",
       "VizoTrace: 42\n", 0},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
}

// A compare and its branch end a program: r3 = 13 % 8 = 5 matches, and every
// opcode counts once: 9 in the program, 4 in the arm (push, Trace, push,
// Trace), then End.
TEST_F(RegisterProgramsTest, ACompareAndItsBranchEndAProgram) {
  const std::string script =
      "push 13\nStoreRegister 2\nPop\npush r2 8\nModulo\nStoreRegister 3\npush 5\nStrictEquals\nBranchIfTrue five\n"
      "push \"other\"\nTrace\nBranchAlways done\nfive:\npush r3\nTrace\npush \"five\"\nTrace\ndone:";
  EXPECT_EQ(Run(script), "VizoTrace: 5\nVizoTrace: five\n");
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 14u);
  EXPECT_EQ(FusedFormsInLast(), 1);
}

// A counted value goes through a program into a register and out again: the
// object in r4 is copied to r6, which a later program overwrites, and r4 still
// holds it (the sanitized build checks the counts). Inside a call, so every
// register lies in its frame.
TEST_F(RegisterProgramsTest, ACountedValueCopiedAndOverwritten) {
  EXPECT_EQ(Run("function2 f 7 0\npush \"x\" 1 1\nInitObject\nStoreRegister 4\nPop\n"
                "push r4 1 1\nAdd2\nStoreRegister 5\nPop\nStoreRegister 6\nPop\n"
                "push r6 \"x\"\nGetMember\nTrace\npush r5\nTrace\n"
                "push r5 1\nAdd2\npush 1\nAdd2\nStoreRegister 6\nPop\n"
                "push r4 \"x\"\nGetMember\nTrace\npush r6\nTrace\nend\npush 0 \"f\"\nCallFunction\nPop"),
            "VizoTrace: 1\nVizoTrace: 2\nVizoTrace: 1\nVizoTrace: 4\n");
  EXPECT_EQ(FusedFormsInLast(), 3);
}

// The budget ends inside a program: its opcodes run one by one and stop where
// the plain opcodes stop. Opcodes 1 to 10 are one program (r1 = 7, r1 = 7 - 3 =
// 4), 11 and 12 push and trace r1, 13 is End.
TEST_F(RegisterProgramsTest, BudgetRunningOutInsideAProgram) {
  const char* script =
      "push 7\nStoreRegister 1\nPop\npush r1 3\nSubtract\npush 0\nAdd2\nStoreRegister 1\nPop\npush r1\nTrace";
  ExpectBudgetStops(script, 1, 12, {{"4", 11}}, 1);
}

// A BranchAlways between two register forms is taken without leaving them, and
// the budget still stops where the plain opcodes stop. Opcodes: 1 to 6 set r1
// and r2 to 0, each of three rounds runs 4 (r1 + 1), the BranchAlways and 6 (the
// counter), 40 and 41 push and trace r1 = 3, 42 is End; the skipped Trace never runs.
TEST_F(RegisterProgramsTest, ABranchAlwaysBetweenFormsCountsOnce) {
  const char* script =
      "push 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 1\nAdd2\nStoreRegister 1\nPop\n"
      "BranchAlways next\npush \"never\"\nTrace\nnext:\npush r2\nIncrement\nStoreRegister 2\npush 3\nLessThan\n"
      "BranchIfTrue loop\npush r1\nTrace";
  ExpectBudgetStops(script, 6, 42, {{"3", 41}, {"never", 99}}, 2);
}

// A long program is preferred to the small register forms it spans, and stops
// where the plain opcodes stop: a = 5, b = 2a = 10, c = b + 3 = 13, d = c - a =
// 8. 1 DefineFunction2, 2 Push, 3 CallFunction, 4 to 17 the program (its push
// of d and Return too), 18 Trace, 19 End; forms: the program and the call site.
TEST_F(RegisterProgramsTest, ALongProgramSpansTheSmallForms) {
  const char* script =
      "function2 f 5 0 1:a\npush r1 2\nMultiply\nStoreRegister 2\nPop\npush r2 3\nAdd2\nStoreRegister 3\nPop\n"
      "push r3 r1\nSubtract\nStoreRegister 4\nPop\npush r4\nReturn\nend\npush 5 1 \"f\"\nCallFunction\nTrace";
  ExpectBudgetStops(script, 2, 19, {{"8", 18}}, 2);
  EXPECT_EQ(FusedFormsInLast(14), 1);
}

// A program may end at a Return with its one value on the stack: the caller
// gets 3 * 4 + 1 = 13, and an object handed in comes back held (r2 counts up
// on the way). Each body is one program, each call site one form.
TEST_F(RegisterProgramsTest, AReturnEndsAProgramWithItsValue) {
  const Case cases[] = {
      {"a result", "function2 f 3 0 1:a 2:b\npush r1 r2\nMultiply\npush 1\nAdd2\nReturn\nend\n"
                   "push 4 3 2 \"f\"\nCallFunction\nTrace",
       "VizoTrace: 13\n", 2},
      {"a counted argument", "function2 f 3 0 1:a\npush r2 1\nAdd2\npush 1\nAdd2\nStoreRegister 2\nPop\npush r1\n"
                             "Return\nend\npush \"x\" 5 1\nInitObject\npush 1 \"f\"\nCallFunction\npush \"x\"\n"
                             "GetMember\nTrace",
       "VizoTrace: 5\n", 2},
      // A body without stores runs from the call site: the object r1 holds goes
      // in and comes back held, the constants worked out on the way dropped.
      {"a counted argument from the call site",
       "function2 f 3 0 1:a\npush 1 2\nAdd2\nPop\npush r1\nReturn\nend\npush \"x\" 5 1\nInitObject\n"
       "StoreRegister 1\nPop\npush r1 1 \"f\"\nCallFunction\npush \"x\"\nGetMember\nTrace\npush r1 \"x\"\n"
       "GetMember\nTrace",
       "VizoTrace: 5\nVizoTrace: 5\n", 2},
      // Not numbers: the body's opcodes join "a" and 1 and 0 as text.
      {"text declines", "function2 f 3 0 1:a\npush r1 1\nAdd2\npush 0\nAdd2\nReturn\nend\n"
                        "push \"a\" 1 \"f\"\nCallFunction\nTrace",
       "VizoTrace: a10\n", 2},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
  // DefineFunction2, the caller's Push and CallFunction, the body's five, Trace and End.
  Run(cases[0].script);
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 10u);
}

// The budget ends inside a program that returns: the body's opcodes run one by
// one and stop where the plain opcodes stop. 1 DefineFunction2, 2 Push, 3
// CallFunction, 4 to 8 the body (r1 + 1 + 0), 9 Trace, 10 End.
TEST_F(RegisterProgramsTest, BudgetRunningOutInAReturningProgram) {
  ExpectBudgetStops("function2 f 3 0 1:a\npush r1\nIncrement\npush 0\nAdd2\nReturn\nend\npush 7 1 \"f\"\n"
                    "CallFunction\nTrace",
                    2, 10, {{"8", 9}}, 2);
}

// A returning body with stores runs from the call site too: its store over the
// argument register and its store into a fresh register go to the callee's
// frame, which the call's end clears. f(o) = 1 + 2 = 3 with o moved to r2; o is
// still the caller's (x = 5), and g then finds r2 unset.
TEST_F(RegisterProgramsTest, AReturningBodyStoresIntoItsOwnFrame) {
  EXPECT_EQ(Run("function2 f 4 0 1:a\npush r1 1 2\nAdd2\nStoreRegister 1\nPop\nStoreRegister 2\nPop\npush r1\nReturn\n"
                "end\nfunction2 g 4 0\npush r2\nTypeOf\nReturn\nend\npush \"x\" 5 1\nInitObject\nStoreRegister 1\nPop\n"
                "push r1 1 \"f\"\nCallFunction\nTrace\npush r1 \"x\"\nGetMember\nTrace\npush 0 \"g\"\nCallFunction\nTrace"),
            "VizoTrace: 3\nVizoTrace: 5\nVizoTrace: undefined\n");
  EXPECT_EQ(FusedFormsInLast(), 3);
}

// Member reads the loop makes in line join a program: an array's element and
// length, an object's own member, a string's length; a member read the handler
// makes declines the program. A member value stored is held by the register.
TEST_F(RegisterProgramsTest, MemberReadsMatchTheOpcodes) {
  const Case cases[] = {
      // 10 + 20 + 30, whatever order the array holds them in.
      {"array sum", "function2 f 4 0\npush 30 20 10 3\nInitArray\nStoreRegister 3\nPop\npush 0\nStoreRegister 1\n"
                    "Pop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 r3 r2\nGetMember\nAdd2\nStoreRegister 1\nPop\n"
                    "push r2\nIncrement\nStoreRegister 2\npush r3 \"length\"\nGetMember\nLessThan2\nBranchIfTrue loop\n"
                    "push r1\nReturn\nend\npush 0 \"f\"\nCallFunction\nTrace",
       "VizoTrace: 60\n", 3},
      // a * b = 4 * 5
      {"own members", "push \"a\" 4 \"b\" 5 2\nInitObject\nStoreRegister 1\nPop\npush r1 \"a\"\nGetMember\n"
                      "push r1 \"b\"\nGetMember\nMultiply\nStoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 20\n", 1},
      // No such member: undefined, which is 0 to Add2.
      {"a missing member declines", "push \"a\" 4 1\nInitObject\nStoreRegister 1\nPop\npush r1 \"zz\"\nGetMember\n"
                                    "push 1\nAdd2\nStoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 1\n", 1},
      // "abc".length + 1, the text stored first and read back.
      {"a string's length", "push \"abc\"\nStoreRegister 1\nPop\npush r1 \"length\"\nGetMember\npush 1\nAdd2\n"
                            "StoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 4\n", 1},
      // r2 takes the inner object; then r3 and r1 let go of theirs, and r2 alone holds it.
      {"a member value stored", "push \"x\" 7 1\nInitObject\nStoreRegister 3\nPop\npush \"o\" r3 1\nInitObject\n"
                                "StoreRegister 1\nPop\npush r1 \"o\"\nGetMember\nStoreRegister 2\nPop\npush 0\n"
                                "StoreRegister 3\nPop\npush 0\nStoreRegister 1\nPop\npush r2 \"x\"\nGetMember\nTrace",
       "VizoTrace: 7\n", 1},
  };
  Table(cases, sizeof cases / sizeof cases[0]);
}

// The budget ends inside a program that reads members: 1 to 4 make the object,
// 5 to 11 the program (r2 = 4 * 5), 12 and 13 push and trace r2, 14 is End.
TEST_F(RegisterProgramsTest, BudgetRunningOutInAProgramThatReadsMembers) {
  ExpectBudgetStops("push \"a\" 4 \"b\" 5 2\nInitObject\nStoreRegister 1\nPop\npush r1 \"a\"\nGetMember\n"
                    "push r1 \"b\"\nGetMember\nMultiply\nStoreRegister 2\nPop\npush r2\nTrace",
                    1, 14, {{"20", 13}}, 1);
}
