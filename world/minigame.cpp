/*
 * Carries a minigame through its common stages: setup of camera and controls, the pre-game, pause
 * and post-game screens, result recording and teardown. The screens go through WorldHud, whose
 * handlers are set up before a screen opens; mPreGameScreenOpen, mPaused and mPauseMenuOpen
 * remember what is up. UnInitialize hands the controls back and closes a pre-game screen that is
 * still open. The BuildPlacement helpers turn results into places counted from 0, the form
 * RecordMultiplayerResults reads from PostGameInfo. Effects on the walkable world are skipped when
 * there is none.
 */
#include "world/minigame.h"

#include "audio/game/Audio.h"
#include "core/multiplayermode.h"
#include "engine/cameras/cameramanager.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/worldhud.h"

namespace {

constexpr int kPreGameFadeOutMs = 400;
constexpr int kPauseSound = 12;

BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

void KeepInterfaceRunning() { WorldHud::Get().KeepInterfaceRunning(); }

bool MultiplayerActive() { return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive(); }

}  // namespace

Minigame::Minigame(Ren::Scene* scene) : mScene(scene), mCode("NONE") {}

Minigame::~Minigame() { mActive = false; }

void Minigame::Initialize(const World* world) {
  // Without a world the manager pointers keep their earlier values and the rest of the setup still
  // runs.
  if (world != nullptr) {
    mAreaManager = world->mAreaManager;
    mSpawnManager = world->mSpawnManager;
    mCharacterManager = world->mCharacterManager;
    mPhysicsManager = world->mPhysicsManager;
  }
  Initialize();
}

void Minigame::Initialize() {
  if (CameraManager* cameras = CameraManager::Get()) cameras->ReInitialize(static_cast<CameraType>(mCameraType), 0);
  ReInitializeControllers(mControlType);
  mActive = true;
  mPauseMenuOpen = false;
}

void Minigame::UnInitialize() {
  // A game ended before its play (a cheat, a quit) takes its pre-game screen
  // with it, or the screen would stay over the world.
  if (mPreGameScreenOpen) {
    WorldHud::Get().ClearPreGameHandlers();
    WorldHud::Get().CloseVizoScreen();
    mPreGameScreenOpen = false;
  }
  ReInitializeControllers(0);  // back to the world's action map
  mPauseMenuOpen = false;
  mActive = false;
}

void Minigame::ReInitializeControllers(int controlType) {
  for (int player = 0; player < 4; ++player)
    if (Controller* c = Controller::Get(player)) c->ReInitialize(static_cast<ControlType>(controlType));
}

int Minigame::Update(int ms) {
  // The delay stands still while paused; it may end below 0, which OpenPauseMenu treats like 0.
  if (!mPaused && mPauseReopenDelay > 0) mPauseReopenDelay -= ms;
  return World::Update(ms);
}

int Minigame::GetArrayIndexFromDiffLevel(Enums::MiniGameDifficultyLevel d) const {
  return d >= Enums::DIFFICULTY_EASY && d <= Enums::DIFFICULTY_EXPERT ? static_cast<int>(d) : 0;
}

// Only marks the game for teardown; closing the menu first unpauses it and the sound.
void Minigame::OnPauseQuit() {
  ClosePauseMenu();
  if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
}

void Minigame::OpenPreGameScreen(Enums::MinigameType type) {
  KeepInterfaceRunning();
  PreGameInfo info;
  info.mScreenType = 0;
  info.mMultiplayer = mTeams.mNumPlayers > 1 ? 1 : 0;
  info.mDareType = mDareType;
  WorldHud::Get().SetupPreGameHandlers(type, 0, info);
  WorldHud::Get().OpenVizoScreen("PreGameInstructions");
  mPreGameScreenOpen = true;
  if (BriskoWorld* world = Walkable()) world->EnableFadeOutEffectRenders(true, false);
}

void Minigame::ClosePreGameScreen(bool closeScreen) {
  WorldHud::Get().ClearPreGameHandlers();
  // With the flag down, a later UnInitialize does not close the screen a second time.
  mPreGameScreenOpen = false;
  if (closeScreen)
    WorldHud::Get().CloseVizoScreen();
  if (BriskoWorld* world = Walkable()) {
    world->StartMinigameFadeOutEffect(kPreGameFadeOutMs);
    world->EnableFadeOutEffectRenders(false, true);
  }
  mPlayRequested = false;
}

void Minigame::OpenPostGameScreen(Enums::MinigameType type, PostGameInfo* info) {
  // Recording comes first because it fills in the replay and dare fields of the info the handlers
  // receive.
  if (info != nullptr) RecordMultiplayerResults(type, *info);
  WorldHud::Get().SetupPostGameHandlers(type, info);
  WorldHud::Get().OpenVizoScreen("PostGame");
}

void Minigame::RecordMultiplayerResults(Enums::MinigameType type, PostGameInfo& info) {
  KeepInterfaceRunning();
  MultiplayerMode* series = MultiplayerMode::mInstance;
  if (MultiplayerActive()) {
    info.mReplayAllowed = 1;
    info.mDareType = Enums::DARE_NONE;
  } else {
    info.mDareType = mDareType;
  }
  // A solo game leaves here with nothing added to a series, but its info is already filled in.
  if (mTeams.mNumPlayers <= 1 || series == nullptr) return;
  const int w = info.mWinner;
  switch (type) {
    case Enums::MINIGAME_TETHERBALL:
    case Enums::MINIGAME_WALLBALL:
      if (series->IsPointSeries()) series->AddRoundResults(w == 0 ? 50 : 0, w == 1 ? 50 : 0, -1, -1);
      if (w == 0)
        series->SetLastPlacement(0, 1, -1, -1);
      else
        series->SetLastPlacement(1, 0, -1, -1);
      series->AddWinResults(w, -1);
      break;
    case Enums::MINIGAME_DODGEBALL:
    case Enums::MINIGAME_FOOTIE: {
      int winners[2] = {-1, -1};
      int numWinners = 0;
      int points[4] = {0, 0, 0, 0};
      // Any other winner credits nobody: points stay 0 and both winner entries -1, yet the
      // placements are still stored.
      if (w == 0 || w == 1) {
        const Teams& teams = series->GetTeams();
        for (int s = 0; s < Teams::kTeamSize; ++s) {
          const int control = teams.Member(w, s).mControl;
          if (control < Teams::CONTROL_HUMAN1 || control > Teams::CONTROL_HUMAN4) continue;
          // Team members are credited by who controls them: CONTROL_HUMAN1 is player 0, and
          // members outside the human range were skipped above.
          const int player = control - Teams::CONTROL_HUMAN1;
          // The guard bounds winners; human members past the second still get their points.
          if (numWinners < 2) winners[numWinners] = player;
          ++numWinners;
          points[player] = 50;
        }
      }
      series->SetLastPlacement(info.mPlacements[0], info.mPlacements[1], info.mPlacements[2], info.mPlacements[3]);
      series->AddWinResults(winners[0], winners[1]);
      if (series->IsPointSeries()) series->AddRoundResults(points[0], points[1], points[2], points[3]);
      break;
    }
    case Enums::MINIGAME_DARTSHOOTOUT:
    case Enums::MINIGAME_RCCARS:
    case Enums::MINIGAME_PAPERAIRPLANES: {
      static constexpr int kPlacePoints[3] = {50, 25, 10};
      int points[4] = {0, 0, 0, 0};
      int winner = -1;
      const int n = series->GetNumPlayers();
      for (int i = 0; i < n; ++i) {
        // Places count from 0: 2, 0, 1 makes player 1 the winner with points 10, 50, 25. A fourth
        // place earns 0. GetNumPlayers must stay within the four entries of points.
        const int place = info.mPlacements[i];
        if (place == 0) winner = i;
        if (place >= 0 && place < 3) points[i] = kPlacePoints[place];
      }
      series->SetLastPlacement(info.mPlacements[0], info.mPlacements[1], info.mPlacements[2], info.mPlacements[3]);
      series->AddWinResults(winner, -1);
      if (series->IsPointSeries()) series->AddRoundResults(points[0], points[1], points[2], points[3]);
      break;
    }
    default:
      break;
  }
}

void Minigame::ClosePostGameScreen(bool closeScreen) {
  WorldHud::Get().ClearPostGameHandlers();
  if (closeScreen)
    WorldHud::Get().CloseVizoScreen();
  mPostGameChoice = -1;
}

void Minigame::OpenPauseMenu(Enums::MinigameType type, int player) {
  // Refuses a second menu over an open one, and a reopening until Update has run down the delay
  // set by ClosePauseMenu.
  if (mPauseMenuOpen || mPauseReopenDelay > 0) return;
  mPauseMenuOpen = true;
  mPaused = true;
  PreGameInfo info;
  info.mScreenType = 1;
  info.mControllingPlayer = player;
  info.mMultiplayer = mTeams.mNumPlayers > 1 ? 1 : 0;
  info.mDareType = mDareType;
  WorldHud::Get().SetupPreGameHandlers(type, 0, info);
  KeepInterfaceRunning();
  WorldHud::Get().OpenVizoOverlay("PreGameInstructions");
  Audio* audio = Audio::Instance();
  audio->PlaySFX(AUDIOKRENTFEHUDSFX(kPauseSound), 0, 100);
  audio->Pause(Audio::PAUSE_KEEP_MUSIC);
}

void Minigame::ClosePauseMenu() {
  mPaused = false;
  WorldHud::Get().CloseVizoOverlay();
  Audio::Instance()->UnPause();
  mPauseMenuOpen = false;
  mPauseReopenDelay = kPauseReopenDelayMs;
}

void Minigame::BuildPlacementList1vs1(int winner, int* places) {
  // A winner other than 0 counts as player 1: winner 1 gives places {1, 0}.
  places[winner == 0 ? 0 : 1] = 0;
  places[winner == 0 ? 1 : 0] = 1;
}

void Minigame::BuildPlacementListFFA(int count, const int* scores, int* places, bool higherWins) {
  // Players beyond the limit are not ranked and their entries in places stay untouched.
  if (count > kMaxRankedPlayers) count = kMaxRankedPlayers;
  PlayerScoreRec recs[kMaxRankedPlayers];
  for (int i = 0; i < count; ++i) recs[i] = {i, scores[i]};
  for (int i = 0; i < count; ++i)
    for (int j = count - 1; j > i; --j) {
      // The strict comparison never swaps equals, so ties fall to the lower player index and no
      // place is shared: scores 5, 9, 5 with higherWins give places 1, 0, 2.
      const bool swap = higherWins ? recs[j].mScore > recs[j - 1].mScore : recs[j].mScore < recs[j - 1].mScore;
      if (swap) {
        const PlayerScoreRec t = recs[j];
        recs[j] = recs[j - 1];
        recs[j - 1] = t;
      }
    }
  for (int k = 0; k < count; ++k) places[recs[k].mPlayer] = k;
}

void Minigame::BuildPlacementListTeamVsTeam(int winningTeam, const int* teamSizes, const int (*members)[4],
                                            int* places) {
  // Any winningTeam other than 0 puts team 1 first. With teams {0, 2} and {1, 3} and team 1
  // winning, places becomes {2, 0, 3, 1}.
  const int teamsInOrder[2] = {winningTeam == 0 ? 0 : 1, winningTeam == 0 ? 1 : 0};
  int place = 0;
  for (int team : teamsInOrder) {
    const int size = teamSizes[team] < 0 ? 0 : (teamSizes[team] > 4 ? 4 : teamSizes[team]);
    for (int s = 0; s < size; ++s) {
      const int player = members[team][s];
      if (player >= 0 && player < 4) places[player] = place;
      // A member outside 0 to 3 still uses up its place, so those after it rank one lower.
      ++place;
    }
  }
}

void Minigame::SetArea(Enums::AreaType area) {
  if (BriskoWorld* world = Walkable()) world->SetMinigameArea(area);
}

void Minigame::RestoreArea() {
  if (BriskoWorld* world = Walkable()) world->RestoreMinigameArea();
}
