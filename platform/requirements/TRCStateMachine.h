// The requirement state machine: one flash-memory operation at a time, run a
// step a frame from TRC_Update, ending back in Standby.
#pragma once

#include <cstdint>

#include "platform/requirements/trcUtil.h"

enum TRCStateEnum : int32_t {
  TRC_STATE_SAVE = 0,
  TRC_STATE_LOAD = 1,
  TRC_STATE_GETFILES = 2,
  TRC_STATE_DELETE = 3,
  TRC_STATE_STANDBY = 4,
  TRC_STATE_BOOTCHECK = 5,
};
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
  TRCStateEnum mCurrent = TRC_STATE_STANDBY;
};
