// The commands the root UI movie sends the requirement library: a dialog's
// answer, the keyboard's text, and the save/load screen's requests.
#pragma once

#include <cstdint>

#include "ui/frontend/broker.h"

class TRCVizo : public Qip::LoadVariablesHandler5, public Qip::FSCommandHandler5 {
 public:
  enum Verb : int32_t {
    SetPopupOption = 0,
    SetKeyboardInfo = 1,
    CancelKeyboard = 2,
    NISClosed = 3,
    SaveFile = 4,
    CancelSave = 5,
    LoadFile = 6,
    CancelLoad = 7,
    DeleteFile = 8,
    CancelDelete = 9,
  };
  static TRCVizo* Create();
  static void Destroy();
  virtual ~TRCVizo();
  void DoJobLV(int32_t, const Qip::CmdDecomposer&, Qip::CmdComposer&) override {}
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;

  static TRCVizo* s_pInstance;
  // The keyboard's result: where "TRCSetKeyboardInfo" puts the text, and whom
  // it tells.
  static char16_t* sKeyboardBuffer;
  static int sKeyboardBufferSize;
  static void (*sKeyboardResult)(int ok);
  static void (*sMovieSequenceDone)(int);

 private:
  char mFileValue[14] = {};
};
