// The game with a test minigame in place of tetherball (type 2): it opens the
// pre-game screen, and once play is pressed loads the HUD template and drives
// it with the minigame HUD calls (a timer counting the seconds played, two
// scores, two meters, a lap counter); PLUS opens the pause overlay; after six
// seconds of play it ends with a filled post-game record, and the post-game
// screen's done button hands the player back to the world. The profile is
// not told of the win, so no reward sticker book (a screen the test disc
// lacks) comes up after it. Back in the world, the program shows the world
// HUD's press-A prompt once through the world's display, as the test disc's
// world has nothing that offers one near the talker. It prints a line
// whenever its state changes, so a headless run shows what its script did.
#include <cstdio>
#include <cstring>

#include "core/Main.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/systask.h"
#include "input/controller.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/minigame.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

namespace {

constexpr int kPlayMs = 6000;
constexpr uint16_t kPlus = 1 << BTN_PLUS;

bool gGameEnded = false;
bool gPromptShown = false;

// Once the game is over and the world HUD is up again, its press-A prompt.
int ShowPrompt(int, int) {
  if (!gGameEnded || gPromptShown || gWorld == nullptr || gWorld->GetActiveMinigame() != nullptr) return 0;
  const FEManager* fe = FEManager::GetInstance();
  const char* top = fe != nullptr ? fe->GetTopScreen() : nullptr;
  if (top == nullptr || std::strcmp(top, "WorldHud") != 0 || !WorldHud::Get().IsWorldHudLoaded()) return 0;
  WorldHud::Get().PressA_SetVisible(1);
  gPromptShown = true;
  std::printf("fegame: press-A prompt\n");
  return 0;
}

void OnStep(const char* step) {
  if (std::strcmp(step, "screenshots") == 0) SYNCTASK_add(&ShowPrompt, -1, 0);
}

class ScenarioMinigame : public Minigame {
 public:
  explicit ScenarioMinigame(Ren::Scene* scene) : Minigame(scene) { mCode = MGID("TBLL"); }

  void Initialize(const World* world) override {
    Minigame::Initialize(world);
    OpenPreGameScreen(Enums::MINIGAME_TETHERBALL);
    Enter(MGSTATE_PREGAME, "pre-game");
  }
  void ResetMiniGame() override { mPlayedMs = 0; }
  void OnHudLoadComplete() override {
    mHudLoaded = true;
    MinigameHud& hud = MinigameHud::Get();
    hud.Timer_SetVisible(1);
    hud.Scoreboard_SetVisible(1, 0, 0, 0);
    hud.MegaMeter_SetVisible(0, 1);
    hud.MegaMeter_SetVisible(1, 1);
    hud.LapCounter_SetVisible(0, 1);
    std::printf("fegame: hud loaded\n");
  }
  void OnPauseMenuLoaded() override { std::printf("fegame: pause overlay loaded\n"); }
  void OnPauseContinue() override {
    Minigame::OnPauseContinue();
    std::printf("fegame: continue\n");
  }

  int Update(int ms) override {
    int result = 1;
    const Controller* pad = Controller::Get(0);
    const uint16_t held = pad != nullptr ? pad->mHeldButtons : 0;
    const bool plus = (held & kPlus) != 0 && (mHeld & kPlus) == 0;
    mHeld = held;
    switch (mGameState) {
      case MGSTATE_PREGAME:
        if (!mPlayRequested) break;
        ClosePreGameScreen(true);
        WorldHud::Get().KeepInterfaceRunning();
        MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
        WorldHud::Get().OpenVizoScreen("HudTemplate");
        Enter(MGSTATE_GAME, "play");
        break;
      case MGSTATE_GAME:
        if (!mHudLoaded) break;
        if (plus && !mPaused) {
          OpenPauseMenu(Enums::MINIGAME_TETHERBALL, 0);
          if (mPaused) std::printf("fegame: paused\n");
        }
        if (!mPaused) mPlayedMs += ms;
        ShowHud();
        if (mPlayedMs >= kPlayMs) End();
        break;
      case MGSTATE_POSTGAME:
        if (mPostGameChoice != 1) break;
        ClosePostGameScreen(true);
        MinigameHud::Get().ClearMinigameHandlers();
        WorldHud::Get().CloseVizoScreen();
        if (BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr) world->StartMinigameFadeInEffect(-1);
        Enter(MGSTATE_WAIT_FOR_TEARDOWN, "done");
        gGameEnded = true;
        break;
      case MGSTATE_WAIT_FOR_TEARDOWN: {
        const BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
        if (world == nullptr || world->IsMinigameFadeEffectComplete()) result = WorldMan::kEnded;
        break;
      }
      default: break;
    }
    Minigame::Update(ms);
    return result;
  }

 private:
  void Enter(int state, const char* what) {
    mGameState = state;
    std::printf("fegame: %s\n", what);
    std::fflush(stdout);
  }
  // The template's per-frame calls: the seconds played, the scores (a point
  // a second for the player, one every two for the other side), the meters
  // (a sixth a second) and the lap.
  void ShowHud() {
    MinigameHud& hud = MinigameHud::Get();
    const int seconds = mPlayedMs / 1000;
    hud.Timer_SetValue(0, seconds / 60, seconds % 60);
    hud.Scoreboard_Update(0, seconds);
    hud.Scoreboard_Update(1, seconds / 2);
    hud.MegaMeter_SetValue(0, mPlayedMs * 100 / kPlayMs);
    hud.MegaMeter_SetValue(1, 50);
    hud.LapCounter_SetValue(0, u"1/3");
  }
  void End() {
    mRecord = PostGameInfo{};
    mRecord.mPlayerCount = 1;
    mRecord.mCharacterCount = 2;
    mRecord.mWinner = 0;
    mRecord.mPlacements[0] = 0;
    mRecord.mPlacements[1] = 1;
    mRecord.mPlacements[2] = mRecord.mPlacements[3] = -1;
    mRecord.mStatCount = 3;
    mRecord.mStats[0][0] = 75;
    mRecord.mStats[0][1] = 4;
    mRecord.mStats[0][2] = 2;
    mRecord.mScores[0] = 1200;
    mRecord.mScores[1] = 800;
    OpenPostGameScreen(Enums::MINIGAME_TETHERBALL, &mRecord);
    Enter(MGSTATE_POSTGAME, "post-game");
  }

  PostGameInfo mRecord;
  int mPlayedMs = 0;
  bool mHudLoaded = false;
  uint16_t mHeld = 0;
};

Minigame* MakeScenarioMinigame(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) ScenarioMinigame(scene3d);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_TETHERBALL, &MakeScenarioMinigame);
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
