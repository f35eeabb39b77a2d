/*
 * Checks the global Math, Key, Mouse and Stage objects and the listener sets behind two of them.
 * Key's answers about input come from one global input word and from two tables of stick
 * positions, so the tests write those directly and then call the script methods through the Math
 * and Key helpers. The results are compared by kind as well as by value, because the script sees a
 * difference between an integer and a float, and between an undefined member and an absent one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_fixture.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoRand.h"

namespace {

class MathKeyTest : public ScriptTest {
 protected:
  // The input word and the stick tables are globals that outlive a test, so they go back to zero
  // here; otherwise the next test would begin with a button held or a stick pushed.
  void TearDown() override {
    gVizoCurrentInputWord = 0;
    for (VizoAStick& s : sgAStickLeft) s = {0.0f, 0.0f};
    for (VizoAStick& s : sgAStickRight) s = {0.0f, 0.0f};
    ScriptTest::TearDown();
  }
  static VizoValue* Math(const char* f, std::initializer_list<VizoValue*> args) {
    return Invoke(gpGlobalMathObject, f, args);
  }
  static VizoValue* Key(const char* f, std::initializer_list<VizoValue*> args = {}) {
    return Invoke(gpGlobalKeyObject, f, args);
  }
  // Packs an input word: the event class in the two lowest bits, the controller from bit 2 and the
  // type from bit 17. Input(1, 3, 14) is 1 + 12 + 1835008 = 1835021. Nothing is masked, so a class
  // above 3 or a controller of 32768 or more would spill into the next field.
  static uint32_t Input(int eventClass, int controller, int type) {
    return static_cast<uint32_t>(eventClass) | static_cast<uint32_t>(controller) << 2 | static_cast<uint32_t>(type) << 17;
  }
};

TEST_F(MathKeyTest, FloatResultsOfEachFunction) {
  // The row with three arguments shows that min looks at the first two: of 3, -1 and -9 the result
  // is -1.
  struct Case {
    const char* f;
    std::vector<float> args;
    float expected;
  } cases[] = {
      {"sin", {0.0f}, 0.0f},           {"sin", {1.5707964f}, 1.0f},      {"cos", {0.0f}, 1.0f},
      {"tan", {0.7853982f}, 1.0f},     {"asin", {1.0f}, 1.5707964f},     {"acos", {1.0f}, 0.0f},
      {"atan", {1.0f}, 0.7853982f},    {"atan2", {1.0f, 1.0f}, 0.7853982f}, {"atan2", {1.0f, -1.0f}, 2.3561945f},
      {"exp", {0.0f}, 1.0f},           {"exp", {1.0f}, 2.7182817f},      {"log", {1.0f}, 0.0f},
      {"sqrt", {2.0f}, 1.4142135f},    {"sqrt", {16.0f}, 4.0f},          {"pow", {2.0f, 10.0f}, 1024.0f},
      {"pow", {9.0f, 0.5f}, 3.0f},     {"ceil", {2.1f}, 3.0f},           {"ceil", {-2.5f}, -2.0f},
      {"floor", {-2.5f}, -3.0f},       {"floor", {2.9f}, 2.0f},          {"min", {1.0f, 2.0f}, 1.0f},
      {"max", {1.0f, 2.0f}, 2.0f},     {"min", {3.0f, -1.0f, -9.0f}, -1.0f}, {"abs", {-2.5f}, 2.5f},
  };
  for (const Case& c : cases) {
    VizoValue* r = nullptr;
    // The argument list has to be written out per length. A row with another length would leave r
    // null and stop at the ASSERT below.
    if (c.args.size() == 1) r = Math(c.f, {F(c.args[0])});
    if (c.args.size() == 2) r = Math(c.f, {F(c.args[0]), F(c.args[1])});
    if (c.args.size() == 3) r = Math(c.f, {F(c.args[0]), F(c.args[1]), F(c.args[2])});
    ASSERT_NE(r, nullptr);
    // Whole results such as floor(2.9) = 2 must still be floats; round is the exception, tested
    // separately.
    EXPECT_EQ(r->GetKind(), VizoValue::kFloat) << c.f;
    EXPECT_NEAR(r->toFloat(), c.expected, 1e-6f) << c.f;
  }
}

TEST_F(MathKeyTest, RoundAbsAndArgumentCounts) {
  // Halves go away from zero, so -2.5 gives -3, whereas ceil in the table above gives -2 for the
  // same input.
  struct Case {
    float x;
    int expected;
  } rounds[] = {{2.5f, 3}, {-2.5f, -3}, {0.0f, 0}, {2.4f, 2}, {-2.6f, -3}, {0.49f, 0}};
  for (const Case& c : rounds) {
    VizoValue* r = Math("round", {F(c.x)});
    EXPECT_EQ(r->GetKind(), VizoValue::kInteger);
    EXPECT_EQ(r->toInteger(), c.expected) << c.x;
  }
  VizoValue* second = F(1.0f);
  // An integer 1 against a float 1: the values tie, so the kind is what the test looks at, and it
  // must be float.
  VizoValue* m = Math("min", {I(1), second});
  EXPECT_EQ(m->GetKind(), VizoValue::kFloat);
  EXPECT_EQ(m->toFloat(), 1.0f);
  // abs keeps an integer an integer, but text is converted to a float, as the next case shows.
  VizoValue* a = Math("abs", {I(-5)});
  EXPECT_EQ(a->GetKind(), VizoValue::kInteger);
  EXPECT_EQ(a->toInteger(), 5);
  VizoValue* s = Math("abs", {S("-5")});
  EXPECT_EQ(s->GetKind(), VizoValue::kFloat);
  EXPECT_EQ(s->toFloat(), 5.0f);
  // Too few arguments give undefined rather than a number worked out from a default.
  EXPECT_EQ(Math("sqrt", {}), gpUndefinedValue);
  EXPECT_EQ(Math("atan2", {F(1.0f)}), gpUndefinedValue);
  EXPECT_EQ(Math("min", {F(1.0f)}), gpUndefinedValue);
  EXPECT_EQ(Math("round", {}), gpUndefinedValue);
  // Math offers no PI member at all: the lookup finds nothing, which is not the same as finding
  // undefined.
  EXPECT_EQ(Get(gpGlobalMathObject, "PI"), nullptr);
}

TEST_F(MathKeyTest, RandomIsTheGeneratorsDrawOverTwoToThe32) {
  // The expected value below depends on this exact seed and on no other draw being taken in
  // between. It comes to about 0.81733.
  VizoSeedRand(4357);
  // The first draw for 4357 is 3510405877, which single precision rounds to 3510405888.
  EXPECT_EQ(Math("random", {})->toFloat(), 3510405888.0f / 4294967296.0f);
  for (int i = 0; i < 100; ++i) {
    const float f = Math("random", {})->toFloat();
    EXPECT_GE(f, 0.0f);
    // The upper bound is included on purpose. Single precision has steps of 256 just below two to
    // the 32, so a draw of 4294967168 or more rounds up to 4294967296 and gives exactly 1.
    EXPECT_LE(f, 1.0f);
  }
}

TEST_F(MathKeyTest, KeyReadsTheCurrentInputWord) {
  // The reported controller is the one in the word minus 2, so 3 reads as 1 and 0 as -2. Type 14
  // becomes code 38, the value of Key.UP. A small letter gives its capital as the code and itself
  // as the ascii value (97 gives 65 and 97), 300 passes through unchanged, and a type with no key,
  // such as 7, gives -1 for both.
  struct Case {
    uint32_t word;
    int code, ascii, controller;
    bool upDown;
  } cases[] = {
      {Input(1, 3, 14), 38, 38, 1, true},  // button 14 from the game's player 1
      {Input(0, 3, 14), 38, 38, 1, false},  // a pointer event: isDown says nothing
      {Input(1, 0, 97), 65, 97, -2, false},  // the character a
      {Input(1, 2, 97), 65, 97, 0, false},
      {Input(1, 2, 1), 37, 37, 0, false},
      {Input(1, 0, 1), 37, 1, -2, false},  // controller 0: the type itself
      {Input(1, 5, 300), 300, 300, 3, false},
      {Input(1, 2, 7), -1, -1, 0, false},
  };
  for (const Case& c : cases) {
    gVizoCurrentInputWord = c.word;
    EXPECT_EQ(Key("getCode")->toInteger(), c.code) << std::hex << c.word;
    EXPECT_EQ(Key("getAscii")->toInteger(), c.ascii) << std::hex << c.word;
    EXPECT_EQ(Key("getController")->toInteger(), c.controller) << std::hex << c.word;
    // True needs both a matching code and event class 1: the first two rows differ in the class
    // alone and give opposite answers.
    EXPECT_EQ(Key("isDown", {Get(gpGlobalKeyObject, "UP")}), VizoBoolean::Get(c.upDown)) << std::hex << c.word;
  }
  gVizoCurrentInputWord = Input(1, 3, 14);
  // Without an argument the answer is false even though a button is down in the current word.
  EXPECT_EQ(Key("isDown"), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Key("isDown", {I(38)}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Key("isToggled", {I(38)}), VizoBoolean::spBooleanFalse);
}

TEST_F(MathKeyTest, KeyConstantsAnswerOnlyOnTheKeyObject) {
  const std::vector<std::pair<const char*, int>> constants = {
      {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
      {"ENTER", 13},    {"ESCAPED", 27},  {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 34},
      {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38},
  };
  for (const auto& [name, value] : constants) EXPECT_EQ(Show(Get(gpGlobalKeyObject, name)), std::to_string(value)) << name;
  const VornStringC up("UP");
  // Calls the Key object's lookup with Math as the object asked about, which a plain Get would not
  // do since it passes the same object twice. The constant must not be found.
  EXPECT_EQ(gpGlobalKeyObject->objectMemberLookup(gpGlobalMathObject, &up), nullptr);
  // Constant names are matched with their case.
  EXPECT_EQ(Get(gpGlobalKeyObject, "up"), nullptr);
}

TEST_F(MathKeyTest, AnalogStickInfoStaysInsideTheTables) {
  sgAStickLeft[0] = {0.5f, -0.25f};
  sgAStickRight[3] = {-1.0f, 1.0f};
  // Both sticks of controller 3 now hold values. Types 500 and 600 therefore have to pick the
  // right table, and the zeros expected for type 14 come from the type, not from an empty record.
  sgAStickLeft[3] = {0.75f, 0.75f};
  // The tables are indexed with the controller from the word, while the script is told that number
  // minus 2: controller 3 reads record 3 and reports 1. Controllers 12 and 255 lie past the tables
  // and must give zeros instead of a read beyond the end.
  struct Case {
    uint32_t word;
    int controller;
    float x, y;
  } cases[] = {
      {0, -2, 0.5f, -0.25f},               // no input: the left stick of controller 0
      {Input(1, 3, 600), 1, -1.0f, 1.0f},  // right stick of the game's player 1
      {Input(1, 3, 500), 1, 0.75f, 0.75f},
      {Input(1, 3, 14), 1, 0.0f, 0.0f},    // not a stick event
      {Input(1, 12, 500), 10, 0.0f, 0.0f},  // no stick record for controller 12
      {Input(1, 255, 600), 253, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    gVizoCurrentInputWord = c.word;
    VizoValue* info = Key("getAnalogStickInfo");
    ASSERT_EQ(info->GetKind(), VizoValue::kObject);
    EXPECT_EQ(Get(info, "controller")->toInteger(), c.controller) << std::hex << c.word;
    EXPECT_EQ(Get(info, "fXAxisValue")->toFloat(), c.x) << std::hex << c.word;
    EXPECT_EQ(Get(info, "fYAxisValue")->toFloat(), c.y) << std::hex << c.word;
  }
}

TEST_F(MathKeyTest, ListenersAreKeptOnceAndAFullSetRefuses) {
  VizoObject* listener = VizoObject::Create();
  EXPECT_EQ(Key("addListener", {listener}), gpUndefinedValue);
  // Adding the same listener again leaves the count at 1, so one removal is enough to take it out.
  Key("addListener", {listener});
  EXPECT_EQ(gpKeyListeners->GetCount(), 1);
  Key("addListener", {listener, listener});  // two arguments: nothing
  Key("addListener", {U()});
  EXPECT_EQ(gpKeyListeners->GetCount(), 1);
  // Key and Mouse keep separate sets; adding to one leaves the other as it was.
  EXPECT_EQ(gpMouseListeners->GetCount(), 0);
  Invoke(gpGlobalMouseObject, "addListener", {listener});
  EXPECT_EQ(gpMouseListeners->GetCount(), 1);
  EXPECT_EQ(Key("removeListener", {listener}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Key("removeListener", {listener}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Key("removeListener", {}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Invoke(gpGlobalMouseObject, "removeListener", {listener}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Get(gpGlobalMouseObject, "isDown"), nullptr);

  // Works on the set class itself, with room for two values, to reach the full state that the
  // script calls above do not.
  auto* set = VizoValueSet<VizoValue*>::Create(2);
  VizoValue* a = S("a");
  VizoValue* b = S("b");
  VizoValue* c = S("c");
  EXPECT_TRUE(set->add(a));
  EXPECT_TRUE(set->add(b));
  EXPECT_FALSE(set->add(c));
  EXPECT_TRUE(set->has(a) && set->has(b) && !set->has(c));
  EXPECT_TRUE(set->remove(a));
  EXPECT_TRUE(set->add(c));  // into the slot a left
  EXPECT_EQ(set->GetCount(), 2);
  VizoValueSet<VizoValue*>::Destroy(set);
}

// The local pointer takes no reference, so after the end of the frame the listener set is what has
// to keep the object alive through the collection.
TEST_F(MathKeyTest, ListenersSurviveACollection) {
  VizoObject* listener = VizoObject::Create();
  Key("addListener", {listener});
  EndFrame();
  VizoGC::CleanUnreachable();
  ASSERT_EQ(gpKeyListeners->GetCount(), 1);
  EXPECT_TRUE(gpKeyListeners->has(listener));
  EXPECT_EQ(listener->GetKind(), VizoValue::kObject);
}

float gWidth = 640.0f;
float Width() { return gWidth; }
float Height() { return 448.0f; }

TEST_F(MathKeyTest, StageSizeComesFromTheHost) {
  gVizoFuncs.pStageWidth = Width;
  gVizoFuncs.pStageHeight = Height;
  EXPECT_EQ(Get(gpGlobalStageObject, "width")->toFloat(), 640.0f);
  EXPECT_EQ(Get(gpGlobalStageObject, "height")->toFloat(), 448.0f);
  // align and scaleMode are known members with an undefined value, while addListener is not a
  // member of Stage at all.
  EXPECT_EQ(Get(gpGlobalStageObject, "align"), gpUndefinedValue);
  EXPECT_EQ(Get(gpGlobalStageObject, "scaleMode"), gpUndefinedValue);
  EXPECT_EQ(Get(gpGlobalStageObject, "addListener"), nullptr);
  // The fixture does not reset these two hooks, so the test does. The checks above are EXPECTs,
  // which carry on after a failure and so still reach these lines; an ASSERT would skip them.
  gVizoFuncs.pStageWidth = nullptr;
  gVizoFuncs.pStageHeight = nullptr;
}

}  // namespace
