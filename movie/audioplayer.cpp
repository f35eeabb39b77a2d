#include "movie/audioplayer.h"

#include "audio/engine/sndcritical.h"
#include "foundation/system/abortmsg.h"
#include "foundation/system/stream.h"

namespace VIDP {

AudioStreamOpenFn gAudioStreamOpen = nullptr;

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
    SoundLock lock;
    known = mChannel->Status(&played, &remaining);
  }
  // An unknown request whose tap has run dry never had anything to play (a
  // missing file): that is finished, not a movie that waits for ever.
  if (!known) return STREAM_isendofstream(mTap);
  return remaining <= 0;
}

bool AUDIO_PLAYER::PlayedMs(int* ms) {
  if (mChannel == nullptr) return false;
  SoundLock lock;
  int played = 0, remaining = 0;
  if (!mChannel->Status(&played, &remaining)) return false;
  *ms = played - mChannel->OutputLatencyMs();
  return true;
}

}  // namespace VIDP
