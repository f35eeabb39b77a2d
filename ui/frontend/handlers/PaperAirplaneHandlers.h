// The paper-airplane selection screen ("SelectPlane"): which of the five
// planes the profile owns, and the plane the player chose.
#pragma once

#include "ui/frontend/broker.h"

class PaperAirplaneLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  PaperAirplaneLVHandlers();
  virtual ~PaperAirplaneLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class PaperAirplaneFSHandlers : public Qip::FSCommandHandler5 {
 public:
  PaperAirplaneFSHandlers();
  virtual ~PaperAirplaneFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class PaperAirplaneHandlers {
 public:
  static constexpr int kNumPlanes = 5;

  static void Create();
  static void Destroy();
  static PaperAirplaneHandlers* GetInstance() { return s_pInstance; }
  virtual ~PaperAirplaneHandlers();

 private:
  PaperAirplaneHandlers();
  static PaperAirplaneHandlers* s_pInstance;
  PaperAirplaneLVHandlers* mpLV = nullptr;
  PaperAirplaneFSHandlers* mpFS = nullptr;
};
