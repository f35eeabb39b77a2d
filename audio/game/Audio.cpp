// Minimal form, to be replaced when the audio subsystem lands.
#include "audio/game/Audio.h"

#include <vector>

#include "audio/engine/sndsys.h"

Audio* Audio::Instance() {
  static Audio audio;
  return &audio;
}

namespace {
// The sound engine's own heap.
constexpr int kSoundHeapBytes = 0x2d000;
std::vector<unsigned char>& SoundHeap() {
  static std::vector<unsigned char> heap(kSoundHeapBytes);
  return heap;
}
}  // namespace

void Audio::Initialize() {
  Snd::SndPlatformSettings settings;
  settings.hardwareVoices = 48;
  settings.softwareVoices = 32;
  mInitialized = Snd::SNDSYSI_init(SoundHeap().data(), kSoundHeapBytes, settings) == 0;
}

void Audio::Destroy() {
  Snd::SNDSYS_restore();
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
