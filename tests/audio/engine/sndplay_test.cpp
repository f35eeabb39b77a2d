// A bank sound played end to end: the engine started headless on the virtual
// clock, a two-layer patch (one layer on a hardware voice, one on the software
// mixer) rendered into the WAV file of --wav, compared with a render worked out
// offline from the sample data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "sdk/ax/ax.h"
#include "tests/audio/engine/wav_engine_fixture.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tools/bank/adpcm.h"
#include "tools/bank/bank.h"

namespace {

std::string Samples(const std::vector<int>& v) {
  std::string line = "  samples";
  for (const int s : v) line += " " + std::to_string(s);
  return line + "\n";
}

class Engine : public WavEngineTest {};

TEST_F(Engine, TwoLayerAdpcmAndPcmPatchRendersIntoTheWavAsWorkedOutOffline) {
  const std::string path = ::testing::TempDir() + "sndplay_two_layers.wav";
  Start(path);
  // Layer 1 (ADPCM on a hardware voice, full left, at the output rate) and layer 2 (PCM16 on the software
  // mixer, full right, at half the rate, so the mixer interpolates half-way).
  // Pan 127 lies one unit short of a quarter turn: a channel azimuth of 1 makes
  // it exactly the right speaker.
  std::vector<int> left, right;
  for (int i = 0; i < 400; ++i) left.push_back(1000 + int(3000 * std::sin(i * 0.05)));
  for (int i = 0; i < 300; ++i) right.push_back(-500 - 7 * i);
  const std::string text = "patch\ntimbre\n  adpcm\n  flags 0x200\n  pan 0\n  rate 32000\n" + Samples(left) +
                           "timbre\n  pan 127\n  0x9C 1\n  rate 16000\n" + Samples(right);
  bank::Bank description;
  std::string error;
  ASSERT_TRUE(bank::Parse(text, &description, &error)) << error;
  const int slot = AddBank(bank::Write(description));
  ASSERT_GE(slot, 0);
  Snd::SNDPLAYOPTS o;
  Snd::SNDplaysetdef(&o);
  const int handle = Snd::SNDBANK_play(slot, 0, &o);
  ASSERT_GE(handle, 0);
  // Both layers play as one group: one hardware voice, one mixer voice.
  int kinds = 0;
  for (int v = 0; v < Snd::sndvoices().count; ++v)
    if (Snd::sndvoices().voices[v].state == Snd::kVoicePlaying) kinds |= Snd::sndvoices().voices[v].kind;
  EXPECT_EQ(kinds, Snd::kKindHardware | Snd::kKindSoftware);
  OSHostAdvanceTicks(OSMillisecondsToTicks(60));
  EXPECT_LT(Snd::SNDVOICEI_get(handle), 0);  // both layers ended by themselves
  Snd::SNDSYS_restore();

  const std::vector<int16_t> wav = ReadWavSamples(path);
  ASSERT_EQ(wav.size(), 2u * 1920);  // 60 ms
  auto first = [&](int channel) {
    for (size_t i = size_t(channel); i < wav.size(); i += 2)
      if (wav[i] != 0) return int(i / 2);
    return -1;
  };
  const int l0 = first(0), r0 = first(1);
  ASSERT_GE(l0, 0);
  ASSERT_GE(r0, 0);
  // Hardware: the decoded sample at unit envelope 32766 and gain 32767 (of 32768).
  std::vector<int16_t> pcm(left.begin(), left.end());
  const std::vector<int16_t> decoded = bank::DecodeAdpcm(bank::EncodeAdpcm(pcm, nullptr), 400);
  ASSERT_EQ(decoded.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    ASSERT_NEAR(decoded[size_t(i)], left[size_t(i)], 400) << "the encoding follows the sound " << i;
    const double want = std::floor(decoded[size_t(i)] * (32766.0 / 32768.0) * (32767.0 / 32768.0));
    ASSERT_NEAR(wav[2 * size_t(l0 + i)], want, 1.0) << "left " << i;
  }
  EXPECT_EQ(wav[2 * size_t(l0 + 401)], 0);  // and then silence
  // Mixer: every other output sample lies half-way between two samples.
  for (int j = 0; j < 598; ++j) {
    const int k = j / 2;
    const double want = j % 2 == 0 ? right[size_t(k)] : (right[size_t(k)] + right[size_t(k) + 1]) / 2.0;
    ASSERT_NEAR(wav[2 * size_t(r0 + j) + 1], std::trunc(want), 1.0) << "right " << j;
  }
  // No layer leaks into the other side.
  for (size_t i = 0; i < wav.size(); i += 2) {
    const int frame = int(i / 2);
    if (frame < l0 || frame > l0 + 401) {
      ASSERT_EQ(wav[i], 0) << frame;
    }
  }
}

TEST_F(Engine, PatchIndicesOutsideTheBankAndMissedRangesPlayNothing) {
  Start("");
  const std::string text = "patch\ntimbre\n  minnote 70\n" + Samples({1, 2, 3});
  bank::Bank description;
  std::string error;
  ASSERT_TRUE(bank::Parse(text, &description, &error)) << error;
  const int slot = AddBank(bank::Write(description));
  Snd::SNDPLAYOPTS o;
  Snd::SNDplaysetdef(&o);
  EXPECT_EQ(Snd::SNDBANK_play(slot, 1, &o), Snd::kErrBadSlot);  // n equal to the count
  EXPECT_EQ(Snd::SNDBANK_play(slot + 1, 0, &o), Snd::kErrBadSlot);
  EXPECT_EQ(Snd::SNDBANK_play(slot, 0, &o), Snd::kErrNoVoice);  // note 60 is below the range
  o.note = 72;
  o.timeMultiplier = 10000;
  const int handle = Snd::SNDBANK_play(slot, 0, &o);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(o.timeMultiplier, 8192);
  const Snd::CHANPUB& v = Snd::sndvoices().voices[Snd::SNDVOICEI_get(handle)];
  EXPECT_EQ(v.kind, Snd::kKindSoftware);  // the writer's default render mode
  EXPECT_EQ(v.pitchCents, 1200);          // an octave above the root note
  const int master = Snd::SNDVOICEI_get(handle);
  EXPECT_EQ(Snd::SNDstop(handle), master);
  EXPECT_LT(Snd::SNDVOICEI_get(handle), 0);
  EXPECT_EQ(Snd::sndmix().voices[master - Snd::SNDPLATFORM_hardwarevoices()].state, 0);
}

TEST_F(Engine, PitchesBeyondTheSixteenBitRangeSaturate) {
  Start("");
  const struct { int cents; uint16_t multiplier, pitch; } cases[] = {
      {32767, 4096, 0xffff},  // far above the tables
      {-32768, 4096, 1},      // far below them
      {4799, 65535, 0xffff},  // a pitch near the top, times the largest multiplier
  };
  for (const auto& c : cases) {
    bank::Bank description;
    std::string error;
    ASSERT_TRUE(bank::Parse("patch\ntimbre\n  pitch " + std::to_string(c.cents) + "\n" + Samples({1, 2, 3, 4}),
                            &description, &error))
        << error;
    const int slot = AddBank(bank::Write(description));
    ASSERT_GE(slot, 0);
    Snd::SNDPLAYOPTS o;
    Snd::SNDplaysetdef(&o);
    o.pitchMultiplier = c.multiplier;
    const int handle = Snd::SNDBANK_play(slot, 0, &o);
    ASSERT_GE(handle, 0) << c.cents;
    const int voice = Snd::SNDVOICEI_get(handle);
    Snd::sndvoices().voices[voice].cachedPitch = 0;
    EXPECT_EQ(Snd::iSNDcalcpitch(voice), c.pitch) << c.cents;
    Snd::SNDstop(handle);
    Snd::SNDbankremove(slot);
  }
}

TEST(Driver, PrioritiesMapOntoThePlatformsThirtyOne) {
  const struct { int engine; uint32_t platform; } cases[] = {{101, 31}, {1, 1}, {100, 30}, {0, 1}, {50, 15}};
  for (const auto& c : cases) EXPECT_EQ(Snd::SNDDRV_axpriority(c.engine), c.platform) << c.engine;
}

}  // namespace

namespace {

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
  }
  void TearDown() override { Snd::SNDSYS_restore(); }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x2d000);
};

TEST_F(Platform, SettingsAreClampedWhenTheEngineStarts) {
  const struct { float timerMs; int channels; float wantMs; int wantChannels, wantMixer; uint32_t mode; } cases[] = {
      {-1.0f, 2, 20.0f, 2, 2, AX_MODE_STEREO},
      {5.0f, 1, 10.0f, 1, 2, AX_MODE_STEREO},  // mono still mixes two channels
      {500.0f, 3, 100.0f, 4, 4, AX_MODE_DPL2},  // three ask for the surround mode
  };
  for (const auto& c : cases) {
    Snd::SndPlatformSettings s;
    s.variableTimerMs = c.timerMs;
    s.outputChannels = c.channels;
    s.startThread = false;
    ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), s), 0);
    EXPECT_EQ(Snd::snddrv().settings.variableTimerMs, c.wantMs) << c.timerMs;
    EXPECT_FLOAT_EQ(Snd::snddrv().variableStep, 10.0f / c.wantMs);
    EXPECT_EQ(Snd::snddrv().settings.outputChannels, c.wantChannels) << c.channels;
    EXPECT_EQ(Snd::snddrv().mixerChannels, c.wantMixer) << c.channels;
    EXPECT_EQ(AXGetMode(), c.mode);
    Snd::SNDSYS_restore();
  }
}

TEST_F(Platform, ASoundWhoseThirdChannelFindsNoVoiceGivesBackTheFirstTwo) {
  Snd::SndPlatformSettings s;
  s.startThread = false;
  ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), s), 0);
  std::vector<AXVPB*> taken;
  for (int i = 0; i < AX_MAX_VOICES - 2; ++i) taken.push_back(AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, 0));
  const std::string text = "patch\ntimbre\n  flags 0x200\n" + Samples({1, 2}) + Samples({3, 4}) + Samples({5, 6});
  bank::Bank description;
  std::string error;
  ASSERT_TRUE(bank::Parse(text, &description, &error)) << error;
  std::vector<uint8_t> image = bank::Write(description);
  uint8_t* at = MEMHostBank2() + 0x200000;
  std::memcpy(at, image.data(), image.size());
  int slot = -1;
  ASSERT_GE(Snd::SNDbankadd(&slot, reinterpret_cast<const Snd::BANKVER5*>(at), image.size()), 0);
  Snd::SNDPLAYOPTS o;
  Snd::SNDplaysetdef(&o);
  // No hardware voice for the third channel: the mixer plays the sound instead.
  const int handle = Snd::SNDBANK_play(slot, 0, &o);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(Snd::sndvoices().voices[Snd::SNDVOICEI_get(handle)].kind, Snd::kKindSoftware);
  for (int v = 0; v < Snd::SNDPLATFORM_hardwarevoices(); ++v) EXPECT_EQ(Snd::snddrv().voices[v].voice, nullptr) << v;
  // Both platform voices are free again.
  AXVPB* a = AXAcquireVoice(1, nullptr, 0);
  AXVPB* b = AXAcquireVoice(1, nullptr, 0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  taken.push_back(a);
  taken.push_back(b);
  for (AXVPB* v : taken) AXFreeVoice(v);
}

}  // namespace

