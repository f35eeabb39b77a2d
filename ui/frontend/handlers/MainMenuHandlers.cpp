/*
 * Turns the player's main-menu choice into a front-end flow change, a quick-play setup or a
 * full-screen trailer. The choice arrives as a command, is checked and remembered, and is then
 * acted on. The trailer silences the music when it starts, and MainMenu_OnCrossSellVideoComplete
 * brings the music back and tells the root movie.
 */
#include "ui/frontend/handlers/MainMenuHandlers.h"

#include <cstdio>

#include "audio/game/Audio.h"
#include "core/ProductCode.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "movie/bkmovieplayer.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/handlers/RootCall.h"

MainMenuHandlers* MainMenuHandlers::mInstance = nullptr;

namespace {

enum : int32_t { kOnSelect = 0, kTitleOnNextScreen = 1 };

constexpr HandlerVerbs::Verb kFSVerbs[] = {{"MainMenu_OnSelect", kOnSelect}, {"Title_OnNextScreen", kTitleOnNextScreen}};

}  // namespace

MainMenuFSHandlers::MainMenuFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
MainMenuFSHandlers::~MainMenuFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void MainMenuFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  if (index != kOnSelect) return;
  int32_t selection = -1;
  // A missing index or one outside 0 to 5 is dropped here, so the remembered choice stays the last
  // valid one.
  if (command.GetIntByName("iSelectedIndex", &selection) < 0 || selection < 0 || selection >= kNumSelections) return;
  // Stored before the switch, so choices without an action here, 2 to 4, are remembered as well.
  mLastSelection = selection;
  switch (selection) {
    case 0:
      if (FEManager* fe = FEManager::GetInstance()) fe->SetFEGameState(FEManager::kFlowFadeToWorld);
      break;
    case 1: MultiPlayerHandlers::SetForQuickPlay(); break;
    case 5: StartCrossSellVideo(); break;
    default: break;
  }
}

// Builds the path parts from region and display: the EU build on a wide screen gives
// data/video/pal and a name ending in PAL_16x9. The longest name has 28 characters, which fits the
// 32 the caller must provide.
void MainMenuFSHandlers::GetCrossSellVideo(char* folder, char* name) {
  const bool pal = gnCurrentBuild == BUILD_EU;
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  // Without an engine the 4x3 trailer is chosen.
  const bool wide = engine != nullptr && engine->IsWideScreen();
  std::snprintf(folder, 32, "data/video/%s", pal ? "pal" : "ntsc");
  std::snprintf(name, 32, "TAVO_CG_TRAILER_BK_%s%s", pal ? "PAL_" : "NTSC_", wide ? "16x9" : "4x3");
}

void MainMenuFSHandlers::StartCrossSellVideo() {
  char folder[32];
  char name[32];
  GetCrossSellVideo(folder, name);
  if (BKMoviePlayer* player = BKMoviePlayer::Get()) player->Play(folder, name, nullptr);
  if (Audio* audio = Audio::Instance()) audio->StopMusic();
}

void MainMenuHandlers::MainMenu_OnCrossSellVideoComplete() {
  if (Audio* audio = Audio::Instance()) audio->PlayMusic(AUDIOMUSIC_FRONTEND);
  RootCall("MainMenu_OnCrossSellVideoComplete").Send();
}

MainMenuHandlers::MainMenuHandlers()
    : mpFS(new ("MainMenuFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MainMenuFSHandlers) {}

MainMenuHandlers::~MainMenuHandlers() {
  delete mpFS;
  mpFS = nullptr;
}

void MainMenuHandlers::Create() {
  if (mInstance == nullptr) mInstance = new ("MainMenuHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MainMenuHandlers;
}

void MainMenuHandlers::Destroy() {
  delete mInstance;
  mInstance = nullptr;
}
