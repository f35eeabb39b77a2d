// The rasteriser's stream of batches, driven directly: batches queued after
// the band workers have gone to sleep between them are all drawn, whole and
// in order, however many threads draw.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/rasterizer.h"
#include "sdk/gx/setup.h"
#include "sdk/gx/state.h"

namespace {

using namespace sdk::gx;

ScreenVertex At(float x, float y, float grey) {
  ScreenVertex v{};
  v.x = x;
  v.y = y;
  v.oow = 1.0f;
  for (int c = 0; c < 4; ++c) v.color[0][c] = grey;
  return v;
}

// A w x h rectangle from (0, 0) as two triangles; w * h pixel centres inside.
void AddRect(Batch& b, const PixelState* st, float w, float h, float grey) {
  SetupTriangle(b, st, At(0, 0, grey), At(w, 0, grey), At(w, h, grey));
  SetupTriangle(b, st, At(0, 0, grey), At(w, h, grey), At(0, h, grey));
}

struct Drawn {
  std::vector<uint32_t> color;
  uint64_t shaded = 0;
};

// Three batches, with pauses long past the workers' spin between them, so
// each after the first finds them asleep in the stream: the whole picture,
// then two rectangles over it, the last over the second.
Drawn DrawWithPauses(uint32_t threads, const PixelState* st) {
  RasterizerSetThreads(threads);
  ResetEfb();
  Batch batches[3];
  const float sizes[3][2] = {{640, 480}, {320, 96}, {160, 480}};
  const float greys[3] = {40, 120, 200};
  for (int i = 0; i < 3; ++i) {
    AddRect(batches[i], st, sizes[i][0], sizes[i][1], greys[i]);
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RasterizeStart(batches[i]);
  }
  PixelCounters pc;
  RasterizeWait(&pc);
  const Efb& efb = TheEfb();
  Drawn d;
  d.color.assign(efb.color, efb.color + Efb::kWidth * 480);
  d.shaded = pc.shaded;
  return d;
}

TEST(RasterStream, BatchesQueuedToSleepingWorkersAreAllDrawnInOrder) {
  // The vertex colour passed straight through, no depth test.
  PixelState st;
  st.numChans = 1;
  st.numTexGens = 0;
  st.stage[0].chan = GX_COLOR0A0;
  st.zEnable = 0;
  const Drawn one = DrawWithPauses(1, &st);
  // Every pixel centre of each rectangle, once a batch.
  EXPECT_EQ(one.shaded, 640u * 480 + 320u * 96 + 160u * 480);
  // Grey g is 0xFFgggggg; each batch shows where the later ones leave it.
  const struct {
    int x, y;
    uint32_t color;
  } seen[] = {{10, 10, 0xFFC8C8C8u}, {200, 10, 0xFF787878u}, {400, 10, 0xFF282828u}, {200, 200, 0xFF282828u},
              {150, 470, 0xFFC8C8C8u}, {639, 479, 0xFF282828u}};
  for (const auto& p : seen) EXPECT_EQ(one.color[p.y * Efb::kWidth + p.x], p.color) << p.x << ", " << p.y;
  for (const uint32_t threads : {2u, 5u, 13u}) {
    const Drawn many = DrawWithPauses(threads, &st);
    EXPECT_EQ(many.shaded, one.shaded) << threads << " threads";
    EXPECT_TRUE(many.color == one.color) << threads << " threads";
  }
  RasterizerSetThreads(0);
}

}  // namespace
