// The fused "push args n name; CallFunction" form, with or without the Pop after
// it, and its call-site cache of the callee: whatever changes between calls of
// one site, the call reaches what a fresh look-up of the name would. Expected traces are worked out by hand from
// the look-up order: the scope chain, the clip's own members and prototypes,
// then _global.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// A function2 named `name` that traces `text`.
std::string Tracer(const char* name, const char* text) {
  return std::string("function2 ") + name + " 1 0\npush \"" + text + "\"\nTrace\nend\n";
}
// One call site, inside `site`, calling f with no arguments.
const char* const kSite = "function2 site 1 0\npush 0 \"f\"\nCallFunction\nPop\nend\n";
const char* const kCallSite = "push 0 \"site\"\nCallFunction\nPop\n";

std::string Lines(const char* const* lines, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += std::string("VizoTrace: ") + lines[i] + "\n";
  return out;
}

}  // namespace

class CallSiteCacheTest : public ScriptTest {
 protected:
  // Call forms (push n "name"; CallFunction; Pop) in the last loaded script.
  int FormsInLast() const { return FusedFormsInLast(3); }
  std::string RunOn(const uint8_t* code, VizoCIH* target) {
    std::string traced = RunFrame(code, target);
    EXPECT_EQ(gVizoActionInterpreter.GetStackCount(), 0);
    return traced;
  }
  // An unbounded recursion counting its bodies in n, its site (made by `script`)
  // fused with `fusedPush` and split with `plainPush`: both stop at the nesting
  // limit after as many bodies, each running one instruction more when split, and
  // the fault ends the scripts before the last trace.
  void StopsAtTheNestingLimit(std::string (*script)(const char* push), const char* fusedPush, const char* plainPush,
                              int fusedForms) {
    auto bodies = [&] {
      const VornStringC n("n");
      return gVizoActionInterpreter.getVariable(root, nullptr, n, false, true)->toInteger();
    };
    const std::string fused = Run(script(fusedPush));
    EXPECT_EQ(FormsInLast(), fusedForms);
    const uint32_t fusedCount = gVizoActionInterpreter.GetInstructionsExecuted();
    const int fusedBodies = bodies();
    const std::string plain = Run(script(plainPush));
    EXPECT_EQ(FormsInLast(), fusedForms - 1);
    EXPECT_EQ(plain, fused);
    EXPECT_GT(fusedBodies, 1);
    EXPECT_EQ(bodies(), fusedBodies);
    EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), fusedCount + static_cast<uint32_t>(fusedBodies));
    EXPECT_EQ(fused.find("VizoTrace:"), std::string::npos) << fused;
  }
};

// The binding changes between two calls of the same site.
TEST_F(CallSiteCacheTest, TheSiteFollowsTheNamesBinding) {
  const std::string global = "push \"_global\"\nGetVariable\npush \"f\" \"gf\"\nGetVariable\nSetMember\n";
  const std::string deleteF = "push \"f\"\nDelete2\nPop\n";
  const struct {
    const char* name;
    std::string script;
    std::string traced;
  } cases[] = {
      {"redefined", std::string(kSite) + Tracer("f", "a") + kCallSite + Tracer("f", "b") + kCallSite,
       "VizoTrace: a\nVizoTrace: b\n"},
      {"deleted, then not a function",
       std::string(kSite) + Tracer("f", "a") + kCallSite + deleteF + kCallSite + "push \"f\" 5\nSetVariable\n" +
           kCallSite + "push \"end\"\nTrace\n",
       "VizoTrace: a\nVizoTrace: end\n"},
      {"a clip member shadows _global, then uncovers it",
       std::string(kSite) + Tracer("gf", "global") + global + kCallSite + Tracer("f", "clip") + kCallSite + deleteF +
           kCallSite,
       "VizoTrace: global\nVizoTrace: clip\nVizoTrace: global\n"},
      {"_global's member replaced",
       std::string(kSite) + Tracer("gf", "one") + global + kCallSite + Tracer("gf", "two") + global + kCallSite,
       "VizoTrace: one\nVizoTrace: two\n"},
      {"the callee rebinds its own name",
       Tracer("g", "g") + "function2 f 1 0\npush \"f\"\nTrace\npush \"f\" \"g\"\nGetVariable\nSetVariable\nend\n" +
           "push 0\nStoreRegister 1\nPop\nloop:\npush 0 \"f\"\nCallFunction\nPop\npush r1\nIncrement\n"
           "StoreRegister 1\npush 3\nLessThan\nBranchIfTrue loop\n",
       "VizoTrace: f\nVizoTrace: g\nVizoTrace: g\n"},
  };
  // Each case starts with no f on the clip or on _global.
  const std::string clean = deleteF + "push \"_global\"\nGetVariable\npush \"f\"\nDelete\nPop\n";
  for (const auto& c : cases) {
    EXPECT_EQ(Run(clean + c.script), c.traced) << c.name;
    EXPECT_GT(FormsInLast(), 0) << c.name;
  }
}

// Inside a with-block the object's member comes first; outside it the clip's.
TEST_F(CallSiteCacheTest, AWithObjectShadowsTheClipsFunction) {
  const std::string script = Tracer("f", "clip") + Tracer("of", "object") +
                             "push \"f\" \"of\"\nGetVariable\npush 1\nInitObject\nStoreRegister 1\nPop\n"
                             "push 0 \"f\"\nCallFunction\nPop\npush r1\nwith\npush 0 \"f\"\nCallFunction\nPop\nend\n"
                             "push 0 \"f\"\nCallFunction\nPop\n";
  const char* const traced[] = {"clip", "object", "clip"};
  EXPECT_EQ(Run(script), Lines(traced, 3));
}

// A function calling itself by name through one site, with its argument below
// the site's own push.
TEST_F(CallSiteCacheTest, RecursionThroughOneSite) {
  const char* script =
      "function2 down 2 0 1:n\npush r1\nTrace\npush r1 0\nGreater\nNot\nBranchIfTrue done\npush r1\nDecrement\n"
      "push 1 \"down\"\nCallFunction\nPop\ndone:\nend\npush 3 1 \"down\"\nCallFunction\nPop\n";
  const char* const traced[] = {"3", "2", "1", "0"};
  EXPECT_EQ(Run(script), Lines(traced, 4));
  EXPECT_EQ(FormsInLast(), 2);
}

// Without a bound the nesting limit stops the scripts where the plain opcodes do.
TEST_F(CallSiteCacheTest, UnboundedRecursionStopsWhereThePlainOpcodesStop) {
  StopsAtTheNestingLimit(
      [](const char* push) {
        return std::string("function2 deep 1 0\npush \"n\" \"n\"\nGetVariable\nIncrement\nSetVariable\n") + push +
               "CallFunction\nPop\nend\npush \"n\" 0\nSetVariable\npush 0 \"deep\"\nCallFunction\nPop\n"
               "push \"n\"\nGetVariable\nTrace\n";
      },
      "push 0 \"deep\"\n", "push 0\npush \"deep\"\n", 2);
}

// One site run on two movies' clips reaches each clip's own function.
TEST_F(CallSiteCacheTest, OneSiteOnTwoMovies) {
  VizoCIH* other = VizoCIH::Create("", nullptr);
  other->SetInstanceKind(9);
  VizoSetAnimationAtLevel(1, other);
  const uint8_t* a = Load(Tracer("f", "A"));
  const uint8_t* b = Load(Tracer("f", "B"));
  const uint8_t* site = Load("push 0 \"f\"\nCallFunction\nPop\n");
  ASSERT_TRUE(a != nullptr && b != nullptr && site != nullptr);
  EXPECT_EQ(RunOn(a, root), "");
  EXPECT_EQ(RunOn(b, other), "");
  const struct {
    VizoCIH* target;
    const char* traced;
  } cases[] = {{root, "VizoTrace: A\n"}, {other, "VizoTrace: B\n"}, {root, "VizoTrace: A\n"}, {root, "VizoTrace: A\n"}};
  for (const auto& c : cases) EXPECT_EQ(RunOn(site, c.target), c.traced);
  VizoSetAnimationAtLevel(1, nullptr);
}

// The budget ends at each opcode of a fused call in turn: the refused opcode is
// counted and nothing after it runs. Opcodes: 1 DefineFunction2, 2 Push,
// 3 CallFunction, 4 and 5 the callee's Push and Trace, 6 Pop, 7 Push, 8 Trace, 9 End.
TEST_F(CallSiteCacheTest, BudgetRunningOutAroundAFusedCall) {
  const std::string script = Tracer("f", "x") + "push 0 \"f\"\nCallFunction\nPop\npush \"after\"\nTrace";
  ExpectBudgetStops(script, 2, 9, {{"x", 5}, {"after", 8}});
}

// A site whose result is used (no Pop after the CallFunction) keeps it on the
// stack; the budget and an exception stop it as they stop the plain opcodes.
// Budget opcodes: 1 DefineFunction2, 2 Push, 3 CallFunction, 4 and 5 the
// callee's Push and Trace, 6 Push, 7 Trace, 8 End.
TEST_F(CallSiteCacheTest, ASiteWhoseResultIsUsed) {
  EXPECT_EQ(Run("function2 f 2 0 1:a\npush r1 1\nAdd2\nReturn\nend\npush 2 1 \"f\"\nCallFunction\npush 10\n"
                "Multiply\nTrace"),
            "VizoTrace: 30\n");
  EXPECT_EQ(FusedFormsInLast(2), 1);
  ExpectBudgetStops(Tracer("f", "x") + "push 0 \"f\"\nCallFunction\npush \"after\"\nTrace", 2, 8,
                    {{"x", 5}, {"after", 7}});
  const char* const traced[] = {"deep", "after"};
  EXPECT_EQ(Run("function2 thrower 1 0\npush \"deep\"\nThrow\nend\ntry e\npush 0 \"thrower\"\nCallFunction\n"
                "Trace\ncatch\npush \"e\"\nGetVariable\nTrace\nend\npush \"after\"\nTrace\n"),
            Lines(traced, 2));
}

// An exception thrown in the callee leaves the calling block at once.
TEST_F(CallSiteCacheTest, AnExceptionLeavesThroughAFusedCall) {
  const std::string script = "function2 thrower 1 0\npush \"deep\"\nThrow\nend\ntry e\npush 0 \"thrower\"\n"
                             "CallFunction\nPop\npush \"not\"\nTrace\ncatch\npush \"e\"\nGetVariable\nTrace\nend\n"
                             "push \"after\"\nTrace\n";
  const char* const traced[] = {"deep", "after"};
  EXPECT_EQ(Run(script), Lines(traced, 2));
}

// `this` names whatever the call made it: a site calling it is looked up afresh.
TEST_F(CallSiteCacheTest, CallingThisFollowsTheCall) {
  auto siteCall = [](const char* self) {
    return std::string("push \"") + self + "\"\nGetVariable\npush 1\npush \"site\"\nGetVariable\npush \"call\"\n"
           "CallMethod\nPop\n";
  };
  const std::string script = Tracer("a", "a") + Tracer("b", "b") +
                             "function2 site 1 0\npush 0 \"this\"\nCallFunction\nPop\nend\n" + siteCall("a") +
                             siteCall("b") + siteCall("a");
  const char* const traced[] = {"a", "b", "a"};
  EXPECT_EQ(Run(script), Lines(traced, 3));
}

// A callee whose body is one push-and-return runs without a block of its own:
// its registers are a frame above the caller's, gone after the call; a call that
// does not bind exactly its one parameter takes the full call. Either way the
// caller's registers are as they were (r1 = 5, r2 never set).
TEST_F(CallSiteCacheTest, AOneExpressionCalleeLeavesTheCallersRegisters) {
  auto caller = [](const char* push) {
    return std::string("function2 id 2 0 1:a\npush r1\nReturn\nend\nfunction2 main 3 0\npush 5\nStoreRegister 1\n"
                       "Pop\n") +
           push + " \"id\"\nCallFunction\nPop\npush r1\nTrace\npush r2\nTrace\nend\n"
                  "push 0 \"main\"\nCallFunction\nPop\n";
  };
  const struct {
    const char* name;
    const char* push;
  } cases[] = {{"an integer", "push 9 1"},         {"a register's integer", "push r1 1"},
               {"a text", "push \"s\" 1"},         {"a float", "push 1.5 1"},
               {"no argument", "push 0"},           {"two arguments", "push 8 9 2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run(caller(c.push)), "VizoTrace: 5\nVizoTrace: \n") << c.name;
    EXPECT_EQ(FormsInLast(), 2) << c.name;
  }
  // 2 DefineFunction2, the site's Push and CallFunction, main's 3, its site's Push
  // and CallFunction, id's 2, Pop, 4 to trace, then the top level's Pop and End.
  Run(caller("push 9 1"));
  EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), 18u);
}

// Calls of a one-expression callee at every level of an unbounded recursion: the
// this-stack fills at one of them, and the scripts stop there as with the plain
// opcodes.
TEST_F(CallSiteCacheTest, AOneExpressionCalleeAtTheNestingLimit) {
  StopsAtTheNestingLimit(
      [](const char* push) {
        return std::string("function2 id 2 0 1:a\npush r1\nReturn\nend\nfunction2 deep 1 0\npush \"n\" \"n\"\n"
                           "GetVariable\nIncrement\nSetVariable\n") +
               push + "CallFunction\nPop\npush 0 \"deep\"\nCallFunction\nPop\nend\npush \"n\" 0\nSetVariable\n"
                      "push 0 \"deep\"\nCallFunction\nPop\npush \"n\"\nGetVariable\nTrace\n";
      },
      "push 1 1 \"id\"\n", "push 1 1\npush \"id\"\n", 3);
}
