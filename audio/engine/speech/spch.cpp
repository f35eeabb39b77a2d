/*
 * Holds the speech engine's registered databases and banks and the queue of waiting events. The
 * memory hooks come first, then SPCH_Init, and only then bank memory, banks and databases, because
 * SPCH_Init forgets the registered ones. An event's key and parameters are copied into a block
 * from the memory hook, which belongs to its queue row until the row is cleared. The rows are
 * shared by all channels, while counts, last row and current choice are kept per channel in the
 * single State.
 */
#include "audio/engine/speech/spch.h"

#include <cstdarg>
#include <new>

#include "audio/engine/speech/spchstate.h"
#include "foundation/system/printstr.h"

namespace Snd {
namespace Spch {

State& SpchState() {
  static State state;
  return state;
}

// Without a tick hook time stands at 0, so rows do not age and the sub-tick alone orders them.
int Tick() {
  const State& st = SpchState();
  return st.extVecs.tick ? st.extVecs.tick() : 0;
}

namespace {

void Refuse(const char* what, const char* why) { PRINT_string("SPCH: %s refused: %s\n", what, why); }

// Frees the blocks before the rows are reset, since the reset drops the only pointers the queue
// has to them.
void ResetQueue() {
  State& st = SpchState();
  for (QueueRow& r : st.rows) {
    if (r.data) FreeEventData(r.data);
    r = QueueRow{};
  }
  for (int c = 0; c < kSpchChannels; ++c) {
    st.queued[c] = 0;
    st.lastRow[c] = -1;
  }
  st.lastTick = 0;
  st.lastSubTick = 0;
}

bool Expired(const QueueRow& r, int now) {
  // Timeout 0 means the event does not expire. With timeout 10, a row queued at tick 100 is still
  // good at 110 and expired at 111.
  const int timeout = Event{r.event}.Timeout();
  return timeout != 0 && timeout < now - r.tick;
}

// On 1 the queue has taken over `data`; on 0 it is still the caller's to free.
int AddEvent(EventData* data) {
  State& st = SpchState();
  if (st.adding) return 0;
  st.adding = true;
  // Clears the flag on each way out of the function.
  struct Done {
    ~Done() { SpchState().adding = false; }
  } done;
  int slot = -1;
  const uint8_t* event = FindEvent(data->Word(0), &slot);
  if (!event) return 0;
  const Event ev{event};
  const int channel = st.eventDats[slot].channel;
  if (SPCHI_Rand(100, -1) > ev.Chance()) return 0;

  const int now = Tick();
  int row = -1;
  // Looks for a row in three rounds: an unused one, then an expired one of any channel, then one
  // of this channel whose priority is no higher than the new event's. Each round takes the first
  // that fits, so the last round does not look for the lowest priority.
  for (int i = 0; i < kSpchQueueRows && row < 0; ++i)
    if (!st.rows[i].used) row = i;
  for (int i = 0; i < kSpchQueueRows && row < 0; ++i)
    if (Expired(st.rows[i], now)) {
      ClearRow(i);
      row = i;
    }
  for (int i = 0; i < kSpchQueueRows && row < 0; ++i)
    if (st.rows[i].channel == channel && Event{st.rows[i].event}.Priority() <= ev.Priority()) {
      ClearRow(i);
      row = i;
    }
  if (row < 0) return 0;

  QueueRow& r = st.rows[row];
  r.event = event;
  r.channel = int8_t(channel);
  r.used = true;
  r.tick = now;
  // Orders events queued within one tick; a new tick starts again at 0.
  r.subTick = now == st.lastTick ? uint16_t(st.lastSubTick + 1) : 0;
  st.lastTick = now;
  st.lastSubTick = r.subTick;
  if (r.data) FreeEventData(r.data);
  r.data = data;
  ++st.queued[channel];
  st.lastRow[channel] = row;
  // Playing clears the row and frees `data`, so neither may be used after this call. `adding` is
  // still set here, so an event added from inside the request callback is turned down.
  if (ev.Flags() & kEvAtOnce) SPCH_PlayLastEvent(unsigned(channel));
  return 1;
}

}  // namespace

const uint8_t* FindEvent(uint32_t key, int* slot) {
  State& st = SpchState();
  for (int d = 0; d < 8; ++d) {
    const EventDat& dat = st.eventDats[d];
    if (!dat.image) continue;
    const Db db{dat.image};
    // SPCH_AddEventDB refuses a second database with the same two keys, so at most one database
    // gets past this line.
    if (db.KeyA() != ((key >> 8) & 0xFF) || db.KeyB() != (key & 0xFF)) continue;
    for (int e = 0; e < db.EventCount(); ++e) {
      const uint8_t* event = dat.image + db.EventAt(e);
      if (Event{event}.Id() == key >> 16) {
        *slot = d;
        return event;
      }
    }
  }
  return nullptr;
}

EventData* NewEventData(uint32_t key, int count, const uint32_t* params) {
  State& st = SpchState();
  if (!st.memAlloc || count < 0) return nullptr;
  // Room for the word count, the key and the parameters: 3 parameters take 4 * 5 = 20 bytes and
  // store a count of 4.
  void* block = st.memAlloc(unsigned(sizeof(uint32_t) * (2 + size_t(count))));
  if (!block) return nullptr;
  auto* data = new (block) EventData{uint32_t(count + 1)};
  data->Words()[0] = key;
  for (int i = 0; i < count; ++i) data->Words()[1 + i] = params ? params[i] : 0;
  return data;
}

void FreeEventData(EventData* data) {
  if (data && SpchState().memFree) SpchState().memFree(data);
}

void ClearRow(int row) {
  State& st = SpchState();
  if (row < 0 || row >= kSpchQueueRows) return;
  QueueRow& r = st.rows[row];
  FreeEventData(r.data);
  r.data = nullptr;
  // Only a used row counts towards its channel, so clearing a row twice does not lower the count
  // twice. Resetting lastRow keeps SPCH_PlayLastEvent from playing a row that was refilled later.
  if (r.used && r.channel >= 0) {
    if (st.lastRow[r.channel] == row) st.lastRow[r.channel] = -1;
    if (st.queued[r.channel] > 0) --st.queued[r.channel];
  }
  r.used = false;
}

int BankById(uint16_t id, int32_t* handle) {
  const State& st = SpchState();
  int lo = 0, hi = st.bankCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    // When several banks share the id, the one the halving meets first is returned, whatever its
    // sub id: of three such banks alone in the table, the second.
    const uint16_t at = Bank{st.banks[mid].header}.Id();
    if (at == id) {
      *handle = st.banks[mid].handle;
      return mid;
    }
    if (at < id) lo = mid + 1; else hi = mid - 1;
  }
  *handle = -1;
  return -1;
}

namespace {
// Where (id, sub) is or would go, and whether it is there.
int BankSearch(uint16_t id, uint32_t sub, bool* found) {
  const State& st = SpchState();
  int lo = 0, hi = st.bankCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const Bank b{st.banks[mid].header};
    // Finds the first entry not below (id, sub). With (5,1), (5,4), (9,0) in the table, (5,3)
    // gives 1, the place where it has to go.
    if (b.Id() < id || (b.Id() == id && b.SubId() < sub)) lo = mid + 1; else hi = mid;
  }
  *found = lo < st.bankCount && Bank{st.banks[lo].header}.Id() == id && Bank{st.banks[lo].header}.SubId() == sub;
  return lo;
}

// Enables this game's slice of a cycled bank's samples.
void SetCycleBits(const Bank& b) {
  const int c = b.CycleCount();
  if (c <= 0) return;
  const int n = b.Samples();
  // The first n % c slices get one sample more. For 10 samples in 3 slices the starts are 0, 4, 7
  // and 10, so game 4 takes slice 1, samples 4 to 6.
  const auto start = [&](int i) { return i < n % c ? i * (n / c + 1) : n % c + i * (n / c); };
  const int g = int(SpchState().gameNum % unsigned(c));
  for (int i = start(g); i < start(g + 1) && i < n; ++i) b.SetEnabled(i, true);
}
}  // namespace

int BankByIdSub(uint16_t id, uint32_t sub, int32_t* handle) {
  bool found = false;
  const int at = BankSearch(id, sub, &found);
  *handle = found ? SpchState().banks[at].handle : -1;
  return found ? at : -1;
}

int BankByHandle(int32_t handle) {
  const State& st = SpchState();
  // A linear search, as the table is sorted by id and sub id and not by handle.
  for (int i = 0; i < st.bankCount; ++i)
    if (st.banks[i].handle == handle) return i;
  return -1;
}

void ClearChoice(int channel) {
  EventChoice& c = SpchState().choice[channel];
  // Must come before the reset, which drops the pointer to the copied event.
  FreeEventData(c.data);
  c = EventChoice{};
}

}  // namespace Spch

using namespace Spch;

uint32_t SPCH_MakeEventSpec(int keyB, int keyA, int eventId) {
  // Event 5 with key A 2 and key B 3 packs to 0x00050203.
  return uint32_t(eventId & 0xFFFF) << 16 | uint32_t(keyA & 0xFF) << 8 | uint32_t(keyB & 0xFF);
}

void SPCH_SetMemCallbacks(void* (*alloc)(unsigned int), void (*free)(void*)) {
  // Blocks are freed through the hook that is set at that moment, so change the pair only while no
  // event or choice is held.
  SpchState().memAlloc = alloc;
  SpchState().memFree = free;
}

int SPCH_Init(int (*request)(SPCHType_SampleRequestData*), unsigned int gameNumber, int dataRate) {
  State& st = SpchState();
  if (!st.memAlloc || !st.memFree) return 0;
  st.request = request;
  st.gameNum = gameNumber;
  st.dataRate = dataRate;
  // The game number alone sets the seed, so the same number starts the same random sequence.
  SeedRand(gameNumber);
  for (int c = 0; c < kSpchChannels; ++c) {
    ClearChoice(c);
    st.inGame[c] = InGame{};
  }
  st.preLoadTicks = 0;
  for (EventDat& d : st.eventDats) d = EventDat{};
  st.banks = nullptr;
  st.numBanks = st.bankCount = 0;
  st.uniqueBankHandle = 0;
  ResetQueue();
  st.initialized = kRunning;
  return 1;
}

void SPCH_Deinit() {
  State& st = SpchState();
  if (st.initialized != kRunning) return;
  for (int c = 0; c < kSpchChannels; ++c) ClearChoice(c);
  ResetQueue();  // the queued copies are the engine's to free
  st.initialized = 0;
  st.request = nullptr;
  st.banks = nullptr;
  st.numBanks = st.bankCount = 0;
  for (EventDat& d : st.eventDats) d = EventDat{};
}

bool SPCH_Running() { return SpchState().initialized == kRunning; }

SPCHExtVecs* SPCH_GetExtVecs() { return &SpchState().extVecs; }

int SPCH_GetBankPtrMemSize(int count) { return count > 0 ? count * int(sizeof(BankEntry)) : 0; }

void SPCH_InitBankMem(int count, char* memory) {
  State& st = SpchState();
  // The memory stays the caller's and must last until the table is replaced or dropped.
  st.banks = memory && count > 0 ? new (memory) BankEntry[size_t(count)] : nullptr;
  st.numBanks = st.banks ? count : 0;
  st.bankCount = 0;
  for (int i = 0; i < st.numBanks; ++i) st.banks[i] = BankEntry{-1, nullptr};
}

int SPCH_AddBank(char* header, size_t size) {
  State& st = SpchState();
  if (!st.banks || st.bankCount >= st.numBanks) {
    Refuse("bank", "the bank table is unset or full");
    return -1;
  }
  auto* h = reinterpret_cast<uint8_t*>(header);
  const char* why = "";
  if (!h || !CheckBank(h, size, &why)) {
    Refuse("bank", h ? why : "no header");
    return -1;
  }
  const Bank b{h};
  bool found = false;
  const int at = BankSearch(b.Id(), b.SubId(), &found);
  if (found) return -1;
  if (b.Cycled()) SetCycleBits(b);
  // Opens the gap from the end down, which keeps the table sorted for the binary searches. Bank
  // indexes move here, so a kept index has to be checked against its handle.
  for (int i = st.bankCount; i > at; --i) st.banks[i] = st.banks[i - 1];
  // Handles count up and are not given out again before the next SPCH_Init, so a freed bank's
  // handle does not match a later bank.
  st.banks[at] = BankEntry{st.uniqueBankHandle++, h};
  ++st.bankCount;
  return st.banks[at].handle;
}

void SPCH_FreeBank(int handle) {
  State& st = SpchState();
  const int at = BankByHandle(handle);
  if (at < 0) return;
  for (int i = at; i + 1 < st.bankCount; ++i) st.banks[i] = st.banks[i + 1];
  st.banks[--st.bankCount] = BankEntry{-1, nullptr};
}

int SPCH_AddEventDB(char* image, size_t size, unsigned int channel) {
  State& st = SpchState();
  if (channel >= kSpchChannels || !image) return 0;
  auto* p = reinterpret_cast<uint8_t*>(image);
  const char* why = "";
  if (!CheckEventDb(p, size, &why)) {
    Refuse("event database", why);
    return 0;
  }
  const Db db{p};
  for (const EventDat& d : st.eventDats)
    if (d.image && Db{d.image}.KeyA() == db.KeyA() && Db{d.image}.KeyB() == db.KeyB()) return 0;
  for (EventDat& d : st.eventDats) {
    if (d.image) continue;
    d = EventDat{p, size, int(channel)};
    // Resets the globals of every database on this channel, including those added earlier.
    SPCH_ClearMatchParmSettings(channel);
    return 1;
  }
  return 0;
}

void SPCH_ClearMatchParmSettings(unsigned long channel) {
  for (const EventDat& d : SpchState().eventDats) {
    if (!d.image || d.channel != long(channel)) continue;
    const Db db{d.image};
    // Parameters that can match lie in 0 to 31, so with 255 a global match fails until a chosen
    // sentence posts a value.
    for (int g = 0; g < db.GlobalCount(); ++g) d.image[db.GlobalsAt() + size_t(g)] = 255;
  }
}

void SPCH_GetEventDatInfo(const char* image, int* keyB, int* keyA) {
  const auto* p = reinterpret_cast<const uint8_t*>(image);
  *keyB = p[8];
  *keyA = p[9];
}

int SPCH_GetSampleDataRate(int rate, int bits, CompressionType type) {
  // 22050 Hz at 16 bits is 44100 bytes a second, which becomes 4410 for the first compression and
  // 12600 for the second.
  const int bytes = rate * bits / 8;
  if (type == SPCH_COMPRESSION_1) return bytes / 10;
  if (type == SPCH_COMPRESSION_2) return bytes * 2 / 7;
  return bytes;
}

void SPCH_SetPreLoadTicks(int ticks) { SpchState().preLoadTicks = ticks; }

int SPCH_AddEventV(int key, int count, ...) {
  if (!SPCH_Running() || count < 0 || count > 64) return 0;
  uint32_t params[64];
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) params[i] = uint32_t(va_arg(args, int));
  va_end(args);
  EventData* data = NewEventData(uint32_t(key), count, params);
  if (!data) return 0;
  if (AddEvent(data)) return 1;
  FreeEventData(data);
  return 0;
}

int (*gSPCH_AddEvent)(int key, int count, ...) = SPCH_AddEventV;

int SPCH_QueuedCount(unsigned int channel) {
  return channel < kSpchChannels ? SpchState().queued[channel] : 0;
}

}  // namespace Snd
