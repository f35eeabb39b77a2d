// The save file, the banner beside it and the save state.
//
// A save file (big-endian): the 128-byte summary, the header's and the body's
// checksums (MEM_crc32; the header's computed with both fields zero), the
// header size (192), the body size, the time stamp (seven 32-bit numbers), 20
// zero bytes, then the body.
//
// The new file is written whole into the temporary folder, closed and its size
// checked, and only then moved over the old one: whatever fails, and wherever
// the program is stopped, the previous save stays loadable.
#pragma once

#include <cstdint>

#include "platform/requirements/TRCStateMachine.h"

constexpr int kTRCHeaderSummary = 0x00;
constexpr int kTRCHeaderChecksum = 0x80;
constexpr int kTRCBodyChecksum = 0x84;
constexpr int kTRCHeaderSizeField = 0x88;
constexpr int kTRCBodySizeField = 0x8C;
constexpr int kTRCTimeStamp = 0x90;
// The image files hold a head of their own before the picture.
constexpr int kTRCImageFileHead = 0x40;

struct TTimeStamp {
  int32_t year, month, day, hour, minute, second, millisecond;
};

struct TFileData {
  const char* name;
  int displayBlocks;
};

uint32_t TRCReadBE32(const uint8_t* p);
void TRCWriteBE32(uint8_t* p, uint32_t v);
// MEM_crc32 of the header with both checksum fields read as zero.
uint32_t TRCHeaderChecksum(const uint8_t* header);
// "/tmp/NAME".
void TRCTempPath(char out[kTRCPathSize], const char* name);

// The system error dialog of a flash result code (file: the file concerned, or
// null).
void TRCSetSystemError(long code, const TFileData* file);
bool CheckBannerFile();

class SaveState : public TRCState {
 public:
  enum { Success = 0, Failure = 1, NoSystemBlocks = 2, NoSystemEntries = 3, NoGameBlocks = 4, NoGameEntries = 5 };
  void Init() override { mStep = 0; }
  void Update() override;
  void SetError(int resultClass);
  static void SaveBanner();

  static void SaveSuccessResults(int);
  static void SaveFailResults(int);
  static void SaveFailNoSpaceResults(int);
  static void SaveContinueResults(int);
  static void SaveConfirmResetResults(int);
  static void AutosaveDisabledResults(int);
  static void ShowAutoSaveDisabled();
  static void Finish(bool ok);

  int mStep = 0;
  int mBodySize = 0;
  char mFileName[4] = {};
  int32_t mLastResult = 0;
  volatile int32_t mAsyncResult = 0;
  volatile int32_t mReceived = 0;
  int eSaveResults = 0;

 private:
  void Start();
  void End();
  // The new file, fully written, put in the old one's place; false with the
  // code remembered when that fails.
  bool Publish();
  static void WriteDone(int32_t result, NANDCommandBlock* block);

  const uint8_t* mBody = nullptr;
  const char16_t* mTypeName = nullptr;
  NANDFileInfo mFile{};
  bool mOpened = false;
  bool mFailed = false;
  bool mShortage = false;
  uint32_t mAnswer = 0;
  int32_t mCode = 0;
  bool mHaveCode = false;
  int mDisplayBlocks = 0;
  char mTempPath[kTRCPathSize] = {};
};
