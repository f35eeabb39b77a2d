// Minimal form of the game's audio object, to be replaced when the audio
// subsystem lands: no sound plays. What was asked of it (mode, data sets,
// music, area and ambience, the pause and the last sound effect) is kept.
#pragma once

using AUDIOMODE = int;            // 0 front end, 1 game
using AUDIODATA = int;            // sound data sets; 2 the world's
using AUDIOMUSICTYPES = int;
using AUDIOKRENTFEHUDSFX = int;

class Audio {
 public:
  enum PAUSEMODE : int { PAUSE_ALL = 0, PAUSE_SFX = 1, PAUSE_KEEP_MUSIC = 2 };

  // Created on first use.
  static Audio* Instance();

  // Starts and stops the console's sound output (silence until the engine lands),
  // as the engine's platform driver will.
  void Initialize();
  void Destroy();
  void Update(int ms) { mUpdatedMs += ms; }
  void SetAudioMode(AUDIOMODE mode) { mMode = mode; }
  void LoadData(AUDIODATA set);
  void UnloadData(AUDIODATA set);
  void PlayMusic(AUDIOMUSICTYPES track) { mMusic = track; }
  void StopMusic() { mMusic = -1; }
  void DuckMusic(float level) { mMusicDuck = level; }
  void UnduckMusic() { mMusicDuck = 1.0f; }
  void EnterArea() { mInArea = true; }
  void LeaveArea() { mInArea = false; }
  void StartAmbience() { mAmbience = true; }
  void StopAmbience() { mAmbience = false; }
  void Pause(PAUSEMODE mode);
  void UnPause();
  void PlaySFX(AUDIOKRENTFEHUDSFX sound, int a, int b);

  bool mInitialized = false;
  long long mUpdatedMs = 0;
  int mMode = 0;
  unsigned mLoadedSets = 0;  // bit per data set
  int mMusic = -1;  // -1 none playing
  float mMusicDuck = 1.0f;
  bool mInArea = false;
  bool mAmbience = false;
  bool mPaused = false;
  PAUSEMODE mPauseMode = PAUSE_ALL;
  bool mEnabled = true;
  int mLastSFX = -1;
  int mLastSFXArgs[2] = {0, 0};
  int mSFXPlayed = 0;
};
