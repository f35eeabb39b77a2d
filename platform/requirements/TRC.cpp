// Minimal form of the platform requirement flows.
#include "platform/requirements/TRC.h"
#include "platform/requirements/trcUtil.h"

#include <cstdio>
#include <cstring>

#include "foundation/system/printstr.h"
#include "platform/requirements/TRCRequirementChecks.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/sc/sc.h"
#include "sdk/wpad/wpad.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/qip.h"

TRC::SaveRequest TRC::sSave;
int TRC::sDamagedProfileMessages = 0;
bool TRC::sStarted = false;
bool TRC::sFinished = false;
long long TRC::sUpdatedMs = 0;
void (*TRC::sOnBootcheckDone)(int) = nullptr;

int TRC::sNumSaveFiles = 0;
bool TRC::sBootCheckRunning = false;
int TRC::sBootCheckUpdates = 0;

void TRC::UpdateTRC(int ms) {
  sUpdatedMs += ms;
  // The check reports at the first update after the one of the frame that
  // started it, as a real check over flash would take frames.
  if (sBootCheckRunning && sBootCheckUpdates++ > 0) {
    sBootCheckRunning = false;
    BootcheckDone(0);
  }
}

void TRC::StartBootCheck() {
  if (sNumSaveFiles >= 2) {
    BootcheckDone(0);
    return;
  }
  sBootCheckRunning = true;
  sBootCheckUpdates = 0;
}

void TRC::InitCoreHandlers() {
  TRCWiiCoreHandlers::Create();
  TRCRequirementChecks::Install();
  FEManager::sConsoleLanguageIndex = &TRC::TRC_WarningScreens_GetLanguage;
  FEManager::sOSLanguage = [] { return static_cast<int>(TRC_GetOSLanguage()); };
}

void TRC::FinishInitTRC() {
  sFinished = true;
  Qip::GotoScreen("main", "_level0", true);
}

int TRC::TRC_WarningScreens_GetLanguage() {
  switch (SCGetLanguage()) {
    case SC_LANG_FRENCH: return 1;
    case SC_LANG_GERMAN: return 2;
    case SC_LANG_SPANISH: return 3;
    case SC_LANG_ITALIAN: return 4;
    case SC_LANG_DUTCH: return 5;
    default: return 0;
  }
}

void TRC::InitHomeMenu() { TRCHomeButton::Create(); }

void TRC::DisableHomeMenu() {
  if (gpHomeBtnMgr) gpHomeBtnMgr->mForbidden = true;
}

void TRC::EnableHomeMenu() {
  if (gpHomeBtnMgr) gpHomeBtnMgr->mForbidden = false;
}

void TRC::BootcheckDone(int result) {
  if (sOnBootcheckDone) sOnBootcheckDone(result);
}

void TRC::RegisterCoreController(int channel, bool notify) {
  if (gpTrcCorehandlers && channel >= 0 && channel < 4) gpTrcCorehandlers->mCoreController[channel] = notify;
}

bool TRC::IsCoreControllerConnected(int channel) {
  uint32_t type = 0;
  return channel >= 0 && channel < 4 && WPADProbe(channel, &type) != WPAD_ERR_NO_CONTROLLER;
}

bool TRC::ControllerDisconnected() {
  for (int channel = 0; channel < 4; ++channel)
    if (IsCoreControllerRegistered(channel) && !IsCoreControllerConnected(channel)) return true;
  return false;
}

bool TRC::IsCoreControllerRegistered(int channel) {
  return gpTrcCorehandlers && channel >= 0 && channel < 4 && gpTrcCorehandlers->mCoreController[channel];
}

void TRC::DoSave(int slot, const char* summary, char* body, SaveDone onDone, bool confirmOverwrite) {
  sSave.pending = true;
  sSave.slot = slot;
  sSave.confirmOverwrite = confirmOverwrite;
  sSave.onDone = onDone;
  std::snprintf(sSave.summary, sizeof sSave.summary, "%s", summary ? summary : "");
  if (body) std::memcpy(sSave.body, body, sizeof sSave.body);
}

bool TRC::CompletePendingSave(bool ok) {
  if (!sSave.pending) return false;
  sSave.pending = false;
  if (sSave.onDone) sSave.onDone(ok);
  return true;
}

void TRC::ShowDamagedProfileMessage(int slot) {
  ++sDamagedProfileMessages;
  PRINT_string("TRC: the saved profile of slot %d was damaged and has been reset\n", slot);
}
