// Short sounds on the controllers' speakers: a common sample bank always loaded
// and one per minigame. Each controller has one effect bus routed to its speaker;
// a sound for a controller plays with no direct signal and a full send to that
// controller's bus.
#pragma once

#include "audio/engine/sndrmt.h"
#include "audio/game/AuTypes.h"

class AuWiimoteManager {
 public:
  static constexpr int kControllers = 4;
  static constexpr int kSounds = 59;

  static AuWiimoteManager* Instance();
  static AuWiimoteManager* mInstance;

  bool Initialize();
  void Destroy();
  void Update(int) {}
  void SetAudioMode(AUDIOMODE) {}
  void LoadData(AUDIODATA set);
  void UnloadData(AUDIODATA set);
  // The voice played, or the engine's negative code.
  int PlaySFX(int controller, AUDIOWIIMOTESFX sfx, int pitch);
  void StartSFX(int controller, AUDIOWIIMOTESFX sfx, int pitch);
  void StopSFX(int controller, AUDIOWIIMOTESFX sfx);
  void StopSFX(AUDIOWIIMOTESFX sfx);
  bool IsLoopPlaying(int controller, AUDIOWIIMOTESFX sfx) const;
  void Pause();
  void UnPause();
  void ReinitController(int controller);

  // The patch a one-shot plays, and which bank it comes from (true: the global one).
  static int PatchOf(AUDIOWIIMOTESFX sfx, bool* global);
  int GlobalBank() const { return mGlobalBank; }
  int MinigameBank() const { return mMinigameBank; }
  float mVolume = 1.0f;

 private:
  AuWiimoteManager();
  int Play(int bank, int patch, int controller, int pitch);
  static bool Valid(int controller, AUDIOWIIMOTESFX sfx) {
    return controller >= 0 && controller < kControllers && sfx >= 0 && sfx < kSounds;
  }

  bool mInitialised = false;
  void* mGlobalImage = nullptr;
  int mGlobalBank = -1;
  void* mMinigameImage = nullptr;
  int mMinigameBank = -1;
  int mLoops[kControllers][kSounds];
  Snd::FxPresetWiiRmtSpeaker* mPreset = nullptr;
  Snd::GlobalFxProcessor* mProcessors[kControllers] = {};
};
