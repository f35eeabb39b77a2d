#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"

namespace {

struct Voices : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Snd::SNDMEMI_init(memory.data(), int(memory.size())));
    ASSERT_TRUE(Snd::SNDVOICEI_init(4));
    Snd::sndvoices().stealEqualPriority = true;
    Snd::sndvoices().ticks = 10;
  }
  void TearDown() override {
    Snd::SNDVOICEI_restore();
    Snd::SNDMEMI_restore();
  }
  // Fills the four voices with one-voice sounds of the given priorities at ticks
  // 10, 11, 12 and 13; returns their handles.
  std::vector<int> Fill(std::vector<int> priorities) {
    std::vector<int> handles;
    for (int p : priorities) {
      int h = 0;
      EXPECT_GE(Snd::SNDVOICEI_alloc(1, p, &h, 0, 4), 0);
      handles.push_back(h);
      ++Snd::sndvoices().ticks;
    }
    return handles;
  }
  Snd::CHANPUB& V(int i) { return Snd::sndvoices().voices[i]; }
  alignas(16) std::vector<uint8_t> memory = std::vector<uint8_t>(4096);
};

TEST_F(Voices, StealingByPriorityThenAge) {
  struct Case {
    const char* why;
    bool stealEqual;
    std::vector<int> playing;
    int priority;
    int voice;  // taken, or -9
  } cases[] = {
      {"lowest priority goes first", true, {50, 20, 30, 20}, 40, 1},
      {"equal priority stolen, the oldest", true, {50, 50, 50, 50}, 50, 0},
      {"equal priority kept when not allowed", false, {50, 50, 50, 50}, 50, -9},
      {"lower priority still taken when equals are kept", false, {50, 40, 50, 50}, 50, 1},
      {"above 100 never stolen", true, {101, 120, 101, 101}, 255, -9},
      {"higher priority never stolen", true, {60, 70, 80, 90}, 50, -9},
  };
  for (const Case& c : cases) {
    SetUp();
    Snd::sndvoices().stealEqualPriority = c.stealEqual;
    const std::vector<int> handles = Fill(c.playing);
    int h = 0;
    EXPECT_EQ(Snd::SNDVOICEI_alloc(1, c.priority, &h, 0, 4), c.voice) << c.why;
    for (int v = 0; v < 4; ++v) {
      const bool taken = v == c.voice;
      EXPECT_EQ(Snd::SNDVOICEI_get(handles[v]), taken ? -8 : v) << c.why << " voice " << v;
    }
    TearDown();
  }
}

TEST_F(Voices, FreeVoicesFreedLongestAgoComeFirst) {
  const std::vector<int> h = Fill({10, 10, 10, 10});
  Snd::SNDVOICEI_free(2);  // freed at tick 14
  ++Snd::sndvoices().ticks;
  Snd::SNDVOICEI_free(0);  // tick 15
  int handle = 0;
  EXPECT_EQ(Snd::SNDVOICEI_alloc(1, 10, &handle, 0, 4), 2);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[2]), -8);  // the same voice, a new serial
  EXPECT_EQ(Snd::SNDVOICEI_get(handle), 2);
  EXPECT_EQ(Snd::SNDover(handle), 0);
  EXPECT_EQ(Snd::SNDover(h[0]), -1);
}

TEST_F(Voices, TooManyVoicesStopsNothing) {
  const std::vector<int> h = Fill({10, 10});
  int handle = 0;
  EXPECT_EQ(Snd::SNDVOICEI_alloc(5, 50, &handle, 0, 4), -9);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[0]), 0);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[1]), 1);
}

TEST_F(Voices, ASoundOfThreeVoicesHasTheLowestAsMaster) {
  Fill({10});
  int handle = 0;
  EXPECT_EQ(Snd::SNDVOICEI_alloc(3, 10, &handle, 0, 4), 1);
  EXPECT_EQ(handle & 0xff, 1);
  EXPECT_EQ(V(1).memberCount, 3);
  EXPECT_EQ(V(1).members[2], 3);
  EXPECT_EQ(V(2).handle, -1);
  EXPECT_EQ(V(3).masterIndex, 1);
  // A two-voice sound that takes voices 1 and 2 (voice 0 now out of reach) ends
  // the whole three-voice sound, member 3 too.
  V(0).priority = 90;
  int other = 0;
  EXPECT_EQ(Snd::SNDVOICEI_alloc(2, 20, &other, 0, 4), 1);
  EXPECT_EQ(Snd::SNDVOICEI_get(handle), -8);
  EXPECT_EQ(V(3).state, Snd::kVoiceFree);
}

TEST_F(Voices, LayeredPairKeepsItsOwnerUntilThePartnerEnds) {
  const std::vector<int> h = Fill({10, 10});
  V(0).groupKey = V(1).groupKey = 7;
  V(1).owner = 1;
  Snd::SNDVOICEI_free(1);  // the owner, still playing: kept
  EXPECT_EQ(V(1).state, Snd::kVoiceKept);
  Snd::SNDVOICEI_free(0);  // the partner: both go
  EXPECT_EQ(V(0).state, Snd::kVoiceFree);
  EXPECT_EQ(V(1).state, Snd::kVoiceFree);
  EXPECT_EQ(V(1).groupKey, 0);
}

int gServed = 0;
void Serve() { ++gServed; }

TEST_F(Voices, TimerServiceKeepsOneHundredTicksASecond) {
  gServed = 0;
  ASSERT_EQ(Snd::SNDSYS_add100hzclient(Serve), 0);
  Snd::SNDSYSI_timerservice(111);  // a new rate starts the clock again
  // The first call: target 100/111 = 0, so one tick.
  EXPECT_EQ(Snd::sndvoices().ticks, 1u);
  for (int i = 1; i < 111; ++i) Snd::SNDSYSI_timerservice(111);
  const uint32_t afterOne = Snd::sndvoices().ticks;  // target 100
  EXPECT_EQ(afterOne, 101u);
  for (int i = 0; i < 111; ++i) Snd::SNDSYSI_timerservice(111);
  EXPECT_EQ(Snd::sndvoices().ticks - afterOne, 100u);
  EXPECT_EQ(gServed, 201);
  Snd::SNDSYS_remove100hzclient(Serve);
  Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(gServed, 201);
}

}  // namespace
