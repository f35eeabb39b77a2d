// The engine's voice table: allocation with stealing by priority and age, the
// release of layered pairs, handles with serials, and the timer service that
// turns the audio thread's cadence into 100 server ticks a second.
#pragma once

#include <cstdint>

#include "audio/engine/sndclients.h"

namespace Snd {

constexpr int kErrNoVoice = -9;
constexpr int kErrBadHandle = -8;
constexpr int kMaxSoundVoices = 8;  // voices one sound may take
constexpr int kNeverStolen = 100;   // priorities above it keep their voices
constexpr int kMaxFxBuses = 8;
constexpr int kMaxEnvSegments = 32;  // segments a played timbre keeps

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
  int16_t bank = -1, patch = -1;  // the bank slot and patch a voice plays from
  uint16_t timeMultiplier = 4096;  // 4096 = 1.0
  uint8_t dryLevel = 127;
  float fxLevel[kMaxFxBuses] = {};  // sends to the effect buses, 1.0 full

  // Fades: level 1.0 is full.
  float fadeStep = 0.0f, fadeTarget = 1.0f, fadeLevel = 1.0f;
  // Envelope: level in 16.16 with 127.0 full; segments are pairs of a duration in
  // server ticks (negative holds for ever) and a level.
  int32_t envSlope = 0;
  int32_t envLevel = 127 << 16;
  int32_t envTicks = 0;
  uint8_t envCount = 0, envIndex = 0;
  const int32_t* envSegments = nullptr;
  float volume = 0.0f;
  int8_t patchVolume = 127;
  // Tables of signed bytes centred on 64, stepped once a tick; the volume curve
  // maps 0..127 to 0..127.
  const int8_t* volumeCurve = nullptr;
  const int8_t* tremolo = nullptr;
  const int8_t* vibrato = nullptr;
  uint8_t tremoloLength = 0, tremoloPos = 0, vibratoLength = 0, vibratoPos = 0;
  uint8_t modulation = 64;  // the pitch modulator's current value
  int16_t vibratoDepth = 0, pitchModDepth = 0, pitchCents = 0;
  uint16_t cachedPitch = 0;  // 4096 = 1.0, 0 = recompute
  uint16_t pitchMultiplier = 4096, finalPitch = 4096;

  // What the platform plays: the voice kind (0x200 hardware, 0x4 software
  // mixer), the codec, the sample's rate and length, the direction.
  uint16_t kind = 0;
  uint8_t codec = 7;
  uint16_t sampleRate = 32000;
  int32_t sampleCount = 0;
  uint16_t azimuth = 0;
  uint8_t noPan = 0;        // silent on the speakers
  uint8_t extraChannel = 0;  // the sixth channel of a sound
  uint16_t renderMode = 0;
  int32_t envCopy[2 * kMaxEnvSegments] = {};  // a played timbre's envelope in host order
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
  SndClientList serverClients;  // run every 100 Hz tick
  float masterVolume = 1.0f;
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

// Starts a voice's envelope at its first segment from the current level.
void SNDVOICEI_setenvelope(int voice, const int32_t* segments, int count);
int iSNDcalcpitch(int voice);
float iSNDcalcvol(int voice);

// Runs the 100 Hz server as often as keeps it at 100 ticks a second when called
// `callsPerSecond` times a second.
void SNDSYSI_timerservice(int callsPerSecond);
void SNDSYSI_100hzserver();
// Appends a client; its previous count, or -1 when all six places are taken.
int SNDSYS_add100hzclient(void (*fn)());
void SNDSYS_remove100hzclient(void (*fn)());

}  // namespace Snd
