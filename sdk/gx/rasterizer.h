// Rasteriser: walks each triangle's spans and runs every covered pixel through
// depth, the texture environment and the pixel engine. The picture is cut into
// bands of rows, each band drawn by one worker in submission order, so the
// output is the same whatever the number of workers.
#pragma once

#include <cstdint>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/setup.h"

namespace sdk::gx {

// Workers are OS threads that block only in OS waits.
void RasterizerSetThreads(uint32_t n);  // 0: one per host core
uint32_t RasterizerThreads();
// Draws the batch into the embedded frame buffer; returns when every band is done.
void RasterizeBatch(const Batch& batch, PixelCounters* counters);
// Draws rows [y0, y1] of one triangle (for tests and the single-threaded path).
void RasterizeTriangleRows(const TriangleRecord& t, int32_t y0, int32_t y1, PixelCounters* counters);

}  // namespace sdk::gx
