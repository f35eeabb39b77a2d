// A script function outliving the movie it was defined in: when the movie is
// emptied and no zombie can keep it (the zombie list is full, or it is level 0),
// its image is freed. The host here fills every freed image with 0xEE before
// giving it back, so a call that still reached the old byte code would run
// garbage; the function gives undefined instead.
#include <map>
#include <string>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoTarget.h"

namespace {

struct PoisonHost {
  std::map<std::string, brisko::tools::VizoFiles> movies;
  std::map<void*, size_t> images;  // live images and their sizes
  int freed = 0;
};
PoisonHost* gHost = nullptr;

void LoadMovie(const char* name, VizoFile* file) {
  const auto& m = gHost->movies.at(name);
  uint8_t* image = VizoTestCopyToPlayer(m.image);
  gHost->images[image] = m.image.size();
  VizoTarget::GetTarget()->GetLoader().CompleteLoad(file, image, uint32_t(m.image.size()),
                                                    VizoTestCopyToPlayer(m.constants), uint32_t(m.constants.size()),
                                                    image);
  VizoFile::Release(file);
}
void FreeMovie(void* image) {
  auto it = gHost->images.find(image);
  if (it != gHost->images.end()) {
    std::memset(image, 0xEE, it->second);
    gHost->images.erase(it);
    ++gHost->freed;
  }
  gVizoFuncs.pFree(image);
}
void FreeConstants(void* constants) { gVizoFuncs.pFree(constants); }

// Defines f (which traces "keeper f") and g (which returns 7) on level 0.
constexpr const char* kKeeper = R"(movie ms 30
frame
  action asm "push \"_level0\"; GetVariable; push \"f\"; function -; push \"keeper f\"; Trace; end; SetMember; push \"_level0\"; GetVariable; push \"g\"; function2 - 2 0; push 7; Return; end; SetMember; Stop"
)";
constexpr const char* kOther = "movie ms 30\nframe\n  action asm \"push \\\"other\\\"; Trace; Stop\"\n";

class FreedMovieFunctionTest : public StageTest {
 protected:
  void Start(int zombies) {
    VizoShutdown(0);
    gHost = &host;
    gVizoFuncs.pLoadMovie = LoadMovie;
    gVizoFuncs.pFreeMovie = FreeMovie;
    gVizoFuncs.pFreeConstantTable = FreeConstants;
    VizoInitParmsT parameters;
    parameters.limits[VizoInitParmsT::kZombieVectorCapacity] = zombies;
    ASSERT_TRUE(VizoInitialize(&parameters, true));
    VizoSetSwfVersion(7);
    Add("keeper", kKeeper);
    Add("other", kOther);
  }
  void TearDown() override {
    StageTest::TearDown();
    gHost = nullptr;
  }
  void Add(const char* name, const std::string& text) {
    brisko::tools::VizoMovieSource m;
    std::string error;
    ASSERT_TRUE(brisko::tools::VizoParseText(text, &m, &error)) << error;
    host.movies[name] = brisko::tools::VizoWrite(m);
  }
  // Calls a member of level 0; what it traced and returned.
  std::string Call(const char* name) {
    log.clear();
    char result[32] = "unset";
    VizoCallFunction(name, result, sizeof result, nullptr, 0, nullptr);
    for (const std::string& line : log) ADD_FAILURE() << name << " traced " << line;
    return result;
  }
  PoisonHost host;
};

// The level-0 main movie (drawing nothing) asks for "other" over level 1 in its
// second frame, where "keeper" defined f and g.
constexpr const char* kMain = R"(movie ms 30
frame
  action asm "push \"main\"; Trace"
frame
  action asm "push \"other.swf\" \"_level1\"; GetUrl2; Stop"
)";

struct Case {
  int zombies;
  bool viaLoad;  // load over the level, or unload it
};

class FreedMovieFunctionCases : public FreedMovieFunctionTest, public ::testing::WithParamInterface<Case> {};

// With no zombie list (capacity 0) the replaced or unloaded movie at level 1 is
// freed at once; f and g, still members of level 0, give undefined.
TEST_P(FreedMovieFunctionCases, AFunctionOfAFreedMovieGivesUndefined) {
  const Case c = GetParam();
  Start(c.zombies);
  Add("main", c.viaLoad ? kMain
                        : "movie ms 30\nframe\n  action asm \"push \\\"main\\\"; Trace\"\n"
                          "frame\n  action asm \"push \\\"\\\" \\\"_level1\\\"; GetUrl2; Stop\"\n");
  VizoLoadAnimation("main", "_level0");
  VizoLoadAnimation("keeper", "_level1");
  EXPECT_EQ(Update(), Log{"main"});
  EXPECT_EQ(Call("g"), "7") << "g runs while its movie is there";
  Update();
  ASSERT_EQ(host.freed, 1) << "keeper's image was given back";
  EXPECT_EQ(Call("f"), "undefined");
  EXPECT_EQ(Call("g"), "undefined");
}

INSTANTIATE_TEST_SUITE_P(NoZombieRoom, FreedMovieFunctionCases,
                         ::testing::Values(Case{0, true}, Case{0, false}));

// A movie at level 0 never becomes a zombie: replaced by another, its
// functions kept on _global give undefined.
TEST_F(FreedMovieFunctionTest, AFunctionOfAReplacedLevel0MovieGivesUndefined) {
  Start(8);
  Add("first", R"(movie ms 30
frame
  action asm "PushGlobalVariable; push \"h\"; function2 - 2 0; push 7; Return; end; SetMember; Stop"
)");
  VizoLoadAnimation("first", "_level0");
  EXPECT_EQ(Update(), Log{});
  EXPECT_EQ(Call("_global.h"), "7");
  VizoLoadAnimation("other", "_level0");
  EXPECT_EQ(Update(), Log{"other"});
  ASSERT_EQ(host.freed, 1) << "the first movie's image was given back";
  EXPECT_EQ(Call("_global.h"), "undefined");
}

// The dictionary is interpreter state: code that defines none reads the last
// one defined, here level 1's. Once level 1 is unloaded and freed, that
// dictionary is gone for the frame code and for a function that took it when it
// was defined; their entries read undefined.
TEST_F(FreedMovieFunctionTest, ADictionaryOfAFreedMovieReadsUndefined) {
  Start(8);
  Add("dict", "movie ms 30\nframe\n  action asm \"dict \\\"kept text\\\"; Stop\"\n");
  Add("main", R"(movie ms 30
frame
  action asm "push \"main\"; Trace"
frame
  action asm "PushGlobalVariable; push \"g\"; function2 - 2 0; push lookup0; Return; end; SetMember; push 0 \"_global.g\"; CallFunction; Trace; push \"\" \"_level1\"; GetUrl2"
frame
  action asm "push lookup0; TypeOf; Trace; Stop"
)");
  VizoLoadAnimation("main", "_level0");
  VizoLoadAnimation("dict", "_level1");
  EXPECT_EQ(Update(), Log{"main"});
  EXPECT_EQ(Update(), Log{"kept text"});
  ASSERT_EQ(host.freed, 1) << "level 1's image was given back";
  EXPECT_EQ(Call("_global.g"), "undefined");
  EXPECT_EQ(Update(), Log{"undefined"});
}

}  // namespace
