/*
 * Runs the game's movies one at a time by wrapping a MoviePlayer that it builds for each film.
 * Play creates and starts it, Update moves it on and reports its end, Render draws it, and Stop
 * takes it down. The movie pointer is the shared state: while it is null, Update, Render and Stop
 * return at once and IsFinished is true.
 */
#include "movie/bkmovieplayer.h"

#include <cstdio>
#include <new>

#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/rendercontext.h"
#include "movie/movie.h"
#include "movie/moviemem.h"

BKMoviePlayer* BKMoviePlayer::msInstance = nullptr;

void BKMoviePlayer::Create() {
  if (msInstance != nullptr) return;
  msInstance = new ("BKMoviePlayer::Create", MemMgr::DEF_POOL, MemMgr::ALLOC_TOP) BKMoviePlayer();
}

void BKMoviePlayer::Destroy() {
  delete msInstance;
  msInstance = nullptr;
}

BKMoviePlayer::BKMoviePlayer() {
  // Device and context are fetched only here, so the engine must exist before Create for the
  // movies to receive them.
  if (const Ren::Engine* engine = Ren::Engine::GetInstance()) {
    mDevice = engine->GetDevice();
    mContext = engine->GetRenderContext();
  }
}

BKMoviePlayer::~BKMoviePlayer() { Stop(); }

void BKMoviePlayer::Play(const char* directory, const char* name, void (*onComplete)()) {
  if (mMovie != nullptr) Stop();
  // "movies" and "intro" give movies\intro.vp6. A longer result is cut to fit mPath.
  std::snprintf(mPath, sizeof mPath, "%s\\%s%s", directory != nullptr ? directory : "", name != nullptr ? name : "",
                ".vp6");
  // The player is built by placement new in movie memory, so Stop must run the destructor by hand
  // and then free the block.
  void* block = MovieAllocMemFunc("MoviePlayer", int(sizeof(MoviePlayer)), 0, 0, 0);
  mMovie = block != nullptr ? new (block) MoviePlayer() : nullptr;
  if (mMovie != nullptr) {
    MoviePlayOptions options;
    options.movieFile = mPath;
    options.fromGame = true;
    options.device = mDevice;
    options.renderContext = mContext;
    mMovie->Initialize(options);
    mMovie->asyncPlay();
    // Position and scale go to the display, which asyncPlay creates; set any earlier they would be
    // dropped.
    mMovie->SetPosition(mX, mY, mZ);
    mMovie->SetScale(1.0f, 1.0f);
  }
  mOnComplete = onComplete;
  mDiscError = false;
}

void BKMoviePlayer::Update() {
  if (mMovie == nullptr) return;
  mMovie->asyncUpdate();
  if (mMovie->IsFinished() && mOnComplete != nullptr) {
    // The callback is cleared before it runs, so it fires once and may itself call Play with a new
    // callback.
    void (*done)() = mOnComplete;
    mOnComplete = nullptr;
    done();
  }
}

void BKMoviePlayer::Render() {
  if (mMovie == nullptr) return;
  VornGL::RenderContextBase* context = mContext;
  if (context != nullptr && context->GetExtension() != nullptr) context->GetExtension()->BeginScreenSpaceOrthographicView();
  mMovie->asyncRender(false);
  if (context != nullptr && context->GetExtension() != nullptr) context->GetExtension()->EndScreenSpaceOrthographicView();
}

void BKMoviePlayer::Stop() {
  if (mMovie == nullptr) return;
  mMovie->asyncPause();
  mMovie->~MoviePlayer();
  MovieFreeMemFunc(mMovie);
  mMovie = nullptr;
}

bool BKMoviePlayer::IsFinished() const { return mMovie == nullptr || mMovie->IsFinished(); }
bool BKMoviePlayer::IsPlaying() const { return mMovie != nullptr && MoviePlayer::isPlaying(); }
