// The audio-video player: reads a movie's chunk stream (one file with video and
// audio, or two files), feeds the audio chunks to the sound engine, keeps a
// millisecond clock that follows the audio, and hands video chunks to the
// decoder front when the next picture is due.
#pragma once

#include <cstdint>

#include "movie/vidpbase.h"

struct TAPSTRUCTtag;

namespace VIDP {

class AUDIO_PLAYER;

// Scaled ticks of the time base: speed 0x1000 is normal, 0 freezes.
class AV_MS_TIMER {
 public:
  AV_MS_TIMER();
  void Update();
  uint32_t GetMS();
  void SetSpeed(unsigned speed) { mSpeed = speed; }

 private:
  int64_t mLast;
  int64_t mAccumulated = 0;
  uint32_t mSpeed = 0x1000;
};

class AV_PLAYER {
 public:
  enum LOAD_ENUM : int { LOAD_STREAM = 0, LOAD_PRELOAD = 1, LOAD_MEMORY = 2 };
  enum SOUND_ENUM : int { SOUND_ON = 0, SOUND_OFF = 1 };

  AV_PLAYER(const char* file, int bufferSize, LOAD_ENUM load, SOUND_ENUM sound);
  AV_PLAYER(const char* videoFile, int videoBufferSize, const char* audioFile, int audioBufferSize,
            LOAD_ENUM load, SOUND_ENUM sound);
  // Memory mode: videoSource and audioSource are chunk blocks of the given sizes.
  AV_PLAYER() = default;
  ~AV_PLAYER();
  AV_PLAYER(const AV_PLAYER&) = delete;
  AV_PLAYER& operator=(const AV_PLAYER&) = delete;

  void Init(const void* videoSource, int videoMemorySize, int videoBufferSize, int videoStartOffset,
            const void* audioSource, int audioMemorySize, int audioBufferSize, int audioStartOffset,
            LOAD_ENUM load, SOUND_ENUM sound);

  FRAME* GetFirstFrame(unsigned spareFrames, int decodeLeadMs);
  bool IsTimeForDecode();
  FRAME* GetFrame(float position);
  bool IsAudioFinished();
  int SetSpeed(unsigned speed);
  void Pause() { SetSpeed(0); }
  void UnPause() { SetSpeed(0x1000); }
  int SyncedAudioTime();

  static void StaticGetVIDPChunk(DECODER* decoder, STREAMER* streamer, CHUNK** out);
  static void StaticReleaseVIDPChunk(DECODER* decoder, STREAMER* streamer, CHUNK* chunk);
  void GetVIDPChunk(DECODER* decoder, CHUNK** out);

  DECODER* GetDecoder() const { return mDecoder; }
  float GetFramePosition() const { return mFramePosition; }
  unsigned GetCurrentFrameNumber() const { return mCurrentFrame; }
  bool IsAudioActive() const { return mAudioActive; }
  int GetDrift() const { return mDrift; }
  bool IsUsable() const { return mVideoTap != nullptr; }

 private:
  bool CreateStreams(int videoBufferSize, int audioBufferSize);
  void SetPriorities(int normal, int greedy);
  int QueueSource(TAPSTRUCTtag* tap, const void* source, int memorySize, int startOffset);

  AUDIO_PLAYER* mAudio = nullptr;
  uint8_t* mVideoBuffer = nullptr;
  uint8_t* mAudioBuffer = nullptr;
  const void* mVideoSource = nullptr;
  const void* mAudioSource = nullptr;
  bool mTwoStreams = false;
  LOAD_ENUM mLoad = LOAD_STREAM;
  SOUND_ENUM mSound = SOUND_ON;
  void* mPreloadVideo = nullptr;
  int mPreloadVideoHandle = 0;
  void* mPreloadAudio = nullptr;
  int mPreloadAudioHandle = 0;
  TAPSTRUCTtag* mVideoTap = nullptr;
  TAPSTRUCTtag* mAudioTap = nullptr;
  TAPSTRUCTtag* mAudioStream = nullptr;  // the second stream, two files only
  int mVideoRequest = 0;
  int mAudioRequest = 0;
  int mDecodeLead = 0;
  unsigned mCurrentFrame = 0;
  float mFramePosition = 0.0f;
  int mClockStart = 0;
  int mLastAudio = 0;
  bool mAudioActive = false;
  int mDrift = 0;
  AV_MS_TIMER* mClock = nullptr;
  AV_PLAYER* mCookie = nullptr;
  DECODER* mDecoder = nullptr;
  FRAME* mFrame = nullptr;
  CHUNK mChunks[2];
  int mLastSlot = 1;
};

}  // namespace VIDP
