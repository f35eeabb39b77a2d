// Members of plain objects read and stored at their slot, and the opcode pairs
// a handler runs together, against the general rules. Expected values are worked
// out by hand from the look-up order: keywords and names the object answers
// itself come before its own members.
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoString.h"

namespace {

// An object whose own members shadow nothing: x = 5, "this" = 6, "_root" = 7,
// "$x" = 8, "a.b" = 9, "X2" = 10; kept in r1.
const char* const kObject =
    "push \"x\" 5 \"this\" 6 \"_root\" 7 \"$x\" 8 \"a.b\" 9 \"X2\" 10 6\nInitObject\nStoreRegister 1\nPop\n";

}  // namespace

class PlainMembersTest : public ScriptTest {};

// Own members by plain names are read and stored in place; a keyword still names
// what it names on any object, a "$" name is its own text, and names compare
// without regard to case.
TEST_F(PlainMembersTest, OnlyPlainNamesEndAtTheOwnMember) {
  struct Case {
    const char* name;
    const char* read;
    const char* traced;
  } const cases[] = {
      {"own member", "push r1 \"x\"\nGetMember\n", "5"},
      {"case-blind", "push r1 \"x2\"\nGetMember\n", "10"},
      {"path text is a member name", "push r1 \"a.b\"\nGetMember\n", "9"},
      {"this names the clip", "push r1 \"this\"\nGetMember\nTypeOf\n", "movieclip"},
      {"_root names the clip", "push r1 \"_root\"\nGetMember\nTypeOf\n", "movieclip"},
      {"a $ name is its text", "push r1 \"$x\"\nGetMember\n", "$x"},
      {"stored in place", "push r1 \"x\" 11\nSetMember\npush r1 \"X\"\nGetMember\n", "11"},
      {"a new member", "push r1 \"y\" 12\nSetMember\npush r1 \"y\"\nGetMember\n", "12"},
      {"missing", "push r1 \"z\"\nGetMember\nTypeOf\n", "undefined"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(kObject) + c.read + "Trace"), std::string("VizoTrace: ") + c.traced + "\n") << c.name;
  }
}

// A method found in the scope chain comes before the object's own one: m is a
// local of the running function (made by the nested function's definition) and
// the object's own m is never called.
TEST_F(PlainMembersTest, AMethodInTheScopeChainComesFirst) {
  EXPECT_EQ(Run("function2 f 3 0\npush \"m\"\nfunction2 - 2 0\npush \"local\"\nReturn\nend\nDefineLocal\n"
                "push \"m\"\nfunction2 - 2 0\npush \"own\"\nReturn\nend\npush 1\nInitObject\nStoreRegister 1\nPop\n"
                "push 0 r1 \"m\"\nCallMethod\nReturn\nend\npush 0 \"f\"\nCallFunction\nTrace"),
            "VizoTrace: local\n");
}

// The same for an array's built-in method: a local join comes before it, and
// without one the array's own join runs.
TEST_F(PlainMembersTest, ALocalComesBeforeAnArraysMethod) {
  const char* const join = "push 2 1 2\nInitArray\nStoreRegister 1\nPop\npush 0 r1 \"join\"\nCallMethod\nTrace\n";
  EXPECT_EQ(Run(std::string("function2 f 3 0\npush \"join\"\nfunction2 - 2 0\npush \"local\"\nReturn\nend\n"
                            "DefineLocal\n") + join + "end\npush 0 \"f\"\nCallFunction\nPop\n" +
                "function2 g 3 0\n" + join + "end\npush 0 \"g\"\nCallFunction\nPop\n"),
            "VizoTrace: local\nVizoTrace: 1,2\n");
}

// A string record keeps what it knows of its text only while the text stays.
TEST_F(PlainMembersTest, AStringForgetsItsNameClassWhenItsTextChanges) {
  VizoString* s = VizoString::Create("x");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsPlainMemberName());
  s->cpy("_root");
  EXPECT_FALSE(s->IsPlainMemberName());
  s->Set(VornStringC("y"));
  EXPECT_TRUE(s->IsPlainMemberName());
  EXPECT_FALSE(s->IsSpriteMemberName());
  // A clip's own member name: still plain for a plain object, an event's not.
  s->Set(VornStringC("_alpha"));
  EXPECT_TRUE(s->IsPlainMemberName());
  EXPECT_TRUE(s->IsSpriteMemberName());
  s->cpy("onEnterFrame");
  EXPECT_FALSE(s->IsPlainMemberName());
  EXPECT_TRUE(s->IsSpriteMemberName());
  s->Set(VornStringC("y"));
  for (const char* special : {"onEnterFrame", "__proto__", "prototype", "registerClass", "a/b", "$y", ""}) {
    s->Set(VornStringC(special));
    EXPECT_FALSE(s->IsPlainMemberName()) << special;
  }
}

// StoreRegister with its Pop, and a compare with its branch, run as one step but
// count and stop as the opcodes: 1 push, 2 StoreRegister, 3 Pop, 4 push, 5
// LessThan, 6 BranchIfFalse (5 < 2 is false: taken), 7 push, 8 Trace, 9 End.
// Opcodes 1 to 6 are also one register program, which runs only when all six
// fit: under a budget ending inside them the paired opcodes run one by one.
TEST_F(PlainMembersTest, PairedOpcodesStopWhereTheBudgetEnds) {
  ExpectBudgetStops("push 5\nStoreRegister 1\nPop\npush r1 2\nLessThan\nBranchIfFalse skip\npush \"lt\"\nTrace\n"
                    "skip:\npush r1\nTrace",
                    1, 9, {{"5", 8}, {"lt", 99}}, 1);
}

// A name remembers the slot where it was last found; another object, a removed
// member and one stored again elsewhere are still read by name: r1 = {x: 1} and
// r2 with ten members, x = 10 among them, take turns.
TEST_F(PlainMembersTest, ANameFoundBeforeIsStillReadByName) {
  const std::string script =
      "push \"x\" 1 1\nInitObject\nStoreRegister 1\nPop\n"
      "push \"a\" 1 \"b\" 2 \"c\" 3 \"d\" 4 \"e\" 5 \"f\" 6 \"g\" 7 \"h\" 8 \"i\" 9 \"x\" 10 10\nInitObject\n"
      "StoreRegister 2\nPop\n"
      "push r1 \"x\"\nGetMember\npush r2 \"x\"\nGetMember\nAdd2\nTrace\n"
      "push r2 \"x\"\nDelete\nPop\npush r2 \"x\"\nGetMember\nTypeOf\nTrace\n"
      "push r2 \"j\" 11\nSetMember\npush r2 \"x\" 20\nSetMember\n"
      "push r2 \"x\"\nGetMember\npush r1 \"x\"\nGetMember\nAdd2\nTrace\n"
      "push r1 \"x\"\nDelete\nPop\npush r1 \"x\"\nGetMember\nTypeOf\nTrace\npush r2 \"x\"\nGetMember\nTrace";
  EXPECT_EQ(Run(script), "VizoTrace: 11\nVizoTrace: undefined\nVizoTrace: 21\nVizoTrace: undefined\nVizoTrace: 20\n");
}

// A variable read or stored through the scope chain starts at the slot where its
// name was last found, and still reads each table of the chain in order: f's
// local n = 1 is read from the closure (whose own table holds m), stored (2)
// and then shadowed by the closure's own local (5) under the same name. A
// second call reads the stored 2 through the remembered slot. Back in f the
// store is seen; once removed the name is undefined though its remembered slot
// is still there, and stored again it goes to the clip, where the third call
// reads (3) and stores (2) it.
TEST_F(PlainMembersTest, ANameReadThroughTheScopeChainStillFindsEachTableInOrder) {
  EXPECT_EQ(Run("function2 f 3 0\npush \"n\" 1\nDefineLocal\n"
                "function -\npush \"m\" 0\nDefineLocal\npush \"n\"\nGetVariable\nTrace\npush \"n\" 2\nSetVariable\npush \"n\"\nGetVariable\nTrace\n"
                "push \"n\" 5\nDefineLocal\npush \"n\"\nGetVariable\nTrace\nend\nStoreRegister 1\nPop\n"
                "push 0 r1 undefined\nCallMethod\nPop\npush 0 r1 undefined\nCallMethod\nPop\n"
                "push \"n\"\nGetVariable\nTrace\npush \"n\"\nDelete2\nPop\n"
                "push \"n\"\nGetVariable\nTypeOf\nTrace\npush \"n\" 3\nSetVariable\npush 0 r1 undefined\nCallMethod\nPop\n"
                "end\npush 0 \"f\"\nCallFunction\nPop\npush \"n\"\nGetVariable\nTrace"),
            "VizoTrace: 1\nVizoTrace: 2\nVizoTrace: 5\nVizoTrace: 2\nVizoTrace: 2\nVizoTrace: 5\n"
            "VizoTrace: 2\nVizoTrace: undefined\n"
            "VizoTrace: 3\nVizoTrace: 2\nVizoTrace: 5\nVizoTrace: 2\n");
}

// A method is found by its name's text however the name was made: built at run
// time (held by nothing but the stack), a number's text, and "call" and "apply"
// made at run time on a function value, which has no such members of its own.
// r1 = {m: () => "own", 7: () => "seven"}, r2 = r1.m.
TEST_F(PlainMembersTest, AMethodIsFoundByItsNamesTextHoweverTheNameWasMade) {
  const std::string object =
      "push \"m\"\nfunction2 - 2 0\npush \"own\"\nReturn\nend\npush \"7\"\nfunction2 - 2 0\npush \"seven\"\nReturn\nend\n"
      "push 2\nInitObject\nStoreRegister 1\nPop\npush r1 \"m\"\nGetMember\nStoreRegister 2\nPop\n";
  struct Case {
    const char* name;
    const char* call;
    const char* traced;
  } const cases[] = {
      {"a name made at run time", "push 0 r1 \"\" \"m\"\nAdd2\nCallMethod\n", "own"},
      {"a number's text", "push 0 r1 7\nCallMethod\n", "seven"},
      {"call made at run time", "push 0 r2 \"ca\" \"ll\"\nAdd2\nCallMethod\n", "own"},
      {"apply made at run time", "push 0 r2 \"app\" \"ly\"\nAdd2\nCallMethod\n", "own"},
      {"a missing method", "push 0 r1 \"n\"\nCallMethod\nTypeOf\n", "undefined"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(object + c.call + "Trace"), std::string("VizoTrace: ") + c.traced + "\n") << c.name;
  }
}
