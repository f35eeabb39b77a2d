/*
 * Opens a sound engine channel on a movie's audio tap and reports how far it has played.
 * AUDIO_PLAYER gets its AudioStream from gAudioStreamOpen, by default OpenEngineAudioStream, and
 * takes the sound lock around its calls into that stream. The channel is opened held, so
 * StartSound has to follow before anything is heard. Without a channel the audio counts as
 * finished and no position is reported.
 */
#include "movie/audioplayer.h"

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/stream/sndstrm.h"
#include "foundation/system/abortmsg.h"
#include "foundation/system/stream.h"
#include "movie/vidpbase.h"

namespace VIDP {

AudioStreamOpenFn gAudioStreamOpen = OpenEngineAudioStream;

namespace {

constexpr int kRequests = 1;
constexpr int kPackets = 30;

// A tap-mode stream channel of the sound engine with the movie's request
// queued on it, held until Start. Called under the sound lock.
class EngineAudioStream : public AudioStream {
 public:
  EngineAudioStream(void* memory, int channel, int request) : mMemory(memory), mChannel(channel), mRequest(request) {}
  ~EngineAudioStream() override {
    // The channel was created inside mMemory, so it must be destroyed before the block is freed.
    Snd::SNDSTRM_destroy(mChannel);
    Free(mMemory);
  }
  void Start() override { Snd::SNDSTRM_modifyhold(mRequest, 0); }
  void SetPitch(unsigned multiplier) override { Snd::SNDSTRM_pitchmult(mChannel, int(multiplier)); }
  bool Status(int* playedMs, int* remainingMs) override {
    Snd::SNDSTRMSTATUS channel;
    Snd::SNDSTRMREQUESTSTATUS request;
    if (Snd::SNDSTRM_status(mChannel, &channel) != 0 || Snd::SNDSTRM_requeststatus(mRequest, &request) != 0)
      return false;
    *playedMs = request.positionMs;
    *remainingMs = request.remainingMs;
    return true;
  }
  int OutputLatencyMs() override { return Snd::SNDSYS_inited() ? Snd::SNDPROFILE_outputlatency() : 0; }

 private:
  void* mMemory;
  int mChannel, mRequest;
};

}  // namespace

AudioStream* OpenEngineAudioStream(TAPSTRUCTtag* tap, int request) {
  if (!Snd::SNDSYS_inited() || tap == nullptr) return nullptr;
  Snd::SNDPLAYOPTS options;
  Snd::SNDplaysetdef(&options);
  // The block is sized from the same request and packet counts that SNDSTRM_createtap gets below,
  // so both calls must change together.
  const int size = Snd::SNDSTRM_overheadtap(kRequests, kPackets);
  void* memory = Alloc("AV::audiobuff", size, 64);
  if (memory == nullptr) return nullptr;
  const int channel = Snd::SNDSTRM_createtap(tap, &options, kRequests, kPackets, memory, size);
  if (channel < 0) {
    Free(memory);
    return nullptr;
  }
  const int id = Snd::SNDSTRM_queuerequestid(channel, -1, request);
  if (id < 0) {
    Snd::SNDSTRM_destroy(channel);
    Free(memory);
    return nullptr;
  }
  return new EngineAudioStream(memory, channel, id);
}

namespace {
struct SoundLock {
  SoundLock() { Snd::SNDSYS_entercritical(); }
  ~SoundLock() { Snd::SNDSYS_leavecritical(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;
};
}  // namespace

AUDIO_PLAYER::AUDIO_PLAYER(TAPSTRUCTtag* tap, int request) : mTap(tap) {
  if (gAudioStreamOpen == nullptr) {
    DEBUG_break();
    return;
  }
  SoundLock lock;
  mChannel = gAudioStreamOpen(tap, request);
  // Without a channel mRequest stays at -1, which StartSound also tests for.
  if (mChannel != nullptr) mRequest = request;
}

AUDIO_PLAYER::~AUDIO_PLAYER() {
  SoundLock lock;
  delete mChannel;
}

void AUDIO_PLAYER::StartSound() {
  if (mChannel == nullptr || mRequest < 0) return;
  SoundLock lock;
  mChannel->Start();
}

void AUDIO_PLAYER::SetSpeed(unsigned speed) {
  // 4096 is normal speed, so 2048 is stored as 0.5.
  mSpeed = float(speed) / 4096.0f;
  if (mChannel == nullptr) return;
  SoundLock lock;
  mChannel->SetPitch(speed);
}

bool AUDIO_PLAYER::IsAudioFinished() {
  if (mChannel == nullptr) return true;
  int played = 0, remaining = 0;
  bool known;
  {
    // The inner block ends the sound lock before the stream is asked about its end below.
    SoundLock lock;
    known = mChannel->Status(&played, &remaining);
  }
  // An unknown request whose tap has run dry never had anything to play (a
  // missing file): that is finished, not a movie that waits for ever.
  if (!known) return STREAM_isendofstream(mTap);
  return remaining <= 0;
}

// The latency is taken off because those last milliseconds have not been heard yet: 500 played
// with a latency of 40 gives 460. Just after the start the result can be below zero. On failure
// *ms is left untouched.
bool AUDIO_PLAYER::PlayedMs(int* ms) {
  if (mChannel == nullptr) return false;
  SoundLock lock;
  int played = 0, remaining = 0;
  if (!mChannel->Status(&played, &remaining)) return false;
  *ms = played - mChannel->OutputLatencyMs();
  return true;
}

}  // namespace VIDP
