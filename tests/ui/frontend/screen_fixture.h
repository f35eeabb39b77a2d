// The front-end manager in world mode over the tracing root, with a world
// manager whose running minigame is a test game of a chosen code: it counts
// what the HUD and the screens around it tell it.
#pragma once

#include <string>
#include <vector>

#include "tests/ui/frontend/femanager_fixture.h"
#include "tests/ui/frontend/panel_fixture.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/qip.h"
#include "ui/frontend/qipstate.h"
#include "ui/player/VizoFrameCycle.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

namespace fetest {

class ScreenTestGame : public Minigame {
 public:
  ScreenTestGame() : Minigame(nullptr) {}
  void ResetMiniGame() override {}
  void OnHudLoadComplete() override { ++hudLoads; }
  void OnGameStartAnimComplete() override { ++startAnims; }
  int GetNumHuds() const override { return numHuds; }
  int GetMaxJuggleHits() const override { return maxJuggleHits; }
  bool IsSaveDare() const override { return saveDare; }
  void OnPlaneSelected(int plane) override { selectedPlane = plane; }
  void OnPauseMenuLoaded() override { pause += "loaded "; }
  void OnPauseContinue() override { pause += "continue "; }
  void OnPauseQuit() override { pause += "quit "; }
  void OnPauseReset() override { pause += "reset "; }

  int hudLoads = 0;
  int startAnims = 0;
  int numHuds = 0;
  int maxJuggleHits = 4;
  bool saveDare = false;
  int selectedPlane = -1;
  std::string pause;
};

class ScreenTest : public FEManagerTest {
 protected:
  void SetUp() override {
    FEManagerTest::SetUp();
    fe_->SetState(FEManager::kModeWorld);
    WorldMan::Create();
  }
  void TearDown() override {
    WorldMan::Destroy();
    FEManagerTest::TearDown();
  }
  // A running test game with the code ("TBLL", "FOOT", ...); the world
  // manager owns it.
  ScreenTestGame* Run(const char* code) {
    auto* game = new ScreenTestGame;
    game->mCode = MGID(code);
    delete gWorld->mActiveMinigame;
    gWorld->mActiveMinigame = game;
    gWorld->mMinigameRunning = true;
    return game;
  }
  // The reply text, or "(none)" when no handler took the request.
  static std::string Ask(const char* request) {
    Qip::CmdComposer reply(64, 64);
    const char* text = Qip::gLayer.broker->LoadVariables(request, reply);
    if (text == nullptr) return "(none)";
    return reply.ReleaseBuffer();
  }
  static bool Send(const char* command) { return Qip::gLayer.broker->FSCommand(command); }
  // A screen of the test disc (tests/disc/fe/screens/PATH.txt with its
  // shapes) at level 0 in place of the root, its first frame run.
  void ShowDiscScreen(const std::string& path, const char* base) {
    brisko::tools::VizoPackSource source;
    source.movieText = paneltest::SourceText("tests/disc/fe/screens/" + path + ".txt");
    std::string error;
    ASSERT_TRUE(brisko::tools::VizoParsePackText(paneltest::SourceText("tests/disc/fe/screens/" + path + "_shapes.txt"),
                                                 &source, &error))
        << error;
    const std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, base, {}, &error);
    ASSERT_FALSE(archive.empty()) << error;
    auto* copy = static_cast<uint8_t*>(MemMgr::Alloc(static_cast<unsigned long>(archive.size()), MemMgr::CHAR_POOL,
                                                     MemMgr::ALLOC_BOTTOM, 32, 0, "screen"));
    std::memcpy(copy, archive.data(), archive.size());
    archives_.push_back(copy);
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), base, &movie,
                                                            &movieSize, &constants, &constantsSize);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, base), nullptr);
    Qip::Update(30);
  }
  // The picture of the 160 x 128 window whose top left corner is the stage's
  // unit (x, y), drawn through the front end's own view.
  std::vector<uint8_t> Window(int x, int y) {
    VornGL::ViewPort* view = scene_.GetViewPort(0);
    view->SetOrthographicScreenSpace(1.0f, 10.0f);
    view->SetViewMatrix(MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(-x), float(-y), -5, 1}}});
    view->BeginView();
    view->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
    Qip::Render(false);
    view->EndView();
    return Shot();
  }
  // A screen's choice bar, seen at a unit inside it before and after one
  // right on the pad, over the colour it leaves behind.
  struct BarCase {
    const char* path;
    const char* base;
    int firstX, firstY, nextX, nextY;
    uint32_t under;
  };
  void CheckBarMoves(const BarCase& s, uint32_t bar) {
    SCOPED_TRACE(s.base);
    ShowDiscScreen(s.path, s.base);
    const auto at = [this](int x, int y) { return PixelRGB(Window(x - 10, y - 10), 10, 10); };
    EXPECT_EQ(at(s.firstX, s.firstY), bar) << "first place";
    EXPECT_EQ(at(s.nextX, s.nextY), s.under) << "not yet at the next";
    Key(2);
    EXPECT_EQ(at(s.firstX, s.firstY), s.under) << "gone from the first place";
    EXPECT_EQ(at(s.nextX, s.nextY), bar) << "at the next";
  }
  // A key of controller 0's pad (120 is A, 1 left, 2 right) pressed and let
  // go, each in a frame of its own.
  static void Key(int code) {
    VizoAddToInputQueue(code, 0, 2);
    Qip::Update(30);
    VizoAddToInputQueue(code, 1, 2);
    Qip::Update(30);
  }
};

}  // namespace fetest
