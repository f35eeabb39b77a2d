// Command processor: the processor's thread. It reads the FIFO (and the display
// lists it calls), applies register blocks and transform-memory loads to the
// state, feeds draw commands through the vertex loader, the transform unit and
// the clipper into batches, and runs copies, tokens and draw-done in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/gx/gx.h"

namespace sdk::gx {

// Starts the thread (first call) and resets the processor's state.
void ProcessorStart();

// Interrupt-level callbacks, installed by the API.
extern std::atomic<GXBreakPtCallback> gBreakPtCallback;
extern std::atomic<GXDrawSyncCallback> gDrawSyncCallback;
extern std::atomic<GXDrawDoneCallback> gDrawDoneCallback;

// Counters kept by the processor, read from any thread.
struct ProcessorCounters {
  std::atomic<uint64_t> commands{0}, vertices{0}, triangles{0}, pixels{0}, decodes{0};
  std::atomic<uint32_t> topIn{0}, topOut{0}, bottomIn{0}, bottomOut{0}, clearIn{0}, copyClocks{0};
};
ProcessorCounters& TheCounters();

// For a test harness that drives the processor without a thread: executes a
// command stream held in memory (as a display list) on the caller's thread.
void ProcessorExecuteList(const uint8_t* data, uint32_t size);
// Draws whatever is batched (the processor thread does it before every sync).
void ProcessorFlushBatch();
// The program moved or took away the break point: a processor stopped at it
// goes on, with the frame's display copy as a rule, and the raster workers
// are woken for it.
void ProcessorLetGoOfBreakPoint();
// Lets go an interrupt the processor holds back under the virtual clock (the
// clock's idle hook); false when it holds none.
bool ProcessorReleaseHeldInterrupt();

}  // namespace sdk::gx
