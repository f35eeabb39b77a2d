/*
 * Pushes a full snapshot of camera, area, player and game state into the audio facade on each
 * call. Nothing is remembered between calls, so calling it again is harmless.
 */
#include "world/worldaudio.h"

#include "audio/game/Audio.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"

void WorldAudio::Tell() {
  Audio* audio = Audio::Instance();
  const CameraManager* cameras = CameraManager::Get();
  if (const Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr) {
    const hmVector3& pos = camera->GetPos(false);
    const hmVector3& target = camera->GetTarget(false);
    // The second argument is a direction, not a point: position (0,2,0) and target (0,2,5) give
    // (0,0,5), with its length left as it is.
    audio->SetListener(pos, hmVector3(target.x - pos.x, target.y - pos.y, target.z - pos.z));
  } else {
    audio->ClearListener();
  }
  // Each value is reset explicitly, so the audio does not keep the state of a world that is gone.
  if (gWorld == nullptr) {
    audio->ClearArea();
    audio->ClearPlayer();
    audio->SetMinigame(false, false);
    audio->SetMicroGames(false, false);
    audio->SetWorldState(BriskoWorld::STATE_WALKING);
    return;
  }
  audio->SetArea(gWorld->GetCurrentAreaAbstract(), gWorld->GetCurrentAreaPhysical());
  if (const Character* player = gWorld->GetPlayerCharacter(0))
    audio->SetPlayer(player->GetPosition(), player->mState.mFacingDirection);
  else
    audio->ClearPlayer();
  audio->SetMinigame(gWorld->mMinigameRunning || gWorld->mMinigamePending, gWorld->GetDodgeballMinigame() != nullptr);
  const BriskoWorld* walkable = gWorld->mBriskoWorld;
  audio->SetMicroGames(walkable != nullptr && walkable->IsBugHuntGameActive(),
                       walkable != nullptr && walkable->IsInDribblingGame());
  // Without a walkable world the state falls back to walking, as it does without gWorld.
  audio->SetWorldState(walkable != nullptr ? walkable->mWorldState : int(BriskoWorld::STATE_WALKING));
}
