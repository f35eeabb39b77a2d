/*
 * Opens, sizes, writes and closes loose files on the disc or the host, and runs the thread that
 * performs the reads. readfile fills gCurRead and posts a start message; the thread carries the
 * request out and reports the result through gReadDone, still on that thread. A disc request is
 * cut by FILEDEV_nextpiece into aligned pieces, ReadPiece waits for each, and FILEDEV_piecearrived
 * moves past it. One gCurRead and one bounce buffer serve every request, so a new readfile has to
 * wait until the previous one was reported.
 */
#include "foundation/system/filedev.h"

#include <atomic>
#include <cstring>

#include "foundation/system/abortmsg.h"
#include "foundation/system/filesys.h"
#include "foundation/system/hostfile.h"
#include "foundation/system/printstr.h"
#include "foundation/system/timerthread.h"

namespace {

// Messages of the read thread's queue.
enum : intptr_t {
  MSG_START = 0,    // gCurRead holds a new request
  MSG_DVDDONE = 1,  // the disc read in flight has finished
  MSG_POLL = 2,     // time to look at the drive while a read is held
  MSG_QUIT = 3,
};

// Used twice: as the read thread's own priority and as the priority of its disc reads.
constexpr int kReadPriority = 2;
constexpr int kAttempts = 3;  // tries of one piece while the drive says it is fine
constexpr int kDriveWaitMs = 100;

OSThread ReadFileThread;
OSMessageQueue ReadFileThreadMsgQ;
OSMessage ReadFileThreadMsgData[32];
FILEDEV_READ gCurRead;
alignas(32) uint8_t gBounce[FILEDEV_BOUNCESIZE];
void (*gReadDone)(int ok) = nullptr;
// Stored by the disc callback before it posts MSG_DVDDONE, so the result is in place when the read
// thread wakes.
std::atomic<int32_t> gDVDResult{0};
OSAlarm gPollAlarm;
bool gThreadUp = false;

inline uint32_t RoundUp32(uint32_t v) { return (v + 31u) & ~31u; }

void Post(intptr_t msg, int32_t flags) {
  OSSendMessage(&ReadFileThreadMsgQ, reinterpret_cast<OSMessage>(msg), flags);
}

// An alarm handler may not block, so a poll is dropped when the queue is full; the next period
// posts another.
void PollAlarmHandler(OSAlarm*, OSContext*) { Post(MSG_POLL, OS_MESSAGE_NOBLOCK); }

// Waits while the drive reports a state it will come back from (cover open, no
// disc, retry, wrong disc); the platform-requirement screens tell the player. A
// fatal drive cannot be waited out.
bool WaitDriveUsable() {
  bool told = false;
  for (;;) {
    const int32_t s = DVDGetDriveStatus();
    if (s == DVD_STATE_END || s == DVD_STATE_BUSY || s == DVD_STATE_PAUSING) return true;
    if (s == DVD_STATE_FATAL_ERROR) {
      PRINT_string("FILE: the disc drive failed; the read cannot be done.\n");
      return false;
    }
    if (!told) {
      PRINT_string("FILE: waiting for the disc drive (state %d).\n", int(s));
      told = true;
    }
    THREAD_yield(kDriveWaitMs);
  }
}

// Issues the current piece and waits for it, retrying a failed piece once the
// drive is usable again. False when it cannot be read.
bool ReadPiece(FILEDEV_READ* r) {
  DVDFileInfo* fi = &r->handle->dvd;
  for (int attempt = 1;; ++attempt) {
    ++r->reads;
    if (!DVDReadAsyncPrio(fi, r->pieceInto, int32_t(r->pieceLength), int32_t(r->pieceOffset),
                          AyncDVDCallback, kReadPriority)) {
      PRINT_string("FILE: the disc refused a read of %u bytes at %u.\n", r->pieceLength,
                   r->pieceOffset);
      return false;
    }
    // While the drive holds the read, look at it now and then: a drive that has
    // failed for good will never finish it.
    OSCreateAlarm(&gPollAlarm);
    OSSetPeriodicAlarm(&gPollAlarm, OSGetTime() + OSMillisecondsToTicks(kDriveWaitMs),
                       OSMillisecondsToTicks(kDriveWaitMs), PollAlarmHandler);
    bool cancelled = false;
    for (;;) {
      OSMessage msg = nullptr;
      OSReceiveMessage(&ReadFileThreadMsgQ, &msg, OS_MESSAGE_BLOCK);
      const intptr_t m = reinterpret_cast<intptr_t>(msg);
      // Only the completion message ends the wait. Even after DVDCancel the loop goes on until the
      // callback has reported, so the piece's memory is not handed back while the drive may still
      // be using it.
      if (m == MSG_DVDDONE) break;
      if (m == MSG_POLL && !cancelled && DVDGetDriveStatus() == DVD_STATE_FATAL_ERROR) {
        cancelled = true;
        DVDCancel(&fi->cb);
      }
    }
    OSCancelAlarm(&gPollAlarm);
    const int32_t result = gDVDResult.load();
    // Success is the exact byte count; a negative result code or a short count falls through to
    // the retry.
    if (result == int32_t(r->pieceLength)) return true;
    PRINT_string("FILE: a disc read of %u bytes at %u gave %d.\n", r->pieceLength, r->pieceOffset,
                 int(result));
    // A cancelled read means the drive failed for good, so no retry follows. Otherwise a piece
    // gets three tries, with a wait for a usable drive between them.
    if (cancelled || attempt >= kAttempts) return false;
    if (!WaitDriveUsable()) return false;
  }
}

int CarryOut(FILEDEV_READ* r) {
  HANDLE_def* h = r->handle;
  bool ok = true;
  if (h && h->kind == HANDLE_HOST) {
    const int32_t n = HostFileRead(h->host, r->reqOffset, r->reqDest, int32_t(r->reqLength));
    ok = n == int32_t(r->reqLength);
    if (!ok) PRINT_string("FILE: a host read of %u bytes gave %d.\n", r->reqLength, int(n));
    r->step = READSTEP_DONE;
  } else if (h && h->kind == HANDLE_DISC) {
    while (ok && FILEDEV_nextpiece(r)) {
      ok = ReadPiece(r);
      if (ok) FILEDEV_piecearrived(r);
    }
  } else {
    ok = false;
  }
  // Applies to host reads and finished disc reads too: the report is held back while the drive is
  // in a state it can recover from, and a fatal drive fails the request.
  if (!WaitDriveUsable()) ok = false;
  return ok ? 1 : 0;
}

void* ReadFileThreadFunc(void*) {
  for (;;) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&ReadFileThreadMsgQ, &msg, OS_MESSAGE_BLOCK);
    const intptr_t m = reinterpret_cast<intptr_t>(msg);
    if (m == MSG_QUIT) return nullptr;
    if (m != MSG_START) continue;  // a late poll
    const int ok = CarryOut(&gCurRead);
    if (gReadDone) gReadDone(ok);
  }
}

// Compares the start of name with prefix, ASCII letters without regard to case.
bool HasPrefix(const char* name, const char* prefix) {
  // Only the letters of name are folded, so prefix must be given in lower case. A name shorter
  // than the prefix mismatches at its terminator, so nothing past its end is read.
  for (; *prefix; ++name, ++prefix) {
    char a = *name, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

alignas(32) uint8_t ReadFileThreadStackMem[8192];

void initfiledev() {
  if (gThreadUp) return;
  FILESYSOPTS opts;
  opts.size = sizeof opts;
  FILESYS_getopts(&opts);
  uint8_t* stack = static_cast<uint8_t*>(opts.stack);
  uint32_t stackSize = uint32_t(opts.stacksize);
  if (!stack || !stackSize) {
    stack = ReadFileThreadStackMem;
    stackSize = sizeof ReadFileThreadStackMem;
  }
  OSInitMessageQueue(&ReadFileThreadMsgQ, ReadFileThreadMsgData, 32);
  // The stack argument is the address just past the block, because stacks grow downwards here. The
  // queue above is set up first, since the thread waits on it as soon as it is resumed.
  OSCreateThread(&ReadFileThread, ReadFileThreadFunc, nullptr, stack + stackSize, stackSize,
                 kReadPriority, OS_THREAD_ATTR_DETACH);
  OSResumeThread(&ReadFileThread);
  gThreadUp = true;
}

void killfiledev() {
  if (!gThreadUp) return;
  Post(MSG_QUIT, OS_MESSAGE_BLOCK);
  // The thread ends at the message; wait for it so a restart can reuse its record.
  while (!OSIsThreadTerminated(&ReadFileThread)) OSYieldThread();
  gThreadUp = false;
}

void FILEDEV_setreaddone(void (*done)(int ok)) { gReadDone = done; }

// The handle's kind is set only once the open has succeeded, so a failed open leaves it as it was.
// For example "hd:\maps\a.bin" loses its first four characters and opens "maps/a.bin" on the host.
bool openfile(const char* name, unsigned int mode, HANDLE_def* handle) {
  if (!name || !handle) return false;
  const char* path = name;
  bool host = false;
  if (HasPrefix(name, "hd:\\") || HasPrefix(name, "hd:/")) {
    path = name + 4;
    host = true;
  } else if (HasPrefix(name, "hd:")) {
    path = name + 3;
    host = true;
  }
  if (!(mode & 1)) host = true;  // every write or update goes to the host

  char buf[256];
  const size_t n = std::strlen(path);
  if (n >= sizeof buf) return false;
  for (size_t i = 0; i <= n; ++i) buf[i] = path[i] == '\\' ? '/' : path[i];

  if (host) {
    const char* fmode = nullptr;
    switch (mode & 7) {
      case 1: fmode = "rb"; break;
      case 0: fmode = "r+b"; break;
      case 6: fmode = "w+b"; break;
      default: HALX_abortmessage("openfile - ILLEGAL OPEN MODE (%d).\n", int(mode & 7));
    }
    HostFile* f = HostFileOpen(buf, fmode);
    if (!f) return false;
    handle->kind = HANDLE_HOST;
    handle->host = f;
    return true;
  }
  const int32_t entry = DVDConvertPathToEntrynum(buf);
  if (entry == -1) return false;
  std::memset(&handle->dvd, 0, sizeof handle->dvd);
  if (DVDFastOpen(entry, &handle->dvd)) {
    handle->kind = HANDLE_DISC;
    return true;
  }
  DVDClose(&handle->dvd);
  return false;
}

// The kind is cleared even when the close itself reports failure, so a second call returns false
// instead of closing the same file twice.
bool closefile(HANDLE_def* handle) {
  if (!handle) return false;
  bool ok = false;
  if (handle->kind == HANDLE_HOST) {
    ok = HostFileClose(handle->host);
    handle->host = nullptr;
  } else if (handle->kind == HANDLE_DISC) {
    ok = DVDClose(&handle->dvd) != 0;
  } else {
    return false;
  }
  handle->kind = HANDLE_NONE;
  return ok;
}

// Offsets and sizes are signed 32-bit values throughout, so a file above 0x7FFFFFFF bytes reports
// 0.
int getfilesize(HANDLE_def* handle) {
  if (!handle) return 0;
  if (handle->kind == HANDLE_HOST) {
    const int64_t n = HostFileSize(handle->host);
    return n < 0 || n > 0x7FFFFFFF ? 0 : int(n);
  }
  if (handle->kind == HANDLE_DISC)
    return handle->dvd.length > 0x7FFFFFFFu ? 0 : int(handle->dvd.length);
  return 0;
}

int writefile(HANDLE_def* handle, const void* buffer, int offset, int length) {
  if (!handle || handle->kind != HANDLE_HOST || offset < 0 || length < 0) return -1;
  return HostFileWrite(handle->host, offset, buffer, length);
}

int readfile(HANDLE_def* handle, void* buffer, int offset, int length) {
  FILEDEV_beginread(&gCurRead, handle, buffer, uint32_t(offset), uint32_t(length), gBounce);
  Post(MSG_START, OS_MESSAGE_NOBLOCK);
  return 1;
}

void AyncDVDCallback(int32_t result, DVDFileInfo*) {
  gDVDResult.store(result);
  Post(MSG_DVDDONE, OS_MESSAGE_BLOCK);
}

// ---- the read splitter --------------------------------------------------------

void FILEDEV_beginread(FILEDEV_READ* r, HANDLE_def* handle, void* dest, uint32_t offset,
                       uint32_t length, uint8_t* bounce) {
  // Example: offset 40 and length 100 give offsetDown 32, offsetUp 64, offsetEnd 140,
  // offsetEndDown 128, m 8 and mRest 24. The destination bounds are rounded in the same way.
  std::memset(r, 0, sizeof *r);
  r->handle = handle;
  r->reqDest = static_cast<uint8_t*>(dest);
  r->reqOffset = offset;
  r->reqLength = length;
  r->bounce = bounce;
  r->dest = r->reqDest;
  r->offset = offset;
  r->length = length;
  const uintptr_t d = reinterpret_cast<uintptr_t>(dest);
  r->destDown = d & ~uintptr_t(31);
  r->destUp = (d + 31) & ~uintptr_t(31);
  r->destEnd = d + length;
  r->destEndDown = r->destEnd & ~uintptr_t(31);
  r->offsetDown = offset & ~31u;
  r->offsetUp = RoundUp32(offset);
  r->offsetEnd = offset + length;
  r->offsetEndDown = r->offsetEnd & ~31u;
  r->m = offset & 31u;
  r->mRest = 32 - r->m;
}

// Example: offset 40, length 100, destination 0x1008. The head reads 32 bytes at 32 and copies 24
// of them from byte 8; the destination is then 0x1020 and 64 bytes at offset 64 go straight in;
// the last 12 come from a 32-byte bounce read at 128.
bool FILEDEV_nextpiece(FILEDEV_READ* r) {
  if (r->step == 0) {
    if (r->length == 0) {
      r->step = READSTEP_DONE;
      return false;
    }
    // A short read may straddle a unit boundary: offset 40, length 30 ends at 70, so 38 bytes from
    // offset 32 round up to 64, and 30 are copied from byte 8.
    if (r->length < 32) {
      r->step = READSTEP_SMALL;
      r->pieceOffset = r->offsetDown;
      r->pieceLength = RoundUp32(r->offsetEnd - r->offsetDown);
      r->pieceInto = r->bounce;
      r->copyFrom = r->m;
      r->copyLength = r->length;
      return true;
    }
    if (r->m != 0) {
      r->step = READSTEP_HEAD;
      r->pieceOffset = r->offsetDown;
      r->pieceLength = 32;
      r->pieceInto = r->bounce;
      r->copyFrom = r->m;
      r->copyLength = r->mRest;
      return true;
    }
  }
  if (r->step == READSTEP_SMALL || r->step == READSTEP_DONE) {
    r->step = READSTEP_DONE;
    return false;
  }
  const uintptr_t dest = reinterpret_cast<uintptr_t>(r->dest);
  const uint32_t remaining = r->offsetEnd - r->offset;
  // The file offset is a multiple of 32 by now. The destination equals destUp only if it had the
  // same remainder as the offset; otherwise every later piece is bounced, because pieces of 16384
  // never change the remainder.
  if (dest == r->destUp && dest < r->destEndDown) {
    r->step = READSTEP_DIRECT;
    r->pieceOffset = r->offset;
    r->pieceLength = uint32_t(r->destEndDown - dest);
    r->pieceInto = r->dest;
    r->copyFrom = 0;
    r->copyLength = 0;
    return true;
  }
  if (remaining > 0) {
    r->step = READSTEP_BOUNCE;
    r->pieceOffset = r->offset;
    const uint32_t up = RoundUp32(remaining);
    r->pieceLength = up < FILEDEV_BOUNCEPIECE ? up : FILEDEV_BOUNCEPIECE;
    r->pieceInto = r->bounce;
    r->copyFrom = 0;
    r->copyLength = remaining < FILEDEV_BOUNCEPIECE ? remaining : FILEDEV_BOUNCEPIECE;
    return true;
  }
  r->step = READSTEP_DONE;
  return false;
}

void FILEDEV_piecearrived(FILEDEV_READ* r) {
  switch (r->step) {
    case READSTEP_SMALL:
    case READSTEP_HEAD:
    case READSTEP_BOUNCE:
      std::memcpy(r->dest, r->bounce + r->copyFrom, r->copyLength);
      r->dest += r->copyLength;
      r->offset += r->copyLength;
      break;
    case READSTEP_DIRECT:
      // The disc writes to memory behind the data cache, so stale lines must be dropped before
      // anyone reads the bytes. The range covers whole cache lines only, so no neighbouring data
      // is discarded with them.
      DCInvalidateRange(r->pieceInto, r->pieceLength);
      r->dest += r->pieceLength;
      r->offset += r->pieceLength;
      break;
    default:
      break;
  }
}
