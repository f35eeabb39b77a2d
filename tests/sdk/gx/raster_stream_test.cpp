// The rasteriser's stream of batches, driven directly: batches queued after
// the band workers have gone to sleep between them, and more batches than
// the queue holds at once, are all drawn, whole and in order, however many
// threads draw.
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

// The vertex colour passed straight through, no depth test.
PixelState PassThrough() {
  PixelState st;
  st.numChans = 1;
  st.numTexGens = 0;
  st.stage[0].chan = GX_COLOR0A0;
  st.zEnable = 0;
  return st;
}

TEST(RasterStream, BatchesQueuedToSleepingWorkersAreAllDrawnInOrder) {
  const PixelState st = PassThrough();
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

// More batches than the queue holds, back to back, the batch objects going
// round as the processor's do: rectangle i is (640 - 16 i) x (480 - 12 i)
// from the corner in grey 8 (i + 1), each inside the one before, so a pixel
// shows the last rectangle that holds it.
TEST(RasterStream, MoreBatchesThanTheQueueHoldsAreDrawnInOrder) {
  const PixelState st = PassThrough();
  constexpr int kBatches = int(kRasterQueue) * 2 + 3;
  static_assert(kBatches <= 31, "the rectangles and greys stay in range");
  uint64_t pixels = 0;
  for (int i = 0; i < kBatches; ++i) pixels += uint64_t(640 - 16 * i) * uint64_t(480 - 12 * i);
  const auto greyAt = [&](int x, int y) {
    int last = 0;
    for (int i = 0; i < kBatches; ++i)
      if (x < 640 - 16 * i && y < 480 - 12 * i) last = i;
    const uint32_t g = uint32_t(8 * (last + 1));
    return 0xFF000000u | g << 16 | g << 8 | g;
  };
  for (const uint32_t threads : {1u, 2u, 5u, 13u}) {
    RasterizerSetThreads(threads);
    ResetEfb();
    std::vector<Batch> batches(kRasterQueue + 1);
    for (int i = 0; i < kBatches; ++i) {
      Batch& b = batches[size_t(i) % batches.size()];
      RasterizeForget(b);
      b.Reset();
      AddRect(b, &st, float(640 - 16 * i), float(480 - 12 * i), float(8 * (i + 1)));
      RasterizeStart(b);
    }
    PixelCounters pc;
    RasterizeWait(&pc);
    EXPECT_EQ(pc.shaded, pixels) << threads << " threads";
    const Efb& efb = TheEfb();
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) wrong += efb.color[y * Efb::kWidth + x] != greyAt(x, y);
    EXPECT_EQ(wrong, 0) << threads << " threads";
  }
  RasterizerSetThreads(0);
}

}  // namespace
