/*
 * Steers playing sounds through their handles and checks the effect in the voice table. A control
 * given any layer of a group reaches the layers sharing its key, and one given a multi-voice sound
 * reaches its member voices, while unrelated sounds keep their settings. The fixture sets up the
 * heap before the voices and takes them down in the reverse order. Once a sound has ended, its
 * handle no longer changes anything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndcontrol.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"

namespace {

// Four voices: a two-layer group (one voice each, key 7, the second the owner)
// and a lone stereo sound.
struct Controls : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Snd::SNDMEMI_init(memory.data(), int(memory.size())));
    ASSERT_TRUE(Snd::SNDVOICEI_init(4));
    ASSERT_GE(Snd::SNDVOICEI_alloc(1, 50, &layer1, 0, 4), 0);
    ASSERT_GE(Snd::SNDVOICEI_alloc(1, 50, &layer2, 0, 4), 0);
    ASSERT_GE(Snd::SNDVOICEI_alloc(2, 50, &lone, 0, 4), 0);
    Voice(layer1).groupKey = 7;
    Voice(layer2).groupKey = 7;
    Voice(layer2).owner = 1;
  }
  void TearDown() override {
    Snd::SNDVOICEI_restore();
    Snd::SNDMEMI_restore();
  }
  // The low byte of a handle is the voice's index. Going straight to the table also works for an
  // ended sound, whose handle the controls refuse.
  static Snd::CHANPUB& Voice(int handle) { return Snd::sndvoices().voices[handle & 0xff]; }
  std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 16);
  int layer1 = -1, layer2 = -1, lone = -1;
};

TEST_F(Controls, AGroupIsSteeredAsAWhole) {
  // The return value is the voice index, not the full handle.
  EXPECT_EQ(Snd::SNDvol(layer1, 64), layer1 & 0xff);
  EXPECT_FLOAT_EQ(Voice(layer1).fadeLevel, 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(Voice(layer2).fadeLevel, 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(Voice(lone).fadeLevel, 1.0f);
  EXPECT_EQ(Snd::SNDCTRL_getprogvol(layer2), 64);

  // The multiplier is held within 2048 to 8192, half to double the 4096 a voice starts with: 10000
  // becomes 8192 and 1000 becomes 2048. Passing layer2 while checking layer1 shows that either
  // layer steers the group.
  EXPECT_GE(Snd::SNDCTRL_timemult(layer2, 10000), 0);
  EXPECT_EQ(Voice(layer1).timeMultiplier, 8192);
  EXPECT_GE(Snd::SNDCTRL_timemult(layer2, 1000), 0);
  EXPECT_EQ(Voice(layer2).timeMultiplier, 2048);

  // Level 127 is stored as 1.0, and on effect bus 2 alone.
  EXPECT_GE(Snd::SNDfxlevel(layer1, 2, 127), 0);
  EXPECT_FLOAT_EQ(Voice(layer2).fxLevel[2], 1.0f);
  EXPECT_FLOAT_EQ(Voice(layer2).fxLevel[0], 0.0f);

  EXPECT_GE(Snd::SNDpitchmult(layer1, 8192), 0);
  EXPECT_EQ(Voice(layer2).pitchMultiplier, 8192);
  EXPECT_EQ(Snd::SNDpitchmult(layer1, 8192), 0);  // already there

  EXPECT_GE(Snd::SNDstop(layer1), 0);
  EXPECT_EQ(Snd::SNDover(layer1), -1);
  EXPECT_EQ(Snd::SNDover(layer2), -1);
  EXPECT_EQ(Snd::SNDover(lone), 0);
}

TEST_F(Controls, ChannelVoicesFollowTheirMaster) {
  EXPECT_GE(Snd::SNDCTRL_drylevel(lone, 20), 0);
  const Snd::CHANPUB& master = Voice(lone);
  ASSERT_EQ(master.memberCount, 2);
  // The dry level is stored as given, without the division by 127 that volume and effect levels go
  // through.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Snd::sndvoices().voices[master.members[i]].dryLevel, 20);
  EXPECT_EQ(Voice(layer1).dryLevel, 127);
}

TEST_F(Controls, VolumeStopsARunningFade) {
  // A fade from 0.5 down to 0. Setting the volume has to clear the step too, or the fade would go
  // on pulling the new level down.
  Voice(lone).fadeStep = -0.01f;
  Voice(lone).fadeTarget = 0.0f;
  Voice(lone).fadeLevel = 0.5f;
  EXPECT_GE(Snd::SNDvol(lone, 127), 0);
  EXPECT_EQ(Voice(lone).fadeStep, 0.0f);
  EXPECT_FLOAT_EQ(Voice(lone).fadeLevel, 1.0f);
  EXPECT_EQ(Snd::SNDCTRL_getprogvol(lone), 127);
}

TEST_F(Controls, EndedSoundsAreLeftAlone) {
  // This takes the voice index, unlike the controls, which take the handle.
  Snd::SNDVOICEI_stopsound(lone & 0xff);
  EXPECT_EQ(Snd::SNDvol(lone, 10), Snd::kErrBadHandle);
  EXPECT_EQ(Snd::SNDCTRL_getprogvol(lone), Snd::kErrBadHandle);
  EXPECT_EQ(Snd::SNDfxlevel(lone, 0, 10), Snd::kErrBadHandle);
  EXPECT_EQ(Snd::SNDCTRL_drylevel(lone, 10), Snd::kErrBadHandle);
  EXPECT_EQ(Snd::SNDpitchmult(lone, 100), Snd::kErrBadHandle);
  EXPECT_EQ(Snd::SNDstop(lone), Snd::kErrBadHandle);
  // This control returns 0 for an ended sound instead of an error, so the unchanged 4096 is what
  // proves it did nothing.
  EXPECT_EQ(Snd::SNDCTRL_timemult(lone, 3000), 0);
  EXPECT_EQ(Voice(lone).timeMultiplier, 4096);
}

}  // namespace
