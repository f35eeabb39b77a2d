// The constructor that `new` and an object literal look up by class name: whatever
// changes between two creations, the second reaches what a fresh look-up of the
// name would (the scope chain, the clip's own members and prototypes, then
// _global). Expected traces follow that order by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"

namespace {

// A script constructor that traces `text` for every object it makes.
std::string Maker(const char* name, const char* text) {
  return std::string("function2 ") + name + " 1 0\npush \"" + text + "\"\nTrace\nend\n";
}
// An object literal with one member, then `new Object`, each traced after.
const char* const kMake = "push \"a\" 1 1\nInitObject\nPop\npush \"lit\"\nTrace\n"
                          "push 0 \"Object\"\nNewObject\nPop\npush \"new\"\nTrace\n";
// _global.Object = the clip's variable `from`.
std::string GlobalObjectFrom(const char* from) {
  return std::string("push \"_global\"\nGetVariable\npush \"Object\" \"") + from + "\"\nGetVariable\nSetMember\n";
}

}  // namespace

class ClassLookupTest : public ScriptTest {};

TEST_F(ClassLookupTest, EachCreationFollowsTheClassNamesBinding) {
  const std::string keep = "push \"builtin\" \"Object\"\nGetVariable\nSetVariable\n";
  const std::string restore = GlobalObjectFrom("builtin");
  const struct {
    const char* name;
    std::string script;
    std::string traced;
  } cases[] = {
      {"_global's Object replaced, then put back",
       keep + kMake + Maker("M", "made") + GlobalObjectFrom("M") + kMake + restore + kMake,
       "VizoTrace: lit\nVizoTrace: new\n"
       "VizoTrace: made\nVizoTrace: lit\nVizoTrace: made\nVizoTrace: new\n"
       "VizoTrace: lit\nVizoTrace: new\n"},
      {"a clip member shadows _global's, then uncovers it",
       std::string(kMake) + Maker("Object", "clip") + kMake + "push \"Object\"\nDelete2\nPop\n" + kMake,
       "VizoTrace: lit\nVizoTrace: new\n"
       "VizoTrace: clip\nVizoTrace: lit\nVizoTrace: clip\nVizoTrace: new\n"
       "VizoTrace: lit\nVizoTrace: new\n"},
      {"a local of a function shadows it inside the function only",
       Maker("M", "local") + "function2 inside 1 0\npush \"Object\" \"M\"\nGetVariable\nDefineLocal\n" + kMake +
           "end\n" + kMake + "push 0 \"inside\"\nCallFunction\nPop\n" + kMake,
       "VizoTrace: lit\nVizoTrace: new\n"
       "VizoTrace: local\nVizoTrace: lit\nVizoTrace: local\nVizoTrace: new\n"
       "VizoTrace: lit\nVizoTrace: new\n"},
      {"a member added to the clip's prototype",
       std::string("push \"__proto__\" 0\nInitObject\nSetVariable\n") + kMake + Maker("M", "chain") +
           "push \"__proto__\"\nGetVariable\npush \"Object\" \"M\"\nGetVariable\nSetMember\n" + kMake +
           "push \"__proto__\"\nGetVariable\npush \"Object\"\nDelete\nPop\n" + kMake,
       "VizoTrace: lit\nVizoTrace: new\n"
       "VizoTrace: chain\nVizoTrace: lit\nVizoTrace: chain\nVizoTrace: new\n"
       "VizoTrace: lit\nVizoTrace: new\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.script), c.traced) << c.name;
    // Each case leaves _global's Object as it found it.
    EXPECT_EQ(Run(std::string("push \"_global\"\nGetVariable\npush \"Object\"\nGetMember\npush \"Object\"\nGetVariable\n"
                              "StrictEquals\nTrace\n")),
              "VizoTrace: true\n")
        << c.name;
  }
}

// One literal on two movies' clips: each clip's own Object member decides.
TEST_F(ClassLookupTest, OneLiteralOnTwoClips) {
  VizoCIH* other = VizoCIH::Create("", nullptr);
  other->SetInstanceKind(9);
  VizoSetAnimationAtLevel(1, other);
  const uint8_t* own = Load(Maker("Object", "other"));
  const uint8_t* literal = Load("push 0\nInitObject\nPop\n");
  ASSERT_TRUE(own != nullptr && literal != nullptr);
  EXPECT_EQ(RunFrame(own, other), "");
  // The root and the other clip in turn, twice.
  for (int i = 0; i < 4; ++i) {
    const bool onOther = i % 2 == 1;
    EXPECT_EQ(RunFrame(literal, onOther ? other : root), onOther ? "VizoTrace: other\n" : "") << i;
  }
  VizoSetAnimationAtLevel(1, nullptr);
}

// Objects made by constructors of two kinds in turn keep each constructor's
// interfaces: instanceof answers for the interface only where it was declared.
TEST_F(ClassLookupTest, InterfacesFollowEachConstructor) {
  const std::string both = "push 0 \"C\"\nNewObject\npush \"I\"\nGetVariable\nInstanceOf\nTrace\n"
                           "push 0 \"Object\"\nNewObject\npush \"I\"\nGetVariable\nInstanceOf\nTrace\n";
  const std::string script = Maker("C", "c") + Maker("I", "i") +
                             "push \"I\"\nGetVariable\npush 1 \"C\"\nGetVariable\nImplementsOp\n" + both + both;
  const std::string pass = "VizoTrace: c\nVizoTrace: true\nVizoTrace: false\n";
  EXPECT_EQ(Run(script), pass + pass);
}

namespace {

// A factory's object shows as an array of two.
VizoValue* PairFactory(VizoValue*, int) {
  VizoArray* a = VizoArray::Create();
  if (a != nullptr) a->set(1, gpUndefinedValue);
  return a;
}

}  // namespace

// The same loaded code asks the same class name again after a factory for it is
// registered, and again after it is taken away.
TEST_F(ClassLookupTest, TheSameCodeFollowsAFactoryRegisteredMeanwhile) {
  const uint8_t* code =
      Load("function Gadget\nend\npush 0 \"Gadget\"\nNewObject\npush \"length\"\nGetMember\nTrace\n");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(RunFrame(code, root), "VizoTrace: \n");
  VizoActionInterpreter::RegisterClassFactory("Gadget", PairFactory);
  EXPECT_EQ(RunFrame(code, root), "VizoTrace: 2\n");
  VizoActionInterpreter::RegisterClassFactory("Gadget", nullptr);
  EXPECT_EQ(RunFrame(code, root), "VizoTrace: \n");
}
