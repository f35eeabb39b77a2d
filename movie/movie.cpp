/*
 * Plays a movie by passing pictures from an AV_PLAYER, which decodes them, to a display, which
 * draws them. Initialize opens the player, asyncPlay takes the first picture and builds the
 * display, and then asyncUpdate fetches pictures as they fall due while asyncRender shows them.
 * mFramePending marks a picture in mFrame that the display has not yet taken over, which decides
 * who must release it. Call asyncUpdate between renders, as it tells asyncRender whether to draw
 * or redraw.
 */
#include "movie/movie.h"

#include "foundation/base/MemMgr.h"
#include "graphics/runtime/singledraw.h"
#include "movie/avplayer.h"
#include "movie/hwvideodisplaylist.h"
#include "movie/moviemem.h"
#include "movie/vidpbase.h"

// Goes up when startPlay gets a display and down when Purge deletes it, so a finished movie still
// counts until it is purged.
int32_t MoviePlayer::mIsPlaying = 0;

namespace {
// The two-file sizes add up to the one-file size: 0x200000 + 0x80000 = 0x280000.
constexpr int kTwoFileVideoBuffer = 0x200000;
constexpr int kTwoFileAudioBuffer = 0x80000;
constexpr int kOneFileBuffer = 0x280000;
}  // namespace

void MoviePlayOptions::SetDefaults() {
  movieFile = nullptr;
  audioFile = nullptr;
  soundEnabled = true;
  fromGame = false;
  preload = false;
  unused = false;
  reserved[0] = reserved[1] = 0;
  speed = 1.0f;
  device = nullptr;
  renderContext = nullptr;
}

MoviePlayer::MoviePlayer() {
  VIDP::vidp_sys.alloc = &MovieAllocMemFunc;
  VIDP::vidp_sys.free = &MovieFreeMemFunc;
  VIDP::vidp_sys.flags = 0x400;
  mDrawer = VIDP::New<VornGL::DrawTextured>("MoviePlayer::DrawTextured");
  if (mDrawer != nullptr) mDrawer->Init(512);
}

MoviePlayer::~MoviePlayer() {
  Purge();
  VIDP::Delete(mDrawer);
}

bool MoviePlayer::Initialize(MoviePlayOptions& options) {
  Purge();
  mOptions = options;
  mSpeed = options.speed;
  const VIDP::AV_PLAYER::LOAD_ENUM load = options.preload ? VIDP::AV_PLAYER::LOAD_PRELOAD : VIDP::AV_PLAYER::LOAD_STREAM;
  const VIDP::AV_PLAYER::SOUND_ENUM sound = options.soundEnabled ? VIDP::AV_PLAYER::SOUND_ON : VIDP::AV_PLAYER::SOUND_OFF;
  // Only a non-empty audio name selects the two-file player; null and "" both mean a single file.
  if (options.audioFile != nullptr && options.audioFile[0] != 0)
    mPlayer = VIDP::New<VIDP::AV_PLAYER>("", options.movieFile, kTwoFileVideoBuffer, options.audioFile,
                                         kTwoFileAudioBuffer, load, sound);
  else
    mPlayer = VIDP::New<VIDP::AV_PLAYER>("", options.movieFile, kOneFileBuffer, load, sound);
  return true;
}

bool MoviePlayer::asyncPlay() {
  if (mPlayer == nullptr) return false;
  startPlay();
  return true;
}

void MoviePlayer::startPlay() {
  mFinished = false;
  mNoNewPicture = false;
  mFrame = mPlayer->GetFirstFrame(1, 33);
  mFramePending = true;
  // The player is held paused while the display is built. The first frame has to be fetched before
  // that, because the display takes its sizes from it.
  mPlayer->Pause();
  mDisplay = VIDP::VornGL_VD_create(mPlayer->GetDecoder(), mFrame, mOptions.device, mOptions.renderContext);
  mPlayer->UnPause();
  if (mDisplay != nullptr) ++mIsPlaying;
}

void MoviePlayer::asyncUpdate() {
  if (mPlayer == nullptr || mDisplay == nullptr) return;
  // No picture is fetched while one still waits to be drawn, so a slow renderer delays decoding
  // and does not lose an unreleased frame.
  if (!mFramePending && mPlayer->IsTimeForDecode()) {
    mDisplay->CompleteDraw();
    mFrame = mPlayer->GetFrame(mPlayer->GetFramePosition());
    mFramePending = true;
    mNoNewPicture = false;
  } else {
    mNoNewPicture = true;
  }
  // A null frame means there are no more pictures, but the movie is finished only when the sound
  // is too. Until then renders repeat the last picture.
  if (mFrame == nullptr && !mFinished) {
    mNoNewPicture = true;
    mFramePending = false;
    mFinished = mPlayer->IsAudioFinished();
  }
}

void MoviePlayer::asyncRender(bool redrawOnly) {
  if (mPlayer == nullptr || mDisplay == nullptr) return;
  if (!redrawOnly && !mPaused && (mFramePending || !mNoNewPicture) && !mFinished) {
    // Draw hands the frame to the display, which releases it from now on, so the pending flag is
    // cleared.
    mDisplay->Draw(mFrame);
    mFramePending = false;
  } else {
    mDisplay->ReDraw();
  }
}

void MoviePlayer::asyncPause() {
  if (mPlayer == nullptr || mDisplay == nullptr || mFinished || mPaused) return;
  mPlayer->Pause();
  // From here asyncRender only redraws the held picture; Purge clears the flag.
  mPaused = true;
}

void MoviePlayer::SetPosition(float x, float y, float z) {
  if (mDisplay != nullptr) mDisplay->SetPosition(x, y, z);
}

void MoviePlayer::SetScale(float sx, float sy) {
  if (mDisplay != nullptr) mDisplay->SetScale(sx, sy);
}

void MoviePlayer::Purge() {
  // Releases a picture that was fetched but never drawn. One already drawn belongs to the display,
  // and releasing it here too would free it twice.
  if (mFramePending && mFrame != nullptr && mPlayer != nullptr && mPlayer->GetDecoder() != nullptr)
    mPlayer->GetDecoder()->ReleaseFrame(mFrame);
  if (mDisplay != nullptr) {
    // The display goes before the player because its destructor returns the held frame to the
    // player's decoder.
    VIDP::Delete(mDisplay);
    mDisplay = nullptr;
    --mIsPlaying;
  }
  VIDP::Delete(mPlayer);
  mPlayer = nullptr;
  mFinished = mNoNewPicture = mPaused = mFramePending = false;
  mFrame = nullptr;
}
