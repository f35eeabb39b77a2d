// What packet play asks of the rest of the engine: the platform's packet state,
// the channel that reports played frames, the layout's default azimuths of a
// multi-channel sound, and the output latency the movie player reads.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndpacket.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/sndvoice.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace {

using namespace Snd;

TEST(SndPlatformPackets, ThisPlatformKeepsNoPacketStateAndNeverRefuses) {
  EXPECT_EQ(SNDPLATFORM_packetoverhead(), 0);
  std::vector<uint8_t> memory(size_t(SNDPKTPLAY_overhead(8)));
  EXPECT_EQ(SNDPLATFORM_packetplaycreate(0, memory.data()), 0);
  EXPECT_EQ(SNDPLATFORM_packetplaydestroy(0), 0);
  // Without platform bytes a player's size grows by one ring entry per packet only.
  const int entry = SNDPKTPLAY_overhead(2) - SNDPKTPLAY_overhead(1);
  EXPECT_GT(entry, 0);
  // The size is linear: two neighbouring sizes give the cost of one entry, and 45 of these on top
  // of the empty player's size must match exactly.
  EXPECT_EQ(SNDPKTPLAY_overhead(45), SNDPKTPLAY_overhead(0) + 45 * entry);
  // A player made in exactly that much memory queues 7 of its 8 packets, and goes again.
  SNDPKTPLAYI_settablesize(2);
  // The second round must get player 0 again, which shows that the first destroy freed the slot
  // and left the memory reusable. Destroying the same player twice is refused with an error.
  for (int round = 0; round < 2; ++round) {
    const int p = SNDPKTPLAY_create(nullptr, nullptr, nullptr, memory.data(), SNDPKTPLAY_overhead(8));
    ASSERT_EQ(p, 0) << round;
    EXPECT_EQ(SNDPKTPLAY_submitspace(p), 7);
    EXPECT_EQ(SNDPKTPLAY_destroy(p), 0);
    EXPECT_EQ(SNDPKTPLAY_destroy(p), kErrBadHandle);
  }
  SNDPKTPLAYI_settablesize(8);
}

// Brings up only the engine heap and a table of 16 voices, so the tests can fill voice records by
// hand without a running engine. The teardown goes in reverse, voices before heap, and returns the
// shared speaker layout to stereo.
class VoiceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SNDMEMI_init(heap.data(), int(heap.size())));
    ASSERT_TRUE(SNDVOICEI_init(16));
  }
  void TearDown() override {
    SNDVOICEI_restore();
    SNDMEMI_restore();
    SNDI_spkrconfig(2);
  }
  // Writes a member list straight into the master's record, bypassing voice allocation. Entries
  // past the new count keep what an earlier case left there, so the count alone says which are
  // valid; an empty list stands for a sound of a single voice.
  CHANPUB& Sound(int master, std::vector<int16_t> members) {
    CHANPUB& m = sndvoices().voices[master];
    m.memberCount = uint8_t(members.size());
    for (size_t c = 0; c < members.size(); ++c) m.members[c] = members[c];
    return m;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x10000);
};

TEST_F(VoiceTable, TheHighChannelIsTheMemberWithTheHighestVoice) {
  struct Case {
    std::vector<int16_t> members;
    int channels;
    int high;
  };
  // The answer is a position in the member list, not a voice number: among 3, 4, 2, 8, 1, 0 the
  // highest voice is 8, so channel 3 is expected.
  const Case cases[] = {
      {{5, 9, 7}, 3, 1},
      {{5, 9, 7}, 1, 0},             // only the first channel counts
      {{3, 4, 2, 8, 1, 0}, 6, 3},
      {{2, 3, 4, 5, 6, 7}, 6, 5},    // as allocation sorts them: the last
      {{}, 1, 0},                    // a voice of its own
      {{10, 11}, 4, 1},              // no more channels than members
  };
  for (const Case& c : cases) {
    Sound(1, c.members);
    EXPECT_EQ(SNDPKTPLAYI_gethighchannel(1, c.channels), c.high) << c.members.size() << " " << c.channels;
  }
  EXPECT_EQ(SNDPKTPLAYI_gethighchannel(-1, 2), -1);
  EXPECT_EQ(SNDPKTPLAYI_gethighchannel(16, 2), -1);
}

TEST_F(VoiceTable, DefaultAzimuthsFollowTheOutputLayout) {
  struct Case {
    int outputs;
    std::vector<int16_t> members;
    std::vector<uint16_t> azimuths;
    const char* why;
  };
  // Azimuths divide a full turn into 0x10000 steps, clockwise from straight ahead: 0x4000 is 90
  // degrees right, 0xc000 is 270 and so fully left, and 0xa000 is 225, the back left corner.
  const Case cases[] = {
      {2, {4, 5}, {0xc000, 0x4000}, "stereo on stereo: fully left and right"},
      {4, {4, 5}, {0xe000, 0x2000}, "stereo on four speakers: 45 degrees each side"},
      {4, {4, 5, 6, 7}, {0xe000, 0x2000, 0xa000, 0x6000}, "the corners, front then back"},
      {6, {4, 5, 6, 7, 8}, {0xe000, 0x2000, 0xa000, 0x6000, 0}, "and the centre"},
      {2, {4}, {0}, "one channel: straight ahead"},
      {2, {}, {0}, "a voice of its own: straight ahead"},
  };
  for (const Case& c : cases) {
    SNDI_spkrconfig(c.outputs);
    CHANPUB& m = Sound(4, c.members);
    // Marks each voice with a direction that no case expects, so a member that was missed shows up
    // below. Voice 9 is in none of the lists and must keep the mark.
    for (int v = 0; v < 16; ++v) sndvoices().voices[v].azimuth = 0x1111;
    Util::SetDefaultAzimuths(&m);
    for (size_t i = 0; i < c.azimuths.size(); ++i) {
      const int v = c.members.empty() ? 4 : c.members[i];
      EXPECT_EQ(sndvoices().voices[v].azimuth, c.azimuths[i]) << c.why << ", channel " << i;
    }
    EXPECT_EQ(sndvoices().voices[9].azimuth, 0x1111) << c.why << ": other voices keep theirs";
  }
  Util::SetDefaultAzimuths(nullptr);  // nothing to do
}

// Runs the whole engine headless on the virtual clock. Starting is left to the tests, since one
// looks at the state before the start and the other starts once per row. The teardown restores
// again, which covers an assertion that leaves a test early.
class PacketEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
  }
  void Start() {
    SndPlatformSettings settings;
    settings.startThread = false;
    ASSERT_EQ(SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    SNDPKTPLAYI_settablesize(8);
  }
  void TearDown() override {
    SNDSYS_restore();
    HostSetOptions(HostDefaultOptions());
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x2d000);
  std::vector<uint8_t> memory = std::vector<uint8_t>(size_t(SNDPKTPLAY_overhead(45)));
};

TEST_F(PacketEngine, AWideSoundSitsAtTheLayoutAndAMonoOneWhereTheOptionsSay) {
  struct Case {
    int outputs;
    uint8_t channels;
    uint16_t optionAzimuth;
    uint16_t azimuths[4];
    const char* why;
  };
  // 0x1234 is passed in the stereo rows too and must not appear in their results; only the mono
  // row takes it over.
  const Case cases[] = {
      {2, 2, 0x1234, {0xc000, 0x4000}, "stereo on stereo: fully left and right"},
      {4, 2, 0x1234, {0xe000, 0x2000}, "stereo on four speakers: 45 degrees each side"},
      {4, 4, 0, {0xe000, 0x2000, 0xa000, 0x6000}, "four channels at the corners"},
      {2, 1, 0x1234, {0x1234}, "mono: the options' direction"},
  };
  for (const Case& c : cases) {
    SndPlatformSettings settings;
    settings.startThread = false;
    settings.outputChannels = c.outputs;
    ASSERT_EQ(SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    SNDPKTPLAYI_settablesize(8);
    const int p = SNDPKTPLAY_create(nullptr, nullptr, nullptr, memory.data(), int(memory.size()));
    ASSERT_GE(p, 0);
    SNDSAMPLEFORMAT format;
    format.channels = c.channels;
    SNDSAMPLEATTR attr;  // no directions of its own: the layout places the channels
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    o.azimuth = c.optionAzimuth;
    const int handle = SNDPKTPLAY_start(p, &format, &attr, &o);
    ASSERT_GE(handle, 0) << c.why;
    const int master = SNDVOICEI_get(handle);
    const CHANPUB& m = sndvoices().voices[master];
    for (int ch = 0; ch < c.channels; ++ch) {
      // When the sound has no member list, its master voice carries the azimuth itself.
      const int v = m.memberCount ? m.members[ch] : master;
      EXPECT_EQ(sndvoices().voices[v].azimuth, c.azimuths[ch]) << c.why << ", channel " << ch;
    }
    SNDPKTPLAY_destroy(p);
    SNDSYS_restore();
  }
}

TEST_F(PacketEngine, OutputLatencyIsNoneBeforeStartAndWhereThePlatformCannotTell) {
  EXPECT_EQ(SNDPROFILE_outputlatency(), 0);  // not started
  Start();
  EXPECT_EQ(SNDPLATFORM_outputlatency(), kErrUnsupported);
  // The platform's error code is turned into 0 here, so a caller can use the result as a latency
  // without checking for errors.
  EXPECT_EQ(SNDPROFILE_outputlatency(), 0);
}

}  // namespace
