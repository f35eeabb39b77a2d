/*
 * Tests the packet player's ring and the point at which it hands sample data back. Each test
 * builds a player in the fixture's memory and queues packets; the second also pulls them, as a
 * playing channel would. Releases reach the test through a callback that appends to a shared list,
 * which the fixture empties before each test.
 */
#include "audio/engine/sndpacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Snd;

std::vector<const void*> released;
void OnRelease(const void* data, void*) { released.push_back(data); }

struct Packets : ::testing::Test {
  void SetUp() override {
    released.clear();
    SNDPKTPLAYI_settablesize(8);
  }
  void TearDown() override { SNDPKTPLAYI_settablesize(8); }
  std::vector<uint8_t> memory = std::vector<uint8_t>(size_t(SNDPKTPLAY_overhead(45)) + 64);
};

TEST_F(Packets, ARingOfFortyFiveHoldsFortyFour) {
  const int p = SNDPKTPLAY_create(OnRelease, nullptr, nullptr, memory.data(), SNDPKTPLAY_overhead(45));
  ASSERT_GE(p, 0);
  SNDPACKET packet;
  packet.frames = 10;
  // The same packet is queued 44 times at 10 frames each, which gives the 440 frames outstanding
  // below.
  for (int i = 0; i < 44; ++i) ASSERT_EQ(SNDPKTPLAY_submit(p, &packet), 0) << i;
  EXPECT_EQ(SNDPKTPLAY_submitspace(p), 0);
  EXPECT_EQ(SNDPKTPLAY_submit(p, &packet), kErrRingFull);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 440);
  SNDPKTPLAY_destroy(p);
}

TEST_F(Packets, AMonoPacketGoesBackWhenItsChannelMovesOn) {
  const int p = SNDPKTPLAY_create(OnRelease, nullptr, nullptr, memory.data(), SNDPKTPLAY_overhead(45));
  ASSERT_GE(p, 0);
  int16_t a[8] = {}, b[8] = {};
  SNDPACKET first, second;
  first.frames = second.frames = 8;
  first.first = 1;
  first.data[0] = a;
  second.data[0] = b;
  ASSERT_EQ(SNDPKTPLAY_submit(p, &first), 0);
  ASSERT_EQ(SNDPKTPLAY_submit(p, &second), 0);
  int frames = 0, isFirst = 0;
  EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &isFirst), a);
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(isFirst, 1);
  EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &isFirst), b);
  EXPECT_EQ(isFirst, 0);
  SNDPKTPLAYI_flushcallbackdata();
  ASSERT_EQ(released, std::vector<const void*>{a});  // the first, once the channel took the next
  // Both packets have been taken, so a third read finds nothing; the release of b is checked only
  // after the stop.
  EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &isFirst), nullptr);
  SNDPKTPLAY_stop(p);  // pending releases are delivered
  EXPECT_EQ(released, (std::vector<const void*>{a, b}));
  SNDPKTPLAY_destroy(p);
}

}  // namespace
