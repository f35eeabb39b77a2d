// Rasteriser: walks each triangle's rows and hands every covered span to the
// span shader. The picture is cut into
// bands of rows, each band drawn by one worker in submission order, so the
// output is the same whatever the number of workers.
#pragma once

#include <cstdint>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/setup.h"
#include "sdk/gx/shade_span.h"

namespace sdk::gx {

// The workers are those of worker_pool.h.
void RasterizerSetThreads(uint32_t n);  // 0: one per processor the process may run on, as that changes
uint32_t RasterizerThreads();
// Draws the batch into the embedded frame buffer; returns when every band is done.
void RasterizeBatch(const Batch& batch, PixelCounters* counters);
// The same in two halves: Start hands the batch to the workers (with one
// thread it draws it at once); Wait returns when it is done. The batch must
// stay untouched in between, and one batch at a time is drawn.
void RasterizeStart(const Batch& batch);
void RasterizeWait(PixelCounters* counters);
// Runs job(ctx, part, parts) for every part 0 .. parts - 1 at once, on the
// workers and the calling thread; returns when all are done. The job is made
// of `units` pieces that can go to different threads (parts is at most that)
// and touches `pixels` pixels; a small job runs on the calling thread alone,
// in one part. No batch may be drawing meanwhile.
void RasterizeParallel(void (*job)(void* ctx, uint32_t part, uint32_t parts), void* ctx,
                       uint32_t units, uint64_t pixels);

}  // namespace sdk::gx
