// Scripts unloading levels and loading over occupied ones, through the running
// player's target: the three script forms of an unload, a movie replaced while
// its function lives on, two levels sharing one movie file, and targets waiting
// for a movie the host has not answered yet.
#include <map>
#include <string>
#include <vector>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoLinker.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoTarget.h"

namespace {

struct Host {
  std::map<std::string, brisko::tools::VizoFiles> movies;
  bool answerAtOnce = true;
  std::vector<std::pair<std::string, VizoFile*>> held;
};
Host* gHost = nullptr;

void Complete(const std::string& name, VizoFile* file) {
  const auto& m = gHost->movies.at(name);
  uint8_t* image = VizoTestCopyToPlayer(m.image);
  VizoTarget::GetTarget()->GetLoader().CompleteLoad(file, image, uint32_t(m.image.size()),
                                                    VizoTestCopyToPlayer(m.constants), uint32_t(m.constants.size()),
                                                    image);
  VizoFile::Release(file);
}
void LoadMovie(const char* name, VizoFile* file) {
  if (gHost->answerAtOnce) {
    Complete(name, file);
  } else {
    gHost->held.emplace_back(name, file);
  }
}
void FreeConstants(void* constants) { gVizoFuncs.pFree(constants); }

// Two frames, each traced, and a shape drawn as unit 1.
constexpr const char* kSide = R"(movie ms 30
frame
  place depth 1 char 1 flags 0x02
  action asm "push \"side 1\"; Trace"
frame
  action asm "push \"side 2\"; Trace"
character 1 shape bounds 0 0 1 1
)";

class LevelUnloadTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    VizoShutdown(0);
    gHost = &host;
    gVizoFuncs.pLoadMovie = LoadMovie;
    gVizoFuncs.pFreeConstantTable = FreeConstants;
    ASSERT_TRUE(VizoInitialize(nullptr, true));
    VizoSetSwfVersion(7);
    Add("side", kSide);
  }
  void TearDown() override {
    for (auto& h : host.held) VizoFile::Release(h.second);
    gHost = nullptr;
    StageTest::TearDown();
  }
  void Add(const char* name, const std::string& text) {
    brisko::tools::VizoMovieSource m;
    std::string error;
    ASSERT_TRUE(brisko::tools::VizoParseText(text, &m, &error)) << error;
    host.movies[name] = brisko::tools::VizoWrite(m);
  }
  // A main movie at level 0 (a shape drawn as unit 5) whose second frame runs
  // the given code and then stops.
  void AddMain(const std::string& secondFrame) {
    Add("main", "movie ms 30\nframe\n  place depth 1 char 5 flags 0x02\n  action asm \"push \\\"main\\\"; Trace\"\n"
                "frame\n  action asm \"" + secondFrame + "; Stop\"\ncharacter 5 shape bounds 0 0 1 1\n");
  }
  static int KindAt(int level) {
    VizoCIH* h = _VizoGetAnimationAtLevel(level);
    return h != nullptr ? h->GetInstanceKind() : -1;
  }
  Host host;
};

class ScriptUnloadTest : public LevelUnloadTest, public ::testing::WithParamInterface<const char*> {};

// Each script form empties level 1 in the update that asks for it: the level is
// an empty level (kind 15) from then on, draws nothing and runs no more frames.
TEST_P(ScriptUnloadTest, ALevelUnloadedByScriptIsEmptied) {
  AddMain(GetParam());
  VizoLoadAnimation("main", "_level0");
  VizoLoadAnimation("side", "_level1");
  EXPECT_EQ(Update(), (Log{"side 1", "main"}));
  EXPECT_EQ(Brief(Render()), (Log{"5 0 0", "1 0 0"}));
  EXPECT_EQ(Update(), (Log{"side 2"}));
  EXPECT_EQ(KindAt(1), VizoCharacterInst::kLevel);
  EXPECT_EQ(_VizoGetAnimationAtLevel(1)->GetLoadState(), VizoCIH::kLoadNormal);
  EXPECT_EQ(Brief(Render()), Log{"5 0 0"});
  EXPECT_EQ(Update(), Log{});
}

INSTANTIATE_TEST_SUITE_P(Forms, ScriptUnloadTest,
                         ::testing::Values(R"(push \"\" \"_level1\"; GetUrl2)",
                                           R"(push 0 \"_level1\"; GetVariable; push \"unloadMovie\"; CallMethod; Pop)",
                                           R"(GetUrl \"\" \"_level1\")"));

// A movie loaded by script over level 1 replaces one whose function f lives on
// in level 0: the new movie's first frame runs in the same update, the old one
// waits as a zombie, and f still runs its own code.
TEST_F(LevelUnloadTest, LoadingOverALevelKeepsTheOldMoviesLiveFunction) {
  Add("keeper", R"(movie ms 30
frame
  action asm "push \"_level0\"; GetVariable; push \"f\"; function -; push \"keeper f\"; Trace; end; SetMember; Stop"
)");
  Add("other", "movie ms 30\nframe\n  place depth 1 char 3 flags 0x02\n  action asm \"push \\\"other\\\"; Trace; Stop\"\n"
               "character 3 shape bounds 0 0 1 1\n");
  AddMain(R"(push \"other.swf\" \"_level1\"; GetUrl2; push \"asked\"; Trace)");
  VizoLoadAnimation("main", "_level0");
  VizoLoadAnimation("keeper", "_level1");
  EXPECT_EQ(Update(), Log{"main"});
  VizoCIH* keeper = _VizoGetAnimationAtLevel(1);
  EXPECT_EQ(Update(), (Log{"asked", "other"}));
  ASSERT_NE(_VizoGetAnimationAtLevel(1), keeper) << "a fresh clip took the level";
  EXPECT_TRUE(keeper->IsZombie());
  EXPECT_EQ(Brief(Render()), (Log{"5 0 0", "3 0 0"}));
  log.clear();
  VizoCallFunction("f", nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(log, Log{"keeper f"});
}

// Levels 1 and 2 show one movie file; unloading level 1 leaves level 2 running.
TEST_F(LevelUnloadTest, UnloadingOneOfTwoLevelsThatShareAMovieLeavesTheOther) {
  AddMain(R"(push \"\" \"_level1\"; GetUrl2)");
  VizoLoadAnimation("main", "_level0");
  VizoLoadAnimation("side", "_level1");
  VizoLoadAnimation("side", "_level2");
  ASSERT_EQ(Update(), (Log{"side 1", "side 1", "main"}));
  ASSERT_EQ(_VizoGetAnimationAtLevel(1)->GetInstance()->GetFile(), _VizoGetAnimationAtLevel(2)->GetInstance()->GetFile());
  EXPECT_EQ(Update(), (Log{"side 2", "side 2"}));
  EXPECT_EQ(KindAt(1), VizoCharacterInst::kLevel);
  EXPECT_EQ(KindAt(2), VizoCharacterInst::kMovie);
  EXPECT_EQ(Brief(Render()), (Log{"5 0 0", "1 0 0"}));
  EXPECT_EQ(Update(), Log{"side 1"});
}

// A clip asked to show a movie the host has not answered stands still (its
// frames stop) until the movie comes; an unload of a still-empty level only
// cancels the load pending for it.
TEST_F(LevelUnloadTest, ATargetWaitsForItsMovieAndAnEmptyLevelsUnloadCancels) {
  host.answerAtOnce = false;
  Add("late", "movie ms 30\nframe\n  action asm \"push \\\"late\\\"; Trace; Stop\"\n");
  Add("main", R"(movie ms 30
frame
  place depth 1 char 7 flags 0x22 name "holder"
  action asm "push \"late.swf\" \"holder\"; GetUrl2; push \"late.swf\" \"_level2\"; GetUrl2; push \"\" \"_level2\"; GetUrl2"
frame
  action asm "Stop"
character 7 sprite
frame
  action asm "push \"h1\"; Trace"
frame
  action asm "push \"h2\"; Trace"
)");
  VizoLoadAnimation("main", "_level0");
  Update();
  ASSERT_EQ(host.held.size(), 1u);
  Complete(host.held[0].first, host.held[0].second);
  host.held.clear();
  EXPECT_EQ(Update(), (Log{"h1"}));
  level = _VizoGetAnimationAtLevel(0);
  VizoCIH* holder = Child("holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetLoadState(), VizoCIH::kLoadWaiting);
  EXPECT_EQ(_VizoGetAnimationAtLevel(2)->GetLoadState(), VizoCIH::kLoadNormal);
  EXPECT_EQ(Update(), Log{}) << "holder stands still";
  EXPECT_EQ(Update(), Log{});
  ASSERT_EQ(host.held.size(), 1u);
  EXPECT_EQ(host.held[0].first, "late");
  Complete(host.held[0].first, host.held[0].second);
  host.held.clear();
  EXPECT_EQ(Update(), Log{"late"}) << "into holder only";
  EXPECT_EQ(holder->GetLoadState(), VizoCIH::kLoadNormal);
  EXPECT_EQ(KindAt(2), VizoCharacterInst::kLevel);
  // Taken out while something still holds it, the clip keeps its movie's file:
  // the kept instance still names the movie's root.
  holder->AddRef();
  level->GetDisplayList()->removeObject(holder);
  ASSERT_NE(holder->GetInstance(), nullptr);
  ASSERT_NE(holder->GetInstance()->GetFile(), nullptr);
  EXPECT_STREQ(holder->GetInstance()->GetFile()->mName.c_str(), "late");
  holder->Release();
}

}  // namespace
