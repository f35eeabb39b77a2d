// The wrist-strap warning: the first picture the game shows, faded in, held
// until remote 0 presses a button (after at least one second) or for at most
// twenty seconds, then faded out. It runs inside start-up, in frame loops of
// its own, before the front end exists.
#pragma once

#include <cstdint>

class RenderTextureUtil;
namespace VornGL {
class TAR;
}  // namespace VornGL

class StrapWarningScreen {
 public:
  enum State : int32_t { STATE_SHOWING = 0, STATE_FADING_OUT = 1, STATE_FINISHED = 2 };

  static constexpr int kMinimumMs = 1000;
  static constexpr int kMaximumMs = 20000;
  static constexpr int kFadeInMs = 200;
  static constexpr int kFadeOutMs = 500;
  static constexpr int kFadeInStepMs = 16;
  static constexpr int kMaxFileName = 64;
  static constexpr const char* kImageName = "strapA_screen";
  // A, B, PLUS, MINUS, 1 and 2 of the remote.
  static constexpr uint16_t kDismissButtons = 0x0800 | 0x0400 | 0x0010 | 0x1000 | 0x0200 | 0x0100;

  static StrapWarningScreen* Create();
  static void Destroy();
  static StrapWarningScreen* Get() { return sStrapWarningInstance; }

  // Loads the picture and runs the fade-in in frames of its own. A missing or
  // bad picture file leaves the screen blank but still timed.
  void Initialize();
  void Update(int ms);
  bool ScreenFinished() const { return mState == STATE_FINISHED; }
  void UnInitialize();

  // The picture's file for a build and screen shape.
  static void BuildFileName(char* out, int size, int build, bool wide);

  int32_t GetElapsed() const { return mElapsed; }
  int32_t GetState() const { return mState; }
  VornGL::TAR* GetTexture() const { return mpTexture; }

  static StrapWarningScreen* sStrapWarningInstance;

 private:
  StrapWarningScreen() = default;

  RenderTextureUtil* mpPresenter = nullptr;
  void* mpImageData = nullptr;
  VornGL::TAR* mpTexture = nullptr;
  int32_t mElapsed = 0;
  int32_t mState = STATE_SHOWING;
  int32_t mSlot = -1;
};
