/*
 * Queues file requests by priority and runs them one at a time, on loose files or on entries of
 * mounted archives. A request reserves a record, returns its id and goes through iFILE_ExecCommand
 * to RunCommand; iFILE_CommandCompleteCallback then sets the status, calls the callback and starts
 * the next one. Reads finish later on the read thread, while the other commands finish inside
 * RunCommand. The record and its id live until FILESYS_completeop collects the result. Mounting
 * and unmounting are chains of such requests linked by callbacks, and the blocking forms wait on
 * the same machinery. FileMutex guards the queue, tables and mount list.
 */
#include "foundation/system/filesys.h"

#include <cstring>

#include "foundation/system/abortmsg.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"

namespace {

constexpr int kDefaultHandles = 24;
constexpr int kDefaultOps = 10;
// An id keeps the record index in one byte, so there can be no more than 256 records.
constexpr int kMaxOps = 256;
// Size of the first read of an archive. A header that is longer gets a buffer of its exact size
// and a second read.
constexpr int kHeaderBuf = 2048;
constexpr int kSyncPiece = 32768;

void* DefaultFILE_malloc(const char*, int, int) {
  HALX_abortmessage("DefaultFILE_malloc - must set memory callbacks with FILESYS_setopts.\n");
}
void DefaultFILE_mfree(void*) {
  HALX_abortmessage("DefaultFILE_mfree - must set memory callbacks with FILESYS_setopts.\n");
}

bool gInitialised = false;
// Stays null when the caller supplied the memory through FILESYS_initadr, so FILESYS_restore frees
// only what FILESYS_init allocated.
void* gOwnTables = nullptr;  // the tables' memory when FILESYS_init took it
uint16_t gSerial = 0;

void InstallDefaultHooks() {
  if (!gFileSysOpts.alloc) gFileSysOpts.alloc = DefaultFILE_malloc;
  if (!gFileSysOpts.free) gFileSysOpts.free = DefaultFILE_mfree;
}

void* Alloc(const char* label, int size, int flags) { return gFileSysOpts.alloc(label, size, flags); }
void Free(void* p) {
  if (p) gFileSysOpts.free(p);
}

struct Lock {
  Lock() { MUTEX_lock(&FileMutex); }
  ~Lock() { MUTEX_unlock(&FileMutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// The serial sits in the upper 16 bits, the command in the next byte and the record index in the
// lowest. Serial 5 in record 3 gives 0x00050003 plus the command shifted left by 8.
int OpId(const FILEOPERATION_def* op) {
  return int(uint32_t(op->serial) << 16 | uint32_t(op->command) << 8 | op->index);
}

// The record an id names while it is still valid. Under FileMutex.
FILEOPERATION_def* FindOp(int id) {
  // The serial tells the current user of a record from earlier ones, so an id kept after its
  // operation was completed finds nothing, even when the record is in use again.
  if (!gInitialised || id == 0) return nullptr;
  const uint32_t u = uint32_t(id);
  const int index = int(u & 0xFF);
  if (index >= gFileDevice.numops) return nullptr;
  FILEOPERATION_def* op = &gFileDevice.ops[index];
  if (op->command == FILECMD_FREE || op->serial != uint16_t(u >> 16)) return nullptr;
  return op;
}

// Returns a record that is taken but not queued. Nothing runs until it is passed to
// iFILE_ExecCommand, which lets the callers fill it in, or hold it back for a whole mount, without
// the lock.
FILEOPERATION_def* ReserveOp(uint8_t command, int priority, void* user) {
  if (!gInitialised) return nullptr;
  Lock lock;
  for (int i = 0; i < gFileDevice.numops; ++i) {
    FILEOPERATION_def* op = &gFileDevice.ops[i];
    if (op->command != FILECMD_FREE) continue;
    std::memset(op, 0, sizeof *op);
    // Zero is skipped when the serial wraps, so no id is ever 0 and the request functions can
    // return 0 for "nothing reserved".
    gSerial = gSerial == 0xFFFF ? 1 : uint16_t(gSerial + 1);
    op->serial = gSerial;
    op->command = command;
    op->index = uint8_t(i);
    op->priority = priority;
    op->user = user;
    return op;
  }
  PRINT_string("FILE: all %d operation records are in use; nothing queued.\n", gFileDevice.numops);
  return nullptr;
}

// Call under FileMutex. The range test comes before inuse is read, so a pointer from outside the
// table is refused without being dereferenced.
bool ValidHandle(const HANDLE_def* h) {
  if (!h || !gFileDevice.handles) return false;
  const HANDLE_def* first = gFileDevice.handles;
  if (h < first || h >= first + gFileDevice.numhandles) return false;
  return h->inuse != 0;
}

// A record for a request on an open handle; refused (error 6) when the handle is
// not one of the table's handles in use.
FILEOPERATION_def* ReserveHandleOp(uint8_t command, HANDLE_def* handle, int priority, void* user) {
  // A bad handle still gets a record. The error travels with it through the queue, and the caller
  // learns of it in the same way as of a failed read.
  FILEOPERATION_def* op = ReserveOp(command, priority, user);
  if (!op) return nullptr;
  op->handle = handle;
  Lock lock;
  if (!ValidHandle(handle)) op->error = FILEERR_NOHANDLE;
  return op;
}

HANDLE_def* AllocHandle(const char* name) {
  if (!name) return nullptr;
  const size_t n = std::strlen(name);
  // 255 characters and the terminator just fill the handle's name field.
  if (n > 255) {
    PRINT_string("FILE: the name \"%.40s...\" is longer than 255 characters.\n", name);
    return nullptr;
  }
  Lock lock;
  for (int i = 0; i < gFileDevice.numhandles; ++i) {
    HANDLE_def* h = &gFileDevice.handles[i];
    if (h->inuse) continue;
    std::memset(h, 0, sizeof *h);
    h->inuse = 1;
    std::memcpy(h->name, name, n + 1);
    return h;
  }
  PRINT_string("FILE: all %d file handles are in use; cannot open %s.\n", gFileDevice.numhandles,
               name);
  return nullptr;
}

// A handle that still holds a loose file closes it, so no file is leaked.
void ReleaseHandle(HANDLE_def* h) {
  if (!h) return;
  // The file is closed while inuse is still set, so AllocHandle cannot give the slot to another
  // open in the meantime.
  if (h->kind == HANDLE_DISC || h->kind == HANDLE_HOST) closefile(h);
  Lock lock;
  h->kind = HANDLE_NONE;
  h->inuse = 0;
}

// Call under FileMutex, since it walks the mount list.
bool IsArchiveFile(const HANDLE_def* h) {
  for (const MOUNT_def* m = gFileDevice.mounted; m; m = m->next)
    if (m->handle == h) return true;
  return false;
}

void RunCommand(FILEOPERATION_def* op);

// Queues op (when given) and starts the head of the queue when nothing is active
// and its priority is within the threshold.
void iFILE_ExecCommand(FILEOPERATION_def* op) {
  FILEOPERATION_def* start = nullptr;
  {
    Lock lock;
    if (op) {
      // Lower numbers run first. The walk passes equal priorities, so requests of one priority
      // keep their order: 20 put into 10, 20, 30 lands behind the existing 20.
      FILEOPERATION_def** link = &gFileDevice.head;
      while (*link && (*link)->priority <= op->priority) link = &(*link)->next;
      op->next = *link;
      *link = op;
      ++gFileDevice.queued;
    }
    FILEOPERATION_def* head = gFileDevice.head;
    // Only the head needs testing, because the list is sorted: when its priority number is above
    // the threshold, so are all the others.
    if (!gFileDevice.active && head && head->priority <= gFileDevice.threshold) {
      gFileDevice.head = head->next;
      head->next = nullptr;
      --gFileDevice.queued;
      gFileDevice.active = head;
      start = head;
    }
  }
  // Run after the lock is released, because many commands finish on the spot and call user code.
  // Setting active under the lock already keeps other threads from starting a second command.
  if (start) RunCommand(start);
}

// Ends the active operation. Everything the callback needs is copied under the lock, because once
// the status is set another thread, or the callback itself, may complete the id and clear the
// record.
void iFILE_CommandCompleteCallback(int ok) {
  FILESYS_CALLBACK cb = nullptr;
  int id = 0, status = 0;
  void* user = nullptr;
  {
    Lock lock;
    FILEOPERATION_def* op = gFileDevice.active;
    if (!op) return;
    // A cancel that arrived while the command ran overrides its result, even when the work
    // succeeded.
    op->status = int8_t(op->cancel ? FILEOP_CANCELLED : ok ? FILEOP_DONE : FILEOP_FAILED);
    // Cleared before the callback runs, so a request made inside the callback can start at once.
    gFileDevice.active = nullptr;
    ++gFileDevice.depth;
    cb = op->callback;
    id = OpId(op);
    status = op->status;
    user = op->user;
  }
  if (cb) cb(id, status, user);
  int depth;
  {
    Lock lock;
    depth = --gFileDevice.depth;
  }
  // With callbacks nested, or running on two threads, only the last one to return starts the next
  // queued command from here.
  if (depth == 0) iFILE_ExecCommand(nullptr);
}

void ReadDone(int ok) { iFILE_CommandCompleteCallback(ok); }

// Looks name up in the mounted archives, newest first; only in the archive whose
// file was mounted under exactly archive when that is given.
bool OpenEntry(HANDLE_def* h, const char* archive, size_t archiveLen, const char* entry) {
  Lock lock;
  for (MOUNT_def* m = gFileDevice.mounted; m; m = m->next) {
    if (archive &&
        (std::strlen(m->handle->name) != archiveLen || std::strncmp(m->handle->name, archive, archiveLen)))
      continue;
    int offset = 0, size = 0;
    if (BIG_locateentryz(m->header, m->headersize, entry, 0, &offset, &size)) {
      // The directory is data from the file, so an entry's range is held against the archive's
      // real size before a handle may read through it.
      if (!BIG_entryfits(offset, size, m->handle->size)) {
        PRINT_string("FILE: entry %s of %s lies outside the archive.\n", entry, m->handle->name);
        return false;
      }
      h->kind = HANDLE_BIGENTRY;
      h->entry.mount = m;
      h->entry.offset = offset;
      h->size = size;
      return true;
    }
    // The named archive was searched and lacks the entry, so no other archive is tried.
    if (archive) return false;
  }
  return false;
}

bool DoOpen(HANDLE_def* h, int mode) {
  const char* name = h->name;
  // "data.big|a.bin" looks for a.bin only in the archive mounted as data.big, while "|a.bin" looks
  // in every mounted archive and skips loose files.
  if (const char* bar = std::strchr(name, '|')) {
    if (bar == name) return OpenEntry(h, nullptr, 0, bar + 1);
    return OpenEntry(h, name, size_t(bar - name), bar + 1);
  }
  // A loose file wins over an archive entry of the same name. The archives are tried afterwards
  // only for reading, since entries cannot be written.
  if (openfile(name, unsigned(mode), h)) {
    h->size = getfilesize(h);
    return true;
  }
  if (mode & 1) return OpenEntry(h, nullptr, 0, name);
  return false;
}

// Runs the active operation without holding FileMutex. Each path must lead to exactly one
// iFILE_CommandCompleteCallback, or active stays set and the queue stops; for a read that is
// handed on, ReadDone makes the call.
void RunCommand(FILEOPERATION_def* op) {
  if (op->error) {
    iFILE_CommandCompleteCallback(0);
    return;
  }
  HANDLE_def* h = op->handle;
  switch (op->command) {
    case FILECMD_OPEN:
      iFILE_CommandCompleteCallback(DoOpen(h, op->argument));
      return;
    case FILECMD_EXISTS: {
      // The test is a real open for reading, so archive entries count as well. The handle is given
      // back before the result is reported.
      const bool found = DoOpen(h, FILEMODE_READ);
      op->argument = found ? 1 : 0;
      op->handle = nullptr;
      ReleaseHandle(h);
      iFILE_CommandCompleteCallback(found);
      return;
    }
    case FILECMD_CLOSE: {
      bool ok;
      {
        Lock lock;
        // Asked again here although FILESYS_close already did, because the file may have become a
        // mounted archive while the close waited in the queue.
        ok = !IsArchiveFile(h);
      }
      // An archive entry has no open file of its own; its handle is simply released and the
      // archive stays open.
      if (ok && h->kind != HANDLE_BIGENTRY) ok = closefile(h);
      if (ok) ReleaseHandle(h);
      iFILE_CommandCompleteCallback(ok);
      return;
    }
    case FILECMD_READ: {
      if (op->length <= 0) {
        iFILE_CommandCompleteCallback(1);
        return;
      }
      HANDLE_def* file = h;
      int offset = op->argument;
      // Entry reads go to the archive's own file. Reading at 100 in an entry that starts at 4096
      // reads the archive at 4196.
      if (h->kind == HANDLE_BIGENTRY) {
        file = h->entry.mount->handle;
        offset += h->entry.offset;
      }
      if (file->kind != HANDLE_DISC && file->kind != HANDLE_HOST) {
        iFILE_CommandCompleteCallback(0);
        return;
      }
      // The operation stays active after this return. The read thread reports through ReadDone,
      // and only then can the next command start.
      readfile(file, op->buffer, offset, op->length);
      return;
    }
    case FILECMD_WRITE: {
      const int n = writefile(h, op->buffer, op->argument, op->length);
      const bool ok = n == op->length;
      // Even a partial write can lengthen the file. The size is kept in the handle, where later
      // reads are clipped against it: 50 bytes written at 80 make a 100-byte file 130 long.
      if (n > 0 && op->argument + n > h->size) h->size = op->argument + n;
      op->length = n < 0 ? 0 : n;
      iFILE_CommandCompleteCallback(ok);
      return;
    }
    case FILECMD_SIZE:
      op->argument = h->size;
      iFILE_CommandCompleteCallback(1);
      return;
    case FILECMD_ADDBIG:
    case FILECMD_DELBIG:
      // The work was done by the chain that queued them.
      iFILE_CommandCompleteCallback(op->handle != nullptr || op->command == FILECMD_DELBIG);
      return;
    default:
      iFILE_CommandCompleteCallback(0);
      return;
  }
}

// ---- mounting --------------------------------------------------------------------

void MountHeaderRead(int op, int status, void* user);

void MountFinish(MOUNT_def* mount, int8_t error);

// The failed archive's file is closed, so the mount operation, passed along as user, can now be
// queued. Its error is already set, and RunCommand will fail it.
void MountClosed(int op, int, void* user) {
  FILESYS_completeop(op);
  iFILE_ExecCommand(static_cast<FILEOPERATION_def*>(user));
}

// Ends a mount that cannot go ahead: releases the record, closes the archive's
// file when it was opened, and lets the mount operation fail.
void MountFinish(MOUNT_def* mount, int8_t error) {
  FILEOPERATION_def* op = mount->mountop;
  HANDLE_def* h = mount->handle;
  // The mount record is freed below, so all that is still needed from it is fetched first. The
  // close is accepted because a failed mount was never put on the mount list.
  const int priority = op->priority;
  op->error = error;
  op->handle = nullptr;
  Free(mount->header);
  Free(mount);
  if (!h) {
    iFILE_ExecCommand(op);
    return;
  }
  const int close = FILESYS_close(h, priority, op);
  if (close) {
    FILESYS_callbackop(close, MountClosed);
  } else {
    ReleaseHandle(h);
    iFILE_ExecCommand(op);
  }
}

// Reads into the header buffer at the same position as in the file, so a second read continues
// exactly where the first one stopped.
void MountReadMore(MOUNT_def* mount, int from, int length) {
  const int op = FILESYS_read(mount->handle, from, mount->header + from, length,
                              mount->mountop->priority, mount);
  if (!op) {
    MountFinish(mount, FILEERR_REFUSED);
    return;
  }
  FILESYS_callbackop(op, MountHeaderRead);
}

// Runs after each header read. It either fails the mount, asks for the rest of a long header and
// is then called again, or puts the archive on the list.
void MountHeaderRead(int op, int status, void* user) {
  MOUNT_def* mount = static_cast<MOUNT_def*>(user);
  const int n = int(FILESYS_completeop(op));
  if (status != FILEOP_DONE) {
    MountFinish(mount, FILEERR_REFUSED);
    return;
  }
  // May be below 2048 after the first read, since FILESYS_read clips at the end of a small
  // archive.
  mount->headerread += n;
  const char* name = mount->handle->name;
  const int fileSize = mount->handle->size;
  const int have = mount->headerread;
  const int header = BIG_sizeofheader(mount->header, have);
  if (header == 0) {
    PRINT_string("FILE: %s is no BIG archive; not mounted.\n", name);
    MountFinish(mount, FILEERR_REFUSED);
    return;
  }
  // Checked before anything is allocated, so a damaged header size cannot ask for a buffer larger
  // than the file.
  if (header > fileSize) {
    PRINT_string("FILE: the header of %s runs past the file's end; not mounted.\n", name);
    MountFinish(mount, FILEERR_REFUSED);
    return;
  }
  if (header > have) {
    // Move the bytes read aside on the other side of the pool, so the full header
    // buffer can take the freed place.
    void* tmp = Alloc("tmp bigfile buf", have, mount->memflags ^ 0x100);
    if (!tmp) {
      MountFinish(mount, FILEERR_REFUSED);
      return;
    }
    std::memcpy(tmp, mount->header, size_t(have));
    Free(mount->header);
    mount->header = static_cast<uint8_t*>(Alloc("bigfile buf", header, mount->memflags));
    if (!mount->header) {
      Free(tmp);
      MountFinish(mount, FILEERR_REFUSED);
      return;
    }
    std::memcpy(mount->header, tmp, size_t(have));
    Free(tmp);
    // With a header of 5000 bytes, the first 2048 are kept and 2952 are read at offset 2048. The
    // next call then has all 5000 and goes on to the checks.
    MountReadMore(mount, have, header - have);
    return;
  }
  const int count = BIG_count(mount->header, header);
  // The last entry must be found within the header before the archive may be searched by opens.
  if (count > 0 && !BIG_locateentryz(mount->header, header, nullptr, count - 1, nullptr, nullptr)) {
    PRINT_string("FILE: the directory of %s is damaged; not mounted.\n", name);
    MountFinish(mount, FILEERR_REFUSED);
    return;
  }
  mount->headersize = header;
  FILEOPERATION_def* mop = mount->mountop;
  {
    Lock lock;
    // New archives go to the front, so their entries hide those of the same name in older ones.
    // headersize is set before this point, because an open on another thread may search the
    // archive as soon as it is linked.
    mount->next = gFileDevice.mounted;
    gFileDevice.mounted = mount;
    mop->handle = mount->handle;
  }
  iFILE_ExecCommand(mop);
}

void MountOpened(int op, int, void* user) {
  MOUNT_def* mount = static_cast<MOUNT_def*>(user);
  // Completing the open yields the handle, or null when it failed; a failed open's handle was
  // already released by that call.
  HANDLE_def* h = reinterpret_cast<HANDLE_def*>(FILESYS_completeop(op));
  if (!h) {
    MountFinish(mount, FILEERR_NOARCHIVE);
    return;
  }
  mount->handle = h;
  MountReadMore(mount, 0, kHeaderBuf);
}

void UnmountClosed(int op, int status, void* user) {
  FILEOPERATION_def* unmount = static_cast<FILEOPERATION_def*>(user);
  FILESYS_completeop(op);
  if (status != FILEOP_DONE) unmount->error = FILEERR_REFUSED;
  iFILE_ExecCommand(unmount);
}

// ---- blocking helpers ------------------------------------------------------------

struct SyncMove {
  HANDLE_def* handle;
  int offset;
  uint8_t* buffer;
  int remaining;
  int moved;
  // Length asked for in the current step, kept so that SyncMoveDone can recognise a short one.
  int piece;
  int priority;
  bool write;
  // Set as the very last access to the record: it lives on the waiting caller's stack and may be
  // gone straight afterwards.
  std::atomic<int> done;
};

void SyncMoveDone(int op, int status, void* user);

void SyncMoveNext(SyncMove* s) {
  // Each piece is an operation of its own, so more urgent requests can run in between. 70000 bytes
  // go as 32768, 32768 and 4464.
  const int piece = s->remaining < kSyncPiece ? s->remaining : kSyncPiece;
  if (piece <= 0) {
    s->done.store(1);
    return;
  }
  s->piece = piece;
  const int op = s->write
                     ? FILESYS_write(s->handle, s->offset, s->buffer, piece, s->priority, s)
                     : FILESYS_read(s->handle, s->offset, s->buffer, piece, s->priority, s);
  if (!op) {
    s->done.store(1);
    return;
  }
  // The piece may already be finished, and then SyncMoveDone runs inside this call. The record
  // must not be touched after it.
  FILESYS_callbackop(op, SyncMoveDone);
}

void SyncMoveDone(int op, int status, void* user) {
  SyncMove* s = static_cast<SyncMove*>(user);
  const int n = int(FILESYS_completeop(op));
  s->moved += n;
  s->offset += n;
  s->buffer += n;
  s->remaining -= n;
  // A short piece means the end of the file. Asking for 70000 bytes of a 40000-byte file moves
  // 32768, then 7232, and stops with 40000. A failed piece adds nothing, because
  // FILESYS_completeop returns 0 for it.
  if (status != FILEOP_DONE || n < s->piece) {
    s->done.store(1);
    return;
  }
  SyncMoveNext(s);
}

int SyncMoveRun(HANDLE_def* h, int offset, void* buffer, int size, int priority, bool write) {
  SyncMove s;
  s.handle = h;
  s.offset = offset;
  s.buffer = static_cast<uint8_t*>(buffer);
  s.remaining = size;
  s.moved = 0;
  s.piece = 0;
  s.priority = priority;
  s.write = write;
  s.done.store(0);
  SyncMoveNext(&s);
  FILESYS_waitflag(&s.done);
  return s.moved;
}

}  // namespace

FILESYSOPTS gFileSysOpts = {sizeof(FILESYSOPTS), nullptr, nullptr, nullptr, 0, 32768};
FILEDEVICE_def gFileDevice = {};
MUTEX FileMutex = {};

// ---- set-up ------------------------------------------------------------------------

int FILESYS_getopts(FILESYSOPTS* opts) {
  if (!opts) return 0;
  FILESYSOPTS cur = gFileSysOpts;
  // Reports the built-in stack when none was set, so initfiledev gets a usable one from here.
  if (!cur.stack || !cur.stacksize) {
    cur.stack = ReadFileThreadStackMem;
    cur.stacksize = int(sizeof ReadFileThreadStackMem);
  }
  int n = opts->size;
  if (n > int(sizeof cur)) {
    std::memset(opts, 0, size_t(n));
    n = int(sizeof cur);
  }
  // A caller with a shorter record gets just the fields it has room for; with no room for even the
  // size field, nothing is written.
  if (n < int(sizeof(int))) return 1;
  const int size = opts->size;
  std::memcpy(opts, &cur, size_t(n));
  opts->size = size;
  return 1;
}

int FILESYS_setopts(const FILESYSOPTS* opts) {
  // Fields beyond the size the caller states become zero, not their earlier values. Null memory
  // hooks are replaced only during initialisation, so a call made later has to supply both.
  if (!opts) return 0;
  int n = opts->size;
  if (n > int(sizeof(FILESYSOPTS))) n = int(sizeof(FILESYSOPTS));
  if (n < 0) n = 0;
  FILESYSOPTS next;
  std::memset(&next, 0, sizeof next);
  std::memcpy(&next, opts, size_t(n));
  next.size = int(sizeof(FILESYSOPTS));
  gFileSysOpts = next;
  return 1;
}

// Must apply the same defaults and limit as FILESYS_initadr, which clears and divides up exactly
// this many bytes. The second argument has no effect on the size.
int FILESYS_overhead(int handles, int, int operations) {
  if (handles <= 0) handles = kDefaultHandles;
  if (operations <= 0) operations = kDefaultOps;
  if (operations > kMaxOps) operations = kMaxOps;
  return operations * int(sizeof(FILEOPERATION_def)) + handles * int(sizeof(HANDLE_def));
}

// The hooks are filled in first, because the tables themselves are allocated through them.
int FILESYS_init(int handles, int second, int operations) {
  InstallDefaultHooks();
  if (gInitialised) return 0;
  const int size = FILESYS_overhead(handles, second, operations);
  void* memory = Alloc("File Sys", size, 0);
  if (!memory) return 0;
  const int r = FILESYS_initadr(handles, second, operations, memory);
  if (r) gOwnTables = memory;
  else Free(memory);
  return r;
}

int FILESYS_initadr(int handles, int second, int operations, void* memory) {
  // The memory must hold at least FILESYS_overhead bytes for the same arguments and stay in place
  // until FILESYS_restore.
  if (gInitialised || !memory) return 0;
  if (handles <= 0) handles = kDefaultHandles;
  if (operations <= 0) operations = kDefaultOps;
  if (operations > kMaxOps) operations = kMaxOps;
  InstallDefaultHooks();
  std::memset(&gFileDevice, 0, sizeof gFileDevice);
  gFileDevice.numops = operations;
  gFileDevice.numhandles = handles;
  gFileDevice.threshold = 255;
  MUTEX_create(&FileMutex);
  std::memset(memory, 0, size_t(FILESYS_overhead(handles, second, operations)));
  gFileDevice.ops = static_cast<FILEOPERATION_def*>(memory);
  // The handles follow directly behind the operation records in the same block.
  gFileDevice.handles = reinterpret_cast<HANDLE_def*>(gFileDevice.ops + operations);
  gInitialised = true;
  // Installed before the thread starts, so no finished read can go unreported.
  FILEDEV_setreaddone(ReadDone);
  initfiledev();
  return 1;
}

void FILESYS_restore() {
  if (!gInitialised) return;
  // Each mount is unlinked under the lock and freed outside it, because ReleaseHandle closes a
  // file and takes the lock itself.
  for (;;) {
    MOUNT_def* m;
    {
      Lock lock;
      m = gFileDevice.mounted;
      if (m) gFileDevice.mounted = m->next;
    }
    if (!m) break;
    Free(m->header);
    ReleaseHandle(m->handle);
    Free(m);
  }
  killfiledev();
  gInitialised = false;
  MUTEX_destroy(&FileMutex);
  std::memset(&gFileDevice, 0, sizeof gFileDevice);
  // Freed last, since the handles released above live in this block.
  if (gOwnTables) Free(gOwnTables);
  gOwnTables = nullptr;
}

// ---- requests ------------------------------------------------------------------------

int FILESYS_open(const char* name, int mode, int priority, void* user) {
  FILEOPERATION_def* op = ReserveOp(FILECMD_OPEN, priority, user);
  if (!op) return 0;
  // Taken before the operation is queued: it may run, finish and be completed on another thread
  // before this function returns, which clears the record.
  const int id = OpId(op);
  op->argument = mode;
  op->handle = AllocHandle(name);
  // A name that is too long or a full handle table still gives a valid id, and the operation then
  // fails when it runs.
  if (!op->handle) op->error = FILEERR_REFUSED;
  iFILE_ExecCommand(op);
  return id;
}

int FILESYS_exists(const char* name, int priority, void* user) {
  FILEOPERATION_def* op = ReserveOp(FILECMD_EXISTS, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  op->handle = AllocHandle(name);
  if (!op->handle) op->error = FILEERR_REFUSED;
  iFILE_ExecCommand(op);
  return id;
}

int FILESYS_close(HANDLE_def* handle, int priority, void* user) {
  FILEOPERATION_def* op = ReserveHandleOp(FILECMD_CLOSE, handle, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  {
    Lock lock;
    // An archive's file has to stay open while entries are read through it, so it can only be
    // closed by way of FILESYS_delbig.
    if (!op->error && IsArchiveFile(handle)) op->error = FILEERR_ARCHIVEFILE;
  }
  iFILE_ExecCommand(op);
  return id;
}

int FILESYS_read(HANDLE_def* handle, int offset, void* buffer, int length, int priority, void* user) {
  FILEOPERATION_def* op = ReserveHandleOp(FILECMD_READ, handle, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  op->buffer = buffer;
  op->argument = offset;
  if (!op->error && (offset < 0 || length < 0 || (length > 0 && !buffer))) {
    op->error = FILEERR_REFUSED;
  } else if (!op->error) {
    // Clipped to the end of the file; a read from the end on moves nothing.
    const int left = handle->size - offset;
    // In a file of 100 bytes, 32 bytes asked for at 90 become 10. The size used is the one at the
    // time of the request, not when the read runs.
    op->length = left <= 0 ? 0 : (length < left ? length : left);
  }
  iFILE_ExecCommand(op);
  return id;
}

int FILESYS_write(HANDLE_def* handle, int offset, const void* buffer, int length, int priority,
                  void* user) {
  FILEOPERATION_def* op = ReserveHandleOp(FILECMD_WRITE, handle, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  op->buffer = const_cast<void*>(buffer);
  op->argument = offset;
  op->length = length;
  if (!op->error && (offset < 0 || length < 0 || (length > 0 && !buffer))) op->error = FILEERR_REFUSED;
  iFILE_ExecCommand(op);
  return id;
}

int FILESYS_size(HANDLE_def* handle, int priority, void* user) {
  FILEOPERATION_def* op = ReserveHandleOp(FILECMD_SIZE, handle, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  iFILE_ExecCommand(op);
  return id;
}

// The mount operation is reserved now but queued only when its chain has ended, so its id stays
// pending throughout. Each step of the chain needs a second record, and a full table fails the
// mount.
int FILESYS_addbig(const char* name, int memflags, int priority, void* user) {
  FILEOPERATION_def* op = ReserveOp(FILECMD_ADDBIG, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  if (!name || std::strlen(name) > 255) {
    op->error = FILEERR_REFUSED;
    iFILE_ExecCommand(op);
    return id;
  }
  {
    Lock lock;
    for (MOUNT_def* m = gFileDevice.mounted; m; m = m->next) {
      if (std::strncmp(m->handle->name, name, 255) == 0) {
        // Mounting a name that is already mounted succeeds with the existing handle; nothing is
        // loaded again and no use count is kept.
        op->handle = m->handle;
        break;
      }
    }
  }
  if (op->handle) {
    iFILE_ExecCommand(op);
    return id;
  }
  MOUNT_def* mount = static_cast<MOUNT_def*>(Alloc(name, int(sizeof(MOUNT_def)), memflags));
  uint8_t* header = static_cast<uint8_t*>(Alloc("bigfile buf", kHeaderBuf, memflags));
  if (!mount || !header) {
    Free(mount);
    Free(header);
    op->error = FILEERR_NOARCHIVE;
    iFILE_ExecCommand(op);
    return id;
  }
  std::memset(mount, 0, sizeof *mount);
  mount->header = header;
  mount->memflags = memflags;
  mount->mountop = op;
  const int open = FILESYS_open(name, FILEMODE_READ, priority, mount);
  if (!open) {
    MountFinish(mount, FILEERR_REFUSED);
    return id;
  }
  // The chain runs from here through MountOpened, MountReadMore and MountHeaderRead, and it ends
  // by queueing the mount operation.
  FILESYS_callbackop(open, MountOpened);
  return id;
}

int FILESYS_delbig(HANDLE_def* handle, int priority, void* user) {
  FILEOPERATION_def* op = ReserveOp(FILECMD_DELBIG, priority, user);
  if (!op) return 0;
  const int id = OpId(op);
  MOUNT_def* mount = nullptr;
  {
    Lock lock;
    // The handle is only compared here, so a pointer that belongs to no mount is refused without
    // being read.
    MOUNT_def** link = &gFileDevice.mounted;
    while (*link && (*link)->handle != handle) link = &(*link)->next;
    bool busy = false;
    if (*link) {
      for (int i = 0; i < gFileDevice.numhandles; ++i) {
        const HANDLE_def* h = &gFileDevice.handles[i];
        // An open entry holds a pointer to its mount record, which is freed below, so the unmount
        // is refused until every such entry is closed.
        if (h->inuse && h->kind == HANDLE_BIGENTRY && h->entry.mount == *link) busy = true;
      }
    }
    if (!*link || busy) {
      op->error = FILEERR_REFUSED;
    } else {
      mount = *link;
      *link = mount->next;
    }
  }
  if (!mount) {
    iFILE_ExecCommand(op);
    return id;
  }
  Free(mount->header);
  Free(mount);
  // Accepted only because the mount was unlinked above; FILESYS_close refuses the file of a listed
  // archive. The unmount operation is queued once this close is done.
  const int close = FILESYS_close(handle, priority, op);
  if (!close) {
    ReleaseHandle(handle);
    iFILE_ExecCommand(op);
    return id;
  }
  FILESYS_callbackop(close, UnmountClosed);
  return id;
}

// ---- operation control ---------------------------------------------------------------

int FILESYS_opstatus(int id) {
  if (!gInitialised) return FILEOP_INVALID;
  Lock lock;
  const FILEOPERATION_def* op = FindOp(id);
  return op ? op->status : FILEOP_INVALID;
}

// The main thread keeps running its system tasks while it waits. The read thread must not wait
// here for a read, for instance from a completion callback, because it could not carry that read
// out while waiting.
void FILESYS_waitflag(const std::atomic<int>* flag) {
  for (;;) {
    if (THREAD_iscurrent(THREAD_MAIN)) {
      SYNCTASK_run(0);
      OSYieldThread();
    } else {
      THREAD_yield(10);
    }
    if (flag->load()) return;
  }
}

int FILESYS_waitop(int id) {
  if (FILESYS_opstatus(id) == FILEOP_INVALID) return FILEOP_INVALID;
  for (;;) {
    if (THREAD_iscurrent(THREAD_MAIN)) {
      SYNCTASK_run(0);
      OSYieldThread();
    } else {
      THREAD_yield(10);
    }
    // Also ends when something else, such as the operation's callback, completes the id in the
    // meantime; the answer is then FILEOP_INVALID.
    const int s = FILESYS_opstatus(id);
    if (s != FILEOP_PENDING) return s;
  }
}

// Collects the result and gives the record back, so it works once per id. Zero stands for failed,
// cancelled, pending and unknown operations alike, but a read of no bytes also gives 0; only the
// status tells them apart.
intptr_t FILESYS_completeop(int id) {
  HANDLE_def* release = nullptr;
  intptr_t result = 0;
  {
    Lock lock;
    FILEOPERATION_def* op = FindOp(id);
    if (!op) return 0;
    if (op->status == FILEOP_PENDING) {
      PRINT_string("FILE: operation %08x is still pending; not completed.\n", unsigned(id));
      return 0;
    }
    if (op->status == FILEOP_DONE) {
      switch (op->command) {
        case FILECMD_OPEN:
        case FILECMD_ADDBIG: result = reinterpret_cast<intptr_t>(op->handle); break;
        case FILECMD_CLOSE:
        case FILECMD_DELBIG: result = 1; break;
        case FILECMD_READ:
        case FILECMD_WRITE: result = op->length; break;
        case FILECMD_SIZE:
        case FILECMD_EXISTS: result = op->argument; break;
        default: break;
      }
    } else if (op->command == FILECMD_OPEN || op->command == FILECMD_ADDBIG) {
      // A mount's handle belongs to the mounted archive or was closed by its chain.
      if (op->command == FILECMD_OPEN) release = op->handle;
    }
    // Clearing the record makes it free for ReserveOp and ends the id, since the serial no longer
    // matches.
    std::memset(op, 0, sizeof *op);
  }
  ReleaseHandle(release);
  return result;
}

int FILESYS_callbackop(int id, FILESYS_CALLBACK fn) {
  int status;
  void* user;
  {
    Lock lock;
    FILEOPERATION_def* op = FindOp(id);
    if (!op) return 0;
    // Status and callback are handled under the same lock as in iFILE_CommandCompleteCallback.
    // Either the completion sees the callback, or this call sees the final status and runs it on
    // the caller's thread, so it is neither lost nor run twice.
    if (op->status == FILEOP_PENDING) {
      op->callback = fn;
      return 1;
    }
    status = op->status;
    user = op->user;
  }
  if (fn) fn(id, status, user);
  return 1;
}

int FILESYS_priorityop(int id, int priority) {
  Lock lock;
  FILEOPERATION_def* op = FindOp(id);
  if (!op) return 0;
  op->priority = priority;
  // With fewer than two operations queued there is no order to change, and the active one has
  // already left the queue.
  if (op->status != FILEOP_PENDING || op == gFileDevice.active || gFileDevice.queued < 2) return 1;
  FILEOPERATION_def** link = &gFileDevice.head;
  while (*link && *link != op) link = &(*link)->next;
  if (!*link) return 1;  // reserved by a chain, not queued
  *link = op->next;
  // Placed like a new request, behind others of the same priority: changed to 20 in a queue of 10,
  // 20, 20, it goes last.
  link = &gFileDevice.head;
  while (*link && (*link)->priority <= priority) link = &(*link)->next;
  op->next = *link;
  *link = op;
  return 1;
}

int FILESYS_cancelop(int id) {
  Lock lock;
  FILEOPERATION_def* op = FindOp(id);
  if (!op) return 0;
  // A mount's chain owns its records and handle until the mount has run, so it
  // runs to its end.
  if (op->command == FILECMD_CLOSE || op->command == FILECMD_DELBIG || op->command == FILECMD_ADDBIG)
    return 0;
  if (op == gFileDevice.active) {
    // A running command is not interrupted. It is marked and ends as cancelled, so a read's buffer
    // must stay valid until the status changes.
    op->cancel = 1;
    return 1;
  }
  if (op->status != FILEOP_PENDING) {
    // A finished operation that was not yet collected loses its result: FILESYS_completeop will
    // return 0 and, for an open, release the handle.
    op->status = FILEOP_CANCELLED;
    return 1;
  }
  FILEOPERATION_def** link = &gFileDevice.head;
  while (*link && *link != op) link = &(*link)->next;
  if (!*link) {
    op->cancel = 1;
    return 1;
  }
  *link = op->next;
  op->next = nullptr;
  --gFileDevice.queued;
  op->status = FILEOP_CANCELLED;
  if (op->callback) op->callback(id, FILEOP_CANCELLED, op->user);
  return 1;
}

int FILESYS_atomic(int (*fn)(int priority, void* arg), int, int priority, void* arg) {
  int old;
  {
    Lock lock;
    old = gFileDevice.threshold;
    // While fn runs, only operations with a priority number up to this one are started; one that
    // is already active carries on. The old value is put back afterwards, so calls can be nested.
    gFileDevice.threshold = priority;
  }
  const int r = fn(priority, arg);
  {
    Lock lock;
    gFileDevice.threshold = old;
  }
  // Operations held back by the threshold do not start by themselves, so the queue is looked at
  // again.
  iFILE_ExecCommand(nullptr);
  return r;
}

// ---- blocking forms --------------------------------------------------------------------

bool FILESYS_opensync(const char* name, int mode, int priority, HANDLE_def** handle) {
  if (handle) *handle = nullptr;
  const int op = FILESYS_open(name, mode, priority, nullptr);
  if (!op) return false;
  // The status is not needed, because completing gives null unless the open succeeded.
  FILESYS_waitop(op);
  HANDLE_def* h = reinterpret_cast<HANDLE_def*>(FILESYS_completeop(op));
  if (handle) *handle = h;
  return h != nullptr;
}

bool FILESYS_addbigsync(const char* name, int memflags, int priority, HANDLE_def** handle) {
  if (handle) *handle = nullptr;
  const int op = FILESYS_addbig(name, memflags, priority, nullptr);
  if (!op) return false;
  FILESYS_waitop(op);
  HANDLE_def* h = reinterpret_cast<HANDLE_def*>(FILESYS_completeop(op));
  if (handle) *handle = h;
  return h != nullptr;
}

bool FILESYS_closesync(HANDLE_def* handle, int priority) {
  const int op = FILESYS_close(handle, priority, nullptr);
  if (!op) return false;
  FILESYS_waitop(op);
  return FILESYS_completeop(op) == 1;
}

bool FILESYS_delbigsync(HANDLE_def* handle, int priority) {
  const int op = FILESYS_delbig(handle, priority, nullptr);
  if (!op) return false;
  FILESYS_waitop(op);
  return FILESYS_completeop(op) == 1;
}

bool FILESYS_existssync(const char* name, int priority) {
  const int op = FILESYS_exists(name, priority, nullptr);
  if (!op) return false;
  FILESYS_waitop(op);
  return FILESYS_completeop(op) == 1;
}

int FILESYS_sizesync(HANDLE_def* handle, int priority) {
  const int op = FILESYS_size(handle, priority, nullptr);
  if (!op) return 0;
  FILESYS_waitop(op);
  return int(FILESYS_completeop(op));
}

int FILESYS_readsync(HANDLE_def* handle, int offset, void* buffer, int size, int priority) {
  // Returns the bytes moved by the pieces that succeeded, so an error and the end of the file both
  // show up as a count below size.
  return SyncMoveRun(handle, offset, buffer, size, priority, false);
}

int FILESYS_writesync(HANDLE_def* handle, int offset, const void* buffer, int size, int priority) {
  return SyncMoveRun(handle, offset, const_cast<void*>(buffer), size, priority, true);
}
