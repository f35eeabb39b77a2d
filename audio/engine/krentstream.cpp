/*
 * Plays streamed sounds for player modules from a fixed pool of channels, each with its own stream
 * placed in the memory given at init. A play call claims a channel and only notes what to play;
 * the system task later queues the file ranges, and keeps queueing the loop range for kind 2. The
 * player's update sends changed inputs, reports position and remaining time, and frees the channel
 * once its stream has no requests left. Init has to come first, since it builds the pool, fills
 * the player tables and registers the task.
 */
#include "audio/engine/krentstream.h"

#include <algorithm>
#include <limits>
#include <new>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentinstance.h"
#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/stream/sndstrm.h"

namespace Snd {
namespace {

using KrentDef::ModuleState;
using Channel = SNDKRENTSTREAMCHANNEL;

// Indexed by option number. Init also copies these into each channel's applied values, so an input
// still at its default is not sent to a new stream.
constexpr int32_t kDefaults[kStreamInputs] = {4096, 4096, 32767, 0, 0, 0, 65535, 0, 32767};
constexpr int kLoopHoldMs = 1000;
constexpr int kChannelRequests = 3;
constexpr int kChannelPackets = 45;

// The pool's calls over the engine's stream channels.
int StreamCreate(void* memory, int size) {
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  // Matches the default of 0 for option 5, which Apply takes as already set.
  o.effectSend = 0;
  return SNDSTRM_create(&o, kChannelRequests, kChannelPackets, memory, size);
}
void StreamDestroy(int stream) { SNDSTRM_destroy(stream); }
void StreamPurge(int stream) {
  SNDSTRM_purge(stream);
  for (int bus = 0; bus < kMaxFxBuses; ++bus) SNDSTRM_fxlevel(stream, bus, 0);
}
int StreamQueueFile(int stream, const char* file, int offset, int holdMs) {
  return SNDSTRM_queuefile(stream, holdMs, file, offset);
}
// A failed status query counts as no requests, so the stream reads as idle.
int StreamRequests(int stream) {
  SNDSTRMSTATUS st;
  return SNDSTRM_status(stream, &st) == 0 ? st.requests : 0;
}
bool StreamFreeRequest(int stream) { return StreamRequests(stream) < kChannelRequests; }
bool StreamBusy(int stream) { return StreamRequests(stream) > 0; }
void StreamInput(int stream, int option, int32_t v) {
  switch (option) {
    case 0: SNDSTRM_pitchmult(stream, v); break;
    case 1: SNDSTRM_timemult(stream, v); break;
    case 2: SNDSTRM_setvol(stream, -1, float(v) / 32767.0f); break;
    // A full turn is 65536, so 16384 is 90 degrees; the mask turns -16384 into 49152, which is
    // 270.
    case 3: SNDSTRM_setazimuth(stream, -1, float(v & 0xffff) * (360.0f / 65536.0f)); break;
    case 5: SNDSTRM_fxlevel(stream, 0, v >> 8); break;
    case 6: SNDSTRM_lowpass(stream, v); break;
    case 7: SNDSTRM_highpass(stream, v); break;
    case 8: SNDSTRM_drylevel(stream, v >> 8); break;
    default: break;
  }
}
// Reports on the request at the head of the stream. On false the three outputs are left untouched.
bool StreamPosition(int stream, int* request, int* lengthMs, int* positionMs) {
  SNDSTRMSTATUS st;
  if (SNDSTRM_status(stream, &st) != 0 || st.head < 0) return false;
  SNDSTRMREQUESTSTATUS rs;
  if (SNDSTRM_requeststatus(st.head, &rs) != 0 || rs.state == 3) return false;
  *request = st.head;
  *lengthMs = rs.totalMs;
  *positionMs = rs.positionMs;
  return true;
}

// The links sit inside the channel itself, so a channel can be on only one list at a time.
struct List {
  Channel* head = nullptr;
  void Push(Channel* c) {
    c->prev = nullptr;
    c->next = head;
    if (head) head->prev = c;
    head = c;
  }
  void Remove(Channel* c) {
    if (c->prev) c->prev->next = c->next;
    else if (head == c) head = c->next;
    if (c->next) c->next->prev = c->prev;
    c->next = c->prev = nullptr;
  }
};

struct SndKrentStreams {
  Channel* channels = nullptr;
  int count = 0;
  List active, free;
  KrentStreamOps ops;
};
SndKrentStreams& pool() {
  static SndKrentStreams p{nullptr, 0, {}, {}, SNDKRENT_streamchannelops()};
  return p;
}

// The purge also clears the stream's effect sends, so the last applied send is 0.
void Purge(Channel* c) {
  if (pool().ops.purge && c->stream >= 0) pool().ops.purge(c->stream);
  // Otherwise Apply would skip the next send if it equalled the one before the purge.
  c->applied[5] = 0;
}

// Inputs clipped as the stream calls take them.
int32_t Clip(int option, int32_t v) {
  switch (option) {
    case 0: case 6: case 7: return std::clamp(v, 0, 65535);
    case 1: return std::clamp(v, 2048, 8192);
    case 2: case 5: case 8: return std::clamp(v, 0, 32767);
    default: return v;
  }
}

// Compares and stores the value before clipping, so 70000 followed by 80000 sends 65535 twice. The
// value is stored even when the channel has no stream.
void Apply(Channel* c, int option, int32_t value) {
  if (c->applied[option] == value) return;
  c->applied[option] = value;
  if (pool().ops.input && c->stream >= 0) pool().ops.input(c->stream, option, Clip(option, value));
}

// The player's option inputs over the defaults.
void Collect(ModuleState* s, int32_t* values) {
  std::copy(kDefaults, kDefaults + kStreamInputs, values);
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  if (!l.valid) return;
  for (int i = 0; i < l.optionCount; ++i) {
    const int at = l.options + 3 * i;
    const int n = s->Get(at) & 0xff;
    if (n < kStreamInputs) values[n] = s->Get(at + 2);
  }
}

// Null for an invalid layout or a handle whose channel has since been claimed by another sound.
Channel* ChannelOf(const ModuleState* s) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  return l.valid ? SNDKRENTI_streamgetchannelptr(s->Get(l.fixed + KrentDef::kPlayerHandle)) : nullptr;
}

// The handle is left as it is and still resolves until the channel is claimed again.
void Release(Channel* c) {
  Purge(c);
  pool().active.Remove(c);
  pool().free.Push(c);
}

// Takes the remaining time first, but the record holds the position first.
void SetPosition(ModuleState* s, int32_t remaining, int32_t position) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  if (!l.valid || l.position < 0) return;
  s->Set(l.position, position);
  s->Set(l.position + 1, remaining);
}

}  // namespace

// Streams are destroyed through the ops in place at that moment, so a new set belongs before init,
// not between init and restore.
void SNDKRENT_setstreamops(const KrentStreamOps& ops) { pool().ops = ops; }

KrentStreamOps SNDKRENT_streamchannelops() {
  KrentStreamOps ops;
  ops.create = StreamCreate;
  ops.destroy = StreamDestroy;
  ops.purge = StreamPurge;
  ops.queuefile = StreamQueueFile;
  ops.freerequest = StreamFreeRequest;
  ops.busy = StreamBusy;
  ops.input = StreamInput;
  ops.position = StreamPosition;
  ops.overhead = SNDSTRM_overhead(kChannelRequests, kChannelPackets);
  return ops;
}

// Lays the channel records at the start of the memory and splits the rest evenly among the
// streams. Returns the bytes each stream has beyond its overhead, or kErrNoVoice for arguments it
// refuses; an earlier pool is torn down in either case.
int SNDKRENT_streaminit(void* memory, int size, int count) {
  SNDKRENT_streamrestore();
  const int64_t records = int64_t(count) * int64_t(sizeof(Channel));
  // A handle has seven bits for the channel index, hence the limit of 128.
  if (memory == nullptr || count <= 0 || count > 128 || records >= size) return kErrNoVoice;
  SndCriticalScope critical;
  SndKrentStreams& p = pool();
  p.channels = static_cast<Channel*>(memory);
  p.count = count;
  p.active = p.free = List{};
  auto* bytes = static_cast<uint8_t*>(memory) + records;
  // Rounded down to a multiple of four: 100010 bytes over 4 channels give 25002, then 25000 each.
  const int share = int((size - records) / count) & ~3;
  for (int i = 0; i < count; ++i) {
    Channel* c = new (&p.channels[i]) Channel;
    c->handle = i;
    std::copy(kDefaults, kDefaults + kStreamInputs, c->applied);
    // A channel whose stream could not be made stays in the pool with a negative stream, which is
    // why the stream calls are guarded by a test for it.
    c->stream = p.ops.create ? p.ops.create(bytes + int64_t(i) * share, share) : -1;
  }
  for (int i = count - 1; i >= 0; --i) p.free.Push(&p.channels[i]);  // channel 0 first
  // Entries 1 and 2 of the player tables: play once, and start then loop.
  for (int kind = 1; kind <= 2; ++kind) {
    SNDKRENTplayerplayfn[kind] = SNDKRENTI_playerplaystream;
    SNDKRENTplayerstopfn[kind] = SNDKRENTI_playerstopstream;
    SNDKRENTplayerpausefn[kind] = SNDKRENTI_playerpausestream;
    SNDKRENTplayerunpausefn[kind] = SNDKRENTI_playerunpausestream;
    SNDKRENTplayerupdatefn[kind] = SNDKRENTI_playerupdatestream;
  }
  iSNDserveraddclient(SNDKRENTI_streamsystemtask);
  return share - p.ops.overhead;
}

// Does nothing without a pool, so it may be called twice. The task is removed before the streams
// it works on are destroyed, and the memory stays with the caller.
void SNDKRENT_streamrestore() {
  SndCriticalScope critical;
  SndKrentStreams& p = pool();
  if (p.channels == nullptr) return;
  iSNDserverremoveclient(SNDKRENTI_streamsystemtask);
  for (int i = 0; i < p.count; ++i)
    if (p.ops.destroy && p.channels[i].stream >= 0) p.ops.destroy(p.channels[i].stream);
  for (int kind = 1; kind <= 2; ++kind) {
    SNDKRENTplayerplayfn[kind] = nullptr;
    SNDKRENTplayerstopfn[kind] = nullptr;
    SNDKRENTplayerpausefn[kind] = nullptr;
    SNDKRENTplayerunpausefn[kind] = nullptr;
    SNDKRENTplayerupdatefn[kind] = nullptr;
  }
  p.channels = nullptr;
  p.count = 0;
  p.active = p.free = List{};
}

// Leaves the lists alone; a playing channel is freed when its player's update finds the stream
// idle.
void SNDKRENTI_streampurge() {
  SndCriticalScope critical;
  for (int i = 0; i < pool().count; ++i) Purge(&pool().channels[i]);
}

// Takes a free channel if there is one, else takes over an active one of strictly lower priority.
// The caller gets the new handle, or kErrNoVoice when neither exists.
int SNDKRENTI_streamgethandle(int priority) {
  SndCriticalScope critical;
  SndKrentStreams& p = pool();
  Channel* c = p.free.head;
  if (c != nullptr) {
    p.free.Remove(c);
    p.active.Push(c);
  } else {
    // Picks the lowest priority and, among equals, the oldest. With actives at 10, 20 and 10, a
    // request at 15 gets the older of the two 10s, while a request at 10 gets nothing.
    for (Channel* a = p.active.head; a != nullptr; a = a->next)
      if (a->priority < priority &&
          (c == nullptr || a->priority < c->priority ||
           (a->priority == c->priority && int32_t(a->timestamp - c->timestamp) < 0)))
        c = a;
    if (c == nullptr) return kErrNoVoice;
    Purge(c);
  }
  // Adding 128 keeps the index in the low seven bits and changes the rest: channel 5 goes from 5
  // to 133 to 261. The previous owner's handle no longer resolves, so its next update returns 0.
  // The mask keeps the handle from turning negative.
  c->handle = int32_t((uint32_t(c->handle) + 128) & 0x3fffffffu);
  c->timestamp = sndvoices().ticks;
  c->priority = priority;
  return c->handle;
}

SNDKRENTSTREAMCHANNEL* SNDKRENTI_streamgetchannelptr(int handle) {
  SndKrentStreams& p = pool();
  const int index = handle & 0x7f;
  // Comparing the whole handle, not just the index, is what rejects one from an earlier use of the
  // channel.
  if (handle < 0 || index >= p.count || p.channels[index].handle != handle) return nullptr;
  return &p.channels[index];
}

int SNDKRENTI_playerplaystream(ModuleState* s, const int32_t* entry) {
  // The entry's first word holds the kind in its low byte and the priority in the next: 0x6402 is
  // kind 2 at priority 100.
  const int handle = SNDKRENTI_streamgethandle((entry[0] >> 8) & 0xff);
  if (handle < 0) return handle;
  Channel* c = SNDKRENTI_streamgetchannelptr(handle);
  Purge(c);
  // Zero asks the system task to queue the first range, and counts as busy until it has.
  c->queued = 0;
  c->request = -1;
  c->firstMs = 0;
  std::copy(entry, entry + 3, c->entry);
  c->file = KrentDef::InstanceBankName(s->instance, &c->base);
  int32_t values[kStreamInputs];
  Collect(s, values);
  for (int i = 0; i < kStreamInputs; ++i) Apply(c, i, values[i]);
  // The length is unknown until the stream reports one, so the remaining time starts at the
  // largest value.
  SetPosition(s, std::numeric_limits<int32_t>::max(), 0);
  return handle;
}

void SNDKRENTI_playerstopstream(ModuleState* s) {
  Channel* c = ChannelOf(s);
  if (c == nullptr) return;
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  // Puts the player's pitch and volume back, so the stream does not return to the pool with a
  // pause's zeros.
  if (s->Get(l.fixed + KrentDef::kPlayerState) == 2 || c->applied[2] == 0) SNDKRENTI_playerunpausestream(s);
  Release(c);
}

void SNDKRENTI_playerpausestream(ModuleState* s) {
  Channel* c = ChannelOf(s);
  if (c == nullptr) return;
  // Going through Apply records the zeros, so unpausing sees a difference and sends the real
  // values again.
  Apply(c, 2, 0);
  Apply(c, 0, 0);
}

void SNDKRENTI_playerunpausestream(ModuleState* s) {
  Channel* c = ChannelOf(s);
  if (c == nullptr) return;
  int32_t values[kStreamInputs];
  Collect(s, values);
  Apply(c, 0, values[0]);
  Apply(c, 2, values[2]);
}

int SNDKRENTI_playerupdatestream(ModuleState* s) {
  Channel* c = ChannelOf(s);
  if (c == nullptr) return 0;
  const KrentStreamOps& ops = pool().ops;
  // A channel still waiting for the system task has no request yet; without the first test it
  // would be freed before it started.
  const bool busy = c->queued == 0 || (ops.busy && c->stream >= 0 && ops.busy(c->stream));
  if (!busy) {
    Release(c);
    SNDKRENTI_playerresetoutputs(s);
    return 0;
  }
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  // While paused, the collected pitch and volume would overwrite the zeros set by the pause.
  if (s->Get(l.fixed + KrentDef::kPlayerState) != 2) {
    int32_t values[kStreamInputs];
    Collect(s, values);
    for (int i = 0; i < kStreamInputs; ++i) Apply(c, i, values[i]);
  }
  int request = -1, length = 0, position = 0;
  if (c->queued == 0 || !ops.position || !ops.position(c->stream, &request, &length, &position)) {
    SetPosition(s, std::numeric_limits<int32_t>::max(), 0);
    return 1;
  }
  // Only kind 2 stores its first request's id. For other kinds it stays -1, which matches no
  // request, and the position is used as reported.
  if (request == c->request) {
    c->firstMs = length;
  } else if ((c->entry[0] & 0xff) == 2) {
    // A loop request: its position counts on from the end of the first.
    position = int32_t(std::min<int64_t>(int64_t(position) + c->firstMs, std::numeric_limits<int32_t>::max()));
    // With a first part of 3000 ms and a loop of 5000 ms, 1200 ms into the loop gives position
    // 4200, length 8000 and 3800 remaining. The sums are made in 64 bits and capped so they cannot
    // overflow.
    length = int32_t(std::min<int64_t>(int64_t(length) + c->firstMs, std::numeric_limits<int32_t>::max()));
  }
  SetPosition(s, std::max(0, length - position), position);
  return 1;
}

void SNDKRENTI_streamsystemtask() {
  SndKrentStreams& p = pool();
  SNDKRENTI_pauseupdates();
  for (int i = 0; i < p.count; ++i) {
    Channel* c = &p.channels[i];
    bool queue = false, loop = false;
    {
      SndCriticalScope critical;
      if (SNDKRENTI_streamgetchannelptr(c->handle) == nullptr) continue;
      bool active = false;
      // A freed channel's handle still resolves, so only the active list tells whether it is in
      // use.
      for (Channel* a = p.active.head; a != nullptr; a = a->next) active |= a == c;
      if (!active) continue;
      const int kind = c->entry[0] & 0xff;
      queue = c->queued == 0;
      // A loop range is added whenever the stream has a request free, one per run of the task, so
      // the next round is queued ahead of time.
      loop = !queue && kind == 2 && p.ops.freerequest && c->stream >= 0 && p.ops.freerequest(c->stream);
    }
    const int kind = c->entry[0] & 0xff;
    if (queue) {
      c->request = -1;
      // The engine lock is not held while a file range is queued.
      if (p.ops.queuefile && c->stream >= 0) {
        const int id = p.ops.queuefile(c->stream, c->file, c->base + c->entry[1], kind == 2 ? kLoopHoldMs : 0);
        if (kind == 2) c->request = id;
      }
      // Set after queueing, because the update takes a queued channel with an idle stream as
      // finished. It is set even when nothing could be queued, which lets that update free the
      // channel.
      c->queued = 1;
    } else if (loop) {
      // The id is dropped, so the channel's request keeps naming the first part.
      p.ops.queuefile(c->stream, c->file, c->base + c->entry[2], 0);
    }
  }
  SNDKRENTI_resumeupdates();
}

}  // namespace Snd
