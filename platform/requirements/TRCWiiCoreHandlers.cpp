/*
 * Polls the disc drive, the remotes and the reset and power buttons from one periodic task and
 * turns changes into prompts, an error screen or a shutdown. InitDVDErrorChecking adds the task,
 * and InitControllerChecking lets it look at the remotes too. In each pass the drive comes first
 * and holds the pass in a loop while an error lasts, then the remotes are compared with the state
 * kept per channel. Flags there say which prompts are up, and a shared count limits how many
 * dialogs are open. Answers come back through per-channel callbacks that clear the same flags and
 * count.
 */
#include "platform/requirements/TRCWiiCoreHandlers.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/ai/ai.h"
#include "sdk/ax/ax.h"
#include "sdk/dvd/dvd.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"
#include "sdk/wpad/wpad.h"

TRCCoreHandlers* TRCCoreHandlers::mpInstance = nullptr;
TRCWiiInit TRCCoreHandlers::msInitParams;

// Debug switches: a drive status to show instead of the drive's.
bool bForceSimulatedError = false;
int32_t SimulatedError = 0;

namespace {

// Set at interrupt time, read by the main thread.
std::atomic<bool> gResetPressed{false};
std::atomic<bool> gPowerPressed{false};

constexpr int kTextSize = 128;
// The longest name built here, "BATLOW_CONTROLLER_3", takes 19 characters and a terminator.
constexpr int kNameSize = 32;

// Nothing to do: the prompts that use it are taken down by HideDialog, which also gives back their
// place in the count.
void ControllerDialogCallback(int) {}

// Channels count from 0 but print from 1, so channel 0 logs as Core1DialogCallback. A negative
// result changes no state, so the prompt still counts as shown.
void CoreDialog(int channel, int result) {
  char line[40];
  std::snprintf(line, sizeof line, "Core%dDialogCallback( %d )\n", channel + 1, result);
  PRINT_string("%s", line);
  if (result >= 0 && TRCCoreHandlers::mpInstance != nullptr)
    TRCCoreHandlers::mpInstance->OnHideCoreDisconnectDialog(channel);
}
// A dialog callback receives just the result, so each channel has a function of its own to tell
// which remote was meant.
void Core1DialogCallback(int r) { CoreDialog(0, r); }
void Core2DialogCallback(int r) { CoreDialog(1, r); }
void Core3DialogCallback(int r) { CoreDialog(2, r); }
void Core4DialogCallback(int r) { CoreDialog(3, r); }

void BatteryDialog(int channel) {
  if (TRCCoreHandlers::mpInstance != nullptr) TRCCoreHandlers::mpInstance->OnHideBatteryLowDialog(channel);
}
void LowBattery1DialogCallback(int) { BatteryDialog(0); }
void LowBattery2DialogCallback(int) { BatteryDialog(1); }
void LowBattery3DialogCallback(int) { BatteryDialog(2); }
void LowBattery4DialogCallback(int) { BatteryDialog(3); }

// A requirement string copied out (a missing key answers from a shared buffer).
void CopyKey(char16_t* out, int capacity, const char* key) {
  // TRCAppend adds to what the buffer holds, so the buffer must start as an empty string.
  out[0] = 0;
  TRCAppend(out, capacity, TRCLocale::GetLoc()->GetWideLocalizedString(key));
}

// -1 stands for no answer yet; DiscCheckDone stores the result while ValidateCorrectDVDInserted
// waits.
std::atomic<int32_t> gDiscCheck{-1};
DVDCommandBlock gDiscCheckBlock;
void DiscCheckDone(int32_t result, DVDCommandBlock*) { gDiscCheck = result; }

}  // namespace

// The hooks in init are taken over just when a new instance is made; an existing one is returned
// and init is ignored. Without an alloc hook, or when it fails, the result is null. The
// constructor itself sets mpInstance.
TRCCoreHandlers* TRCCoreHandlers::Create(const TRCWiiInit* init) {
  if (mpInstance != nullptr) return mpInstance;
  if (init != nullptr) msInitParams = *init;
  void* p = msInitParams.alloc != nullptr ? msInitParams.alloc("TRC_COREHANDLERS_NEW", sizeof(TRCCoreHandlers))
                                          : nullptr;
  if (p == nullptr) return nullptr;
  return new (p) TRCCoreHandlers();
}

void TRCCoreHandlers::Destroy() {
  if (mpInstance == nullptr) return;
  TRCCoreHandlers* me = mpInstance;
  // The task and both button callbacks are detached first, so that none of them runs against an
  // instance being taken apart.
  SYNCTASK_del(&CoreHandlerSyncTask);
  OSSetResetCallback(nullptr);
  OSSetPowerCallback(nullptr);
  me->~TRCCoreHandlers();
  if (msInitParams.release != nullptr) msInitParams.release(me);
  mpInstance = nullptr;
}

TRCCoreHandlers::TRCCoreHandlers() {
  mpInstance = this;
  void (*const core[kChannels])(int) = {Core1DialogCallback, Core2DialogCallback, Core3DialogCallback,
                                        Core4DialogCallback};
  void (*const battery[kChannels])(int) = {LowBattery1DialogCallback, LowBattery2DialogCallback,
                                           LowBattery3DialogCallback, LowBattery4DialogCallback};
  for (int c = 0; c < kChannels; ++c) {
    mControllers[c].coreCallback = core[c];
    mControllers[c].batteryCallback = battery[c];
  }
  // Presses left from before are dropped before the callbacks can record new ones.
  gResetPressed = gPowerPressed = false;
  OSSetResetCallback(&ResetCallback);
  OSSetPowerCallback(&PowerCallback);
}

TRCCoreHandlers::~TRCCoreHandlers() = default;

// Just raises a flag. UpdatePowerReset acts on it in the periodic pass, so the shutdown with its
// waits does not run inside the callback.
void TRCCoreHandlers::ResetCallback() { gResetPressed = true; }
void TRCCoreHandlers::PowerCallback() { gPowerPressed = true; }

int TRCCoreHandlers::CoreHandlerSyncTask(int, int) {
  if (mpInstance != nullptr) mpInstance->Update();
  return 0;
}

void TRCCoreHandlers::InitDVDErrorChecking(const char16_t* gameTitle, VornGL::RenderContext* context,
                                           TRC_LANG_DEF language) {
  mContext = context;
  // Turns off the DVD library's own fatal error screen, since mWindow shows these errors.
  DVDSetAutoFatalMessaging(0);
  mWindow.Init(gameTitle, context, language);
  // Added last, because a pass can draw mWindow as soon as the task runs.
  SYNCTASK_add(&CoreHandlerSyncTask, 0, 0);
}

void TRCCoreHandlers::InitControllerChecking() {
  PAD_enableinfopolling(100);
  mControllerChecking = true;
}

// Sets the class's bit in the channel's mask: class 2 gives 0x4, and classes above 31 have no bit.
// Option 1 also marks the remote as connected. A remote missing at the next probe then counts as
// lost and brings up the core prompt, which otherwise needs a remote seen earlier.
void TRCCoreHandlers::EnableNotification(int cls, int channel, int option) {
  if (channel < 0 || channel >= kChannels || cls < 0 || cls > 31) return;
  mControllers[channel].mask |= 1u << cls;
  if (option == 1) mControllers[channel].connected = true;
}

void TRCCoreHandlers::DisableNotification(int cls, int channel) {
  if (channel < 0 || channel >= kChannels || cls < 0 || cls > 31) return;
  mControllers[channel].mask &= ~(1u << cls);
}

bool TRCCoreHandlers::GetNotificationEnabled(int cls, int channel) const {
  if (channel < 0 || channel >= kChannels || cls < 0 || cls > 31) return false;
  return (mControllers[channel].mask & (1u << cls)) != 0;
}

// Clears bits 0 to 5 of each mask but closes nothing itself; a later UpdateControllers pass takes
// down prompts whose class is off.
void TRCCoreHandlers::DisableAllNotification() {
  for (int c = 0; c < kChannels; ++c)
    for (int cls = 0; cls <= 5; ++cls) DisableNotification(cls, c);
}

bool TRCCoreHandlers::IsCoreConnected(int channel) const {
  return channel >= 0 && channel < kChannels && mControllers[channel].connected;
}

// Forgets the state of all channels but keeps the dialog callbacks the constructor stored. As the
// masks are now empty, the pass at the end just reads connections and devices again and opens no
// prompt. Notifications have to be enabled anew afterwards.
void TRCCoreHandlers::ResetControllerStates() {
  DisableAllNotification();
  mDialogCount = 0;
  for (Controller& c : mControllers) {
    c.info = _WiiPadInfo{};
    c.connected = false;
    c.mask = 0;
    c.lastType = 0;
    c.hasDevice = false;
    c.flags = 0;
    c.batteryWarned = c.batteryDialogOpen = false;
    c.counted = 0;
  }
  if (mControllerChecking) UpdateControllers();
}

// ---- the periodic pass --------------------------------------------------------------

void TRCCoreHandlers::Update() {
  UpdateDiskErrorCheck();
  // State 1 means the home button menu is open. The remotes are then left alone, so no prompt
  // opens under the menu, while the drive is still checked.
  const bool menuOpen = TRCHomeButton::m_pInstance != nullptr && TRCHomeButton::m_pInstance->GetState() == 1;
  if (mControllerChecking && !menuOpen) UpdateControllers();
}

// Runs once when the drive is fine and stays in the loop while an error is active, which holds up
// the caller. The buttons are therefore polled inside the loop, or reset and power would do
// nothing during an error.
void TRCCoreHandlers::UpdateDiskErrorCheck() {
  do {
    CheckDiskStatus();
    if (mDiscErrorActive && mLastDriveStatus == DVD_STATE_FATAL_ERROR) mResetEnabled = mPowerEnabled = false;
    if (mDiscErrorActive && mControllerChecking)
      for (int c = 0; c < kChannels; ++c) PAD_stoprumble(c);
    UpdatePowerReset();
  } while (mDiscErrorActive);
}

// Does one step of the error screen and returns whether it is still needed. Take a missing disc:
// NO_DISK shows the message and calls mDiscErrorCallback, and the same status on the next pass
// just draws again. BUSY while the disc is read keeps the message, and END calls
// mDiscErrorResolvedCallback, falls into the default case and ends the error.
bool TRCCoreHandlers::CheckDiskStatus() {
  const int32_t status = bForceSimulatedError ? SimulatedError : DVDGetDriveStatus();
  bool showNew = true;
  if (mDiscErrorActive) {
    if (status != mLastDriveStatus && status == DVD_STATE_END && mDiscErrorResolvedCallback != nullptr)
      mDiscErrorResolvedCallback();
    if (status == mLastDriveStatus) showNew = false;
    if (status == DVD_STATE_BUSY) showNew = false;
  }
  // BUSY during an error is not remembered. If the same error returns after it, the status equals
  // the last one and is not announced a second time.
  if (!(mDiscErrorActive && status == DVD_STATE_BUSY)) mLastDriveStatus = status;
  if (showNew) {
    mDiscErrorActive = true;
    switch (status) {
      case DVD_STATE_FATAL_ERROR: mWindow.ShowMessageFatalDisk(); break;
      case DVD_STATE_NO_DISK: mWindow.ShowMessageNoDisk(); break;
      case DVD_STATE_WRONG_DISK: mWindow.ShowMessageWrongDisk(); break;
      case DVD_STATE_RETRY: mWindow.ShowMessageRetryDisk(); break;
      // A status without a message ends an active error, whichever status it is.
      default: mDiscErrorActive = false; break;
    }
    if (mDiscErrorActive && mDiscErrorCallback != nullptr) mDiscErrorCallback(status);
  }
  if (mDiscErrorActive) {
    mWindow.Render();
    THREAD_yield(0);
    if (mDiscErrorFrameCallback != nullptr) mDiscErrorFrameCallback(mLastDriveStatus);
  }
  return mDiscErrorActive;
}

// A press is not cleared here, so one made while mResetEnabled or mPowerEnabled is false takes
// effect on the first pass after the flag is set again.
void TRCCoreHandlers::UpdatePowerReset() {
  if (gResetPressed && mResetEnabled) {
    TRCHomeButton* menu = TRCHomeButton::m_pInstance;
    if (menu != nullptr && menu->GetState() == 1) {
      // The reset follows once the menu has closed.
      menu->ResetSwitchHomeMenu();
      return;
    }
    if (mPreResetCallback != nullptr) mPreResetCallback(0);
    PerformCommonShutdown();
    // OSRestart does not return, so the system menu is reached when the right disc was not found.
    if (ValidateCorrectDVDInserted()) OSRestart(0);
    OSReturnToMenu();
  }
  if (gPowerPressed && mPowerEnabled) {
    PrePower();
    OSShutdownSystem();
  }
}

// Stops rumble and sound before the picture. The black setting takes effect at a retrace after
// VIFlush, hence the wait before the caller restarts or powers off.
void TRCCoreHandlers::PerformCommonShutdown() {
  for (int c = 0; c < kChannels; ++c) PAD_stoprumble(c);
  AXQuit();
  AIReset();
  VISetBlack(1);
  VISetGamma(VIGamma(10));
  VIFlush();
  VIWaitForRetrace();
}

void TRCCoreHandlers::PrePower() {
  // The game's callback runs while sound and video still work.
  if (mPrePowerCallback != nullptr) mPrePowerCallback(0);
  PerformCommonShutdown();
}

// Blocks until the drive has answered, yielding to other threads meanwhile. If the request is not
// accepted, gDiscCheck keeps its -1 and the answer is false; just a result above 0 counts as the
// right disc.
bool TRCCoreHandlers::ValidateCorrectDVDInserted() {
  gDiscCheck = -1;
  gDiscCheckBlock = DVDCommandBlock{};
  if (DVDCheckDiskAsync(&gDiscCheckBlock, &DiscCheckDone)) {
    while (gDiscCheck == -1) THREAD_yield(1);
  }
  return gDiscCheck > 0;
}

// ---- the remotes ---------------------------------------------------------------------

void TRCCoreHandlers::UpdateControllers() {
  // Probe results other than these two leave the channel as it was, so a passing fault is not
  // taken for a disconnection. ProcessCoreController goes first because it refreshes the info that
  // the battery check reads.
  for (int c = 0; c < kChannels; ++c) {
    uint32_t type = 0;
    const int32_t probe = WPADProbe(c, &type);
    if (probe == WPAD_ERR_NONE) {
      ProcessCoreController(c);
      ProcessBatteryLevels(c);
      ProcessExtensionController(c, type);
      ProcessUnknownController(c, type);
    } else if (probe == WPAD_ERR_NO_CONTROLLER) {
      ProcessDisconnectedController(c);
    }
  }
}

// Marks the remote as present and takes down its lost-connection prompt, either because the remote
// has come back or because the class was turned off. Clearing batteryWarned allows a new low
// battery warning after that.
void TRCCoreHandlers::ProcessCoreController(int channel) {
  Controller& c = mControllers[channel];
  const bool wasConnected = c.connected;
  c.connected = true;
  if (const _WiiPadInfo* info = PAD_getinfo(channel)) c.info = *info;
  const bool enabled = GetNotificationEnabled(TRC_PAD_CORE, channel);
  const bool shown = (c.flags & kCoreShown) != 0;
  if ((!enabled && shown) || (enabled && !wasConnected && shown)) {
    HideDialog(TRC_PAD_CORE, channel);
    c.flags &= ~kCoreShown;
    c.batteryWarned = false;
  }
}

// Opens the prompt just on the change from connected to missing. An answered prompt therefore
// stays away until the remote has been back, although OnHideCoreDisconnectDialog clears
// kCoreShown.
void TRCCoreHandlers::ProcessDisconnectedController(int channel) {
  Controller& c = mControllers[channel];
  const bool wasConnected = c.connected;
  c.connected = false;
  // Prompts about an attached device make no sense without the remote, so they close first, which
  // also frees places for the core prompt.
  const struct {
    uint32_t flag;
    int cls;
  } prompts[] = {{kNunchukShown, TRC_PAD_NUNCHUK}, {kClassicShown, TRC_PAD_CLASSIC}, {kUnknownShown, TRC_PAD_UNSUPPORTED}};
  for (const auto& p : prompts)
    if (c.flags & p.flag) {
      HideDialog(p.cls, channel);
      c.flags &= ~p.flag;
    }
  const bool enabled = GetNotificationEnabled(TRC_PAD_CORE, channel);
  if (!enabled && (c.flags & kCoreShown)) {
    HideDialog(TRC_PAD_CORE, channel);
    c.flags &= ~kCoreShown;
    c.batteryWarned = false;
  } else if (enabled && wasConnected && !(c.flags & kCoreShown)) {
    // Closed before the core dialog opens, so its place in the count can be used for that one.
    if (c.batteryDialogOpen) HideBatteryLowDialog(channel);
    c.flags |= kCoreShown;
    ShowCoreDialog(channel);
  }
  mWindow.Indicators().SetVisible(channel, false);
}

// Asks for a missing Nunchuk or Classic Controller and closes the prompt when the device appears
// or the class is turned off. The Nunchuk must be missing for 30 updates in a row: 29 misses and
// one hit start the count at 0 again. The Classic Controller prompt has no such delay.
void TRCCoreHandlers::ProcessExtensionController(int channel, uint32_t type) {
  Controller& c = mControllers[channel];
  const bool nunchukOn = GetNotificationEnabled(TRC_PAD_NUNCHUK, channel);
  int& counter = mNunchukCounters[channel];
  if (nunchukOn && type != WPAD_DEV_FREESTYLE) {
    // Stops at the limit, so the counter cannot overflow while the device stays away.
    if (counter < kNunchukPromptUpdates) ++counter;
  } else {
    counter = 0;
  }
  if (!nunchukOn) {
    if (c.flags & kNunchukShown) HideDialog(TRC_PAD_NUNCHUK, channel), c.flags &= ~kNunchukShown;
  } else if (type != WPAD_DEV_FREESTYLE) {
    if (counter >= kNunchukPromptUpdates && !(c.flags & kNunchukShown)) {
      c.flags |= kNunchukShown;
      ShowExtensionDialog(TRC_PAD_NUNCHUK, channel);
    }
  } else if (c.lastType != WPAD_DEV_FREESTYLE && (c.flags & kNunchukShown)) {
    HideDialog(TRC_PAD_NUNCHUK, channel);
    c.flags &= ~kNunchukShown;
  }
  const bool classicOn = GetNotificationEnabled(TRC_PAD_CLASSIC, channel);
  if (!classicOn) {
    if (c.flags & kClassicShown) HideDialog(TRC_PAD_CLASSIC, channel), c.flags &= ~kClassicShown;
  } else if (type != WPAD_DEV_CLASSIC) {
    if (!(c.flags & kClassicShown)) {
      c.flags |= kClassicShown;
      ShowExtensionDialog(TRC_PAD_CLASSIC, channel);
    }
  } else if (c.lastType != WPAD_DEV_CLASSIC && (c.flags & kClassicShown)) {
    HideDialog(TRC_PAD_CLASSIC, channel);
    c.flags &= ~kClassicShown;
  }
  // Stored after both checks, because they compare with the type of the previous update to see a
  // device arrive.
  c.lastType = type;
  c.hasDevice = type != 0;
}

// Types above 2 count as unsupported: 3 opens the prompt, and a change back to 2 or less closes
// it.
void TRCCoreHandlers::ProcessUnknownController(int channel, uint32_t type) {
  Controller& c = mControllers[channel];
  if (!GetNotificationEnabled(TRC_PAD_UNSUPPORTED, channel)) {
    if (c.flags & kUnknownShown) HideDialog(TRC_PAD_UNSUPPORTED, channel), c.flags &= ~kUnknownShown;
  } else if (type > 2) {
    if (!(c.flags & kUnknownShown)) {
      c.flags |= kUnknownShown;
      ShowUnknownDialog(channel);
    }
  } else if (c.flags & kUnknownShown) {
    HideDialog(TRC_PAD_UNSUPPORTED, channel);
    c.flags &= ~kUnknownShown;
  }
}

// A level of 0 counts as low just when lowBattery is set too. With the default threshold of 1,
// level 1 is low and level 2 is not.
bool TRCCoreHandlers::IsBatteryLow(int channel) const {
  const _WiiPadInfo& info = mControllers[channel].info;
  if (info.battery == 0 && info.lowBattery == 0) return false;
  return info.battery <= mLowBatteryThreshold;
}

void TRCCoreHandlers::ProcessBatteryLevels(int channel) {
  Controller& c = mControllers[channel];
  const bool low = IsBatteryLow(channel);
  const bool enabled = GetNotificationEnabled(TRC_PAD_BATTERY, channel);
  // One warning is enough: batteryWarned stays set until the core prompt is taken down or
  // answered, or the states are reset.
  if (enabled && low && !c.batteryWarned) {
    ShowBatteryLowDialog(channel);
    c.batteryWarned = true;
  }
  // An unanswered dialog closes when the class is turned off or the battery is no longer low.
  if ((!enabled || (!low && c.batteryWarned)) && c.batteryDialogOpen) HideBatteryLowDialog(channel);
  if (mBatteryIndicatorsEnabled) UpdateBatteryLevel(channel);
}

void TRCCoreHandlers::UpdateBatteryLevel(int channel) {
  // The indicator follows the level itself, so it stays visible after the dialog was answered.
  mWindow.Indicators().SetVisible(channel, IsBatteryLow(channel) && GetNotificationEnabled(TRC_PAD_BATTERY, channel));
}

void TRCCoreHandlers::RenderBatteryLevelIndicators() {
  if (mBatteryIndicatorsEnabled) mWindow.RenderBatteryLevelIndicators();
}

// ---- dialogs ---------------------------------------------------------------------------

const char16_t* TRCCoreHandlers::GetExtensionName(int cls) {
  switch (cls) {
    case TRC_PAD_CORE: return TRCLocale::GetLoc()->GetWideLocalizedString("TRC_CONTROLLER_CORE");
    case TRC_PAD_NUNCHUK: return TRCLocale::GetLoc()->GetWideLocalizedString("TRC_CONTROLLER_NUNCHUK");
    case TRC_PAD_CLASSIC: return TRCLocale::GetLoc()->GetWideLocalizedString("TRC_CONTROLLER_CLASSIC");
    default: return TRCLocale::GetLoc()->GetWideLocalizedString("TRC_CONTROLLER_UNKNOWN");
  }
}

// Opens a dialog when fewer than six are counted, and counts it only when it
// opened: a dialog that never showed is never closed, so counting it would
// keep the count up for good and stop every later prompt.
bool TRCCoreHandlers::OpenCounted(int cls, int channel, const char* name, const char16_t* message,
                                  void (*result)(int), int buttons) {
  if (mDialogCount >= kMaxDialogs) return false;
  static const char* const kOk[1] = {"TRC_OK"};
  if (!TRCOpenKeyDialog(name, message, result, 0, kOk, buttons)) return false;
  ++mDialogCount;
  // The bit remembers that this dialog took a place, so that Uncount gives it back once.
  mControllers[channel].counted |= 1u << cls;
  return true;
}

// A dialog can be reported closed both by its answer and by a hide call; the second finds the bit
// clear and changes nothing. For class 2, counted goes from 0x6 to 0x2 and the total drops by one.
void TRCCoreHandlers::Uncount(int cls, int channel) {
  uint32_t& counted = mControllers[channel].counted;
  if ((counted & (1u << cls)) == 0) return;
  counted &= ~(1u << cls);
  if (mDialogCount > 0) --mDialogCount;
}

void TRCCoreHandlers::ShowCoreDialog(int channel) {
  char name[kNameSize];
  // HideDialog finds the dialog by this name, so both must build it alike: class 2 on channel 0 is
  // "CONTROLLER_2_0".
  std::snprintf(name, sizeof name, "CONTROLLER_%d_%d", int(TRC_PAD_CORE), channel);
  char16_t text[kTextSize];
  CopyKey(text, kTextSize, "TRC_CONTROLLER_LOST_COMMUNICATION");
  OpenCounted(TRC_PAD_CORE, channel, name, text, mControllers[channel].coreCallback, 1);
}

void TRCCoreHandlers::ShowUnknownDialog(int channel) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, "CONTROLLER_%d_%d", int(TRC_PAD_UNSUPPORTED), channel);
  char16_t format[kTextSize], player[12], text[kTextSize];
  CopyKey(format, kTextSize, "TRC_CONTROLLER_UNKNOWN_DEVICE");
  // Players count from 1, so channel 0 is shown as 1.
  TRCNumber(player, channel + 1);
  const char16_t* args[1] = {player};
  TRCFormat(text, kTextSize, format, args, 1);
  OpenCounted(TRC_PAD_UNSUPPORTED, channel, name, text, &ControllerDialogCallback, 0);
}

void TRCCoreHandlers::ShowExtensionDialog(int cls, int channel) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, "CONTROLLER_%d_%d", cls, channel);
  char16_t format[kTextSize], device[kTextSize], remote[kTextSize], text[kTextSize];
  CopyKey(format, kTextSize, "TRC_CONTROLLER_CONNECT_PROMPT");
  device[0] = remote[0] = 0;
  // Both names are copied before formatting, as two lookups of missing keys could answer from the
  // same shared buffer.
  TRCAppend(device, kTextSize, GetExtensionName(cls));
  TRCAppend(remote, kTextSize, GetExtensionName(TRC_PAD_CORE));
  const char16_t* args[2] = {device, remote};
  TRCFormat(text, kTextSize, format, args, 2);
  OpenCounted(cls, channel, name, text, &ControllerDialogCallback, 0);
}

void TRCCoreHandlers::ShowBatteryLowDialog(int channel) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, "BATLOW_CONTROLLER_%d", channel);
  char16_t text[kTextSize];
  CopyKey(text, kTextSize, "TRC_CONTROLLER_BATTERY_LOW");
  Controller& c = mControllers[channel];
  // Runs before the dialog is opened, and so also when the dialog limit then refuses it.
  if (mBatteryLowCallback != nullptr) mBatteryLowCallback(&c.info, text, unsigned(TRCStrLen(text)));
  // Set just for a dialog that did open, because ProcessBatteryLevels closes by this flag.
  if (OpenCounted(TRC_PAD_BATTERY, channel, name, text, c.batteryCallback, 1)) c.batteryDialogOpen = true;
}

// Not for the battery dialog, whose name has another form; HideBatteryLowDialog closes that one.
void TRCCoreHandlers::HideDialog(int cls, int channel) {
  Uncount(cls, channel);
  char name[kNameSize];
  std::snprintf(name, sizeof name, "CONTROLLER_%d_%d", cls, channel);
  TRCUtilityManager::Instance()->CloseDialog(name);
}

// Closing the battery dialog unanswered also gives its place in the count
// back, since it was counted when it opened.
void TRCCoreHandlers::HideBatteryLowDialog(int channel) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, "BATLOW_CONTROLLER_%d", channel);
  TRCUtilityManager::Instance()->CloseDialog(name);
  Uncount(TRC_PAD_BATTERY, channel);
  mControllers[channel].batteryDialogOpen = false;
}

void TRCCoreHandlers::OnHideCoreDisconnectDialog(int channel) {
  Uncount(TRC_PAD_CORE, channel);
  Controller& c = mControllers[channel];
  c.flags &= ~kCoreShown;
  c.batteryWarned = false;
  if (mDismissCallback != nullptr) mDismissCallback(channel);
}

// batteryWarned stays set, or the next pass would open the dialog again while the battery is still
// low.
void TRCCoreHandlers::OnHideBatteryLowDialog(int channel) {
  Uncount(TRC_PAD_BATTERY, channel);
  mControllers[channel].batteryDialogOpen = false;
}
