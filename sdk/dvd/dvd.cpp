#include "sdk/dvd/dvd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "sdk/dvd/disc_index.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"

// The drive finds a file from its command block.
static_assert(std::is_standard_layout_v<DVDFileInfo> && offsetof(DVDFileInfo, cb) == 0);

namespace {

constexpr uint32_t kCancelAsked = 1;
constexpr OSTime kNever = INT64_MAX;
// Disc checks go ahead of every read.
constexpr int32_t kCheckPriority = INT32_MIN;

OSMessage const kWake = nullptr;

struct Ping {
  OSMessageQueue done;
  OSMessage slot[1];
};

struct Drive {
  OSMutex mutex;
  bool started = false;
  dvd_host::DiscIndex index;

  DVDCommandBlock* head = nullptr;  // queued, in order of service
  DVDCommandBlock* active = nullptr;
  DVDCommandBlock* held = nullptr;  // done, its completion waiting for the game to be idle
  OSTime activeStart = 0;
  OSTime activeDelay = 0;
  BOOL autoFatal = 0;

  // Faults for tests.
  std::vector<DVDTestDriveStep> script;
  size_t step = 0;
  OSTime stepBegan = 0;
  int32_t stepPolls = 0;
  OSTime readDelay = 0;
  int32_t failCount = 0;
  int32_t failResult = DVD_RESULT_FATAL_ERROR;
  DVDTestReadObserver observer = nullptr;

  OSThread thread;
  OSMessageQueue queue;
  OSMessage queueSlots[16];
  // Under the virtual clock the worker holds a completion back until the
  // game's side is idle, so that the frame a read finishes in does not depend
  // on how fast the host read the file. Set by the worker before it waits on
  // release, taken by the idle hook, which runs only once the worker waits.
  std::atomic<bool> completionHeld{false};
  OSMessageQueue release;
  OSMessage releaseSlots[1];
  OSAlarm alarm;
  alignas(32) unsigned char stack[16384];
};

Drive& TheDrive() {
  static Drive* drive = [] {
    static Drive d;
    OSInitMutex(&d.mutex);
    return &d;
  }();
  return *drive;
}

struct Lock {
  explicit Lock(Drive& d) : d_(d) { OSLockMutex(&d_.mutex); }
  ~Lock() { OSUnlockMutex(&d_.mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  Drive& d_;
};

void Wake(Drive& d) {
  if (d.started) OSSendMessage(&d.queue, kWake, OS_MESSAGE_NOBLOCK);  // a full queue is awake already
}

// ---- the drive script (under the mutex) ----------------------------------------

// Moves past every step that has run out at now.
bool AdvanceScript(Drive& d, OSTime now) {
  bool moved = false;
  while (d.step < d.script.size()) {
    const DVDTestDriveStep& s = d.script[d.step];
    if (s.ticks > 0 && now - d.stepBegan >= s.ticks) {
      d.stepBegan += s.ticks;
    } else if (s.polls > 0 && d.stepPolls >= s.polls) {
      d.stepBegan = now;
    } else {
      break;
    }
    ++d.step;
    d.stepPolls = 0;
    moved = true;
  }
  return moved;
}

bool ScriptActive(const Drive& d) { return d.step < d.script.size(); }

// A scripted state other than idle keeps the drive from reading.
bool DriveHeld(const Drive& d) {
  return ScriptActive(d) && d.script[d.step].status != DVD_STATE_END;
}

OSTime ScriptDeadline(const Drive& d) {
  if (!ScriptActive(d) || d.script[d.step].ticks <= 0) return kNever;
  return d.stepBegan + d.script[d.step].ticks;
}

// ---- the queue (under the mutex) ------------------------------------------------

void Enqueue(Drive& d, DVDCommandBlock* b) {
  DVDCommandBlock* prev = nullptr;
  DVDCommandBlock* cur = d.head;
  while (cur != nullptr && cur->priority <= b->priority) {
    prev = cur;
    cur = cur->next;
  }
  b->prev = prev;
  b->next = cur;
  if (cur != nullptr) cur->prev = b;
  if (prev != nullptr) prev->next = b;
  else d.head = b;
}

void Unlink(Drive& d, DVDCommandBlock* b) {
  if (b->prev != nullptr) b->prev->next = b->next;
  else d.head = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
  b->next = b->prev = nullptr;
}

bool Queued(const Drive& d, const DVDCommandBlock* b) {
  for (const DVDCommandBlock* c = d.head; c != nullptr; c = c->next) {
    if (c == b) return true;
  }
  return false;
}

// Queued, being read or done with its completion held: the drive's until delivered.
bool OwnedByDrive(const Drive& d, const DVDCommandBlock* b) {
  return b == d.active || b == d.held || Queued(d, b);
}

// ---- completions -------------------------------------------------------------

// What to call once the mutex is released: the block may be queued again by
// anyone as soon as its state says it is done, so the callbacks are taken first.
struct Completion {
  DVDCommandBlock* block = nullptr;
  DVDCBCallback blockCallback = nullptr;
  DVDCallback fileCallback = nullptr;
  int32_t result = 0;
};

Completion Finish(DVDCommandBlock* b, int32_t result) {
  Completion c;
  c.block = b;
  c.result = result;
  if (b->command == DVD_COMMAND_READ) {
    c.fileCallback = reinterpret_cast<DVDFileInfo*>(b)->callback;
  } else {
    c.blockCallback = b->callback;
  }
  b->state = result == DVD_RESULT_CANCELED    ? DVD_STATE_CANCELED
             : result == DVD_RESULT_FATAL_ERROR ? DVD_STATE_FATAL_ERROR
                                                : DVD_STATE_END;
  return c;
}

// Completions run as a disc interrupt would: holding the interrupt lock.
void Deliver(const Completion& c) {
  if (c.block == nullptr) return;
  const BOOL level = OSDisableInterrupts();
  if (c.fileCallback != nullptr) c.fileCallback(c.result, reinterpret_cast<DVDFileInfo*>(c.block));
  if (c.blockCallback != nullptr) c.blockCallback(c.result, c.block);
  OSRestoreInterrupts(level);
}

// ---- the worker ----------------------------------------------------------------

int32_t DoRead(Drive& d, DVDCommandBlock* b) {
  if (d.failCount > 0) {
    --d.failCount;
    return d.failResult;
  }
  const DVDFileInfo* fi = reinterpret_cast<const DVDFileInfo*>(b);
  unsigned char* dst = static_cast<unsigned char*>(b->addr);
  uint32_t done = 0;
  while (done < b->length) {
    const ssize_t n = pread(fi->hostFile, dst + done, b->length - done, off_t(b->offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      OSReport("DVD: read of entry %d failed: %s\n", int(fi->entrynum), std::strerror(errno));
      return DVD_RESULT_FATAL_ERROR;
    }
    if (n == 0) break;  // the file's last unit runs past its end
    done += uint32_t(n);
  }
  std::memset(dst + done, 0, b->length - done);
  b->transferredSize = b->length;
  return int32_t(b->length);
}

void AlarmFired(OSAlarm*, OSContext*) { Wake(TheDrive()); }

// Only the worker sets the alarm, outside the drive's mutex, because alarms take
// the interrupt lock and completions take the mutex inside it.
void ArmAlarm(Drive& d, OSTime at) {
  OSCancelAlarm(&d.alarm);
  if (at == kNever) return;
  const OSTime wait = at - OSGetTime();
  OSSetAlarm(&d.alarm, wait > 0 ? wait : 1, AlarmFired);
}

bool DiscLooksRight(const Drive& d) {
  if (!d.index.Present()) return false;
  if (!ScriptActive(d)) return true;
  const int32_t s = d.script[d.step].status;
  return s != DVD_STATE_NO_DISK && s != DVD_STATE_WRONG_DISK && s != DVD_STATE_FATAL_ERROR &&
         s != DVD_STATE_COVER_OPEN;
}

bool OnWorker(Drive& d);

bool ReleaseHeldCompletion() {
  Drive& d = TheDrive();
  if (!d.completionHeld.exchange(false)) return false;
  OSSendMessage(&d.release, nullptr, OS_MESSAGE_NOBLOCK);
  return true;
}

// Does everything the drive can do at the present time.
void Pump(Drive& d) {
  for (;;) {
    Completion done;
    DVDCommandBlock* finished = nullptr;  // done, not yet marked so
    int32_t result = 0;
    OSTime wakeAt = kNever;
    {
      Lock lock(d);
      const OSTime now = OSGetTime();
      AdvanceScript(d, now);
      const bool held = DriveHeld(d);
      if (d.head != nullptr && d.head->command == DVD_COMMAND_CHECK_DISK) {
        finished = d.head;
        Unlink(d, finished);
        result = DiscLooksRight(d) ? 1 : 0;
      } else {
        // A read the drive is to fail goes ahead even in a fault: that failure is
        // how the drive gives up on it.
        if (d.active == nullptr && d.head != nullptr && (!held || d.failCount > 0)) {
          d.active = d.head;
          Unlink(d, d.active);
          d.activeStart = now;
          d.activeDelay = d.readDelay;
        }
        DVDCommandBlock* b = d.active;
        if (b == nullptr) {
          wakeAt = ScriptDeadline(d);
        } else if ((b->hostFlags & kCancelAsked) != 0) {
          finished = b;
          result = DVD_RESULT_CANCELED;
        } else if (now - d.activeStart < d.activeDelay) {
          wakeAt = d.activeStart + d.activeDelay;
        } else if (held && d.failCount == 0) {
          wakeAt = ScriptDeadline(d);
        } else {
          finished = b;
          result = DoRead(d, b);
        }
        if (finished != nullptr) d.active = nullptr;
      }
      if (finished != nullptr && OSHostGetClock() == OSHostClock::Virtual) {
        // Still busy to everyone until the game's side has been idle.
        d.held = finished;
      } else if (finished != nullptr) {
        done = Finish(finished, result);
      }
    }
    if (finished == nullptr) {
      ArmAlarm(d, wakeAt);
      return;
    }
    if (done.block == nullptr) {
      d.completionHeld.store(true);
      OSMessage m;
      OSReceiveMessage(&d.release, &m, OS_MESSAGE_BLOCK);
      Lock lock(d);
      d.held = nullptr;
      // A cancel that came while it was held: its memory was written before.
      if ((finished->hostFlags & kCancelAsked) != 0) result = DVD_RESULT_CANCELED;
      done = Finish(finished, result);
    }
    Deliver(done);
  }
}

void* WorkerMain(void*) {
  Drive& d = TheDrive();
  for (;;) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&d.queue, &msg, OS_MESSAGE_BLOCK);
    Pump(d);
    if (msg != kWake) OSSendMessage(&static_cast<Ping*>(msg)->done, nullptr, OS_MESSAGE_BLOCK);
  }
  return nullptr;
}

bool OnWorker(Drive& d) { return d.started && OSGetCurrentThread() == &d.thread; }

void ReadCompleteSync(int32_t result, DVDFileInfo* fi) {
  OSMessageQueue* mq = static_cast<OSMessageQueue*>(fi->cb.userData);
  OSSendMessage(mq, reinterpret_cast<OSMessage>(intptr_t(result)), OS_MESSAGE_NOBLOCK);
}

}  // namespace

// ---- the interface ---------------------------------------------------------------

void DVDInit() {
  Drive& d = TheDrive();
  const std::string& dir = HostGetOptions().discDir;
  {
    Lock lock(d);
    if (!d.index.Build(dir)) {
      OSReport("DVD: no disc: cannot read the disc folder \"%s\"\n", dir.c_str());
    }
    if (d.started) return;
    d.started = true;
    OSInitMessageQueue(&d.queue, d.queueSlots, int32_t(sizeof d.queueSlots / sizeof d.queueSlots[0]));
    OSInitMessageQueue(&d.release, d.releaseSlots, 1);
    OSCreateAlarm(&d.alarm);
  }
  OSHostAddIdleHook(&ReleaseHeldCompletion);
  OSCreateThread(&d.thread, WorkerMain, nullptr, d.stack + sizeof d.stack, sizeof d.stack, 1,
                 OS_THREAD_ATTR_DETACH);
  OSResumeThread(&d.thread);
}

int32_t DVDConvertPathToEntrynum(const char* path) {
  Drive& d = TheDrive();
  Lock lock(d);
  return d.index.Find(path);
}

BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo) {
  if (fileInfo == nullptr) return 0;
  Drive& d = TheDrive();
  Lock lock(d);
  if (OwnedByDrive(d, &fileInfo->cb)) {
    OSReport("DVD: open refused: the file info still has a read queued\n");
    return 0;
  }
  std::memset(fileInfo, 0, sizeof *fileInfo);
  fileInfo->hostFile = -1;
  fileInfo->entrynum = -1;
  const dvd_host::DiscEntry* e = d.index.Entry(entrynum);
  if (e == nullptr || e->isDir) return 0;
  // The path was resolved when the disc was indexed, so its last part is no link.
  const int fd = open(e->hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    OSReport("DVD: cannot open \"%s\": %s\n", e->hostPath.c_str(), std::strerror(errno));
    return 0;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > UINT32_MAX) {
    OSReport("DVD: \"%s\" is not a disc file\n", e->hostPath.c_str());
    close(fd);
    return 0;
  }
  fileInfo->startAddr = e->startAddr;
  fileInfo->length = uint32_t(st.st_size);
  fileInfo->entrynum = entrynum;
  fileInfo->hostFile = fd;
  fileInfo->cb.state = DVD_STATE_END;
  return 1;
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo) {
  const int32_t n = DVDConvertPathToEntrynum(fileName);
  if (n < 0) return 0;
  return DVDFastOpen(n, fileInfo);
}

BOOL DVDClose(DVDFileInfo* fileInfo) {
  if (fileInfo == nullptr) return 0;
  DVDCancel(&fileInfo->cb);
  Drive& d = TheDrive();
  Lock lock(d);
  if (fileInfo->hostFile >= 0) close(fileInfo->hostFile);
  fileInfo->hostFile = -1;
  return 1;
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t prio) {
  if (fileInfo == nullptr || fileInfo->hostFile < 0) {
    OSReport("DVD: read refused: the file is not open\n");
    return 0;
  }
  const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  if (addr == nullptr || (a & 31) != 0 || length <= 0 || (length & 31) != 0 || offset < 0 ||
      (offset & 31) != 0) {
    OSReport("DVD: read refused: address %p, length %d and offset %d must be multiples of 32 "
             "(length above 0)\n", addr, int(length), int(offset));
    return 0;
  }
  const uint64_t unitsEnd = (uint64_t(fileInfo->length) + 31) / 32 * 32;
  if (uint64_t(offset) + uint64_t(length) > unitsEnd) {
    OSReport("DVD: read refused: %d bytes at %d run past the end of entry %d (%u bytes)\n",
             int(length), int(offset), int(fileInfo->entrynum), unsigned(fileInfo->length));
    return 0;
  }
  Drive& d = TheDrive();
  DVDTestReadObserver observer = nullptr;
  {
    Lock lock(d);
    DVDCommandBlock* b = &fileInfo->cb;
    if (b->state == DVD_STATE_BUSY) {
      OSReport("DVD: read refused: entry %d already has a command queued\n",
               int(fileInfo->entrynum));
      return 0;
    }
    b->command = DVD_COMMAND_READ;
    b->state = DVD_STATE_BUSY;
    b->offset = uint32_t(offset);
    b->length = uint32_t(length);
    b->addr = addr;
    b->transferredSize = 0;
    b->priority = prio;
    b->hostFlags = 0;
    b->callback = nullptr;
    fileInfo->callback = callback;
    Enqueue(d, b);
    observer = d.observer;
  }
  if (observer != nullptr) observer(fileInfo->entrynum, uint32_t(offset), uint32_t(length), addr);
  Wake(d);
  return 1;
}

int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset,
                    int32_t prio) {
  Drive& d = TheDrive();
  if (OnWorker(d)) {
    OSReport("DVD: a waiting read from a disc callback would never finish; refused\n");
    return DVD_RESULT_FATAL_ERROR;
  }
  if (fileInfo == nullptr) return DVD_RESULT_FATAL_ERROR;
  OSMessageQueue mq;
  OSMessage slot[1];
  OSInitMessageQueue(&mq, slot, 1);
  void* const userData = fileInfo->cb.userData;
  fileInfo->cb.userData = &mq;
  if (!DVDReadAsyncPrio(fileInfo, addr, length, offset, ReadCompleteSync, prio)) {
    fileInfo->cb.userData = userData;
    return DVD_RESULT_FATAL_ERROR;
  }
  OSMessage msg = nullptr;
  OSReceiveMessage(&mq, &msg, OS_MESSAGE_BLOCK);
  fileInfo->cb.userData = userData;
  return int32_t(reinterpret_cast<intptr_t>(msg));
}

int32_t DVDGetDriveStatus() {
  Drive& d = TheDrive();
  int32_t status;
  bool moved;
  bool fatal;
  {
    Lock lock(d);
    moved = AdvanceScript(d, OSGetTime());
    if (ScriptActive(d)) {
      status = d.script[d.step].status;
      ++d.stepPolls;
      // A step that lasts a number of polls may end with this one.
      moved = moved || (d.script[d.step].polls > 0 && d.stepPolls >= d.script[d.step].polls);
    } else if (!d.index.Present()) {
      status = DVD_STATE_NO_DISK;
    } else {
      status = (d.head != nullptr || d.active != nullptr || d.held != nullptr) ? DVD_STATE_BUSY
                                                                             : DVD_STATE_END;
    }
    fatal = status == DVD_STATE_FATAL_ERROR && d.autoFatal;
  }
  if (fatal) OSFatal("The disc could not be read.\nTurn the power off and check the disc.\n");
  if (moved) Wake(d);
  return status;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
  if (block == nullptr) return DVD_STATE_FATAL_ERROR;
  Drive& d = TheDrive();
  if (OSHostGetClock() == OSHostClock::Virtual && OSHostIsMainThread() && !OnWorker(d)) {
    bool pending;
    {
      Lock lock(d);
      pending = block->state == DVD_STATE_BUSY;
    }
    // A main thread polling a command it waits for: the yield lets the process
    // settle, so the drive finishes what it can now and the completion lands
    // here, at a point of the game's code rather than of the host's timing.
    if (pending) OSYieldThread();
  }
  Lock lock(d);
  return block->state;
}

int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo) {
  return DVDGetCommandBlockStatus(fileInfo != nullptr ? &fileInfo->cb : nullptr);
}

BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback) {
  if (block == nullptr) return 0;
  Drive& d = TheDrive();
  {
    Lock lock(d);
    if (!d.started || (block->state == DVD_STATE_BUSY && OwnedByDrive(d, block))) {
      return 0;
    }
    std::memset(block, 0, sizeof *block);
    block->command = DVD_COMMAND_CHECK_DISK;
    block->state = DVD_STATE_BUSY;
    block->priority = kCheckPriority;
    block->callback = callback;
    Enqueue(d, block);
  }
  Wake(d);
  return 1;
}

int32_t DVDCancel(DVDCommandBlock* block) {
  if (block == nullptr) return -1;
  Drive& d = TheDrive();
  Completion done;
  {
    Lock lock(d);
    if (block == d.active || block == d.held) {
      block->hostFlags |= kCancelAsked;
    } else if (Queued(d, block)) {
      Unlink(d, block);
      done = Finish(block, DVD_RESULT_CANCELED);
    } else {
      return 0;
    }
  }
  if (done.block != nullptr) Deliver(done);
  else Wake(d);
  return 0;
}

BOOL DVDSetAutoFatalMessaging(BOOL enable) {
  Drive& d = TheDrive();
  Lock lock(d);
  const BOOL old = d.autoFatal;
  d.autoFatal = enable ? 1 : 0;
  return old;
}

// ---- for tests ------------------------------------------------------------------

void DVDTestSetDriveScript(const DVDTestDriveStep* steps, int32_t count) {
  Drive& d = TheDrive();
  {
    Lock lock(d);
    d.script.assign(steps, steps + (steps != nullptr && count > 0 ? count : 0));
    d.step = 0;
    d.stepBegan = OSGetTime();
    d.stepPolls = 0;
  }
  Wake(d);
}

void DVDTestSetReadDelay(OSTime ticks) {
  Drive& d = TheDrive();
  Lock lock(d);
  d.readDelay = ticks > 0 ? ticks : 0;
}

void DVDTestFailReads(int32_t count, int32_t result) {
  Drive& d = TheDrive();
  Lock lock(d);
  d.failCount = count > 0 ? count : 0;
  d.failResult = result;
}

void DVDTestSetReadObserver(DVDTestReadObserver observer) {
  Drive& d = TheDrive();
  Lock lock(d);
  d.observer = observer;
}

void DVDTestSync() {
  Drive& d = TheDrive();
  if (!d.started || OnWorker(d)) return;
  Ping ping;
  OSInitMessageQueue(&ping.done, ping.slot, 1);
  OSSendMessage(&d.queue, &ping, OS_MESSAGE_BLOCK);
  OSReceiveMessage(&ping.done, nullptr, OS_MESSAGE_BLOCK);
}

void DVDTestReset() {
  Drive& d = TheDrive();
  {
    Lock lock(d);
    d.script.clear();
    d.step = 0;
    d.stepPolls = 0;
    d.readDelay = 0;
    d.failCount = 0;
    d.observer = nullptr;
  }
  Wake(d);
}
