// The game's speech: loads the speech event description, the event database and
// the speech bank headers, starts the speech engine, turns a speaker's gender,
// personality and event into engine events, and streams each chosen sample out
// of the speech data archive on a stream channel of its own.
#pragma once

#include <cstdint>

#include "audio/game/AuSpeechStreams.h"

using AUDIOMODE = int;

enum AUDIOSPEECHGENDERTYPE : int { AUDIOSPEECHGENDER_MALE = 0, AUDIOSPEECHGENDER_FEMALE = 1 };
using AUDIOSPEECHPERSONALITYTYPE = int;  // 0 to 4
using AUDIOSPEECHEVENTTYPE = int;        // 0 to 7

namespace Snd {
struct SPCHType_SampleRequestData;
}  // namespace Snd
namespace Tivs {
class Block;
}

class AuSpeechManager {
 public:
  static constexpr int kMaxBanks = 10;
  struct BankRecord {
    int32_t handle = -1;
    char* header = nullptr;
    int32_t dataOffset = 0;
  };

  static AuSpeechManager* Instance();
  // The stream functions used from the next Initialize on: the engine's stream
  // channels unless changed (null: no stream, and nothing is spoken).
  static void SetStreams(AuSpeechStreams* streams);

  bool Initialize();
  void Destroy();
  void Update(int ms);
  void SetAudioMode(AUDIOMODE) {}
  void Play(AUDIOSPEECHGENDERTYPE gender, AUDIOSPEECHPERSONALITYTYPE personality, AUDIOSPEECHEVENTTYPE event);

  static int SampleRequest(Snd::SPCHType_SampleRequestData* request);
  static void* MemAlloc(unsigned size);
  static void MemFree(void* p);

  bool mInitialized = false;
  void* mStreamBuffer = nullptr;
  char* mBankTable = nullptr;
  char* mEventDescription = nullptr;
  char* mEventDatabase = nullptr;
  char* mBankHeaders = nullptr;
  Tivs::Block* mEventBlock = nullptr;

  static AuSpeechManager* mInstance;
  static int mStreamHandle;
  static int mNumBanks;
  static BankRecord mSpeechBankList[kMaxBanks];
  static AuSpeechStreams* mStreams;
};
