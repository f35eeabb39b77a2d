// The processor reads a ring that the game's commands wrap around many times:
// register blocks, matrix loads and vertices that straddle the ring's end,
// and a writer that must wait for space the reader hands back.
#include "tests/sdk/gx/gx_test_support.h"

namespace {

using namespace gxtest;

struct Ring {
  const char* name;
  uint32_t bytes;
  uint32_t threads;
};

class FifoStream : public GxTest, public ::testing::WithParamInterface<Ring> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
};

// Square i: 10 pixels from (2, 2) in a 20-pixel cell of an 8 by 8 grid, moved
// there by its own matrix; red 4i, green 255 - 4i, blue 0x80.
uint32_t SquareColor(uint32_t i) { return (4 * i) << 24 | (255 - 4 * i) << 16 | 0x80u << 8 | 0xFF; }

TEST_P(FifoStream, AStreamThatWrapsTheRingDrawsEverySquare) {
  GXDrawDone();
  if (GetParam().bytes != kFifoSize) {
    GXInit(BankAlloc(GetParam().bytes), GetParam().bytes);
    ScreenProjection();
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    FlatColorSetup();
    GXDrawDone();
    ClearEfb();
  }
  for (uint32_t i = 0; i < 64; ++i) {
    const float m[3][4] = {{1, 0, 0, float(i % 8 * 20)}, {0, 1, 0, float(i / 8 * 20)}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // A register block of several words the picture does not depend on.
    GXSetFogRangeAdj(GX_FALSE, uint16_t(i), nullptr);
    Rect(2, 2, 12, 12, 0.5f, SquareColor(i));
  }
  Finish();
  for (uint32_t i = 0; i < 64; ++i) {
    const int x = int(i % 8 * 20), y = int(i / 8 * 20);
    const uint32_t want = 0xFF000000u | (4 * i) << 16 | (255 - 4 * i) << 8 | 0x80u;
    EXPECT_EQ(Pixel(x + 7, y + 7), want) << "square " << i;
    EXPECT_EQ(Pixel(x + 15, y + 15), 0xFF000000u) << "between squares " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, FifoStream,
                         ::testing::Values(Ring{"Large", 1u << 20, 1}, Ring{"Small", 512, 1},
                                           Ring{"SmallTwoThreads", 512, 2}, Ring{"Odd", 800, 3}),
                         [](const ::testing::TestParamInfo<Ring>& info) { return std::string(info.param.name); });

}  // namespace
