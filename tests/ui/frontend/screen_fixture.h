// The front-end manager in world mode over the tracing root, with a world
// manager whose running minigame is a test game of a chosen code: it counts
// what the HUD and the screens around it tell it.
#pragma once

#include <string>

#include "tests/ui/frontend/femanager_fixture.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/qipstate.h"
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
};

}  // namespace fetest
