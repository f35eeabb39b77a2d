// Minimal form of the full-screen movie player, to be replaced when the movie
// subsystem lands: nothing is decoded, so a movie asked for ends at once. The
// path asked for is kept, so callers can be checked.
#pragma once

class BKMoviePlayer {
 public:
  static constexpr int kMaxPath = 128;

  static void Create();
  static void Destroy();
  static BKMoviePlayer* Get() { return sInstance; }

  // Plays folder, a backslash, name and ".vp6", stopping any movie first.
  void Play(const char* folder, const char* name, void (*done)());
  void Update() {}
  void Render() {}
  bool IsPlaying() const { return mPlaying; }
  // True also when none plays.
  bool IsFinished() const { return !mPlaying; }
  void Stop() { mPlaying = false; }
  bool HasDiscErrorOccured() const { return false; }

  const char* GetLastPath() const { return mLastPath; }
  int GetPlayCount() const { return mPlays; }

 private:
  static BKMoviePlayer* sInstance;
  bool mPlaying = false;
  char mLastPath[kMaxPath] = {};
  int mPlays = 0;
};
