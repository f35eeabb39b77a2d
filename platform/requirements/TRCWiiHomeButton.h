// The home button menu driver: loads the menu's files, opens the menu on a
// home-button press (or shows the ban icon while the game forbids it), feeds it
// the remotes each frame as KPADStatus records with a smoothed pointer, draws it
// over the game's picture and carries out the choice: back to the game, the
// console's menu, or reset. The name keyboard reads the same records.
#pragma once

#include <cstdint>

#include "input/pad.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "sdk/gx/gx.h"
#include "sdk/hbm/hbm.h"
#include "sdk/kpad/kpad.h"

struct TPLPalette;

class TRCHomeButton {
 public:
  enum HomeInputType : int32_t { HOME_INPUT_KPAD = 0, HOME_INPUT_PAD = 1 };
  static constexpr int kChannels = 4;
  static constexpr int kRecords = 16;
  static constexpr uint32_t kWorkMemory = 0x80000;
  static constexpr uint32_t kSoundBuffer = 0x19000;

  static TRCHomeButton* Create(const TRCWiiInit* init);
  static void Destroy();
  static TRCHomeButton* m_pInstance;
  static TRCWiiInit msInitParams;

  bool Init(const char* dataFolder, HomeInputType type);
  void StartUpHomeMenu(bool wideScreen);
  void ShutDownHomeMenu();
  void Update();
  void TriggerHomeMenuBanIcon();
  void ResetSwitchHomeMenu();

  // 1 while the menu is open (the core handlers read it).
  int32_t GetState() const { return mState; }
  bool IsBanIconShowing() const { return mBanIconShowing != 0; }
  int BanIconPhase() const { return mBanIconPhase; }
  uint8_t BanIconAlpha() const { return mBanIconAlpha; }
  // The menu's files and memory were had: a press can open it.
  bool IsAvailable() const { return mAvailable; }
  // The record the menu got for a channel this frame, or null.
  const KPADStatus* GetControllerStatus(int channel) const;

  // Reads the remotes for the menu (and the keyboard), by input type.
  void UpdateControllersWPAD();
  void UpdateControllersKPAD();
  // The pad layer's record as the menu reads it.
  void ConvertWPadToKPad(const _WiiPadStatus* record, int32_t probe, int channel, KPADStatus* out);
  uint32_t ConvertClassicWPadToKPad(const _WiiPadStatus* record, KPADStatus* out);
  static uint32_t ConvertButtonToCore(uint32_t classic);
  bool ProcessClassicController(int channel);
  // Appends the value and answers the weighted mean of the samples kept: the
  // newest weighs 1, each older one `weight` times the next, and the sum is
  // divided by the number of samples.
  static void CalcWeightedAverage(float* samples, int* count, int capacity, float weight, float* value);
  void ClearSmoothing(int channel);

  // Set by the game.
  bool mMenuEnabled = false;
  bool mClassicCursorEnabled = true;
  float mWideScaleY = 1.0f;
  float mWideScaleX = 1.4f;

 private:
  TRCHomeButton();
  ~TRCHomeButton();

  bool InitInfo();
  bool InitHBMLibrary();
  void InitHomeMenu();
  void ProcessController();
  void PreRender();
  void PostRender();
  void RenderBanIcon();
  void* LoadFile(const char* name, const char* label, uint32_t* size);
  void ReleaseAll();
  void CalcDigitalCursorPos(uint32_t buttons, float* pos);
  void CalcAnalogCursorPos(float x, float y, float* pos);

  char mDataFolder[32] = {};
  HomeInputType mInputType = HOME_INPUT_PAD;
  int32_t mState = 0;
  HBMDataInfo mInfo{};
  TPLPalette* mIconFile = nullptr;
  uint32_t mIconSize = 0;
  HBMControllerData mControllerData{};
  void* mSoundBuffer = nullptr;
  void* mSoundData = nullptr;
  uint32_t mSoundDataSize = 0;
  int32_t mMenuOpen = 0;
  int32_t mAdjustFlag = 0;
  int32_t mBanIconShowing = 0;
  int32_t mBanIconPhase = 0;
  int64_t mBanIconStart = 0;
  uint8_t mBanIconAlpha = 0;
  bool mWideScreen = false;
  bool mClassicMoved = false;
  bool mAvailable = false;
  int64_t mLastClassicInput = 0;
  float mSavedProjection[7] = {};
  KPADStatus mKpads[kChannels][kRecords] = {};
  int32_t mProbe[kChannels] = {};
  uint32_t mDevType[kChannels] = {};
  int32_t mReadCount[kChannels] = {};
  uint32_t mPrevButtons[kChannels] = {};
  float mCursor[kChannels][2] = {};
  struct Smoothing {
    float horizon[5][2] = {};
    float prevHorizon[2] = {1, 0};
    float pointer[2][2] = {};
    float prevPointer[2] = {};
    int horizonCount = 0;
    int pointerCount = 0;
  } mSmooth[kChannels];
};

extern TRCHomeButton* gpHomeBtnMgr;
