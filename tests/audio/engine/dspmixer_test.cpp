/*
 * Checks the 256-row surround balance table, then drives one voice through the mixer channel
 * calls. A channel is initialised, given a new volume, pan or controller gain, and updated; the
 * results are read back from the voice's parameter block and from the channel record. A gain
 * change takes two updates: the first writes the starting value with a delta per sample, the
 * second writes the exact target and clears the delta. Further updates must leave the block alone
 * until something changes again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/engine/dspmixer.h"
#include "sdk/ax/ax.h"

namespace {

TEST(DspBalances, TellingRowsConstantPowerAndMirror) {
  struct Row {
    int row;
    uint16_t l, r, ls, rs;
  } rows[] = {{0, 23170, 23170, 0, 0},          {16, 14549, 29360, 0, 0},
              {32, 0, 32767, 0, 0},             {48, 0, 29360, 7131, 12681},
              {64, 0, 23170, 11357, 20196},     {96, 0, 0, 16061, 28561},
              {128, 0, 0, 23170, 23170},        {160, 0, 0, 28561, 16061},
              {192, 23170, 0, 20196, 11357},    {224, 32768, 0, 0, 0},
              {240, 29360, 14549, 0, 0},        {255, 23612, 22719, 0, 0}};
  for (const Row& r : rows) {
    const Snd::SndBalance& b = Snd::SNDDRV_dolbypl2balance(r.row);
    EXPECT_EQ(b.l, r.l) << r.row;
    EXPECT_EQ(b.r, r.r) << r.row;
    EXPECT_EQ(b.ls, r.ls) << r.row;
    EXPECT_EQ(b.rs, r.rs) << r.row;
  }
  for (int row = 0; row < 256; ++row) {
    const Snd::SndBalance& b = Snd::SNDDRV_dolbypl2balance(row);
    // Each row keeps the sum of its four squares near 32767 squared: in row 0, two speakers at
    // 23170, which is 32767 * 0.7071. Converting to double first keeps the sum out of int
    // arithmetic.
    const double power = double(b.l) * b.l + double(b.r) * b.r + double(b.ls) * b.ls + double(b.rs) * b.rs;
    EXPECT_NEAR(power / (32767.0 * 32767.0), 1.0, 0.01) << row;
    const Snd::SndBalance& m = Snd::SNDDRV_dolbypl2balance(256 - row);
    if (row == 0 || row == 32 || row == 224) continue;  // 224 holds 32768; 0 mirrors itself
    // Row 256 - n is row n with left and right swapped: row 16 has 14549 and 29360, row 240 has
    // 29360 and 14549. The 2 leaves room for rounding.
    EXPECT_LE(std::abs(int(b.l) - int(m.r)), 2) << row;
    EXPECT_LE(std::abs(int(b.ls) - int(m.rs)), 2) << row;
  }
  // The front sweep's pan angle atan(right / left).
  struct Angle {
    int row;
    double degrees;
  } angles[] = {{4, 49.43}, {16, 63.64}, {28, 81.93}};
  for (const Angle& a : angles) {
    const Snd::SndBalance& b = Snd::SNDDRV_dolbypl2balance(a.row);
    // Row 16, for example: atan(29360 / 14549) = 63.64 degrees.
    EXPECT_NEAR(std::atan2(double(b.r), double(b.l)) * 180.0 / 3.14159265358979, a.degrees, 0.05) << a.row;
  }
}

// Starts each test from a freshly initialised two-channel mixer and a zeroed voice. C() looks up
// the channel by number, so its 5 has to match voice.index.
struct Channel : ::testing::Test {
  void SetUp() override {
    voice.index = 5;
    Snd::SNDDRV_DSPMixerInit(2);
  }
  Snd::SNDDRVMIXCHANNEL& C() { return *Snd::SNDDRV_DSPMixerChannel(5); }
  const AXPBMIX& Mix() const { return voice.pb.mix; }
  AXVPB voice{};
};

TEST_F(Channel, VolumeRampsOver288SamplesThenStops) {
  const float gains[2] = {0.5f, 0.25f};  // right, left
  Snd::SNDDRV_DSPMixerInitChannel(&voice, 0, 32766, 100, gains, 0, 0);
  // Primed: right 0.5 * 32767 = 16383, left 8191, at full volume, no ramp.
  EXPECT_EQ(Mix().vR, 16383);
  EXPECT_EQ(Mix().vL, 8191);
  EXPECT_EQ(Mix().vDeltaR, 0);
  EXPECT_EQ(Mix().vAuxAL, 100);
  EXPECT_EQ(voice.pb.ve.currentVolume, 32766);

  // Half of 32766, so the gains are halved. SetVol leaves the parameter block to the next update.
  Snd::SNDDRV_DSPMixerSetVol(&voice, 16383);
  Snd::SNDDRV_DSPMixerUpdate();
  // vc 1, vt 0.5: right (8191.5 - 16383) / 288 = -28.44 -> -28.
  EXPECT_EQ(Mix().vR, 16383);
  // The cast reads the 16 bits as signed; -28 is stored as 0xFFE4.
  EXPECT_EQ(int16_t(Mix().vDeltaR), -28);
  EXPECT_EQ(int16_t(Mix().vDeltaL), -14);  // (4095.5 - 8191) / 288 = -14.2
  Snd::SNDDRV_DSPMixerUpdate();            // the ramp ends at the target
  // The truncated delta falls short: 16383 - 28 * 288 = 8319. Writing the target itself removes
  // that remainder.
  EXPECT_EQ(Mix().vR, 8191);               // 16383 * 0.5 = 8191.5, truncated
  EXPECT_EQ(Mix().vDeltaR, 0);
  const AXPBMIX before = Mix();
  Snd::SNDDRV_DSPMixerUpdate();  // nothing changed: nothing written
  EXPECT_EQ(Mix().vR, before.vR);
  EXPECT_EQ(C().mode, 0u);
}

TEST_F(Channel, SecondVolumeChangeRampsFromTheFirstTarget) {
  const float gains[2] = {1.0f, 1.0f};
  Snd::SNDDRV_DSPMixerInitChannel(&voice, 0, 32766, 0, gains, 0, 0);
  Snd::SNDDRV_DSPMixerSetVol(&voice, 0);
  Snd::SNDDRV_DSPMixerSetVol(&voice, 16383);
  // With no update between the two calls, the first target, 0, becomes the level the next ramp
  // starts from.
  EXPECT_EQ(C().volume, 0);
  Snd::SNDDRV_DSPMixerUpdate();
  EXPECT_EQ(Mix().vR, 0);
  EXPECT_EQ(int16_t(Mix().vDeltaR), 56);  // from 0, not from 32767: 32767 * 0.5 / 288 = 56.9
}

TEST_F(Channel, FourChannelAzimuthsAndSilence) {
  Snd::SNDDRV_DSPMixerInit(4);
  // In this mode the gains come from the azimuth; these zeros would otherwise silence the right
  // channel expected at 32767.
  const float unused[2] = {0, 0};
  Snd::SNDDRV_DSPMixerInitChannel(&voice, 0, 32766, 0, unused, 0x2000, 0);
  EXPECT_EQ(C().gain[Snd::kGainR], 32767);
  EXPECT_EQ(C().gain[Snd::kGainL], 0);
  // SetPan sets the target. The two results equal balance rows 32 and 224, the high bytes of
  // 0x2000 and 0xE000.
  Snd::SNDDRV_DSPMixerSetPan(&voice, unused, 0xE000, 0);
  EXPECT_EQ(C().target[Snd::kGainL], 32768);
  EXPECT_EQ(C().target[Snd::kGainR], 0);
  // The silent flag overrides both the full volume and the azimuth passed with it.
  Snd::SNDDRV_DSPMixerInitChannel(&voice, Snd::kMixSilentInput, 32766, 0, unused, 0x2000, 1);
  for (int g : {Snd::kGainL, Snd::kGainR, Snd::kGainS, Snd::kGainAuxCL}) EXPECT_EQ(C().gain[g], 0) << g;
  EXPECT_EQ(voice.pb.ve.currentVolume, 0);
}

// 0x6C00 = 27648 spreads over 54 controller samples: 512 a sample, then holds.
TEST_F(Channel, ControllerGainRampsOver54SamplesThenStops) {
  const float gains[2] = {1.0f, 1.0f};
  Snd::SNDDRV_DSPMixerInitChannel(&voice, 0, 32766, 0, gains, 0, 0);
  Snd::SNDDRV_DSPMixerSetAuxBus(&voice, 0x6C00, 2);
  Snd::SNDDRV_DSPMixerSetAuxBus(&voice, 0x1234, 7);  // no such controller
  Snd::SNDDRV_DSPMixerUpdate();
  const AXPBRMTCHAN& c = voice.pb.rmtMix.ch[2];
  EXPECT_EQ(c.vMain, 0);
  EXPECT_EQ(c.vDeltaMain, 512);
  // Comparing the whole word also shows that no bit was set for another controller, nor for the
  // refused number 7.
  EXPECT_EQ(voice.pb.rmtMixerCtrl, 1u << 9);  // controller 2's main delta
  for (int k : {0, 1, 3}) EXPECT_EQ(voice.pb.rmtMix.ch[k].vMain, 0) << k;
  Snd::SNDDRV_DSPMixerUpdate();
  EXPECT_EQ(c.vMain, 0x6C00);
  EXPECT_EQ(c.vDeltaMain, 0);
  EXPECT_EQ(voice.pb.rmtMixerCtrl, 1u << 8);
  // The 1 is a marker: an update that rewrote the settled gain would put 0x6C00 back.
  voice.pb.rmtMix.ch[2].vMain = 1;  // a third update with nothing pending writes nothing
  Snd::SNDDRV_DSPMixerUpdate();
  EXPECT_EQ(c.vMain, 1);
  EXPECT_EQ(Snd::SNDDRV_DSPMixerRmtChannel(5)->flags, 0u);
}

}  // namespace
