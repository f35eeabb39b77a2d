/*
 * Builds the recogniser's shared objects in one call, takes them down in another, and between the
 * two feeds one channel's input to its machine. The platform is set before the first object is
 * made and cleared after the last is destroyed, since the history's memory comes from it.
 */
#include "input/gestures/zemba.h"

#include "input/gestures/callbacks.h"
#include "input/gestures/definitions.h"
#include "input/gestures/factory.h"
#include "input/gestures/machine.h"
#include "input/gestures/sequenceeditor.h"
#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {
constexpr int kReservedCallbacks = 50;
}  // namespace

void Initialize(IPlatform* platform) {
  SetPlatform(platform);
  Factory::FactoryInitialize();
  if (ZembaHistory* h = ZembaHistory::GetInstance()) h->Reset();
  if (CallbackManager* c = CallbackManager::GetInstance()) c->Reserve(kReservedCallbacks);
  SequenceDefinitionManager::GetInstance();
  MachineDefinitionManager::GetInstance();
  if (MachineManager* m = MachineManager::GetInstance()) m->Init();
}

void Shutdown() {
  SequenceEditor::DestroyInstance();
  MachineManager::DestroyInstance();
  MachineDefinitionManager::DestroyInstance();
  SequenceDefinitionManager::DestroyInstance();
  CallbackManager::DestroyInstance();
  ZembaHistory::DestroyInstance();
  Factory::FactoryShutdown();
  SetPlatform(nullptr);
}

void Update(int channel, Input& input) {
  MachineManager* m = MachineManager::Peek();
  if (channel < 0 || channel >= kNumChannels || m == nullptr) {
    input.timestamp = 0;
    return;
  }
  // The stamp is written before the machine runs, since a history record copies it from the input.
  input.timestamp = m->GetNewTimestamp(channel);
  m->UpdateMachineOnChannel(channel, input);
}

}  // namespace Vorn::Zemba
