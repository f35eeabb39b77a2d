// The profile, kid-selection and kid-confirmation screens' handler set: the
// three save slots read from the save file's summary, the loads, new
// profiles, erasures and saves they start through the profile owner (one
// operation in flight at a time), the line-up's selection filter and the
// confirmation of the chosen kid with its typed name.
#pragma once

#include "core/profile.h"
#include "ui/frontend/broker.h"

// One slot as the profile screen shows it.
struct ProfileSlotSummary {
  static constexpr int kNameUnits = 16;  // terminator included
  int occupied = 0;
  int imageId = 5;
  int gradeId = 9;
  char16_t name[kNameUnits] = {};
};

class ProfileLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  static constexpr int kEmptyImage = 5;
  static constexpr int kDamagedImage = 14;
  static constexpr int kNoGrade = 9;

  ProfileLVHandlers();
  virtual ~ProfileLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
  // Not empty and exactly 8 commas.
  static bool ValidateFileName(const char* summary);
  // The slots of a valid summary: fields split at commas, empty ones skipped;
  // for each slot the character id, then (id 0 or more) the name and grade.
  // Fields that run out leave the slot empty.
  static void ParseSummary(const char* summary, ProfileSlotSummary (&slots)[CharacterProfile::kNumSlots]);
};

class ProfileFSHandlers : public Qip::FSCommandHandler5 {
 public:
  ProfileFSHandlers();
  virtual ~ProfileFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
  // The erase dialog's answer: 0 yes, 1 no.
  static void ProfileEraseConfirmResults(int button);
};

class ProfileHandlers {
 public:
  // The save-file operations (sCurrentProfileOperation).
  static constexpr int kOpNone = -1;
  static constexpr int kOpSaveNew = 0;
  static constexpr int kOpInitialLoad = 1;
  static constexpr int kOpLoadToPlay = 2;
  static constexpr int kOpSaveErased = 3;

  static void Create();
  static void Destroy();
  static ProfileHandlers* GetInstance() { return s_pInstance; }
  virtual ~ProfileHandlers();

  // A slot outside 0-2 is refused with a line on the print channel.
  static void SetCurrentSelectedSlot(int slot);
  static int GetCurrentSelectedSlot();
  static int GetCurrentOperation();
  // Completion of every load and save started here.
  static void TRCOperationCallback(bool ok);
  // The state of a new run: nothing loaded, no slot, the boot flow ahead.
  static void ResetToPowerOn();

 private:
  ProfileHandlers();
  static ProfileHandlers* s_pInstance;
  ProfileLVHandlers* mpLV = nullptr;
  ProfileFSHandlers* mpFS = nullptr;
};
