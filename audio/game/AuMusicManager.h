// The music: one streamed track at a time from "data/audio/Music/", looped
// without a gap by keeping the next repetition queued behind the one that plays,
// switched with a fade-out, paused by stopping the stream's pitch and ducked with
// timed volume fades.
#pragma once

#include "audio/game/AuTypes.h"

class AuMusicManager {
 public:
  enum State : int { kIdle = 0, kPlaying = 1, kStopping = 2 };
  static constexpr int kStreamRequests = 10;
  static constexpr int kStreamPackets = 120;
  static constexpr int kStreamData = 102400;

  static AuMusicManager* Instance();
  static AuMusicManager* mInstance;

  bool Initialize();
  void Destroy();
  void Update(int ms);
  void SetAudioMode(AUDIOMODE) {}

  void Enable();
  void Disable();
  bool IsEnabled() const { return mInitialised && mEnabled; }
  void Play(AUDIOMUSICTYPES track);
  void Stop();
  void Pause();
  void UnPause();
  void Duck(float level);
  void Unduck();
  bool IsDucking() const { return mInitialised && mDucking; }
  void SetVolume(float v);
  void AutoVolume(float v, int ms);

  int GetState() const { return mState; }
  AUDIOMUSICTYPES GetRequestedTrack() const { return mRequested; }
  int GetChannel() const { return mChannel; }
  // The file the track queues ("world music" by the current area); null for none.
  static const char* TrackFile(AUDIOMUSICTYPES track);

 private:
  AuMusicManager() = default;
  float OutputLevel() const;

  bool mInitialised = false;
  bool mEnabled = true;
  float mVolume = 1.0f;
  float mDuckLevel = 1.0f;
  bool mDucking = false;
  AUDIOMUSICTYPES mRequested = AUDIOMUSIC_NONE;
  int mState = kIdle;
  int mChannel = -1;
  void* mStreamBuffer = nullptr;
};
