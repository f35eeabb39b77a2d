// The credits screen's handler set: one section of credits at a time, its
// header and lines taken from the front end's string table by numbered keys.
#pragma once

#include "ui/frontend/broker.h"

class CreditScreenLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  CreditScreenLVHandlers();
  virtual ~CreditScreenLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
  static void GetScreenCredits(int section, Qip::CmdComposer& reply);
};

class CreditScreenHandlers {
 public:
  static void Create();
  static void Destroy();
  static CreditScreenHandlers* GetInstance() { return s_pInstance; }
  virtual ~CreditScreenHandlers();

 private:
  CreditScreenHandlers();
  static CreditScreenHandlers* s_pInstance;
  CreditScreenLVHandlers* mpLV = nullptr;
};
