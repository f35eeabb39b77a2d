// The two story sequences of the walkable world: the gauntlet into the
// post-apocalypse fountain (state 16, then the area introduction) and the end
// game's slerp-pan finale with the final sticker and the way back to the
// fountain (states 19 to 23).
#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/slerppancamera.h"
#include "engine/render/engine.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"
#include "world/dbrecord.h"
#include "world/spawnmanager.h"
#include "world/worldaudio.h"
#include "world/worldhud.h"

namespace {

// Runs both sequences as steps of mWorldState. A start method locks the player, quiets the sound
// and begins a fade; the matching update returns until that fade has finished, then clears the old
// area, switches to the next and places the player from a "nis" record. The gauntlet does this
// once and hands over to the area introduction. The end game does it twice, with the camera pan
// and the final sticker in between, and then gives walking back. Both share mSequenceFade and
// mCurrentArea, so they can't overlap.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kEndgameSting = 5;
constexpr int kEndgameLoop = 6;
constexpr int kFullVolume = 100;
constexpr float kEndgameDuck = 0.5f;
constexpr Enums::AreaType kGauntletFrom = static_cast<Enums::AreaType>(4);
constexpr Enums::AreaType kGauntletFountain = static_cast<Enums::AreaType>(7);
constexpr Enums::AreaType kEndgameArea = static_cast<Enums::AreaType>(8);

void WaitForDraws() {
  if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->WaitForDrawsToComplete();
}

}  // namespace

// Leaves the loading guard on; the callers turn it off after SwitchArea. The wait for draws comes
// last, so frames still being drawn are finished before the area is switched.
void BriskoWorld::ClearAreaForSequence(bool unloadAiArea) {
  SetLoadingGuard(true);
  if (ZizizurEvor* ai = ZizizurEvor::Get(); ai != nullptr && unloadAiArea) ai->UnloadArea();
  if (mSpawnManager != nullptr) mSpawnManager->DestroyCurrentSpawnRegions();
  ShutDownMicroGames();
  WaitForDraws();
}

void BriskoWorld::PlacePlayerFromNis(const char* collection) {
  Character* kid = PlayerKid();
  if (kid == nullptr) return;
  DBRecord nis("nis", collection);
  // Set from outside: the physics body follows the kid.
  kid->mState.SetPosition(nis.Vector("player_start_pos"));
  // The record holds whole degrees: 90 becomes about 1.571 radians.
  kid->mState.SetRot(static_cast<float>(nis.Int("player_start_dir")) * kDegToRad);
  // Comes after the move and turn, so the walk begins from the new place.
  StartAIWalk(kid, nullptr, nullptr, nullptr, kDefaultWander);
}

void BriskoWorld::StartGauntletNIS() {
  mWorldState = STATE_GAUNTLET;
  SetBriskoHudsVisible(false);
  StartAIWalk(PlayerKid(), nullptr, nullptr, nullptr, kDefaultWander);
  LockPlayer();
  WorldHud::Get().PressA_SetVisible(0);
  ReorientCamera();
  mSequenceFade.StartFadeIn(kFadeMs);
  StopMusicAndAmbience();
  Audio::Instance()->LeaveArea();
}

void BriskoWorld::StartEndgameNIS() {
  // Does the shared locking, fading and silencing but also sets STATE_GAUNTLET, so the end game's
  // own state has to be written after it.
  StartGauntletNIS();
  mWorldState = STATE_ENDGAME_FADE_OUT;
  Audio* audio = Audio::Instance();
  // The world's sounds are unloaded only after the call above has stopped the music and left the
  // area. STATE_ENDGAME_RETURN swaps the two sets back.
  audio->UnloadData(AUDIODATA_WORLD);
  audio->LoadData(AUDIODATA_NIS);
}

void BriskoWorld::UpdateGauntletNIS(int) {
  if (!mSequenceFade.IsFinished()) return;
  ClearAreaForSequence(true);
  // Set before SwitchArea, which is passed no area and so depends on this member.
  mCurrentArea = kGauntletFountain;
  // The post-apocalypse fountain has no points of interest of its own.
  SwitchArea(false);
  // Takes the first gate with a transition key that leads from area 4 to area 7. If none matches,
  // both indices keep their earlier values.
  for (int i = 0; i < kNumGates; ++i) {
    const BriskoGate& gate = mGates[i];
    if (gate.GetTransitionKey() != 0 && gate.GetSourceArea() == kGauntletFrom &&
        gate.GetTargetArea() == kGauntletFountain) {
      mTransitionGate = i;
      mSequenceGate = i;
      break;
    }
  }
  mWorldState = STATE_AREA_NIS_START;
  SetLoadingGuard(false);
  StartAreaAudio();
  PlacePlayerFromNis("fountain_entrance_postapoc");
}

// A case returns after its step, so a state set here is first acted on in a later update.
void BriskoWorld::UpdateEndgameNIS(int) {
  Audio* audio = Audio::Instance();
  CameraManager* cm = CameraManager::Get();
  switch (mWorldState) {
    case STATE_ENDGAME_FADE_OUT: {
      if (!mSequenceFade.IsFinished()) return;
      // False keeps the AI's area loaded through the finale; the return to the fountain passes
      // true.
      ClearAreaForSequence(false);
      mCurrentArea = kEndgameArea;
      SwitchArea(false);
      SetLoadingGuard(false);
      StartAreaAudio();
      // The music stays at half until the pan is over and UnduckMusic() lifts it.
      audio->DuckMusic(kEndgameDuck);
      audio->PlaySFX(static_cast<AUDIOKRENTBESFX>(kEndgameSting), 0, kFullVolume);
      // Keeps sounding beyond this step: the pan steers its direction and STATE_ENDGAME_RETURN
      // stops it.
      audio->StartSFX(static_cast<AUDIOKRENTBESFX>(kEndgameLoop), 0, kFullVolume);
      PlacePlayerFromNis("fountain_endgame");
      DBRecord nis("nis", "fountain_endgame");
      if (cm != nullptr) {
        cm->ReInitialize(CAMERA_SLERPPAN, 0);
        // Tested because the cast below is unchecked and would misread a camera of another type.
        if (cm->GetCameraType(0) == CAMERA_SLERPPAN)
          if (auto* pan = static_cast<SlerpPanCamera*>(cm->GetCamera(0)))
            pan->Initialize(nis.Vector("cam_start_pos"), nis.Vector("cam_end_pos"), nis.Vector("cam_start_target"),
                            nis.Vector("cam_end_target"), nis.Int("cam_pan_milliseconds"),
                            nis.Int("cam_pause_start"), nis.Int("cam_pause_end"));
      }
      if (Character* kid = GetStickerKid()) {
        const hmVector3 end = nis.Vector("sticker_kid_end_pos");
        StartAIWalk(kid, &end, nullptr, nullptr, Enums::AI_WANDER_WALK);
        kid->SetIndicatorVisible(false);
      }
      mSequenceFade.StartFadeOut(kFadeMs);
      mWorldState = STATE_ENDGAME_PAN;
      return;
    }
    case STATE_ENDGAME_PAN: {
      Camera* cam = cm != nullptr ? cm->GetCamera(0) : nullptr;
      if (cam != nullptr) {
        const hmVector3& pos = cam->GetPos(false);
        const hmVector3& target = cam->GetTarget(false);
        // The loop's direction follows the camera's view: from (0, 2, 0) towards (0, 2, 10) the
        // vector passed is (0, 0, 10).
        const int azimuth = Audio::GetAzimuth(hmVector3(target.x - pos.x, target.y - pos.y, target.z - pos.z));
        audio->UpdateSFX(static_cast<AUDIOKRENTBESFX>(kEndgameLoop), azimuth, -1, -1);
      }
      // The tests run left to right, so the cast is reached only for an existing pan camera. A
      // missing manager or another camera counts as finished, or the sequence would wait forever.
      const bool panOver = cm == nullptr || cm->GetCameraType(0) != CAMERA_SLERPPAN || cam == nullptr ||
                           static_cast<SlerpPanCamera*>(cam)->IsFinished();
      if (!panOver) return;
      audio->UnduckMusic();
      mWorldState = STATE_ENDGAME_STICKER;
      if (CharacterProfile* profile = CharacterProfile::mInstance) profile->ShowFinalSticker();
      return;
    }
    case STATE_ENDGAME_STICKER:
      mWorldState = STATE_ENDGAME_RETURN;
      return;
    case STATE_ENDGAME_RETURN:
      if (!mSequenceFade.IsFinished()) return;
      ClearAreaForSequence(true);
      // The loop, the ambience and the area's audio all end before the sound sets are swapped
      // further down.
      audio->StopSFX(static_cast<AUDIOKRENTBESFX>(kEndgameLoop));
      audio->StopAmbience();
      audio->LeaveArea();
      mCurrentArea = Enums::AREA_FOUNTAIN;
      SwitchArea(true);
      SetLoadingGuard(false);
      audio->UnloadData(AUDIODATA_NIS);
      audio->LoadData(AUDIODATA_WORLD);
      WorldAudio::Tell();  // back in the fountain
      // Follows the reload of the world's sounds, so the area and its ambience start with their
      // own set in place.
      audio->EnterArea();
      audio->StartAmbience();
      PlacePlayerFromNis("fountain_endgame");
      // Replaces the pan camera before the fade-out starts, so play resumes with the hinge camera.
      if (cm != nullptr) cm->ReInitialize(CAMERA_HINGE, 0);
      mWorldState = STATE_ENDGAME_FADE_IN;
      mSequenceFade.StartFadeOut(kFadeMs);
      return;
    case STATE_ENDGAME_FADE_IN:
      // The player gets control and conversations back only once the fade has finished.
      if (!mSequenceFade.IsFinished()) return;
      if (Controller* pad = Controller::Get(0)) pad->PopState();
      if (Character* kid = PlayerKid()) {
        PlayerEnteredCallBack(kid);
        kid->mState.mConversationsAllowed = true;
      }
      mWorldState = STATE_WALKING;
      return;
    default:
      return;
  }
}
