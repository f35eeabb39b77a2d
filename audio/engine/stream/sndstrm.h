// Stream channels: long sounds read from disc (or fed by the caller) while they
// play. A channel holds a queue of requests, takes their chunks from the chunk
// streamer, parses the "SCHl" headers and hands every "SCDl" data chunk to its
// packet player; a header of another format restarts the voices once what was
// submitted before it has played out. Levels per output channel fade on the
// variable timer, one step a tick.
#pragma once

#include <cstdint>

struct TAPSTRUCTtag;

namespace Snd {

struct SNDPLAYOPTS;

constexpr int kErrStreamBad = -8;
constexpr int kErrStreamNone = -9;
constexpr int kErrStreamNoRequest = -13;
// The table holds the options' stream count of channels (8 unless set), at most
// 16: a request id carries its channel in its low 4 bits.
constexpr int kMaxStreamChannels = 16;
constexpr int kStreamChannels = 8;  // the platform's default count
// The number of channels the table offers now.
int SNDSTRMI_tablesize();
constexpr float kAzimuthUnset = -1000000.0f;

struct SNDSTRMSTATUS {
  int requests = 0;   // in the channel's list; 0 when idle
  int head = -1;      // id of the request at its head
  int bufferedMs = -1;
};

struct SNDSTRMREQUESTSTATUS {
  int state = 3;  // 0 waiting for its header, 1 queued, 2 playing, 3 gone
  int positionMs = 0, remainingMs = 0, totalMs = 0;
};

int SNDSTRM_overhead(int requests, int packets);
int SNDSTRM_overheadtap(int requests, int packets);
// The channel index, or -9 when the table is full or the memory too small.
int SNDSTRM_create(SNDPLAYOPTS* options, int requests, int packets, void* memory, int size);
// Around a streamer the caller feeds.
int SNDSTRM_createtap(TAPSTRUCTtag* stream, SNDPLAYOPTS* options, int requests, int packets, void* memory, int size);
int SNDSTRM_destroy(int channel);
// Every channel; the engine runs it when it stops.
void SNDSTRMI_destroyall();

// Request ids; -1 when the streamer refuses the source, -13 with no record free.
int SNDSTRM_queuefile(int channel, int hold, const char* file, int offset);
// `length` 0 measures the chunks up to the end tag.
int SNDSTRM_queuemem(int channel, int hold, const void* chunks, int length);
int SNDSTRM_queuerequestid(int channel, int hold, int streamRequest);
int SNDSTRM_purge(int channel);

// Milliseconds of buffered data required before the request plays; 0 at once,
// negative until changed.
int SNDSTRM_modifyhold(int request, int hold);
int SNDSTRM_requeststatus(int request, SNDSTRMREQUESTSTATUS* status);
int SNDSTRM_status(int channel, SNDSTRMSTATUS* status);
// Output channel 0's level times 127, rounded.
int SNDSTRM_getprogvol(int channel);

int SNDSTRM_pitchmult(int channel, int multiplier);  // 4096 = 1.0, at most 0x4000
int SNDSTRM_timemult(int channel, int multiplier);   // 2048..8192
int SNDSTRM_lowpass(int channel, int value);
int SNDSTRM_highpass(int channel, int value);
int SNDSTRM_drylevel(int channel, int level);
int SNDSTRM_fxlevel(int channel, int bus, int level);  // 0..127
// outputChannel -1 for all six.
int SNDSTRM_setvol(int channel, int outputChannel, float level);
int SNDSTRM_setazimuth(int channel, int outputChannel, float degrees);
int SNDSTRM_autovol(int channel, int milliseconds, int level);
int SNDSTRM_setgreedylevel(int channel, int bytes);
struct SNDFILTERDEF;
// The filter set-up added to the channel's voices at every start (null: none).
int SNDSTRMI_setfilter(int channel, const SNDFILTERDEF* definition);

// One pass of the service: restarts, holds, chunks and fades.
void SNDSTRMI_service();

}  // namespace Snd
