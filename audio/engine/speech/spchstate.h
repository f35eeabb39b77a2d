// The speech engine's state, shared by its registration and queue half
// (spch.cpp) and its choice half (spchchoose.cpp). One instance, SpchState().
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/speech/spch.h"
#include "audio/engine/speech/spchdata.h"

namespace Snd::Spch {

constexpr uint32_t kRunning = 0x1789A34;
constexpr uint16_t kNoEvent = 0xFFFF;

struct BankEntry {
  int32_t handle;
  uint8_t* header;
};

struct EventDat {
  uint8_t* image = nullptr;
  size_t size = 0;
  int channel = -1;
};

// Event data: a word count, then word 0 the key and the parameters after it,
// in one block from the memory hooks.
struct EventData {
  uint32_t count;
  uint32_t* Words() { return reinterpret_cast<uint32_t*>(this) + 1; }
  const uint32_t* Words() const { return reinterpret_cast<const uint32_t*>(this) + 1; }
  // Words past the data read as 0.
  uint32_t Word(int i) const { return i >= 0 && uint32_t(i) < count ? Words()[i] : 0; }
};

struct QueueRow {
  int32_t tick = 0;
  uint16_t subTick = 0;
  bool used = false;
  int8_t channel = -1;
  const uint8_t* event = nullptr;
  EventData* data = nullptr;
};

struct PhraseChoice {
  int32_t handle = -1;
  int32_t variant = -1;
  int16_t bankIndex = -1;
  int16_t sample = -1;
};

struct EventChoice {
  const uint8_t* event = nullptr;
  const uint8_t* sentence = nullptr;
  uint8_t sentenceIndex = 0;
  bool chosen = false;
  uint8_t phrases = 0;
  EventData* data = nullptr;
  int channel = 0;
  PhraseChoice phrase[kSpchMaxPhrases];
};

struct InGame {
  uint32_t key = 0xFFFF0000u;  // id 0xFFFF: nothing played yet
  int count = 0;
};

struct RandEntry {
  uint16_t value;
  uint16_t key;
};

struct State {
  void* (*memAlloc)(unsigned int) = nullptr;
  void (*memFree)(void*) = nullptr;
  int (*request)(SPCHType_SampleRequestData*) = nullptr;
  uint32_t initialized = 0;
  SPCHExtVecs extVecs;

  BankEntry* banks = nullptr;
  int numBanks = 0;
  int bankCount = 0;
  int32_t uniqueBankHandle = 0;

  EventDat eventDats[8];

  int queued[kSpchChannels] = {};
  int lastRow[kSpchChannels] = {};
  QueueRow rows[kSpchQueueRows];
  int32_t lastTick = 0;
  uint16_t lastSubTick = 0;
  bool adding = false;
  bool playing = false;

  InGame inGame[kSpchChannels];
  EventChoice choice[kSpchChannels];

  uint32_t gameNum = 0;
  int dataRate = 0;
  int preLoadTicks = 0;

  RandEntry randArray[32];
  int randIndex = 0;
  uint32_t seed[6] = {};
};

State& SpchState();
int Tick();

// An event by key, with the database slot that holds it (-1 none).
const uint8_t* FindEvent(uint32_t key, int* slot);
EventData* NewEventData(uint32_t key, int count, const uint32_t* params);
void FreeEventData(EventData* data);
void ClearRow(int row);
void ClearChoice(int channel);

// Bank lookups: the table index, with the handle in *handle, or -1.
int BankById(uint16_t id, int32_t* handle);
int BankByIdSub(uint16_t id, uint32_t sub, int32_t* handle);
int BankByHandle(int32_t handle);

void SeedRand(uint32_t gameNumber);
// Chooses a sentence for a queue row; true when one is chosen.
bool ChooseSingleSentence(int row);
int PlayChosen(unsigned channel);

}  // namespace Snd::Spch
