// Minimal form, to be replaced when the audio subsystem lands.
#include "audio/game/Audio.h"

#include "sdk/ai/ai.h"
#include "sdk/ax/ax.h"

Audio* Audio::Instance() {
  static Audio audio;
  return &audio;
}

void Audio::Initialize() {
  AIInit(nullptr);
  AXInit();
  mInitialized = true;
}

void Audio::Destroy() {
  AXQuit();
  AIReset();
  mInitialized = false;
}

void Audio::LoadData(AUDIODATA set) {
  if (set >= 0 && set < 32) mLoadedSets |= 1u << set;
}

void Audio::UnloadData(AUDIODATA set) {
  if (set >= 0 && set < 32) mLoadedSets &= ~(1u << set);
}

void Audio::Pause(PAUSEMODE mode) {
  mPaused = true;
  mPauseMode = mode;
}

void Audio::UnPause() { mPaused = false; }

void Audio::PlaySFX(AUDIOKRENTFEHUDSFX sound, int a, int b) {
  if (!mEnabled) return;
  mLastSFX = sound;
  mLastSFXArgs[0] = a;
  mLastSFXArgs[1] = b;
  ++mSFXPlayed;
}
