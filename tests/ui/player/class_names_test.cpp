// What new builds for a class name, asked again and again: the answer for a name
// is remembered, so every name here is asked more often than the names kept, in
// both cases, and once more after a factory is registered for it.
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"

namespace {

// A factory's object shows as an array of two.
VizoValue* TwoItems(VizoValue*, int) {
  VizoArray* a = VizoArray::Create();
  if (a != nullptr) a->set(1, gpUndefinedValue);
  return a;
}

// new <name>(3), then what it answers for "length" and "getTime".
std::string Made(const char* name) {
  return std::string("push 3 1 \"") + name + "\"\nNewObject\nStoreRegister 1\nPop\npush r1 \"length\"\nGetMember\n" +
         "Trace\npush r1 \"getTime\"\nGetMember\nTypeOf\nTrace\n";
}

}  // namespace

class ClassNamesTest : public ScriptTest {
 protected:
  void TearDown() override {
    VizoActionInterpreter::RegisterClassFactory("Widget", nullptr);
    ScriptTest::TearDown();
  }
};

// Array(3) has three items, a Date answers getTime, anything else is a plain
// object with neither (an undefined length traces as nothing); a class name
// compares without regard to case.
TEST_F(ClassNamesTest, EachNameBuildsItsClassHoweverOftenAndInWhateverOrderItIsAsked) {
  const std::string widget = "function Widget\nend\n";
  struct Case {
    const char* name;
    const char* traced;
  } const cases[] = {
      {"Array", "3|undefined"}, {"Date", "|function"}, {"Object", "|undefined"},
      {"array", "3|undefined"}, {"DATE", "|function"}, {"Widget", "|undefined"},
      {"Array", "3|undefined"}, {"Date", "|function"}, {"Object", "|undefined"},
      {"array", "3|undefined"}, {"Widget", "|undefined"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const std::string traced = Run(widget + Made(c.name));
      std::string expected = std::string("VizoTrace: ") + c.traced + "\n";
      expected.replace(expected.find('|'), 1, "\nVizoTrace: ");
      EXPECT_EQ(traced, expected) << c.name << " pass " << pass;
    }
  }
  // A factory registered for a name already asked is what the name builds now.
  VizoActionInterpreter::RegisterClassFactory("Widget", TwoItems);
  EXPECT_EQ(Run(widget + Made("Widget")), "VizoTrace: 2\nVizoTrace: undefined\n");
  EXPECT_EQ(Run(widget + Made("widget")), "VizoTrace: 2\nVizoTrace: undefined\n");
}
