// Clips copied by script (duplicateMovieClip and the CloneSprite opcode) and
// taken away again (removeMovieClip), through the player's entry points with a
// recording host; the removal list that finishes removed clips off; and the
// player's answer to the host's stage-size question.
#include <string>
#include <vector>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFrameCycle.h"

namespace {

class CloneTest : public StageTest {
 protected:
  // Live clip handles in the collected pool.
  static int LiveClips() {
    int n = 0;
    for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
         b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
      if (static_cast<VizoValue*>(b)->GetKind() == VizoValue::kCIH) ++n;
    }
    return n;
  }
};

// A frame action line of the movie text for assembler lines.
std::string Action(const std::string& lines) {
  std::string quoted;
  for (char c : lines) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "  action asm \"" + quoted + "\"\n";
}
// Assembler lines for a trace of a path and for a method call.
std::string Trace(const std::string& path) { return "push \"" + path + "\"; GetVariable; Trace; "; }
std::string Call(const std::string& clip, const std::string& method, const std::string& args) {
  return "push " + args + "; push \"" + clip + "\"; GetVariable; push \"" + method + "\"; CallMethod; ";
}

// src (a sprite of three frames holding shape 1, at x 7, with a load clip
// action) is stopped at its frame 2 with alpha 50; a4, a6 and then a5 are
// copied from it at script depths 4, 6 and 5, and moved to x 40, 60 and 50.
// Next frame b is copied from a5 at 7 and src is removed; the frame after, a5.
TEST_F(CloneTest, ACopyStacksByDepthTakesTheSourcesStateAndLivesOnItsOwn) {
  const std::string f2 = "push \"src\"; GetVariable; push \"_alpha\" 50; SetMember; " +
                         Call("src", "gotoAndStop", "2 1") + "Pop; " + Call("src", "duplicateMovieClip", "4 \"a4\" 2") +
                         "Pop; " + Call("src", "duplicateMovieClip", "6 \"a6\" 2") + "Pop; " +
                         Call("src", "duplicateMovieClip", "5 \"a5\" 2") + "TypeOf; Trace; " + Trace("a5._x") +
                         Trace("a5._currentframe") + Trace("src._currentframe") + Call("a5", "getDepth", "0") +
                         "Trace; push \"a4\"; GetVariable; push \"_x\" 40; SetMember; push \"a5\"; GetVariable; push "
                         "\"_x\" 50; SetMember; push \"a6\"; GetVariable; push \"_x\" 60; SetMember";
  const std::string f3 = Trace("a5._currentframe") + Trace("src._currentframe") +
                         Call("a5", "duplicateMovieClip", "7 \"b\" 2") + "Pop; " + Trace("b._x") +
                         Trace("b._currentframe") + Call("src", "removeMovieClip", "0") +
                         "Pop; push \"src\"; GetVariable; TypeOf; Trace; push \"a5\"; GetVariable; TypeOf; Trace; " +
                         Trace("a5._x");
  const std::string f4 = Trace("a5._currentframe") + Trace("b._currentframe") + Call("a5", "removeMovieClip", "0") +
                         "Pop; push \"a5\"; GetVariable; TypeOf; Trace; push \"b\"; GetVariable; TypeOf; Trace; Stop";
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 10 flags 0xA6 name "src" matrix 1 0 0 1 7 0
    clip cond 0x1 0 asm "push \"_name\"; GetVariable; push \" load\"; Add2; Trace"
frame
)" + Action(f2) + "frame\n" + Action(f3) + "frame\n" + Action(f4) + R"(
character 10 sprite
frame
  place depth 1 char 1 flags 0x02
frame
frame
character 1 shape bounds 0 0 10 10
)"));
  // Where each draw of shape 1 lands, in drawing order, with its alpha factor.
  auto drawn = [this] {
    std::vector<std::string> out;
    for (const StageDraw& d : Render())
      out.push_back(std::to_string(static_cast<int>(d.matrix.tx)) + " a" + std::to_string(d.cx.multiply.GetValue(0)));
    return out;
  };
  EXPECT_EQ(Update(), (Log{"src load"}));
  EXPECT_EQ(drawn(), (Log{"7 a255"}));
  // The copy's x and its load action are the source's, its timeline starts at
  // frame 1 while the source stays at 2; script depth 5 reads back as 5. The
  // load actions were queued behind the frame's actions.
  EXPECT_EQ(Update(), (Log{"movieclip", "7", "1", "2", "5", "a4 load", "a6 load", "a5 load"}));
  // Drawn by depth: src (1), then 4, 5, 6; alpha 50 is 255 x 0.5 = 127.5, so
  // 127, in the source and in every copy.
  EXPECT_EQ(drawn(), (Log{"7 a127", "40 a127", "50 a127", "60 a127"}));
  // a5 went on to its frame 2 and src stayed; b, copied from a5, has a5's x
  // and src's load action and starts at frame 1; src goes, a5 stays.
  EXPECT_EQ(Update(), (Log{"2", "2", "50", "1", "undefined", "movieclip", "50", "b load"}));
  EXPECT_EQ(drawn(), (Log{"40 a127", "50 a127", "60 a127", "50 a127"}));
  // a5 at frame 3 and b at 2; a5 goes and its copy stays.
  EXPECT_EQ(Update(), (Log{"3", "2", "undefined", "movieclip"}));
  EXPECT_EQ(drawn(), (Log{"40 a127", "60 a127", "50 a127"}));
}

// a (holding k1 and k2) and c are removed by the host while variables hold
// all four: they are dead at once but live on the removal list, each once, until
// the next frame's action run makes the variables undefined and frees them;
// later frames free nothing more.
TEST_F(CloneTest, TheRemovalListFreesHeldClipsAtTheNextActionRunAndOnlyOnce) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 10 flags 0x22 name "a"
  place depth 2 char 11 flags 0x22 name "c"
)" + Action("push \"keepa\" \"a\"; GetVariable; SetVariable; push \"keepk1\" \"a.k1\"; GetVariable; SetVariable; "
            "push \"keepk2\" \"a.k2\"; GetVariable; SetVariable; push \"keepc\" \"c\"; GetVariable; SetVariable; Stop") +
                   R"(character 11 sprite
frame
character 10 sprite
frame
  place depth 1 char 11 flags 0x22 name "k1"
  place depth 2 char 11 flags 0x22 name "k2"
)"));
  Update();
  const int before = LiveClips();
  EXPECT_EQ(before, 5) << "the level, a, c, k1, k2";
  VizoCIH* a = Child("a");
  VizoCIH* c = Child("c");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  VizoDisplayList* list = level->GetDisplayListState();
  ASSERT_NE(list, nullptr);
  list->removeObject(a);
  list->removeObject(c);
  // Emptying a let its children go at once, and the variables hold them too.
  const int listed = VizoAnimationTarget::RemListCount();
  EXPECT_EQ(listed, 4);
  EXPECT_FALSE(a->IsDefined()) << "scripts see a dead clip at once";
  EXPECT_EQ(LiveClips(), before) << "nothing is freed before the action run";
  list->removeObject(a);
  VizoAnimationTarget::AddToRemList(a);
  EXPECT_EQ(VizoAnimationTarget::RemListCount(), listed) << "a clip is listed once";
  Update();
  EXPECT_EQ(VizoAnimationTarget::RemListCount(), 0);
  EXPECT_EQ(LiveClips(), before - 4);
  for (const char* name : {"keepa", "keepk1", "keepk2", "keepc"}) {
    const VornStringC n(name);
    const VizoValue* v = level->GetNativeHash()->Lookup(&n);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_NE(v->GetKind(), VizoValue::kCIH) << name << " was made undefined";
  }
  Update();
  EXPECT_EQ(LiveClips(), before - 4) << "nothing is freed twice";
}

// removeMovieClip, as the opcode and as the method, takes the child at the
// clip's depth whether the timeline or a script placed it.
TEST_F(CloneTest, RemovingAClipTakesTheTimelinesClipsToo) {
  ASSERT_TRUE(Show(R"(movie ms 30
frame
  place depth 1 char 10 flags 0x22 name "t"
  place depth 2 char 10 flags 0x22 name "m"
)" + Action("push \"t\"; RemoveSprite; push \"t\"; GetVariable; TypeOf; Trace; " +
            Call("m", "removeMovieClip", "0") + "Pop; push \"m\"; GetVariable; TypeOf; Trace; Stop") +
                   R"(character 10 sprite
frame
)"));
  EXPECT_EQ(Update(), (Log{"undefined", "undefined"}));
  EXPECT_EQ(Child("t"), nullptr);
  EXPECT_EQ(Child("m"), nullptr);
}

// The stage size comes from the movie at the stage's first entry: 0 and 0
// before one is shown, nothing written while the player is down.
TEST_F(CloneTest, TheAnimationSizeIsTheFirstMoviesStage) {
  int width = -1, height = -1;
  VizoGetAnimationSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  ASSERT_TRUE(Show("movie size 320 240 ms 30\nframe\n"));
  VizoGetAnimationSize(&width, nullptr);
  VizoGetAnimationSize(nullptr, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  VizoSetAnimationAtLevel(0, nullptr);
  VizoShutdown(0);
  width = height = -1;
  VizoGetAnimationSize(&width, &height);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

}  // namespace
