// The end-of-tournament screen ("EndTourney"), shown inside the last game of a
// point series: the winning player and kid, and the button that ends that
// game's post-game phase.
#pragma once

#include "ui/frontend/broker.h"

class EndTourneyLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  EndTourneyLVHandlers();
  virtual ~EndTourneyLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class EndTourneyFSHandlers : public Qip::FSCommandHandler5 {
 public:
  EndTourneyFSHandlers();
  virtual ~EndTourneyFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class EndTourneyHandlers {
 public:
  static void Create();
  static void Destroy();
  static EndTourneyHandlers* GetInstance() { return s_pInstance; }
  virtual ~EndTourneyHandlers();

 private:
  EndTourneyHandlers();
  static EndTourneyHandlers* s_pInstance;
  EndTourneyLVHandlers* mpLV = nullptr;
  EndTourneyFSHandlers* mpFS = nullptr;
};
