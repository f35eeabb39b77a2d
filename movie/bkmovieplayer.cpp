#include "movie/bkmovieplayer.h"

#include <cstdio>

BKMoviePlayer* BKMoviePlayer::sInstance = nullptr;

void BKMoviePlayer::Create() {
  if (sInstance == nullptr) sInstance = new BKMoviePlayer();
}

void BKMoviePlayer::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

void BKMoviePlayer::Play(const char* folder, const char* name, void (*done)()) {
  Stop();
  std::snprintf(mLastPath, sizeof mLastPath, "%s\\%s.vp6", folder != nullptr ? folder : "",
                name != nullptr ? name : "");
  ++mPlays;
  // Without a decoder the movie is over as soon as it starts.
  if (done != nullptr) done();
}
