// The boot flow: between the strap warning and the front end, the logo movie,
// then the "Loading" screen while the save data is checked.
#include <cstdio>

#include "core/GameState.h"
#include "core/ProductCode.h"
#include "core/strapwarn.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "input/controller.h"
#include "movie/bkmovieplayer.h"
#include "platform/requirements/TRC.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/GlobalHandlers.h"

// With keepPrevious set, the state being left is remembered. That matters for the movie states,
// which look at the previous state to decide where a finished movie leads and whether button A may
// skip it.
void GameState::SetBootFlowState(const BootFlowState& s, bool keepPrevious, const char*) {
  if (keepPrevious) sBootFlowPreviousState = sBootFlowCurrentState;
  sBootFlowCurrentState = s;
}

namespace {

void StopUnfinishedMovie(BKMoviePlayer* movie) {
  if (movie != nullptr && !movie->IsFinished()) movie->Stop();
}

// Without an engine the 4x3 movie is chosen, and every build other than the EU one takes the NTSC
// set. A wide-screen EU build, for example, plays a name ending in PAL_16x9_english from
// data/video/pal.
void PlayLogo(BKMoviePlayer* movie) {
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  const char* aspect = engine != nullptr && engine->IsWideScreen() ? "16x9_" : "4x3_";
  const bool pal = gnCurrentBuild == BUILD_EU;
  char folder[32];
  char name[64];
  std::snprintf(folder, sizeof folder, "data/video/%s", pal ? "pal" : "ntsc");
  std::snprintf(name, sizeof name, "%s%senglish", pal ? "Vorn_ID_PAL_" : "Vorn_ID_NTSC_", aspect);
  if (movie != nullptr) movie->Play(folder, name, nullptr);
}

}  // namespace

// Runs one step of the boot flow, then draws the frame. A state set inside the switch is acted on
// at the next call, so each step lasts at least one frame.
bool GameState::STATEFN_UPDATE_BootFlow(unsigned ms) {
  TRC::DisableHomeMenu();
  BKMoviePlayer* movie = BKMoviePlayer::Get();
  FEManager* fe = FEManager::GetInstance();

  switch (sBootFlowCurrentState) {
    case BOOTFLOW_RESET_FE:
      if (fe != nullptr) {
        fe->SetState(0);
        fe->SetFEGameState(0);
      }
      sBootFlowCurrentState = BOOTFLOW_START_LOGO;
      for (int player = 0; player < 4; ++player) GlobalHandlers::SetCursorVisibility(0, player);
      break;
    case BOOTFLOW_START_LOGO:
      if (fe != nullptr) fe->mKeepUIDrawn = fe->mKeepUIUpdated = false;
      PlayLogo(movie);
      // Recorded so that the end of the movie leads to the boot check, and so that button A does
      // not skip the logo.
      sBootFlowPreviousState = BOOTFLOW_START_LOGO;
      sBootFlowCurrentState = BOOTFLOW_MOVIE_PLAYING;
      break;
    case BOOTFLOW_START_INTRO:
      if (gnCurrentBuild == BUILD_US) {
        if (movie != nullptr) movie->Play("data/video", "Brisko_640x448_Wii_200", nullptr);
        sBootFlowPreviousState = BOOTFLOW_START_INTRO;
        sBootFlowCurrentState = BOOTFLOW_MOVIE_PLAYING;
      } else {
        sBootFlowCurrentState = BOOTFLOW_START_BOOTCHECK;
      }
      break;
    case BOOTFLOW_MOVIE_PLAYING: {
      if (movie == nullptr || movie->IsFinished())
        sBootFlowCurrentState = BOOTFLOW_MOVIE_DONE;
      else
        movie->Update();
      // Only the intro can be skipped. This test comes last, so it overrides the choice above; the
      // movie may still be running then, and the boot check state stops it.
      const Controller* c0 = Controller::Get(0);
      if (c0 != nullptr && (c0->mHeldButtons & kHeldButtonA) != 0 && sBootFlowPreviousState == BOOTFLOW_START_INTRO)
        sBootFlowCurrentState = BOOTFLOW_START_BOOTCHECK;
      break;
    }
    case BOOTFLOW_MOVIE_DONE:
      if (movie != nullptr) movie->Stop();
      if (sBootFlowPreviousState == BOOTFLOW_START_INTRO || sBootFlowPreviousState == BOOTFLOW_START_LOGO)
        sBootFlowCurrentState = BOOTFLOW_START_BOOTCHECK;
      break;
    case BOOTFLOW_START_BOOTCHECK:
      StopUnfinishedMovie(movie);
      if (fe != nullptr) fe->OpenVizoScreen("Loading");
      // The state changes before the check starts, so a state set during StartBootCheck is not
      // overwritten. The waiting state has no case here: the flow stays put until something
      // outside this switch sets BOOTFLOW_BOOTCHECK_DONE.
      sBootFlowCurrentState = BOOTFLOW_WAIT_BOOTCHECK;
      TRC::StartBootCheck();
      break;
    case BOOTFLOW_BOOTCHECK_DONE:
      StopUnfinishedMovie(movie);
      SetNewState(STATE_BOOT2FE, "boot check done");
      break;
    default:  // 0, 5, 6, 9 and anything above 10: nothing
      break;
  }

  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr) engine->BeginFrame();
  // Tested after the switch, so a movie started or stopped above already counts for this frame.
  // The scene's viewports are drawn only when no movie plays.
  if (movie != nullptr && movie->IsPlaying()) {
    movie->Render();
  } else if (s2dScene != nullptr) {
    for (int v = 0; v < s2dScene->GetNumActiveViewPorts(); ++v) s2dScene->Draw(v, true, false, -1, -1, false);
  }
  if (StrapWarningScreen* strap = StrapWarningScreen::Get()) strap->Update(static_cast<int>(ms));
  TRC::UpdateTRC(static_cast<int>(ms));
  if (engine != nullptr) engine->EndFrame();
  if (fe != nullptr) fe->Update(ms);
  return true;
}
