// General effect instances on an effect bus: the bus pass runs their chains
// over the bus and mixes each effect output into the mixer's channels.
#include "audio/engine/sndfx.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"

namespace {

using namespace Snd;

// Counts release callbacks, to show that a chain is let go once and not by a refused call.
int gReleased = 0;
void Released(SFILTERNODE*) { ++gReleased; }

// Builds a mixer with two channels and a two-stage chain, source then amplifier, for the tests to
// hang on bus 1. Frame feeds the bus a known ramp and runs one pass over it.
class BusEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SNDMEMI_init(heap.data(), int(heap.size())));
    MIXCREATEPARAMS p;
    p.voices = 2;
    p.channels = 2;
    ASSERT_EQ(MIX_create(&p), 0);
    // Amplifier (twice the level) over a source that reads the bus.
    SFILTER_createAMPLF(&amp);
    // The amplifier's setting of 512 gives the factor of 2 that the expected values below contain.
    const int two[1] = {512};
    SFILTER_modifyAMPLF(&amp, two);
    amp.node.order = 0;
    // Of the two nodes only the amplifier gets this callback, so releasing the chain counts as
    // one.
    amp.node.release = Released;
    SFILTER_initSOURCE(&source, nullptr);
    source.node.order = kOrderSource;
    SFILTER_add(&head, &source.node);
    SFILTER_add(&head, &amp.node);
    gReleased = 0;
  }
  void TearDown() override { MIX_destroy(); }
  // Sample i of bus 1 is from + i, so an output value shows which input sample it came from. The
  // channels are cleared first, so what they hold afterwards comes from this pass alone.
  void Frame(float from) {
    SndMix& m = sndmix();
    for (int i = 0; i < 96; ++i) m.busBuffer[1][i] = from + float(i);
    for (int c = 0; c < 2; ++c) std::fill(m.channel[c], m.channel[c] + 96, 0.0f);
    SNDMIXI_modlapifxadd(96);
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x40000);
  AMPLFSTATE amp;
  SRCSTATE source;
  SFILTERNODE* head = nullptr;
};

TEST_F(BusEffects, AOneChannelEffectReachesBothChannelsAtItsRampedGain) {
  // The nonzero first word makes the pass point the source at the bus; the next test passes zeros
  // and the source stays where it was.
  const uint32_t reads[6] = {1, 0, 0, 0, 0, 0};
  SFILTERNODE* chains[1] = {head};
  BUSNODE_INSTANCE* inst = MIX_initfx(1, 1, chains, 0, &source, reads);
  ASSERT_NE(inst, nullptr);
  SndMix& m = sndmix();
  EXPECT_EQ(m.busStates[1], 1);
  Frame(10.0f);
  // Steps of 19 take in both the first sample and the last, 95.
  for (int i = 0; i < 96; i += 19) {
    EXPECT_FLOAT_EQ(m.channel[0][i], 2.0f * (10.0f + float(i))) << i;
    EXPECT_FLOAT_EQ(m.channel[1][i], m.channel[0][i]) << "copied to the right channel " << i;
  }
  EXPECT_EQ(m.busBuffer[1][50], 0.0f) << "the bus is cleared after the pass";

  // Down to half: sample i (below 16) is (i + 1) / 16 of the way from 1 to 0.5.
  MIX_setfxgain(inst, 0, 0.5f);
  // With from = 0 the input is i itself. Sample 1 comes out as 2 * 1 * (1 - 0.5 * 2 / 16) = 1.875,
  // and sample 15 is the first at the full 0.5, giving 15.
  Frame(0.0f);
  EXPECT_FLOAT_EQ(m.channel[0][0], 0.0f);
  EXPECT_FLOAT_EQ(m.channel[0][1], 2.0f * 1.0f * (1.0f - 0.5f * 2.0f / 16.0f));
  EXPECT_FLOAT_EQ(m.channel[0][15], 2.0f * 15.0f * 0.5f);
  EXPECT_FLOAT_EQ(m.channel[0][40], 2.0f * 40.0f * 0.5f);
  Frame(0.0f);
  EXPECT_FLOAT_EQ(m.channel[0][1], 2.0f * 0.5f) << "no ramp once there";

  // Naming the wrong bus fails and leaves the instance intact, so the next call can still remove
  // it and the release count ends at one.
  EXPECT_EQ(MIX_restorereverb(2, inst), -8);
  EXPECT_EQ(MIX_restorereverb(1, inst), 0);
  EXPECT_EQ(gReleased, 1);
  EXPECT_EQ(m.busStates[1], 0);
}

TEST_F(BusEffects, WithoutItsDescriptionWordTheEffectLeavesTheBusUnread) {
  const uint32_t none[6] = {};
  SFILTERNODE* chains[1] = {head};
  // The source keeps reading where it was pointed: a frame of its own.
  std::vector<float> own(96, 3.0f);
  // The source's own 3.0 passes the amplifier and comes out as 6.0; the ramp on the bus must not
  // show.
  source.read = own.data();
  ASSERT_NE(MIX_initfx(1, 1, chains, 0, &source, none), nullptr);
  Frame(10.0f);
  EXPECT_FLOAT_EQ(sndmix().channel[0][5], 6.0f);
  EXPECT_EQ(MIX_initfx(1, 7, chains, 0, &source, none), nullptr);
  EXPECT_EQ(MIX_initfx(1, 1, chains, 1, &source, none), nullptr);
}

TEST(BusEffectCopies, TheLayoutTableNamesTheFurtherChannels) {
  const struct {
    int effect, mixer, channel;
    std::vector<int> want;
  } cases[] = {
      {1, 2, 0, {1}},    {1, 6, 0, {1, 2, 3, 4, 5}}, {1, 2, 1, {}},  {2, 2, 0, {}},     {2, 3, 0, {1}},
      {2, 4, 2, {3}},    {2, 5, 0, {1, 2}},          {2, 6, 3, {4}}, {3, 4, 0, {1}},     {3, 5, 1, {2}},
      {3, 6, 3, {4}},    {3, 6, 0, {}},              {4, 5, 0, {1}}, {4, 4, 0, {}},      {6, 6, 0, {}},
  };
  // One effect channel in a six-channel mixer is copied to channels 1 to 5, while equal counts
  // such as 2 and 2 need no copies. The order of the copies is checked as well.
  for (const auto& c : cases) {
    // Five entries are enough for the other channels of a six-channel mixer; unused ones are
    // negative and are skipped below.
    int8_t out[5];
    MIXI_tablecopyto(c.effect, c.mixer, c.channel, out);
    std::vector<int> got;
    for (int8_t o : out)
      if (o >= 0) got.push_back(o);
    EXPECT_EQ(got, c.want) << c.effect << " " << c.mixer << " " << c.channel;
  }
}

}  // namespace
