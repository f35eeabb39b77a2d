// The report card's handler set (world mode): the profile's grade, marbles,
// sticker counts and nine progress lines in one answer, and the command that
// closes the card.
#pragma once

#include "ui/frontend/broker.h"

class ReportCardLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  ReportCardLVHandlers();
  virtual ~ReportCardLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class ReportCardFSHandlers : public Qip::FSCommandHandler5 {
 public:
  ReportCardFSHandlers();
  virtual ~ReportCardFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class ReportCardHandlers {
 public:
  static constexpr int kNumLines = 9;

  static void Create();
  static void Destroy();
  static ReportCardHandlers* GetInstance() { return s_pInstance; }
  virtual ~ReportCardHandlers();

 private:
  ReportCardHandlers();
  static ReportCardHandlers* s_pInstance;
  ReportCardLVHandlers* mpLV = nullptr;
  ReportCardFSHandlers* mpFS = nullptr;
};
