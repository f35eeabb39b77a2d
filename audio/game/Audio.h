// The game's one way to sound: starts and stops the sound engine with the game's
// settings, owns the audio managers (event sounds, environment, music, speech, controller speakers) and forwards
// every request to the one that handles it; modes, the game pause and the
// home-menu pause; the direction helpers callers compute azimuths with; and
// what the world and the game's top tell it of themselves (AuWorldView).
#pragma once

#include "audio/game/AuEnvironmentManager.h"
#include "audio/game/AuSpeechManager.h"
#include "audio/game/AuTypes.h"
#include "audio/game/AuWorldView.h"

class AuPlaceableSoundObject;
class AuSoundObject;

class Audio {
 public:
  enum PAUSEMODE : int { PAUSE_NONE = 0, PAUSE_ALL = 1, PAUSE_KEEP_MUSIC = 2 };
  static constexpr int kHeapBytes = 0x2d000;

  static Audio* Instance();
  static Audio* mInstance;

  // False when the heap or the engine start fails; the game then runs silent.
  bool Initialize();
  void Destroy();
  void Update(int ms);
  void SetAudioMode(AUDIOMODE mode);

  void LoadData(AUDIODATA set);
  void UnloadData(AUDIODATA set);
  void ResetMinigame();

  void PlaySFX(AUDIOKRENTFEHUDSFX sfx, int azimuth, int volume);
  void PlaySFX(const char* name);
  void PlaySFX(AUDIOKRENTBESFX sfx, int azimuth, int volume);
  void StartSFX(AUDIOKRENTBESFX sfx, int azimuth, int volume);
  void StopSFX(AUDIOKRENTBESFX sfx);
  void StopAllSFX(AUDIOKRENTBESFX sfx);
  void UpdateSFX(AUDIOKRENTBESFX sfx, int a, int b, int c);
  bool IsSFXActive(AUDIOKRENTBESFX sfx);
  void SetGlobal(AUDIOKRENTGLOBALTYPES type, int value);

  // On a controller's speaker; callers pass 4096 as the pitch.
  void PlaySFX(int controller, AUDIOWIIMOTESFX sfx, int pitch);
  void StartSFX(int controller, AUDIOWIIMOTESFX sfx, int pitch);
  void StopSFX(int controller, AUDIOWIIMOTESFX sfx);
  void StopSFX(AUDIOWIIMOTESFX sfx);
  bool IsLoopPlaying(int controller, AUDIOWIIMOTESFX sfx);

  void EnableMusic();
  void DisableMusic();
  bool IsMusicEnabled();
  void PlayMusic(AUDIOMUSICTYPES track);
  void StopMusic();
  void DuckMusic(float level);
  void UnduckMusic();

  void PlaySpeech(AUDIOSPEECHGENDERTYPE gender, AUDIOSPEECHPERSONALITYTYPE personality, AUDIOSPEECHEVENTTYPE event);

  void EnterArea();
  void LeaveArea();
  void StartAmbience();
  void StopAmbience();
  // Null when not running.
  AuPlaceableSoundObject* CreatePlaceableSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position,
                                                     float radius);
  void DeletePlaceableSoundObject(AuPlaceableSoundObject* object);
  // A sound object of the world's own kind (a kid's), made in the audio pool
  // under `label` and placed with the others every frame; null when not
  // running or when the objects or the pool are full. Deleting stops and frees
  // it; false when not running or when it is not one of them.
  template <typename T, typename... A>
  T* CreateSoundObject(const char* label, A... arguments) {
    return mRunning ? AuEnvironmentManager::Instance()->CreateObject<T>(label, arguments...) : nullptr;
  }
  bool DeleteSoundObject(AuSoundObject* object);

  void Pause(PAUSEMODE mode);
  void UnPause();
  void SystemPause();
  void SystemUnPause();

  // Work whether or not the facade runs. The point's azimuth is heard from
  // the listener the world told; without one it is straight ahead.
  static int GetAzimuth(const hmVector3& point);
  static int GetAzimuth(const hmVector3& listener, const hmVector3& forward, const hmVector3& target);
  static int GetMPAzimuth(int player, int playerCount);
  static int GetMPVolumeScale(int player, int playerCount);

  // What the world tells: the camera it hears from (position and forward),
  // player 0's character (position and facing), the current area (no area: no
  // world), whether a minigame runs or waits for its entry fade, the micro
  // games and the walkable world's state. Kept whether or not the facade runs.
  void SetListener(const hmVector3& position, const hmVector3& forward);
  void ClearListener();
  void SetPlayer(const hmVector3& position, const hmVector3& facing);
  void ClearPlayer();
  void SetArea(int abstractArea, int physicalArea);
  void ClearArea();
  void SetMinigame(bool runningOrPending, bool dodgeball);
  void SetMicroGames(bool bugHunt, bool dribbling);
  void SetWorldState(int state) { mWorld.worldState = state; }
  int GetWorldState() const { return mWorld.worldState; }
  const AuWorldView& GetWorldView() const { return mWorld; }
  // The mode the game's state calls for; the facade starts in it.
  void SetStartMode(AUDIOMODE mode) { mStartMode = mode; }

  bool IsRunning() const { return mRunning; }
  AUDIOMODE GetMode() const { return mMode; }
  PAUSEMODE GetPauseMode() const { return mPauseMode; }

  virtual ~Audio() = default;

 private:
  Audio() = default;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  void SettleSystemPause();

  bool mRunning = false;
  void* mHeap = nullptr;
  AUDIOMODE mMode = -1;
  PAUSEMODE mPauseMode = PAUSE_NONE;
  AUDIOMODE mStartMode = 0;
  AuWorldView mWorld;
  bool mConnected[4] = {};
};
