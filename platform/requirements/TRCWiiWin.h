// The disc error window: when the drive fails the game cannot load anything, not
// even its UI movies, so the window draws itself from a font and a box image
// built into the program, with its own viewport, in six languages. It also owns
// the four low-battery icons, and lends its viewport to the home button menu.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"
#include "graphics/runtime/singledraw.h"
#include "platform/requirements/trcUtil.h"

struct FONT;
namespace VornGL {
class RenderContext;
class TAR;
class ViewPort;
}  // namespace VornGL

// The built-in shape files: the window's box (one image) and the four battery
// icons (four images of 64 x 32).
unsigned char* WinDialogfile();
unsigned char* BatteryLevelIconfile();

class TRCBatteryLevelIndicators {
 public:
  static constexpr int kCount = 4;
  struct Indicator {
    VornGL::TAR* icon = nullptr;
    float x = 0, y = 0, z = 0;
  };

  ~TRCBatteryLevelIndicators();
  // The icons from a shape file of four images (the built-in one by default).
  void Init(unsigned char* file = nullptr);
  void SetDefaultPositions(float a, float b, float width, float height);
  void SetVisible(int i, bool on);
  void SetPosition(int i, const COORD3& position);
  void Render(VornGL::ViewPort* viewport, VornGL::DrawTextured* drawer);
  uint32_t VisibleMask() const { return mVisibleMask; }
  float Alpha() const { return mAlpha; }
  const Indicator& Get(int i) const { return mIndicators[i]; }

 private:
  Indicator mIndicators[kCount];
  float mAlpha = 0;
  float mFadeStart = 0;
  uint32_t mFadeDone = 0;
  float mFadeDuration = 1000.0f;
  MATRIX4 mTransform{};
  uint32_t mVisibleMask = 0;
};

class TRCWindow {
 public:
  static constexpr int kTitleSize = 32;
  static constexpr int kTextSize = 1536;
  static constexpr float kAlphaIncrement = 0.025f;  // gsfAlphaIncrement

  TRCWindow();
  ~TRCWindow();
  TRCWindow(const TRCWindow&) = delete;
  TRCWindow& operator=(const TRCWindow&) = delete;

  void Init(const char16_t* gameTitle, VornGL::RenderContext* context, TRC_LANG_DEF language);
  int ShowMessageNoDisk();
  int ShowMessageWrongDisk();
  int ShowMessageRetryDisk();
  int ShowMessageFatalDisk();
  void Set(float left, float top, float width, float height, const char16_t* caption, const char16_t* text);

  const char16_t* GetLocalizedErrorString(int status) const;
  const char16_t* GetLocalizedNoDisk() const;
  const char16_t* GetLocalizedWrongDisk() const;
  const char16_t* GetLocalizedRetry() const;
  const char16_t* GetLocalizedFatalError() const;
  const char16_t* GetLocalizedStopDisk() const;

  void Render();
  void DrawString(float x, float y, bool centred, uint32_t colour, float scale, const char16_t* text);
  void BeginFrame();
  void EndFrame();
  void RenderBatteryLevelIndicators();

  TRCBatteryLevelIndicators& Indicators() { return mIndicators; }
  VornGL::ViewPort* GetViewPort() const { return mViewPort; }
  float Fade() const { return mFade; }
  int LineCount() const { return mLineCount; }
  // Line i of the message (null past the last).
  const char16_t* Line(int i) const;
  const char16_t* Caption() const { return mCaption; }
  float BoxLeft() const { return mBoxLeft; }
  float BoxTop() const { return mBoxTop; }
  float BoxWidth() const { return mBoxWidth; }
  float BoxHeight() const { return mBoxHeight; }
  FONT* Font() const { return mFont; }

 private:
  int ShowMessage(const char16_t* format, float width);

  VornGL::RenderContext* mContext = nullptr;
  VornGL::ViewPort* mSavedViewPort = nullptr;
  VornGL::ViewPort* mViewPort = nullptr;
  VornGL::DrawTextured mDrawer;
  VornGL::TAR* mBox = nullptr;
  FONT* mFont = nullptr;
  void* mFontCopy = nullptr;  // the font in the console's memory, when the hooks gave it
  void* mBoxCopy = nullptr;   // and the box and icon images
  void* mIconCopy = nullptr;
  float mScreenWidth = 0, mScreenHeight = 0;
  bool mInsideFrame = false;
  float mBoxTop = 0, mBoxLeft = 0, mBoxWidth = 0, mBoxHeight = 0;
  float mFade = 0;
  int mFadeFrames = 0;  // draws since the message was set
  char16_t mGameTitle[kTitleSize] = {};
  char16_t mCaption[kTitleSize] = {};
  char16_t mText[kTextSize] = {};
  int mLineCount = 0;
  TRC_LANG_DEF mLanguage = TRC_LANG_ENGLISH;
  TRCBatteryLevelIndicators mIndicators;
};
