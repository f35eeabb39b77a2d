// The game's full-screen movie player: one movie at a time (the logo, the
// intro, the trailer), a completion callback called once, and the disc-error
// flag the platform glue raises while a movie plays.
#pragma once

class MoviePlayer;
namespace VornGL {
class Device;
class RenderContext;
}  // namespace VornGL

class BKMoviePlayer {
 public:
  static constexpr int kMaxPath = 256;

  static void Create();
  static void Destroy();
  static BKMoviePlayer* Get() { return msInstance; }

  BKMoviePlayer();
  ~BKMoviePlayer();
  BKMoviePlayer(const BKMoviePlayer&) = delete;
  BKMoviePlayer& operator=(const BKMoviePlayer&) = delete;

  // Plays directory, a backslash, name and ".vp6", stopping any movie first.
  void Play(const char* directory, const char* name, void (*onComplete)());
  void Update();
  void Render();
  void Stop();
  bool IsFinished() const;
  bool IsPlaying() const;
  void DiscErrorOccured() { mDiscError = true; }
  bool HasDiscErrorOccured() const { return mDiscError; }

  MoviePlayer* GetMovie() const { return mMovie; }
  const char* GetLastPath() const { return mPath; }

 private:
  static BKMoviePlayer* msInstance;

  float mX = 0.0f;
  float mY = 0.0f;
  float mZ = -2.0f;
  MoviePlayer* mMovie = nullptr;
  VornGL::Device* mDevice = nullptr;
  VornGL::RenderContext* mContext = nullptr;
  void (*mOnComplete)() = nullptr;
  bool mDiscError = false;
  char mPath[kMaxPath] = {};
};
