// Gesture machines: one per channel, each running attempts at the sequences its
// machine definition watches and firing the callback names of those that
// complete.
#pragma once

#include <cstdint>

#include "input/gestures/serializer.h"
#include "input/gestures/transitionruntimedata.h"
#include "input/gestures/zembavector.h"

namespace Vorn::Zemba {

struct Input;
class MachineDefinition;
class SequenceDefinition;

// Lives on the stack of TickMotiles during the call, so a callback must copy what it wants to
// keep.
struct SequenceEventCallbackData {
  int32_t timestamp;
  int32_t transitionIndex;  // before the tick; 0 when the attempt had not started
  int32_t result;
};

using SequenceEventCallback = void (*)(const SequenceEventCallbackData* data, void* userData);

// One attempt at one sequence.
class TransitionMotile {
 public:
  // 2 failed, 0 wait, 1 advanced, 3 complete.
  int32_t Tick(int32_t now);
  // Calls Exit on the transition in progress, then binds the attempt to the sequence, unstarted. A
  // null sequence leaves it idle, as in the free list.
  void Reset(int channel, SequenceDefinition* sequence);

  int channel = 0;
  SequenceDefinition* sequence = nullptr;
  // Position in the sequence's transition list, or -1 before the first tick.
  int32_t index = -1;
  TransitionRuntimeData data{};
};

// What MachineManager knows of a machine. The virtual destructor lets Purge delete machines
// through this type.
class MachineBase {
 public:
  virtual ~MachineBase() = default;
  virtual void SetMachineDefinition(const char* name) = 0;
  virtual void SetMachineDefinition(const MachineDefinition* definition) = 0;
  virtual const char* GetMachineDefinitionName() const = 0;
  virtual bool IsMachineDefinitionAttached() const = 0;
  virtual bool Update(const Input& input) = 0;
  virtual void Reset() = 0;
  virtual void ResetSequences() = 0;
  virtual void ResolveToDefinition() = 0;
  virtual int GetControllerId() const = 0;
  virtual TransitionRuntimeData* GetActiveTransitionRuntimeData() = 0;
  // Does nothing by default, so a machine without sequence events need not override it.
  virtual void SetSequenceEventCallback(SequenceEventCallback, const char*, void*) {}
};

class Machine final : public MachineBase {
 public:
  // Attempts allocated in advance, not a limit: SpawnAttempts allocates more when none is free.
  static constexpr int kPooledAttempts = 32;

  explicit Machine(int channel);
  ~Machine() override;

  void SetMachineDefinition(const char* name) override;
  void SetMachineDefinition(const MachineDefinition* definition) override;
  const char* GetMachineDefinitionName() const override { return mDefinitionName; }
  bool IsMachineDefinitionAttached() const override { return mDefinition != nullptr; }
  bool Update(const Input& input) override;
  void Reset() override;
  void ResetSequences() override;
  void ResolveToDefinition() override;
  int GetControllerId() const override { return mChannel; }
  TransitionRuntimeData* GetActiveTransitionRuntimeData() override { return mActiveData; }
  void SetSequenceEventCallback(SequenceEventCallback callback, const char* name, void* userData) override;

  uint32_t GetActiveCount() const { return mActive.size(); }
  uint32_t GetFreeCount() const { return mFree.size(); }
  const TransitionMotile* GetActive(uint32_t i) const { return i < mActive.size() ? mActive[i] : nullptr; }

 private:
  void CountRestFrames();
  void SpawnAttempts();
  void UpdateCustomRestCounters();
  int TickMotiles();
  void ResetIfAtRest();
  void Fire(const SequenceDefinition* sequence);
  bool DeleteAttempt(uint32_t i);

  // Not owned. While it is null, Update only records the input.
  const MachineDefinition* mDefinition = nullptr;
  char mDefinitionName[kNameLength] = {};
  int mChannel;
  int32_t mCurrentTimestamp = 0;
  // An attempt belongs to either mFree or mActive, and the destructor frees both. Those in mFree
  // have been reset and hold no sequence.
  ZembaVector<TransitionMotile*> mFree;
  ZembaVector<TransitionMotile*> mActive;
  // Points into the completing attempt while its callbacks run, and is null otherwise.
  TransitionRuntimeData* mActiveData = nullptr;
  // Frames at rest in a row for each device, shared by the attempts that set no criterion of their
  // own.
  int mRemoteRestFrames = 0;
  int mNunchukRestFrames = 0;
  SequenceEventCallback mSequenceCallback = nullptr;
  // Has an effect only while mSequenceCallback is set.
  char mSequenceCallbackName[kNameLength] = {};
  void* mSequenceCallbackUser = nullptr;
};

class MachineManager {
 public:
  static MachineManager* GetInstance();
  static void DestroyInstance();
  // Unlike GetInstance, creates nothing: null when there is no manager.
  static MachineManager* Peek();

  void Init();
  int UpdateMachineOnChannel(int channel, const Input& input);
  int GetNewTimestamp(int channel) const;
  MachineBase* GetMachine(int channel) const;
  void ResetMachines();
  void ResolveUnresolvedMachines();
  void Purge();

 private:
  // Owned, indexed by channel; a slot is null where the machine could not be allocated.
  ZembaVector<MachineBase*> mMachines;
};

}  // namespace Vorn::Zemba
