// The start-up space check: whether all of the game's save files would fit,
// whether an options file exists, and (when asked) whether to turn autosave on.
#pragma once

#include <cstdint>

#include "platform/requirements/TRCStateMachine.h"

class BootCheckState : public TRCState {
 public:
  void Init() override {
    mStep = 0;
    mOptionsFound = false;
  }
  void Update() override;
  virtual void Accept(TRCVisitor*) {}
  virtual void SetDone() {}
  virtual void SetError(int resultClass);
  virtual void SetExit() {}
  static void BootCheckResults(int r);
  static void AutosaveAskResults(int r);
  static void AutosaveWarnResults(int r);
  static bool IsOptions(const char* name);
  // The number of a three-character name, else -1.
  static int ConvertFileNameToHandle(const char* name);

  int mStep = 0;
  uint32_t mDirEntries = 0;
  bool mOptionsFound = false;

  static int sTotalBlocks;
  static int32_t sLastResult;
  static uint32_t sAnswer;
  static int eBootCheckResults;
  static volatile int32_t sListReceived;
  static volatile int32_t sListResult;

 private:
  static void ListDone(int32_t result, NANDCommandBlock*);
  int BlocksOfType(int type) const;
  void AppendTypeLines(char16_t* out, int capacity) const;
  uint32_t mListed = 0;
};

// Steps past a name of the listing and its terminator; null at the end of
// the listing (end of the buffer, or a name that runs into it).
const char* GetNextNANDFileName(const char* name, const char* end);
