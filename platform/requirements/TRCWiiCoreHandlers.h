// The part of the requirement library that watches the hardware every pass of
// the periodic task list: the disc drive (a drive error takes the screen over
// with the self-drawn error window until it is resolved), the four remotes
// (disconnection, unsupported devices, a missing Nunchuk or Classic Controller,
// a low battery) and the reset and power buttons. Its prompts are requirement
// dialogs; since it runs inside every blocking wait, it runs inside loads too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/pad.h"
#include "platform/requirements/TRCWiiWin.h"
#include "platform/requirements/trcUtil.h"

namespace VornGL {
class RenderContext;
}

// The memory hooks of the core handlers and of the home button menu driver.
struct TRCWiiInit {
  void* (*allocAlign)(const char* label, size_t size, int alignment) = nullptr;
  void* (*alloc)(const char* label, size_t size) = nullptr;
  void (*release)(void* block) = nullptr;
};

// Device classes of the notifications (also the first number of a dialog's name).
enum _PADDataType : int32_t {
  TRC_PAD_UNSUPPORTED = 0,
  TRC_PAD_BATTERY = 1,
  TRC_PAD_CORE = 2,
  TRC_PAD_NUNCHUK = 3,
  TRC_PAD_CLASSIC = 4,
};

class TRCCoreHandlers {
 public:
  static constexpr int kChannels = 4;
  static constexpr int kMaxDialogs = 6;
  static constexpr int kNunchukPromptUpdates = 30;

  // Dialog flags of a channel.
  static constexpr uint32_t kUnknownShown = 0x1;
  static constexpr uint32_t kCoreShown = 0x4;
  static constexpr uint32_t kNunchukShown = 0x8;
  static constexpr uint32_t kClassicShown = 0x10;

  struct Controller {
    _WiiPadInfo info{};
    bool connected = false;
    uint32_t mask = 0;  // bit n: prompts of device class n
    uint32_t lastType = 0;
    bool hasDevice = false;
    uint32_t flags = 0;
    bool batteryWarned = false;
    bool batteryDialogOpen = false;
    uint32_t counted = 0;  // bit n: this channel's dialog of class n is in the count
    void (*batteryCallback)(int) = nullptr;
    void (*coreCallback)(int) = nullptr;
  };

  // The existing instance, or a new one allocated through the record's hooks.
  static TRCCoreHandlers* Create(const TRCWiiInit* init);
  static void Destroy();
  static TRCCoreHandlers* mpInstance;
  static TRCWiiInit msInitParams;

  void InitDVDErrorChecking(const char16_t* gameTitle, VornGL::RenderContext* context, TRC_LANG_DEF language);
  void InitControllerChecking();
  void EnableNotification(int cls, int channel, int option);
  void DisableNotification(int cls, int channel);
  bool GetNotificationEnabled(int cls, int channel) const;
  void DisableAllNotification();
  bool IsCoreConnected(int channel) const;
  bool ControllerEventOccured() const { return mDialogCount > 0; }
  int OpenDialogCount() const { return mDialogCount; }
  void ResetControllerStates();

  void Update();
  void UpdateDiskErrorCheck();
  bool CheckDiskStatus();
  void UpdateControllers();
  void UpdatePowerReset();
  void RenderBatteryLevelIndicators();
  void PerformCommonShutdown();
  void PrePower();
  bool ValidateCorrectDVDInserted();

  static void ResetCallback();
  static void PowerCallback();
  static int CoreHandlerSyncTask(int, int);
  static const char16_t* GetExtensionName(int cls);

  // Callbacks the game sets.
  void (*mPreResetCallback)(int) = nullptr;
  void (*mPrePowerCallback)(int) = nullptr;
  void (*mBatteryLowCallback)(_WiiPadInfo* info, const char16_t* text, unsigned length) = nullptr;
  void (*mDismissCallback)(long channel) = nullptr;
  void (*mDiscErrorCallback)(long status) = nullptr;
  void (*mDiscErrorResolvedCallback)() = nullptr;
  void (*mDiscErrorFrameCallback)(long status) = nullptr;

  // A save's write holds these; a fatal drive error clears them for good.
  bool mResetEnabled = true;
  bool mPowerEnabled = true;
  bool mBatteryIndicatorsEnabled = true;
  int mLowBatteryThreshold = 1;

  const Controller& GetController(int channel) const { return mControllers[channel]; }
  bool IsDiscErrorActive() const { return mDiscErrorActive; }
  int32_t LastDriveStatus() const { return mLastDriveStatus; }
  TRCWindow& Window() { return mWindow; }

  // The dialogs' answers, per channel.
  void OnHideCoreDisconnectDialog(int channel);
  void OnHideBatteryLowDialog(int channel);

 private:
  TRCCoreHandlers();
  ~TRCCoreHandlers();

  void ProcessCoreController(int channel);
  void ProcessDisconnectedController(int channel);
  void ProcessExtensionController(int channel, uint32_t type);
  void ProcessUnknownController(int channel, uint32_t type);
  void ProcessBatteryLevels(int channel);
  bool IsBatteryLow(int channel) const;
  void UpdateBatteryLevel(int channel);

  bool OpenCounted(int cls, int channel, const char* name, const char16_t* message, void (*result)(int), int buttons);
  void Uncount(int cls, int channel);
  void ShowCoreDialog(int channel);
  void ShowUnknownDialog(int channel);
  void ShowExtensionDialog(int cls, int channel);
  void ShowBatteryLowDialog(int channel);
  void HideDialog(int cls, int channel);
  void HideBatteryLowDialog(int channel);

  Controller mControllers[kChannels];
  bool mControllerChecking = false;
  int mDialogCount = 0;
  int32_t mLastDriveStatus = 0;
  bool mDiscErrorActive = false;
  VornGL::RenderContext* mContext = nullptr;
  TRCWindow mWindow;
  int mNunchukCounters[kChannels] = {};
};
