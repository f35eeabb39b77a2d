// A copy and the clear of its rows as one job: every piece of the copy reads
// the picture as drawn, even a piece held up until every other thread has
// nothing left of the copy, and the clear then reaches every row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "sdk/gx/copy_filter.h"
#include "sdk/gx/efb_copy.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/rasterizer.h"

namespace {

using namespace sdk::gx;

constexpr int32_t kRows = 64;
constexpr uint32_t kPicture = 0xFF336699u, kCleared = 0xFF000000u;

// Each piece reads its rows and one row on either side, as the vertical
// filter does; the first piece waits before it reads.
struct Reader {
  std::vector<int> wrongPerPiece;
};

void ReadRows(void* ctx, uint32_t piece, uint32_t pieces) {
  auto& r = *static_cast<Reader*>(ctx);
  if (piece == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int32_t y0 = std::max(PartStart(kRows, piece, pieces) - 1, 0);
  const int32_t y1 = std::min(PartStart(kRows, piece + 1, pieces) + 1, kRows);
  int wrong = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = 0; x < Efb::kWidth; ++x) wrong += TheEfb().color[y * Efb::kWidth + x] != kPicture;
  r.wrongPerPiece[piece] = wrong;
}

TEST(CopyThenClear, EveryPieceReadsBeforeAnyRowIsCleared) {
  for (const uint32_t threads : {1u, 2u, 8u}) {
    RasterizerSetThreads(threads);
    for (int32_t i = 0; i < kRows * Efb::kWidth; ++i) TheEfb().color[i] = kPicture;
    const ClearJob clear{0, Efb::kWidth, 0, kRows, kCleared, 0, 0, false};
    constexpr uint32_t kPieces = 16;
    Reader reader{std::vector<int>(kPieces, -1)};
    RunCopyThenClear({ReadRows, &reader, kPieces, &clear}, uint64_t(2) * kRows * Efb::kWidth);
    for (uint32_t p = 0; p < kPieces; ++p) EXPECT_EQ(reader.wrongPerPiece[p], 0) << threads << " threads, piece " << p;
    int uncleared = 0;
    for (int32_t i = 0; i < kRows * Efb::kWidth; ++i) uncleared += TheEfb().color[i] != kCleared;
    EXPECT_EQ(uncleared, 0) << threads << " threads";
  }
  RasterizerSetThreads(1);
}

}  // namespace
