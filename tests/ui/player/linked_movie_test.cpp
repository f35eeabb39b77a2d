// Movies shown through the loader and linker. Zombies: a movie at level 1 that
// defined a function level 0 still holds is unloaded; it waits, emptied, on the
// zombie list while a fresh empty clip takes its level, and goes when the
// function goes. Imports: an imported character runs its own movie's init action.
#include <map>
#include <string>
#include <vector>

#include "tests/ui/player/clip_fixture.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoLinker.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoTarget.h"

namespace {

std::map<std::string, brisko::tools::VizoFiles>* gMovies = nullptr;
std::vector<std::string>* gReleased = nullptr;

uint8_t* BankCopy(const std::vector<uint8_t>& v) {
  auto* p = static_cast<uint8_t*>(gVizoFuncs.pAlloc(uint32_t(v.size())));
  std::memcpy(p, v.data(), v.size());
  return p;
}
void LoadMovie(const char* name, VizoFile* file) {
  const auto& m = gMovies->at(name);
  uint8_t* image = BankCopy(m.image);
  VizoTarget::GetTarget()->GetLoader().CompleteLoad(file, image, uint32_t(m.image.size()), BankCopy(m.constants),
                                                    uint32_t(m.constants.size()), image);
  VizoFile::Release(file);
}
void FreeConstants(void* constants) { gVizoFuncs.pFree(constants); }
void Released(int now, int zero, const char* clip, const char* movie) {
  gReleased->push_back(std::to_string(now) + " " + std::to_string(zero) + " " + clip + " " + movie);
}

// The side movie gives level 0 a function f and a clip of its own.
constexpr const char* kSide = R"(movie
frame
  place depth 1 char 1 flags 0x22 name "inner"
  action asm "push \"_level0\"; GetVariable; push \"f\"; function -; push \"side f\"; Trace; end; SetMember; Stop"
character 1 sprite
frame
)";

class LinkedMovieTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    gMovies = &movies;
    gReleased = &released;
    gVizoFuncs.pLoadMovie = LoadMovie;
    gVizoFuncs.pFreeConstantTable = FreeConstants;
    gVizoFuncs.pMovieInstanceReleased = Released;
    target = new VizoTarget(nullptr);
    VizoTarget::SetTarget(target);
    movies["side"] = Assemble(kSide);
  }
  void TearDown() override {
    VizoSetAnimationAtLevel(1, nullptr);
    VizoUpdateZombieVector(true);
    delete target;
    VizoTarget::SetTarget(nullptr);
    ClipTest::TearDown();
  }
  static brisko::tools::VizoFiles Assemble(const char* text) {
    brisko::tools::VizoMovieSource m;
    std::string error;
    EXPECT_TRUE(brisko::tools::VizoParseText(text, &m, &error)) << error;
    return brisko::tools::VizoWrite(m);
  }
  // The side movie at level 1 (its first frame runs in the same update).
  VizoCIH* LoadSide() {
    VizoLoadAnimation("side", "_level1");
    log.clear();
    target->GetLinker().Update();
    return _VizoGetAnimationAtLevel(1);
  }
  Log CallF() {
    log.clear();
    VizoCallFunction("f", nullptr, 0, nullptr, 0, nullptr);
    return log;
  }
  std::map<std::string, brisko::tools::VizoFiles> movies;
  std::vector<std::string> released;
  VizoTarget* target = nullptr;
};

TEST_F(LinkedMovieTest, AnUnloadedMovieWaitsForItsFunctions) {
  ASSERT_TRUE(Show("movie\nframe\n  action asm \"Stop\"\n"));
  Step();
  VizoCIH* side = LoadSide();
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(side->IsAnimationInst());
  EXPECT_EQ(side->GetZombieCount(), 1) << "f names level 1 as its root movie";
  VizoFile* file = side->GetInstance()->GetFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->mState, VizoFile::kLinked);
  EXPECT_EQ(CallF(), Log{"side f"});
  VizoLoadAnimation("", "_level1");
  target->GetLinker().Update();
  VizoCIH* fresh = _VizoGetAnimationAtLevel(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, side) << "a fresh clip took the level";
  EXPECT_STREQ(fresh->GetName().c_str(), "_level1");
  EXPECT_EQ(fresh->GetInstanceKind(), VizoCharacterInst::kLevel);
  EXPECT_TRUE(side->IsZombie());
  EXPECT_TRUE(side->IsDefined());
  ASSERT_NE(gpZombieVector, nullptr);
  EXPECT_EQ(gpZombieVector->GetCount(), 1);
  EXPECT_EQ(file->mState, VizoFile::kZombie);
  EXPECT_EQ(side->GetFirstChild(), nullptr) << "its display list was emptied";
  EXPECT_EQ(released, std::vector<std::string>{"0 0 _level1 side"});
  EXPECT_EQ(CallF(), Log{"side f"}) << "the function's code is still there";
  EndFrame();
  EXPECT_EQ(gpZombieVector->GetCount(), 1) << "a collection keeps a zombie with functions";

  // The last function goes: the zombie leaves the list and the file is linked again.
  // The collector frees the zombie at the end of the frame.
  gVizoActionInterpreter.setVariable(level, nullptr, VornStringC("f"), gpUndefinedValue);
  gpValuesToRelease->ReleaseValues();
  EXPECT_EQ(gpZombieVector->GetCount(), 0);
  EXPECT_FALSE(side->IsZombie());
  EXPECT_EQ(side->GetInstance(), nullptr);
  EXPECT_EQ(file->mState, VizoFile::kLinked);
  EXPECT_TRUE(gbGarbageCollectThisFrame);
  EndFrame();
}

// Without a zombie list the movie is cleared like any other, and the host is told so.
TEST_F(LinkedMovieTest, WithoutRoomTheMovieIsClearedAtOnce) {
  ASSERT_TRUE(Show("movie\nframe\n  action asm \"Stop\"\n"));
  Step();
  VizoValueVector::Destroy(gpZombieVector);
  gpZombieVector = nullptr;
  VizoCIH* side = LoadSide();
  ASSERT_NE(side, nullptr);
  VizoLoadAnimation("", "_level1");
  target->GetLinker().Update();
  EXPECT_EQ(_VizoGetAnimationAtLevel(1), side) << "no zombie: the level keeps its clip";
  EXPECT_EQ(side->GetLoadState(), VizoCIH::kLoadCleared);
  EXPECT_EQ(side->GetInstanceKind(), VizoCharacterInst::kLevel);
  EXPECT_EQ(released, std::vector<std::string>{"1 0 _level1 side"});
  EXPECT_EQ(CallF(), Log{}) << "the movie's code is gone: f does nothing";
  EndFrame();
}

// A new movie for a level whose movie left members and a live function: the
// old movie stays a zombie, a fresh clip takes the level and shows the new one.
TEST_F(LinkedMovieTest, LoadingOverAMovieWithLiveFunctionsLeavesAZombie) {
  movies["other"] = Assemble("movie\nframe\n  action asm \"push \\\"other\\\"; Trace; Stop\"\n");
  ASSERT_TRUE(Show("movie\nframe\n  action asm \"Stop\"\n"));
  Step();
  VizoCIH* side = LoadSide();
  ASSERT_NE(side, nullptr);
  gVizoActionInterpreter.setVariable(side, nullptr, VornStringC("x"), VizoInteger::Create(1));
  VizoLoadAnimation("other", "_level1");
  log.clear();
  target->GetLinker().Update();
  // The zombie's children go; the fresh level takes the new movie and runs it.
  EXPECT_EQ(log, (Log{"remove inner", "move _level1", "other"}));
  VizoCIH* fresh = _VizoGetAnimationAtLevel(1);
  ASSERT_NE(fresh, side);
  EXPECT_TRUE(fresh->IsAnimationInst());
  EXPECT_TRUE(side->IsZombie());
  EXPECT_EQ(CallF(), Log{"side f"});
  EndFrame();
}

std::string* gFont = nullptr;
void* AllocateString(VizoAllocateStringParameters* p) {
  *gFont = p->fontName != nullptr ? p->fontName : "<null>";
  return nullptr;
}

// A field made by a movie at level 1 takes that movie's first font, not level 0's.
TEST_F(LinkedMovieTest, AScriptFieldTakesTheFontOfTheMovieThatMadeIt) {
  std::string font;
  gFont = &font;
  gVizoFuncs.pAllocateString = AllocateString;
  movies["fonts"] = Assemble(R"(movie
frame
  action asm "push 20 100 0 0 1 \"t\" 6; push \"this\"; GetVariable; push \"createTextField\"; CallMethod; Pop; push \"t\"; GetVariable; push \"text\" \"hi\"; SetMember; push \"t\"; GetVariable; push \"textWidth\"; GetMember; Pop; Stop"
character 1 shape bounds 0 0 1 1
character 2 font name "Side" glyphs
)");
  ASSERT_TRUE(Show("movie\nframe\n  action asm \"Stop\"\ncharacter 3 font name \"Mono\" glyphs\n"));
  Step();
  VizoLoadAnimation("fonts", "_level1");
  target->GetLinker().Update();
  EXPECT_EQ(font, "Side");
  gFont = nullptr;
}

// A clip showing a loaded movie is taken away by its parent's timeline while the
// movie's function lives: the zombie survives collections until f goes.
TEST_F(LinkedMovieTest, AZombieRemovedByATimelineOutlivesCollections) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "holder"
frame
  remove 1
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoLoadAnimation("side", "holder");
  target->GetLinker().Update();
  VizoCIH* holder = Child("holder");
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->IsAnimationInst());
  Step();
  EXPECT_EQ(Child("holder"), nullptr);
  ASSERT_EQ(gpZombieVector->GetCount(), 1);
  EXPECT_EQ(gpZombieVector->At(0), holder);
  VizoPartialGarbageCollection();
  EndFrame();
  EXPECT_EQ(gpZombieVector->GetCount(), 1);
  EXPECT_TRUE(holder->IsZombie()) << "still there after a collection";
  EXPECT_EQ(CallF(), Log{"side f"});
  // f is left only in a cycle nothing reaches: the collector frees it, and the
  // zombie (which nothing but f names) goes with it, off the list first.
  VizoObject* o = VizoObject::Create();
  ASSERT_NE(o, nullptr);
  const VornStringC self("self"), fn("f");
  o->GetHash().Set(&self, o);
  o->GetHash().Set(&fn, gVizoActionInterpreter.getVariable(level, nullptr, fn));
  gVizoActionInterpreter.setVariable(level, nullptr, fn, gpUndefinedValue);
  VizoPartialGarbageCollection();
  EndFrame();
  EndFrame();
  EXPECT_EQ(gpZombieVector->GetCount(), 0);
  EndFrame();
}

// main places the character it imports from lib: lib's init action for it runs
// once, before the placement, and main's frame runs in the update that attaches it.
TEST_F(LinkedMovieTest, AnImportedCharacterRunsItsMoviesInitAction) {
  movies["lib"] = Assemble(R"(movie
frame
  init 1 asm "push \"lib init\"; Trace"
character 1 sprite
frame
export "Thing" 1
)");
  movies["main"] = Assemble(R"(movie
frame
  place depth 1 char 5 flags 0x22 name "t"
  action asm "push \"main\"; Trace; push \"t\"; GetVariable; TypeOf; Trace"
frame
  place depth 2 char 5 flags 0x22 name "u"
  action asm "Stop"
import "lib" "Thing" 5
)");
  VizoCIH* level0 = VizoCIH::Create("_level0", nullptr);
  VizoSetAnimationAtLevel(0, level0);
  gVizoDisplayHooks = {};
  VizoLoadAnimation("main", "_level0");
  log.clear();
  target->GetLinker().Update();
  EXPECT_EQ(log, (Log{"lib init", "main", "movieclip"}));
  level = level0;
  EXPECT_EQ(Step(), Log{}) << "the init action ran once";
  EXPECT_NE(Child("u"), nullptr);
}

TEST_F(LinkedMovieTest, AValueVectorGivesUpOneEntry) {
  VizoValueVector* v = VizoValueVector::Create(4);
  ASSERT_NE(v, nullptr);
  VizoValue* a = gpUndefinedValue;
  VizoValue* b = gpUndefinedCIH;
  VizoValue* c = gpGlobalMathObject;
  for (VizoValue* x : {a, b, c}) v->PushValue(x);
  v->RemoveAt(1);
  ASSERT_EQ(v->GetCount(), 2);
  EXPECT_EQ(v->At(0), a);
  EXPECT_EQ(v->At(1), c);
  v->RemoveAt(2);
  v->RemoveAt(-1);
  EXPECT_EQ(v->GetCount(), 2) << "a bad index changes nothing";
  v->RemoveAt(0);
  v->RemoveAt(0);
  EXPECT_EQ(v->GetCount(), 0);
  for (VizoValue* x : {a, b, c}) x->ClearReleaseAtEnd();
  VizoValueVector::Destroy(v);
}

}  // namespace
