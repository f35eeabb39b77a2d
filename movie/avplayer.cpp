/*
 * Plays a movie from its chunk stream, with the pictures timed by a clock that is pulled towards
 * the audio. Init creates the streams and queues the sources, or starts preloads that
 * GetFirstFrame collects. GetFirstFrame must come next, since it builds the audio player, the
 * decoder and the clock. From then on IsTimeForDecode tells when a picture is due and GetFrame
 * fetches it, while the decoder pulls chunks through GetVIDPChunk and hands them back through
 * StaticReleaseVIDPChunk. Both callbacks work on mVideoTap, which is null when setup failed.
 */
#include "movie/avplayer.h"

#include <cstdlib>

#include "foundation/system/abortmsg.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/printstr.h"
#include "foundation/system/stream.h"
#include "foundation/system/systask.h"
#include "movie/audioplayer.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace VIDP {

namespace {

constexpr int kRequests = 2;
constexpr int kFilters = 3;
constexpr uint32_t kTagM = 0x4D;     // 'M', the low byte of the little-endian tag word
constexpr uint32_t kTagSC = 0x4353;  // "SC"
// How long GetVIDPChunk waits for a read under way, a millisecond at a time,
// before it gives the stream up for stuck.
constexpr int kMaxWaits = 10000;
constexpr int kDriftLimitMs = 264;

enum ChunkKind { kNone = 0, kMad = 3, kVp6Head = 6, kVp6Frame = 7 };

// Later tests override earlier ones, so a chunk that passes both VP6 tests counts as a head. The
// head test reads the four bytes at offset 8, hence the minimum size of 12.
ChunkKind KindOf(const uint8_t* chunk, uint32_t size) {
  const uint32_t tag = ReadTag(chunk);
  ChunkKind kind = kNone;
  if (MAD_CODEC_is_chunk_for_codec(tag)) kind = kMad;
  if (VP6_CODEC_is_chunk_for_codec(tag)) kind = kVp6Frame;
  if (size >= 12 && VP6_CODEC_is_head_chunk_for_codec(tag, ReadTag(chunk + 8))) kind = kVp6Head;
  return kind;
}

}  // namespace

AV_MS_TIMER::AV_MS_TIMER() : mLast(OSGetTime()) {}

// Adds the time since the last update at the speed in force, a 4.12 fixed-point factor: at 0x800,
// 8000 ticks add 4000, and at 0 they add nothing.
void AV_MS_TIMER::Update() {
  const int64_t now = OSGetTime();
  const int64_t elapsed = now - mLast;
  if (mSpeed == 0x1000) mAccumulated += elapsed;
  else mAccumulated += (elapsed * int64_t(mSpeed)) >> 12;
  mLast = now;
}

uint32_t AV_MS_TIMER::GetMS() {
  Update();
  return uint32_t(uint64_t(mAccumulated) / uint64_t(OS_BUS_CLOCK / 4 / 1000));
}

AV_PLAYER::AV_PLAYER(const char* file, int bufferSize, LOAD_ENUM load, SOUND_ENUM sound) {
  Init(file, 0, bufferSize, 0, nullptr, 0, 0, 0, load, sound);
}

AV_PLAYER::AV_PLAYER(const char* videoFile, int videoBufferSize, const char* audioFile, int audioBufferSize,
                     LOAD_ENUM load, SOUND_ENUM sound) {
  Init(videoFile, 0, videoBufferSize, 0, audioFile, 0, audioBufferSize, 0, load, sound);
}

void AV_PLAYER::SetPriorities(int normal, int greedy) {
  if (mVideoTap != nullptr) STREAM_setpriority(mVideoTap, normal, greedy);
  if (mAudioStream != nullptr) STREAM_setpriority(mAudioStream, normal, greedy);
}

// In memory mode source is the chunk block itself, otherwise it is a file path. startOffset
// applies to files only.
int AV_PLAYER::QueueSource(TAPSTRUCTtag* tap, const void* source, int memorySize, int startOffset) {
  if (mLoad == LOAD_MEMORY) return STREAM_queuemem(tap, source, memorySize, 0);
  return STREAM_queuefile(tap, static_cast<const char*>(source), startOffset, 0);
}

bool AV_PLAYER::CreateStreams(int videoBufferSize, int audioBufferSize) {
  const bool sound = mSound == SOUND_ON;
  mVideoBuffer = static_cast<uint8_t*>(Alloc("AV::VideoStreamBuffer", videoBufferSize, 64));
  if (mVideoBuffer == nullptr) return false;
  if (mTwoStreams) {
    mAudioBuffer = static_cast<uint8_t*>(Alloc("AV::AudioStreamBuffer", audioBufferSize, 64));
    if (mAudioBuffer == nullptr) return false;
    mVideoTap = STREAM_create(kRequests, kFilters, 1, mVideoBuffer, videoBufferSize);
    mAudioStream = STREAM_create(kRequests, kFilters, 1, mAudioBuffer, audioBufferSize);
    if (mVideoTap == nullptr || mAudioStream == nullptr) return false;
    mAudioTap = mAudioStream;
    SetPriorities(152, 52);
    STREAM_setfilter(mVideoTap, 1, 0xFF, kTagM, 1);
    STREAM_setfilter(mVideoTap, 2, 0xFFFF, kTagSC, -1);
    STREAM_setfilter(mVideoTap, 3, 0, 0, -2);
    // This stream has a single tap, so its sound chunks go to 1; the one-file stream below sends
    // them to its second tap.
    STREAM_setfilter(mAudioStream, 1, 0xFFFF, kTagSC, sound ? 1 : -1);
    STREAM_setfilter(mAudioStream, 2, 0, 0, -2);
    STREAM_setfilter(mAudioStream, 3, 0, 0, -2);
  } else {
    mVideoTap = STREAM_create(kRequests, kFilters, 2, mVideoBuffer, videoBufferSize);
    if (mVideoTap == nullptr) return false;
    // Here mAudioTap is part of the video stream and mAudioStream stays null, so the destructor
    // has one stream to destroy.
    mAudioTap = STREAM_taphandle(mVideoTap, 2);
    SetPriorities(152, 52);
    STREAM_setfilter(mVideoTap, 1, 0xFF, kTagM, 1);
    STREAM_setfilter(mVideoTap, 2, 0xFFFF, kTagSC, sound ? 2 : -1);
    STREAM_setfilter(mVideoTap, 3, 0, 0, -2);
  }
  return true;
}

void AV_PLAYER::Init(const void* videoSource, int videoMemorySize, int videoBufferSize, int videoStartOffset,
                     const void* audioSource, int audioMemorySize, int audioBufferSize, int audioStartOffset,
                     LOAD_ENUM load, SOUND_ENUM sound) {
  if (gAudioStreamOpen == nullptr) sound = SOUND_OFF;
  mLoad = load;
  mSound = sound;
  mVideoSource = videoSource;
  mAudioSource = audioSource;
  mTwoStreams = audioSource != nullptr;
  if (vidp_sys.alloc == nullptr || vidp_sys.free == nullptr) {
    DEBUG_break();
    return;
  }
  if (!CreateStreams(videoBufferSize, audioBufferSize)) {
    PRINT_string("AV_PLAYER: cannot set up the movie's streams\n");
    // The buffers are left for the destructor to free. The null mVideoTap makes IsUsable false and
    // GetFirstFrame return null.
    if (mVideoTap != nullptr) STREAM_destroy(mVideoTap);
    if (mAudioStream != nullptr) STREAM_destroy(mAudioStream);
    mVideoTap = mAudioTap = mAudioStream = nullptr;
    return;
  }
  // Nothing is queued yet in preload mode; GetFirstFrame queues the blocks once they are loaded.
  if (load == LOAD_PRELOAD) {
    if (mTwoStreams) mPreloadAudioHandle = ASYNCFILE_load(static_cast<const char*>(audioSource), vidp_sys.flags);
    mPreloadVideoHandle = ASYNCFILE_load(static_cast<const char*>(videoSource), vidp_sys.flags);
    return;
  }
  if (mTwoStreams) mAudioRequest = QueueSource(mAudioStream, audioSource, audioMemorySize, audioStartOffset);
  mVideoRequest = QueueSource(mVideoTap, videoSource, videoMemorySize, videoStartOffset);
}

AV_PLAYER::~AV_PLAYER() {
  // The decoder's callbacks use mVideoTap and the audio channel plays from mAudioTap, so both go
  // before the streams. Preloaded blocks are freed after the streams that were queued to read from
  // them.
  Delete(mDecoder);
  mDecoder = nullptr;
  Delete(mAudio);
  Delete(mClock);
  if (mVideoTap != nullptr) STREAM_destroy(mVideoTap);
  if (mAudioStream != nullptr) STREAM_destroy(mAudioStream);
  // A preload that was never collected is collected now, so its block is freed.
  for (int* handle : {&mPreloadVideoHandle, &mPreloadAudioHandle}) {
    if (*handle == 0) continue;
    void* block = nullptr;
    int size = 0;
    if (ASYNCFILE_release(*handle, &block, &size) == 1 && block != nullptr && gFileSysOpts.free != nullptr)
      gFileSysOpts.free(block);
  }
  for (void* block : {mPreloadVideo, mPreloadAudio})
    if (block != nullptr && gFileSysOpts.free != nullptr) gFileSysOpts.free(block);
  Free(mVideoBuffer);
  Free(mAudioBuffer);
}

FRAME* AV_PLAYER::GetFirstFrame(unsigned spareFrames, int decodeLeadMs) {
  if (mVideoTap == nullptr) return nullptr;
  SetPriorities(151, 51);
  auto collect = [](int* handle, void** block, TAPSTRUCTtag* tap, int* request) {
    if (*handle == 0) return;
    int size = 0;
    if (ASYNCFILE_release(*handle, block, &size) == 1 && *block != nullptr && size > 0)
      *request = STREAM_queuemem(tap, *block, size, 0);
    *handle = 0;
  };
  // The requests are settled before the audio player is made, because it opens its channel on the
  // request number. With one file, sound and picture share a request.
  if (mTwoStreams) collect(&mPreloadAudioHandle, &mPreloadAudio, mAudioStream, &mAudioRequest);
  collect(&mPreloadVideoHandle, &mPreloadVideo, mVideoTap, &mVideoRequest);
  if (!mTwoStreams) mAudioRequest = mVideoRequest;
  if (mSound == SOUND_ON) {
    mAudio = New<AUDIO_PLAYER>("AV::AUDIO_PLAYER", mAudioTap, mAudioRequest);
    mAudioActive = mAudio != nullptr && mAudio->HasChannel();
  } else {
    mAudioActive = false;
  }
  // The decoder gets the address of mCookie as its STREAMER and the static callbacks read the
  // player back through it, so the player must outlive the decoder.
  mCookie = this;
  CODEC_IDATA data;
  data.streamer = reinterpret_cast<STREAMER*>(&mCookie);
  data.getChunk = &StaticGetVIDPChunk;
  data.releaseChunk = &StaticReleaseVIDPChunk;
  data.spareFrames = spareFrames;
  mDecoder = New<DECODER>("AV::DECODER", &data);
  mFrame = mDecoder != nullptr ? mDecoder->GetFrame(0) : nullptr;
  // The clock is made after the first frame is fetched, so the time that took does not count as
  // playing time.
  mClock = New<AV_MS_TIMER>("AV::AV_MS_TIMER");
  mClockStart = mClock != nullptr ? int(mClock->GetMS()) : 0;
  mLastAudio = 0;
  mDrift = 0;
  mDecodeLead = decodeLeadMs;
  if (mAudio != nullptr) mAudio->StartSound();
  SetSpeed(0x1000);
  return mFrame;
}

void AV_PLAYER::StaticGetVIDPChunk(DECODER* decoder, STREAMER* streamer, CHUNK** out) {
  (*reinterpret_cast<AV_PLAYER**>(streamer))->GetVIDPChunk(decoder, out);
}

void AV_PLAYER::StaticReleaseVIDPChunk(DECODER*, STREAMER* streamer, CHUNK* chunk) {
  AV_PLAYER* p = *reinterpret_cast<AV_PLAYER**>(streamer);
  STREAM_release(p->mVideoTap, chunk->chunk);
}

void AV_PLAYER::GetVIDPChunk(DECODER* decoder, CHUNK** out) {
  *out = nullptr;
  bool settled = false;
  // waits counts passes without a chunk, and each 1 ms sleep takes two of them: one lets the host
  // go idle, the next sleeps. 10000 passes therefore allow 5000 sleeps, about five seconds.
  // Skipped chunks do not reset the count.
  for (int waits = 0;;) {
    auto* c = static_cast<uint8_t*>(STREAM_get(mVideoTap));
    SYNCTASK_run(0);
    if (c != nullptr) {
      const uint32_t size = ReadLE32(c + 4);
      const ChunkKind kind = KindOf(c, size);
      if (kind == kNone) {
        STREAM_release(mVideoTap, c);
        continue;
      }
      // Two descriptors are used in turn, so the previous one stays intact until the call after
      // this one.
      mLastSlot ^= 1;
      CHUNK* slot = &mChunks[mLastSlot];
      slot->chunk = c;
      slot->data = c;
      slot->size = size;
      *out = slot;
      // A lone VP6 frame cannot start a codec; that takes a VP6 head or a MAD chunk. Any result
      // but 2 from ChooseCodec gives the codec up again, yet the chunk is still returned.
      if (!decoder->HasCodec() && (kind == kMad || kind == kVp6Head)) {
        CODEC* codec = kind == kMad ? MAD_CODEC_create() : VP6_CODEC_create();
        if (codec != nullptr && decoder->ChooseCodec(codec, slot) != 2) decoder->FreeChosenCodec();
      }
      return;
    }
    if (STREAM_isendofstream(mVideoTap)) return;
    // A buffer full of chunks nobody takes (the audio's, with its channel gone)
    // or a read that never ends would otherwise hold the game here for ever.
    if (STREAM_state(mVideoTap) == STREAM_WAITING || ++waits > kMaxWaits) {
      PRINT_string("AV_PLAYER: the movie's stream stalled\n");
      return;
    }
    // First let the read thread finish what it can without time passing, so
    // that whether a chunk is there does not depend on the host's scheduling
    // (headless runs repeat frame for frame); then sleep, not spin: on the
    // virtual clock the main thread's sleep is what moves time on.
    if (!settled) {
      OSHostWaitIdle();
      settled = true;
      continue;
    }
    settled = false;
    OSSleepTicks(OSMillisecondsToTicks(1));
  }
}

int AV_PLAYER::SyncedAudioTime() {
  if (mClock == nullptr) return 0;
  const int now = int(mClock->GetMS());
  int elapsed = now - mClockStart;
  int audio = 0;
  // A position that has not moved forward is no new measurement, so it leaves the drift alone.
  if (mAudioActive && mAudio->PlayedMs(&audio) && audio > mLastAudio) {
    mLastAudio = audio;
    // Each step keeps seven eighths of the old drift and adds the new gap, so a steady gap builds
    // up to about eight times itself. A gap of 33 ms settles at 264 and is tolerated, while 34 ms
    // passes the limit. A drift of 266 then moves the clock's start back by 33 ms, which makes
    // elapsed larger and lets the picture catch up with the audio.
    mDrift = (audio - elapsed) + (mDrift - mDrift / 8);
    if (std::abs(mDrift) > kDriftLimitMs) {
      mClockStart -= mDrift / 8;
      mDrift = 0;
      elapsed = now - mClockStart;
    }
  }
  return elapsed;
}

bool AV_PLAYER::IsTimeForDecode() {
  if (mDecoder == nullptr) return false;
  // The lead makes pictures due early: at 30 frames a second, 410 ms played and a lead of 100 give
  // position 15.3, which is due while mCurrentFrame is 15 or less.
  const uint32_t ms = uint32_t(SyncedAudioTime() + mDecodeLead);
  const float position = float(ms) * (0.001f * mDecoder->GetFrameRate());
  mFramePosition = position;
  return position > float(mCurrentFrame);
}

FRAME* AV_PLAYER::GetFrame(float position) {
  if (mDecoder == nullptr) return nullptr;
  mFramePosition = position;
  // Positions beyond what an unsigned frame number holds clamp rather than wrap.
  const unsigned n = position >= 4294967040.0f ? 0xFFFFFF00u : position > 0.0f ? unsigned(position) : 0u;
  mFrame = mDecoder->GetFrame(n);
  mCurrentFrame = mDecoder->GetCurrentFrameNumber();
  return mFrame;
}

bool AV_PLAYER::IsAudioFinished() { return mAudio == nullptr || mAudio->IsAudioFinished(); }

int AV_PLAYER::SetSpeed(unsigned speed) {
  if (speed > 0x4000) speed = 0x4000;
  if (mAudio != nullptr) mAudio->SetSpeed(speed);
  if (mClock != nullptr) {
    // The clock is brought up to date first, so the time already passed is counted at the old
    // speed.
    mClock->Update();
    mClock->SetSpeed(speed);
  }
  return 0;
}

}  // namespace VIDP
