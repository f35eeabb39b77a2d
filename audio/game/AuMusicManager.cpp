/*
 * Plays one music track at a time through a single stream channel. Play and Stop merely record the
 * request and the state, and Update does the queueing and purging, so it must be called regularly.
 * A track loops because Update queues the requested file again whenever fewer than two requests
 * remain. Stop fades the stream out, and Update then goes idle or on to a track requested in the
 * meantime. Volume and ducking meet in OutputLevel.
 */
#include "audio/game/AuMusicManager.h"

#include <cstdio>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/stream/sndstrm.h"
#include "audio/game/Audio.h"
#include "foundation/base/MemMgr.h"

namespace {

const char* const kMusicFilenames[AUDIOMUSIC_COUNT] = {
    "fe.asf",       "",          "tetherball.asf", "rc_offroad.asf", "rc_touring.asf", "dodgeball.asf",
    "paperairplanes.asf", "dartshootout.asf", "footie.asf", "wallball.asf"};
constexpr const char* kMusicFolder = "data/audio/Music/";

const char* WorldMusic(int area) {
  switch (area) {
    case 0: return "world_schoolyard.asf";
    case 1: return "world_stadium.asf";
    case 2: return "world_nature.asf";
    case 3: return "world_park.asf";
    case 4: case 5: case 6: case 7: return "gauntlet.asf";
    case 8: return "world_park.asf";
    default: return nullptr;
  }
}

// The stream player also runs on the audio thread and in the engine service.
struct Critical {
  // Holds the lock for the enclosing scope, which is why the calls below sit in small blocks of
  // their own.
  Critical() { Snd::SNDSYS_entercritical(); }
  ~Critical() { Snd::SNDSYS_leavecritical(); }
};

}  // namespace

AuMusicManager* AuMusicManager::mInstance = nullptr;

AuMusicManager* AuMusicManager::Instance() {
  if (mInstance == nullptr) mInstance = new AuMusicManager;
  return mInstance;
}

// The world track is looked up by area on each call, so a change of area takes effect with the
// next repetition queued. Null means there is nothing to play.
const char* AuMusicManager::TrackFile(AUDIOMUSICTYPES track) {
  if (track < 0 || track >= AUDIOMUSIC_COUNT) return nullptr;
  if (track == AUDIOMUSIC_WORLD) {
    const AuWorldView& world = Audio::Instance()->GetWorldView();
    return world.world ? WorldMusic(world.areaAbstract) : nullptr;
  }
  return kMusicFilenames[track];
}

bool AuMusicManager::Initialize() {
  if (mInitialised) return true;
  // The block holds the stream's own bookkeeping as well as the data, hence the overhead on top of
  // kStreamData.
  const int size = Snd::SNDSTRM_overhead(kStreamRequests, kStreamPackets) + kStreamData;
  Snd::SNDPLAYOPTS options;
  Snd::SNDplaysetdef(&options);
  mStreamBuffer = MemMgr::Alloc(unsigned(size), MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, "Audio::Music stream buffer");
  {
    Critical c;
    mChannel = mStreamBuffer != nullptr
                   ? Snd::SNDSTRM_create(&options, kStreamRequests, kStreamPackets, mStreamBuffer, size)
                   : -1;
  }
  mInitialised = true;
  return true;
}

void AuMusicManager::Destroy() {
  if (mInitialised) {
    // The stream works inside mStreamBuffer, so it is destroyed before the buffer is freed.
    if (mChannel >= 0) {
      Critical c;
      Snd::SNDSTRM_destroy(mChannel);
    }
    mChannel = -1;
    if (mStreamBuffer != nullptr) MemMgr::Free(mStreamBuffer);
    mStreamBuffer = nullptr;
    mInitialised = false;
  }
  if (mInstance == this) mInstance = nullptr;
  delete this;
}

// With volume 1 and a duck level of 0.5 this gives 0.15, against 0.3 without ducking.
float AuMusicManager::OutputLevel() const { return 0.3f * mVolume * (mDucking ? mDuckLevel : 1.0f); }

void AuMusicManager::Update(int) {
  if (!mInitialised) return;
  if (mState == kPlaying) {
    Snd::SNDSTRMSTATUS status;
    {
      Critical c;
      if (Snd::SNDSTRM_status(mChannel, &status) < 0) status.requests = 0;
    }
    // One request playing and one waiting is enough. From idle, the first update queues the track
    // and a later one queues its repetition.
    if (status.requests > 1) return;
    if (const char* file = TrackFile(mRequested); file != nullptr && *file != 0) {
      char path[257];
      std::snprintf(path, sizeof path, "%s%s", kMusicFolder, file);
      Critical c;
      Snd::SNDSTRM_queuefile(mChannel, 0, path, 0);
    }
    // Brings the level back up, since the fade in Stop has taken it to zero.
    SetVolume(mVolume);
  } else if (mState == kStopping) {
    int level;
    {
      Critical c;
      level = Snd::SNDSTRM_getprogvol(mChannel);
    }
    // The purge waits for the end of the fade; purging earlier would cut the music off.
    if (level <= 0) {
      {
        Critical c;
        Snd::SNDSTRM_purge(mChannel);
      }
      mState = mRequested == AUDIOMUSIC_NONE ? kIdle : kPlaying;
    }
  }
}

void AuMusicManager::Enable() {
  if (!mInitialised) return;
  mEnabled = true;
  Play(AUDIOMUSIC_WORLD);
}

void AuMusicManager::Disable() {
  if (!mInitialised) return;
  Stop();
  mEnabled = false;
}

// While a track plays, this just changes what is queued next, behind the requests already there.
// For a faded switch call Stop first and then Play, as Stop clears the request.
void AuMusicManager::Play(AUDIOMUSICTYPES track) {
  if (!mInitialised || !mEnabled) return;
  mRequested = track;
  if (mState == kIdle) mState = kPlaying;
}

void AuMusicManager::Stop() {
  if (!mInitialised) return;
  {
    Critical c;
    Snd::SNDSTRM_autovol(mChannel, 300, 0);
  }
  mRequested = AUDIOMUSIC_NONE;
  // Stays in this state until Update sees the fade finished, even if Play is called before that.
  mState = kStopping;
}

void AuMusicManager::Pause() {
  if (!mInitialised) return;
  Critical c;
  Snd::SNDSTRM_pitchmult(mChannel, 0);
}

void AuMusicManager::UnPause() {
  if (!mInitialised) return;
  Critical c;
  Snd::SNDSTRM_pitchmult(mChannel, 4096);
}

void AuMusicManager::Duck(float level) {
  if (!mInitialised) return;
  mDuckLevel = level;
  // The level and the flag must be set before AutoVolume, which reads both through OutputLevel.
  mDucking = true;
  AutoVolume(mVolume, 500);
}

void AuMusicManager::Unduck() {
  if (!mInitialised) return;
  mDucking = false;
  AutoVolume(mVolume, 500);
}

void AuMusicManager::SetVolume(float v) {
  if (!mInitialised) return;
  mVolume = v;
  Critical c;
  Snd::SNDSTRM_setvol(mChannel, -1, OutputLevel());
}

void AuMusicManager::AutoVolume(float v, int ms) {
  if (!mInitialised) return;
  mVolume = v;
  Critical c;
  // The timed fade takes a whole number on a scale of 127: volume 1 without ducking gives 38, and
  // ducked to 0.5 it gives 19.
  Snd::SNDSTRM_autovol(mChannel, ms, int(127.0f * OutputLevel()));
}
