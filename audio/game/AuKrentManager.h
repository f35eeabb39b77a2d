// The event-sound manager: loads the module banks of each sound data set, keeps
// the sound-class description subscribed, sets the global sound variables, and
// turns front-end/HUD and game sound values into instances of the generated
// sound classes. One-shots release their instance at once and play on to their
// end; loops keep theirs until stopped.
#pragma once

#include "audio/game/AuTypes.h"

namespace Tivs {
class KrentWrapper;
}
class AuKrentFile;
class AuKrentEventSystemFile;
class AuKrentModule;

class AuKrentManager {
 public:
  static constexpr int kStreamBufferBytes = 204800;
  static constexpr int kModuleRecords = 21;

  static AuKrentManager* Instance();
  static AuKrentManager* mInstance;

  bool Initialize();
  void Destroy();
  void Update(int ms);
  void SetAudioMode(AUDIOMODE mode);

  void LoadData(AUDIODATA set);
  void UnloadData(AUDIODATA set);
  void ResetMinigame();
  void SetGlobal(AUDIOKRENTGLOBALTYPES type, int value);
  void Pause();
  void UnPause();

  void PlaySFX(AUDIOKRENTFEHUDSFX sfx, int azimuth, int volume);
  void PlaySFX(const char* name);
  void PlaySFX(AUDIOKRENTBESFX sfx, int azimuth, int volume);
  void StartSFX(AUDIOKRENTBESFX sfx, int azimuth, int volume);
  void StopSFX(AUDIOKRENTBESFX sfx);
  void StopAllSFX(AUDIOKRENTBESFX sfx);
  void UpdateSFX(AUDIOKRENTBESFX sfx, int a, int b, int c);
  bool IsSFXActive(AUDIOKRENTBESFX sfx) const;
  bool Queue(const char* file, const char* streamFile, AuKrentFile* record, bool async);

  bool IsRunning() const { return mRunning; }
  AUDIOMODE GetMode() const { return mMode; }
  bool IsPaused() const { return mPauseInstance != nullptr; }
  const AuKrentModule* ModuleRecord(int index) const;
  int PinupCounter() const { return mPinupCounter; }

  // The first three global values as last set, unclamped.
  static int kAudioSFXMasterVolume;
  static int kAudioAmbienceVolume;
  static int kAudioFESFXVolume;
  static const char* const FESFXLookupTable[37];

 private:
  AuKrentManager();
  ~AuKrentManager();
  AuKrentManager(const AuKrentManager&) = delete;
  AuKrentManager& operator=(const AuKrentManager&) = delete;

  enum Loop : int {
    kLoopNIS,
    kLoopEngine1,
    kLoopEngine2,
    kLoopEngine3,
    kLoopEngine4,
    kLoopWick,
    kLoopWindEngine,
    kLoopEmitters,
    kLoopPinup0,
    kLoopPinup1,
    kLoopBossSupermove,
    kLoopBossDeath,
    kLoopCount
  };
  static int LoopOf(AUDIOKRENTBESFX sfx);
  void LoadSet(AUDIODATA set, bool load);

  bool mRunning = false;
  void* mStreamBuffer = nullptr;
  AUDIOMODE mMode = -1;
  AuKrentEventSystemFile* mDescription = nullptr;
  AuKrentModule* mModules = nullptr;  // kModuleRecords records
  Tivs::KrentWrapper* mControl = nullptr;
  Tivs::KrentWrapper* mRandom = nullptr;
  Tivs::KrentWrapper* mPauseInstance = nullptr;
  Tivs::KrentWrapper* mUILoops[2] = {};
  Tivs::KrentWrapper* mLoops[kLoopCount] = {};
  int mConfirmBlock = 0;
  int mCollisionSoften = 0;
  int mPinupCounter = 0;
  int mWindValue = 0;
  int mWindTimer = 0;
  int mSetupIndex = 0;
  int mSetupOrder[4] = {0, 1, 2, 3};
  bool mDartTargetOnce = true;
  bool mFreeThrow4Once = true;
  bool mFreeThrow5to8Once = true;
};
