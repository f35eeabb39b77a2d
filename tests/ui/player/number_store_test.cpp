// A number stored over a member's number takes the member's own record when
// nothing else holds it, and only then: every other holder keeps the number it
// had. Expected traces are worked by hand from the scripts.
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoNumber.h"

namespace {

// r1 = {x: 0, y: 0}; both members start on the constant 0, shared with the constant table.
const char* const kCounters = "push \"x\" 0 \"y\" 0 2\nInitObject\nStoreRegister 1\nPop\n";
// x = x + 1: the sum is an immediate number until it is stored.
const char* const kXPlusOne = "push r1 \"x\" r1 \"x\"\nGetMember\npush 1\nAdd2\nSetMember\n";
// The fused member step: x = x + 1 in one form.
const char* const kXStep = "push r1 \"x\" r1\nPushStringGetMember \"x\"\nIncrement\nSetMember\n";
const char* const kTraceMemberX = "push r1 \"x\"\nGetMember\nTrace\n";

std::string Repeated(const char* s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

class NumberStoreTest : public ScriptTest {};

TEST_F(NumberStoreTest, OtherHoldersKeepTheirNumber) {
  struct Case {
    const char* name;
    std::string script;
    const char* traced;
  } const cases[] = {
      // The first store leaves the shared constant; the next two go over x's own record.
      {"counts on, the constant untouched", Repeated(kXPlusOne, 3) + kTraceMemberX + "push r1 \"y\"\nGetMember\nTrace\npush 0\nTrace\n",
       "VizoTrace: 3\nVizoTrace: 0\nVizoTrace: 0\n"},
      {"a variable keeps its number",
       std::string(kXPlusOne) + "push \"a\" r1 \"x\"\nGetMember\nSetVariable\n" + kXPlusOne + "push \"a\"\nGetVariable\nTrace\n" +
           kTraceMemberX,
       "VizoTrace: 1\nVizoTrace: 2\n"},
      {"a register keeps its number",
       std::string(kXPlusOne) + "push r1 \"x\"\nGetMember\nStoreRegister 2\nPop\n" + kXPlusOne + "push r2\nTrace\n" + kTraceMemberX,
       "VizoTrace: 1\nVizoTrace: 2\n"},
      {"another member keeps its number",
       std::string(kXPlusOne) + "push r1 \"y\" r1 \"x\"\nGetMember\nSetMember\n" + kXPlusOne +
           "push r1 \"y\"\nGetMember\nTrace\n" + kTraceMemberX,
       "VizoTrace: 1\nVizoTrace: 2\n"},
      // 1 + 0.5 needs a float record; 1.5 + 0.25 goes over it.
      {"a float over an integer",
       std::string(kXPlusOne) + "push r1 \"x\" r1 \"x\"\nGetMember\npush 0.5\nAdd2\nSetMember\n" +
           "push r1 \"x\" r1 \"x\"\nGetMember\npush 0.25\nAdd2\nSetMember\n" + kTraceMemberX,
       "VizoTrace: 1.750000\n"},
      // 1, stepped in place to 2; r2 takes it, so the step to 3 leaves r2 at 2.
      {"the fused step",
       std::string(kXPlusOne) + kXStep + "push r1 \"x\"\nGetMember\nStoreRegister 2\nPop\n" + kXStep + "push r2\nTrace\n" +
           kTraceMemberX,
       "VizoTrace: 2\nVizoTrace: 3\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(kCounters) + c.script), c.traced) << c.name;
  }
}

// The same for a local of a running function, stored by name: n starts on the
// constant 0 (DefineLocal), the function runs once and traces.
TEST_F(NumberStoreTest, OtherHoldersKeepALocalsNumber) {
  const std::string nPlusOne = "push \"n\" \"n\"\nGetVariable\npush 1\nAdd2\nSetVariable\n";
  const std::string traceN = "push \"n\"\nGetVariable\nTrace\n";
  struct Case {
    const char* name;
    std::string body;
    const char* traced;
  } const cases[] = {
      {"counts on, the constant untouched", Repeated(nPlusOne.c_str(), 3) + traceN + "push 0\nTrace\n",
       "VizoTrace: 3\nVizoTrace: 0\n"},
      // m is no local: it goes into the clip's table, holding n's record too.
      {"a variable keeps its number",
       nPlusOne + "push \"m\" \"n\"\nGetVariable\nSetVariable\n" + nPlusOne + "push \"m\"\nGetVariable\nTrace\n" + traceN,
       "VizoTrace: 1\nVizoTrace: 2\n"},
      {"a register keeps its number",
       nPlusOne + "push \"n\"\nGetVariable\nStoreRegister 1\nPop\n" + nPlusOne + "push r1\nTrace\n" + traceN,
       "VizoTrace: 1\nVizoTrace: 2\n"},
      // 1 + 0.5 needs a float record; 1.5 + 0.25 goes over it, and 2 over that needs an integer one.
      {"floats and integers",
       nPlusOne + "push \"n\" \"n\"\nGetVariable\npush 0.5\nAdd2\nSetVariable\n" +
           "push \"n\" \"n\"\nGetVariable\npush 0.25\nAdd2\nSetVariable\n" + traceN + "push \"n\" 1 1\nAdd2\nSetVariable\n" +
           traceN,
       "VizoTrace: 1.750000\nVizoTrace: 2\n"},
  };
  // With number records free a store may go over the local's own; with none it
  // makes one: the same traces either way.
  for (const bool recordsFree : {true, false}) {
    for (const Case& c : cases) {
      VizoInteger::ClearPool();
      VizoFloat::ClearPool();
      for (int i = 0; recordsFree && i < 64; ++i) {
        VizoInteger::Create(i);
        VizoFloat::Create(0.5f);
      }
      gpValuesToRelease->ReleaseValues();
      ASSERT_EQ(VizoInteger::spFirstFree != nullptr, recordsFree);
      EXPECT_EQ(Run("function2 f 2 0\npush \"n\" 0\nDefineLocal\n" + c.body + "end\npush 0 \"f\"\nCallFunction\nPop\n"),
                c.traced)
          << c.name << (recordsFree ? "" : ", no record free");
    }
  }
}
