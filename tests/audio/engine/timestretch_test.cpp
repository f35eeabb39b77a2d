#include "audio/engine/timestretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndmem.h"

namespace {

using namespace Snd;

// A stretch stage over a memory source of 0, 1, 2, ... with a period of 200 and
// action bytes of 0.
class Stretch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SNDMEMI_init(heap.data(), int(heap.size())));
    for (int i = 0; i < int(ramp.size()); ++i) ramp[size_t(i)] = float(i);
    SFILTER_initSOURCE(&src, ramp.data());
    src.node.order = kOrderSource;
    stretch.node.order = kOrderStretch;
  }
  void Make(uint32_t length, int ratio) {
    analysis = {0, 100, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    analysis.resize(6 + 64, 0);
    SFILTER_timestretchinit(&stretch, analysis.data(), int(analysis.size()), -1);
    SFILTER_timestretchsetratio(&stretch, ratio);
    SFILTER_add(&head, &src.node);
    SFILTER_add(&head, &stretch.node);
  }
  void TearDown() override {
    SFILTER_timestretchrestore(&stretch.node);
    SNDMEMI_restore();
  }
  int Pull(int count) { return head->process(head, count, a.data(), b.data(), 0); }
  int Taken() const { return int(src.read - ramp.data()); }

  std::vector<uint8_t> heap = std::vector<uint8_t>(1 << 16);
  std::vector<float> ramp = std::vector<float>(20000);
  std::vector<uint8_t> analysis;
  std::vector<float> a = std::vector<float>(414), b = std::vector<float>(1000);
  SRCSTATE src;
  TIMESTRETCHSTATE stretch;
  SFILTERNODE* head = nullptr;
};

TEST_F(Stretch, AtRatioOneTheOutputIsTheInput) {
  Make(4000, 4096);
  for (int call = 0; call < 5; ++call) {
    ASSERT_EQ(Pull(96), 96);
    for (int i = 0; i < 96; ++i) ASSERT_EQ(b[size_t(i)], float(call * 96 + i)) << call << " " << i;
  }
  EXPECT_EQ(Taken(), 600);  // whole periods: three of 200 for 480 samples
}

TEST_F(Stretch, TheStageRunsBehindTheSourceAsTheStretchProcess) {
  Make(4000, 5120);
  ASSERT_EQ(head, &stretch.node);  // order 200 above the source
  EXPECT_EQ(stretch.node.process, &SFILTER_timestretch);
  EXPECT_EQ(stretch.node.release, &SFILTER_timestretchrestore);
  ASSERT_EQ(SFILTER_timestretch(&stretch.node, 100, a.data(), b.data(), 0), 100);
  // At 1.25 the first period is repeated: its first 100 samples come out as they are.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[size_t(i)], float(i)) << i;
}

TEST_F(Stretch, FasterDropsHalfAPeriodOfEveryTwo) {
  Make(4000, 3072);  // 0.75
  EXPECT_EQ(stretchframesneeded(&stretch, 300), 400);
  ASSERT_EQ(Pull(300), 300);
  EXPECT_EQ(Taken(), 400);
  // The first 100 samples fade from the period's start into its second half.
  EXPECT_FLOAT_EQ(b[0], 0.0f);
  EXPECT_NEAR(b[50], 0.25f * 150.0f + 0.75f * 50.0f, 0.01f);
  // Then into the second period's first half, whose second half follows as it is.
  EXPECT_NEAR(b[150], 0.75f * 250.0f + 0.25f * 150.0f, 0.01f);
  for (int i = 200; i < 300; ++i) ASSERT_EQ(b[size_t(i)], float(100 + i)) << i;
  ASSERT_EQ(Pull(300), 300);
  EXPECT_EQ(Taken(), 800);
}

TEST_F(Stretch, SlowerRepeatsHalfAPeriodEveryOtherPeriod) {
  Make(4000, 5120);  // 1.25
  ASSERT_EQ(Pull(500), 500);
  EXPECT_EQ(Taken(), 400);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[size_t(i)], float(i)) << i;  // the repeated piece
  ASSERT_EQ(Pull(500), 500);
  EXPECT_EQ(Taken(), 800);
}

TEST_F(Stretch, NoAnalysisPassesTheUpstreamThrough) {
  Make(0, 3072);
  ASSERT_GT(Pull(96), 0);
  EXPECT_EQ(Taken(), 200);
  EXPECT_EQ(b[95], 95.0f);
}

}  // namespace
