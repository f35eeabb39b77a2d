#include "sdk/gx/fifo.h"

#include <cstring>

#include "sdk/gx/gx.h"
#include "sdk/gx/memory.h"

GXHostWGCursor gGXHostWG = {nullptr, nullptr};
const GXWGPipe GXWGFifo = {};

namespace sdk::gx {
namespace {

Fifo gFifo;

// The port publishes to the processor at least every so many bytes, so the
// processor draws while the game is still writing the frame.
constexpr uint32_t kPublishChunk = 4096;
constexpr uint32_t kMargin = 64;

struct Redirect {
  bool active = false;
  bool displayList = false;
  bool overflow = false;
  uint8_t* start = nullptr;
  uint8_t* end = nullptr;
} gRedirect;

uint32_t Used(const Fifo& f) {
  const uint32_t r = f.read.load(std::memory_order_acquire);
  return (f.write + f.size - r) % f.size;
}

// Recomputes the fast-path limit from the cursor: up to the ring end, the free
// space and the next publish point, whichever comes first.
void UpdateLimit() {
  Fifo& f = gFifo;
  const uint32_t used = Used(f);
  const uint32_t free = f.size - used > kMargin ? f.size - used - kMargin : 0;
  uint32_t room = f.size - f.write;  // to the ring end
  if (room > free) room = free;
  if (room > kPublishChunk) room = kPublishChunk;
  gGXHostWG.cur = f.base + f.write;
  gGXHostWG.limit = f.base + f.write + room;
}

void SyncCursor() {
  if (!gRedirect.active && gFifo.base != nullptr)
    gFifo.write = uint32_t(gGXHostWG.cur - gFifo.base) % gFifo.size;
}

}  // namespace

Fifo& TheFifo() { return gFifo; }

void FifoInit(void* base, uint32_t size) {
  Fifo& f = gFifo;
  if (!f.initialised) {
    OSInitMessageQueue(&f.kick, f.kickSlots, 4);
    OSInitMessageQueue(&f.progress, f.progressSlots, 8);
    OSInitMessageQueue(&f.interruptRelease, f.interruptReleaseSlots, 1);
    f.initialised = true;
  }
  f.base = static_cast<uint8_t*>(base);
  f.size = size & ~31u;
  f.write = 0;
  f.published.store(0);
  f.read.store(0);
  {
    // The processor thread, already running after an earlier start, reads these.
    const std::lock_guard<std::mutex> hold(f.mutex);
    f.bpEnabled = false;
    f.bpFired = false;
  }
  FifoKick();
  gRedirect = Redirect{};
  UpdateLimit();
}

void FifoKick() { OSSendMessage(&gFifo.kick, nullptr, OS_MESSAGE_NOBLOCK); }

void FifoSignalProgress() { OSSendMessage(&gFifo.progress, nullptr, OS_MESSAGE_NOBLOCK); }

void FifoWaitProgress() {
  OSMessage m;
  OSReceiveMessage(&gFifo.progress, &m, OS_MESSAGE_BLOCK);
}

void FifoPublish() {
  if (gRedirect.active || gFifo.base == nullptr) return;
  SyncCursor();
  // The port moves data in 32-byte bursts; a partial burst waits for the next one.
  const uint32_t pub = gFifo.write & ~31u;
  gFifo.published.store(pub, std::memory_order_release);
  if (!gFifo.parked.load(std::memory_order_acquire)) FifoKick();
  UpdateLimit();
}

void FifoFlush() {
  for (int i = 0; i < 8; ++i) GXWGFifo.u32 = 0;
  FifoPublish();
}

void FifoAbort() {
  Fifo& f = gFifo;
  if (f.base == nullptr) return;
  SyncCursor();
  // The partial burst never reached the processor; the cursor goes back to the
  // last burst boundary so the next command starts cleanly.
  f.write = f.published.load();
  {
    const std::lock_guard<std::mutex> hold(f.mutex);
    f.bpEnabled = false;
  }
  f.abort.store(true);
  FifoKick();
  while (f.abort.load()) FifoWaitProgress();
  UpdateLimit();
}

void PortRedirect(uint8_t* dest, uint32_t limit, bool displayList) {
  if (!gRedirect.active) SyncCursor();
  gRedirect.active = true;
  gRedirect.displayList = displayList;
  gRedirect.overflow = false;
  gRedirect.start = dest;
  gRedirect.end = dest + limit;
  gGXHostWG.cur = dest;
  gGXHostWG.limit = dest + limit;
}

uint32_t PortRestore(bool* overflow) {
  uint32_t written = 0;
  if (gRedirect.active) {
    written = uint32_t(gGXHostWG.cur - gRedirect.start);
    if (overflow) *overflow = gRedirect.overflow;
  }
  gRedirect = Redirect{};
  if (gFifo.base != nullptr) UpdateLimit();
  else gGXHostWG.cur = gGXHostWG.limit = nullptr;
  return written;
}

bool PortRedirected() { return gRedirect.active; }
uint8_t* PortCursor() { return gGXHostWG.cur; }

}  // namespace sdk::gx

using namespace sdk::gx;

void GXHostWGSlow(const void* bytes, uint32_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  if (gRedirect.active) {
    // Redirected writes past the end of the target are dropped: a display list
    // that does not fit is reported by GXEndDisplayList.
    for (uint32_t i = 0; i < n; ++i) {
      if (gGXHostWG.cur < gRedirect.end) *gGXHostWG.cur++ = b[i];
      else gRedirect.overflow = true;
    }
    return;
  }
  Fifo& f = gFifo;
  if (f.base == nullptr) {
    static bool warned = false;
    if (!warned) {
      OSReport("GX: command written before GXInit; dropped\n");
      warned = true;
    }
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    SyncCursor();
    while (Used(f) + kMargin + 1 >= f.size) {
      // Full: hand what is there to the processor and wait for it to drain.
      FifoPublish();
      FifoWaitProgress();
    }
    f.base[f.write] = b[i];
    f.write = (f.write + 1) % f.size;
    gGXHostWG.cur = f.base + f.write;
  }
  FifoPublish();
}
