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
void RasterizerSetThreads(uint32_t n);  // 0: DefaultThreads(), as the processors change
uint32_t RasterizerThreads();
// Draws the batch into the embedded frame buffer; returns when every band is
// done (and every batch queued before it).
void RasterizeBatch(const Batch& batch, PixelCounters* counters);
// The same in parts: Start queues the batch for the workers (with one thread
// it draws it at once) and returns; batches queued one after another are
// drawn in that order, each band as soon as the batches before it are done
// with that band. Forget returns once the rasteriser no longer reads the
// batch (it may then be reused); Wait returns when every queued batch is
// drawn, adding their counters. A queued batch must stay untouched until
// then; up to kRasterQueue batches are queued at once (Start waits for the
// oldest beyond that).
constexpr uint32_t kRasterQueue = 12;
void RasterizeStart(const Batch& batch);
void RasterizeForget(const Batch& batch);
void RasterizeWait(PixelCounters* counters);
// Runs job(ctx, part, parts) for every part 0 .. parts - 1 at once, on the
// workers and the calling thread; returns when all are done. The job is made
// of `units` pieces that can go to different threads (parts is at most that)
// and touches `pixels` pixels; a small job runs on the calling thread alone,
// in one part. No batch may be drawing meanwhile.
void RasterizeParallel(void (*job)(void* ctx, uint32_t part, uint32_t parts), void* ctx,
                       uint32_t units, uint64_t pixels);

}  // namespace sdk::gx
