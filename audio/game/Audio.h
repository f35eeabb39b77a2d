// The game's one way to sound: starts and stops the sound engine with the game's
// settings, owns the audio managers (event sounds, environment, music, speech, controller speakers) and forwards
// every request to the one that handles it; modes, the game pause and the
// home-menu pause; the direction helpers callers compute azimuths with.
#pragma once

#include "audio/game/AuSpeechManager.h"
#include "audio/game/AuTypes.h"

struct hmVector3;
class Character;
class AuPlaceableSoundObject;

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
  // At a kid's spawn and removal; the object lives in the kid's sound-object slot.
  void CreateCharacterSoundObject(Character* character);
  void DeleteCharacterSoundObject(Character* character);
  // From the kids' animation events; Stop when a front-end kid goes.
  void PlayAnimSFX(Character* character);
  void StopAnimSFX(Character* character);
  // Null when not running.
  AuPlaceableSoundObject* CreatePlaceableSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position,
                                                     float radius);
  void DeletePlaceableSoundObject(AuPlaceableSoundObject* object);

  void Pause(PAUSEMODE mode);
  void UnPause();
  void SystemPause();
  void SystemUnPause();

  // Work whether or not the facade runs.
  static int GetAzimuth(const hmVector3& point);
  static int GetAzimuth(const hmVector3& listener, const hmVector3& forward, const hmVector3& target);
  static int GetMPAzimuth(int player, int playerCount);
  static int GetMPVolumeScale(int player, int playerCount);

  // What callers asked of the data sets and game sounds, told whether or not
  // the facade runs, so a silent game can still be followed (null: nobody
  // watches). Arguments as the request got them; -1 where it has none.
  enum Request : int { REQUEST_LOAD_DATA, REQUEST_UNLOAD_DATA, REQUEST_PLAY_SFX, REQUEST_START_SFX,
                       REQUEST_STOP_SFX, REQUEST_UPDATE_SFX };
  using RequestObserver = void (*)(Request request, int value, int a, int b, int c);
  static void SetRequestObserver(RequestObserver observer);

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
  bool mConnected[4] = {};
};
