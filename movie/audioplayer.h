// The movie's audio: a stream channel of the sound engine that plays the audio
// tap of the movie's chunk stream. The player needs two facts of it: how far
// the request has played, and whether any of it is left.
#pragma once

#include <cstdint>

struct TAPSTRUCTtag;

namespace VIDP {

// A stream channel playing one request of a chunk-stream tap, held until Start.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual void Start() = 0;
  virtual void SetPitch(unsigned multiplier) = 0;  // 4.12 fixed point
  // The request's played and remaining milliseconds; false when the channel or
  // its request is unknown to the engine.
  virtual bool Status(int* playedMs, int* remainingMs) = 0;
  virtual int OutputLatencyMs() = 0;
};

// How the sound engine opens a channel on a tap. The engine's stream channels
// by default: they open only while the sound system is up (null otherwise, and
// the movie plays silently from the clock, as it does with no opener at all).
using AudioStreamOpenFn = AudioStream* (*)(TAPSTRUCTtag* tap, int request);
extern AudioStreamOpenFn gAudioStreamOpen;
AudioStream* OpenEngineAudioStream(TAPSTRUCTtag* tap, int request);

class AUDIO_PLAYER {
 public:
  AUDIO_PLAYER(TAPSTRUCTtag* tap, int request);
  ~AUDIO_PLAYER();
  void StartSound();
  void SetSpeed(unsigned speed);
  bool IsAudioFinished();
  // The request's played milliseconds less the output latency; false without a
  // usable channel.
  bool PlayedMs(int* ms);
  bool HasChannel() const { return mChannel != nullptr; }

 private:
  float mSpeed = 1.0f;
  AudioStream* mChannel = nullptr;  // owned
  TAPSTRUCTtag* mTap = nullptr;
  int mRequest = -1;
};

}  // namespace VIDP
