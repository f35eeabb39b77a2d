// The loading screen's handler set (boot and loading modes): the screen can
// move the game into the walkable world, and the first start-or-back request
// of the run does so by itself.
#pragma once

#include "ui/frontend/broker.h"

class LoadingScreenLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  LoadingScreenLVHandlers();
  virtual ~LoadingScreenLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class LoadingScreenFSHandlers : public Qip::FSCommandHandler5 {
 public:
  LoadingScreenFSHandlers();
  virtual ~LoadingScreenFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class LoadingScreenHandlers {
 public:
  static void Create();
  static void Destroy();
  static LoadingScreenHandlers* GetInstance() { return s_pInstance; }
  virtual ~LoadingScreenHandlers();

  // True until the first "LoadingGetStartOrBack" of the run.
  static bool hack_GoToBackEnd;

 private:
  LoadingScreenHandlers();
  static LoadingScreenHandlers* s_pInstance;
  LoadingScreenLVHandlers* mpLV = nullptr;
  LoadingScreenFSHandlers* mpFS = nullptr;
};
