// A register program may end at a SetMember of the three values it left on the
// stack: it stores as the opcode would, or declines whole and leaves the store
// to the opcodes (no such member yet, no plain object).
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// f's body, with r1 an object {x: 1} (or what make leaves), then traced.
std::string InF(const std::string& make, const std::string& body) {
  return "function2 f 4 0\n" + make + "StoreRegister 1\nPop\n" + body + "end\npush 0 \"f\"\nCallFunction\nPop\n";
}

const char* const kObject = "push \"x\" 1 1\nInitObject\n";
// r1.name = r1.from + add, as a program of five opcodes.
std::string Store(const char* name, const char* from, const char* add) {
  return std::string("push r1 \"") + name + "\" r1 \"" + from + "\"\nGetMember\npush " + add + "\nAdd2\nSetMember\n";
}
std::string TraceMember(const char* name) { return std::string("push r1 \"") + name + "\"\nGetMember\nTrace\n"; }

}  // namespace

class MemberStoreProgramsTest : public ScriptTest {};

TEST_F(MemberStoreProgramsTest, StoresAsTheOpcodesStore) {
  ExpectTraces({
      {"a member counted up", InF(kObject, Store("x", "x", "1") + Store("x", "x", "1") + TraceMember("x")),
       "VizoTrace: 3\n"},
      // y does not exist: the opcodes make it; then x moves on without y
      {"a new member, then an old one",
       InF(kObject, Store("y", "x", "0") + Store("x", "x", "1") + TraceMember("y") + TraceMember("x")),
       "VizoTrace: 1\nVizoTrace: 2\n"},
      // the member read is stored as it is, one record in two members; x's
      // next store must not change y's
      {"a member's record stored in another",
       InF("push \"x\" 1.5 \"y\" 0 2\nInitObject\n", "push r1 \"y\" r1 \"x\"\nGetMember\nSetMember\n" +
                                                      Store("x", "x", "1") + TraceMember("y") + TraceMember("x")),
       "VizoTrace: 1.500000\nVizoTrace: 2.500000\n"},
      // an array is no plain object: the opcodes store
      {"an array", InF("push 0\nInitArray\n", Store("x", "length", "1") + TraceMember("x")), "VizoTrace: 1\n"},
      {"a float sum", InF(kObject, Store("x", "x", "0.25") + TraceMember("x")), "VizoTrace: 1.250000\n"},
  });
}

// The program stands for its five opcodes: the budget stops it where they stop.
// DefineFunction2, push, CallFunction, then in f 4 to make r1, 5 of the store
// and 3 to trace (the 15th), then Pop and End: 17.
TEST_F(MemberStoreProgramsTest, TheBudgetStopsItWhereThePlainOpcodesStop) {
  const std::string script = InF(kObject, Store("x", "x", "1") + TraceMember("x"));
  ExpectBudgetStops(script, 4, 17, {{"2", 15}});
  EXPECT_EQ(FusedFormsInLast(5), 1);
}
