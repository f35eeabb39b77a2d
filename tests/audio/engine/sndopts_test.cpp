/*
 * Checks the engine's stored sound options: the values the first read supplies, how a write is
 * clamped to the platform's capabilities, and how the result feeds the settings the engine starts
 * with. Writes go in through one record and are read back into another, so the assertions see the
 * stored copy and not the caller's. That copy outlives a single call, which makes the order
 * matter: defaults first, then clamped writes, then a write while the engine runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndopts.h"
#include "audio/engine/sndsys.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace {

void Abort(const char*) {}

// One sequence: the first read's defaults hold only once, so the steps share a test.
TEST(SndOptions, DefaultsCapabilitiesChecksAndTheAppliedCopy) {
  Snd::SNDSYSOPTS o;
  ASSERT_EQ(Snd::SNDSYS_getopts(&o), 0);
  EXPECT_EQ(o.set.maxBanks, 16);
  EXPECT_EQ(o.set.stealEqualPriority, 1);
  EXPECT_EQ(o.set.heapThreshold, 90);
  EXPECT_EQ(o.set.timerPeriod, -1.0f);
  EXPECT_EQ(o.set.seed, 0u);
  // The platform's capabilities and defaults.
  EXPECT_EQ(o.caps.minRate, 32000);
  EXPECT_EQ(o.caps.maxRate, 32000);
  EXPECT_EQ(o.caps.maxChannels, 4);
  EXPECT_EQ(o.caps.maxSoftwareVoices, 32);
  EXPECT_EQ(o.caps.maxHardwareVoices, 96);
  EXPECT_EQ(o.caps.kinds[0], 0x220);
  EXPECT_EQ(o.caps.kinds[1], 0x24);
  EXPECT_EQ(o.set.outputRate, 32000);
  EXPECT_EQ(o.set.voicesDevice0, 8);
  EXPECT_EQ(o.set.voicesDevice2, 96);
  EXPECT_EQ(o.set.streams, 8);
  EXPECT_EQ(o.set.mainChannels, 2);
  EXPECT_EQ(o.set.heapSizeDevice2, 1280u);
  EXPECT_EQ(o.set.heapDevice2, nullptr);

  // Out-of-range requests come back clamped; capabilities are never written.
  struct Case {
    uint16_t rate;
    uint8_t channels, software, hardware, streams;
    uint16_t wantRate;
    uint8_t wantChannels, wantSoftware, wantHardware, wantStreams;
    int wantVoices;
  };
  // In the first row 40 software voices become 32 and 200 hardware voices become 96, so the total
  // is 32 + 96 = 128. Zero channels rise to 1, while the last row keeps zero voices as a legal
  // request.
  const Case cases[] = {
      {48000, 0, 40, 200, 50, 32000, 1, 32, 96, 16, 128},
      {32000, 9, 8, 48, 8, 32000, 4, 8, 48, 8, 56},
      {22050, 3, 0, 0, 0, 32000, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Snd::SNDSYSOPTS w = o;
    w.set.outputRate = c.rate;
    w.set.mainChannels = c.channels;
    w.set.voicesDevice0 = c.software;
    w.set.voicesDevice2 = c.hardware;
    w.set.streams = c.streams;
    // Had the engine believed this record's capabilities, the second row's 9 channels would come
    // back as 1 and not 4.
    w.caps.maxChannels = 1;
    w.set.seed = 1234;
    w.abort = &Abort;
    ASSERT_EQ(Snd::SNDSYS_setopts(&w), 0);
    Snd::SNDSYSOPTS r;
    Snd::SNDSYS_getopts(&r);
    EXPECT_EQ(r.set.outputRate, c.wantRate);
    EXPECT_EQ(r.set.mainChannels, c.wantChannels);
    EXPECT_EQ(r.set.voicesDevice0, c.wantSoftware);
    EXPECT_EQ(r.set.voicesDevice2, c.wantHardware);
    EXPECT_EQ(r.set.streams, c.wantStreams);
    EXPECT_EQ(Snd::SNDSYS_optvoices(), c.wantVoices);
    EXPECT_EQ(r.caps.maxChannels, 4);
    EXPECT_EQ(r.set.seed, 1234u);
    EXPECT_EQ(r.abort, &Abort);
    EXPECT_EQ(r.set.maxBanks, 16);  // read again unchanged: no second set of defaults
  }

  // Once the engine runs, a write falls back to the applied copy.
  Snd::SNDSYSOPTS w = o;
  w.set.voicesDevice2 = 16;
  w.set.mainChannels = 2;
  Snd::SNDSYS_setopts(&w);
  const Snd::SndPlatformSettings settings = [] {
    Snd::SndPlatformSettings s = Snd::SNDSYS_platformsettings();
    s.startThread = false;
    return s;
  }();
  EXPECT_EQ(settings.hardwareVoices, 16);
  EXPECT_EQ(settings.outputChannels, 2);
  MEMHostInitBanks();
  HostOptions host = HostDefaultOptions();
  host.headless = true;
  HostSetOptions(host);
  OSHostSetClock(OSHostClock::Virtual);
  std::vector<uint8_t> heap(0x2d000);
  ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
  // 64 is within the capability of 96, so the 16 read back below cannot come from clamping.
  w.set.voicesDevice2 = 64;
  Snd::SNDSYS_setopts(&w);
  Snd::SNDSYSOPTS r;
  Snd::SNDSYS_getopts(&r);
  EXPECT_EQ(r.set.voicesDevice2, 16);
  // Restored before the heap vector goes out of scope, because the engine was started in that
  // memory.
  Snd::SNDSYS_restore();
  HostSetOptions(HostDefaultOptions());
}

TEST(SndOptions, OutputModeSetsTheChannelCount) {
  struct Case {
    int mode;
    uint8_t want;
  } cases[] = {{0, 1}, {1, 2}, {8, 4}, {5, 3}};
  for (const Case& c : cases) {
    Snd::SNDSYSOPTS o;
    // 3 differs from the counts wanted for modes 0, 1 and 8, so those modes must write the field,
    // while mode 5 hands the 3 back.
    o.set.mainChannels = 3;
    EXPECT_EQ(Snd::SNDPLATFORM_ModeSetUp(&o, Snd::OutputMode(c.mode)), 0);
    EXPECT_EQ(o.set.mainChannels, c.want) << c.mode;
  }
}

}  // namespace
