// Movie files through the loader: requested, handed to the host, resolved,
// linked once their imports are loaded, and unresolved when the last holder goes.
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoLinker.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoTarget.h"

using namespace brisko::tools;

namespace {

// The host's side of the loader, played by the test. The hooks in gVizoFuncs are plain functions
// with no test object to reach, so they go through gHost. A request arrives at LoadMovie and is
// logged; Answer then looks the name up in movies and hands a copy to loader, and FreeMovie takes
// the image back. The tests read the order of events from log and the player's messages from
// printed.
struct Host {
  std::map<std::string, VizoFiles> movies;
  std::vector<std::string> log;
  std::vector<uint8_t*> images;  // every image the host handed over and not yet freed
  std::string printed;
  VizoLoader* loader = nullptr;
  // When true, Answer runs inside LoadMovie, so the image arrives while the loader's Update is
  // still running. When false, the file waits in pending, with the host's reference, until the
  // test calls Answer itself.
  bool answerAtOnce = true;
  std::vector<VizoFile*> pending;
};
Host* gHost = nullptr;

// The copy comes from pAlloc because FreeMovie and FreeConstants give it back with pFree; the
// vector's own storage could not be handed over.
uint8_t* BankCopy(const std::vector<uint8_t>& v) {
  auto* p = static_cast<uint8_t*>(gVizoFuncs.pAlloc(uint32_t(v.size())));
  std::memcpy(p, v.data(), v.size());
  return p;
}

// A name that is not in movies is answered with a null image, which is how a test makes a load
// fail. Both ways end in one Release, so each pending file may be answered only once.
void Answer(VizoFile* file) {
  auto it = gHost->movies.find(file->mName.c_str());
  if (it == gHost->movies.end()) {
    VizoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
  } else {
    uint8_t* image = BankCopy(it->second.image);
    // Listed before the call, so that a free made from inside CompleteLoad finds its entry. Listed
    // afterwards, the image would be unknown to FreeMovie and TearDown would count it as never
    // given back.
    gHost->images.push_back(image);
    // The image is passed twice: first as the movie's data, last as the host data that FreeMovie
    // gets back and searches for.
    gHost->loader->CompleteLoad(file, image, uint32_t(it->second.image.size()), BankCopy(it->second.constants),
                                uint32_t(it->second.constants.size()), image);
  }
  VizoFile::Release(file);  // the host's reference
}

void LoadMovie(const char* name, VizoFile* file) {
  gHost->log.push_back(std::string("load ") + name);
  if (gHost->answerAtOnce) Answer(file);
  else gHost->pending.push_back(file);
}
// Only an image still in the list is logged and freed, so the number of "free movie" entries is
// the number of images given back. The return must follow the erase, which invalidates the
// iterator.
void FreeMovie(void* hostData) {
  auto* image = static_cast<uint8_t*>(hostData);
  for (auto it = gHost->images.begin(); it != gHost->images.end(); ++it) {
    if (*it != image) continue;
    gHost->log.push_back("free movie");
    gHost->images.erase(it);
    gVizoFuncs.pFree(image);
    return;
  }
}
void FreeConstants(void* constants) { gVizoFuncs.pFree(constants); }
void Print(const char* format, ...) {
  // A message longer than 255 characters is cut here, so a test can only search for text within
  // that length.
  char line[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  gHost->printed += line;
}
void Notify(VizoFile* file, void*) { gHost->log.push_back(std::string("linked ") + file->mName.c_str()); }

VizoFiles Assemble(const char* text) {
  VizoMovieSource m;
  std::string error;
  EXPECT_TRUE(VizoParseText(text, &m, &error)) << error;
  return VizoWrite(m);
}

class VizoLoaderTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Saved before any hook is replaced; TearDown puts the whole table back.
    saved = gVizoFuncs;
    gHost = &host;
    gVizoFuncs.pLoadMovie = LoadMovie;
    gVizoFuncs.pFreeMovie = FreeMovie;
    gVizoFuncs.pFreeConstantTable = FreeConstants;
    gVizoFuncs.pPrint = Print;
    loader = new VizoLoader();
    host.loader = loader;
    VizoLoader::spCurrent = loader;
    loader->mpNotify = Notify;
  }
  void TearDown() override {
    // The loader goes first, while gHost and the hooks still stand, because images it still holds
    // come back through FreeMovie. Only then can the check for an empty list mean anything.
    delete loader;
    EXPECT_TRUE(host.images.empty()) << "a movie was never given back to the host";
    EndFrame();
    gVizoFuncs = saved;
    gHost = nullptr;
    PlayerTest::TearDown();
  }
  Host host;
  VizoLoader* loader = nullptr;
  VizoUserFunctions saved;
};

TEST_F(VizoLoaderTest, FileNamesFoldCaseAndBackslashes) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"ui\\Menu", "UI/menu", true}, {"menu", "MENU", true}, {"menu", "menu2", false},
      {"a/b", "a\\b", true},         {"a_b", "a-b", false},  {"", "", true},
  };
  for (const auto& c : cases) {
    const VornStringC a(c.a), b(c.b);
    EXPECT_EQ(FileNameCompare(&a, &b), c.same) << c.a << " / " << c.b;
  }
  const VornStringC a("x");
  // A null name matches nothing.
  EXPECT_FALSE(FileNameCompare(&a, nullptr));
}

TEST_F(VizoLoaderTest, AnImportedMovieIsLinkedFirstInTheSameUpdate) {
  host.movies["main"] = Assemble("movie\nframe\ncharacter 1 shape\nimport \"lib\" \"Thing\" 2\n");
  host.movies["lib"] = Assemble("movie\nframe\ncharacter 1 shape\nexport \"Thing\" 1\n");
  VizoSharedPtr<VizoFile> main = loader->Load(VornStringC("main"));
  EXPECT_EQ(loader->Load(VornStringC("MAIN")).get(), main.get()) << "one file for one name";
  EXPECT_EQ(main->mState, VizoFile::kRequested);
  EXPECT_TRUE(host.log.empty()) << "nothing goes to the host before the update";
  // One Update does it all because the host answers at once: main arrives, its import asks for
  // lib, lib arrives, and lib is linked before main, which needs lib's character.
  loader->Update();
  EXPECT_EQ(host.log, (std::vector<std::string>{"load main", "load lib", "linked lib", "linked main"}));
  EXPECT_EQ(main->mState, VizoFile::kLinked);
  EXPECT_TRUE(loader->AllImportsAvailable(main.get()));
  VizoFile* lib = loader->IsLoaded(VornStringC("lib"));
  ASSERT_NE(lib, nullptr);
  // The import claims index 2 in main's own character table. After linking, that entry holds the
  // same value as lib's entry 1, the one exported as "Thing".
  const auto* table = vizo_image::At<be_u32>(main->mpRoot->characters);
  EXPECT_EQ(table[2].get(), vizo_image::At<be_u32>(lib->mpRoot->characters)[1].get());

  VizoSharedPtr<VizoFile> all[4];
  // With room for one, the result is 1 although two files are loaded: it counts the entries
  // written, not the files present.
  EXPECT_EQ(loader->GetFileVector(all, 1), 1);
  EXPECT_EQ(all[0].get(), lib) << "newest first";
  EXPECT_EQ(loader->GetFileVector(all, 4), 2);
  // These pointers hold references to both files; left set, they would keep the images alive when
  // main is dropped below.
  for (auto& p : all) p = VizoSharedPtr<VizoFile>();

  // The main movie holds the library through its import; both go with it.
  host.log.clear();
  main = VizoSharedPtr<VizoFile>();
  EXPECT_EQ(host.log, (std::vector<std::string>{"free movie", "free movie"}));
  EXPECT_EQ(loader->findFile(VornStringC("lib")), nullptr);
}

TEST_F(VizoLoaderTest, AMovieWaitsForItsImportUntilTheHostAnswers) {
  host.answerAtOnce = false;
  host.movies["main"] = Assemble("movie\nimport \"lib\" \"Thing\" 1\n");
  host.movies["lib"] = Assemble("movie\ncharacter 1 shape\nexport \"Thing\" 1\n");
  VizoSharedPtr<VizoFile> main = loader->Load(VornStringC("main"));
  loader->Update();
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(main->mState, VizoFile::kLoading);
  Answer(host.pending[0]);
  EXPECT_EQ(main->mState, VizoFile::kResolved) << "linking waits for the next update";
  // This update finds main resolved but lib not loaded, so it only sends the request for lib. The
  // pending list was not cleared, which is why lib is entry 1.
  loader->Update();
  EXPECT_EQ(main->mState, VizoFile::kResolved);
  ASSERT_EQ(host.pending.size(), 2u);
  Answer(host.pending[1]);
  loader->Update();
  EXPECT_EQ(main->mState, VizoFile::kLinked);
  EXPECT_EQ(host.log.back(), "linked main");
}

// Two ways to fail: "bad" gets an image that is refused and given back, "none" gets a null image
// from Answer. Neither file leaves kLoading.
TEST_F(VizoLoaderTest, ARefusedOrMissingImageLeavesTheFileWaiting) {
  VizoFiles bad = Assemble("movie\n");
  bad.image.resize(20);  // the root record is cut off
  host.movies["bad"] = bad;
  VizoSharedPtr<VizoFile> file = loader->Load(VornStringC("bad"));
  VizoSharedPtr<VizoFile> none = loader->Load(VornStringC("none"));
  loader->Update();
  EXPECT_EQ(file->mState, VizoFile::kLoading);
  EXPECT_EQ(none->mState, VizoFile::kLoading);
  EXPECT_NE(host.printed.find("movie image refused"), std::string::npos);
  EXPECT_NE(host.printed.find("movie 'bad' could not be used"), std::string::npos);
  // This holds only if "none" was requested before the image of "bad" came back, since a later
  // request would end the log instead.
  EXPECT_EQ(host.log.back(), "free movie");
}

TEST_F(VizoLoaderTest, AnImportCycleIsReportedOnce) {
  host.movies["a"] = Assemble("movie\nimport \"b\" \"B\" 1\nexport \"A\" 0\n");
  host.movies["b"] = Assemble("movie\nimport \"a\" \"A\" 1\nexport \"B\" 0\n");
  {
    VizoSharedPtr<VizoFile> a = loader->Load(VornStringC("a"));
    loader->Update();
    // The second update gives the message a chance to appear again; the search from at + 1 below
    // would find the repeat.
    loader->Update();
    EXPECT_EQ(a->mState, VizoFile::kResolved);
    const std::string line = "movie 'a' waits for itself through its imports";
    const size_t at = host.printed.find(line);
    ASSERT_NE(at, std::string::npos) << host.printed;
    EXPECT_EQ(host.printed.find(line, at + 1), std::string::npos);
  }
  // The two hold each other; cancelling one gives both images back.
  host.log.clear();
  // The pointer a is gone by now, yet neither image was freed at the end of the block: both
  // entries are logged after the clear.
  loader->CancelPreloadedAnimation(VornStringC("a"));
  EXPECT_EQ(loader->findFile(VornStringC("b")), nullptr);
  EXPECT_EQ(host.log, (std::vector<std::string>{"free movie", "free movie"}));
}

}  // namespace

// --- the linker ---

namespace {
// Stands in for the real attach: it only logs, and the target's clip stays as it was.
void Attach(VizoFile* file, VizoValue* target, void*) {
  VornStringC name;
  target->toString(name);
  gHost->log.push_back(std::string("attach ") + file->mName.c_str() + " to " + name.c_str());
}
void Unload(VizoValue* target, void*) {
  VornStringC name;
  target->toString(name);
  gHost->log.push_back(std::string("unload ") + name.c_str());
}
void Attached(const char* movie, const char* target) {
  gHost->log.push_back(std::string("attached ") + movie + " " + target);
}
}  // namespace

TEST_F(VizoLoaderTest, OneFileServesTwoLevelsInOneLinkerUpdate) {
  host.movies["menu"] = Assemble("movie\nframe\n");
  gVizoFuncs.pMovieAttached = Attached;
  VizoLinker linker(loader);
  linker.mpAttach = Attach;
  linker.Load(VornStringC("menu"), VornStringC("_level0"));
  linker.Load(VornStringC("menu"), VornStringC("_level1"));
  EXPECT_EQ(linker.GetRequestCount(), 2);
  // Both requests share one file, so the host sees a single "load menu" for two attaches. The
  // newer request, for _level1, is served first.
  EXPECT_EQ(linker.RequestedFile(_VizoGetAnimationAtLevel(0)), linker.RequestedFile(_VizoGetAnimationAtLevel(1)));
  linker.Update();
  EXPECT_EQ(host.log, (std::vector<std::string>{"load menu", "attach menu to _level1", "attached menu _level1",
                                                "attach menu to _level0", "attached menu _level0"}));
  EXPECT_TRUE(linker.IsDone(_VizoGetAnimationAtLevel(0)));
  // A newer request for a target replaces the older one; an empty name unloads
  // a target that shows something (the stand-in attach left both levels empty).
  linker.mpUnload = Unload;
  // Marks the level as showing a movie, so that the empty name below queues an unload instead of
  // being dropped.
  _VizoGetAnimationAtLevel(1)->SetInstanceKind(VizoCharacterInst::kMovie);
  linker.Load(VornStringC(""), VornStringC("_level1"));
  // The count runs 2, 2, 1, 0: the unload takes the place of _level1's finished request, leaves
  // once it has run, and _level0's request goes when its empty name is given.
  EXPECT_EQ(linker.GetRequestCount(), 2);
  EXPECT_EQ(_VizoGetAnimationAtLevel(1)->GetLoadState(), VizoCIH::kLoadWaiting);
  host.log.clear();
  linker.Update();
  EXPECT_EQ(host.log, (std::vector<std::string>{"unload _level1"}));
  EXPECT_EQ(linker.GetRequestCount(), 1);
  // An empty level has nothing to unload: its request goes and nothing waits.
  linker.Load(VornStringC(""), VornStringC("_level0"));
  EXPECT_EQ(linker.GetRequestCount(), 0);
  EXPECT_EQ(_VizoGetAnimationAtLevel(0)->GetLoadState(), VizoCIH::kLoadNormal);
  host.log.clear();
  linker.Update();
  EXPECT_EQ(host.log, std::vector<std::string>{});
}

TEST_F(VizoLoaderTest, AnImportingMovieIsAttachedInTheUpdateItsImportLinks) {
  host.movies["main"] = Assemble("movie\nframe\ncharacter 1 shape\nimport \"lib\" \"Thing\" 2\n");
  host.movies["lib"] = Assemble("movie\nframe\ncharacter 1 shape\nexport \"Thing\" 1\n");
  host.answerAtOnce = false;
  VizoLinker linker(loader);
  linker.mpAttach = Attach;
  linker.Load(VornStringC("main"), VornStringC("_level0"));
  // The first update only hands main to the host. The second finds it resolved and requests lib,
  // and the third links both and attaches main at once.
  linker.Update();
  ASSERT_EQ(host.pending.size(), 1u);
  Answer(host.pending[0]);
  // Cleared after each answer, so the next request is entry 0 again and no file is answered twice.
  host.pending.clear();
  linker.Update();  // main is resolved and asks for lib; nothing is attached yet
  EXPECT_EQ(host.log, (std::vector<std::string>{"load main", "load lib"}));
  EXPECT_FALSE(linker.IsDone(_VizoGetAnimationAtLevel(0)));
  ASSERT_EQ(host.pending.size(), 1u);
  Answer(host.pending[0]);
  host.pending.clear();
  linker.Update();
  EXPECT_EQ(host.log.back(), "attach main to _level0");
  EXPECT_TRUE(linker.IsDone(_VizoGetAnimationAtLevel(0)));
}

TEST_F(VizoLoaderTest, TargetsTakeTheirSizesAndLoadThroughTheirLinker) {
  VizoInitParmsT p;
  // Only these two limits are set; listeners, left alone, must still come out at its default of
  // 64.
  p.limits[VizoInitParmsT::kIntervalTimers] = 7;
  p.limits[VizoInitParmsT::kActionQueueEntries] = 9;
  {
    const VizoTarget defaults(nullptr);
    EXPECT_EQ(defaults.GetParams().buttonSet, 512u);
    EXPECT_EQ(defaults.GetParams().intervalTimers, 64u);
  }
  auto* target = new VizoTarget(&p);
  EXPECT_EQ(target->GetParams().intervalTimers, 7u);
  EXPECT_EQ(target->GetParams().actionQueue, 9u);
  EXPECT_EQ(target->GetParams().listeners, 64u);
  VizoTarget::SetTarget(target);
  // Answer must deliver to the loader that made the request, which here is the target's own and
  // not the fixture's.
  host.loader = &target->GetLoader();
  host.movies["menu"] = Assemble("movie\nframe\n");
  target->GetLinker().mpAttach = Attach;
  // The request reaches the host as "menu", without the extension, and that is the key it is found
  // under in movies. No target is passed, so the current one set above serves it.
  VizoLoadAnimation("menu.SWF", "_level0");
  target->GetLinker().Update();
  EXPECT_EQ(host.log, (std::vector<std::string>{"load menu", "attach menu to _level0"}));
  delete target;
  // The fixture's loader becomes current again, and host.loader no longer points at the one that
  // belonged to the deleted target.
  VizoLoader::spCurrent = loader;
  host.loader = loader;
}
