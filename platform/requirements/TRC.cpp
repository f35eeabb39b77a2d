/*
 * Connects the game to the console library for saves, the keyboard, dialogs, the home menu,
 * controller prompts and disc errors. Start-up hands the library a table of callbacks, and
 * UpdateTRC then drives it each frame. Saves and loads pass through TempBuf: DoSave or DoLoad
 * starts the work, the library asks for the buffer, and a result callback reports the end. One
 * callback slot serves these and the keyboard, so operations must not overlap. Controller prompts
 * are a small state machine of global flags stepped by CheckForControllers.
 */
#include "platform/requirements/TRC.h"

#include <cstdarg>
#include <cstring>

#include "audio/game/Audio.h"
#include "core/multiplayermode.h"
#include "core/ProductCode.h"
#include "core/profile.h"
#include "engine/render/engine.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"
#include "input/controller.h"
#include "input/pad.h"
#include "movie/bkmovieplayer.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCRequirementChecks.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRCVizo.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/sc/sc.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/qip.h"
#include "ui/player/VizoPlayer.h"
#include "world/WorldManager.h"

// Null until InitCoreHandlers succeeds and again after ShutdownTRC; the code below tests it before
// use.
TRCCoreHandlers* gpTrcCorehandlers = nullptr;

namespace TRC {

// Saves and loads share this buffer, so a load must not start before a pending save has been
// written: SetDataLoad clears it.
uint8_t TempBuf[kSaveBodySize];
// The caller's pointer, not a copy: the text must stay valid until the library has finished with
// what GetDataSave returns.
const char* gSaveFileName = nullptr;
char* gSaveFileBody = nullptr;
int gCurrentFileHandler = -1;
DoneCallback gTRCOperationDoneCallback = nullptr;
// Which operation owns the callback above: 0 a save, 1 a load, 2 a delete, -1 none.
int sCurrentCallBack = -1;
char16_t gKeyBoardBuffer[kKeyboardTextSize];
char16_t gKeyBoardInitialText[kKeyboardTextSize];
int gFileEntryListSize = 0;
// Set when the home menu opens and the audio is paused; the first check after the menu closes
// undoes the pause and clears it.
bool gCheckForUnUsedControllers = false;
bool gInControllerDialog = false;
bool gInControllerBypassDialog = false;
// A short-lived request for the game's own disconnect dialog: CheckForControllers clears it
// whether or not the dialog opens.
bool gOpenDissmissDialog = false;
// Keeps the cursor state from being stored twice, since a second store would save the already
// hidden cursors.
bool gControllerVisibilityStored = false;
// Controller input was switched on over the keyboard for a low battery and has to be switched off
// again.
bool gbRestoreControllState = false;

namespace {

constexpr const char16_t* kGameTitle = u"Brisko";
constexpr const char16_t* kBannerComment = u"Profiles";
constexpr int kHomeButton = 1 << BTN_HOME;

// True just while TRC_StartAutoSave runs; GetAutoEnabled reports it to the library.
bool sAutoSaveEnabled = false;
TRCGameHooks sHooks;
TRC_FileEntryInfo gFileEntryList;
// The game's strings handed to the library live as long as it.
char16_t sFileTypeName[64];
char16_t sMainMenuName[64];

// The name keyboard turns these into "?": a 0x7F splits every list the UI
// movie sends and a comma splits the save summary's fields, so either in a
// name would damage what carries it; the rest are characters the game's fonts
// do not draw.
const char16_t gKeyboardFilterList[] = {
    0x7F, u',', u'\'', u'^', u'§', u'«', u'®', u'·', u'»', u'Â', u'Ã', u'Å', u'Ê', u'Ë', u'Î', u'Ï', u'Õ', u'Ø',
    u'Û', u'Ý', u'ã', u'å', u'õ', u'ø', u'ý', u'ÿ', u'Ÿ', u'™', 0};

// Copies the text into keep, so the result does not depend on the string table's lifetime. A
// missing table or key gives an empty string.
const char16_t* GameString(const char* key, char16_t* keep, int capacity) {
  keep[0] = 0;
  const FEManager* fe = FEManager::GetInstance();
  const char16_t* s = fe != nullptr && fe->mStringTable != nullptr ? fe->mStringTable->GetString(key) : nullptr;
  TRCAppend(keep, capacity, s != nullptr ? s : u"");
  return keep;
}

// Returns the table's own pointer without a copy, or an empty string when the table or key is
// missing, so callers need no null test.
const char16_t* FrontEndString(const char* key) {
  const FEManager* fe = FEManager::GetInstance();
  const char16_t* s = fe != nullptr && fe->mStringTable != nullptr ? fe->mStringTable->GetString(key) : nullptr;
  return s != nullptr ? s : u"";
}

int CurrentGameState() {
  const Ren::EngineHooks& hooks = Ren::Engine::GetHooks();
  return hooks.currentState != nullptr ? hooks.currentState() : -1;
}

bool KeyboardUpInFrontEnd() {
  const FEManager* fe = FEManager::GetInstance();
  return CurrentGameState() == kStateFrontEnd && fe != nullptr && fe->GetFEGameState() == 10;
}

void RestoreCursors() {
  for (int c = 0; c < 4; ++c) {
    const Controller* controller = Controller::Get(c);
    GlobalHandlers::SetCursorVisibility(controller != nullptr && controller->mCursorVisible ? 1 : 0, c);
  }
}

void SetDone(DoneCallback done, int owner) {
  // Without a callback the slot keeps its earlier content. If a load is pending as owner 1, the
  // end of such a save calls Finish with 0, which finds another owner and leaves the load's
  // callback waiting.
  if (done == nullptr) return;
  gTRCOperationDoneCallback = done;
  sCurrentCallBack = owner;
}

void Finish(int owner, bool ok) {
  if (sCurrentCallBack != owner) return;
  DoneCallback done = gTRCOperationDoneCallback;
  // Cleared before the call, so that the callback can start another operation without losing its
  // own entry.
  gTRCOperationDoneCallback = nullptr;
  sCurrentCallBack = -1;
  if (done != nullptr) done(ok);
}

}  // namespace

void SetGameHooks(const TRCGameHooks& hooks) { sHooks = hooks; }

// ---- memory -----------------------------------------------------------------------------

void* TrcNew(size_t size) { return MemMgr::Alloc(size, MemMgr::TRC_POOL, MemMgr::ALLOC_BOTTOM, "Unknown TRC alloc"); }

void* TrcAllocAlign(size_t size, int alignment) {
  // Blocks above 5 MB (0x500000) go to the default pool; exactly 5 MB still uses the TRC pool.
  const MemMgr::PoolType pool = size > 0x500000 ? MemMgr::DEF_POOL : MemMgr::TRC_POOL;
  return MemMgr::Alloc(size, pool, MemMgr::ALLOC_BOTTOM, alignment, 0, "Unknown TRC alloc");
}

void TrcDelete(void* block) {
  if (block != nullptr) MemMgr::Free(block);
}

void* TRCWiiAlloc(const char* label, size_t size) {
  return MemMgr::Alloc(size, MemMgr::TRC_POOL, MemMgr::ALLOC_TOP, label);
}

void* TRCWiiAllocAlign(const char* label, size_t size, int alignment) {
  return MemMgr::Alloc(size, MemMgr::TRC_POOL, MemMgr::ALLOC_TOP, alignment, 0, label);
}

void TRCWiiFree(void* block) {
  if (block != nullptr) MemMgr::Free(block);
}

// ---- start-up ---------------------------------------------------------------------------

void InitCoreHandlers() {
  TRCWiiInit init;
  init.allocAlign = &TRCWiiAllocAlign;
  init.alloc = &TRCWiiAlloc;
  init.release = &TRCWiiFree;
  gpTrcCorehandlers = TRCCoreHandlers::Create(&init);
  // Done before the null test: the requirement checks and language hooks are installed even when
  // the handlers could not be created.
  TRCRequirementChecks::Install();
  FEManager::sConsoleLanguageIndex = &TRC_WarningScreens_GetLanguage;
  FEManager::sOSLanguage = [] { return static_cast<int>(TRC_GetOSLanguage()); };
  if (gpTrcCorehandlers == nullptr) return;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  gpTrcCorehandlers->InitDVDErrorChecking(kGameTitle, engine != nullptr ? engine->GetRenderContext() : nullptr,
                                          DiscErrorMessageHandler_GetLanguage());
  gpTrcCorehandlers->mDismissCallback = &OnDismissDisconnect;
  gpTrcCorehandlers->mDiscErrorCallback = &OnDiscErrorCallback;
  gpTrcCorehandlers->mDiscErrorResolvedCallback = &OnDiscErrorResolveCallback;
  gpTrcCorehandlers->mBatteryLowCallback = &OnBatteryLow;
  gpTrcCorehandlers->mBatteryIndicatorsEnabled = false;
}

void InitHomeMenu() {
  TRCWiiInit init;
  init.allocAlign = &TRCWiiAllocAlign;
  init.alloc = &TRCWiiAlloc;
  init.release = &TRCWiiFree;
  TRCHomeButton* menu = TRCHomeButton::Create(&init);
  if (menu == nullptr) return;
  menu->Init("data/home", TRCHomeButton::HOME_INPUT_PAD);
  menu->mWideScaleY = 1.0f;
  menu->mWideScaleX = 1.37f;
  menu->mClassicCursorEnabled = false;
}

void StartInitTRC() {
  TRC_SetDebugPrintFunc(&ViewerPrint);
  TRC_InitInfo info;
  info.useConsoleLanguage = true;
  info.stringFolder = "data\\locale\\trc";
  info.fileTypeCount = 1;
  info.fileTypeSizes[0] = kProfileBlockSize;
  info.fileTypeCounts[0] = 1;
  info.fileTypeNames[0] = GameString("T_Comp_Profile", sFileTypeName, 64);
  info.iconFile = "data/saveicons/icon0.tpl";
  info.bannerFile = "/data/saveicons/banner.tpl";
  info.bannerTitle = kGameTitle;
  info.gameName = kGameTitle;
  info.bannerComment = kBannerComment;
  info.mainMenuName = GameString("T_Comp_MainMenu", sMainMenuName, 64);
  info.keyboardFolder = "data\\keyboard";
  info.mentionExistingData = false;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  info.renderContext = engine != nullptr ? engine->GetRenderContext() : nullptr;
  info.SetAutoEnabled = &SetAutoEnabled;
  info.GetAutoEnabled = &GetAutoEnabled;
  info.GetDataSave = &GetDataSave;
  info.SaveResults = &SaveResults;
  info.SetDataLoad = &SetDataLoad;
  info.LoadResults = &LoadResults;
  info.SetLanguage = &SetLanguage;
  info.GetLanguage = &GetLanguage;
  info.GetFileTypeName = &GetFileTypeName;
  info.BootcheckDone = &BootcheckDone;
  info.New = &TrcNew;
  info.Delete = &TrcDelete;
  info.AllocAlign = &TrcAllocAlign;
  info.DeleteDone = &DeleteDone;
  info.AutocheckDone = &AutocheckDone;
  info.FileListResults = &FileListResults;
  info.GetFileType = &GetFileType;
  info.print = &ViewerPrint;
  info.StartAnimation = &StartAnimation;
  info.StopAnimation = &StopAnimation;
  info.UtilStart = &UtilStart;
  info.UtilStop = &UtilStop;
  TRC_InitTRCSystem(info);
  TRC_LoadLocale();
  TRC_Validate();
}

void FinishInitTRC() {
  Qip::GotoScreen("main", "_level0", true);
  TRCVizo::Create();
  if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->InitControllerChecking();
}

void ShutdownTRC() {
  TRCVizo::Destroy();
  TRCHomeButton::Destroy();
  TRCRequirementChecks::Uninstall();
  TRCCoreHandlers::Destroy();
  gpTrcCorehandlers = nullptr;
  // A pending callback is dropped without being called.
  gTRCOperationDoneCallback = nullptr;
  sCurrentCallBack = -1;
  gCurrentFileHandler = -1;
  gCheckForUnUsedControllers = gInControllerDialog = gInControllerBypassDialog = false;
  gOpenDissmissDialog = gControllerVisibilityStored = gbRestoreControllState = false;
}

// ---- per frame -------------------------------------------------------------------------

void UpdateTRC(int ms) {
  // Runs before the menu's Update below, so a press reaches the menu in the same frame.
  CheckForHomeButton();
  TRC_Update(ms);
  if (gpHomeBtnMgr != nullptr) {
    gpHomeBtnMgr->mWideScaleY = 1.0f;
    gpHomeBtnMgr->mWideScaleX = 1.37f;
    gpHomeBtnMgr->Update();
  }
  CheckForControllers();
}

void EnableHomeMenu() {
  if (gpHomeBtnMgr != nullptr) gpHomeBtnMgr->mMenuEnabled = true;
}

void DisableHomeMenu() {
  if (gpHomeBtnMgr != nullptr) gpHomeBtnMgr->mMenuEnabled = false;
}

bool HomeMenuActive() { return gpHomeBtnMgr != nullptr && gpHomeBtnMgr->GetState() == 1; }

void CheckForHomeButton() {
  // While the menu is up nothing is checked, which also holds back the unpause below until it has
  // closed.
  if (HomeMenuActive()) return;
  if (gCheckForUnUsedControllers) {
    gCheckForUnUsedControllers = false;
    if (CurrentGameState() == kStateWorld) Controller::DisconnectAllUnusedRemotes();
    if (Audio* audio = Audio::Instance()) audio->SystemUnPause();
  }
  for (int c = 0; c < 4; ++c) {
    const Controller* controller = Controller::Get(c);
    if (controller == nullptr || (controller->GetPressedButtons() & kHomeButton) == 0) continue;
    // A press on one controller stops the rumble on all four channels, even if the menu then turns
    // out to be missing or disabled.
    for (int r = 0; r < 4; ++r) {
      if (Controller* other = Controller::Get(r)) other->StopRumble();
      PAD_stoprumble(r);
    }
    if (gpHomeBtnMgr == nullptr) continue;
    // The pause and the flag go together: without the flag, the check after the menu closes would
    // leave the audio paused.
    if (gpHomeBtnMgr->mMenuEnabled && gpHomeBtnMgr->IsAvailable()) {
      if (Audio* audio = Audio::Instance()) audio->SystemPause();
      gCheckForUnUsedControllers = true;
    }
    const Ren::Engine* engine = Ren::Engine::GetInstance();
    gpHomeBtnMgr->StartUpHomeMenu(engine != nullptr && engine->IsWideScreen());
  }
}

// ---- controller prompts ---------------------------------------------------------------------

bool ControllerDisconnected() { return gInControllerDialog || gInControllerBypassDialog || gOpenDissmissDialog; }

// Asks for the game's own dialog when the prompt is dismissed in multiplayer: two or more players
// in an active session, or controllers already registered. It only raises a flag;
// CheckForControllers opens the dialog once the event is over.
void OnDismissDisconnect(long) {
  if (!gInControllerDialog) return;
  const MultiplayerMode* mp = MultiplayerMode::mInstance;
  if (mp != nullptr && ((mp->IsActive() && mp->GetNumPlayers() >= 2) || mp->mControllersRegistered))
    gOpenDissmissDialog = true;
}

// Steps the prompt state once a frame by comparing the library's event with gInControllerDialog: a
// difference means that the event has just started or just ended.
void CheckForControllers() {
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance())
    fx->mbDialogUp = ControllerDisconnected();
  TRCCoreHandlers* core = gpTrcCorehandlers;
  const bool event = core != nullptr && core->ControllerEventOccured();
  // The dialog needs a frame without an event; if the event is still on, the request is dropped by
  // the clear below. Because this comes before the end-of-event branch, that branch already sees
  // gInControllerBypassDialog set and leaves the cursors hidden.
  if (gOpenDissmissDialog && !event) {
    OpenMsgDialog("Controller Disconnected", FrontEndString("P_ControllerDisconnectMessage"),
                  FrontEndString("P_ControllerDisconnectResponse_No"),
                  FrontEndString("P_ControllerDisconnectResponse_Yes"), &ControllerDisconnectOptionsResult, 0);
    gInControllerBypassDialog = true;
  }
  gOpenDissmissDialog = false;
  if (event && !gInControllerDialog) {
    if (!gControllerVisibilityStored) {
      GlobalHandlers::StoreCursorVisibility_HideNonPrimaryCursors();
      gControllerVisibilityStored = true;
    }
    gInControllerDialog = true;
    for (int c = 0; c < 4; ++c) {
      // A registered controller that is missing puts the open dialog's question out of date, so
      // the dialog is closed. One such controller is enough to decide.
      if (core->GetNotificationEnabled(TRC_PAD_CORE, c) && !core->IsCoreConnected(c)) {
        if (gInControllerBypassDialog) {
          CloseMsgDialog("Controller Disconnected");
          gInControllerBypassDialog = false;
        }
        break;
      }
    }
  } else if (!event && gInControllerDialog) {
    gInControllerDialog = false;
    // With the game's dialog up, the cursors stay as they are; ControllerDisconnectOptionsResult
    // deals with them after the answer.
    if (!gInControllerBypassDialog) {
      RestoreCursors();
      gControllerVisibilityStored = false;
    }
    if (FEManager* fe = FEManager::GetInstance()) fe->EnableControllerInput();
  }
  if (event) GlobalHandlers::SetCursorVisibility(core->IsCoreConnected(0) ? 1 : 0, 0);
  // Takes back what OnBatteryLow switched on, provided the keyboard is still up, controller 0 is
  // registered and connected, and no event is active.
  if (KeyboardUpInFrontEnd() && IsCoreControllerRegistered(0) && IsCoreControllerConnected(0) && !event &&
      gbRestoreControllState) {
    if (FEManager* fe = FEManager::GetInstance()) fe->DisableControllerInput();
    gbRestoreControllState = false;
  }
}

// Result 1 gives up multiplayer and heads for the front end; any other result carries on and puts
// the cursors and registrations back. Both ways end the dialog state.
void ControllerDisconnectOptionsResult(int result) {
  if (result == 1) {
    if (CurrentGameState() == kStateFrontEnd) {
      if (FEManager* fe = FEManager::GetInstance()) {
        fe->ClearScreenStack();
        fe->ReplaceVizoScreen("MainMenu");
        fe->CloseVizoOverlay();
        fe->SetFEGameState(FEManager::kFlowMainMenu);
      }
      // Starts at 1: the primary controller stays registered.
      for (int c = 1; c < 4; ++c) {
        UnregisterCoreController(c);
        GlobalHandlers::SetCursorVisibility(0, c);
      }
      if (MultiplayerMode* mp = MultiplayerMode::mInstance) mp->mControllersRegistered = false;
    } else {
      if (gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending)) {
        VizoCallFunction("CloseOverlay", nullptr, 0, "_root", 0, nullptr);
        gWorld->EndMinigame(false);
      }
      FEManager::SetNewGameState(kStateMultiplayerToFrontEnd);
    }
    gControllerVisibilityStored = false;
  } else {
    bool registered[4] = {};
    // Read before ResetControllerStates, so that the registrations can be put back whatever the
    // reset clears.
    for (int c = 0; c < 4; ++c) registered[c] = IsCoreControllerRegistered(c);
    RestoreCursors();
    gControllerVisibilityStored = false;
    if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->ResetControllerStates();
    for (int c = 0; c < 4; ++c)
      if (registered[c]) RegisterCoreController(c, true);
  }
  gInControllerBypassDialog = false;
}

// Switches controller input on while the front end's keyboard is up and leaves a flag, so that
// CheckForControllers can switch it off again. Elsewhere nothing changes.
void OnBatteryLow(_WiiPadInfo*, const char16_t*, unsigned) {
  if (!KeyboardUpInFrontEnd()) return;
  gbRestoreControllState = true;
  if (FEManager* fe = FEManager::GetInstance()) fe->EnableControllerInput();
}

void RegisterCoreController(int channel, bool withOption) {
  if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->EnableNotification(TRC_PAD_CORE, channel, withOption ? 1 : 0);
}

void UnregisterCoreController(int channel) {
  if (gpTrcCorehandlers != nullptr) gpTrcCorehandlers->DisableNotification(TRC_PAD_CORE, channel);
}

bool IsCoreControllerRegistered(int channel) {
  return gpTrcCorehandlers != nullptr && gpTrcCorehandlers->GetNotificationEnabled(TRC_PAD_CORE, channel);
}

bool IsCoreControllerConnected(int channel) {
  return gpTrcCorehandlers != nullptr && gpTrcCorehandlers->IsCoreConnected(channel);
}

// ---- disc errors ---------------------------------------------------------------------------

void OnDiscErrorCallback(long) {
  if (sHooks.setDiscEjectRecoverState != nullptr) sHooks.setDiscEjectRecoverState(false);
  if (FEManager* fe = FEManager::GetInstance()) fe->SetDiscEjected();
  if (Ren::Engine::GetInstance() != nullptr) Ren::Engine::SetVSync(true);
  // The callback does not return until both rounds of 50 passes are done. Each pass yields and
  // runs the system tasks, so they keep going meanwhile; the audio is paused between the rounds.
  for (int i = 0; i < 50; ++i) {
    THREAD_yield(2);
    SYNCTASK_run(0);
  }
  if (Audio* audio = Audio::Instance()) audio->SystemPause();
  for (int i = 0; i < 50; ++i) {
    THREAD_yield(2);
    SYNCTASK_run(0);
  }
}

void OnDiscErrorResolveCallback() {
  if (Audio* audio = Audio::Instance()) audio->SystemUnPause();
  if (sHooks.setDiscEjectRecoverState != nullptr) sHooks.setDiscEjectRecoverState(true);
  if (BKMoviePlayer* movie = BKMoviePlayer::Get()) {
    if (movie->IsPlaying()) movie->DiscErrorOccured();
  }
}

// ---- saving and loading --------------------------------------------------------------------

void DoSave(int file, const char* summary, char* block, DoneCallback done, bool confirm) {
  // Copied at once, so the caller may change its block while the question or the write is pending.
  // A null block saves whatever TempBuf already holds.
  if (block != nullptr) std::memcpy(TempBuf, block, kProfileBlockSize);
  SetDone(done, 0);
  gSaveFileName = summary;
  gSaveFileBody = block;
  if (!TRC_FilesLoaded()) TRC_LoadIcons();
  if (confirm) {
    // Kept for SaveOverConfirmResults, which receives only the chosen button.
    gCurrentFileHandler = file;
    // Static, so the array is still there after this function has returned.
    static const char* const kButtons[2] = {"TRC_YES", "TRC_NO"};
    TRCOpenKeyDialog("ConfirmSave", TRCLocale::GetLoc()->GetWideLocalizedString("TRC_OVERWRITE_CONFIRM"),
                     &SaveOverConfirmResults, 1, kButtons, 2);
  } else {
    // GetAutoEnabled answers 1 just during this call, so automatic saving counts as on for this
    // one start.
    sAutoSaveEnabled = true;
    TRC_StartAutoSave(file);
    sAutoSaveEnabled = false;
  }
}

// Result 0 is the first button, TRC_YES, and saves; result 1 is TRC_NO and counts as a failed
// save, so both the profile and the caller are told. Other values do nothing.
void SaveOverConfirmResults(int result) {
  if (result == 0) {
    TRC_Save(gCurrentFileHandler, TRC_SAVE_ATTENDED);
    gCurrentFileHandler = -1;
  } else if (result == 1) {
    if (CharacterProfile* p = CharacterProfile::mInstance) p->SaveFailed();
    // A save started without a callback has nobody to tell.
    Finish(0, false);
  }
}

// Hands the library TempBuf at its full kSaveBodySize, while DoSave copies kProfileBlockSize bytes
// into it. A missing summary becomes an empty name, never null.
void GetDataSave(void** data, int* size, const char** name, const char** description, const char16_t** typeName) {
  *data = TempBuf;
  *size = kSaveBodySize;
  *name = gSaveFileName != nullptr ? gSaveFileName : "";
  *description = "hello";
  *typeName = sFileTypeName;
}

void SaveResults(int ok, int file) {
  if (!ok) {
    if (CharacterProfile* p = CharacterProfile::mInstance) p->SaveFailed();
  }
  gCurrentFileHandler = file;
  Finish(0, ok != 0);
}

void DoLoad(int file, char* block, DoneCallback done) {
  // Nothing is written to the block until LoadResults runs, so it must remain valid until then.
  gSaveFileBody = block;
  SetDone(done, 1);
  if (!TRC_FilesLoaded()) TRC_LoadIcons();
  TRC_StartAutoLoad(file);
}

void SetDataLoad(void** data, int* size) {
  // Cleared so that a file shorter than the buffer leaves zeros behind it and not bytes of the
  // last save.
  std::memset(TempBuf, 0, sizeof TempBuf);
  *data = TempBuf;
  *size = kSaveBodySize;
}

// Only a load that succeeded reaches the caller's block: a failed one leaves
// the profiles in memory as they were.
void LoadResults(int ok, int file) {
  gCurrentFileHandler = file;
  // Copies the profile block, not the whole buffer: the caller's block needs room for
  // kProfileBlockSize bytes.
  if (ok && gSaveFileBody != nullptr) std::memcpy(gSaveFileBody, TempBuf, kProfileBlockSize);
  Finish(1, ok != 0);
}

void DeleteDone(int ok) { Finish(2, ok != 0); }

const uint8_t* GetFileHeaderDisplayName(int file, bool* corrupt) { return TRC_GetFileHeader(file, corrupt); }

int GetNumFiles() { return TRC_GetNumberFiles(); }

// ---- the library's other callbacks ----------------------------------------------------------------

void SetAutoEnabled(int on) { ViewerPrint("<<test>> SetAutoEnabled %d\n", on); }
int GetAutoEnabled() { return sAutoSaveEnabled ? 1 : 0; }
void SetLanguage(TRC_LANG_DEF language) { ViewerPrint("<<test>> SetLanguage %d\n", int(language)); }
void StartAnimation() { ViewerPrint("<<test>> StartAnimation\n"); }
void StopAnimation() { ViewerPrint("<<test>> StopAnimation\n"); }
void AutocheckDone() { ViewerPrint("<<test>> AutocheckDone\n"); }
void UtilStart(TRC_UTILITY_DEF type) { ViewerPrint("<<test>> UtilStart %d\n", int(type)); }
void UtilStop(TRC_UTILITY_DEF type) { ViewerPrint("<<test>> UtilStop %d\n", int(type)); }
const char* GetFileTypeName(int) { return "profile"; }

bool GetFileType(int, bool& isOptions) {
  isOptions = false;
  return true;
}

void FileListResults(TRC_ERROR_DEF, int count) {
  gFileEntryListSize = count;
  ViewerPrint("<<test>> file %d %s\n", gFileEntryList.handle, gFileEntryList.name);
}

// Discards its text, so the callbacks above that do nothing but print have no effect.
void ViewerPrint(const char*, ...) {}

// ---- languages ------------------------------------------------------------------------------

TRC_LANG_DEF GetLanguage() {
  switch (gnCurrentBuild) {
    case 0: return TRC_LANG_ENGLISH;
    case 4: return TRC_LANG_JAPANESE;
    // Build 2 follows the console's language; a language without a case here, such as Dutch,
    // becomes English.
    case 2:
      switch (SCGetLanguage()) {
        case SC_LANG_JAPANESE: return TRC_LANG_JAPANESE;
        case SC_LANG_GERMAN: return TRC_LANG_GERMAN;
        case SC_LANG_FRENCH: return TRC_LANG_FRENCH;
        case SC_LANG_SPANISH: return TRC_LANG_SPANISH;
        case SC_LANG_ITALIAN: return TRC_LANG_ITALIAN;
        default: return TRC_LANG_ENGLISH;
      }
    default: return TRC_LANG_ENGLISH;
  }
}

TRC_LANG_DEF DiscErrorMessageHandler_GetLanguage() {
  return gnCurrentBuild == 4 ? TRC_LANG_JAPANESE : TRC_LANG_ENGLISH;
}

// Translates the console's language to the front end's index. Dutch has its own entry here, 5,
// unlike in GetLanguage; English and the rest give 0.
int TRC_WarningScreens_GetLanguage() {
  switch (TRC_GetOSLanguage()) {
    case TRC_LANG_FRENCH: return 1;
    case TRC_LANG_GERMAN: return 2;
    case TRC_LANG_SPANISH: return 3;
    case TRC_LANG_ITALIAN: return 4;
    case TRC_LANG_DUTCH: return 5;
    default: return 0;
  }
}

// ---- boot check ------------------------------------------------------------------------------

void StartBootCheck() {
  // With two or more files the check is skipped and the game is told at once, so bootCheckFinished
  // can run before this function returns.
  if (TRC_GetNumberFiles() >= 2) {
    if (sHooks.bootCheckFinished != nullptr) sHooks.bootCheckFinished();
    return;
  }
  TRC_StartBootCheck(false);
}

// The result is ignored: the game goes on whatever the check found.
void BootcheckDone(int) {
  if (sHooks.bootCheckFinished != nullptr) sHooks.bootCheckFinished();
}

// ---- keyboard and dialogs -------------------------------------------------------------------------

void OpenKeyboard(int maxLength, DoneCallback done, const char16_t* title, const char16_t* initial) {
  std::memset(gKeyBoardBuffer, 0, sizeof gKeyBoardBuffer);
  // Replaces whatever callback the shared slot holds and leaves sCurrentCallBack alone;
  // KeyboardResults does not ask for an owner.
  gTRCOperationDoneCallback = done;
  // Copied because KeyboardResults needs the text again, when the caller's string may be gone.
  gKeyBoardInitialText[0] = 0;
  TRCAppend(gKeyBoardInitialText, kKeyboardTextSize, initial);
  int language = 1, destination = 1;
  const FEManager* fe = FEManager::GetInstance();
  // French gives language 3 with destination 2, Japanese 0 with 0. Without a front end US English
  // is assumed, which keeps 1 and 1.
  switch (fe != nullptr ? fe->GetCurrentLanguage() : LANGUAGE_ENG_US) {
    case LANGUAGE_FRE_FR: language = 3, destination = 2; break;
    case LANGUAGE_GER_DE: language = 4, destination = 2; break;
    case LANGUAGE_SPA_ES: language = 6, destination = 2; break;
    case LANGUAGE_ITA_IT: language = 5, destination = 2; break;
    case LANGUAGE_JPN_JP: language = 0, destination = 0; break;
    default: break;
  }
  TRCKeyboardFieldInfo field;
  field.title = title;
  field.initial = gKeyBoardInitialText;
  field.result = gKeyBoardBuffer;
  field.resultSize = kKeyboardTextSize;
  field.rowLimit = 1;
  field.lengthLimit = maxLength;
  field.resultCallback = &KeyboardResults;
  field.filter = &KeyboardFilter;
  field.language = language;
  field.destination = destination;
  TRCUtilityManager::Instance()->OpenKeyboard(&field, 1);
}

const char16_t* GetKeyboardOutput() { return gKeyBoardBuffer; }

void KeyboardResults(int result) {
  // An empty entry falls back to the text the keyboard opened with, so clearing a name keeps the
  // old one.
  if (gKeyBoardBuffer[0] == 0 && gKeyBoardInitialText[0] != 0) {
    gKeyBoardBuffer[0] = 0;
    TRCAppend(gKeyBoardBuffer, kKeyboardTextSize, gKeyBoardInitialText);
  }
  DoneCallback done = gTRCOperationDoneCallback;
  gTRCOperationDoneCallback = nullptr;
  if (done != nullptr) done(result != 0);
}

void KeyboardFilter(char16_t* text) {
  if (text == nullptr) return;
  for (; *text != 0; ++text)
    for (const char16_t* f = gKeyboardFilterList; *f != 0; ++f)
      if (*text == *f || (*text >= 0x037E && *text <= 0x03CE)) {
        *text = u'?';
        break;
      }
}

void OpenMsgDialog(const char* name, const char16_t* message, const char16_t* first, const char16_t* second,
                   void (*result)(int), int focus) {
  TRCDialogInfo info;
  info.name = name;
  info.message = message;
  info.result = result;
  info.focus = focus;
  info.buttonCount = 2;
  info.buttons[0] = first;
  info.buttons[1] = second;
  TRCUtilityManager::Instance()->OpenDialog(info);
}

void CloseMsgDialog(const char* name) { TRCUtilityManager::Instance()->CloseDialog(name); }

// A notice with one button and no result callback, so no code here waits for the answer.
void ShowDamagedProfileMessage(int slot) {
  PRINT_string("TRC: the saved profile of slot %d was damaged and has been reset\n", slot);
  static const char* const kOk[1] = {"TRC_OK"};
  TRCOpenKeyDialog("DamagedProfile", TRCLocale::GetLoc()->GetWideLocalizedString("TRC_PROFILE_DAMAGED"), nullptr, 0,
                   kOk, 1);
}

}  // namespace TRC
