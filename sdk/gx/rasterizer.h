// Rasteriser: walks each triangle's spans and runs every covered pixel through
// depth, the texture environment and the pixel engine. The picture is cut into
// bands of rows, each band drawn by one worker in submission order, so the
// output is the same whatever the number of workers.
#pragma once

#include <cstdint>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/setup.h"
#include "sdk/gx/tev.h"

namespace sdk::gx {

// What a draw state's pixels need, worked out once per state (after its
// textures are resolved) instead of per pixel.
struct PixelPlan {
  TevProgram tev;
  WriteMode write = WriteMode::kGeneral;
  bool alphaAlways = true;  // the alpha compare passes every value
  bool alphaPass[256] = {};  // the alpha compare by value
};
void PlanPixels(const PixelState& st, PixelPlan* plan);

// Workers are OS threads that block only in OS waits.
void RasterizerSetThreads(uint32_t n);  // 0: one per host core
uint32_t RasterizerThreads();
// Draws the batch into the embedded frame buffer; returns when every band is done.
void RasterizeBatch(const Batch& batch, PixelCounters* counters);
// The same in two halves: Start hands the batch to the workers (with one
// thread it draws it at once); Wait returns when it is done. The batch must
// stay untouched in between, and one batch at a time is drawn.
void RasterizeStart(const Batch& batch);
void RasterizeWait(PixelCounters* counters);
// Draws rows [y0, y1] of one triangle (for tests and the single-threaded path).
void RasterizeTriangleRows(const TriangleRecord& t, int32_t y0, int32_t y1, PixelCounters* counters);

}  // namespace sdk::gx
