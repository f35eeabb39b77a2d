// The engine's voice table: allocation with stealing by priority and age, the
// release of layered pairs, handles with serials, and the timer service that
// turns the audio thread's cadence into 100 server ticks a second.
#pragma once

#include <cstdint>

namespace Snd {

constexpr int kErrNoVoice = -9;
constexpr int kErrBadHandle = -8;
constexpr int kMaxSoundVoices = 8;  // voices one sound may take
constexpr int kNeverStolen = 100;   // priorities above it keep their voices

enum : uint8_t { kVoiceFree = 0, kVoicePlaying = 1, kVoiceKept = 2 };

struct CHANPUB {
  int32_t handle = -1;  // voice index in the low 8 bits, serial above; -1 on members
  int16_t members[kMaxSoundVoices] = {};
  uint8_t memberCount = 0;
  uint8_t groupKey = 0;  // shared by the sounds one layered patch started
  uint8_t owner = 0;     // the group's last sound
  int16_t masterIndex = -1;
  uint8_t priority = 0;
  uint32_t timestamp = 0;  // tick of the last allocation or release
  uint8_t state = kVoiceFree;
};

// The voice table and the engine clock.
struct SndVoices {
  CHANPUB* voices = nullptr;
  int count = 0;
  uint32_t ticks = 0;  // 100 Hz
  int32_t serial = 0;
  bool stealEqualPriority = true;
  int timerRate = 0;
  uint32_t timerCalls = 0;
  void (*serverClients[6])() = {};
  int serverClientCount = 0;
};
SndVoices& sndvoices();

// Builds the table from the engine heap; false when it does not fit.
bool SNDVOICEI_init(int count);
void SNDVOICEI_restore();
// The master voice's index, or -9 when too few voices can be found or taken.
int SNDVOICEI_alloc(int count, int priority, int* handle, int first, int end);
void SNDVOICEI_free(int voice);
// The voice of a live handle, else -8.
int SNDVOICEI_get(int handle);
// Frees every voice of the sound that holds `voice`.
void SNDVOICEI_stopsound(int voice);
int SNDover(int handle);

// Runs the 100 Hz server as often as keeps it at 100 ticks a second when called
// `callsPerSecond` times a second.
void SNDSYSI_timerservice(int callsPerSecond);
void SNDSYSI_100hzserver();
// Appends a client; its previous count, or -1 when all six places are taken.
int SNDSYS_add100hzclient(void (*fn)());
void SNDSYS_remove100hzclient(void (*fn)());

}  // namespace Snd
