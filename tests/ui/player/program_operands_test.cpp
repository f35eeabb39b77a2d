// A register program's constants and compares against the opcodes: a constant
// operand is read wherever it stands, a compare takes its opcode's rule for
// numbers, and programs joined by their branches run through. Expected values
// come from the opcode rules: Modulo gives a float, LessThan and Greater compare
// floats, Equals is within 0.001, Equals2 is exact for two floats and within
// 0.001 for an integer and a float, StrictEquals is within 0.001.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

struct Case {
  const char* name;
  std::string script;
  const char* traced;
};

// r2 = 7, then x = 7 % 4 = 3 (a float) compared with k by op: "yes" when it holds.
std::string Compare(const char* op, const char* k) {
  return std::string("push 7\nStoreRegister 2\nPop\npush r2 4\nModulo\npush ") + k + "\n" + op +
         "\nBranchIfTrue yes\npush \"no\"\nTrace\nBranchAlways done\nyes:\npush \"yes\"\nTrace\ndone:";
}

}  // namespace

class ProgramOperandsTest : public ScriptTest {};

TEST_F(ProgramOperandsTest, ConstantsWhereverTheyStand) {
  const Case cases[] = {
      // r1 = 3; r2 = (10 - 3) * 2
      {"first operand", "push 3\nStoreRegister 1\nPop\npush 10 r1\nSubtract\npush 2\nMultiply\nStoreRegister 2\n"
                        "Pop\npush r2\nTrace",
       "VizoTrace: 14\n"},
      // The 5 is stored (r3 = 5) and added (r2 = 3 + 5).
      {"stored and added", "push 3\nStoreRegister 1\nPop\npush r1 5\nPushDuplicate\nStoreRegister 3\nPop\nAdd2\n"
                           "StoreRegister 2\nPop\npush r2\nTrace\npush r3\nTrace",
       "VizoTrace: 8\nVizoTrace: 5\n"},
      // Two constants: r2 = 0.5 / 4 - 1
      {"only constants", "push 0.5 4\nDivide\npush 1\nSubtract\nStoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: -0.875000\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.script), c.traced) << c.name;
    EXPECT_EQ(FusedFormsInLast(), 1) << c.name;
  }
}

TEST_F(ProgramOperandsTest, EachCompareTakesItsRule) {
  const struct {
    const char* op;
    const char* k;
    bool holds;
  } cases[] = {
      {"LessThan", "3.0005", true},   {"LessThan2", "3", false},     {"Greater", "3.0005", false},
      {"Greater", "2", true},         {"Equals", "3.0005", true},    {"Equals2", "3.0005", false},
      {"Equals2", "3", true},         {"StrictEquals", "3.0005", true}, {"StrictEquals", "3.01", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(Compare(c.op, c.k)), c.holds ? "VizoTrace: yes\n" : "VizoTrace: no\n") << c.op << " " << c.k;
    EXPECT_EQ(FusedFormsInLast(), 1) << c.op;
  }
}

// Compares chained by their branches run as one, and the budget stops them
// where the plain opcodes stop. k = r2 % 3 for r2 = 0 to 3 is 0, 1, 2, 0, adding
// 1, 2, 5, 1: r1 = 9. Opcodes: 1 to 6 set r1 and r2; a round is the first
// compare (6), the second when k is not 0 (3), the arm (4, and its
// BranchAlways unless k is 1) and the counter (6): 17, 19, 20 and 17; then 80
// and 81 push and trace r1, 82 is End. Forms: two compares, three arms, the counter.
TEST_F(ProgramOperandsTest, AChainOfComparesStopsWhereTheOpcodesStop) {
  const char* script =
      "push 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n"
      "loop:\npush r2 3\nModulo\nStoreRegister 3\npush 0\nStrictEquals\nBranchIfTrue a0\n"
      "push r3 1\nStrictEquals\nBranchIfTrue a1\npush r1 5\nAdd2\nStoreRegister 1\nPop\nBranchAlways next\n"
      "a0:\npush r1 1\nAdd2\nStoreRegister 1\nPop\nBranchAlways next\n"
      "a1:\npush r1 2\nAdd2\nStoreRegister 1\nPop\n"
      "next:\npush r2\nIncrement\nStoreRegister 2\npush 4\nLessThan\nBranchIfTrue loop\npush r1\nTrace";
  ExpectBudgetStops(script, 6, 82, {{"9", 81}}, 6);
}

// Member reads inside a program read what GetMember reads: an array's slots
// at any index, a hole and past the end undefined, and a plain object's own
// "length" member rather than a count.
TEST_F(ProgramOperandsTest, MemberReadsByIndexAndLength) {
  // r1 = [5, hole, 7]: made empty, then index 2 stored and index 0 stored.
  const std::string array = "push 0\nInitArray\nStoreRegister 1\nPop\npush r1 2 7\nSetMember\npush r1 0 5\nSetMember\n";
  // r2 = r1[i], then its type and value traced (undefined traces as no text)
  auto read = [&](const char* i) {
    return array + "push r1 " + i + "\nGetMember\nStoreRegister 2\nPop\npush r2\nTypeOf\nTrace\npush r2\nTrace";
  };
  const Case cases[] = {
      {"an element", read("2"), "VizoTrace: number\nVizoTrace: 7\n"},
      {"a hole", read("1"), "VizoTrace: undefined\nVizoTrace: \n"},
      {"past the end", read("3"), "VizoTrace: undefined\nVizoTrace: \n"},
      {"a negative index", read("-1"), "VizoTrace: undefined\nVizoTrace: \n"},
      // 3 elements + 1
      {"the length", array + "push r1 \"length\"\nGetMember\npush 1\nAdd2\nStoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 4\n"},
      // the object's own member, 10 + 1
      {"an object's own length", "push \"length\" 10 1\nInitObject\nStoreRegister 1\nPop\npush r1 \"length\"\n"
                                 "GetMember\npush 1\nAdd2\nStoreRegister 2\nPop\npush r2\nTrace",
       "VizoTrace: 11\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.script), c.traced) << c.name;
    EXPECT_EQ(FusedFormsInLast(), 1) << c.name;
  }
}

// A program's store past the frame's last slot in use grows the frame to it,
// as the store opcode does: f's r5 = (1 + 2) * 3 = 9 with r3 never set, and g
// called next gets its frame above r5, so its r1 to r5 = (4 + 6) * 2 = 20 leave
// f's r5 as it was.
TEST_F(ProgramOperandsTest, AStoreGrowsTheFrame) {
  EXPECT_EQ(Run("function2 g 6 0\npush 4 6\nAdd2\npush 2\nMultiply\nStoreRegister 1\nStoreRegister 2\n"
                "StoreRegister 3\nStoreRegister 4\nStoreRegister 5\nPop\npush r3\nTrace\nend\n"
                "function2 f 7 0\npush 1 2\nAdd2\npush 3\nMultiply\nStoreRegister 5\nPop\npush r5\nTrace\n"
                "push r3\nTypeOf\nTrace\npush 0 \"g\"\nCallFunction\nPop\npush r5\nTrace\nend\n"
                "push 0 \"f\"\nCallFunction\nPop"),
            "VizoTrace: 9\nVizoTrace: undefined\nVizoTrace: 20\nVizoTrace: 9\n");
}
