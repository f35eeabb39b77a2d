/*
 * Carries out the commands the root UI movie sends: dialog answers, keyboard text, the end of a
 * movie, and save, load and delete requests. Create registers one handler object for a list of
 * verbs, and a command then reaches DoJobFS with its verb's number. A file request first stores
 * its file number, then acts at once or asks for confirmation, whose answer arrives later through
 * a plain function pointer. Destroy runs the destructor, which unregisters the verbs again.
 */
#include "platform/requirements/TRCVizo.h"

#include <cstdlib>
#include <cstring>

#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCUtility.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qiputil.h"

TRCVizo* TRCVizo::s_pInstance = nullptr;
char16_t* TRCVizo::sKeyboardBuffer = nullptr;
int TRCVizo::sKeyboardBufferSize = 0;
void (*TRCVizo::sKeyboardResult)(int) = nullptr;
void (*TRCVizo::sMovieSequenceDone)(int) = nullptr;

namespace {

// The position of a name is the index DoJobFS receives, so the order must match enum Verb:
// "TRCSave" stands at 4, which is SaveFile.
constexpr const char* kVerbs[] = {"TRCSetPopupOption", "TRCSetKeyboardInfo", "TRCCancelKeyboard", "TRCNISClosed",
                                  "TRCSave",           "TRCCancelSave",      "TRCLoad",           "TRCCancelLoad",
                                  "TRCDelete",         "TRCCancelDelete"};

int FileIndex(const char* text) { return std::atoi(text); }

// Kept at file scope because the confirmation lambdas capture nothing and may run after DoJobFS
// has returned.
int sConfirmFile = 0;

}  // namespace

TRCVizo* TRCVizo::Create() {
  if (s_pInstance != nullptr) return s_pInstance;
  s_pInstance = TRCMake<TRCVizo>();
  if (s_pInstance == nullptr) return nullptr;
  // The bound is the length of kVerbs and must change with it.
  for (int i = 0; i < 10; ++i) Qip::RegisterFSHandler(kVerbs[i], s_pInstance, i);
  return s_pInstance;
}

void TRCVizo::Destroy() {
  if (s_pInstance == nullptr) return;
  s_pInstance->~TRCVizo();
  TRCDelete(s_pInstance);
  s_pInstance = nullptr;
}

TRCVizo::~TRCVizo() {
  for (const char* verb : kVerbs) Qip::UnregisterFSHandler(verb);
}

void TRCVizo::DoJobFS(int32_t index, const Qip::CmdDecomposer& command) {
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  TRCStateMachine* sm = TRCStateMachine::GetSM();
  const char* yesNo[] = {"TRC_YES", "TRC_NO"};
  // Text that does not start with a number gives file 0, "12" gives 12. On a negative result the
  // value of the previous request stays and is used again.
  auto keepFile = [&] {
    char value[14] = {};
    if (command.GetStringByName("strFileValue", value, int(sizeof value)) >= 0)
      std::memcpy(mFileValue, value, sizeof mFileValue);
    sConfirmFile = FileIndex(mFileValue);
  };
  switch (index) {
    case SetPopupOption: {
      int32_t button = 0;
      command.GetIntByName("iButtonValue", &button);
      const TRCDialogResult callback = gTRCmsgdialogStack.Pop();
      if (callback != nullptr) callback(button);
      u->UtilityStop(TRC_UTIL_DIALOG);
      return;
    }
    case SetKeyboardInfo: {
      static char text[513];
      text[0] = '\0';
      command.GetStringByName("strData", text, int(sizeof text));
      if (sKeyboardBuffer != nullptr && sKeyboardBufferSize > 0) {
        // The size is passed in bytes, 32 for 16 units. The last unit is then forced to zero, so
        // the text ends even when it fills the buffer.
        Qip::ConvertUTF8TOUCS2(sKeyboardBuffer, text, sKeyboardBufferSize * 2, -1);
        sKeyboardBuffer[sKeyboardBufferSize - 1] = 0;
      }
      u->UtilityStop(TRC_UTIL_KEYBOARD);
      if (sKeyboardResult != nullptr) sKeyboardResult(1);
      return;
    }
    case CancelKeyboard:
      u->UtilityStop(TRC_UTIL_KEYBOARD);
      if (sKeyboardResult != nullptr) sKeyboardResult(0);
      return;
    case NISClosed:
      u->UtilityStop(TRC_UTIL_MOVIE);
      if (sMovieSequenceDone != nullptr) {
        // Cleared before the call, so that a callback that sets the next sMovieSequenceDone does
        // not have it wiped afterwards.
        void (*done)(int) = sMovieSequenceDone;
        sMovieSequenceDone = nullptr;
        done(0);
      }
      return;
    case SaveFile:
      keepFile();
      // Without a header there is nothing to overwrite, so the save starts unasked.
      if (TRC_GetFileHeader(sConfirmFile, nullptr) == nullptr) {
        TRC_Save(sConfirmFile, TRC_SAVE_ATTENDED);
        return;
      }
      TRCOpenKeyDialog("ConfirmSave", TRCLocale::GetLoc()->GetWideLocalizedString("TRC_OVERWRITE_CONFIRM"),
                       [](int r) {
                         // Answer 0 stands for the first label, TRC_YES; other answers leave the
                         // file alone.
                         if (r == 0) TRC_Save(sConfirmFile, TRC_SAVE_ATTENDED);
                       },
                       1, yesNo, 2);
      return;
    case CancelSave:
      u->CloseScreen();
      if (gInitInfo.SaveResults != nullptr) gInitInfo.SaveResults(0, sm->mFileIndex);
      return;
    case LoadFile:
      keepFile();
      TRCOpenKeyDialog("ConfirmLoad", TRCLocale::GetLoc()->GetWideLocalizedString("TRC_LOAD_CONFIRM"),
                       [](int r) {
                         if (r == 0) TRC_Load(sConfirmFile, TRC_LOAD_ATTENDED);
                       },
                       1, yesNo, 2);
      return;
    case CancelLoad:
      u->CloseScreen();
      if (gInitInfo.LoadResults != nullptr) gInitInfo.LoadResults(0, sm->mFileIndex);
      return;
    case DeleteFile:
      keepFile();
      TRCOpenKeyDialog("ConfirmDelete", TRCLocale::GetLoc()->GetWideLocalizedString("TRC_DELETE_CONFIRM"),
                       [](int r) {
                         if (r == 0) TRC_Delete(sConfirmFile, TRC_DELETE_ATTENDED, false);
                       },
                       1, yesNo, 2);
      return;
    case CancelDelete:
      u->CloseScreen();
      if (gInitInfo.DeleteDone != nullptr) gInitInfo.DeleteDone(0);
      return;
    default:
      return;
  }
}
