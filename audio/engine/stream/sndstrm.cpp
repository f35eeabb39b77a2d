/*
 * Plays queued audio streams by moving chunks from a streamer, the tap, to a packet player, with
 * one Channel per stream. The queue functions append a request; SNDSTRMI_service then pulls
 * chunks, where a header sets the format and starts the sound and data goes to the player as
 * packets. The player calls back through OnRelease, which returns the chunk to the streamer, and
 * OnFrames, which retires requests as their frames play. Volume, direction and effect settings
 * stay in the Channel, so they carry over when a format change restarts the sound. A channel must
 * be created in caller memory first, and that memory has to stay in place until it is destroyed.
 */
#include "audio/engine/stream/sndstrm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndlink.h"
#include "audio/engine/sndopts.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndpacket.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/snduserdata.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/sndvtimer.h"
#include "audio/engine/stream/sndstrmchunk.h"
#include "audio/engine/unpack/unpackcommon.h"
#include "foundation/system/stream.h"

namespace Snd {
namespace {

// Bounds one service pass while no sound is running; a running sound is bounded by the player's
// submit space instead.
constexpr int kChunksWhileIdle = 8;
constexpr int kMaxWalk = 200;
constexpr int64_t kBufferedCap = 4000000;

// Moves between its channel's requests and freeList. The header chunk fills sampleCount and
// bytesPerSecond, ParseData advances submitted and OnFrames advances played.
struct StreamRequest {
  SNDLINKNODE node;  // first, so a node is its request
  int id = 0;
  int bytesPerSecond = 0;
  int played = 0;
  int sampleCount = 0;
  int submitted = 0;
  uint8_t seenData = 0;
  uint8_t headerSeen = 0;
  // Zero means no hold, a positive value is the milliseconds of buffered data to wait for, and a
  // negative one holds until it is changed.
  int hold = 0;
  int streamRequest = 0;
};

// A data chunk handed to the packet player and not yet given back.
struct Outstanding {
  // Null marks a free slot, and the searches here test it before they trust the other fields.
  void* chunk = nullptr;
  const void* data[kMaxChannels] = {};
  size_t bytes[kMaxChannels] = {};
};

struct Channel;

struct StreamSourceChannelState {
  float azimuth = kAzimuthUnset;  // degrees
  uint8_t index = 0;
  uint8_t noLayoutOffset = 0;
  float level = 1.0f;
  VariableTimerClient fader;  // on the variable timer while a fade runs
  float target = 1.0f, step = 0.0f;  // a running fade when step is not 0
  Channel* owner = nullptr;
};

// Sits at the start of the caller's block, followed by its request records, its outstanding slots
// and the packet player's memory. The settings below are kept even when no voice exists, because
// StartStream applies them to the next one.
struct Channel {
  TAPSTRUCTtag* tap = nullptr;
  int player = -1;
  int voice = -1;
  uint8_t started = 0;  // 0 idle, 1 started, 2 format change pending
  uint8_t tapMode = 0;
  uint8_t azimuthSet = 0;
  int index = 0;
  // What is playing, and what the last header announced; they differ while a format change waits
  // for the old sound to drain.
  SNDSAMPLEFORMAT format{0, 0, 0}, next{0, 0, 0};
  SNDSAMPLEATTR attr, nextAttr;
  SNDLINKLIST requests, freeList;
  StreamRequest* parsing = nullptr;  // the request whose header was parsed last
  SNDPLAYOPTS options{};
  float sends[kMaxFxBuses] = {};
  int pitchMult = 4096, timeMult = 4096, lowPass = 65535, highPass = 0;
  uint8_t dry = 127;
  SNDFILTERDEF filter;  // added to the voices at each start when it has a process
  StreamSourceChannelState out[kMaxChannels];
  // Advances in steps of 16, which leaves the low four bits of a request id for the channel index.
  int serial = 0;
  Outstanding* outstanding = nullptr;
  int outstandingCount = 0;
};

std::array<Channel*, kMaxStreamChannels>& Table() {
  static std::array<Channel*, kMaxStreamChannels> table{};
  return table;
}

}  // namespace

int SNDSTRMI_tablesize() {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  return std::min<int>(o.set.streams, kMaxStreamChannels);
}

namespace {

// Rounds up to a multiple of 32, so 33 becomes 64.
constexpr size_t Align(size_t n) { return (n + 31) & ~size_t(31); }

Channel* Get(int channel) {
  return channel >= 0 && channel < kMaxStreamChannels ? Table()[size_t(channel)] : nullptr;
}

StreamRequest* Next(StreamRequest* r) { return reinterpret_cast<StreamRequest*>(r->node.next); }
StreamRequest* Head(Channel* c) { return reinterpret_cast<StreamRequest*>(c->requests.head); }

// The low four bits of an id give its channel: 35 is 32 | 3, so only channel 3's list is searched.
// A retired request is no longer in that list and gives nullptr.
StreamRequest* FindRequest(int id, Channel** owner) {
  if (id < 0) return nullptr;
  Channel* c = Get(id & 15);
  if (c == nullptr) return nullptr;
  for (StreamRequest* r = Head(c); r != nullptr; r = Next(r))
    if (r->id == id) {
      if (owner) *owner = c;
      return r;
    }
  return nullptr;
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Finds a packet's byte size from its data pointer alone, searching the outstanding slots of all
// channels; 0 means the pointer is not with a player. It is registered with SFILTER_setpacketbytes
// while a channel exists.
size_t PacketBytes(const void* data) {
  for (Channel* c : Table()) {
    if (c == nullptr) continue;
    for (int i = 0; i < c->outstandingCount; ++i) {
      const Outstanding& o = c->outstanding[i];
      if (o.chunk == nullptr) continue;
      for (int k = 0; k < kMaxChannels; ++k)
        if (o.data[k] == data) return o.bytes[k];
    }
  }
  return 0;
}

void OnRelease(const void* data, void* user) {
  Channel* c = static_cast<Channel*>(user);
  for (int i = 0; i < c->outstandingCount; ++i) {
    Outstanding& o = c->outstanding[i];
    // A chunk holds the data of all its channels, so matching the first pointer alone gives it
    // back once.
    if (o.chunk != nullptr && o.data[0] == data) {
      STREAM_release(c->tap, o.chunk);
      o = Outstanding{};
      return;
    }
  }
}

void FreeRequest(Channel* c, StreamRequest* r) {
  // Otherwise ParseHeader would follow the next link of a node that now belongs to the free list.
  if (c->parsing == r) c->parsing = nullptr;
  SNDLINKI_remove(&c->requests, &r->node);
  SNDLINKI_pushtail(&c->freeList, &r->node);
}

// Frames played: finished requests go back; the rest carries into the next.
void OnFrames(int, int frames, void* user) {
  Channel* c = static_cast<Channel*>(user);
  StreamRequest* r = Head(c);
  for (int walked = 0; frames > 0 && r != nullptr && r->headerSeen; ++walked) {
    // Read before FreeRequest, which relinks the node into the free list.
    StreamRequest* next = Next(r);
    if (walked >= kMaxWalk) {
      FreeRequest(c, r);
      break;
    }
    // With 1000 frames and a head at 3600 of 4000, 400 finish the head and 600 go on to the next
    // request. The lower bound of 0 covers a later header that gave the same request a count below
    // what has played.
    const int take = std::min(frames, std::max(r->sampleCount - r->played, 0));
    r->played += take;
    frames -= take;
    if (r->played < r->sampleCount) break;
    FreeRequest(c, r);
    r = next;
  }
}

// The sound's voice of output channel k, or -1.
int Member(const Channel* c, int k) {
  // The handle is resolved on each call; a negative result makes the callers leave the voices
  // alone.
  const int master = c->voice >= 0 ? SNDVOICEI_get(c->voice) : -1;
  if (master < 0) return -1;
  const CHANPUB& m = sndvoices().voices[master];
  return k < m.memberCount ? m.members[k] : -1;
}

void ApplyLevel(Channel* c, int k) {
  const int v = Member(c, k);
  if (v < 0) return;
  CHANPUB& voice = sndvoices().voices[v];
  // Level and target are set together so the voice has no fade of its own to run; fades are
  // stepped by FaderTick and arrive here as plain levels.
  voice.fadeLevel = voice.fadeTarget = c->out[k].level;
  voice.fadeStep = 0.0f;
  Hal::SetVol(v);
}

// Once the channel's azimuths are in use: the set direction plus the layout's
// spread for the channel (unless one output channel was set on its own), or the
// layout's default alone.
void ApplyAzimuth(Channel* c, int k) {
  const int v = Member(c, k);
  if (v < 0) return;
  const StreamSourceChannelState& s = c->out[k];
  const uint16_t spread = SNDI_defaultazimuth(c->format.channels, k);
  uint16_t azimuth = spread;
  if (s.azimuth != kAzimuthUnset) {
    // 65536 / 360 is 182.0444, so a full turn fills 16 bits: 90 degrees gives 16384, and -90 wraps
    // to 49152. The sum with the spread below wraps the same way.
    azimuth = uint16_t(int32_t(std::lround(s.azimuth * 182.0444f)));
    if (!s.noLayoutOffset) azimuth = uint16_t(azimuth + spread);
  }
  sndvoices().voices[v].azimuth = azimuth;
  Hal::SetPan(v);
}

// The timer client is embedded in the channel's memory, so it has to leave the timer before that
// memory goes away.
void RemoveFader(StreamSourceChannelState& s) {
  Util::RemoveVariableTimerClient(&s.fader);
  s.step = 0.0f;
}

void RemoveFaders(Channel* c) {
  for (StreamSourceChannelState& s : c->out) RemoveFader(s);
}

void StartStream(Channel* c) {
  // Starts from the creation options and overlays the values set since, so that a restart keeps
  // them. Volume, sends and azimuth are per voice and follow once the start has succeeded.
  SNDPLAYOPTS o = c->options;
  o.pitchMultiplier = uint16_t(c->pitchMult);
  o.timeMultiplier = uint16_t(c->timeMult);
  o.lowPass = uint16_t(c->lowPass);
  o.highPass = uint16_t(c->highPass);
  o.dryLevel = c->dry;
  const int handle = SNDPKTPLAY_start(c->player, &c->format, &c->attr, &o);
  if (handle < 0) return;  // tried again on the next service
  c->voice = handle;
  for (int k = 0; k < c->format.channels && k < kMaxChannels; ++k) {
    const int v = Member(c, k);
    if (v < 0) continue;
    std::copy(c->sends, c->sends + kMaxFxBuses, sndvoices().voices[v].fxLevel);
    ApplyLevel(c, k);
    if (c->azimuthSet) ApplyAzimuth(c, k);
  }
  if (c->filter.process != nullptr) SNDCTRL_filteradd(handle, &c->filter);
  // Set only after a successful start; at 0, ServiceChannel comes back here as long as a format is
  // known.
  c->started = 1;
}

SNDSAMPLEATTR AttrOf(const SndStreamHeader& h) {
  SNDSAMPLEATTR a;
  a.volume = h.attributes.volume;
  a.mode = h.attributes.version;
  for (int k = 0; k < kMaxChannels; ++k) a.azimuth[k] = h.attributes.azimuth[k];
  return a;
}

bool SameAttr(const SNDSAMPLEATTR& a, const SNDSAMPLEATTR& b) {
  return a.pitch == b.pitch && a.volume == b.volume && a.mode == b.mode &&
         std::equal(a.azimuth, a.azimuth + kMaxChannels, b.azimuth);
}

void ParseHeader(Channel* c, const SndStreamHeader& h) {
  // Headers are matched to requests in queue order. When the parsed request has already been
  // retired, parsing is null and the head is the next one due.
  StreamRequest* r = c->parsing == nullptr ? Head(c) : Next(c->parsing);
  if (r == nullptr) r = c->parsing;  // more headers than requests: the last one goes on
  if (r == nullptr) return;
  c->parsing = r;
  r->headerSeen = 1;
  r->sampleCount = h.sampleCount;
  r->bytesPerSecond = h.bytesPerSecond;
  c->next = h.format;
  c->nextAttr = AttrOf(h);
  if (h.attributes.userDataCount > 0) SNDI_calluserdata(kUserDataStream, h.attributes, -1);
  if (c->started == 0) {
    c->format = c->next;
    c->attr = c->nextAttr;
    StartStream(c);
  } else if (!(c->next == c->format) || !SameAttr(c->nextAttr, c->attr)) {
    // Stops the chunk loop in ServiceChannel, so data in the new format stays with the streamer
    // until the old sound has played out.
    c->started = 2;
  }
}

void ParseData(Channel* c, uint8_t* chunk, const SndStreamData& d) {
  StreamRequest* r = c->parsing;
  Outstanding* slot = nullptr;
  for (int i = 0; r != nullptr && slot == nullptr && i < c->outstandingCount; ++i)
    if (c->outstanding[i].chunk == nullptr) slot = &c->outstanding[i];
  // Without a parsed header, a free slot or any frames there is nothing to submit, and the chunk
  // goes straight back.
  if (slot == nullptr || d.frames == 0) {
    STREAM_release(c->tap, chunk);
    return;
  }
  SNDPACKET p;
  p.frames = int32_t(std::min<uint32_t>(d.frames, 0x7fffffff));
  // Marks the first packet of each request; seenData is set only once a submit succeeds, so a
  // refused first packet leaves the mark for the next.
  p.first = r->seenData ? 0 : 1;
  for (int k = 0; k < d.channels && k < kMaxChannels; ++k) {
    p.data[k] = d.channel[k];
    slot->data[k] = d.channel[k];
    slot->bytes[k] = d.bytes[k];
  }
  // The slot is complete before the submit, so PacketBytes and OnRelease can find the packet as
  // soon as the player has it.
  slot->chunk = chunk;
  // A refused packet is not the player's to release, so the slot is emptied and the chunk returned
  // here.
  if (SNDPKTPLAY_submit(c->player, &p) != 0) {
    *slot = Outstanding{};
    STREAM_release(c->tap, chunk);
    return;
  }
  r->seenData = 1;
  r->submitted += p.frames;
}

void ParseChunk(Channel* c, uint8_t* chunk) {
  const size_t size = Le32(chunk + 4);
  SndStreamHeader h;
  SndStreamData d;
  // Data is read with the channel count of the last parsed header, which is 0 after a purge until
  // a header arrives.
  const int channels = c->next.channels;
  switch (SNDSTRMI_readchunk(chunk, size, channels, &h, &d)) {
    case SndStreamChunk::Header:
      ParseHeader(c, h);
      STREAM_release(c->tap, chunk);
      break;
    case SndStreamChunk::Data:
      ParseData(c, chunk, d);
      break;
    default:
      STREAM_release(c->tap, chunk);
      break;
  }
}

int64_t BufferedBytes(const Channel* c) {
  return std::min<int64_t>(c->tap != nullptr ? c->tap->header->buffered : 0, kBufferedCap);
}

// Only the request whose header was parsed last can hold the channel, since the byte rate comes
// from that header. At 88200 bytes per second, 44100 buffered bytes are 500 ms: a hold of 400
// ends, while one of 800 goes on only if the streamer is not waiting and either a request is free
// or it is still reading.
bool IsHeld(Channel* c) {
  StreamRequest* r = c->parsing;
  if (r == nullptr || r->hold == 0) return false;
  if (r->hold < 0) return true;
  const int state = STREAM_state(c->tap);
  const int64_t ms = r->bytesPerSecond > 0 ? BufferedBytes(c) * 1000 / r->bytesPerSecond : 0;
  const bool held =
      ms < r->hold && state != STREAM_WAITING && (c->freeList.count > 0 || state == STREAM_READING);
  // Cleared for good, so a buffer that later runs low does not hold the same request again.
  if (!held) r->hold = 0;
  return held;
}

// One variable-timer tick of one output channel's fade (under the engine lock,
// from the audio thread); the fader leaves the timer once it reached its target.
void FaderTick(void* arg) {
  StreamSourceChannelState& s = *static_cast<StreamSourceChannelState*>(arg);
  if (s.step != 0.0f) {
    s.level += s.step;
    // The step rarely lands exactly on the target, so its sign decides which side counts as past
    // it and the level is then set to the target.
    if ((s.step > 0.0f && s.level >= s.target) || (s.step < 0.0f && s.level <= s.target)) {
      s.level = s.target;
      s.step = 0.0f;
    }
    ApplyLevel(s.owner, s.index);
  }
  if (s.step == 0.0f) Util::RemoveVariableTimerClient(&s.fader);
}

// Every chunk still with the packet player goes back to the streamer.
void ReleaseAll(Channel* c) {
  // Call this after SNDPKTPLAY_stop, when the player no longer plays from the chunks, and before
  // the streamer is killed or destroyed. Slots already emptied by OnRelease are skipped.
  for (int i = 0; i < c->outstandingCount; ++i) {
    if (c->outstanding[i].chunk != nullptr) STREAM_release(c->tap, c->outstanding[i].chunk);
    c->outstanding[i] = Outstanding{};
  }
}

void ServiceChannel(Channel* c) {
  if (c->requests.count == 0) return;
  if (c->started == 2) {
    // The old sound must drain first, because the restart below stops the player and would cut off
    // what is left.
    if (SNDPKTPLAY_framesoutstanding(c->player) != 0) return;
    c->format = c->next;
    c->attr = c->nextAttr;
    // Everything submitted has played: the player's ring starts afresh.
    SNDPKTPLAY_stop(c->player);
    ReleaseAll(c);
    c->voice = -1;
    c->started = 0;
    StartStream(c);
  } else if (c->started == 0 && c->format.channels != 0) {
    StartStream(c);
  }
  if (IsHeld(c)) return;
  // A running sound takes chunks until the player is full, the streamer has none, or a hold or
  // format change stops it.
  for (int taken = 0; c->started == 1 || taken < kChunksWhileIdle; ++taken) {
    if (SNDPKTPLAY_submitspace(c->player) <= 0) break;
    uint8_t* chunk = static_cast<uint8_t*>(STREAM_get(c->tap));
    if (chunk == nullptr) break;
    ParseChunk(c, chunk);
    if (c->started == 2 || IsHeld(c)) break;
  }
}

// Returns the channel to idle and its requests to the free list, but keeps volumes, fades and
// other settings. The order matters: stop the player, hand back its chunks, then kill the
// streamer's requests. In tap mode the stream belongs to the caller and is not killed.
void Purge(Channel* c) {
  SNDPKTPLAY_stop(c->player);
  c->voice = -1;
  ReleaseAll(c);
  if (!c->tapMode) STREAM_kill(c->tap);
  while (SNDLINKNODE* n = SNDLINKI_pop(&c->requests)) SNDLINKI_pushtail(&c->freeList, n);
  c->parsing = nullptr;
  c->started = 0;
  // Zero channels keep ServiceChannel from starting a sound before a new header is parsed.
  c->format = c->next = SNDSAMPLEFORMAT{0, 0, 0};
  c->attr = c->nextAttr = SNDSAMPLEATTR{};
}

size_t FixedBytes(int requests, int packets) {
  // The parts and their rounding must match the way Create divides the block, or the regions would
  // overlap or run past the end.
  return Align(sizeof(Channel)) + Align(size_t(requests) * sizeof(StreamRequest)) +
         Align(size_t(packets) * sizeof(Outstanding)) + Align(size_t(SNDPKTPLAY_overhead(packets)));
}

int Create(TAPSTRUCTtag* tap, SNDPLAYOPTS* options, int requests, int packets, void* memory, int size) {
  if (options == nullptr || memory == nullptr || requests < 1 || requests > 254 || packets < 2) return kErrStreamNone;
  SndCriticalScope lock;
  auto& table = Table();
  int index = -1;
  for (int i = 0, n = SNDSTRMI_tablesize(); i < n && index < 0; ++i)
    if (table[size_t(i)] == nullptr) index = i;
  const size_t fixed = FixedBytes(requests, packets);
  if (index < 0 || size < 0 || size_t(size) < fixed) return kErrStreamNone;
  uint8_t* base = static_cast<uint8_t*>(memory);
  uint8_t* at = base;
  Channel* c = new (at) Channel{};
  at += Align(sizeof(Channel));
  StreamRequest* records = reinterpret_cast<StreamRequest*>(at);
  at += Align(size_t(requests) * sizeof(StreamRequest));
  c->outstanding = reinterpret_cast<Outstanding*>(at);
  c->outstandingCount = packets;
  for (int i = 0; i < packets; ++i) new (&c->outstanding[i]) Outstanding{};
  at += Align(size_t(packets) * sizeof(Outstanding));
  uint8_t* playerMemory = at;
  at += Align(size_t(SNDPKTPLAY_overhead(packets)));
  if (tap == nullptr) {
    // The streamer gets whatever is left of the block after the fixed parts.
    tap = STREAM_create(requests + 2, 1, 1, at, int(size - (at - base)));
    if (tap == nullptr) return kErrStreamNone;
    STREAM_setfilter(tap, 0, 0, 0, 1);
  } else {
    c->tapMode = 1;
  }
  c->tap = tap;
  c->player = SNDPKTPLAY_create(OnRelease, OnFrames, c, playerMemory, SNDPKTPLAY_overhead(packets));
  if (c->player < 0) {
    // Only a streamer made here is destroyed; a tap passed in stays with its caller.
    if (!c->tapMode) STREAM_destroy(tap);
    return kErrStreamNone;
  }
  for (int i = 0; i < requests; ++i) SNDLINKI_pushtail(&c->freeList, &(new (&records[i]) StreamRequest{})->node);
  c->index = index;
  c->options = *options;
  for (float& s : c->sends) s = float(options->effectSend) / 127.0f;
  for (int k = 0; k < kMaxChannels; ++k) {
    c->out[k].level = c->out[k].target = float(options->volume) / 127.0f;
    c->out[k].index = uint8_t(k);
    c->out[k].owner = c;
    c->out[k].fader.fn = FaderTick;
    c->out[k].fader.arg = &c->out[k];
  }
  c->pitchMult = options->pitchMultiplier;
  c->timeMult = options->timeMultiplier;
  c->lowPass = options->lowPass;
  c->highPass = options->highPass;
  c->dry = options->dryLevel;
  bool first = true;
  // Tested before the new entry is stored: the first channel registers the service, the shutdown
  // hook and the packet size lookup, and destroying the last one removes the service and the
  // lookup.
  for (Channel* other : table) first = first && other == nullptr;
  if (first) {
    iSNDserveraddclient(SNDSTRMI_service);
    SNDSYSI_sethook(kHookStreams, SNDSTRMI_destroyall);
    SFILTER_setpacketbytes(PacketBytes);
  }
  table[size_t(index)] = c;
  if (!c->tapMode) STREAM_setgreedylevel(tap, STREAM_buffersize(tap) / 3);
  Purge(c);
  return index;
}

// A kind of 0 reads a file, 1 reads memory, and 2 adopts a stream request that already exists,
// whose id arrives in offset.
int Queue(int channel, int hold, int kind, const char* file, int offset, const void* chunks, int length) {
  Channel* c = Get(channel);
  if (c == nullptr) return kErrStreamBad;
  SndCriticalScope lock;
  if (c->freeList.count == 0) return kErrStreamNoRequest;
  int streamRequest = offset;
  if (kind == 0) streamRequest = STREAM_queuefile(c->tap, file, offset, kStreamEndTag);
  if (kind == 1) streamRequest = STREAM_queuemem(c->tap, chunks, length, kStreamEndTag);
  // Checked before a record is taken from the free list, so a failed queue has nothing to undo.
  if (kind != 2 && streamRequest == 0) return -1;
  StreamRequest* r = reinterpret_cast<StreamRequest*>(SNDLINKI_pop(&c->freeList));
  *r = StreamRequest{};
  SNDLINKI_pushtail(&c->requests, &r->node);
  r->streamRequest = streamRequest;
  // For channel 3 the ids run 3, 19, 35 and so on.
  r->id = c->serial | c->index;
  // Restarts at 0 before the addition could overflow, which keeps ids from going negative;
  // FindRequest rejects negative ones.
  c->serial = c->serial > 0x7fffffff - 16 ? 0 : c->serial + 16;
  r->hold = hold;
  return r->id;
}

// The 64-bit product matters: 4800000 samples times 1000 exceeds 32 bits, yet at 48000 per second
// the result is just 100000 ms.
int Millis(int64_t samples, int rate) { return rate > 0 ? int(samples * 1000 / rate) : 0; }

// Applies to the current sound when there is one.
template <typename F>
int Control(int channel, F apply) {
  Channel* c = Get(channel);
  if (c == nullptr) return kErrStreamBad;
  SndCriticalScope lock;
  apply(c);
  return 0;
}

}  // namespace

int SNDSTRM_overheadtap(int requests, int packets) { return int(FixedBytes(requests, packets)); }
int SNDSTRM_overhead(int requests, int packets) {
  // The arguments must stay the same as in Create's STREAM_create call, or the block would be
  // sized for a different streamer.
  return SNDSTRM_overheadtap(requests, packets) + STREAM_overhead(requests + 2, 1, 1);
}

int SNDSTRM_create(SNDPLAYOPTS* o, int requests, int packets, void* memory, int size) {
  return Create(nullptr, o, requests, packets, memory, size);
}
int SNDSTRM_createtap(TAPSTRUCTtag* stream, SNDPLAYOPTS* o, int requests, int packets, void* memory, int size) {
  return stream == nullptr ? kErrStreamNone : Create(stream, o, requests, packets, memory, size);
}

int SNDSTRM_destroy(int channel) {
  Channel* c = Get(channel);
  if (c == nullptr) return kErrStreamBad;
  SndCriticalScope lock;
  Purge(c);
  // Fader clients live in the channel, so they leave the timer before the caller may reuse the
  // memory.
  RemoveFaders(c);
  SNDPKTPLAY_destroy(c->player);
  if (!c->tapMode) STREAM_destroy(c->tap);
  Table()[size_t(channel)] = nullptr;
  bool last = true;
  for (Channel* other : Table()) last = last && other == nullptr;
  if (last) {
    iSNDserverremoveclient(SNDSTRMI_service);
    SFILTER_setpacketbytes(nullptr);
  }
  return 0;
}

void SNDSTRMI_destroyall() {
  for (int i = 0; i < kMaxStreamChannels; ++i)
    if (Get(i) != nullptr) SNDSTRM_destroy(i);
}

int SNDSTRM_queuefile(int channel, int hold, const char* file, int offset) {
  return file == nullptr ? -1 : Queue(channel, hold, 0, file, offset, nullptr, 0);
}
int SNDSTRM_queuemem(int channel, int hold, const void* chunks, int length) {
  return chunks == nullptr ? -1 : Queue(channel, hold, 1, nullptr, 0, chunks, length);
}
int SNDSTRM_queuerequestid(int channel, int hold, int streamRequest) {
  return Queue(channel, hold, 2, nullptr, streamRequest, nullptr, 0);
}

int SNDSTRM_purge(int channel) {
  return Control(channel, [](Channel* c) { Purge(c); });
}

int SNDSTRM_modifyhold(int request, int hold) {
  SndCriticalScope lock;
  StreamRequest* r = FindRequest(request, nullptr);
  if (r == nullptr) return kErrStreamBad;
  // Takes effect when the service next looks at the request as the one parsed last; 0 lets it go
  // on.
  r->hold = hold;
  return 0;
}

int SNDSTRM_requeststatus(int request, SNDSTRMREQUESTSTATUS* status) {
  SndCriticalScope lock;
  Channel* c = nullptr;
  StreamRequest* r = FindRequest(request, &c);
  if (status == nullptr) return kErrStreamBad;
  *status = SNDSTRMREQUESTSTATUS{};
  if (r == nullptr) return 0;  // gone
  const int rate = c->next.rate != 0 ? c->next.rate : c->format.rate;
  // State 0 has no header yet and 2 is the head request with data submitted to a running sound.
  // Anything else with a header is 1, including the head while a format change is pending.
  status->state = !r->headerSeen ? 0 : (r == Head(c) && c->started == 1 && r->submitted > 0) ? 2 : 1;
  status->positionMs = Millis(r->played, rate);
  status->totalMs = Millis(r->sampleCount, rate);
  status->remainingMs = std::max(status->totalMs - status->positionMs, 0);
  return 0;
}

int SNDSTRM_status(int channel, SNDSTRMSTATUS* status) {
  Channel* c = Get(channel);
  if (c == nullptr || status == nullptr) return kErrStreamBad;
  SndCriticalScope lock;
  *status = SNDSTRMSTATUS{};
  status->requests = c->requests.count;
  if (StreamRequest* h = Head(c)) status->head = h->id;
  const int frames = SNDPKTPLAY_framesoutstanding(c->player);
  const int32_t rate = SNDSTRMI_calcdatarate(c->format);
  // Frames still with the player are the first choice; when there are none, the time is estimated
  // from the streamer's bytes and the data rate.
  if (frames > 0 && c->format.rate != 0) status->bufferedMs = Millis(frames, c->format.rate);
  else if (rate > 0) status->bufferedMs = int(BufferedBytes(c) * 1000 / rate);
  return 0;
}

int SNDSTRM_getprogvol(int channel) {
  Channel* c = Get(channel);
  // Reports output channel 0 alone, so levels set separately on other outputs do not show. During
  // a fade it gives the current level, not the target.
  return c == nullptr ? kErrStreamBad : int(std::lround(c->out[0].level * 127.0f));
}

int SNDSTRM_pitchmult(int channel, int m) {
  return Control(channel, [m](Channel* c) {
    c->pitchMult = std::clamp(m, 0, 0x4000);
    if (c->voice >= 0) SNDpitchmult(c->voice, c->pitchMult);
  });
}
int SNDSTRM_timemult(int channel, int m) {
  return Control(channel, [m](Channel* c) {
    // The default is 4096, so this allows half to twice that value.
    c->timeMult = std::clamp(m, 2048, 8192);
    if (c->voice >= 0) SNDCTRL_timemult(c->voice, c->timeMult);
  });
}
int SNDSTRM_lowpass(int channel, int value) {
  return Control(channel, [value](Channel* c) {
    c->lowPass = std::clamp(value, 0, 0xffff);
    // The platform call takes a voice index, not the sound handle, so the handle is resolved
    // first.
    const int master = c->voice >= 0 ? SNDVOICEI_get(c->voice) : -1;
    if (master >= 0) SNDPLATFORM_lowpass(master, c->lowPass);
  });
}
int SNDSTRM_highpass(int channel, int value) {
  return Control(channel, [value](Channel* c) {
    c->highPass = std::clamp(value, 0, 0xffff);
    const int master = c->voice >= 0 ? SNDVOICEI_get(c->voice) : -1;
    if (master >= 0) SNDPLATFORM_highpass(master, c->highPass);
  });
}
int SNDSTRM_drylevel(int channel, int level) {
  return Control(channel, [level](Channel* c) {
    c->dry = uint8_t(std::clamp(level, 0, 127));
    if (c->voice >= 0) SNDCTRL_drylevel(c->voice, c->dry);
  });
}
int SNDSTRM_fxlevel(int channel, int bus, int level) {
  if (bus < 0 || bus >= kMaxFxBuses) return kErrStreamBad;
  return Control(channel, [bus, level](Channel* c) {
    const int l = std::clamp(level, 0, 127);
    c->sends[bus] = float(l) / 127.0f;
    if (c->voice >= 0) SNDfxlevel(c->voice, bus, l);
  });
}

int SNDSTRM_setvol(int channel, int outputChannel, float level) {
  if (outputChannel < -1 || outputChannel >= kMaxChannels) return kErrStreamBad;
  return Control(channel, [outputChannel, level](Channel* c) {
    for (int k = 0; k < kMaxChannels; ++k) {
      if (outputChannel != -1 && k != outputChannel) continue;
      c->out[k].level = c->out[k].target = level;
      RemoveFader(c->out[k]);  // a set level ends the fade
      ApplyLevel(c, k);
    }
  });
}

int SNDSTRM_setazimuth(int channel, int outputChannel, float degrees) {
  if (outputChannel < -1 || outputChannel >= kMaxChannels) return kErrStreamBad;
  return Control(channel, [outputChannel, degrees](Channel* c) {
    // Stays set, so that later starts apply the stored directions too.
    c->azimuthSet = 1;
    for (int k = 0; k < kMaxChannels; ++k) {
      if (outputChannel != -1 && k != outputChannel) continue;
      c->out[k].azimuth = degrees;
      // A direction for a single output is taken as it is, while -1 turns the whole layout and
      // keeps the spread between its channels.
      c->out[k].noLayoutOffset = outputChannel != -1;
      ApplyAzimuth(c, k);
    }
  });
}

int SNDSTRM_autovol(int channel, int milliseconds, int level) {
  return Control(channel, [milliseconds, level](Channel* c) {
    const float target = float(std::clamp(level, 0, 127)) / 127.0f;
    for (int k = 0; k < kMaxChannels; ++k) {
      StreamSourceChannelState& s = c->out[k];
      s.target = target;
      // Ends a running fade but keeps the level it reached, so the new fade starts from there
      // without a jump.
      RemoveFader(s);
      if (milliseconds < 1) {
        s.level = target;
      } else {
        // One step per variable-timer tick, each standing for its period.
        s.step = (target - s.level) * SNDSYSI_variabletimerperiod() / float(milliseconds);
        if (s.step == 0.0f)
          s.level = target;
        else
          Util::AddVariableTimerClient(&s.fader);
      }
      ApplyLevel(c, k);
    }
  });
}

int SNDSTRMI_setfilter(int channel, const SNDFILTERDEF* definition) {
  // Only stored here: a sound already running keeps its filters until the next start, and null
  // clears the definition.
  return Control(channel, [definition](Channel* c) { c->filter = definition ? *definition : SNDFILTERDEF{}; });
}

int SNDSTRM_setgreedylevel(int channel, int bytes) {
  return Control(channel, [bytes](Channel* c) { STREAM_setgreedylevel(c->tap, bytes); });
}

void SNDSTRMI_service() {
  // The lock covers the whole pass, so the control calls that take it cannot change a channel
  // halfway through its service.
  SndCriticalScope lock;
  for (Channel* c : Table())
    if (c != nullptr) ServiceChannel(c);
}

}  // namespace Snd
