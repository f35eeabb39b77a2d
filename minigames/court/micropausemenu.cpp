/*
 * Switches the walkable world into and out of its paused state, changing the world flag, audio,
 * controller state and overlay together.
 */
#include "minigames/court/micropausemenu.h"

#include "audio/game/Audio.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/worldhud.h"

namespace {

constexpr int kPauseSound = 12;

void SetWorldPaused(bool paused) {
  // Without a world only this flag is skipped; sound, controller and overlay still change.
  if (gWorld != nullptr && gWorld->mBriskoWorld != nullptr) gWorld->mBriskoWorld->mPaused = paused;
}

}  // namespace

void OpenMicroGamePauseMenu() {
  SetWorldPaused(true);
  Audio* audio = Audio::Instance();
  audio->PlaySFX(AUDIOKRENTFEHUDSFX(kPauseSound), 0, 100);
  audio->Pause(Audio::PAUSE_KEEP_MUSIC);
  if (Controller* c = Controller::Get(0)) c->SetCurrentControllerState(STATE_FE);
  WorldHud::Get().KeepInterfaceRunning();
  WorldHud::Get().OpenVizoOverlay("PauseMenu");
}

// Pair it with one opening, since PopState takes a controller state off.
void CloseMicroGamePauseMenu() {
  SetWorldPaused(false);
  Audio::Instance()->UnPause();
  WorldHud::Get().CloseVizoOverlay();
  if (Controller* c = Controller::Get(0)) c->PopState();
}
