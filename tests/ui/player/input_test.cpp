// Input through the player's entry points over assembled movies: the queue,
// grid-name navigation across a 3 x 3 grid of buttons, direction members,
// button actions, the input mask, pointer roll and drag sequences, hit tests
// against button triangles, listeners and interval timers.
#include <string>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoStageInput.h"

namespace {

namespace VAT = VizoAnimationTarget;
constexpr int kPad = 2;  // the first controller's channel + 2

// A button character that traces "<name> <event>" for roll over, roll out,
// press, release, over-down to out-down and back.
std::string ButtonCharacter(int id, const std::string& name) {
  std::string s = "character " + std::to_string(id) + " button bounds 0 0 10 10\n";
  s += "vertex 0 0\nvertex 10 0\nvertex 0 10\ntriangle 0 1 2\n";
  s += "record states 8 char 1\n";
  const std::pair<int, const char*> events[] = {{0x1, "over"},     {0x2, "out"},     {0x4, "press"},
                                                {0x8, "release"}, {0x10, "outdown"}, {0x20, "overdown"}};
  for (const auto& e : events)
    s += "buttonaction cond " + std::to_string(e.first) + " asm \"push \\\"" + name + " " + e.second + "\\\"; Trace\"\n";
  return s;
}

class InputTest : public StageTest {
 protected:
  // Queues the words, runs the update that takes them and the one that runs the
  // actions they queued; what both traced.
  Log Input(std::initializer_list<uint32_t> words) {
    Render();
    for (uint32_t w : words) VAT::AddInput(w);
    Log all = Update();
    Render();
    const Log more = Update();
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  Log Press(int type) { return Input({VAT::PackInput(type, 0, kPad), VAT::PackInput(type, 1, kPad)}); }
  std::string FocusName() {
    VizoCIH* f = VAT::GetFocusButton();
    return f != nullptr ? f->GetName().c_str() : "none";
  }
  // Nine buttons b<column>_<row> at depths 1-9, one button character each.
  bool ShowGrid() {
    std::string frame = "movie ms 30\nframe\n", chars;
    int depth = 1;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col, ++depth) {
        const std::string name = "b" + std::to_string(col) + "_" + std::to_string(row);
        frame += "  place depth " + std::to_string(depth) + " char " + std::to_string(10 + depth) +
                 " flags 0x26 name \"" + name + "\" matrix 1 0 0 1 " + std::to_string(20 * col) + " " +
                 std::to_string(20 * row) + "\n";
        chars += ButtonCharacter(10 + depth, name);
      }
    if (!Show(frame + chars + "character 1 shape bounds 0 0 10 10\n")) return false;
    Update();
    return true;
  }
};

TEST_F(InputTest, RepeatedWordsAreQueuedOnceAndAFullQueueDropsInput) {
  ASSERT_TRUE(ShowGrid());
  VizoAddToInputQueue(15, 0, kPad);
  VizoAddToInputQueue(15, 0, kPad);
  EXPECT_EQ(VAT::GetInputCount(), 1);
  VizoAddToInputQueue(15, 1, kPad);
  VizoAddToInputQueue(15, 0, kPad);
  EXPECT_EQ(VAT::GetInputCount(), 3);
  VAT::ClearInputs();
  for (int i = 0; i < 100; ++i) VizoAddToInputQueue(i, 0, kPad);
  EXPECT_EQ(VAT::GetInputCount(), 64) << "the default queue holds 64 words";
  VizoUpdate(0, 0xFFFFFFFFu);
  EXPECT_EQ(VAT::GetInputCount(), 64) << "an update of 0 ms runs no frame and leaves the input queued";
  EXPECT_EQ(VAT::GetBILCount(), 0);
  Update();
  EXPECT_EQ(VAT::GetInputCount(), 0);
}

// The first direction picks the first grid-named button, then moves from it.
// Up and down score 10 x |columns| + |rows|, left and right 10 x |rows| +
// |columns|; with nothing in the direction the focus stays.
TEST_F(InputTest, DirectionsMoveTheFocusAcrossAGridOfButtons) {
  ASSERT_TRUE(ShowGrid());
  EXPECT_EQ(Press(VAT::kTypeDown), (Log{"b0_0 over", "b0_0 out", "b0_1 over"}));
  struct Step {
    int type;
    const char* focus;
  };
  const Step steps[] = {
      {VAT::kTypeRight, "b1_1"}, {VAT::kTypeRight, "b2_1"}, {VAT::kTypeRight, "b2_1"}, {VAT::kTypeUp, "b2_0"},
      {VAT::kTypeLeft, "b1_0"},  {VAT::kTypeDown, "b1_1"},  {VAT::kTypeDown, "b1_2"},  {VAT::kTypeDown, "b1_2"},
      {VAT::kTypeLeft, "b0_2"},  {VAT::kTypeUp, "b0_1"},
  };
  std::string from = "b0_1";
  for (const Step& s : steps) {
    SCOPED_TRACE(from + " by " + std::to_string(s.type));
    const Log traced = Press(s.type);
    EXPECT_EQ(FocusName(), s.focus);
    if (from == s.focus) {
      EXPECT_TRUE(traced.empty());
    } else {
      EXPECT_EQ(traced, (Log{from + " out", std::string(s.focus) + " over"}));
    }
    from = s.focus;
  }
}

TEST_F(InputTest, SelectPressesAndReleasesTheFocusedButton) {
  ASSERT_TRUE(ShowGrid());
  Press(VAT::kTypeRight);
  ASSERT_EQ(FocusName(), "b1_0");
  EXPECT_EQ(Input({VAT::PackInput(VAT::kTypeSelect, 0, kPad)}), (Log{"b1_0 press"}));
  EXPECT_EQ(VAT::GetButtonState(VAT::GetFocusButton()), 4);
  EXPECT_EQ(Press(VAT::kTypeDown), Log{}) << "directions wait while select is held";
  EXPECT_EQ(Input({VAT::PackInput(VAT::kTypeSelect, 1, kPad)}), (Log{"b1_0 release"}));
  EXPECT_EQ(VAT::GetButtonState(VAT::GetFocusButton()), 2);
}

VizoValue* Five(VizoValue*, int) { return VizoInteger::Create(5); }

// A direction member of the focus's parent: a number from a function stops the
// navigation; a path names the next focus.
TEST_F(InputTest, DirectionMembersOfTheParentOverrideTheGrid) {
  ASSERT_TRUE(ShowGrid());
  Press(VAT::kTypeRight);
  ASSERT_EQ(FocusName(), "b1_0");
  const VornStringC down("_down"), right("_right");
  VizoNativeFunction* five = VizoNativeFunction::Create(Five);
  level->GetNativeHashVirtual()->Set(&down, five);
  EXPECT_EQ(Press(VAT::kTypeDown), Log{});
  EXPECT_EQ(FocusName(), "b1_0");
  level->GetNativeHashVirtual()->Set(&right, VizoString::Create("b0_2"));
  EXPECT_EQ(Press(VAT::kTypeRight), (Log{"b1_0 out", "b0_2 over"}));
  EXPECT_EQ(FocusName(), "b0_2");
}

// Buttons inside sprites p0_0 and p1_0: right from the first one's only button
// climbs to the sprites and goes down into the other.
TEST_F(InputTest, WithoutANeighbourTheSearchClimbsToTheParentsPosition) {
  ASSERT_TRUE(Show("movie ms 30\nframe\n"
                   "  place depth 1 char 20 flags 0x22 name \"p0_0\"\n"
                   "  place depth 2 char 21 flags 0x26 name \"p1_0\" matrix 1 0 0 1 50 0\n"
                   "character 20 sprite\nframe\n  place depth 1 char 11 flags 0x22 name \"b0_0\"\n"
                   "character 21 sprite\nframe\n  place depth 1 char 12 flags 0x22 name \"b0_0\"\n" +
                   ButtonCharacter(11, "left") + ButtonCharacter(12, "right") +
                   "character 1 shape bounds 0 0 10 10\n"));
  Update();
  EXPECT_EQ(Press(VAT::kTypeRight), (Log{"left over", "left out", "right over"}));
  ASSERT_NE(VAT::GetFocusButton(), nullptr);
  EXPECT_EQ(std::string(VAT::GetFocusButton()->GetParent()->GetName().c_str()), "p1_0");
}

TEST_F(InputTest, GridPositionsAreReadFromTheEndOfTheName) {
  struct Case {
    const char* name;
    bool has;
    int column, row;
  };
  const Case cases[] = {{"btn2_3", true, 2, 3}, {"a12_07", true, 12, 7}, {"1_0", true, 1, 0}, {"btn", false, 0, 0},
                        {"b_3", false, 0, 0},   {"b3_", false, 0, 0},    {"", false, 0, 0},   {"x1_2y", false, 0, 0}};
  for (const Case& c : cases) {
    int column = -1, row = -1;
    EXPECT_EQ(VAT::GetCharacterGridPosition(c.name, &column, &row), c.has) << c.name;
    if (c.has) {
      EXPECT_EQ(column, c.column) << c.name;
      EXPECT_EQ(row, c.row) << c.name;
    }
  }
}

// Two clips with key events; with the mask on the second only it hears the key,
// and a key-press button action for key 13 takes the press.
TEST_F(InputTest, TheInputMaskKeepsKeyEventsAndFocusInside) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0xA2 name "a"
    clip cond 0x40 0 asm "push \"a down\"; Trace"
  place depth 2 char 20 flags 0xA2 name "b"
    clip cond 0x40 0 asm "push \"b down\"; Trace"
  place depth 3 char 11 flags 0x22 name "k0_0"
character 20 sprite
frame
character 11 button bounds 0 0 10 10
buttonaction cond 0x1A00 asm "push \"enter\"; Trace"
)"));
  Update();
  EXPECT_EQ(Input({VAT::PackInput(40, 0, kPad)}), (Log{"a down", "b down"}));
  VAT::SetInputMask(Child("b"));
  EXPECT_EQ(Input({VAT::PackInput(41, 0, kPad)}), (Log{"b down"}));
  EXPECT_EQ(Press(VAT::kTypeDown), Log{"b down"});
  EXPECT_EQ(VAT::GetFocusButton(), nullptr) << "the only button lies outside the mask";
  VAT::SetInputMask(nullptr);
  EXPECT_EQ(Input({VAT::PackInput(13, 0, kPad)}), (Log{"a down", "b down", "enter"}));
}

// A clip with the pointer events; each word in an update of its own.
class PointerTest : public InputTest {
 protected:
  bool ShowClip() {
    std::string events;
    const std::pair<int, const char*> e[] = {{0x2000, "over"},    {0x4000, "out"},     {0x400, "press"},
                                             {0x800, "release"}, {0x1000, "outside"}, {0x8000, "dragover"},
                                             {0x10000, "dragout"}};
    for (const auto& x : e) events += "    clip cond " + std::to_string(x.first) + " 0 asm \"push \\\"" + x.second + "\\\"; Trace\"\n";
    if (!Show("movie ms 30\nframe\n  place depth 1 char 20 flags 0xA6 name \"c\" matrix 1 0 0 1 100 0\n" + events +
              "character 20 sprite\nframe\n  place depth 1 char 1 flags 0x02\ncharacter 1 shape bounds 0 0 10 10\n"))
      return false;
    Update();
    return true;
  }
  static uint32_t At(int x, int y) { return VAT::PackPointer(x, y); }
  static uint32_t Down() { return VAT::PackInput(0, 0, VAT::kPointerController); }
  static uint32_t Up() { return VAT::PackInput(0, 1, VAT::kPointerController); }
};

TEST_F(PointerTest, RollAndDragSequencesFollowThePointer) {
  ASSERT_TRUE(ShowClip());
  struct Case {
    const char* what;
    uint32_t word;
    Log traced;
  };
  const Case cases[] = {
      {"onto the clip", At(105, 5), {"over"}},
      {"within it", At(106, 6), {}},
      {"press", Down(), {"press"}},
      {"off while pressed", At(150, 5), {"dragout"}},
      {"release outside", Up(), {"outside"}},
      {"back on", At(105, 5), {"over"}},
      {"off", At(150, 5), {"out"}},
      {"on again", At(105, 5), {"over"}},
      {"press", Down(), {"press"}},
      {"off", At(150, 5), {"dragout"}},
      {"back", At(105, 5), {"dragover"}},
      {"release on it", Up(), {"release"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Input({c.word}), c.traced) << c.what;
}

TEST_F(PointerTest, TheUpperOfTwoClipsIsUnderThePointerAndAChildDoesNotReplaceItsParent) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0xA2 name "low"
    clip cond 0x2000 0 asm "push \"low\"; Trace"
  place depth 2 char 21 flags 0xA2 name "high"
    clip cond 0x2000 0 asm "push \"high\"; Trace"
character 20 sprite
frame
  place depth 1 char 1 flags 0x02
character 21 sprite
frame
  place depth 1 char 22 flags 0xA2 name "inner"
    clip cond 0x2000 0 asm "push \"inner\"; Trace"
character 22 sprite
frame
  place depth 1 char 1 flags 0x02
character 1 shape bounds 0 0 10 10
)"));
  Update();
  EXPECT_EQ(Input({At(5, 5)}), (Log{"high"}));
  EXPECT_EQ(VAT::GetUnderPointer(), Child("high"));
}

// The triangle (0, 0), (10, 0), (0, 10): inside its left edge, outside its
// slanted right edge and outside the triangle though inside the bounds.
TEST_F(PointerTest, ButtonsAreHitOnlyInsideTheirTriangles) {
  ASSERT_TRUE(Show("movie ms 30\nframe\n  place depth 1 char 11 flags 0x26 name \"b\" matrix 1 0 0 1 100 20\n" +
                   ButtonCharacter(11, "b") + "character 1 shape bounds 0 0 10 10\n"));
  Update();
  Render();
  ASSERT_EQ(VAT::GetBILCount(), 1);
  struct Case {
    float x, y;
    bool hit;
  };
  const Case cases[] = {{101, 21, true},  {106, 26, false}, {100, 25, true}, {105, 25, false},
                        {99, 25, false},  {104, 20, true},  {104, 30, false}, {1, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(VAT::GetButton(c.x, c.y) != nullptr, c.hit) << c.x << ", " << c.y;
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(VAT::GetBILCount(), 0) << "the list is cleared at the end of every update";
}

// The pointer moves the focus; with select held, leaving the pressed button
// sends over-down to out-down once, coming back out-down to over-down.
TEST_F(PointerTest, LeavingAPressedButtonAndComingBack) {
  ASSERT_TRUE(Show("movie ms 30\nframe\n  place depth 1 char 11 flags 0x22 name \"b\"\n" + ButtonCharacter(11, "b") +
                   "character 1 shape bounds 0 0 10 10\n"));
  Update();
  EXPECT_EQ(Input({At(2, 2)}), (Log{"b over"}));
  EXPECT_EQ(Input({Down()}), (Log{"b press"}));
  EXPECT_EQ(Input({At(30, 30)}), (Log{"b outdown"}));
  EXPECT_EQ(Input({At(40, 30)}), Log{});
  EXPECT_EQ(Input({At(3, 3)}), (Log{"b overdown"}));
  EXPECT_EQ(Input({Up()}), (Log{"b release"}));
}

int gFired = 0;
VizoValue* Count(VizoValue*, int) {
  ++gFired;
  return gpUndefinedValue;
}

void SetInterval(VizoValue* self, VizoValue* function, int ms) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  vm.stackPush(VizoInteger::Create(ms));
  vm.stackPush(function);
  vm.callFunction(self, gpCBsetInterval, 2);
  vm.stackPop();
}

// remaining 90 - 30 per frame fires when below 0: frames 4, 7 and 10; 100 ms
// timers under 250 ms steps fire once a step.
TEST_F(InputTest, IntervalTimersFireAtTheirPeriodsUnderTheMovieClock) {
  ASSERT_TRUE(ShowGrid());
  VizoNativeFunction* count = VizoNativeFunction::Create(Count);
  count->AddRef();
  SetInterval(level, count, 90);
  gFired = 0;
  std::vector<int> firedAt;
  for (int frame = 1; frame <= 10; ++frame) {
    const int before = gFired;
    Update(30);
    if (gFired != before) firedAt.push_back(frame);
  }
  EXPECT_EQ(firedAt, (std::vector<int>{4, 7, 10}));
  gVizoActionInterpreter.EndIntervalTimer(0);
  SetInterval(level, count, 100);
  gFired = 0;
  VAT::TickIntervalTimers(250);
  VAT::TickIntervalTimers(250);
  EXPECT_EQ(gFired, 2);
  count->Release();
}

// A timer of a script function defined in a clip: dropped at its next due time
// once the clip is gone.
TEST_F(InputTest, ATimerOfARemovedClipIsDropped) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0x22 name "c"
frame
  remove 1
  action asm "Stop"
character 20 sprite
frame
  action asm "function tick; push \"tick\"; Trace; end; push 30 \"tick\"; GetVariable; push 2 \"setInterval\"; CallFunction; Pop; Stop"
)"));
  EXPECT_EQ(Update(), Log{});
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 1);
  Update();
  Update();
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 0);
}

// Key listeners hear key-down and key-up; mouse listeners the pointer buttons.
TEST_F(InputTest, ListenersHearKeysAndPointerButtons) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  action asm "push \"k\" 0 \"Object\"; NewObject; SetVariable; push \"k\"; GetVariable; push \"onKeyDown\"; function -; push \"key down\"; Trace; end; SetMember; push \"k\"; GetVariable; push \"onMouseUp\"; function -; push \"mouse up\"; Trace; end; SetMember; push \"k\"; GetVariable; push 1 \"Key\"; GetVariable; push \"addListener\"; CallMethod; Pop; push \"k\"; GetVariable; push 1 \"Mouse\"; GetVariable; push \"addListener\"; CallMethod; Pop; Stop"
)"));
  Update();
  EXPECT_EQ(Input({VAT::PackInput(40, 0, kPad), VAT::PackInput(40, 1, kPad)}), (Log{"key down"}));
  EXPECT_EQ(Input({VAT::PackInput(0, 0, VAT::kPointerController), VAT::PackInput(0, 1, VAT::kPointerController)}),
            (Log{"mouse up"}));
}

// A handler defined on the root for another listener runs as a copy bound to
// that listener: its unqualified variable lands on the listener, not on the
// root; the copy goes once its call has run, and the count of functions that
// name level 0 as their movie is back where it was.
TEST_F(InputTest, AListenersHandlerRunsBoundToTheListener) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  action asm "push \"k\" 0 \"Object\"; NewObject; SetVariable; push \"k\"; GetVariable; push \"onKeyDown\"; function -; push \"hit\" \"key\"; SetVariable; end; SetMember; push \"k\"; GetVariable; push 1 \"Key\"; GetVariable; push \"addListener\"; CallMethod; Pop; push \"m\" 0 \"Object\"; NewObject; SetVariable; push \"m\"; GetVariable; push \"onMouseDown\"; function -; push \"hit\" \"mouse\"; SetVariable; end; SetMember; push \"m\"; GetVariable; push 1 \"Mouse\"; GetVariable; push \"addListener\"; CallMethod; Pop; Stop"
)"));
  Update();
  const int roots = level->GetZombieCount();
  Input({VAT::PackInput(40, 0, kPad), VAT::PackInput(0, 0, VAT::kPointerController)});
  const VornStringC hit("hit");
  VizoValue* rootHit = level->GetNativeHashVirtual()->Lookup(&hit);
  EXPECT_TRUE(rootHit == nullptr || !rootHit->IsDefined()) << "nothing landed on the root";
  for (const char* listener : {"k", "m"}) {
    const VornStringC name(listener);
    VizoValue* object = level->GetNativeHashVirtual()->Lookup(&name);
    ASSERT_NE(object, nullptr);
    VizoValue* v = object->GetNativeHashVirtual()->Lookup(&hit);
    ASSERT_NE(v, nullptr) << listener;
    VornStringC text;
    v->toString(text);
    EXPECT_STREQ(text.c_str(), listener[0] == 'k' ? "key" : "mouse");
  }
  EXPECT_EQ(level->GetZombieCount(), roots) << "the bound copies went after their calls";
}

// startDrag(false, 0, 0, 120, 30) at a pointer of (0, 0) on a clip at x 100:
// the grab offset is -100; the pointer at (50, 40) takes the clip to (150, 40),
// held inside the constraint at (120, 30).
TEST_F(PointerTest, ADraggedClipFollowsThePointerInsideItsConstraint) {
  gVizoMouseX = gVizoMouseY = 0;
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0x26 name "c" matrix 1 0 0 1 100 0
  action asm "push 30 120 0 0 false 5 \"c\"; GetVariable; push \"startDrag\"; CallMethod; Pop; Stop"
character 20 sprite
frame
)"));
  Update();
  VizoCIH* c = Child("c");
  ASSERT_NE(c, nullptr);
  Input({At(50, 40)});
  EXPECT_EQ(c->GetProceduralProperty(VizoCIH::kX), 120.0f);
  EXPECT_EQ(c->GetProceduralProperty(VizoCIH::kY), 30.0f);
}

// A pointer word moves the pointer scripts read: _xmouse and _ymouse of the
// root (identity matrix) are the word's position, from the frame after it.
TEST_F(PointerTest, ScriptsReadThePointerTheInputWordsGave) {
  gVizoMouseX = gVizoMouseY = 0;
  const std::string trace = "  action asm \"push \\\"_xmouse\\\"; GetVariable; Trace; push \\\"_ymouse\\\"; GetVariable; Trace\"\n";
  ASSERT_TRUE(Show("movie ms 30\nframe\n" + trace + "frame\n" + trace));
  EXPECT_EQ(Update(), (Log{"0", "0"}));
  const Log log = Input({At(50, 40)});
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"50", "40"}));
}

std::vector<int>* gSounds = nullptr;
void* LoadSound(void*, int id, const char*) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
void StartSound(void* sound, void*) { gSounds->push_back(static_cast<int>(reinterpret_cast<intptr_t>(sound))); }

// Roll out plays the first sound, roll over the second, press the third and
// release the fourth.
TEST_F(InputTest, ButtonsPlayTheirSoundsForTheirTransitions) {
  std::vector<int> sounds;
  gSounds = &sounds;
  gVizoFuncs.pLoadSound = LoadSound;
  gVizoFuncs.pStartSound = StartSound;
  ASSERT_TRUE(Show("movie ms 30\nframe\n  place depth 1 char 11 flags 0x22 name \"s0_0\"\n"
                   "  place depth 2 char 12 flags 0x22 name \"s1_0\"\n" +
                   ButtonCharacter(11, "s") + "sounds 40 41 42 43\n" + ButtonCharacter(12, "t") +
                   "character 1 shape bounds 0 0 10 10\n"
                   "character 40 sound\ncharacter 41 sound\ncharacter 42 sound\ncharacter 43 sound\n"));
  Update();
  Press(VAT::kTypeUp);
  EXPECT_EQ(sounds, (std::vector<int>{41})) << "the first direction rolls over the first grid button";
  Input({VAT::PackInput(VAT::kTypeSelect, 0, kPad)});
  Input({VAT::PackInput(VAT::kTypeSelect, 1, kPad)});
  Press(VAT::kTypeRight);
  EXPECT_EQ(sounds, (std::vector<int>{41, 42, 43, 40}));
  gSounds = nullptr;
}

// The key code a key handler reads is that of the input that queued it: up (14)
// is key 38, the key code 13 (enter) is 13.
TEST_F(InputTest, KeyHandlersReadTheKeyOfTheirInput) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 20 flags 0xA2 name "a"
    clip cond 0x40 0 asm "push 0 \"Key\"; GetVariable; push \"getCode\"; CallMethod; Trace"
character 20 sprite
frame
)"));
  Update();
  EXPECT_EQ(Input({VAT::PackInput(VAT::kTypeUp, 0, kPad)}), Log{"38"});
  EXPECT_EQ(Input({VAT::PackInput(13, 0, kPad)}), Log{"13"});
}

// Arbitrary words over the grid, the pointer clip and a dragged clip: every
// update drains the queue, and shut-down finds every reference returned.
TEST_F(InputTest, ArbitraryInputLeavesTheRuntimeSound) {
  ASSERT_TRUE(ShowGrid());
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int step = 0; step < 300; ++step) {
    for (int k = 0; k < 6; ++k) {
      const uint32_t r = next();
      if (r % 3 == 0) {
        VAT::AddInput(VAT::PackPointer(static_cast<int>(next() % 90), static_cast<int>(next() % 90)));
      } else {
        const int types[] = {0, 1, 2, 14, 15, 13, 99, 300, 500, 600};
        VAT::AddInput(VAT::PackInput(types[next() % 10], static_cast<int>(next() % 6), static_cast<int>(next() % 4) + 1));
      }
    }
    Render();
    Update();
    ASSERT_EQ(VAT::GetInputCount(), 0);
  }
}

}  // namespace
