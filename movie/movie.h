// The game's frame-driven wrapper over the movie library: builds the player
// for a file, asks it once a frame whether a picture is due and hands pictures
// to the video display.
#pragma once

#include <cstdint>

class GCHW_VD;
namespace VIDP {
class AV_PLAYER;
class FRAME;
}  // namespace VIDP
namespace VornGL {
class Device;
class RenderContext;
class DrawTextured;
}  // namespace VornGL

struct MoviePlayOptions {
  MoviePlayOptions() { SetDefaults(); }
  void SetDefaults();

  const char* movieFile;
  const char* audioFile;
  bool soundEnabled;
  bool fromGame;  // set by the game's player; the wrapper does not read it
  bool preload;
  bool unused;
  int32_t reserved[2];
  float speed;
  VornGL::Device* device;
  VornGL::RenderContext* renderContext;
};

class MoviePlayer {
 public:
  MoviePlayer();
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  bool Initialize(MoviePlayOptions& options);
  bool asyncPlay();
  void asyncUpdate();
  void asyncRender(bool redrawOnly);
  void asyncPause();
  void SetPosition(float x, float y, float z);
  void SetScale(float sx, float sy);
  void Purge();
  static bool isPlaying() { return mIsPlaying != 0; }

  bool IsFinished() const { return mFinished; }
  bool IsPaused() const { return mPaused; }
  GCHW_VD* GetDisplay() const { return mDisplay; }
  VIDP::AV_PLAYER* GetPlayer() const { return mPlayer; }
  VIDP::FRAME* GetCurrentFrame() const { return mFrame; }

  static int32_t mIsPlaying;

 private:
  void startPlay();

  bool mFinished = false;
  bool mNoNewPicture = false;
  bool mPaused = false;
  float mSpeed = 1.0f;
  VIDP::FRAME* mFrame = nullptr;
  MoviePlayOptions mOptions;
  VIDP::AV_PLAYER* mPlayer = nullptr;
  GCHW_VD* mDisplay = nullptr;
  VornGL::DrawTextured* mDrawer = nullptr;
  bool mFramePending = false;
};
