// The speech engine: event databases say which events exist and which sentences
// answer them, speech banks say where each recorded sample lies in the speech
// data; events queue per channel and, when a channel plays, one sentence is
// chosen and each of its phrases becomes one sample request to the game.
//
// Every database and bank image is checked whole when it is registered (counts,
// offsets and sizes against the image's size), so choosing and playing never
// read outside it. Both images stay the caller's and are written in place (the
// global match parameters, the cycle bits and the recent-sample rings).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Snd {

constexpr int kSpchChannels = 8;
constexpr int kSpchQueueRows = 16;
constexpr int kSpchMaxPhrases = 12;

// The packed event word: event id in the high 16 bits, database key A in bits
// 8 to 15, key B in bits 0 to 7; each argument keeps only its own bits.
uint32_t SPCH_MakeEventSpec(int keyB, int keyA, int eventId);

struct SPCHType_SampleRequestData {
  int32_t bankHandle;
  int32_t byteOffset;
  int32_t byteSize;
  uint32_t eventSpec;
  int32_t channel;
  int32_t subBankId;
  int32_t databaseId;  // the database's key A
  int32_t firstRequest;
};

enum CompressionType : int { SPCH_COMPRESSION_NONE = 0, SPCH_COMPRESSION_1 = 1, SPCH_COMPRESSION_2 = 2 };

// Filled by the game: abort message, formatted print and tick source.
struct SPCHExtVecs {
  void (*abortMessage)(const char* format, ...) = nullptr;
  int (*print)(const char* format, ...) = nullptr;
  int (*tick)() = nullptr;
};

void SPCH_SetMemCallbacks(void* (*alloc)(unsigned int), void (*free)(void*));
// 1 when started; 0 without memory hooks.
int SPCH_Init(int (*request)(SPCHType_SampleRequestData*), unsigned int gameNumber, int dataRate);
void SPCH_Deinit();
bool SPCH_Running();
SPCHExtVecs* SPCH_GetExtVecs();

// Bytes of bank table for `count` banks.
int SPCH_GetBankPtrMemSize(int count);
// `memory` (SPCH_GetBankPtrMemSize(count) bytes, pointer-aligned) becomes the bank table.
void SPCH_InitBankMem(int count, char* memory);
// The bank's handle, or -1 (table unset or full, a pair already present, or a
// header that does not check out, with a line on the print channel).
int SPCH_AddBank(char* header, size_t size);
void SPCH_FreeBank(int handle);

// 1 when registered for `channel`; a bad image is refused with a line.
int SPCH_AddEventDB(char* image, size_t size, unsigned int channel);
void SPCH_ClearMatchParmSettings(unsigned long channel);
void SPCH_GetEventDatInfo(const char* image, int* keyB, int* keyA);

int SPCH_GetSampleDataRate(int rate, int bits, CompressionType type);
void SPCH_SetPreLoadTicks(int ticks);

// Queues an event: `key`, then `count` 32-bit parameters. 1 when queued.
int SPCH_AddEventV(int key, int count, ...);
extern int (*gSPCH_AddEvent)(int key, int count, ...);

// The phrase count played, or 0.
int SPCH_Play(unsigned int channel);
void SPCH_PlayLastEvent(unsigned int channel);
// Non-zero when an event and a sentence were chosen for the channel.
int SPCH_Choose(unsigned int channel);

// What tests and the speech manager may look at.
int SPCH_QueuedCount(unsigned int channel);
uint16_t SPCHI_Rand(int range, int key);

}  // namespace Snd
