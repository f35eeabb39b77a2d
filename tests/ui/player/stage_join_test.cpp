// The clip side and the stage runtime together, through the player's entry
// points and a recording host: a field bound to a variable that a timer counts
// up, a button whose states place their records, removal leaving the focus and
// the drawn-button list, the instance under the pointer handed to wheel
// handlers, wheel-enabled fields and custom controls drawn by the host.
#include <string>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoValueSet.h"

namespace {

namespace VAT = VizoAnimationTarget;
constexpr int kPad = 2;

struct HostText {
  std::vector<std::string> laidOut;  // the text of every layout request
  char handles[8] = {};
  int next = 0;
  std::vector<std::string> controls;  // "type target data" per custom-control draw
};
HostText* gHost = nullptr;

void* Allocate(VizoAllocateStringParameters* p) {
  gHost->laidOut.push_back(p->text);
  auto* q = p;
  q->textWidth = 40;
  q->textHeight = 12;
  q->maxScroll = 3;
  return &gHost->handles[gHost->next++ % 8];
}
void FreeString(void*, int) {}
void ControlRender(const char* type, const char* target, void* data, const char*, int, int) {
  gHost->controls.push_back(std::string(type) + " " + target + " " +
                            std::to_string(*static_cast<const uint32_t*>(data)));
}

class StageJoinTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    gHost = &host;
    gVizoFuncs.pAllocateString = Allocate;
    gVizoFuncs.pFreeString = FreeString;
    gVizoFuncs.pCustomControlRender = ControlRender;
  }
  void TearDown() override {
    StageTest::TearDown();
    gHost = nullptr;
  }
  // Queues the words, runs the update that takes them and the one that runs
  // what they queued, drawing before each; what both traced.
  Log Input(std::initializer_list<uint32_t> words) {
    Render();
    for (uint32_t w : words) VAT::AddInput(w);
    Log all = Update();
    Render();
    const Log more = Update();
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  std::string Variable(const char* name) {
    VizoValue* v = gVizoActionInterpreter.getVariable(level, nullptr, VornStringC(name));
    VornStringC s;
    v->toString(s);
    return s.c_str();
  }
  std::vector<int> Units() {
    std::vector<int> out;
    for (const StageDraw& d : Render()) out.push_back(d.unit);
    return out;
  }
  HostText host;
};

// Shape 1 shows the up state, shape 2 the over state; the field "f" shows the
// variable "score", which the frame sets to 1 and a 30 ms timer counts up.
constexpr const char* kMovie = R"(movie ms 30
frame
  place depth 1 char 10 flags 0x26 name "b0_0" matrix 1 0 0 1 50 0
  place depth 2 char 11 flags 0x26 name "f" matrix 1 0 0 1 0 40
  action asm "push \"score\" 1; SetVariable; function tick; push \"score\"; push \"score\"; GetVariable; Increment; SetVariable; end; push 30 \"tick\"; GetVariable; push 2 \"setInterval\"; CallFunction; Pop; Stop"
character 10 button bounds 0 0 10 10
vertex 0 0
vertex 10 0
vertex 0 10
triangle 0 1 2
record states 9 char 1
record states 2 char 2
character 11 text bounds 0 0 100 20 font -1 colour 0xFF000000 height 12 variable "score" text "7"
character 1 shape bounds 0 0 10 10
character 2 shape bounds 0 0 10 10
)";

TEST_F(StageJoinTest, AFieldFollowsATimerAndAButtonShowsItsFocusedState) {
  ASSERT_TRUE(Show(kMovie));
  Update();
  EXPECT_EQ(Variable("score"), "1") << "the frame overwrote the initial text the field wrote";
  std::vector<int> units = Units();
  EXPECT_EQ(units, (std::vector<int>{1, -1})) << "the up record, then the field";
  ASSERT_FALSE(host.laidOut.empty());
  EXPECT_EQ(host.laidOut.back(), "1");
  const size_t requests = host.laidOut.size();
  Render();
  EXPECT_EQ(host.laidOut.size(), requests) << "an unchanged variable is not laid out again";

  // Each frame the timer counts; each drawing reads the variable again.
  for (int frame = 0; frame < 3; ++frame) {
    Update();
    Render();
    EXPECT_EQ(host.laidOut.back(), Variable("score"));
  }
  EXPECT_NE(Variable("score"), "1");

  // A direction focuses the grid-named button: it shows its over record.
  Input({VAT::PackInput(VAT::kTypeDown, 0, kPad), VAT::PackInput(VAT::kTypeDown, 1, kPad)});
  ASSERT_NE(VAT::GetFocusButton(), nullptr);
  EXPECT_EQ(VAT::GetButtonState(VAT::GetFocusButton()), 2);
  units = Units();
  EXPECT_EQ(units, (std::vector<int>{2, -1}));
  EXPECT_EQ(VAT::GetBILCount(), 1);
}

// Taking the focused, drawn button out clears the focus and its entry in the
// drawn-button list at once, not at the next drawing.
TEST_F(StageJoinTest, RemovingAFocusedButtonClearsTheFocusAndTheButtonList) {
  ASSERT_TRUE(Show(kMovie));
  Update();
  Input({VAT::PackInput(VAT::kTypeDown, 0, kPad), VAT::PackInput(VAT::kTypeDown, 1, kPad)});
  ASSERT_NE(VAT::GetFocusButton(), nullptr);
  Render();
  ASSERT_EQ(VAT::GetBILCount(), 1);
  level->GetDisplayList()->removeAtDepth(1);
  EXPECT_EQ(VAT::GetFocusButton(), nullptr);
  EXPECT_EQ(VAT::GetBILCount(), 0);
  EXPECT_EQ(Units(), (std::vector<int>{-1}));
}

// A movie's timers go with its instance; a plain clip given a new instance
// keeps its own.
TEST_F(StageJoinTest, ReplacingAMoviesInstanceEndsItsTimers) {
  ASSERT_TRUE(Show(kMovie));
  Update();
  ASSERT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 1);
  VizoCIH* field = Child("f");
  ASSERT_NE(field, nullptr);
  field->SetInstanceKind(VizoCharacterInst::kDynamicText);
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 1) << "not a movie";
  level->SetInstanceKind(VizoCharacterInst::kMovie);
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 0);
}

// A wheel listener taking two arguments gets the amount and the instance the
// hit test found under the pointer.
TEST_F(StageJoinTest, AWheelHandlerIsGivenTheInstanceUnderThePointer) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0xA6 name "c" matrix 1 0 0 1 10 10
  clip cond 0x8 0 asm "push \"x\"; Pop"
  action asm "push \"k\" 0 \"Object\"; NewObject; SetVariable; push \"k\"; GetVariable; push \"onMouseWheel\"; function - d u; push \"d\"; GetVariable; Trace; push \"u\"; GetVariable; Trace; push \"u\"; GetVariable; TypeOf; Trace; end; SetMember; push \"k\"; GetVariable; push 1 \"Mouse\"; GetVariable; push \"addListener\"; CallMethod; Pop; Stop"
character 20 sprite
frame
  place depth 1 char 1 flags 0x02
character 1 shape bounds 0 0 10 10
)"));
  Update();
  // The instance under the pointer is found at the first input of an update.
  Input({VAT::PackPointer(15, 15)});
  EXPECT_EQ(Input({VAT::PackInput(3, 3, VAT::kPointerController)}), (Log{"3", "c", "movieclip"}));
  Input({VAT::PackPointer(80, 80)});
  EXPECT_EQ(Input({VAT::PackInput(2, 4, VAT::kPointerController)}), (Log{"-2", "", "undefined"}))
      << "nothing under the pointer";
}

// mouseWheelEnabled puts a field among the mouse listeners (once) and takes it
// out again; the wheel over a listed field scrolls it.
TEST_F(StageJoinTest, AWheelEnabledFieldScrollsUnderTheWheel) {
  ASSERT_TRUE(Show(kMovie));
  Update();
  VizoCIH* f = Child("f");
  ASSERT_NE(f, nullptr);
  auto set = [&](bool on) {
    const VornStringC n("mouseWheelEnabled");
    f->objectMemberSet(f, &n, VizoBoolean::Get(on));
  };
  ASSERT_FALSE(gpMouseListeners->has(f));
  set(true);
  set(true);
  EXPECT_TRUE(gpMouseListeners->has(f));
  EXPECT_EQ(gpMouseListeners->GetCount(), 1);
  Render();
  Input({VAT::PackPointer(5, 45), VAT::PackInput(2, 3, VAT::kPointerController)});
  EXPECT_EQ(f->GetInstance()->GetTextInst()->mScroll, 2u) << "scroll set to the wheel amount";
  set(false);
  EXPECT_FALSE(gpMouseListeners->has(f));
  Input({VAT::PackPointer(5, 45), VAT::PackInput(3, 3, VAT::kPointerController)});
  EXPECT_EQ(f->GetInstance()->GetTextInst()->mScroll, 2u);
}

// With the start-up wheel default, createTextField lists the new field.
TEST_F(StageJoinTest, CreatedFieldsJoinTheMouseListenersByDefault) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  action asm "push 30 100 0 0 5 \"u\" 6; push \"_level0\"; GetVariable; push \"createTextField\"; CallMethod; Pop; push 30 100 0 0 6 \"w\" 6; push \"_level0\"; GetVariable; push \"createTextField\"; CallMethod; Pop; Stop"
)"));
  gVizoInitParms.flags[VizoInitParmsT::kDefaultMouseWheel] = 1;
  Update();
  gVizoInitParms.flags[VizoInitParmsT::kDefaultMouseWheel] = 0;
  ASSERT_NE(Child("u"), nullptr);
  EXPECT_TRUE(gpMouseListeners->has(Child("u")));
  EXPECT_TRUE(gpMouseListeners->has(Child("w")));
  level->GetDisplayList()->removeAtDepth(Child("u")->GetDepth());
  EXPECT_EQ(gpMouseListeners->GetCount(), 1) << "a removed field leaves the listeners";
}

// A clip given a _type member before its first frame is drawn by the host from
// its description; its content is not drawn by the player, a plain clip's is.
TEST_F(StageJoinTest, ACustomControlIsDrawnFromItsDescription) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 2 char 2 flags 0x02
  action asm "push 1 \"cc\" 2; push \"_level0\"; GetVariable; push \"createEmptyMovieClip\"; CallMethod; Pop; push \"cc\"; GetVariable; push \"_type\" \"slider\"; SetMember; push 1 \"inner\" 2; push \"cc\"; GetVariable; push \"createEmptyMovieClip\"; CallMethod; Pop; Stop"
character 2 shape bounds 0 0 10 10
)"));
  Update();
  Update();
  host.controls.clear();
  EXPECT_EQ(Units(), (std::vector<int>{2}));
  EXPECT_EQ(host.controls, (std::vector<std::string>{"slider /cc 5"})) << "the content's character word: a sprite, 5";
}

}  // namespace
