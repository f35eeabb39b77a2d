// The stream channel calls the speech manager makes, one to one with the
// engine's stream functions: the engine's own by default, a double in tests.
#pragma once

namespace Snd {
struct SNDPLAYOPTS;
}

class AuSpeechStreams {
 public:
  virtual ~AuSpeechStreams() = default;
  virtual int Overhead(int requests, int packets) = 0;
  // The channel, or a negative code.
  virtual int Create(Snd::SNDPLAYOPTS* options, int requests, int packets, void* memory, int size) = 0;
  virtual void Destroy(int channel) = 0;
  virtual int QueueFile(int channel, int hold, const char* file, int offset) = 0;
  // The number of requests in the channel's request list (0 when idle).
  virtual int Requests(int channel) = 0;

  // The engine's stream channels (SNDSTRM_*); no channel while the engine is down.
  static AuSpeechStreams* Engine();
};

class AuSpeechEngineStreams : public AuSpeechStreams {
 public:
  int Overhead(int requests, int packets) override;
  int Create(Snd::SNDPLAYOPTS* options, int requests, int packets, void* memory, int size) override;
  void Destroy(int channel) override;
  int QueueFile(int channel, int hold, const char* file, int offset) override;
  int Requests(int channel) override;
};
