// A machine front end that builds definitions at run time instead of loading
// them; it wraps the machine of channel 16.
#pragma once

#include "input/gestures/factory.h"
#include "input/gestures/machine.h"
#include "input/gestures/zembainput.h"
#include "input/gestures/zembaoutput.h"

namespace Vorn::Zemba {

class SequenceEditor final : public MachineBase {
 public:
  static constexpr int kEditorChannel = 16;

  static SequenceEditor* GetInstance();
  static void DestroyInstance();

  // An empty machine definition of that name; false when it exists.
  bool MachineNew(const char* name);
  // A transition of the kind, with the editor's defaults, before index.
  bool TransitionNew(const char* sequenceName, FactoryType kind, int index);

  void SetMachineDefinition(const char* name) override;
  void SetMachineDefinition(const MachineDefinition* definition) override;
  const char* GetMachineDefinitionName() const override;
  bool IsMachineDefinitionAttached() const override;
  bool Update(const Input& input) override;
  void Reset() override;
  void ResetSequences() override;
  void ResolveToDefinition() override;
  int GetControllerId() const override;
  TransitionRuntimeData* GetActiveTransitionRuntimeData() override;

 private:
  // A recorded frame, by reference: nothing records in the game, and whole
  // records would take half the recogniser's pool.
  struct Recording {
    const Input* input;
    const ZembaOutput* output;
  };
  SequenceEditor();

  MachineBase* mMachine = nullptr;
  int mMode = 0;
  ZembaVector<Recording> mRecorded;
  ZembaVector<SequenceEventCallbackData> mEvents;
};

}  // namespace Vorn::Zemba
