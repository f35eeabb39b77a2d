/*
 * Runs a bank load as a state machine over one static Load record. SNDBANK_asyncload reserves the
 * slot, starts the open and registers Service; from then on each Service call polls what is in
 * flight and goes as far as finished operations allow. The open, size query, first read and close
 * use the single op, the remaining reads a ring of four buffers in the caller's work area, which
 * must stay valid until the load ends. Finish is the common end for success, failure and abort.
 */
#include "audio/engine/sndbankasync.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndutil.h"
#include "foundation/system/filedev.h"
#include "foundation/system/filesys.h"
#include "foundation/system/printstr.h"

namespace Snd {
namespace {

constexpr int kReads = 4;
constexpr int kPriority = 100;

// Idle and Done both let a new load start. They differ in what SNDBANK_asyncdone answers: Done
// gives the stored result, Idle gives 1.
enum class Step { Idle, Opening, Sizing, First, Reading, Closing, Done };

struct Load {
  Step step = Step::Idle;
  int result = 0;
  int slot = -1;
  int op = 0;  // the open, size, first read or close in flight
  HANDLE_def* handle = nullptr;
  int offset = 0, fileSize = 0;
  uint8_t* buffers = nullptr;
  int chunk = 0;
  SndBankPlaceFn place = nullptr;
  void* state = nullptr;
  uint8_t* dest = nullptr;
  int size = 0;      // bytes to keep
  int copied = 0;    // bytes in place, in file order
  // While reading, this runs ahead of copied by exactly the bytes still in flight.
  int requested = 0; // bytes asked of the file
  int reads[kReads] = {};  // in the order issued; 0 free
  int readAt[kReads] = {}, readLength[kReads] = {};
  // The busy places run from head, the oldest read, for inFlight entries modulo kReads: head 3
  // with two in flight means places 3 and 0.
  int head = 0, inFlight = 0;
};
Load& L() {
  static Load load;
  return load;
}

// The bytes are widened before the shift, as a plain int would overflow on a top byte of 0x80 or
// more.
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void Service();

// Waits for every operation in flight, closes the file and ends with `result`.
void Finish(int result) {
  Load& l = L();
  if (l.op != 0) {
    FILESYS_waitop(l.op);
    FILESYS_completeop(l.op);
    l.op = 0;
  }
  // The reads write into the caller's work area, so none may still be running once the load counts
  // as ended.
  for (int i = 0; i < kReads; ++i)
    if (l.reads[i] != 0) {
      FILESYS_waitop(l.reads[i]);
      FILESYS_completeop(l.reads[i]);
      l.reads[i] = 0;
    }
  l.inFlight = 0;
  if (l.handle != nullptr) FILESYS_closesync(l.handle, kPriority);
  l.handle = nullptr;
  // A success keeps the slot, which holds the bank by then.
  if (result < 0) SNDBANKI_unreserve(l.slot);
  iSNDserverremoveclient(Service);
  l.result = result;
  l.step = Step::Done;
}

// Returns nothing so that Service can leave with "return Fail(...)" in one statement.
void Fail(int result, const char* why) {
  PRINT_string("SNDBANK: asynchronous load: %s\n", why);
  Finish(result);
}

// The status of a finished operation: its result, or -1 while it runs, -2 when it failed.
intptr_t Poll(int op) {
  // Any answer but -1 means the operation has been completed, so the caller must clear its number
  // at once; otherwise Finish would wait on it a second time. The wide result type is needed
  // because an open yields its handle this way.
  const int status = FILESYS_opstatus(op);
  if (status == FILEOP_PENDING) return -1;
  if (status != FILEOP_DONE) {
    FILESYS_completeop(op);
    return -2;
  }
  return FILESYS_completeop(op);
}

void IssueReads() {
  Load& l = L();
  while (l.inFlight < kReads && l.requested < l.size) {
    // The first free place lies just behind the youngest read. With a chunk of 24576 and 100000
    // bytes to keep, the first read covers 24576, and the ring then asks at 24576, 49152, 73728
    // and 98304, the last for only 1696 bytes.
    const int index = (l.head + l.inFlight) % kReads;
    const int length = std::min(l.chunk, l.size - l.requested);
    const int op = FILESYS_read(l.handle, l.offset + l.requested, l.buffers + size_t(index) * size_t(l.chunk),
                                length, kPriority, nullptr);
    if (op == 0) return;  // no operation record free: again on the next service
    l.reads[index] = op;
    l.readAt[index] = l.requested;
    l.readLength[index] = length;
    l.requested += length;
    ++l.inFlight;
  }
}

void Service() {
  Load& l = L();
  switch (l.step) {
    case Step::Opening: {
      const intptr_t r = Poll(l.op);
      if (r == -1) return;
      l.op = 0;
      // The result is the handle itself, so 0 and the -2 of a failed operation both mean there is
      // no file.
      if (r <= 0) return Fail(kErrFile, "the file does not open");
      l.handle = reinterpret_cast<HANDLE_def*>(r);
      l.op = FILESYS_size(l.handle, kPriority, nullptr);
      if (l.op == 0) return Fail(kErrFile, "no file operation free");
      l.step = Step::Sizing;
      return;
    }
    case Step::Sizing: {
      const intptr_t r = Poll(l.op);
      if (r == -1) return;
      l.op = 0;
      // An offset beyond the end of the file makes the difference negative and is caught here too.
      if (r < 0 || r - l.offset < 20) return Fail(kErrFile, "the file is shorter than a bank header");
      l.fileSize = int(r);
      const int first = std::min(l.chunk, l.fileSize - l.offset);
      l.op = FILESYS_read(l.handle, l.offset, l.buffers, first, kPriority, nullptr);
      if (l.op == 0) return Fail(kErrFile, "no file operation free");
      // The ring is not in use yet, so its first length entry serves to check the first read.
      l.readLength[0] = first;
      l.step = Step::First;
      return;
    }
    case Step::First: {
      const intptr_t r = Poll(l.op);
      if (r == -1) return;
      l.op = 0;
      if (r != l.readLength[0]) return Fail(kErrFile, "the first read failed");
      // Added in 64 bits: sizes of 0xFFFFFFFF and 0x15 would wrap to 20 in 32 bits and pass the
      // test below.
      const uint64_t keep = uint64_t(Be32(l.buffers + 8)) + Be32(l.buffers + 12);
      if (keep < 20 || keep > uint64_t(l.fileSize - l.offset)) return Fail(kErrFile, "the header sizes do not fit the file");
      l.size = int(keep);
      l.dest = static_cast<uint8_t*>(l.place ? l.place(l.size, l.buffers, l.state) : nullptr);
      if (l.dest == nullptr) return Fail(kErrRefused, "the placement callback refused");
      // The first chunk may reach past the kept part, so the copy stops at size. A bank that fits
      // in it leaves nothing to request, and the same call goes on to the close.
      l.copied = l.requested = std::min(l.size, int(r));
      std::memcpy(l.dest, l.buffers, size_t(l.copied));
      l.head = l.inFlight = 0;
      l.step = Step::Reading;
      [[fallthrough]];
    }
    case Step::Reading: {
      // Finished reads are copied in the order they were issued.
      while (l.inFlight > 0) {
        // Stops at the oldest read still running, even if a younger one has finished.
        const int i = l.head;
        const intptr_t r = Poll(l.reads[i]);
        if (r == -1) break;
        l.reads[i] = 0;
        --l.inFlight;
        l.head = (l.head + 1) % kReads;
        // A short read counts as failed too.
        if (r != l.readLength[i]) return Fail(kErrFile, "a read failed");
        std::memcpy(l.dest + l.readAt[i], l.buffers + size_t(i) * size_t(l.chunk), size_t(l.readLength[i]));
        l.copied += l.readLength[i];
      }
      IssueReads();
      if (l.copied < l.size) return;
      HANDLE_def* h = l.handle;
      // Cleared before the close is issued, so that a later Finish does not close the file again.
      l.handle = nullptr;
      l.op = FILESYS_close(h, kPriority, nullptr);
      if (l.op == 0) {
        FILESYS_closesync(h, kPriority);
      }
      l.step = Step::Closing;
      if (l.op != 0) return;
      [[fallthrough]];
    }
    case Step::Closing: {
      if (l.op != 0) {
        // The outcome of the close is ignored, since all bytes are already in place.
        if (Poll(l.op) == -1) return;
        l.op = 0;
      }
      const int r = SNDBANKI_fill(l.slot, reinterpret_cast<const BANKVER5*>(l.dest), size_t(l.size));
      if (r < 0) return Fail(r, "the bank fails its check");
      Finish(1);
      return;
    }
    default:
      return;
  }
}

}  // namespace

// A work area of 10436 bytes gives 10000 / 4 = 2500, rounded down to 2496. One below the overhead
// gives a negative chunk, which SNDBANK_asyncload refuses along with anything under 64.
int SNDBANKI_asyncchunk(int workSize) {
  const int chunk = std::min((workSize - kAsyncWorkOverhead) / kReads, kAsyncMaxChunk);
  return chunk & ~63;
}

int SNDBANK_asyncload(const char* file, int offset, void* work, int workSize, SndBankPlaceFn place) {
  Load& l = L();
  if (l.step != Step::Idle && l.step != Step::Done) return kErrRefused;
  const int chunk = SNDBANKI_asyncchunk(workSize);
  if (file == nullptr || work == nullptr || offset < 0 || chunk < 64) return kErrRefused;
  const int slot = SNDBANKI_reserve();
  if (slot < 0) return slot;
  const int op = FILESYS_open(file, FILEMODE_READ, kPriority, nullptr);
  if (op == 0) {
    SNDBANKI_unreserve(slot);
    return kErrFile;
  }
  // Wipes what the last load left. The refusals above come before this, so they leave the previous
  // result readable.
  l = Load{};
  l.step = Step::Opening;
  l.slot = slot;
  l.op = op;
  l.offset = offset;
  // The state first, the four read buffers after it.
  l.state = work;
  l.buffers = static_cast<uint8_t*>(work) + kAsyncWorkOverhead;
  l.chunk = chunk;
  l.place = place;
  if (iSNDserveraddclient(Service) < 0) {
    Finish(kErrRefused);
    return kErrRefused;
  }
  return slot;
}

int SNDBANK_asyncdone() {
  // Asking also moves the load on (see SNDKRENT_asyncloadmodulebankdone).
  if (L().step != Step::Idle && L().step != Step::Done) Service();
  const Load& l = L();
  if (l.step == Step::Done) return l.result;
  return l.step == Step::Idle ? 1 : 0;
}

void SNDBANKI_abortload() {
  Load& l = L();
  if (l.step == Step::Idle || l.step == Step::Done) return;
  Finish(kErrRefused);
  // Idle rather than the Done set by Finish, so SNDBANK_asyncdone answers 1 after an abort and not
  // -6.
  l.step = Step::Idle;
}

}  // namespace Snd
