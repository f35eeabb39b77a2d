/*
 * Runs the gesture attempts of each channel. For every input, MachineManager calls the channel's
 * Machine, whose Update records it in the history, starts attempts at the sequences of its
 * definition, ticks them, and drops those that end or rest too long. An attempt is a
 * TransitionMotile that enters, runs and leaves the transitions of one sequence in turn. Attempts
 * move between a free and an active list, and a completed one fires its callbacks before it goes
 * back. A machine set up before its definition exists gets it later through
 * ResolveUnresolvedMachines.
 */
#include "input/gestures/machine.h"

#include <cstring>

#include "input/gestures/callbacks.h"
#include "input/gestures/definitions.h"
#include "input/gestures/platform.h"
#include "input/gestures/transitions.h"
#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {

MachineManager* sMachineManager = nullptr;

constexpr const char* kDefaultMachine = "DEFAULT_MACHINE";

}  // namespace

// ---- TransitionMotile ---------------------------------------------------

void TransitionMotile::Reset(int c, SequenceDefinition* s) {
  // The transition in progress gets its Exit while the old channel, index and data still stand, so
  // this must precede the assignments below.
  if (sequence != nullptr && index >= 0) {
    if (TransitionDefinition* t = sequence->GetTransition(index)) t->Exit(channel, &data);
  }
  channel = c;
  sequence = s;
  // -1 marks an attempt that has not started; Tick enters the first transition when it sees it.
  index = -1;
  data.Clear();
}

int32_t TransitionMotile::Tick(int32_t now) {
  if (sequence == nullptr || sequence->GetTransitionCount() == 0) return RESULT_FAILED;
  TransitionDefinition* t;
  if (index == -1) {
    index = 0;
    // The clocks start at the first tick, not when the attempt was taken from the pool.
    data.sequenceStartTime = now;
    data.transitionEntryTime = now;
    t = sequence->GetTransition(0);
    if (t == nullptr) return RESULT_FAILED;
    t->Enter(channel, &data);
  } else {
    t = sequence->GetTransition(index);
    if (t == nullptr) return RESULT_FAILED;
  }
  data.currentTime = now;
  const int32_t result = t->Run(channel, &data);
  if (result == RESULT_PASSED || result == RESULT_FAILED) t->Exit(channel, &data);
  if (result != RESULT_PASSED) return result;
  // A transition's descendants follow it in the sequence's list and are run by it, so the step
  // jumps over them. From index 2 with 3 descendants, next is 6; in a sequence of 6 transitions
  // that is the end, and the attempt is complete. The sum is made in 64 bits so that it cannot
  // overflow.
  const int64_t next = int64_t(index) + t->GetNumberOfTotalDescendants() + 1;
  if (next >= int64_t(sequence->GetTransitionCount())) return RESULT_COMPLETE;
  index = int32_t(next);
  TransitionDefinition* entered = sequence->GetTransition(index);
  if (entered == nullptr) return RESULT_FAILED;
  // The next transition is entered now but first run by the next Tick, which TickMotiles makes in
  // the same frame because the result is RESULT_PASSED.
  data.transitionEntryTime = now;
  entered->Enter(channel, &data);
  data.currentType = entered->GetRunTimeType();
  data.currentDevice = entered->GetDevice();
  data.currentEnteredTime = now;
  return RESULT_PASSED;
}

// ---- Machine --------------------------------------------------------------

Machine::Machine(int channel) : mChannel(channel) {
  mFree.SetKeepCapacity(true);
  mActive.SetKeepCapacity(true);
  // Both lists reserve the whole pool, since any pooled attempt may sit in either.
  mFree.Reserve(kPooledAttempts);
  mActive.Reserve(kPooledAttempts);
  for (int i = 0; i < kPooledAttempts; ++i) {
    TransitionMotile* m = ZembaNew<TransitionMotile>();
    if (m == nullptr) break;
    m->channel = channel;
    // An attempt that is in neither list would have no owner, so it is freed at once. A short pool
    // still works: SpawnAttempts allocates when the free list is empty.
    if (!mFree.push_back(m)) {
      ZembaDelete(m);
      break;
    }
  }
}

Machine::~Machine() {
  // Active attempts are reset first so that their current transition gets its Exit; those in the
  // free list hold no sequence.
  for (TransitionMotile* m : mActive) {
    m->Reset(mChannel, nullptr);
    ZembaDelete(m);
  }
  for (TransitionMotile* m : mFree) ZembaDelete(m);
}

void Machine::SetMachineDefinition(const char* name) {
  CopyName(mDefinitionName, name);
  ResolveToDefinition();
}

void Machine::SetMachineDefinition(const MachineDefinition* definition) {
  mDefinition = definition;
  // The name is stored along with the pointer so that a later ResolveToDefinition can find the
  // same definition again.
  CopyName(mDefinitionName, definition != nullptr ? definition->name : "");
}

// Looks the stored name up afresh. Without a match or a manager the machine is detached, and
// Update then records input but runs no attempts.
void Machine::ResolveToDefinition() {
  MachineDefinitionManager* m = MachineDefinitionManager::Peek();
  mDefinition = mDefinitionName[0] != '\0' && m != nullptr ? m->FindByName(mDefinitionName) : nullptr;
}

// A null name keeps the one stored before, while the callback and its user data are replaced. A
// callback also narrows the machine to the named sequence, one attempt at a time; see
// SpawnAttempts.
void Machine::SetSequenceEventCallback(SequenceEventCallback callback, const char* name, void* userData) {
  mSequenceCallback = callback;
  if (name != nullptr) CopyName(mSequenceCallbackName, name);
  mSequenceCallbackUser = userData;
}

void Machine::Reset() {
  mCurrentTimestamp = 0;
  if (ZembaHistory* h = ZembaHistory::Peek()) h->ResetFilters(mChannel);
  ResetSequences();
}

void Machine::ResetSequences() {
  while (!mActive.empty()) DeleteAttempt(mActive.size() - 1);
}

// After a deletion, index i names another attempt or the end of the list, so a loop that deletes
// must not advance i.
bool Machine::DeleteAttempt(uint32_t i) {
  if (i >= mActive.size()) return false;
  TransitionMotile* m = mActive[i];
  m->Reset(mChannel, nullptr);
  mActive.erase(i);
  // An attempt the free list has no room for is let go instead.
  if (!mFree.push_back(m)) ZembaDelete(m);
  return true;
}

// The order matters: the rest counts come first because the custom counters copy them, and
// attempts are spawned before those counters so that new ones have them at their first tick. False
// means that the history gave no record, and then no attempt moves.
bool Machine::Update(const Input& input) {
  mCurrentTimestamp = input.timestamp;
  ZembaHistory* h = ZembaHistory::Peek();
  ZembaOutput* newest = h != nullptr ? h->NewEntry(mChannel, input) : nullptr;
  if (newest == nullptr) return false;
  if (mDefinition != nullptr) {
    CountRestFrames();
    SpawnAttempts();
    UpdateCustomRestCounters();
    // A negative count means that some tick gave an unknown result; all attempts of the machine
    // are dropped, not just that one.
    if (TickMotiles() < 0) ResetSequences();
    ResetIfAtRest();
  }
  newest->processed = true;
  if (mDefinition != nullptr && mDefinition->frameCallback != nullptr)
    mDefinition->frameCallback(newest, mDefinition->frameUserData);
  return true;
}

// Counts frames at rest in a row: rest, rest, movement, rest gives 1, 2, 0, 1. A missing record
// counts as movement.
void Machine::CountRestFrames() {
  const ZembaOutput* r = ZembaHistory::Peek()->GetHistoryOutput(mChannel, 0);
  mRemoteRestFrames = r != nullptr && r->remote.acc.atRest ? mRemoteRestFrames + 1 : 0;
  mNunchukRestFrames = r != nullptr && r->nunchuk.acc.atRest ? mNunchukRestFrames + 1 : 0;
}

// Keeps one attempt waiting at the first transition of each sequence, so that a gesture can begin
// on any frame while older attempts are further along.
void Machine::SpawnAttempts() {
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::Peek();
  if (sequences == nullptr) return;
  for (const MachineDefinition::SequenceEntry& e : mDefinition->entries) {
    SequenceDefinition* s = sequences->FindByName(e.sequenceName);
    if (s == nullptr || s->GetTransitionCount() == 0) continue;
    if (mSequenceCallback != nullptr && (!SameName(s->name, mSequenceCallbackName) || !mActive.empty())) continue;
    // An attempt started this frame (still before its first tick) also waits at
    // the first transition, so a sequence named by several entries gets one.
    bool waiting = false;
    for (const TransitionMotile* m : mActive)
      if (m->sequence == s && m->index <= 0) waiting = true;
    if (waiting) continue;
    TransitionMotile* m = nullptr;
    if (!mFree.empty()) {
      m = mFree.back();
      mFree.pop_back();
    } else {
      m = ZembaNew<TransitionMotile>();
    }
    // No memory for another attempt: this sequence waits for a free one.
    if (m == nullptr) continue;
    if (!mActive.push_back(m)) {
      if (!mFree.push_back(m)) ZembaDelete(m);
      continue;
    }
    // An attempt from the pool holds no sequence, so this Reset only sets its fields and calls no
    // Exit.
    m->Reset(mChannel, s);
  }
}

void Machine::UpdateCustomRestCounters() {
  const ZembaOutput* r = ZembaHistory::Peek()->GetHistoryOutput(mChannel, 0);
  for (TransitionMotile* m : mActive) {
    for (int d = 0; d < 2; ++d) {
      TransitionRuntimeData::RestCriteria& c = m->data.rest[d];
      // A device with its own criterion counts frames in a row below its threshold: at 0.2,
      // magnitudes of 0.1, 0.15 and 0.3 give 1, 2, 0.
      if (c.on) {
        const AccelerometerOutput* acc = r == nullptr ? nullptr : (d == 0 ? &r->remote.acc : &r->nunchuk.acc);
        c.frameCounter = acc != nullptr && acc->gestureNoGravity.Magnitude() < c.threshold ? c.frameCounter + 1 : 0;
      } else {
        // Otherwise the machine's count is taken, which may include frames from before the attempt
        // began.
        c.frameCounter = d == 0 ? mRemoteRestFrames : mNunchukRestFrames;
        c.requiredFrames = 0;
      }
    }
  }
}

// Several entries may name one sequence with different callbacks. The search resumes after each
// hit, so entries 0 and 3 both fire, and a negative index ends it.
void Machine::Fire(const SequenceDefinition* sequence) {
  CallbackManager* callbacks = CallbackManager::GetInstance();
  if (callbacks == nullptr) return;
  for (int i = mDefinition->FindNextSequenceByName(sequence->name, -1); i >= 0;
       i = mDefinition->FindNextSequenceByName(sequence->name, i))
    callbacks->CallCallback(mChannel, mDefinition->entries[uint32_t(i)].callbackName);
}

// Returns how many attempts completed, or -1 after an unknown result. The inner loop ticks an
// attempt again as long as it passes, so one frame can carry it through several transitions.
int Machine::TickMotiles() {
  int fired = 0;
  bool ok = true;
  for (uint32_t i = 0; i < mActive.size();) {
    TransitionMotile* m = mActive[i];
    bool deleted = false;
    for (;;) {
      // Tick may move the index, so the old one is kept to tell the event callback which
      // transition gave the result.
      const int32_t before = m->index;
      int32_t result = m->Tick(mCurrentTimestamp);
      if (mSequenceCallback != nullptr && m->sequence != nullptr && SameName(m->sequence->name, mSequenceCallbackName)) {
        const SequenceEventCallbackData event{mCurrentTimestamp, before < 0 ? 0 : before, result};
        mSequenceCallback(&event, mSequenceCallbackUser);
      }
      if (result == RESULT_COMPLETE) {
        // Set only around Fire, so that a gesture callback can read the completing attempt's data
        // through GetActiveTransitionRuntimeData before DeleteAttempt clears it.
        mActiveData = &m->data;
        Fire(m->sequence);
        mActiveData = nullptr;
        ++fired;
      } else if (result < RESULT_WAIT || result > RESULT_COMPLETE) {
        result = RESULT_FAILED;
        ok = false;
      }
      if (result == RESULT_WAIT || result == RESULT_PASSED) {
        // Of two attempts at one sequence that are both past the first transition, the later in
        // the list gives way. With attempt 0 at index 2, attempt 1 fails when it moves from 0 to
        // 1.
        for (uint32_t j = 0; j < i; ++j) {
          if (mActive[j]->sequence == m->sequence && mActive[j]->index != 0 && m->index != 0) {
            result = RESULT_FAILED;
            break;
          }
        }
      }
      if (result == RESULT_FAILED || result == RESULT_COMPLETE) {
        DeleteAttempt(i);
        deleted = true;
        break;
      }
      if (result != RESULT_PASSED) break;
    }
    if (!deleted) ++i;
  }
  return ok ? fired : -1;
}

// Drops an attempt once both devices have rested for more frames in a row than its resetDelay:
// with a delay of 5 it lasts five such frames and goes on the sixth.
void Machine::ResetIfAtRest() {
  for (uint32_t i = 0; i < mActive.size();) {
    TransitionMotile* m = mActive[i];
    const bool resting = m->data.IsAccelerometerAtRest(DEVICE_REMOTE) && m->data.IsAccelerometerAtRest(DEVICE_NUNCHUK);
    m->data.bothAtRestFrames = resting ? m->data.bothAtRestFrames + 1 : 0;
    if (m->data.bothAtRestFrames > m->data.resetDelay) DeleteAttempt(i);
    else ++i;
  }
}

// ---- MachineManager -------------------------------------------------------

MachineManager* MachineManager::GetInstance() {
  // Null when the platform has no memory; the next call then tries again.
  if (sMachineManager == nullptr) sMachineManager = ZembaNew<MachineManager>();
  return sMachineManager;
}

void MachineManager::DestroyInstance() {
  // The list holds bare pointers, so the machines must be purged before the manager goes.
  if (sMachineManager != nullptr) sMachineManager->Purge();
  ZembaDelete(sMachineManager);
  sMachineManager = nullptr;
}

MachineManager* MachineManager::Peek() { return sMachineManager; }

void MachineManager::Init() {
  Purge();
  // One null slot per channel keeps index and channel equal even when a machine cannot be
  // allocated.
  if (!mMachines.Grow(kNumChannels, nullptr)) return;
  MachineDefinitionManager* defs = MachineDefinitionManager::Peek();
  const MachineDefinition* first = defs != nullptr ? defs->GetDefinition(0) : nullptr;
  for (int c = 0; c < kNumChannels; ++c) {
    Machine* m = ZembaNew<Machine>(c);
    mMachines[uint32_t(c)] = m;
    if (m == nullptr) continue;
    if (first != nullptr) m->SetMachineDefinition(first);
    else m->SetMachineDefinition(kDefaultMachine);
  }
}

// Null for a channel out of range, before Init, or without a machine. The sign is tested before
// the cast, which would turn -1 into a huge index.
MachineBase* MachineManager::GetMachine(int channel) const {
  return channel >= 0 && uint32_t(channel) < mMachines.size() ? mMachines[uint32_t(channel)] : nullptr;
}

int MachineManager::UpdateMachineOnChannel(int channel, const Input& input) {
  MachineBase* m = GetMachine(channel);
  return m != nullptr && m->Update(input) ? 1 : 0;
}

int MachineManager::GetNewTimestamp(int channel) const {
  const MachineBase* m = GetMachine(channel);
  const ZembaHistory* h = ZembaHistory::Peek();
  return m != nullptr && h != nullptr ? h->GetNewTimestamp(m->GetControllerId()) : 0;
}

void MachineManager::ResetMachines() {
  for (MachineBase* m : mMachines)
    if (m != nullptr) m->Reset();
}

// Attached machines are looked up again too, so one whose definition is no longer found ends up
// with null instead of an old pointer.
void MachineManager::ResolveUnresolvedMachines() {
  for (MachineBase* m : mMachines)
    if (m != nullptr) m->ResolveToDefinition();
}

void MachineManager::Purge() {
  for (MachineBase* m : mMachines) ZembaDelete(m);
  mMachines.clear();
}

}  // namespace Vorn::Zemba
