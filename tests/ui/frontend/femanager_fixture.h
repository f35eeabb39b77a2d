// The front-end manager over a 2D scene of the graphics library, with the UI
// player it starts, and a tracing root movie: each root function the game
// calls appends "Name(arg,arg) " to the movie's log, which GetLog answers.
#pragma once

#include <string>
#include <vector>

#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/pack.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/qip.h"
#include "ui/player/VizoPlayer.h"

namespace fetest {

// A root function that logs its name and its arguments (up to five: a to e).
inline std::string TraceFunction(const std::string& name, int arguments) {
  static const char* const kNames[] = {"a", "b", "c", "d", "e"};
  std::string code = "function " + name;
  for (int i = 0; i < arguments && i < 5; ++i) code += std::string(" ") + kNames[i];
  // The escaped quotes survive into the action text because it sits inside a quoted string of the
  // movie source. "log" is pushed twice: GetVariable turns the upper one into the log so far, and
  // the lower one waits as the name for SetVariable.
  code += "; push \\\"log\\\" \\\"log\\\"; GetVariable; push \\\"" + name + "(\\\"; Add2; ";
  for (int i = 0; i < arguments && i < 5; ++i) {
    // A comma goes before each argument but the first, so two arguments 1 and 0 log as "Name(1,0)
    // ".
    if (i > 0) code += "push \\\",\\\"; Add2; ";
    code += std::string("push \\\"") + kNames[i] + "\\\"; GetVariable; Add2; ";
  }
  code += "push \\\") \\\"; Add2; SetVariable; end; ";
  return code;
}

// Further traced root functions: name and argument count.
using TracedFunctions = std::vector<std::pair<std::string, int>>;

inline std::vector<uint8_t> TracingRootArchive(const TracedFunctions& extra = {}) {
  // The log starts as an empty string, so the first traced call has something to append to.
  std::string actions = "push \\\"log\\\" \\\"\\\"; SetVariable; ";
  for (const char* f : {"OpenScreen", "ReplaceScreen", "OpenOverlay"}) actions += TraceFunction(f, 1);
  for (const char* f : {"CloseScreen", "CloseOverlay", "ClearScreenStack", "Multiplayer_EnableInput",
                        "Multiplayer_DisableInput", "GetCursorVisibilities"})
    actions += TraceFunction(f, 0);
  actions += TraceFunction("SetCursorVisibility", 2);
  for (const auto& [name, arguments] : extra) actions += TraceFunction(name, arguments);
  // GetLog adds nothing to the log, so reading it doesn't change what later checks see.
  actions += "function GetLog; push \\\"log\\\"; GetVariable; Return; end; Stop";
  brisko::tools::VizoPackSource source;
  source.movieText = "movie size 854 480 ms 30\nframe\n  action asm \"" + actions + "\"\n";
  std::string error;
  std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, "main", {}, &error);
  // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_FALSE(archive.empty()) << error;
  return archive;
}

class FEManagerTest : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    viewport_->EndView();
    // TearDown leaves the memory pools in place, so they are configured only when this one is not
    // there yet.
    if (MemMgr::PoolClass(MemMgr::VIZOFE_POOL) < 0) {
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  }
    Ren::SceneOptions o;
    o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
    o.mNear = 1.0f;
    o.mFar = 10.0f;
    o.mNumLayers = 3;
    scene_.Initialize(context_, o);
    FEManager::Init(&scene_);
    fe_ = FEManager::GetInstance();
    ASSERT_NE(fe_, nullptr);
    ASSERT_TRUE(Qip::IsInitialized());
  }
  // The manager goes first, as it was given the scene's address and its player runs the movies.
  // Only then are the scene and the archive bytes released. The static hooks are cleared so that
  // one test's lambdas don't reach the next.
  void TearDown() override {
    FEManager::Shutdown();
    FEManager::sSetNewGameState = nullptr;
    FEManager::sConsoleLanguageIndex = nullptr;
    FEManager::sOSLanguage = nullptr;
    scene_.UnInitialize();
    for (void* a : archives_) MemMgr::Free(a);
    archives_.clear();
    RenderTest::TearDown();
  }
  // The tracing root at level 0.
  void ShowTracingRoot(const TracedFunctions& extra = {}) {
    const std::vector<uint8_t> archive = TracingRootArchive(extra);
    // The movie needs bytes that outlast this function's local vector, so they are copied to the
    // pool and kept in archives_ until TearDown.
    auto* copy = static_cast<uint8_t*>(
        MemMgr::Alloc(static_cast<unsigned long>(archive.size()), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "root"));
    std::memcpy(copy, archive.data(), archive.size());
    archives_.push_back(copy);
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), "main",
                                                            &movie, &movieSize, &constants, &constantsSize);
    ASSERT_NE(level, nullptr);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "main"), nullptr);
    // One 30 ms frame runs the root's actions, which define the traced functions; before that
    // there is nothing for the game to call.
    Qip::Update(30);
    EXPECT_EQ(Log(), "");
  }
  // Returns everything logged since the root was attached, not just the latest calls, so a test
  // after the last call searches from the end. The buffer bounds the answer at 4096 bytes, and its
  // zero fill makes the result empty if nothing is written.
  static std::string Log() {
    char text[4096] = {};
    VizoCallFunction("GetLog", text, sizeof text, "_root", 0, nullptr);
    return text;
  }

  Ren::Scene scene_;
  FEManager* fe_ = nullptr;
  std::vector<void*> archives_;
};

}  // namespace fetest
