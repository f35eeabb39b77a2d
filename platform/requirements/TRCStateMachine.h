// The requirement state machine: one flash-memory operation at a time, run a
// step a frame from TRC_Update, ending back in Standby.
#pragma once

#include <cstdint>

#include "platform/requirements/trcUtil.h"

enum TRCStateEnum : int32_t { Save = 0, Load = 1, GetFiles = 2, Delete = 3, Standby = 4, BootCheck = 5 };
constexpr int kTRCStateCount = 6;

class TRCVisitor;

class TRCState {
 public:
  virtual ~TRCState() = default;
  virtual void Init() {}
  virtual void Update() {}
};

class StandbyState : public TRCState {
 public:
  virtual void SetError(int) {}
};

class GetFilesState : public TRCState {
 public:
  virtual void SetDone() {}
  virtual void SetError(int) {}
  virtual void SetExit() {}
  // The entries of the game's current folder, read at once; 0 after a flash
  // error, which also shows its system error.
  static int GetNumFiles();
};

class TRCStateMachine {
 public:
  static TRCStateMachine* GetSM();
  void SetState(TRCStateEnum state);
  TRCState* GetState(TRCStateEnum state) const { return mStates[state]; }
  TRCStateEnum CurrentState() const { return mCurrent; }
  void Update(int ms);

  int mFileIndex = -1;

 private:
  TRCState* mStates[kTRCStateCount] = {};
  TRCStateEnum mCurrent = Standby;
};
