// The command FIFO: a ring in console memory that the write-gather port fills
// and the processor drains, with the synchronisation between the two sides
// (published write pointer, read pointer, break point, draw-done, stall).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "sdk/os/os.h"

namespace sdk::gx {

struct Fifo {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  // Offsets into the ring. The processor reads [read, published).
  std::atomic<uint32_t> published{0};
  std::atomic<uint32_t> read{0};
  uint32_t write = 0;  // the port's cursor (main thread)

  // Break point and abort state. A host lock, not the console's: the main
  // thread takes it with interrupts disabled and the processor inside its
  // interrupt callbacks, and a console mutex would give the interrupt lock up
  // while it waits. Nothing blocks while holding it.
  // The break point's flag and place are written under the lock and may be
  // read without it.
  std::mutex mutex;
  std::atomic<bool> bpEnabled{false};
  std::atomic<uint32_t> bpOffset{0};
  bool bpFired = false;
  std::atomic<bool> abort{false};

  OSMessageQueue kick;      // the processor waits here for data or a change
  OSMessage kickSlots[4];
  OSMessageQueue progress;  // the main thread waits here for space, draw-done, stall
  OSMessage progressSlots[8];

  // Under the virtual clock the processor holds an interrupt back until the
  // game's side is idle: pending while it waits for the release.
  std::atomic<bool> interruptPending{false};
  // The held interrupt is the break point's: the processor sleeps at the break
  // point instead of waiting for the release, and the releasing thread runs
  // the callback.
  std::atomic<bool> breakHeld{false};
  OSMessageQueue interruptRelease;
  OSMessage interruptReleaseSlots[1];

  std::atomic<uint32_t> drawDoneRequested{0};
  std::atomic<uint32_t> drawDoneCompleted{0};
  std::atomic<bool> stalled{true};
  std::atomic<bool> atBreakPoint{false};
  // Stopped at the break point: a publish does not kick it (only a change of
  // the break point, an abort or a new ring does).
  std::atomic<bool> parked{false};
  std::atomic<uint16_t> token{0};
  bool initialised = false;
};

Fifo& TheFifo();

// Main-thread side.
void FifoInit(void* base, uint32_t size);
void FifoFlush();  // 32 no-op bytes, publish, wake the processor
void FifoPublish();
void FifoKick();
// Waits for the processor to report progress (any event); the caller re-checks.
void FifoWaitProgress();
// Drops what the processor has not read yet (GXAbortFrame).
void FifoAbort();
// Processor side.
void FifoSignalProgress();

// The port's redirection (data stuffing, display-list building).
void PortRedirect(uint8_t* dest, uint32_t limit, bool displayList);
// Ends a redirection; returns bytes written and whether they all fitted.
uint32_t PortRestore(bool* overflow);
bool PortRedirected();
uint8_t* PortCursor();

}  // namespace sdk::gx
