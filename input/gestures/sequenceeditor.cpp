/*
 * Adds empty machine definitions and default-filled transitions to the definition managers, and
 * hands the machine interface on to a single machine it borrows. That machine is looked up once,
 * in the constructor, so the machine manager has to exist before the first GetInstance; otherwise
 * the forwarding calls do nothing or return false, null or -1. Both editing calls reset the
 * machines before they touch a definition list. A new transition is made and filled in here, then
 * handed to its sequence, which owns it from then on.
 */
#include "input/gestures/sequenceeditor.h"

#include <new>

#include "input/gestures/definitions.h"
#include "input/gestures/platform.h"
#include "input/gestures/transitions.h"
#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {

SequenceEditor* gTheInstance = nullptr;

void ResetAllMachines() {
  if (MachineManager* m = MachineManager::Peek()) m->ResetMachines();
}

// The editor's starting values of each kind.
TransitionDefinition* MakeEditorTransition(FactoryType kind) {
  // Null for a kind outside the transition range, so the casts below rely on the factory's object
  // being of the class that belongs to the kind.
  TransitionDefinition* t = MakeTransition(kind);
  if (t == nullptr) return nullptr;
  const Vec3 dir{10.0f, 20.0f, 40.0f};
  // A null axis does no harm here: project and remove are false in the calls that take it, so
  // GestureConstraint::Apply returns before it reads the axis.
  const Vec3 axis{};
  switch (kind) {
    case FACTORY_MAGNITUDE_PEAK:
      static_cast<MagnitudePeak*>(t)->Set(DEVICE_NONE, dir, 0.0f, 1200.0f, 45.0f, false, false, false, axis);
      break;
    case FACTORY_MAGNITUDE_THRESHOLD:
      static_cast<MagnitudeThreshold*>(t)->Set(DEVICE_NONE, dir, false, false, 100.0f, 45.0f, 45.0f, false, false,
                                               false, axis);
      break;
    case FACTORY_ACCELEROMETER_AT_REST:
      // With both pass and fail switched off, Judge can only answer wait, so a fresh one holds the
      // sequence until its flags are edited. The orientation kind below starts the same way.
      static_cast<AccelerometerAtRest*>(t)->Set(DEVICE_NONE, false, false, false);
      break;
    case FACTORY_ACCELEROMETER_ORIENTATION:
      static_cast<AccelerometerOrientation*>(t)->Set(DEVICE_NONE, dir, false, false, false, 100.0f, 45.0f);
      break;
    case FACTORY_AT_REST_RESET_DELAY: {
      auto* d = static_cast<AtRestResetDelay*>(t);
      d->useDefault = true;
      d->delay = 0;
      break;
    }
    case FACTORY_AT_REST_SET_CRITERIA:
      static_cast<AtRestSetCriteria*>(t)->Set(DEVICE_NONE, true, 10.0f, 0);
      break;
    case FACTORY_ACCELEROMETER_AT_REST_IN_PAST:
      // The minimum run is 0, so even a run of no quiet records counts and a fresh one passes at
      // its first Run.
      static_cast<AccelerometerAtRestInPast*>(t)->Set(DEVICE_NONE, 100.0f, true, true, true, 0, 3, 0, 1, false, false,
                                                      false, axis);
      break;
    default:
      break;
  }
  return t;
}

}  // namespace

SequenceEditor::SequenceEditor() {
  if (MachineManager* m = MachineManager::Peek()) mMachine = m->GetMachine(kEditorChannel);
  mRecorded.SetKeepCapacity(true);
  mRecorded.Reserve(600);
  mEvents.SetKeepCapacity(true);
  mEvents.Reserve(10);
}

SequenceEditor* SequenceEditor::GetInstance() {
  if (gTheInstance == nullptr) {
    // The constructor is private, so ZembaNew cannot call it and its two steps are repeated here;
    // ZembaDelete still undoes them. A failed allocation leaves the pointer null and the next call
    // tries again.
    void* p = PlatformAlloc(sizeof(SequenceEditor));
    if (p != nullptr) gTheInstance = new (p) SequenceEditor();
  }
  return gTheInstance;
}

void SequenceEditor::DestroyInstance() {
  ZembaDelete(gTheInstance);
  gTheInstance = nullptr;
}

bool SequenceEditor::MachineNew(const char* name) {
  ResetAllMachines();
  MachineDefinitionManager* m = MachineDefinitionManager::GetInstance();
  return m != nullptr && m->New(name) != nullptr;
}

bool SequenceEditor::TransitionNew(const char* sequenceName, FactoryType kind, int index) {
  ResetAllMachines();
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::Peek();
  SequenceDefinition* s = sequences != nullptr ? sequences->FindByName(sequenceName) : nullptr;
  if (s == nullptr) return false;
  TransitionDefinition* t = MakeEditorTransition(kind);
  if (t == nullptr) return false;
  // The index is clamped instead of refused: in a list of three, -2 becomes 0 and 7 becomes 3,
  // which appends.
  if (index < 0) index = 0;
  if (uint32_t(index) > s->GetTransitionCount()) index = int(s->GetTransitionCount());
  // A dual put before two existing transitions takes them as its children: in A, B, C at index 1
  // the list becomes A, dual, B, C. With fewer than two behind it the children stay null, and its
  // Run fails.
  if (kind == FACTORY_DUAL_DEVICE_TRANSITION && uint32_t(index) + 2 <= s->GetTransitionCount())
    static_cast<DualDeviceTransition*>(t)->SetChildren(s->GetTransition(index), s->GetTransition(index + 1));
  if (!s->AddTransition(t, index)) {
    // The two children still belong to the sequence's list, so the dual forgets them before it is
    // destroyed.
    if (kind == FACTORY_DUAL_DEVICE_TRANSITION) static_cast<DualDeviceTransition*>(t)->ReleaseChildren(false);
    DestroyObject(t);
    return false;
  }
  return true;
}

void SequenceEditor::SetMachineDefinition(const char* name) {
  if (mMachine != nullptr) mMachine->SetMachineDefinition(name);
}
void SequenceEditor::SetMachineDefinition(const MachineDefinition* d) {
  if (mMachine != nullptr) mMachine->SetMachineDefinition(d);
}
const char* SequenceEditor::GetMachineDefinitionName() const {
  return mMachine != nullptr ? mMachine->GetMachineDefinitionName() : nullptr;
}
bool SequenceEditor::IsMachineDefinitionAttached() const {
  return mMachine != nullptr && mMachine->IsMachineDefinitionAttached();
}
bool SequenceEditor::Update(const Input& input) { return mMachine != nullptr && mMachine->Update(input); }
void SequenceEditor::Reset() {
  if (mMachine == nullptr) return;
  mMachine->Reset();
  if (ZembaHistory* h = ZembaHistory::Peek()) h->ResetFilters(GetControllerId());
}
void SequenceEditor::ResetSequences() {
  if (mMachine != nullptr) mMachine->ResetSequences();
}
void SequenceEditor::ResolveToDefinition() {
  if (mMachine != nullptr) mMachine->ResolveToDefinition();
}
int SequenceEditor::GetControllerId() const { return mMachine != nullptr ? mMachine->GetControllerId() : -1; }
TransitionRuntimeData* SequenceEditor::GetActiveTransitionRuntimeData() {
  return mMachine != nullptr ? mMachine->GetActiveTransitionRuntimeData() : nullptr;
}

}  // namespace Vorn::Zemba
