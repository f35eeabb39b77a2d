// What a store by name does to the binding epoch, which the call-site caches of
// resolved callees check: a number written over a variable's own number record
// binds no name anew, so it leaves the epoch (and every such cache) as it was;
// any other value stored over a variable is a new binding and moves it.
#include <cstdint>
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"

namespace {

std::string TracingFunction(const char* name, const char* text) {
  return std::string("function2 ") + name + " 1 0\npush \"" + text + "\"\nTrace\nend\n";
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string NumberStep(const char* name) {
  return std::string("push \"") + name + "\" \"" + name + "\"\nGetVariable\npush 1\nAdd2\nSetVariable\n";
}

}  // namespace

class BindingEpochTest : public ScriptTest {
 protected:
  // How far the epoch moves over a run of the script after one before it (whose
  // functions and frames the second run lets go), and what it traces. The short
  // way of a number store takes a free number record only: there are some.
  uint64_t Moves(const std::string& script, std::string* traced) {
    Run(script);
    for (int i = 0; i < 64; ++i) VizoInteger::Create(i);
    gpValuesToRelease->ReleaseValues();
    const uint64_t before = gVizoBindingEpoch;
    *traced = Run(script);
    return gVizoBindingEpoch - before;
  }
};

// One site calling the local g on each of three passes, with `between` run after
// each call: the site reaches what g is bound to at each pass.
TEST_F(BindingEpochTest, ASiteFollowsStoresOverItsCallee) {
  auto script = [](const std::string& between) {
    return TracingFunction("a", "a") + TracingFunction("b", "b") +
           "function2 main 2 0\npush \"g\" \"a\"\nGetVariable\nDefineLocal\npush \"n\" 0\nDefineLocal\n"
           "push 0\nStoreRegister 1\nPop\nloop:\npush 0 \"g\"\nCallFunction\nPop\n" +
           between +
           "push r1\nIncrement\nStoreRegister 1\npush 3\nLessThan\nBranchIfTrue loop\nend\n"
           "push 0 \"main\"\nCallFunction\nPop\n";
  };
  const struct {
    const char* name;
    std::string between;
    const char* traced;
  } cases[] = {
      {"numbers over a number", Repeat(NumberStep("n"), 2), "VizoTrace: a\nVizoTrace: a\nVizoTrace: a\n"},
      {"a function over the callee", "push \"g\" \"b\"\nGetVariable\nSetVariable\n",
       "VizoTrace: a\nVizoTrace: b\nVizoTrace: b\n"},
      {"a number over the callee", "push \"g\" 5\nSetVariable\n", "VizoTrace: a\n"},
      {"a number over a number, then a function over the callee",
       NumberStep("n") + "push \"g\" \"b\"\nGetVariable\nSetVariable\n", "VizoTrace: a\nVizoTrace: b\nVizoTrace: b\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(script(c.between)), c.traced) << c.name;
    EXPECT_EQ(FusedFormsInLast(3), 2) << c.name;
  }
}

// Two steps of a number or five move the epoch alike (the first step leaves the
// shared constant 0 for a record of the variable's own, a new binding) wherever
// the variable is found: the running function's local, an enclosing function's
// local seen from a closure, the clip's own variable, an object's member.
// Each traces its count.
TEST_F(BindingEpochTest, NumbersOverANumberLeaveTheEpoch) {
  auto local = [](int steps) {
    return "function2 main 1 0\npush \"n\" 0\nDefineLocal\n" + Repeat(NumberStep("n"), steps) +
           "push \"n\"\nGetVariable\nTrace\nend\npush 0 \"main\"\nCallFunction\nPop\n";
  };
  auto closure = [](int steps) {
    return "function2 main 2 0\npush \"n\" 0\nDefineLocal\nfunction -\n" + Repeat(NumberStep("n"), steps) +
           "end\nStoreRegister 1\nPop\npush 0 r1 undefined\nCallMethod\nPop\npush \"n\"\nGetVariable\nTrace\n"
           "end\npush 0 \"main\"\nCallFunction\nPop\n";
  };
  auto clip = [](int steps) {
    return "push \"m\" 0\nSetVariable\nfunction2 main 1 0\n" + Repeat(NumberStep("m"), steps) +
           "end\npush 0 \"main\"\nCallFunction\nPop\npush \"m\"\nGetVariable\nTrace\n";
  };
  auto member = [](int steps) {
    return "function2 main 2 0\npush \"x\" 0 1\nInitObject\nStoreRegister 1\nPop\n" +
           Repeat("push r1 \"x\" r1 \"x\"\nGetMember\nIncrement\nSetMember\n", steps) +
           "push r1 \"x\"\nGetMember\nTrace\nend\npush 0 \"main\"\nCallFunction\nPop\n";
  };
  const struct {
    const char* name;
    std::string (*script)(int);
  } cases[] = {{"a local", local},
               {"an enclosing local", closure},
               {"the clip's variable", clip},
               {"an object's member", member}};
  for (const auto& c : cases) {
    std::string traced;
    const uint64_t two = Moves(c.script(2), &traced);
    EXPECT_EQ(traced, "VizoTrace: 2\n") << c.name;
    EXPECT_EQ(Moves(c.script(5), &traced), two) << c.name;
    EXPECT_EQ(traced, "VizoTrace: 5\n") << c.name;
  }
}
