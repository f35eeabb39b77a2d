// Placed clips over assembled movies: the timeline's frames and jumps, the
// display list that a recording host watches, clip events, init actions, the
// action queue and removal, and the clip properties with their conversions.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/player/clip_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCustomControl.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoString.h"

namespace {

TEST_F(ClipTest, FramesRunInOrderAndTheLastLoopsToTheFirst) {
  ASSERT_TRUE(Show(R"(movie
frame
  action asm "push \"f1\"; Trace"
frame
  action asm "push \"f2\"; Trace"
frame
  action asm "push \"f3\"; Trace"
)"));
  EXPECT_EQ(Step(), Log{"f1"});
  EXPECT_EQ(Step(), Log{"f2"});
  EXPECT_EQ(Step(), Log{"f3"});
  EXPECT_EQ(Step(), Log{"f1"}) << "the end jumps back and queues frame 1's actions";
  EXPECT_EQ(level->GetCurrentFrame(), 0);
}

// 20 ms updates of a 30 ms movie: 20 carries, 40 runs one frame and carries 10,
// 30 runs one and carries nothing.
TEST_F(ClipTest, UpdatesShorterThanAFrameAdvanceByWholeFrames) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  action asm "push \"f1\"; Trace"
frame
  action asm "push \"f2\"; Trace"
)"));
  uint32_t carried = 0;
  auto run = [](void*) {
    VizoAnimationTarget::FrameStep();
    return true;
  };
  const int expected[] = {0, 1, 1, 0, 1, 1};
  Log all;
  for (int frames : expected) {
    log.clear();
    EXPECT_EQ(VizoFrameLoop(20, 30, &carried, run, nullptr), frames);
    all.insert(all.end(), log.begin(), log.end());
  }
  EXPECT_EQ(all, (Log{"f1", "f2", "f1", "f2"}));
  EXPECT_EQ(carried, 0u);
}

// Frame 1 places a, frame 2 moves it and places b, frame 3 removes b and goes
// back to frame 1: the replay keeps a (placed at that frame) and moves it back.
TEST_F(ClipTest, ABackwardJumpReplaysFromTheFirstFrameAndMerges) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "a" matrix 1 0 0 1 10 0
  action asm "push \"a\"; GetVariable; push \"_x\"; GetMember; Trace"
frame
  place depth 1 flags 0x05 matrix 1 0 0 1 20 0
  place depth 2 char 1 flags 0x22 name "b"
frame
  remove 2
  action asm "GotoFrame 0; push \"a\"; GetVariable; push \"_x\"; GetMember; Trace; push \"b\"; GetVariable; TypeOf; Trace"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), (Log{"place a@1", "10"}));
  EXPECT_EQ(Step(), (Log{"move a", "place b@2"}));
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  // The jump happens at once; the first frame's actions run after the rest of this one.
  EXPECT_EQ(Step(), (Log{"remove b", "move a", "10", "undefined", "10"}));
  EXPECT_EQ(Child("a"), a) << "a kept its instance across the jump";
  EXPECT_EQ(a->GetProceduralProperty(VizoCIH::kX), 10.0f);
  EXPECT_EQ(level->GetCurrentFrame(), 0);
}

// A jump two frames ahead replays from the current frame: the move of frame 2
// shows and b, placed at frame 2 and removed at frame 3, never appears.
TEST_F(ClipTest, AForwardJumpReplaysTheFramesUpToTheTarget) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "a" matrix 1 0 0 1 10 0
  action asm "GotoFrame 2"
frame
  place depth 1 flags 0x05 matrix 1 0 0 1 20 0
  place depth 2 char 1 flags 0x22 name "b"
frame
  remove 2
  action asm "push \"a\"; GetVariable; push \"_x\"; GetMember; Trace"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), (Log{"place a@1", "move a", "20"}));
  EXPECT_EQ(Child("b"), nullptr);
}

// Clip actions of load, enter frame and unload around the root's frame actions.
TEST_F(ClipTest, ClipEventsFireInTheirOrder) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0xA2 name "s"
    clip cond 0x1 0 asm "push \"load\"; Trace"
    clip cond 0x2 0 asm "push \"enter\"; Trace"
    clip cond 0x4 0 asm "push \"unload\"; Trace"
  action asm "push \"r1\"; Trace"
frame
  action asm "push \"r2\"; Trace"
frame
  remove 1
  action asm "push \"r3\"; Trace; Stop"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), (Log{"place s@1", "r1", "load"}));
  EXPECT_EQ(Step(), (Log{"enter", "r2"})) << "enter frame goes to the front";
  EXPECT_EQ(Step(), (Log{"remove s", "unload", "r3"})) << "unload runs at once";
}

// The init action of character 1 runs before its first placement, and never
// again: not for a second placement, not after the timeline loops.
TEST_F(ClipTest, InitActionsRunOncePerMovie) {
  ASSERT_TRUE(Show(R"(movie
frame
  init 1 asm "push \"init\"; Trace"
  action asm "push \"f1\"; Trace"
  place depth 1 char 1 flags 0x22 name "a"
frame
  place depth 2 char 1 flags 0x22 name "b"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), (Log{"init", "place a@1", "f1"}));
  EXPECT_EQ(Step(), (Log{"place b@2"}));
  const Log third = Step();
  EXPECT_EQ(std::count(third.begin(), third.end(), "init"), 0);
  EXPECT_EQ(std::count(third.begin(), third.end(), "f1"), 1);
}

// A removed clip still held by a variable: dead at once, undefined after the
// next action run, and freed (the fixture checks that nothing outlives it).
TEST_F(ClipTest, RemovedClipsHeldByScriptsBecomeUndefined) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  action asm "push \"keep\"; push \"a\"; GetVariable; SetVariable"
frame
  remove 1
  action asm "push \"keep\"; GetVariable; TypeOf; Trace"
frame
  action asm "push \"keep\"; GetVariable; TypeOf; Trace; Stop"
character 1 sprite
frame
)"));
  Step();
  EXPECT_EQ(Step(), (Log{"remove a", "undefined"}));
  EXPECT_EQ(VizoAnimationTarget::RemListCount(), 0) << "the removal list is cleaned at the end of the run";
  EXPECT_EQ(Step(), (Log{"undefined"}));
  const VornStringC keep("keep");
  VizoValue* v = level->GetNativeHashVirtual()->Lookup(&keep);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->GetKind(), VizoValue::kCIH) << "the reference was replaced";
}

// duplicateMovieClip puts its copy at script depth + 16384, while the clone
// opcode takes the depth as compiled; removeMovieClip takes clones away, and
// depths beyond the 16-bit field are refused.
TEST_F(ClipTest, ScriptDepthsAndClones) {
  const struct {
    int script;
    bool fits;
    int internal;
  } cases[] = {{0, true, 16384}, {16383, true, 32767}, {16384, false, 0}, {-49152, true, -32768}, {-49153, false, 0}};
  for (const auto& c : cases) {
    int internal = 0;
    EXPECT_EQ(VizoScriptDepth(c.script, &internal), c.fits) << c.script;
    if (c.fits) {
      EXPECT_EQ(internal, c.internal) << c.script;
    }
  }
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "a" matrix 1 0 0 1 5 0
  action asm "push \"a\" \"c\" 16387; CloneSprite; push \"c\"; GetVariable; push \"_x\"; GetMember; Trace; push \"a\" \"d\" 40000; CloneSprite; push \"d\"; GetVariable; TypeOf; Trace; push \"c\"; RemoveSprite; push \"c\"; GetVariable; TypeOf; Trace; Stop"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), (Log{"place a@1", "place c@16387", "5", "undefined", "remove c", "undefined"}));
}

// The ring of capacity 8 holds 7 entries; removing one for a clip closes the gap.
TEST_F(ClipTest, ARingOfEightHoldsSeven) {
  {
    VizoActionQueueC q(8);
    VizoCIH* a = VizoCIH::Create("a", nullptr);
    VizoCIH* b = VizoCIH::Create("b", nullptr);
    a->AddRef();
    b->AddRef();
    static const uint8_t code[8][1] = {};
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(q.AddActionBack(code[i], i == 3 ? b : a, 0)) << i;
    EXPECT_FALSE(q.AddActionBack(code[7], a, 0)) << "the eighth is dropped";
    EXPECT_EQ(q.GetDequeSize(), 7);
    q.RemoveActionFor(b);
    ASSERT_EQ(q.GetDequeSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q.GetDequeLocation(i)->block, code[i < 3 ? i : i + 1]) << i;
    EXPECT_EQ(b->GetRefCount(), 1) << "the entry's reference went";
    q.ClearActions();
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
    b->Release();
  }
}

// The procedural properties with the player's conversions, on a clip 100 units
// wide (a shape of bounds 0 0 100 50 inside it).
TEST_F(ClipTest, ClipPropertiesConvertAsThePlayerDoes) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 2 flags 0x22 name "s"
  action asm "Stop"
character 1 shape bounds 0 0 100 50
character 2 sprite
frame
  place depth 1 char 1 flags 0x02
)"));
  Step();
  VizoCIH* s = Child("s");
  ASSERT_NE(s, nullptr);
  auto set = [&](const char* name, VizoValue* v) {
    const VornStringC n(name);
    v->AddRef();
    const int consumed = s->objectMemberSet(s, &n, v);
    v->Release();
    return consumed;
  };
  auto get = [&](const char* name) {
    const VornStringC n(name);
    VizoValue* v = s->objectMemberLookup(s, &n);
    if (v == nullptr) return std::string("<none>");
    v->AddRef();
    VornStringC text;
    v->toString(text);
    v->Release();
    return std::string(text.c_str());
  };
  auto F = [](float f) { return VizoFloat::Create(f); };
  EXPECT_EQ(get("_width"), "100");
  EXPECT_EQ(get("_height"), "50");
  set("_width", F(1));
  EXPECT_NEAR(s->GetProceduralProperty(VizoCIH::kXScale), 1.1322573f, 1e-6f) << "the x scale stops at its floor";
  set("_xscale", F(150));
  EXPECT_EQ(get("_xscale"), "150");
  EXPECT_EQ(get("_width"), "150");
  set("_xscale", F(0));
  EXPECT_EQ(s->GetInstance()->GetRenderData().matrix.a, 0.0001f);
  set("_xscale", F(100));
  const struct {
    float in;
    float out;
  } rotations[] = {{270, -90}, {540, 180}, {-190, 170}, {45, 45}};
  for (const auto& r : rotations) {
    set("_rotation", F(r.in));
    EXPECT_EQ(s->GetProceduralProperty(VizoCIH::kRotation), r.out) << r.in;
  }
  set("_rotation", F(90));
  EXPECT_NEAR(s->GetProceduralProperty(VizoCIH::kXScale), 100.0f, 1e-3f) << "the scale survives a rotation";
  const struct {
    float in;
    const char* out;
  } alphas[] = {{150, "100"}, {-5, "0"}, {50, "49.8039"}};
  for (const auto& a : alphas) {
    set("_alpha", F(a.in));
    EXPECT_EQ(get("_alpha").substr(0, std::strlen(a.out)), a.out) << a.in;
  }
  set("_visible", VizoString::Create("false"));
  EXPECT_EQ(get("_visible"), "false");
  set("_visible", VizoBoolean::spBooleanTrue);
  EXPECT_EQ(get("_visible"), "true");
  EXPECT_EQ(set("_x", gpUndefinedValue), 0) << "an undefined value is an ordinary member";
  EXPECT_TRUE(s->IsScriptControlled());
  EXPECT_EQ(get("_target"), "/s");
  EXPECT_EQ(get("_url"), "_level0.s");
  EXPECT_EQ(get("_totalframes"), "1");
  EXPECT_EQ(get("_currentframe"), "1");
  EXPECT_EQ(get("onPress"), "<none>") << "events and unknown names go to the generic lookup";

  // Renaming moves the parent's member.
  set("_name", VizoString::Create("t"));
  EXPECT_EQ(Child("s"), nullptr);
  EXPECT_EQ(Child("t"), s);
  EXPECT_EQ(get("_target"), "/t");
}

TEST_F(ClipTest, TheEmptyHandleAnswersUndefinedAndTheParentChainOrdersClips) {
  const VornStringC name("gotoAndPlay");
  EXPECT_EQ(gpUndefinedCIH->objectMemberLookup(gpUndefinedCIH, &name), gpUndefinedValue);
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  place depth 2 char 1 flags 0x22 name "b"
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* a = Child("a");
  VizoCIH* b = Child("b");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_TRUE(b->CheckIfHigher(a)) << "b is above a";
  EXPECT_FALSE(a->CheckIfHigher(b));
  EXPECT_FALSE(level->CheckIfHigher(a)) << "a level has no parent to compare under";
  EXPECT_TRUE(a->IsParent(level));
  EXPECT_EQ(a->GetParentCount(), 1);
  EXPECT_EQ(a->GetRootAnimation(), level);
  VizoRect r;
  a->GetBoundingRect(&r);
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0.0f) << "empty bounds are zeros";
  level->GetDisplayList()->swapDepths(a, b);
  EXPECT_EQ(level->GetFirstChild(), b);
  EXPECT_EQ(b->GetDepth(), 1);
  EXPECT_EQ(a->GetDepth(), 2);
}

// The movie-clip methods through CallMethod on clip a at (100, 50), which holds
// a 10 x 10 shape; b is a shape touching a's corner.
TEST_F(ClipTest, MovieClipMethods) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "a" matrix 1 0 0 1 100 50
  place depth 2 char 3 flags 0x26 name "b" matrix 1 0 0 1 110 60
  action asm "push \"end\" 1; push \"a\"; GetVariable; push \"gotoAndStop\"; CallMethod; Pop; push \"a\"; GetVariable; push \"_currentframe\"; GetMember; Trace; push \"missing\" 1; push \"a\"; GetVariable; push \"gotoAndStop\"; CallMethod; Pop; push \"a\"; GetVariable; push \"_currentframe\"; GetMember; Trace; push 0; push \"a\"; GetVariable; push \"getDepth\"; CallMethod; Trace; push 5 \"t\" \"THING\" 3; push \"a\"; GetVariable; push \"attachMovie\"; CallMethod; push \"_name\"; GetMember; Trace; push 0; push \"a.t\"; GetVariable; push \"getDepth\"; CallMethod; Trace; push \"b\"; GetVariable; push 1; push \"a\"; GetVariable; push \"hitTest\"; CallMethod; Trace; push \"p\" \"x\" 10 \"y\" 20 2; InitObject; SetVariable; push \"p\"; GetVariable; push 1; push \"a\"; GetVariable; push \"localToGlobal\"; CallMethod; Pop; push \"p\"; GetVariable; push \"x\"; GetMember; Trace; push \"p\"; GetVariable; push \"y\"; GetMember; Trace; push 5 1; push \"b\"; GetVariable; push \"swapDepths\"; CallMethod; Pop; push 0; push \"b\"; GetVariable; push \"getDepth\"; CallMethod; Trace; push 0; push \"a\"; GetVariable; push \"loadMovie\"; CallMethod; TypeOf; Trace; push 0; push \"a\"; GetVariable; push \"getBounds\"; CallMethod; push \"xMax\"; GetMember; Trace; Stop"
character 1 sprite
frame
  place depth 1 char 3 flags 0x02
frame
  label "end"
character 2 sprite
frame
character 3 shape bounds 0 0 10 10
export "Thing" 2
)"));
  Log traces;
  for (const std::string& line : Step()) {
    if (line.rfind("place ", 0) != 0 && line.rfind("move ", 0) != 0 && line.rfind("remove ", 0) != 0)
      traces.push_back(line);
  }
  EXPECT_EQ(traces, (Log{"2", "2", "-16383", "t", "5", "1", "110", "70", "5", "undefined", "10"}));
}

// Character 1 is exported as "Ball" and its init action registers a class of
// that name: the placed clip runs the constructor once, after its first frame,
// and reads members of the class's prototype.
TEST_F(ClipTest, AClipOfARegisteredClassRunsItsConstructorOnce) {
  ASSERT_TRUE(Show(R"(movie
frame
  init 1 asm "function Ball; push \"ctor \"; push \"this\"; GetVariable; push \"_name\"; GetMember; Add2; Trace; end; push \"Ball\"; GetVariable; push \"prototype\"; GetMember; push \"hello\" 7; SetMember; push \"Ball\"; GetVariable; push \"Ball\" 2; push \"Object\"; GetVariable; push \"registerClass\"; CallMethod; Pop"
  place depth 1 char 1 flags 0x22 name "a"
  action asm "push \"a\"; GetVariable; push \"hello\"; GetMember; Trace"
frame
  action asm "Stop"
character 1 sprite
frame
  action asm "push \"a1\"; Trace"
export "Ball" 1
)"));
  EXPECT_EQ(Step(), (Log{"place a@1", "ctor a", "a1", "7"}));
  EXPECT_EQ(Step(), Log{});
}

// An onEnterFrame member set by script makes the clip call it every frame,
// before the frame's actions; storing undefined switches it off.
TEST_F(ClipTest, AnEnterFrameMemberRunsEachFrameUntilCleared) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  action asm "push \"a\"; GetVariable; push \"onEnterFrame\"; function -; push \"ef\"; Trace; end; SetMember"
frame
  action asm "push \"r2\"; Trace"
frame
  action asm "push \"a\"; GetVariable; push \"onEnterFrame\" undefined; SetMember"
frame
  action asm "push \"r4\"; Trace; Stop"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), Log{"place a@1"});
  EXPECT_EQ(Step(), (Log{"ef", "r2"}));
  EXPECT_EQ(Step(), Log{"ef"});
  EXPECT_EQ(Step(), Log{"r4"});
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->HasEvent(VizoCIH::kEvEnterFrame));
}

// What a script puts on MovieClip.prototype reaches the sprites placed after
// it: a member through the member lookup, an onEnterFrame handler through the
// clip events from each clip's second frame. Enter-frame events go to the front
// of the action queue as the clips tick in depth order, so b's runs first.
TEST_F(ClipTest, PlacedSpritesInheritMovieClipPrototype) {
  ASSERT_TRUE(Show(R"(movie
frame
  action asm "push \"MovieClip\"; GetVariable; push \"prototype\"; GetMember; push \"tag\" \"shared\"; SetMember; push \"MovieClip\"; GetVariable; push \"prototype\"; GetMember; push \"onEnterFrame\"; function -; push \"this\"; GetVariable; push \"_name\"; GetMember; Trace; end; SetMember"
frame
  place depth 1 char 1 flags 0x22 name "a"
  place depth 2 char 1 flags 0x22 name "b"
  action asm "push \"b.tag\"; GetVariable; Trace"
frame
  action asm "Stop"
character 1 sprite
frame
)"));
  EXPECT_EQ(Step(), Log{});
  EXPECT_EQ(Step(), (Log{"place a@1", "place b@2", "shared"}));
  EXPECT_EQ(Step(), (Log{"b", "a"}));
  VizoCIH* b = Child("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetHash().Get__Proto__(), gpGlobalMovieclipPrototype);
}

// A mask handed to a second clip leaves the first unmasked; a new mask releases
// the old one; removing the masked clip frees its mask.
TEST_F(ClipTest, MasksPairOneClipWithOneMask) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  place depth 2 char 1 flags 0x22 name "b"
  place depth 3 char 1 flags 0x22 name "c"
  place depth 4 char 1 flags 0x22 name "d"
  action asm "push \"b\"; GetVariable; push 1; push \"a\"; GetVariable; push \"setMask\"; CallMethod; Pop"
frame
  remove 3
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH *a = Child("a"), *b = Child("b"), *c = Child("c"), *d = Child("d");
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->GetMask(), b);
  EXPECT_TRUE(b->IsMask());
  c->SetMask(b);
  EXPECT_FALSE(a->HasMask()) << "the first clip lost the mask";
  EXPECT_EQ(c->GetMask(), b);
  c->SetMask(d);
  EXPECT_FALSE(b->IsMask()) << "the old mask was released";
  EXPECT_EQ(c->GetMask(), d);
  Step();
  EXPECT_FALSE(d->IsMask()) << "removing the masked clip frees its mask";
}

}  // namespace

namespace {

// A button shows the records of its state at their index as depth: the up
// state at placement, then the over state's record (states 2 and 4) alone.
TEST_F(ClipTest, AButtonShowsTheRecordsOfItsState) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "b"
  action asm "Stop"
character 1 button bounds 0 0 10 10
  record states 1 char 2
  record states 6 char 3 matrix 1 0 0 1 5 5
character 2 shape bounds 0 0 10 10
character 3 shape bounds 0 0 20 20
)"));
  EXPECT_EQ(Step(), (Log{"place b@1", "place @0"})) << "the button, then its up record";
  VizoCIH* b = Child("b");
  ASSERT_NE(b, nullptr);
  VizoRect r;
  b->GetBoundingRect(&r);
  EXPECT_EQ(r.right, 10.0f);
  log.clear();
  b->gotoState(2);
  EXPECT_EQ(log, (Log{"remove ", "place @1"}));
  b->GetBoundingRect(&r);
  EXPECT_EQ(r.left, 5.0f);
  EXPECT_EQ(r.right, 25.0f);
  log.clear();
  b->gotoState(2);
  EXPECT_EQ(log, Log{}) << "the same state changes nothing";
  b->gotoState(8);
  EXPECT_EQ(b->GetFirstChild(), nullptr) << "no record for the hit-test state";
}

// Unnamed clips are named by their depth when a path is built, and can then be
// found by that name.
TEST_F(ClipTest, UnnamedClipsGetTheirNamesFromTheirPaths) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 3 char 1 flags 0x02
  place depth 4 char 1 flags 0x02
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* a = level->GetFirstChild();
  ASSERT_NE(a, nullptr);
  VizoCIH* b = a->GetNextSibling();
  ASSERT_NE(b, nullptr);
  VornStringC path;
  a->GetPath(path, false);
  EXPECT_STREQ(path.c_str(), "_level0.instance3");
  b->GetPath(path, true);
  EXPECT_STREQ(path.c_str(), "/instance4");
  EXPECT_EQ(Child("instance3"), a);
  EXPECT_EQ(Child("instance4"), b);
}

// A queued handler of pointer key input receives the input type (negated for
// the wheel) and, taking two arguments, the instance under the pointer.
TEST_F(ClipTest, QueuedPointerHandlersReceiveTheirArguments) {
  ASSERT_TRUE(Show(R"(movie
frame
  action asm "push \"one\"; function - a; push \"a=\"; push \"a\"; GetVariable; Add2; Trace; end; SetVariable; push \"two\"; function - a b; push \"b=\"; push \"b\"; GetVariable; push \"_name\"; GetMember; Add2; push \" a=\"; Add2; push \"a\"; GetVariable; Add2; Trace; end; SetVariable; Stop"
)"));
  Step();
  static VizoCIH* under = nullptr;
  under = level;
  VizoValue* (*const hitTesting)() = VizoActionQueueC::spInstanceUnderPointer;
  VizoActionQueueC::spInstanceUnderPointer = [] { return static_cast<VizoValue*>(under); };
  auto word = [](uint32_t type, uint32_t state, uint32_t controller) {
    return 1u | (controller << 2) | (state << 10) | (type << 17);
  };
  auto f = [&](const char* name) { return gVizoActionInterpreter.getVariable(level, nullptr, VornStringC(name)); };
  VizoActionQueueC& q = VizoAnimationTarget::Queue();
  q.AddFunctionBack(level, f("one"), 0, word(7, 1, 1));
  q.AddFunctionBack(level, f("one"), 0, word(3, 4, 1));
  q.AddFunctionBack(level, f("two"), 0, word(9, 1, 1));
  q.AddFunctionBack(level, f("one"), 0, word(7, 1, 2));
  q.AddFunctionBack(level, f("one"), 0, word(7, 0, 1));
  log.clear();
  VizoAnimationTarget::RunActions();
  VizoActionQueueC::spInstanceUnderPointer = hitTesting;
  EXPECT_EQ(log, (Log{"a=7", "a=-3", "b=_level0 a=9", "a=", "a="}))
      << "another controller or state 0 passes nothing";
}

}  // namespace

namespace {

void* gControl = nullptr;
std::vector<std::string>* gControlLog = nullptr;
void* CreateControl(const void* arguments) {
  const auto* a = static_cast<const VizoCustomControlCreateArgs*>(arguments);
  gControlLog->push_back(std::string("create ") + a->target + (a->previous == nullptr ? " first" : " again"));
  return &gControl;
}
void DestroyControl(void* control) { gControlLog->push_back(control == &gControl ? "destroy" : "destroy ?"); }

// c names its host-drawn type (in its initialize event, before its first
// tick): it is described by type, target and its "_" members; d asks the host
// to create its control, again on every tick; e is an ordinary clip.
TEST_F(ClipTest, CustomControlsAreDescribedToTheHost) {
  std::vector<std::string> controls;
  gControlLog = &controls;
  gVizoFuncs.pCustomControlCreate = CreateControl;
  gVizoFuncs.pCustomControlDestroy = DestroyControl;
  gVizoInitParms.flags[VizoInitParmsT::kCustomControls] = 1;
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0xA2 name "c"
    clip cond 0x200 0 asm "push \"_type\" \"slider\"; SetVariable; push \"_value\" 5; SetVariable; push \"plain\" 1; SetVariable"
  place depth 2 char 1 flags 0xA2 name "d"
    clip cond 0x200 0 asm "push \"_CustomControlType\" \"map\"; SetVariable"
  place depth 3 char 1 flags 0x22 name "e"
frame
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* c = Child("c");
  VizoCIH* d = Child("d");
  VizoCIH* e = Child("e");
  ASSERT_TRUE(c != nullptr && d != nullptr && e != nullptr);
  EXPECT_TRUE(c->ProcessCustomControls());
  const VizoCustomControl* cc = c->GetInstance()->GetCustomControl();
  EXPECT_STREQ(cc->type.c_str(), "slider");
  EXPECT_STREQ(cc->target.c_str(), "/c");
  EXPECT_STREQ(cc->parameters.c_str(), "_value=5") << "only the members that start with _, but _type";
  EXPECT_FALSE(e->ProcessCustomControls());
  Step();
  EXPECT_EQ(d->GetInstance()->GetCustomControl()->handle, &gControl);
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(controls[0], "create /d first");
  EXPECT_EQ(controls[1], "create /d again");
  VizoSetAnimationAtLevel(0, nullptr);
  EXPECT_EQ(controls.back(), "destroy");
  gVizoInitParms.flags[VizoInitParmsT::kCustomControls] = 0;
  gControlLog = nullptr;
}

// Handlers that the generic lookup finds for a clip (here globals) switch its
// events on when asked; only input events (roll over here, not enter frame)
// count for the answer, and an event already on is not reported again.
TEST_F(ClipTest, FindAndSetEventsSwitchesOnHandlersTheLookupFinds) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  action asm "function f; end; push \"_global\"; GetVariable; push \"onEnterFrame\"; push \"f\"; GetVariable; SetMember"
frame
  action asm "push \"_global\"; GetVariable; push \"onRollOver\"; push \"f\"; GetVariable; SetMember; Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->HasEventMember(VizoCIH::kEvEnterFrame));
  EXPECT_FALSE(a->FindAndSetEvents()) << "enter frame is no input event";
  EXPECT_TRUE(a->HasEventMember(VizoCIH::kEvEnterFrame));
  Step();
  EXPECT_TRUE(a->FindAndSetEvents()) << "roll over is";
  EXPECT_TRUE(a->HasEventMember(0x2000));
  EXPECT_FALSE(a->FindAndSetEvents()) << "both are on already";
}

// A handle's instance replaced: with keep the new one takes the old one's
// placement; none given makes a fresh empty (level) instance. Cleaning the
// member table forgets what scripts stored.
TEST_F(ClipTest, AHandleTakesANewInstanceAndCleansItsMembers) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "a" matrix 1 0 0 1 5 0
  action asm "push \"a\"; GetVariable; push \"note\" 7; SetMember; Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetDisplayListState(), nullptr) << "a sprite has children";
  const VornStringC note("note");
  ASSERT_NE(a->GetNativeHash()->Lookup(&note), nullptr);
  a->SetCharacterInst(VizoCharacterInst::CreateCharacterInst(a->GetInstance()->GetCharacter()), true);
  EXPECT_EQ(a->GetProceduralProperty(VizoCIH::kX), 5.0f) << "kept";
  EXPECT_EQ(a->GetDepth(), 1);
  a->SetCharacterInst(nullptr, false);
  ASSERT_NE(a->GetInstance(), nullptr);
  EXPECT_EQ(a->GetInstanceKind(), VizoCharacterInst::kLevel);
  EXPECT_EQ(a->GetDisplayListState(), nullptr) << "a level instance of a clip has no list of its own";
  EXPECT_EQ(a->GetProceduralProperty(VizoCIH::kX), 0.0f) << "not kept";
  a->ForceCleanNativeHash();
  EXPECT_EQ(a->GetNativeHash()->Lookup(&note), nullptr);
}

// A clip or button placed inside itself would nest without end; that placement
// is skipped. A place record that names no new character moves what is at its
// depth, and places its character where nothing is; a button places what its
// records show.
TEST_F(ClipTest, AClipPlacedInsideItselfIsNotPlaced) {
  const struct {
    const char* text;
    int depth;  // instances nested from the level down, the level counted
  } cases[] = {
      {"movie\nframe\n  place depth 1 char 0 flags 0x00\n", 1},
      {"movie\nframe\n  place depth 1 char 1 flags 0x02\ncharacter 1 sprite\nframe\n  place depth 1 char 1 flags 0x00\n", 2},
      {"movie\nframe\n  place depth 1 char 1 flags 0x02\ncharacter 1 button bounds 0 0 1 1\n  record states 1 char 0\n", 2},
      {"movie\nframe\n  place depth 1 char 1 flags 0x02\ncharacter 1 button bounds 0 0 1 1\n  record states 1 char 1\n", 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Show(c.text)) << c.text;
    Step();
    Step();
    int depth = 0;
    for (VizoCIH* clip = level; clip != nullptr && depth < 8; ++depth) {
      VizoDisplayList* list = clip->GetDisplayList();
      clip = list != nullptr ? list->GetFirst() : nullptr;
    }
    EXPECT_EQ(depth, c.depth) << c.text;
  }
}

}  // namespace
