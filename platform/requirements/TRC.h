// The game's side of the requirement library, the core handlers and the home
// button menu driver: it fills the library's start-up record with the game's
// values and callbacks, gives every part of it memory from the TRC pool, runs
// it once a frame, turns a home-button press into the menu (or its ban icon),
// puts the "Controller Disconnected" prompt over the core handlers' dialog,
// and offers the rest of the game saving, loading, the boot check, the name
// keyboard, message dialogs and the remotes' registration. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/requirements/trcUtil.h"

class TRCCoreHandlers;
class TRCHomeButton;
struct _WiiPadInfo;

// What the glue asks of the game's top, which lies above it: the boot flow's
// end of the boot check, and the loading frames' disc-error state.
// One listed file, as the file-list callback prints it.
struct TRC_FileEntryInfo {
  int handle = -1;  // the number of a three-character name, else -1
  char name[14] = {};
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t microseconds = 0;
};

struct TRCGameHooks {
  void (*bootCheckFinished)() = nullptr;               // boot-flow sub-state 10
  void (*setDiscEjectRecoverState)(bool resolved) = nullptr;
};

namespace TRC {

constexpr int kProfileBlockSize = 9960;
constexpr int kSaveBodySize = 0x2700;  // the profile block and 24 bytes never written
constexpr int kKeyboardTextSize = 64;

// The game state numbers the glue tests (GameState's states).
constexpr int kStateMultiplayerToFrontEnd = 4;
constexpr int kStateFrontEnd = 5;
constexpr int kStateWorld = 6;

void SetGameHooks(const TRCGameHooks& hooks);

// ---- start-up, in this order ------------------------------------------------------
void InitCoreHandlers();
void InitHomeMenu();
void StartInitTRC();
void FinishInitTRC();
// Takes down what the four made (the program never does; tests start afresh).
void ShutdownTRC();

// ---- per frame and the home button menu -------------------------------------------
void UpdateTRC(int ms);
void EnableHomeMenu();
void DisableHomeMenu();
bool HomeMenuActive();
void CheckForHomeButton();
void CheckForControllers();

// ---- save data ------------------------------------------------------------------
using DoneCallback = void (*)(bool ok);
void DoSave(int file, const char* summary, char* block, DoneCallback done, bool confirm);
void DoLoad(int file, char* block, DoneCallback done);
// The header of the file (its summary first), or null; corrupt reports a header
// checksum mismatch.
const uint8_t* GetFileHeaderDisplayName(int file, bool* corrupt);
int GetNumFiles();
void StartBootCheck();
// Tells the player that a saved profile was damaged and has been started afresh:
// a one-button dialog of the requirement strings.
void ShowDamagedProfileMessage(int slot);

// ---- dialogs, keyboard, controllers ---------------------------------------------------
void OpenMsgDialog(const char* name, const char16_t* message, const char16_t* first, const char16_t* second,
                   void (*result)(int), int focus);
void CloseMsgDialog(const char* name);
void OpenKeyboard(int maxLength, DoneCallback done, const char16_t* title, const char16_t* initial);
const char16_t* GetKeyboardOutput();
void RegisterCoreController(int channel, bool withOption);
void UnregisterCoreController(int channel);
bool IsCoreControllerRegistered(int channel);
bool IsCoreControllerConnected(int channel);
bool ControllerDisconnected();
int TRC_WarningScreens_GetLanguage();
TRC_LANG_DEF DiscErrorMessageHandler_GetLanguage();

// ---- the library's callbacks -------------------------------------------------------
void SetAutoEnabled(int on);
int GetAutoEnabled();
void GetDataSave(void** data, int* size, const char** name, const char** description, const char16_t** typeName);
void SaveResults(int ok, int file);
void SetDataLoad(void** data, int* size);
void LoadResults(int ok, int file);
void SetLanguage(TRC_LANG_DEF language);
TRC_LANG_DEF GetLanguage();
const char* GetFileTypeName(int type);
void BootcheckDone(int ok);
void* TrcNew(size_t size);
void TrcDelete(void* block);
void* TrcAllocAlign(size_t size, int alignment);
void DeleteDone(int ok);
void AutocheckDone();
void FileListResults(TRC_ERROR_DEF error, int count);
bool GetFileType(int handle, bool& isOptions);
void ViewerPrint(const char* format, ...);
void StartAnimation();
void StopAnimation();
void UtilStart(TRC_UTILITY_DEF type);
void UtilStop(TRC_UTILITY_DEF type);

// The core handlers' and home menu's memory: pool 7 from the top, labelled.
void* TRCWiiAlloc(const char* label, size_t size);
void* TRCWiiAllocAlign(const char* label, size_t size, int alignment);
void TRCWiiFree(void* block);

// Dialog results and the core handlers' callbacks.
void SaveOverConfirmResults(int result);
void KeyboardResults(int result);
void KeyboardFilter(char16_t* text);
void ControllerDisconnectOptionsResult(int result);
void OnDismissDisconnect(long channel);
void OnDiscErrorCallback(long status);
void OnDiscErrorResolveCallback();
void OnBatteryLow(_WiiPadInfo* info, const char16_t* text, unsigned length);

// ---- the namespace's state ------------------------------------------------------------
extern uint8_t TempBuf[kSaveBodySize];
extern const char* gSaveFileName;
extern char* gSaveFileBody;
extern int gCurrentFileHandler;
extern DoneCallback gTRCOperationDoneCallback;
extern int sCurrentCallBack;  // 0 save, 1 load, 2 delete, -1 none
extern char16_t gKeyBoardBuffer[kKeyboardTextSize];
extern char16_t gKeyBoardInitialText[kKeyboardTextSize];
extern int gFileEntryListSize;
extern bool gCheckForUnUsedControllers;
extern bool gInControllerDialog;
extern bool gInControllerBypassDialog;
extern bool gOpenDissmissDialog;
extern bool gControllerVisibilityStored;
extern bool gbRestoreControllState;

}  // namespace TRC

extern TRCCoreHandlers* gpTrcCorehandlers;
extern TRCHomeButton* gpHomeBtnMgr;
