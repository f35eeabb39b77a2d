/*
 * Checks how voices are handed out, stolen and released, and what the 100 Hz server does to them
 * on each tick. A sound is known by a handle that goes stale once its voice is given to another
 * sound, so the tests look up old handles to see which sounds were ended. Age is measured in
 * ticks, which the allocation tests move by hand; the later tests call the server directly, one
 * call for one tick, and read the voice fields or the computed volume and pitch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"

namespace {

// Four voices on a small engine heap. The heap has to be there before the voices are set up, and
// they are taken down in the reverse order.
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
      // Gives each sound its own start tick, so that the oldest is never a tie.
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
    // Every case gets a new voice table with the ticks back at 10, so ages do not carry over from
    // the case before.
    SetUp();
    Snd::sndvoices().stealEqualPriority = c.stealEqual;
    const std::vector<int> handles = Fill(c.playing);
    int h = 0;
    // In the first case voices 1 and 3 share the lowest priority, 20; voice 1 started at tick 11
    // and voice 3 at tick 13, so voice 1 is taken.
    EXPECT_EQ(Snd::SNDVOICEI_alloc(1, c.priority, &h, 0, 4), c.voice) << c.why;
    for (int v = 0; v < 4; ++v) {
      // When -9 is expected no voice matches, so all four handles must still lead to their own
      // voices.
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
  // Both voices 0 and 2 are free; voice 2 wins because it was freed one tick earlier, although 0
  // has the lower index.
  EXPECT_EQ(Snd::SNDVOICEI_alloc(1, 10, &handle, 0, 4), 2);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[2]), -8);  // the same voice, a new serial
  EXPECT_EQ(Snd::SNDVOICEI_get(handle), 2);
  EXPECT_EQ(Snd::SNDover(handle), 0);
  EXPECT_EQ(Snd::SNDover(h[0]), -1);
}

TEST_F(Voices, TooManyVoicesStopsNothing) {
  const std::vector<int> h = Fill({10, 10});
  int handle = 0;
  // Five voices can never fit in a range of four, so the call fails before it ends anything, even
  // though priority 50 beats the two sounds at 10.
  EXPECT_EQ(Snd::SNDVOICEI_alloc(5, 50, &handle, 0, 4), -9);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[0]), 0);
  EXPECT_EQ(Snd::SNDVOICEI_get(h[1]), 1);
}

TEST_F(Voices, ASoundOfThreeVoicesHasTheLowestAsMaster) {
  Fill({10});
  int handle = 0;
  EXPECT_EQ(Snd::SNDVOICEI_alloc(3, 10, &handle, 0, 4), 1);
  // The low byte of a handle is the index of the master voice.
  EXPECT_EQ(handle & 0xff, 1);
  EXPECT_EQ(V(1).memberCount, 3);
  EXPECT_EQ(V(1).members[2], 3);
  // Only the master carries the handle; the other members find it through masterIndex.
  EXPECT_EQ(V(2).handle, -1);
  EXPECT_EQ(V(3).masterIndex, 1);
  // A two-voice sound that takes voices 1 and 2 (voice 0 now out of reach) ends
  // the whole three-voice sound, member 3 too.
  V(0).priority = 90;
  int other = 0;
  // Priority 20 beats the 10 of the three-voice sound but not the 90 now on voice 0, and no voice
  // is free.
  EXPECT_EQ(Snd::SNDVOICEI_alloc(2, 20, &other, 0, 4), 1);
  EXPECT_EQ(Snd::SNDVOICEI_get(handle), -8);
  EXPECT_EQ(V(3).state, Snd::kVoiceFree);
}

TEST_F(Voices, LayeredPairKeepsItsOwnerUntilThePartnerEnds) {
  const std::vector<int> h = Fill({10, 10});
  // A shared non-zero groupKey ties the two voices into a pair, and owner marks the one that is
  // kept until the other has ended.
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
  // With the call above this makes 111 calls, one second at this rate: 111 * 100 / 111 = 100, plus
  // the extra tick of the first call, gives 101.
  for (int i = 1; i < 111; ++i) Snd::SNDSYSI_timerservice(111);
  const uint32_t afterOne = Snd::sndvoices().ticks;  // target 100
  EXPECT_EQ(afterOne, 101u);
  for (int i = 0; i < 111; ++i) Snd::SNDSYSI_timerservice(111);
  EXPECT_EQ(Snd::sndvoices().ticks - afterOne, 100u);
  // One call for each tick: 101 in the first second and 100 in the next.
  EXPECT_EQ(gServed, 201);
  Snd::SNDSYS_remove100hzclient(Serve);
  Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(gServed, 201);
}

}  // namespace

namespace {

struct Server : Voices {
  int Start() {
    int h = 0;
    const int v = Snd::SNDVOICEI_alloc(1, 10, &h, 0, 4);
    EXPECT_GE(v, 0);
    return v;
  }
};

TEST_F(Server, EnvelopeRampsThenHoldsForEver) {
  const int v = Start();
  // Pairs of a length in ticks and a level to reach; a length of -1 holds the level without end.
  const int32_t segments[] = {2, 63, -1, 63};
  Snd::SNDVOICEI_setenvelope(v, segments, 2);
  // Levels are 16.16 fixed point and start at 127, so the two ticks give 95 and then 63.
  EXPECT_EQ(V(v).envSlope, -32 * 65536);  // (63 - 127) / 2 ticks
  Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(V(v).envLevel, 95 << 16);
  Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(V(v).envLevel, 63 << 16);
  EXPECT_EQ(V(v).envIndex, 1);
  for (int i = 0; i < 1000; ++i) Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(V(v).state, Snd::kVoicePlaying);
  EXPECT_EQ(V(v).envLevel, 63 << 16);
  EXPECT_FLOAT_EQ(Snd::iSNDcalcvol(v), 63.0f / 127.0f);  // 127 * 63 * 1.0 / 127^2
}

TEST_F(Server, EnvelopePastItsLastSegmentStopsTheSound) {
  const int v = Start();
  // Reaches 0 after one tick, and as no segment follows, the voice is freed on that same tick.
  const int32_t segments[] = {1, 0};
  Snd::SNDVOICEI_setenvelope(v, segments, 1);
  Snd::SNDSYSI_100hzserver();
  EXPECT_EQ(V(v).state, Snd::kVoiceFree);
}

TEST_F(Server, FadesStopAtTheirTargetAndBelowZeroEndTheSound) {
  const int falling = Start(), rising = Start();
  // The target lies below zero, so the fade, starting from 1.0, crosses zero before it can get
  // there.
  V(falling).fadeStep = -0.3f;
  V(falling).fadeTarget = -0.5f;
  V(rising).fadeLevel = 0.5f;
  V(rising).fadeStep = 0.2f;
  V(rising).fadeTarget = 0.8f;
  for (int tick = 1; tick <= 3; ++tick) Snd::SNDSYSI_100hzserver();  // 0.7, 0.4, 0.1
  EXPECT_EQ(V(falling).state, Snd::kVoicePlaying);
  EXPECT_NEAR(V(falling).fadeLevel, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(V(rising).fadeLevel, 0.8f);  // 0.7, then 0.9 capped
  // Reaching the target clears the step, so later ticks leave the level alone.
  EXPECT_EQ(V(rising).fadeStep, 0.0f);
  Snd::SNDSYSI_100hzserver();  // -0.2: below zero on this tick
  EXPECT_EQ(V(falling).state, Snd::kVoiceFree);
  EXPECT_EQ(V(rising).state, Snd::kVoicePlaying);
}

TEST_F(Server, VibratoStepsThePitchEachTick) {
  const int v = Start();
  // Entries are centred on 64: 64 means no change and 96 means half of the depth upwards.
  static const int8_t table[] = {64, 96};
  V(v).vibrato = table;
  V(v).vibratoLength = 2;
  V(v).vibratoDepth = 1200;
  EXPECT_EQ(Snd::iSNDcalcpitch(v), 4096);
  Snd::SNDSYSI_100hzserver();  // position 1: 1200 * 32 / 64 = 600 cents
  // 600 cents is half an octave, a factor of about 1.414, here 362 / 256; 4096 stands for
  // unchanged pitch, so the result is 5792.
  EXPECT_EQ(V(v).finalPitch, 4096 * 362 / 256);
  V(v).pitchMultiplier = 2048;
  EXPECT_EQ(Snd::iSNDcalcpitch(v), 4096 * 362 / 256 / 2);  // cached pitch, halved
  Snd::SNDSYSI_100hzserver();  // back to the centre
  // The table is back at 64, which leaves only the multiplier: 4096 * 2048 / 4096.
  EXPECT_EQ(V(v).finalPitch, 2048);
}

TEST_F(Server, VolumeFromPatchEnvelopeFadeTremoloAndCurve) {
  const int v = Start();
  V(v).patchVolume = 100;
  V(v).fadeLevel = 0.5f;
  // Patch volume and envelope level both run to 127, so their product is divided by 127 * 127 =
  // 16129; this comes to about 0.39.
  EXPECT_FLOAT_EQ(Snd::iSNDcalcvol(v), 100.0f * 127.0f * 0.5f / 16129.0f);
  // A table of 127s leaves the volume unchanged, so full patch volume and fade give exactly 1.
  static const int8_t tremolo[] = {127, 127};
  V(v).tremolo = tremolo;
  V(v).tremoloLength = 2;
  V(v).patchVolume = 127;
  V(v).fadeLevel = 1.0f;
  EXPECT_FLOAT_EQ(Snd::iSNDcalcvol(v), 1.0f);
  static int8_t curve[128];
  for (int i = 0; i < 128; ++i) curve[i] = int8_t(i / 2);
  V(v).volumeCurve = curve;
  EXPECT_FLOAT_EQ(Snd::iSNDcalcvol(v), 63.0f / 127.0f);  // full level reads entry 127 = 63
}

}  // namespace
