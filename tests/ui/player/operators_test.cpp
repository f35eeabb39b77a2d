/*
 * Pins down the results of the script operators by calling them directly on values, without
 * running a script. The two-operand operators go through one table that is run under SWF versions
 * 6 and 7, because undefined behaves differently in the two. Results are compared as text made by
 * Show, which includes the kind, so a change from integer to float fails even when the number is
 * the same. The version is shared state, so tests that depend on it set it themselves first.
 */
#include "ui/player/VizoOperators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "player_fixture.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

class OperatorsTest : public PlayerTest {};

// These short makers keep the tables readable. T and U return the shared true and undefined
// values, while the others create a new value on each call.
VizoValue* I(int n) { return VizoInteger::Create(n); }
VizoValue* F(float f) { return VizoFloat::Create(f); }
VizoValue* S(const char* t) { return VizoString::Create(t); }
VizoValue* T() { return VizoBoolean::spBooleanTrue; }
VizoValue* U() { return gpUndefinedValue; }

// The pushed result as "kind:text" ("undefined" for undefined), so a table can
// tell an integer 3 from a float 3 or a string "3".
std::string Show(const VizoValue* v) {
  // Undefined is answered before any conversion, so it can't be confused with a string that
  // happens to hold the same word, which would show as "s:undefined".
  if (!v->IsDefined()) return "undefined";
  VornStringC s;
  v->toString(s);
  // The prefix is needed because a whole float prints without decimals: the float 5 gives "f:5"
  // and the integer 5 gives "i:5". A kind not named here shows as "?:".
  const char* kind = v->GetKind() == VizoValue::kInteger ? "i:"
                     : v->GetKind() == VizoValue::kFloat ? "f:"
                     : v->GetKind() == VizoValue::kBoolean ? "b:"
                     : v->GetKind() == VizoValue::kString ? "s:" : "?:";
  return std::string(kind) + s.c_str();
}

using Binary = VizoValue* (*)(VizoValue*, VizoValue*);
// One row of the table: an operator, its operands in stack order and the expected text for each
// version.
struct BinaryCase {
  const char* name;
  Binary op;
  // The operand under the top of the stack is the left one: Subtract with INT_MIN here and 1 on
  // top computes INT_MIN - 1, which wraps to 2147483647.
  VizoValue* second;
  VizoValue* top;
  // In version 6 undefined counts as 0 in arithmetic, so Add of undefined and 1 gives "f:1"; in
  // version 7 the result is undefined.
  const char* version6;
  const char* version7;
};

// Similar operators follow different rules, so a change to one must not be carried over to its
// neighbour. Add turns the texts "2" and "3" into the float 5, while Add2 joins as soon as one
// side is text. Equals accepts 1.0 and 1.0005 as equal; Equals2 compares two floats exactly, yet
// still allows that difference between an integer and a float.
TEST_F(OperatorsTest, BinaryOperatorsByTheRulesOfEachFamily) {
  // Integer results wrap at 32 bits: 65536 * 65536 is 2 to the 32nd, which leaves 0. Shifts use
  // the low six bits of the count, so 33 stays 33 and pushes every bit out, while 65 becomes 1 and
  // gives 2. A right shift keeps the sign, so -8 shifted by 40 ends at -1.
  const BinaryCase cases[] = {
      {"Add int", VizoOp_Add, I(2), I(3), "i:5", "i:5"},
      {"Add wraps", VizoOp_Add, I(INT_MAX), I(1), "i:-2147483648", "i:-2147483648"},
      {"Add float", VizoOp_Add, I(1), F(0.5f), "f:1.500000", "f:1.500000"},
      {"Add undefined", VizoOp_Add, U(), I(1), "f:1", "undefined"},
      {"Add text", VizoOp_Add, S("2"), S("3"), "f:5", "f:5"},
      {"Subtract", VizoOp_Subtract, I(INT_MIN), I(1), "i:2147483647", "i:2147483647"},
      {"Multiply", VizoOp_Multiply, I(65536), I(65536), "i:0", "i:0"},
      {"Divide", VizoOp_Divide, I(7), I(2), "f:3.500000", "f:3.500000"},
      {"Divide by 0", VizoOp_Divide, I(7), I(0), "undefined", "undefined"},
      {"Modulo", VizoOp_Modulo, F(-7.5f), I(2), "f:-1.500000", "f:-1.500000"},
      {"Modulo by 0", VizoOp_Modulo, I(7), I(0), "undefined", "undefined"},
      {"Add2 text", VizoOp_Add2, S("a"), I(1), "s:a1", "s:a1"},
      {"Add2 text undefined", VizoOp_Add2, U(), S("x"), "s:x", "s:x"},
      {"Add2 ints", VizoOp_Add2, I(2), T(), "i:3", "i:3"},
      {"Add2 floats", VizoOp_Add2, F(0.25f), I(1), "f:1.250000", "f:1.250000"},
      {"Add2 undefined", VizoOp_Add2, U(), I(1), "i:1", "undefined"},
      {"LessThan", VizoOp_LessThan, I(1), I(2), "b:true", "b:true"},
      {"LessThan floats", VizoOp_LessThan, F(1.5f), I(1), "b:false", "b:false"},
      {"Greater texts", VizoOp_Greater, S("b"), S("a"), "b:true", "b:true"},
      {"Greater mixed", VizoOp_Greater, S("10"), I(9), "b:true", "b:true"},
      {"LessThan2 texts", VizoOp_LessThan2, S("abc"), S("abd"), "b:true", "b:true"},
      {"LessThan2 not a number", VizoOp_LessThan2, S("abc"), I(1), "undefined", "undefined"},
      {"LessThan2 numbers", VizoOp_LessThan2, S("1.5"), I(2), "b:true", "b:true"},
      {"Equals tolerance", VizoOp_Equals, F(1.0f), F(1.0005f), "b:true", "b:true"},
      {"Equals ints", VizoOp_Equals, I(1), I(2), "b:false", "b:false"},
      {"Equals undefined", VizoOp_Equals, U(), I(0), "b:true", "undefined"},
      {"Equals2 floats exact", VizoOp_Equals2, F(1.0f), F(1.0005f), "b:false", "b:false"},
      {"Equals2 int and float", VizoOp_Equals2, I(1), F(1.0005f), "b:true", "b:true"},
      {"Equals2 texts", VizoOp_Equals2, S("ABC"), S("abc"), "b:false", "b:false"},
      {"Equals2 text and int", VizoOp_Equals2, S("5"), I(5), "b:true", "b:true"},
      {"Equals2 decimal text", VizoOp_Equals2, S("5.0005"), I(5), "b:true", "b:true"},
      {"Equals2 integer text", VizoOp_Equals2, S("6"), I(5), "b:false", "b:false"},
      {"Equals2 true and 1", VizoOp_Equals2, T(), I(1), "b:true", "b:true"},
      {"Equals2 'true' and true", VizoOp_Equals2, S("true"), T(), "b:false", "b:false"},
      {"Equals2 undefined and 0", VizoOp_Equals2, U(), I(0), "b:false", "b:false"},
      {"Equals2 undefined twice", VizoOp_Equals2, U(), U(), "b:true", "b:true"},
      {"StrictEquals int and float", VizoOp_StrictEquals, I(1), F(1.0005f), "b:true", "b:true"},
      {"StrictEquals texts", VizoOp_StrictEquals, S("ABC"), S("abc"), "b:true", "b:true"},
      {"StrictEquals kinds", VizoOp_StrictEquals, S("1"), I(1), "b:false", "b:false"},
      {"And", VizoOp_And, I(1), I(0), "b:false", "b:false"},
      {"And floats", VizoOp_And, F(0.5f), S("2"), "b:true", "b:true"},
      {"Or", VizoOp_Or, I(0), F(0.1f), "b:true", "b:true"},
      {"StringEquals", VizoOp_StringEquals, I(5), S("5"), "b:true", "b:true"},
      {"StringEquals one undefined", VizoOp_StringEquals, U(), S(""), "b:true", "undefined"},
      {"StringAdd", VizoOp_StringAdd, I(1), F(2.5f), "s:12.500000", "s:12.500000"},
      {"BitAnd", VizoOp_BitAnd, I(12), I(10), "i:8", "i:8"},
      {"BitOr", VizoOp_BitOr, I(12), S("3"), "i:15", "i:15"},
      {"BitXor", VizoOp_BitXor, I(-1), I(1), "i:-2", "i:-2"},
      {"BitLShift", VizoOp_BitLShift, I(1), I(31), "i:-2147483648", "i:-2147483648"},
      {"BitLShift 33", VizoOp_BitLShift, I(1), I(33), "i:0", "i:0"},
      {"BitLShift 65", VizoOp_BitLShift, I(1), I(65), "i:2", "i:2"},  // low six bits: 1
      {"BitRShift", VizoOp_BitRShift, I(-8), I(1), "i:-4", "i:-4"},
      {"BitRShift 40", VizoOp_BitRShift, I(-8), I(40), "i:-1", "i:-1"},
  };
  // Both versions run on the same operand values, so an operator that altered its operands would
  // spoil the second result. The version is set again before each call because the previous row
  // left it at 7.
  for (const BinaryCase& c : cases) {
    VizoSetSwfVersion(6);
    EXPECT_EQ(Show(c.op(c.second, c.top)), c.version6) << c.name << " (version 6)";
    VizoSetSwfVersion(7);
    EXPECT_EQ(Show(c.op(c.second, c.top)), c.version7) << c.name << " (version 7)";
  }
}

// Integer input stays integer and wraps, but text goes through float, so Decrement of "3" gives
// "f:2". ToInteger cuts toward zero, from -2.7 to -2. StringLength counts bytes: a plus a two-byte
// character makes 3.
TEST_F(OperatorsTest, OneOperandOperators) {
  // The row for ToNumber of undefined expects the integer 0, which holds for version 6 and not for
  // version 7, as the end of the test shows.
  VizoSetSwfVersion(6);
  struct Case {
    const char* name;
    VizoValue* (*op)(VizoValue*);
    VizoValue* top;
    const char* expected;
  } cases[] = {
      {"Increment", VizoOp_Increment, I(INT_MAX), "i:-2147483648"},
      {"Increment float", VizoOp_Increment, F(0.5f), "f:1.500000"},
      {"Decrement", VizoOp_Decrement, S("3"), "f:2"},
      {"ToInteger", VizoOp_ToInteger, F(-2.7f), "i:-2"},
      {"Not", VizoOp_Not, S("0"), "b:true"},
      {"StringLength bytes", VizoOp_StringLength, S("a\xC3\xA9"), "i:3"},
      {"AsciiToChar", VizoOp_AsciiToChar, I(65), "s:A"},
      {"AsciiToChar beyond ASCII", VizoOp_AsciiToChar, I(0xE9), "s:\xC3\xA9"},
      {"AsciiToChar undefined", VizoOp_AsciiToChar, U(), "undefined"},
      {"ToString", VizoOp_ToString, F(2.0f), "s:2"},
      {"ToNumber integer text", VizoOp_ToNumber, S("42"), "i:42"},
      {"ToNumber decimal text", VizoOp_ToNumber, S("4.5"), "f:4.500000"},
      {"ToNumber not a number", VizoOp_ToNumber, S("4x"), "undefined"},
      {"ToNumber undefined in 6", VizoOp_ToNumber, U(), "i:0"},
      {"TypeOf number", VizoOp_TypeOf, F(1.0f), "s:number"},
      {"TypeOf string", VizoOp_TypeOf, S(""), "s:string"},
      {"TypeOf boolean", VizoOp_TypeOf, T(), "s:boolean"},
      {"TypeOf undefined", VizoOp_TypeOf, U(), "s:undefined"},
      {"TypeOf object", VizoOp_TypeOf, VizoObject::Create(), "s:object"},
      {"TypeOf function", VizoOp_TypeOf, gpObjRegistrationFunc, "s:function"},
      {"TypeOf prototype", VizoOp_TypeOf, gpObjectPrototype, "s:"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c.op(c.top)), c.expected) << c.name;
  VizoString* s = VizoString::Create("keep");
  // Pointers are compared here, so an equal copy would not pass.
  EXPECT_EQ(VizoOp_ToString(s), s);  // a string stays itself
  VizoSetSwfVersion(7);
  EXPECT_EQ(Show(VizoOp_ToNumber(U())), "undefined");
  EXPECT_EQ(Show(VizoOp_Increment(U())), "undefined");
}

// Positions start at 1 and count characters, not bytes: from position 2 of the accented text, two
// characters take three bytes. A count of -1 takes everything to the end, so position 4 of "hello"
// gives "lo".
TEST_F(OperatorsTest, SubStringCountsCharactersFromOne) {
  struct Case {
    const char* text;
    int index, count;
    const char* expected;
  } cases[] = {
      {"hello", 0, 2, "s:he"},  // the index is clamped to 1
      {"hello", 2, 3, "s:ell"},
      {"hello", 4, -1, "s:lo"},
      {"hello", 1, 0, "s:"},
      {"h\xC3\xA9llo", 2, 2, "s:\xC3\xA9l"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(VizoOp_SubString(S(c.text), I(c.index), I(c.count))), c.expected);
}

// A text has to be a number from its first to its last character, so a trailing space, a second
// point or an exponent without digits makes it not a number. A hex prefix needs at least one valid
// digit after it.
TEST_F(OperatorsTest, TheNotANumberTest) {
  struct Case {
    const char* text;
    bool isNaN;
  } cases[] = {
      {"12", false},   {"-1.5", false}, {".5", false},   {"12e5", false}, {"12e+5", false}, {"-12e5", false},
      {"0x1F", false}, {"", true},      {"abc", true},   {"1.2.3", true}, {"e5", true},     {"12ex", true},
      {"0x", true},    {"0xZZ", true},  {"5 ", true},
      // An exponent may not follow the first digit, nor a sign and one digit.
      {"1e5", true},   {"-1e5", true},
  };
  for (const Case& c : cases) EXPECT_EQ(VizoIsNaN(S(c.text)), c.isNaN) << c.text;
  // Undefined passes as a number in version 6, where it reads as 0, and fails in version 7.
  VizoSetSwfVersion(6);
  EXPECT_FALSE(VizoIsNaN(U()));
  VizoSetSwfVersion(7);
  EXPECT_TRUE(VizoIsNaN(U()));
  EXPECT_TRUE(VizoIsNaN(VizoObject::Create()));
  // A float value passes as a number even when it holds NaN, so callers can't use this test to
  // detect the result of a failed float calculation.
  EXPECT_FALSE(VizoIsNaN(F(NAN)));
}

// A level root equals undefined under both equality operators although it is a real clip object,
// so script code can't tell the two apart this way.
TEST_F(OperatorsTest, LevelRootsCountAsUndefinedInEquality) {
  VizoSetSwfVersion(6);
  VizoCIH* level = VizoCIH::Create("_level0", nullptr);
  // The test's own reference keeps the clip alive through the checks and is given back once the
  // last of them is done.
  level->AddRef();
  EXPECT_EQ(VizoOp_Equals2(level, U()), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(VizoOp_StrictEquals(level, U()), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Show(VizoOp_TypeOf(level)), "s:undefined");
  // TypeOf depends on the instance kind: the same clip that read as undefined just before now
  // reads as a movie clip.
  level->SetInstanceKind(9);
  EXPECT_EQ(Show(VizoOp_TypeOf(level)), "s:movieclip");
  level->Release();
  EXPECT_TRUE(VizoOpIsDisabled(0x65));
  EXPECT_FALSE(VizoOpIsDisabled(0x0A));
}

}  // namespace
