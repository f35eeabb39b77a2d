/*
 * Loads whole files in two ways. In the background, Start takes a record from a fixed table and
 * queues an open; each completion then runs Step, which queues the size, read or close that
 * follows, until the record's op is 0 and the request counts as finished. One mutex guards the
 * free queue, the ids and the op and cancel state, which callers and completions share, so
 * ASYNCFILE_init must come before the other ASYNCFILE_ calls. The FILE_ helpers use none of this:
 * they hand a FileArgs to a section function run by FILESYS_atomic and read the outcome back from
 * it.
 */
#include "foundation/system/asyncfile.h"

#include <cstdint>
#include <cstring>

#include "foundation/system/filesys.h"
#include "foundation/system/mutex.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"

namespace {

constexpr int kPiece = 32768;
// One below sync_priority, at which Start queues the open; larger values are the ones that wait.
constexpr int kStepPriority = 99;

// One load. While the chain runs, Step alone moves handle, offset, toread and dest, without the
// mutex; op, cancelled and collecting are read and set under it by callers too.
struct REQUESTSTRUCTtag {
  // In use: a multiple of 256 with the record's index in the low byte. Free: the bare index, below
  // 256, which Find rejects.
  int id;
  REQUESTSTRUCTtag* next;  // the free queue
  int loaded;
  // Set by ASYNCFILE_release; from then on that call frees the record, and neither Step nor
  // ASYNCFILE_cancel may.
  int collecting;
  int cancelled;
  void* allocated;  // the buffer this layer allocated, 0 for the caller's
  void* callback;   // always null
  int op;           // the file operation in flight
  HANDLE_def* handle;
  int offset;
  int toread;  // for an allocating load, first the memory flags
  uint8_t* dest;
  // Kept beside the record's own fields.
  void* start;  // the buffer's start, given back on release
  bool allocating;
  bool failed;
  bool inuse;
};

REQUESTSTRUCTtag* request = nullptr;
int numrequests = 0;
REQUESTSTRUCTtag* freehead = nullptr;
REQUESTSTRUCTtag* freetail = nullptr;
MUTEX mutex;
int requestidcounter = 0;

struct Lock {
  Lock() { MUTEX_lock(&mutex); }
  ~Lock() { MUTEX_unlock(&mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Call with the mutex held. Comparing the whole id, not just the index in its low byte, turns away
// an old id whose record has since been given to another request.
REQUESTSTRUCTtag* Find(int id) {
  if (!request || id < 256) return nullptr;
  const int index = id & 0xFF;
  if (index >= numrequests) return nullptr;
  REQUESTSTRUCTtag* r = &request[index];
  return r->inuse && r->id == id ? r : nullptr;
}

// Under the mutex.
void FreeRecord(REQUESTSTRUCTtag* r) {
  const int index = int(r - request);
  std::memset(r, 0, sizeof *r);
  r->id = index;
  // Freed records join the tail and are taken from the head, so a record rests as long as possible
  // before it is used again.
  if (freetail) freetail->next = r;
  else freehead = r;
  freetail = r;
}

REQUESTSTRUCTtag* TakeRecord() {
  Lock lock;
  REQUESTSTRUCTtag* r = freehead;
  if (!r) return nullptr;
  freehead = r->next;
  // Without this, the next FreeRecord would link its record behind one that is in use, and the
  // queue would lose it.
  if (!freehead) freetail = nullptr;
  const int index = r->id & 0xFF;
  std::memset(r, 0, sizeof *r);
  requestidcounter += 256;
  if (requestidcounter == 0) requestidcounter = 256;
  // With a fresh table, the first request gets 256 | 0 = 256 and the second 512 | 1 = 513.
  r->id = requestidcounter | index;
  r->inuse = true;
  return r;
}

void Step(int op, int status, void* user);

// Starts the next operation of the chain; when nothing could be queued the
// request ends where it is.
void Chain(REQUESTSTRUCTtag* r, int op) {
  {
    Lock lock;
    // Stored before the callback is attached: Step may run at once and put the next operation, or
    // 0, here, which a later store would overwrite.
    r->op = op;
  }
  if (op) FILESYS_callbackop(op, Step);
}

// Ends the chain on success, failure and cancellation alike. The record stays busy until Step sees
// the close complete.
void Close(REQUESTSTRUCTtag* r) {
  const int op = FILESYS_close(r->handle, kStepPriority, r);
  if (op) {
    Chain(r, op);
    return;
  }
  // No record for the close: the handle stays open, but the request must end.
  PRINT_string("ASYNCFILE: could not queue the close of a load.\n");
  bool freeIt;
  {
    Lock lock;
    r->op = 0;
    // A cancelled request that nobody is collecting has no other owner left, so it is freed here.
    freeIt = r->cancelled && !r->collecting;
  }
  if (freeIt) {
    if (r->allocated) gFileSysOpts.free(r->allocated);
    Lock lock;
    FreeRecord(r);
  }
}

// Asks for at most one piece. A 70000-byte file takes reads of 32768, 32768 and 4464 bytes.
void Read(REQUESTSTRUCTtag* r) {
  const int n = r->toread < kPiece ? r->toread : kPiece;
  const int op = FILESYS_read(r->handle, r->offset, r->dest, n, kStepPriority, r);
  if (!op) {
    r->failed = true;
    Close(r);
    return;
  }
  Chain(r, op);
}

// A load that went wrong keeps nothing: an allocating load drops its buffer, so
// no caller ever takes a partial file for a whole one.
void Fail(REQUESTSTRUCTtag* r) {
  r->failed = true;
  r->loaded = 0;
  if (r->allocated) {
    gFileSysOpts.free(r->allocated);
    r->allocated = nullptr;
    r->start = nullptr;
  }
}

// The completion callback and the state machine of a load. Bits 8 to 15 of op say which kind of
// operation finished; each case either queues the next one or leaves op at 0.
void Step(int op, int status, void* user) {
  REQUESTSTRUCTtag* r = static_cast<REQUESTSTRUCTtag*>(user);
  const int command = (uint32_t(op) >> 8) & 0xFF;
  const intptr_t result = FILESYS_completeop(op);
  bool cancelled;
  {
    Lock lock;
    // A snapshot: a cancel arriving after this is seen by the next step of the chain.
    cancelled = r->cancelled != 0;
  }
  switch (command) {
    case FILECMD_OPEN: {
      r->handle = reinterpret_cast<HANDLE_def*>(result);
      // With no handle there is nothing to close, so the request finishes here with 0 bytes
      // loaded.
      if (!r->handle) {
        Lock lock;
        r->op = 0;
        if (r->cancelled && !r->collecting) FreeRecord(r);
        return;
      }
      // A cancelled load still has an open handle, so it goes through the close before it ends.
      if (cancelled) {
        Close(r);
      } else if (r->allocating) {
        const int size = FILESYS_size(r->handle, kStepPriority, r);
        if (size) Chain(r, size);
        else Close(r);
      } else {
        Read(r);
      }
      return;
    }
    case FILECMD_SIZE: {
      const int size = int(result);
      // An empty file also ends here, finished with 0 bytes and no buffer.
      if (cancelled || status != FILEOP_DONE || size <= 0) {
        Close(r);
        return;
      }
      // toread still holds the memory flags given to ASYNCFILE_load; it becomes the byte count
      // only below.
      void* buffer = gFileSysOpts.alloc("ASYNCFILEBUF", size, r->toread);
      if (!buffer) {
        PRINT_string("ASYNCFILE: no memory for %d bytes of %s.\n", size, r->handle->name);
        Fail(r);
        Close(r);
        return;
      }
      r->allocated = buffer;
      r->start = buffer;
      r->dest = static_cast<uint8_t*>(buffer);
      r->toread = size;
      Read(r);
      return;
    }
    case FILECMD_READ: {
      const int n = int(result);
      if (status != FILEOP_DONE && status != FILEOP_CANCELLED) {
        Fail(r);
        Close(r);
        return;
      }
      r->loaded += n;
      r->dest += n;
      // A short piece marks the end of the file. A 65536-byte file fills two pieces exactly, so a
      // third read, for 0 bytes, ends it.
      if (n < kPiece || cancelled) {
        Close(r);
        return;
      }
      r->toread -= n;
      r->offset += n;
      Read(r);
      return;
    }
    case FILECMD_CLOSE:
    default: {
      bool freeIt;
      void* buffer = nullptr;
      {
        Lock lock;
        r->op = 0;
        // Release and cancel both refuse a request already cancelled, so when no release is
        // waiting the record and its buffer are given back here.
        freeIt = r->cancelled && !r->collecting;
        if (freeIt) buffer = r->allocated;
      }
      if (freeIt) {
        if (buffer) gFileSysOpts.free(buffer);
        Lock lock;
        FreeRecord(r);
      }
      return;
    }
  }
}

// Shared start of both kinds of load. The record is filled before the open is queued, as Step may
// use it from then on.
int Start(const char* name, bool allocating, int memflags, void* buffer, int size) {
  REQUESTSTRUCTtag* r = TakeRecord();
  if (!r) {
    PRINT_string("ASYNCFILE: all %d requests are in use; %s not loaded.\n", numrequests,
                 name ? name : "(null)");
    return 0;
  }
  const int id = r->id;
  r->allocating = allocating;
  r->toread = allocating ? memflags : (size > 0 ? size : 0);
  r->dest = static_cast<uint8_t*>(buffer);
  r->start = buffer;
  const int op = FILESYS_open(name, FILEMODE_READ, sync_priority, r);
  if (!op) {
    Lock lock;
    FreeRecord(r);
    return 0;
  }
  Chain(r, op);
  return id;
}

// Runs the periodic tasks on the main thread and sleeps elsewhere, between polls.
void Pause() {
  if (THREAD_iscurrent(THREAD_MAIN)) {
    SYNCTASK_run(0);
    OSYieldThread();
  } else {
    THREAD_yield(10);
  }
}

}  // namespace

// A second call keeps the existing table and returns 1. The limit of 256 comes from the index
// having to fit the low byte of an id.
int ASYNCFILE_init(int count, int memflags) {
  if (request) return 1;
  if (count <= 0 || count > 256) return 0;
  const int bytes = count * int(sizeof(REQUESTSTRUCTtag));
  request = static_cast<REQUESTSTRUCTtag*>(gFileSysOpts.alloc("ASYNCFILE", bytes, memflags));
  if (!request) return 0;
  std::memset(request, 0, size_t(bytes));
  numrequests = count;
  freehead = freetail = nullptr;
  requestidcounter = 0;
  MUTEX_create(&mutex);
  Lock lock;
  for (int i = 0; i < count; ++i) FreeRecord(&request[i]);
  return 1;
}

int ASYNCFILE_load(const char* name, int memflags) { return Start(name, true, memflags, nullptr, 0); }

int ASYNCFILE_loadat(const char* name, void* buffer, int size) {
  return Start(name, false, 0, buffer, size);
}

// A request that failed also reports 1; only the byte count and buffer from ASYNCFILE_release tell
// the difference.
int ASYNCFILE_getstatus(int id) {
  if (!request) return -1;
  Lock lock;
  const REQUESTSTRUCTtag* r = Find(id);
  if (!r) return -1;
  return r->op == 0 ? 1 : 0;
}

int ASYNCFILE_release(int id, void** buffer, int* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  if (!request) return -1;
  REQUESTSTRUCTtag* r;
  {
    Lock lock;
    r = Find(id);
    if (!r || r->cancelled || r->collecting) return -1;
    // Claims the record, so a second release gets -1 and a cancel during the wait leaves the
    // freeing to this call.
    r->collecting = 1;
  }
  for (;;) {
    int op;
    {
      Lock lock;
      // Read afresh each round, because Step replaces op as the chain moves on. Pause covers the
      // gap between an operation's end and Step storing the next one.
      op = r->op;
    }
    if (!op) break;
    if (FILESYS_waitop(op) != FILEOP_PENDING) Pause();
  }
  Lock lock;
  // Cancelled while waiting: the buffer goes back here, since the caller is told -1 and receives
  // nothing.
  if (r->cancelled) {
    if (r->allocated) gFileSysOpts.free(r->allocated);
    FreeRecord(r);
    return -1;
  }
  // From here the caller owns the buffer.
  if (buffer) *buffer = r->start;
  if (size) *size = r->loaded;
  FreeRecord(r);
  return 1;
}

// A finished request is freed at once. A running one is only marked; its chain still closes the
// file, and the record is freed by Step, Close or the waiting release.
int ASYNCFILE_cancel(int id) {
  if (!request) return -1;
  int op;
  {
    Lock lock;
    REQUESTSTRUCTtag* r = Find(id);
    if (!r || r->cancelled || (r->op == 0 && r->collecting)) return -1;
    r->cancelled = 1;
    op = r->op;
    if (op == 0) {
      if (r->allocated) gFileSysOpts.free(r->allocated);
      FreeRecord(r);
      return 1;
    }
  }
  // Outside the lock, because the Step that follows takes the same mutex.
  FILESYS_cancelop(op);
  return 1;
}

// Cancels what is in use, then waits until no record has an operation in flight, since completions
// write into the table about to be freed.
void ASYNCFILE_restore() {
  if (!request) return;
  for (int i = 0; i < numrequests; ++i) {
    int id;
    {
      Lock lock;
      id = request[i].inuse ? request[i].id : 0;
    }
    if (id) ASYNCFILE_cancel(id);
  }
  for (;;) {
    bool busy = false;
    {
      Lock lock;
      for (int i = 0; i < numrequests; ++i)
        if (request[i].inuse && request[i].op) busy = true;
    }
    if (!busy) break;
    Pause();
  }
  gFileSysOpts.free(request);
  request = nullptr;
  numrequests = 0;
  freehead = freetail = nullptr;
  MUTEX_destroy(&mutex);
}

// ---- blocking helpers ------------------------------------------------------------------

namespace {

// Carries arguments into a section and results out. result and block start at 0 and are set on
// success, so a failed open needs no extra report.
struct FileArgs {
  const char* name;
  void* buffer;
  int size;
  int memflags;
  int result;
  void* block;
};

int SizeSection(int priority, void* arg) {
  FileArgs* a = static_cast<FileArgs*>(arg);
  HANDLE_def* h = nullptr;
  if (!FILESYS_opensync(a->name, FILEMODE_READ, priority, &h)) return 0;
  a->result = FILESYS_sizesync(h, priority - 1);
  FILESYS_closesync(h, priority - 1);
  return 1;
}

int LoadSizeSection(int priority, void* arg) {
  FileArgs* a = static_cast<FileArgs*>(arg);
  HANDLE_def* h = nullptr;
  if (!FILESYS_opensync(a->name, FILEMODE_READ, priority, &h)) return 0;
  const int size = FILESYS_sizesync(h, priority - 1);
  int bytes = size;
  // Rounds the block, not the reported size: a 5000-byte file gets 6144 bytes and still returns
  // 5000.
  if (a->memflags & 0x40) bytes = (bytes + 2047) & ~2047;
  void* block = gFileSysOpts.alloc(a->name, bytes, a->memflags);
  if (!block) {
    PRINT_string("FILE: no memory for %d bytes of %s.\n", bytes, a->name);
    FILESYS_closesync(h, priority - 1);
    return 0;
  }
  const int got = FILESYS_readsync(h, 0, block, size, priority - 1);
  FILESYS_closesync(h, priority - 1);
  if (got != size) {
    PRINT_string("FILE: read %d of the %d bytes of %s.\n", got, size, a->name);
    gFileSysOpts.free(block);
    return 0;
  }
  a->block = block;
  a->result = size;
  return 1;
}

int LoadAtSection(int priority, void* arg) {
  FileArgs* a = static_cast<FileArgs*>(arg);
  HANDLE_def* h = nullptr;
  if (!FILESYS_opensync(a->name, FILEMODE_READ, priority, &h)) return 0;
  int want = FILESYS_sizesync(h, priority - 1);
  // The limit only shortens the read; a file smaller than the buffer is read whole.
  if (a->size > 0 && a->size < want) want = a->size;
  const int got = FILESYS_readsync(h, 0, a->buffer, want, priority - 1);
  FILESYS_closesync(h, priority - 1);
  if (got != want) {
    PRINT_string("FILE: read %d of the %d bytes of %s.\n", got, want, a->name);
    return 0;
  }
  a->result = got;
  return 1;
}

int SaveSection(int priority, void* arg) {
  FileArgs* a = static_cast<FileArgs*>(arg);
  HANDLE_def* h = nullptr;
  if (!FILESYS_opensync(a->name, FILEMODE_CREATE, priority, &h)) return 0;
  const int put = FILESYS_writesync(h, 0, a->buffer, a->size, priority - 1);
  // Closed even after a short write, and a failed close counts as a failed save.
  const bool closed = FILESYS_closesync(h, priority - 1);
  a->result = put == a->size && closed;
  return 1;
}

}  // namespace

bool FILE_exists(const char* name) { return FILESYS_existssync(name, sync_priority); }

int FILE_size(const char* name) {
  FileArgs a{name, nullptr, 0, 0, 0, nullptr};
  FILESYS_atomic(SizeSection, 0, sync_priority, &a);
  return a.result;
}

int FILE_sizez(const char* name) { return FILE_size(name); }

void* FILE_loadsize(const char* name, int* size, int memflags) {
  FileArgs a{name, nullptr, 0, memflags, 0, nullptr};
  FILESYS_atomic(LoadSizeSection, 0, sync_priority, &a);
  if (size) *size = a.block ? a.result : 0;
  return a.block;
}

void* FILE_loadsizez(const char* name, int* size, int memflags) {
  return FILE_loadsize(name, size, memflags);
}

int FILE_loadat(const char* name, void* buffer, int size) {
  FileArgs a{name, buffer, size, 0, 0, nullptr};
  FILESYS_atomic(LoadAtSection, 0, sync_priority, &a);
  return a.result;
}

int FILE_loadatz(const char* name, void* buffer, int size) { return FILE_loadat(name, buffer, size); }

bool FILE_save(const char* name, const void* buffer, int size) {
  FileArgs a{name, const_cast<void*>(buffer), size, 0, 0, nullptr};
  FILESYS_atomic(SaveSection, 0, sync_priority, &a);
  return a.result != 0;
}
