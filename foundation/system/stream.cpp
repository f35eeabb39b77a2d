/*
 * Reads queued files and memory blocks, made of tagged chunks, into one ring buffer and hands the
 * chunks out in place. Queue links a request; StartNext makes it current; Run reads until a file
 * operation is pending, room is short or nothing is left. Each completed read goes to Parse, which
 * uses the filters to assign chunks to taps. STREAM_get takes a tap's next chunk, and
 * STREAM_release gives its space back and restarts a reader that was waiting for room. The
 * callbacks and the calls that change the stream share the header under its mutex.
 */
#include "foundation/system/stream.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/system/filesys.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"

namespace {

constexpr uint32_t kTag = 0x5354524Du;  // "MRTS"
constexpr int kMinBuffer = 6144;

using H = STREAMHEADERtag;
using REQ = STREAMREQUEST;

// What Parse tells its caller: kContinue when the current source has more to give, kNext when
// StartNext should move on.
enum Action { kContinue, kNext };

uint32_t Rd(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the host is little-endian, as the chunk headers are
}
void Wr(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Once Parse has routed a chunk, the top byte of its size word holds the tap number: 0x02000040 is
// a 64-byte chunk for tap 2.
uint32_t SizeOf(const uint8_t* c) { return Rd(c + 4) & 0x00FFFFFFu; }
int TapOf(const uint8_t* c) { return int(Rd(c + 4) >> 24); }

uint8_t* RoundUp32(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
}

// Every public call that takes a tap comes through here. STREAM_destroy zeroes the tag, so a later
// call finds no stream while the block's memory is still intact.
H* Valid(TAPSTRUCTtag* tap) {
  if (!tap || !tap->header || tap->header->tag != kTag) return nullptr;
  return tap->header;
}

// Holds the stream's mutex for a scope. Locks nest, as when STREAM_setgreedylevel calls
// STREAM_setgreedystate, so the mutex has to be recursive.
struct Lock {
  explicit Lock(H* h) : h(h) { MUTEX_lock(&h->mutex); }
  ~Lock() { MUTEX_unlock(&h->mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  H* h;
};

// The next chunk position after c, through a wrap marker.
uint8_t* Next(H* h, uint8_t* c) {
  if (Rd(c) == STREAM_TAG_WRAP) return h->wrapbase;
  return c + SizeOf(c);
}

// Unlinks the request and returns its slot to the free list. The id falls back to the bare slot
// index, below 256, which FindRequest refuses.
void FreeRequest(H* h, REQ* r) {
  if (r->older) r->older->newer = r->newer;
  else h->oldest = r->newer;
  if (r->newer) r->newer->older = r->older;
  else h->newest = r->older;
  if (h->current == r) h->current = nullptr;
  const int index = int(r - h->requests);
  std::memset(r, 0, sizeof *r);
  r->id = index;
  r->newer = h->freelist;
  h->freelist = r;
}

// An id is a multiple of 256 plus the slot index, so 0x305 names slot 5. The full comparison
// rejects an old id whose slot has been reused. States are 0 free, 1 queued, 2 being read, 3
// finished and 4 cancelled.
REQ* FindRequest(H* h, int id) {
  if (id < 256) return nullptr;
  const int index = id & 0xFF;
  if (index >= h->numrequests) return nullptr;
  REQ* r = &h->requests[index];
  return r->state != 0 && r->id == id ? r : nullptr;
}

int Route(H* h, uint32_t tag) {
  // The first match wins, so the order of the filters matters. STREAM_create and STREAM_setfilter
  // keep the last one at mask 0 and value 0, which matches every tag.
  for (int i = 0; i < h->numfilters; ++i) {
    const STREAMFILTER& f = h->filters[i];
    if ((tag & f.mask) == f.value) return f.tap;
  }
  return -1;
}

// The first waiting chunk of tap n from position from on, or null.
uint8_t* FirstOf(H* h, int n, uint8_t* from) {
  // Chunks already taken are passed over too, because STREAM_get clears their tap number to 0 and
  // taps count from 1.
  for (uint8_t* q = from; q != h->fillpos; q = Next(h, q)) {
    const uint32_t tag = Rd(q);
    if (tag != STREAM_TAG_WRAP && tag != STREAM_TAG_RELEASED && TapOf(q) == n) return q;
  }
  return nullptr;
}

// The bytes in use run from releasepos to writepos; when releasepos is the higher one they wrap
// round the buffer's end. Equal positions mean nothing is in use.
bool InRange(const H* h, const uint8_t* p) {
  if (h->releasepos <= h->writepos) return p >= h->releasepos && p < h->writepos;
  return p >= h->releasepos || p < h->writepos;
}

void Lower(H* h, int bytes) {
  const int before = h->buffered;
  h->buffered -= bytes;
  // Acts only on crossing the level: with a level of 1000, going from 1200 to 900 turns greedy on
  // and reprioritises the pending operation, while going from 900 to 800 does nothing.
  if (before >= h->greedylevel && h->buffered < h->greedylevel) {
    h->greedy = 1;
    if (h->op) FILESYS_priorityop(h->op, h->greedypriority);
  }
}

// The chunks of every tap that lie in [start, end) (from the release position
// when fromRelease) are counted out and marked released.
void DropPart(H* h, uint8_t* start, uint8_t* end, bool fromRelease) {
  bool inside = fromRelease;
  int dropped = 0;
  for (uint8_t* q = h->releasepos; q != h->fillpos; q = Next(h, q)) {
    if (q == start) inside = true;
    if (q == end) inside = false;
    const uint32_t tag = Rd(q);
    if (tag == STREAM_TAG_WRAP || tag == STREAM_TAG_RELEASED) continue;
    const int n = TapOf(q);
    // Tap number 0 here means the chunk was handed out by STREAM_get; its holder still has to
    // release it.
    if (!inside || n == 0) continue;
    const uint32_t size = SizeOf(q);
    h->taps[n - 1].waiting -= int(size);
    dropped += int(size);
    Wr(q, STREAM_TAG_RELEASED);
    // The size stays, without the tap number, so that Next can still step over the released chunk.
    Wr(q + 4, size);
  }
  for (int i = 0; i < h->numtaps; ++i) {
    TAPSTRUCTtag& t = h->taps[i];
    if (t.first && Rd(t.first) == STREAM_TAG_RELEASED) t.first = FirstOf(h, t.number, t.first);
  }
  Lower(h, dropped);
}

// Parses the bytes that arrived for the current source.
Action Parse(H* h, int n, bool ended) {
  REQ* r = h->current;
  h->position += n;
  h->writepos += n;
  // The bytes are counted into writepos but not parsed; StartNext sets writepos back to fillpos
  // and so discards them.
  if (!r || r->state == 4) return kNext;  // a cancelled source parses nothing more
  // A chunk has to fit whole beside one more read, or reading could wait for room that no release
  // would bring.
  const uint32_t largest = uint32_t(h->dataend - h->datastart) - uint32_t(h->readsize) - 96;
  bool complete = false;
  while (h->writepos - h->fillpos >= 8) {
    uint8_t* c = h->fillpos;
    uint32_t tag = Rd(c);
    uint32_t size = Rd(c + 4);
    // The buffer's own markers use the two top tags, so a chunk carrying one
    // would be taken for a wrap or a released chunk.
    const bool reserved = tag == STREAM_TAG_WRAP || tag == STREAM_TAG_RELEASED;
    // The size's top byte must be zero because it will hold the tap number, and 8 bytes is the
    // length of the chunk header itself.
    if ((size & 0xFF000000u) || size < 8 || size > largest || reserved) {
      if (reserved)
        PRINT_string("STREAM: a chunk tagged 0x%08X is not data; the source ends there.\n", tag);
      else if (!(size & 0xFF000000u))
        PRINT_string("STREAM: a chunk of %u bytes cannot be held; the source ends there.\n", size);
      // The bad header is overwritten with an 8-byte end chunk, so the tap it is routed to still
      // sees the source end.
      tag = r->endtag;
      size = 8;
      Wr(c, tag);
      Wr(c + 4, size);
    }
    if (size > uint32_t(h->writepos - c)) break;  // not wholly present yet
    const bool isEnd = tag == r->endtag;
    if (isEnd) {
      // An end chunk of 8 bytes at 0x1010 grows to 16, so that fillpos becomes 0x1020. This can
      // pass writepos; the 32 bytes Run keeps free at the buffer's end leave room for it.
      size = uint32_t(RoundUp32(c + size) - c);  // the next source starts aligned
      Wr(c + 4, size);
    }
    const int tapn = Route(h, tag);
    if (tapn > 0) {
      Wr(c + 4, size | uint32_t(tapn) << 24);
      TAPSTRUCTtag& t = h->taps[tapn - 1];
      if (!t.first) t.first = c;
      t.waiting += int(size);
      const int before = h->buffered;
      h->buffered += int(size);
      if (before < h->greedylevel && h->buffered >= h->greedylevel) h->greedy = 0;
    } else {
      // A chunk no tap wants is released on the spot, and Run steps over it.
      Wr(c, STREAM_TAG_RELEASED);
    }
    h->lastchunk = c;
    h->fillpos = c + size;
    if (isEnd) {
      complete = true;
      break;
    }
  }
  // When the data ends without an end chunk, the source is finished all the same, and an
  // incomplete last chunk is dropped.
  if (complete || ended) {
    r->state = 3;
    return kNext;
  }
  return kContinue;
}

void Run(H* h, int priority);
void ReadDone(int op, int status, void* user);
void Opened(int op, int status, void* user);
void Closed(int op, int status, void* user);

// Expects opening to be set already. If the open cannot be queued, it clears opening and marks the
// source finished, so the next pass of Run goes on to the one after.
void OpenNext(H* h, int priority) {
  const int op = FILESYS_open(h->current->name, FILEMODE_READ, priority, h);
  if (!op) {
    PRINT_string("STREAM: could not queue the open of %s.\n", h->current->name);
    h->opening = false;
    h->current->state = 3;
    return;
  }
  FILESYS_callbackop(op, Opened);
}

// Makes the next source current and sets it up; Run does the reading.
void StartNext(H* h, int priority) {
  REQ* r = h->current;
  // A current request still in state 1 was put there by Queue and is started itself; otherwise its
  // successor is next.
  if (r && r->state != 1) r = r->newer;
  if (!r) {
    // current keeps pointing at the finished request, so one queued later is found through its
    // newer link.
    h->state = STREAM_IDLE;
    return;
  }
  h->current = r;
  r->state = 2;
  // Marks where this source's chunks begin; Run uses it to free older requests and
  // STREAM_cancelrequest to find what to drop.
  r->datastart = h->fillpos;
  h->writepos = h->fillpos;  // whatever was read past the last source's end goes
  h->state = STREAM_READING;
  if (r->kind == 1) {
    h->position = 0;
    return;
  }
  h->position = r->start;
  // Sources in a row from the same file reuse the open handle.
  if (h->file && std::strcmp(h->filename, r->name) == 0) return;
  // Holds Run back until Opened or Closed has finished, since there is no handle to read from
  // meanwhile.
  h->opening = true;
  if (h->file) {
    HANDLE_def* f = h->file;
    h->file = nullptr;
    h->filename[0] = 0;
    const int op = FILESYS_close(f, h->greedypriority, h);
    if (op) {
      FILESYS_callbackop(op, Closed);
      return;
    }
  }
  OpenNext(h, priority);
}

void Run(H* h, int priority) {
  for (;;) {
    // At most one read is pending, because writepos and fillpos move only when it completes.
    if (h->state != STREAM_READING || h->opening || h->op) return;
    REQ* r = h->current;
    if (!r || r->state != 2) {
      StartNext(h, h->greedypriority);
      priority = h->greedypriority;
      continue;
    }
    // Past the chunks already released.
    while (h->releasepos != h->fillpos) {
      // Chunks may be released in any order, but space comes back in buffer order: one unreleased
      // chunk holds up everything after it.
      const uint32_t tag = Rd(h->releasepos);
      if (tag == STREAM_TAG_WRAP) h->releasepos = h->wrapbase;
      else if (tag == STREAM_TAG_RELEASED) h->releasepos += SizeOf(h->releasepos);
      else break;
    }
    // Sources whose data has all been released.
    while (h->oldest && h->oldest != h->current) {
      REQ* newer = h->oldest->newer;
      // The older request stays until the byte before its successor's data has left the range in
      // use. A successor in state 1 has no data position yet.
      if (!newer || newer->state == 1 || InRange(h, newer->datastart - 1)) break;
      FreeRequest(h, h->oldest);
    }
    const bool memory = r->kind == 1;
    ptrdiff_t space;
    if (h->releasepos > h->writepos) {
      // Of the 33 bytes kept back, up to 31 may go to padding an end chunk; the rest keeps fillpos
      // from meeting releasepos, which would make a full buffer look empty.
      space = h->releasepos - h->writepos - 33;
    } else {
      space = h->dataend - 32 - h->writepos;
      if (space < h->readsize) {
        // Wrap: the partial chunk moves to the buffer's start, shifted so that it
        // ends on a 32-byte boundary for the next direct read.
        const ptrdiff_t p = h->writepos - h->fillpos;
        // With every chunk released no release can come to make room, so a
        // partial chunk longer than the room before the release position
        // moves at once instead of waiting for ever.
        const bool allReleased = h->releasepos == h->fillpos;
        if (!allReleased && h->releasepos - h->wrapbase < p + (memory ? 1 : 33)) {
          h->state = STREAM_WAITING;
          return;
        }
        // With 100 partial bytes, 100 % 32 is 4, so they move to datastart + 28 and end at
        // datastart + 128. Memory sources are copied by memcpy and need no such shift.
        uint8_t* base = memory || p % 32 == 0 ? h->datastart : h->datastart + 32 - p % 32;
        // memmove, because with everything released the old and new places of the bytes may
        // overlap.
        std::memmove(base, h->fillpos, size_t(p));
        // Nothing walks through the marker once everything is released, and it
        // may then lie where the moved bytes went.
        if (h->fillpos >= base + p + 8) {
          Wr(h->fillpos, STREAM_TAG_WRAP);
          Wr(h->fillpos + 4, 8);
        }
        // If nothing of this source has been parsed yet, its data now starts at the new place.
        if (r->datastart == h->fillpos) r->datastart = base;
        h->wrapbase = base;
        h->fillpos = base;
        h->writepos = base + p;
        if (allReleased) {
          h->releasepos = h->fillpos;
          space = h->dataend - 32 - h->writepos;
        } else {
          // One byte stays free so that writepos cannot reach releasepos.
          space = h->releasepos - h->writepos - 1;
        }
      }
    }
    // A full read has to fit, even if the source has less left. STREAM_release sets the state back
    // to reading and calls Run again.
    if (space < h->readsize) {
      h->state = STREAM_WAITING;
      return;
    }
    if (memory) {
      // For a memory source, start holds the length and position the offset copied so far.
      const int left = r->start - h->position;
      const int n = space < left ? int(space) : left;
      if (n > 0) std::memcpy(h->writepos, r->memory + h->position, size_t(n));
      const Action a = Parse(h, n, left - n == 0);
      priority = a == kNext ? h->greedypriority : h->greedypriority - 1;
      if (a == kNext) StartNext(h, priority);
      continue;
    }
    h->asked = h->readsize;
    const int op = FILESYS_read(h->file, h->position, h->writepos, h->readsize, priority, h);
    if (!op) {
      PRINT_string("STREAM: could not queue a read of %s; the source ends.\n", r->name);
      // Ends the source with no new bytes, so one failed request does not stop the sources behind
      // it.
      Parse(h, 0, true);
      StartNext(h, h->greedypriority);
      priority = h->greedypriority;
      continue;
    }
    h->op = op;
    FILESYS_callbackop(op, ReadDone);
    return;
  }
}

void ReadDone(int op, int status, void* user) {
  H* h = static_cast<H*>(user);
  Lock lock(h);
  const int n = int(FILESYS_completeop(op));
  h->op = 0;
  // Fewer bytes than asked for means the end of the file, and a failed read ends the source as
  // well; whatever did arrive is still parsed.
  const Action a = Parse(h, n, status != FILEOP_DONE || n < h->asked);
  if (a == kNext) {
    StartNext(h, h->greedypriority);
    Run(h, h->greedypriority);
  } else {
    Run(h, h->greedypriority - 1);
  }
}

void Opened(int op, int, void* user) {
  H* h = static_cast<H*>(user);
  Lock lock(h);
  HANDLE_def* f = reinterpret_cast<HANDLE_def*>(FILESYS_completeop(op));
  h->opening = false;
  REQ* r = h->current;
  if (!f) {
    // A source that cannot be opened ends at once; the next one follows.
    PRINT_string("STREAM: cannot open %s.\n", r ? r->name : "");
    if (r && r->state == 2) r->state = 3;
  } else {
    // Kept even if the source was cancelled while opening: the next source may name the same file,
    // and if not StartNext closes it.
    h->file = f;
    std::memcpy(h->filename, f->name, sizeof h->filename);  // both 256 bytes, terminated
  }
  Run(h, h->greedypriority);
}

void Closed(int op, int, void* user) {
  H* h = static_cast<H*>(user);
  Lock lock(h);
  FILESYS_completeop(op);
  // The source may have been cancelled during the close; then nothing is opened and Run moves on.
  if (h->current && h->current->state == 2) {
    OpenNext(h, h->greedypriority);
    if (h->opening) return;  // Opened carries on
  }
  h->opening = false;
  Run(h, h->greedypriority);
}

int Queue(TAPSTRUCTtag* tap, int kind, const char* name, const void* memory, int start,
          unsigned endtag) {
  H* h = Valid(tap);
  if (!h) return 0;
  if (kind == 0 && (!name || std::strlen(name) > 254)) return 0;
  if (endtag == STREAM_TAG_WRAP || endtag == STREAM_TAG_RELEASED) {
    PRINT_string("STREAM: the end tag 0x%08X is reserved for the buffer's markers.\n", endtag);
    return 0;
  }
  Lock lock(h);
  REQ* r = h->freelist;
  if (!r) return 0;
  h->freelist = r->newer;
  const int index = int(r - h->requests);
  std::memset(r, 0, sizeof *r);
  // The low 8 bits are left for the slot index. Skipping 0 keeps ids at 256 or above, apart from
  // the 0 that reports failure.
  h->idcounter += 256;
  if (h->idcounter == 0) h->idcounter = 256;
  r->id = h->idcounter | index;
  r->state = 1;
  r->kind = kind;
  if (name) std::strcpy(r->name, name);
  r->memory = static_cast<const uint8_t*>(memory);
  r->start = start;
  r->endtag = endtag;
  r->older = h->newest;
  if (h->newest) h->newest->newer = r;
  else h->oldest = r;
  h->newest = r;
  // Only an idle stream needs a start; a busy one reaches the request later through the newer
  // links.
  if (h->state == STREAM_IDLE) {
    if (!h->current) h->current = r;
    StartNext(h, h->normalpriority);
    Run(h, h->normalpriority);
  }
  return r->id;
}

}  // namespace

// Beyond the tables, this allows for aligning the header and the taps, and 32 bytes for aligning
// the data.
int STREAM_overhead(int requests, int filters, int taps) {
  return int(sizeof(H) + alignof(H)) + requests * int(sizeof(REQ)) +
         filters * int(sizeof(STREAMFILTER)) + int(alignof(TAPSTRUCTtag)) + taps * int(sizeof(TAPSTRUCTtag)) + 32;
}

// Builds the whole stream inside the caller's block: header, requests, filters, taps, then the
// data buffer. The block must stay in place until STREAM_destroy returns. The limit of 256
// requests comes from the one byte that an id gives to the slot.
TAPSTRUCTtag* STREAM_create(int requests, int filters, int taps, void* block, int size) {
  if (!block || requests < 2 || requests > 256 || filters < 1 || filters > 16 || taps < 1 ||
      taps > filters)
    return nullptr;
  const int overhead = STREAM_overhead(requests, filters, taps);
  if (size - overhead < kMinBuffer) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(block);
  uint8_t* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + alignof(H) - 1) &
                                           ~uintptr_t(alignof(H) - 1));
  H* h = new (at) H();
  h->requests = reinterpret_cast<REQ*>(h + 1);
  h->filters = reinterpret_cast<STREAMFILTER*>(h->requests + requests);
  // Filters are 12 bytes, so an odd count would leave the taps' pointers unaligned.
  h->taps = reinterpret_cast<TAPSTRUCTtag*>(
      (reinterpret_cast<uintptr_t>(h->filters + filters) + alignof(TAPSTRUCTtag) - 1) &
      ~uintptr_t(alignof(TAPSTRUCTtag) - 1));
  uint8_t* tablesEnd = reinterpret_cast<uint8_t*>(h->taps + taps);
  h->datastart = RoundUp32(tablesEnd + 1);
  h->dataend = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base + size) & ~uintptr_t(31));
  h->tag = kTag;
  MUTEX_create(&h->mutex);
  h->numrequests = requests;
  h->numfilters = filters;
  h->numtaps = taps;
  // Runs backwards so that slot 0 ends up first on the free list.
  for (int i = requests - 1; i >= 0; --i) {
    REQ* r = &h->requests[i];
    std::memset(r, 0, sizeof *r);
    r->id = i;
    r->newer = h->freelist;
    h->freelist = r;
  }
  // Until STREAM_setfilter changes them, all filters match everything and send it to tap 1.
  for (int i = 0; i < filters; ++i) h->filters[i] = {0, 0, 1};
  for (int i = 0; i < taps; ++i) h->taps[i] = {h, i + 1, 0, nullptr};
  // All positions equal means an empty buffer.
  h->wrapbase = h->releasepos = h->fillpos = h->writepos = h->datastart;
  h->state = STREAM_IDLE;
  h->normalpriority = 150;
  h->greedypriority = 50;
  const int room = size - overhead;
  // The read size grows with the room: 40000 bytes beyond the overhead give reads of 8192.
  h->readsize = room < 16384   ? 2048
                : room < 32768 ? 4096
                : room < 65536 ? 8192
                : room < 131072 ? 16384
                                : gFileSysOpts.streamreadsize;
  return &h->taps[0];
}

void STREAM_setfilter(TAPSTRUCTtag* tap, int n, unsigned mask, unsigned value, int tapnumber) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  // Refused unless idle, so routing cannot change in the middle of a source.
  if (n < 1 || n > h->numfilters || h->state != STREAM_IDLE) return;
  if (n == h->numfilters && (mask != 0 || value != 0)) return;  // the last one catches all
  // Parse gives a chunk to a tap only for positive numbers, so both -1 and -2 discard it.
  if (!((tapnumber >= 1 && tapnumber <= h->numtaps) || tapnumber == -1 || tapnumber == -2)) return;
  h->filters[n - 1] = {mask, value, tapnumber};
}

TAPSTRUCTtag* STREAM_taphandle(TAPSTRUCTtag* tap, int n) {
  H* h = Valid(tap);
  if (!h || n < 1 || n > h->numtaps) return nullptr;
  return &h->taps[n - 1];
}

void STREAM_setpriority(TAPSTRUCTtag* tap, int normal, int greedy) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  h->normalpriority = normal;
  h->greedypriority = greedy;
}

void STREAM_setgreedystate(TAPSTRUCTtag* tap, int on) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  h->greedy = on ? 1 : 0;
  // Only switching on touches the pending read; switching off leaves its priority alone.
  if (on && h->state == STREAM_READING && h->op) FILESYS_priorityop(h->op, h->greedypriority);
}

void STREAM_setgreedylevel(TAPSTRUCTtag* tap, int bytes) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  const bool before = h->buffered < h->greedylevel;
  h->greedylevel = bytes;
  const bool after = h->buffered < h->greedylevel;
  // With 700 bytes buffered, lowering the level from 1000 to 500 turns greedy off. If the
  // comparison comes out the same as before, a state set by hand is kept.
  if (before != after) STREAM_setgreedystate(tap, after);
}

int STREAM_queuefile(TAPSTRUCTtag* tap, const char* name, int startoffset, unsigned endtag) {
  return Queue(tap, 0, name, nullptr, startoffset, endtag);
}

// Just the pointer is stored, and Run copies from it as room appears, so the chunks must stay
// valid until the source has been read.
int STREAM_queuemem(TAPSTRUCTtag* tap, const void* chunks, int length, unsigned endtag) {
  if (!chunks) return 0;
  if (length <= 0) {
    // Measured up to and including the end chunk.
    const uint8_t* p = static_cast<const uint8_t*>(chunks);
    length = 0;
    for (;;) {
      const uint32_t tag = Rd(p), size = Rd(p + 4);
      if ((size & 0xFF000000u) || size < 8 || tag == endtag) {
        // A bad header counts as 8 bytes, the size of the end chunk Parse will put in its place.
        length += (size & 0xFF000000u) || size < 8 ? 8 : int(size);
        break;
      }
      length += int(size);
      p += size;
    }
  }
  return Queue(tap, 1, nullptr, chunks, length, endtag);
}

// Returns the chunk with its header, in place in the buffer, or null when none waits. The space
// stays taken until STREAM_release, so a caller that keeps chunks can bring reading to a halt.
void* STREAM_get(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return nullptr;
  Lock lock(h);
  uint8_t* c = tap->first;
  if (!c) return nullptr;
  const uint32_t size = SizeOf(c);
  // Removes the tap number, which gives the caller a plain size and marks the chunk as taken for
  // FirstOf and DropPart.
  Wr(c + 4, size);
  tap->waiting -= int(size);
  tap->first = FirstOf(h, tap->number, c + size);
  return c;
}

void STREAM_release(TAPSTRUCTtag* tap, void* chunk) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  uint8_t* c = static_cast<uint8_t*>(chunk);
  if (!c || c < h->wrapbase || c > h->dataend - 8) return;
  // A second release of the same chunk is ignored while its marker is still there, so its size is
  // not subtracted twice.
  if (Rd(c) == STREAM_TAG_RELEASED) return;
  Wr(c, STREAM_TAG_RELEASED);
  Lower(h, int(SizeOf(c)));
  if (h->state == STREAM_WAITING) {
    h->state = STREAM_READING;
    // Run goes back to waiting by itself if this release did not free enough.
    Run(h, h->greedy ? h->greedypriority : h->normalpriority);
  }
}

void STREAM_cancelrequest(TAPSTRUCTtag* tap, int id) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  REQ* r = FindRequest(h, id);
  if (!r || r->state == 4) return;
  if (r->state == 1) {
    FreeRequest(h, r);
    return;
  }
  // With a read pending, ReadDone finds this state through Parse and goes on to the next source.
  r->state = 4;
  const bool oldest = r == h->oldest;
  // Part of the oldest source may already be released and overwritten, so the walk starts at
  // releasepos instead of its datastart.
  uint8_t* start = oldest ? h->releasepos : r->datastart;
  uint8_t* end = r->newer && r->newer->state >= 2 ? r->newer->datastart : h->fillpos;
  DropPart(h, start, end, oldest);
  // With no read in flight, nothing else would move reading on.
  if (r == h->current && h->state == STREAM_WAITING) {
    h->state = STREAM_READING;
    Run(h, h->greedypriority);
  }
}

// Drops all queued sources and buffered chunks, including those handed out by STREAM_get, whose
// pointers must not be used afterwards. A pending file operation is not stopped, so the stream may
// still be reading on return.
void STREAM_kill(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return;
  Lock lock(h);
  if (!h->oldest) return;
  // Works back from the newest request, freeing those not yet started, until it meets one that
  // was.
  while (h->newest && (h->newest->state == 1 || h->newest->state == 2)) {
    if (h->newest->state == 1) {
      FreeRequest(h, h->newest);
      continue;
    }
    h->newest->state = 4;
    break;
  }
  if (h->current) {
    while (h->oldest && h->oldest != h->current) FreeRequest(h, h->oldest);
    h->current->state = 4;
  }
  for (int i = 0; i < h->numtaps; ++i) {
    h->taps[i].waiting = 0;
    h->taps[i].first = nullptr;
  }
  h->buffered = 0;
  for (uint8_t* q = h->releasepos; q != h->fillpos; q = Next(h, q)) {
    if (Rd(q) == STREAM_TAG_WRAP) continue;
    Wr(q + 4, SizeOf(q));
    Wr(q, STREAM_TAG_RELEASED);
  }
  // A waiting stream has no operation pending whose callback would finish the job, so it is made
  // idle here.
  if (h->state == STREAM_WAITING) {
    h->state = STREAM_IDLE;
    if (h->fillpos == h->wrapbase) {
      h->fillpos = h->wrapbase = h->datastart;
    } else if (h->lastchunk) {
      uint8_t* c = h->lastchunk;
      // Stretches the last chunk to a 32-byte boundary, as Parse does for an end chunk, so the
      // next source starts aligned; partial bytes after it are dropped.
      const uint32_t padded = uint32_t(RoundUp32(c + SizeOf(c)) - c);
      Wr(c + 4, padded);
      h->fillpos = c + padded;
    }
    h->writepos = h->fillpos;
  }
}

void STREAM_destroy(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return;
  STREAM_kill(tap);
  for (;;) {
    int state;
    {
      // Locked only for a look at the state: the callbacks need the mutex to bring the stream out
      // of reading.
      Lock lock(h);
      state = h->state;
    }
    if (state != STREAM_READING) break;
    if (THREAD_iscurrent(THREAD_MAIN)) SYNCTASK_run(0);
    THREAD_yield(0);
  }
  HANDLE_def* file;
  {
    Lock lock(h);
    h->tag = 0;
    file = h->file;
    h->file = nullptr;
  }
  // Comes after the scope above, because the Lock there still has to unlock this mutex.
  MUTEX_destroy(&h->mutex);
  if (file) FILESYS_closesync(file, 100);
}

int STREAM_gettable(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return 0;
  Lock lock(h);
  // Counts bytes, not chunks, and falls when a chunk is taken, not when it is released.
  return tap->waiting;
}

int STREAM_state(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return 0;
  Lock lock(h);
  return h->state;
}

bool STREAM_isendofstream(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return false;
  Lock lock(h);
  // Says nothing about chunks that were taken but not yet released.
  return h->state == STREAM_IDLE && tap->waiting == 0;
}

int STREAM_buffersize(TAPSTRUCTtag* tap) {
  H* h = Valid(tap);
  if (!h) return 0;
  // Needs no lock, since both ends are fixed in STREAM_create.
  return int(h->dataend - h->datastart);
}
