/*
 * Feeds sounds from rings of packets, one ring per player, in memory the caller supplies. A submit
 * writes one entry and queues it for each channel; the mixer then takes it channel by channel,
 * each with its own read position. Frames move from submitted to unplayed when the slowest channel
 * takes them, and leave unplayed when one chosen channel reports them played. Releases and played
 * counts wait in a shared queue until a flush calls the producer. The calls for producers enter
 * the critical section themselves; the ones for the mixer do not.
 */
#include "audio/engine/sndpacket.h"

#include <algorithm>
#include <new>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

struct Entry {
  uint32_t sequence;
  // A first packet of 256 frames is stored as 513, and a later one of the same size as 512.
  uint32_t framesAndFirst;  // frames * 2 | first
  const void* data[6];
};

// Built in place inside the caller's memory, between the platform's packet state and the ring, so
// nothing here is freed. Sequence, taken and released count packets since the last start; the
// positions are ring indexes and wrap at ringSize.
struct Player {
  int handle = -1;
  uint32_t sequence = 0;
  uint32_t allTaken = 0;  // packets every channel has taken
  uint32_t taken[6] = {};
  uint16_t readPos[6] = {}, queued[6] = {};
  uint16_t writePos = 0, ringSize = 0;
  int reportChannel = 0, channels = 1, rate = 32000, codec = 7;
  int32_t submitted = 0, unplayed = 0;  // frames not yet taken; taken and not yet played
  uint32_t released = 0;  // packets handed back
  SndPacketRelease release = nullptr;
  SndPacketFrames frames = nullptr;
  void* user = nullptr;
  Entry* ring = nullptr;
};

struct Deferred {
  uint8_t kind;  // 1 release, 0 frames played
  int player;
  const void* data;
  int frames;
};

struct Packets {
  std::vector<Player*> table = std::vector<Player*>(8, nullptr);
  Deferred deferred[256];
  int deferredCount = 0;
};
Packets& P() {
  static Packets p;
  return p;
}

Player* Get(int player) {
  Packets& p = P();
  return player >= 0 && size_t(player) < p.table.size() ? p.table[size_t(player)] : nullptr;
}

void Defer(const Deferred& d) {
  Packets& p = P();
  if (p.deferredCount == int(sizeof p.deferred / sizeof p.deferred[0])) SNDPKTPLAYI_flushcallbackdata();
  p.deferred[p.deferredCount++] = d;
}

}  // namespace

// Host pointers make an entry wider than the console's 32 bytes: sizes come from
// the records themselves.
constexpr int kPlayerBytes = int((sizeof(Player) + 15) / 16 * 16);

int SNDPKTPLAY_overhead(int packets) {
  return packets * int(sizeof(Entry)) + kPlayerBytes + SNDPLATFORM_packetoverhead();
}

// Clears each slot as well as resizing, so a live player would be forgotten without being stopped.
// Call it before the first create.
void SNDPKTPLAYI_settablesize(int count) {
  P().table.assign(size_t(std::clamp(count, 0, 32)), nullptr);
}

int SNDPKTPLAY_create(SndPacketRelease release, SndPacketFrames frames, void* user, void* memory, int size) {
  SndCriticalScope critical;
  Packets& p = P();
  // The platform's own packet state comes first, rounded so the record stays aligned.
  const int platform = (std::max(SNDPLATFORM_packetoverhead(), 0) + 15) / 16 * 16;
  const int header = platform + kPlayerBytes;
  // One ring entry always stays empty, so two is the smallest ring that can accept a packet.
  if (memory == nullptr || size < header + int(sizeof(Entry)) * 2) return -6;
  for (size_t i = 0; i < p.table.size(); ++i) {
    if (p.table[i] != nullptr) continue;
    if (SNDPLATFORM_packetplaycreate(int(i), memory) != 0) return -6;
    Player* pl = new (static_cast<uint8_t*>(memory) + platform) Player{};
    pl->release = release;
    pl->frames = frames;
    pl->user = user;
    pl->ring = reinterpret_cast<Entry*>(static_cast<uint8_t*>(memory) + header);
    pl->ringSize = uint16_t(std::min((size - header) / int(sizeof(Entry)), 0xffff));
    p.table[i] = pl;
    return int(i);
  }
  return kErrNoVoice;
}

// The stop has to come before the slot is cleared: it flushes the waiting callbacks, and the flush
// finds the player through the table. The memory belongs to the caller again afterwards.
int SNDPKTPLAY_destroy(int player) {
  SndCriticalScope critical;
  if (Get(player) == nullptr) return kErrBadHandle;
  SNDPKTPLAY_stop(player);
  SNDPLATFORM_packetplaydestroy(player);
  P().table[size_t(player)] = nullptr;
  return 0;
}

// Resets the counters and ring positions but keeps the ring and the callbacks, so packets must be
// submitted after the start, not before it. A sound still playing on this player is stopped first.
int SNDPKTPLAY_start(int player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* o) {
  SndCriticalScope critical;
  Player* pl = Get(player);
  if (pl == nullptr || format == nullptr || attr == nullptr || o == nullptr) return kErrNoVoice;
  if (pl->handle >= 0) SNDPKTPLAY_stop(player);
  SNDI_checkplayopts(o);
  const int channels = std::clamp<int>(format->channels, 1, kMaxChannels);
  *pl = Player{-1, 0, 0, {}, {}, {}, 0, pl->ringSize, 0, channels, format->rate, format->codec, 0, 0, 0,
               pl->release, pl->frames, pl->user, pl->ring};
  int first = 0, end = 0;
  SNDPLATFORM_getvoicerange(kKindSoftware, &first, &end);
  int handle = -1;
  const int master = SNDVOICEI_alloc(channels, 101, &handle, first, end);
  if (master < 0) return kErrNoVoice;
  SndVoices& s = sndvoices();
  CHANPUB& m = s.voices[master];
  m.kind = kKindSoftware;
  m.codec = uint8_t(format->codec);
  m.sampleRate = format->rate;
  m.pitchCents = 0;
  // Both factors count 4096 as 1.0, so 8192 from the sample and 2048 from the options give 4096,
  // the normal pitch. The lower bound keeps the result from becoming 0.
  m.pitchMultiplier = uint16_t(std::clamp(int(attr->pitch) * o->pitchMultiplier / 4096, 1, 0xffff));
  m.cachedPitch = 0;
  iSNDcalcpitch(master);
  if (channels > 1) Util::SetDefaultAzimuths(&m);
  for (int c = 0; c < channels; ++c) {
    CHANPUB& v = s.voices[m.members[c]];
    v.kind = kKindSoftware;
    v.codec = m.codec;
    v.sampleRate = m.sampleRate;
    v.dryLevel = o->dryLevel;
    v.patchVolume = int8_t(std::min<int>(attr->volume, 127));
    // Equal level and target mean that no fade is under way; a volume of 127 gives 1.0.
    v.fadeLevel = v.fadeTarget = float(o->volume) / 127.0f;
    v.envSegments = nullptr;
    v.envLevel = 127 << 16;
    // A mono sound points where the options say; the channels of a wider one
    // sit at the layout's defaults (a stream header's azimuths are those
    // defaults already, so they are not added again).
    if (channels == 1) v.azimuth = o->azimuth;
    v.extraChannel = c == 5;
    for (float& f : v.fxLevel) f = 0.0f;
    v.fxLevel[0] = float(o->effectSend) / 127.0f;
    iSNDcalcvol(m.members[c]);
  }
  pl->reportChannel = SNDPKTPLAYI_gethighchannel(master, channels);
  // Set before the platform starts the voice, so that SNDPKTPLAYI_voicetopackethandle can already
  // find this player; a failed start sets it back to -1.
  pl->handle = handle;
  if (SNDPLATFORM_packetplay(player, master, o->timeMultiplier, o->lowPass, o->highPass, format, attr) != 0) {
    SNDI_stopvoice(master);
    pl->handle = -1;
    return kErrNoVoice;
  }
  return handle;
}

// With a ring of 9, 10 packets submitted and 4 released, 6 entries are held and 9 - 1 - 6 = 2 are
// left.
int SNDPKTPLAY_submitspace(int player) {
  SndCriticalScope critical;
  Player* pl = Get(player);
  if (pl == nullptr) return kErrBadHandle;
  // Packets taken but not yet handed back still hold their ring entries.
  int most = int(pl->sequence - pl->released);
  for (int c = 0; c < pl->channels; ++c) most = std::max<int>(most, pl->queued[c]);
  return pl->ringSize - 1 - most;
}

int SNDPKTPLAY_submit(int player, const SNDPACKET* packet) {
  SndCriticalScope critical;
  Player* pl = Get(player);
  if (pl == nullptr || packet == nullptr) return kErrBadHandle;
  if (SNDPKTPLAY_submitspace(player) <= 0) return kErrRingFull;
  Entry& e = pl->ring[pl->writePos];
  e.sequence = pl->sequence++;
  e.framesAndFirst = uint32_t(std::max(packet->frames, 0)) * 2 | (packet->first ? 1 : 0);
  // Only the pointers are copied, so the producer must keep the audio itself until the packet is
  // released.
  std::copy(packet->data, packet->data + 6, e.data);
  for (int c = 0; c < pl->channels; ++c) ++pl->queued[c];
  pl->submitted += std::max(packet->frames, 0);
  pl->writePos = uint16_t((pl->writePos + 1) % pl->ringSize);
  return 0;
}

int SNDPKTPLAY_framesoutstanding(int player) {
  SndCriticalScope critical;
  Player* pl = Get(player);
  return pl == nullptr ? 0 : pl->submitted + pl->unplayed;
}

// Releases are worked out before this call takes its own packet, so a packet goes back at the
// first call after all channels have taken it. That step also comes before the empty check;
// otherwise the last packet would stay held when nothing follows it.
const void* SNDPKTPLAYI_get(int player, int channel, int* frames, int* first) {
  Player* pl = Get(player);
  if (pl == nullptr || channel < 0 || channel >= pl->channels) return nullptr;
  // The oldest packet goes back once every channel has moved past it.
  uint32_t least = pl->taken[0];
  for (int c = 1; c < pl->channels; ++c) least = std::min(least, pl->taken[c]);
  while (pl->released < least) {
    // Counts back from the write position: with a ring of 8, write position 2, 10 submitted and 7
    // released, the oldest is at (2 + 8 - 3) % 8 = 7. The producer gets the first channel's
    // pointer to know the packet by.
    const Entry& old = pl->ring[(pl->writePos + pl->ringSize - (pl->sequence - pl->released)) % pl->ringSize];
    Defer({1, player, old.data[0], 0});
    ++pl->released;
  }
  if (pl->queued[channel] == 0) return nullptr;
  const Entry& e = pl->ring[pl->readPos[channel]];
  *frames = int(e.framesAndFirst >> 1);
  *first = int(e.framesAndFirst & 1);
  pl->readPos[channel] = uint16_t((pl->readPos[channel] + 1) % pl->ringSize);
  --pl->queued[channel];
  ++pl->taken[channel];
  uint32_t all = pl->taken[0];
  for (int c = 1; c < pl->channels; ++c) all = std::min(all, pl->taken[c]);
  // The lowest count rises only when the slowest channel takes a packet. With counts 3 and 2, the
  // second channel's take makes it 3, and that packet's frames change sides once; the outstanding
  // sum stays the same.
  if (all > pl->allTaken) {
    pl->allTaken = all;
    pl->submitted -= *frames;
    pl->unplayed += *frames;
  }
  return e.data[channel];
}

void SNDPKTPLAYI_freeframes(int player, int channel, int frames) {
  Player* pl = Get(player);
  // One channel reports for the whole sound; otherwise a stereo sound would count its frames
  // twice.
  if (pl == nullptr || channel != pl->reportChannel || frames <= 0) return;
  pl->unplayed = std::max(0, pl->unplayed - frames);
  Defer({0, player, nullptr, frames});
}

int SNDPKTPLAYI_gethighchannel(int voice, int channels) {
  const SndVoices& s = sndvoices();
  if (voice < 0 || voice >= s.count) return -1;
  const CHANPUB& m = s.voices[voice];
  const int n = std::min<int>(channels, m.memberCount);
  int highest = 0;
  for (int c = 1; c < n; ++c)
    if (m.members[c] > m.members[highest]) highest = c;
  return highest;
}

int SNDPKTPLAYI_voicetopackethandle(int voice) {
  Packets& p = P();
  for (size_t i = 0; i < p.table.size(); ++i) {
    const Player* pl = p.table[i];
    if (pl != nullptr && pl->handle >= 0 && SNDVOICEI_get(pl->handle) == voice) return int(i);
  }
  return -1;
}

void SNDPKTPLAYI_flushcallbackdata() {
  Packets& p = P();
  for (int i = 0; i < p.deferredCount; ++i) {
    const Deferred& d = p.deferred[i];
    Player* pl = Get(d.player);
    // An empty slot drops the entry, so no callback is made for a player that is gone.
    if (pl == nullptr) continue;
    if (d.kind == 1) {
      if (pl->release) pl->release(d.data, pl->user);
    } else if (pl->frames) {
      pl->frames(d.player, d.frames, pl->user);
    }
  }
  p.deferredCount = 0;
}

int SNDPKTPLAY_stop(int player) {
  SndCriticalScope critical;
  Player* pl = Get(player);
  if (pl == nullptr) return kErrBadHandle;
  if (pl->handle >= 0) SNDstop(pl->handle);
  // Delivers what is already waiting before the caller regains control. Packets still in the ring
  // are not put in that queue here, and the next start forgets them.
  SNDPKTPLAYI_flushcallbackdata();
  pl->handle = -1;
  return 0;
}

}  // namespace Snd
