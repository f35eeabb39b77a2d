// The load and delete states, and reading a save file's header alone.
#pragma once

#include <cstdint>

#include "platform/requirements/TRCStateMachine.h"

class LoadState : public TRCState {
 public:
  // Corrupt selects the dialog that offers deletion.
  enum { Success = 0, Failure = 1, Corrupt = 2 };
  // Entering the state begins at the start step, whatever an earlier run left.
  void Init() override { mStep = 0; }
  void Update() override;
  void SetError(int resultClass);
  static void SetCorrupt(const char* name);
  static const uint8_t* GetFileHeader(int file, bool* corrupt);

  static void LoadSuccessResults(int);
  static void LoadFailResults(int);
  static void LoadFailCorruptResults(int);
  static void LoadContinueResults(int);
  static void Finish(bool ok);

  int mStep = 0;
  int mBodySize = 0;
  char mFileName[4] = {};
  int32_t mLastResult = 0;
  // Written by ReadDone and polled by Update, hence volatile, as is mReceived.
  volatile int32_t mAsyncResult = 0;
  volatile int32_t mReceived = 0;
  int eLoadResults = 0;

 private:
  static void ReadDone(int32_t result, NANDCommandBlock* block);
  // Memory supplied by the game through SetDataLoad; this state fills it and never frees it.
  uint8_t* mBody = nullptr;
  // A member because the asynchronous read outlasts the Update that starts it, and a later Update
  // closes the file.
  NANDFileInfo mFile{};
  bool mOpened = false;
  bool mFailed = false;
  bool mHeaderBad = false;
  uint32_t mHeaderSum = 0;
  uint32_t mBodySum = 0;
};

class DeleteState : public TRCState {
 public:
  enum { Success = 0, Failure = 1 };
  void Init() override { mStep = 0; }
  void Update() override;
  void SetError(int resultClass);
  static void DeleteSuccessResults(int);
  static void DeleteFailResults(int);
  static void Finish(bool ok);

  int mStep = 0;
  // Handed to the asynchronous delete, so it must outlast the Update call that starts it.
  char mFileName[4] = {};
  int32_t mLastResult = 0;
  volatile int32_t mAsyncResult = 0;
  volatile int32_t mReceived = 0;
  int eDeleteResults = 0;

 private:
  static void DeleteCallback(int32_t result, NANDCommandBlock* block);
  bool mStartFailed = false;
};
