// The event engine's stream players: a small pool of stream channels that player
// modules of kinds 1 (play once) and 2 (start, then loop a part) play, pause,
// resume, stop and steer, with their file ranges queued from the sound service.
//
// The stream channels themselves are reached through KrentStreamOps, the few
// calls of stream playback the pool needs: by default the engine's stream
// channels; tests may put stand-ins in their place.
#pragma once

#include <cstdint>

#include "audio/engine/krentmodules.h"

namespace Snd {

struct KrentStreamOps {
  // A stream in `size` bytes of `memory`: its handle, negative when none.
  int (*create)(void* memory, int size) = nullptr;
  void (*destroy)(int stream) = nullptr;
  void (*purge)(int stream) = nullptr;
  // Queues `offset` of the named file, waiting until `holdMs` of data is in; the request id.
  int (*queuefile)(int stream, const char* file, int offset, int holdMs) = nullptr;
  bool (*freerequest)(int stream) = nullptr;  // a request slot is free
  bool (*busy)(int stream) = nullptr;         // requests left or still playing
  // One of the nine inputs (numbered as the player options) on every channel.
  void (*input)(int stream, int option, int32_t value) = nullptr;
  // The current request's id with its length and position in milliseconds;
  // false before one.
  bool (*position)(int stream, int* request, int* lengthMs, int* positionMs) = nullptr;
  int overhead = 0;  // bytes a stream needs besides its buffers
};
void SNDKRENT_setstreamops(const KrentStreamOps& ops);
// The calls over the engine's stream channels (SNDSTRM_*), in place from the start.
KrentStreamOps SNDKRENT_streamchannelops();

constexpr int kStreamInputs = 9;

struct SNDKRENTSTREAMCHANNEL {
  SNDKRENTSTREAMCHANNEL* next = nullptr;  // on the active or the free list
  SNDKRENTSTREAMCHANNEL* prev = nullptr;
  int32_t handle = 0;  // channel index in the low 7 bits, a serial above
  int32_t priority = 0;
  uint32_t timestamp = 0;
  uint8_t queued = 0;
  int32_t stream = -1;
  int32_t request = -1;
  int32_t firstMs = 0;  // the first request's length, carried into the loop's position
  int32_t entry[3] = {};  // kind | priority << 8, offset, loop offset
  const char* file = nullptr;
  int32_t base = 0;
  int32_t applied[kStreamInputs] = {};
};

// Lays out `count` channels in `memory`; the buffer bytes each channel has, or a
// negative code when the memory cannot hold them.
int SNDKRENT_streaminit(void* memory, int size, int count);
void SNDKRENT_streamrestore();
void SNDKRENTI_streampurge();
// A channel for `priority`, stealing the lowest-priority, oldest active channel
// below it; -9 when none can be had.
int SNDKRENTI_streamgethandle(int priority);
SNDKRENTSTREAMCHANNEL* SNDKRENTI_streamgetchannelptr(int handle);
// The sound service's part: queues what new channels play and the loops' repeats,
// holding the module update meanwhile.
void SNDKRENTI_streamsystemtask();

int SNDKRENTI_playerplaystream(KrentDef::ModuleState* player, const int32_t* entry);
void SNDKRENTI_playerstopstream(KrentDef::ModuleState* player);
void SNDKRENTI_playerpausestream(KrentDef::ModuleState* player);
void SNDKRENTI_playerunpausestream(KrentDef::ModuleState* player);
int SNDKRENTI_playerupdatestream(KrentDef::ModuleState* player);

}  // namespace Snd
