/*
 * Checks the table that turns an azimuth into one gain per speaker, and the default directions
 * given to a sound's channels. The calls build on each other: SNDI_spkrconfig picks the speakers,
 * SNDI_precalcaztospkrvol then works out the gains for that layout, and SNDI_aztospkrvol reads
 * them into a caller's array with room for every speaker. The layout is shared state that outlives
 * a test, so each test sets its own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndspeakers.h"

namespace {

struct Speakers : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Snd::SNDMEMI_init(heap, sizeof heap)); }
  void TearDown() override {
    Snd::SNDI_freespkrtable();
    // Freeing the gain table must bring the heap's count back to zero, even when a test worked out
    // the table twice.
    EXPECT_EQ(Snd::SNDMEMI_header()->count, 0);
    Snd::SNDMEMI_restore();
  }
  alignas(16) uint8_t heap[4096];
};

TEST_F(Speakers, StereoPlacesRightLeftAndCentre) {
  Snd::SNDI_spkrconfig(2);
  EXPECT_EQ(Snd::sndspeakers().foldDownTarget, 1);
  ASSERT_TRUE(Snd::SNDI_precalcaztospkrvol());
  struct Case {
    int azimuth;
    float right, left;  // speakers at 90 and 270 degrees
    const char* why;
  } cases[] = {
      {0x4000, 1.0f, 0.0f, "a quarter turn: full right"},
      {0xc000, 0.0f, 1.0f, "three quarters: full left"},
      // Centre front lies halfway round from 270 to 450: both at cos 45 = 0.7071,
      // 127 * 0.7071 = 89.8, rounded to 90.
      {0x0000, 90.0f / 127, 90.0f / 127, "centre front"},
      {0x8000, 90.0f / 127, 90.0f / 127, "centre back"},
      // 0x2000 is 45 degrees: 135 degrees round from 270, 90 * 135 / 180 = 67.5;
      // right sin 67.5 = 0.9239 -> 117, left cos 67.5 = 0.3827 -> 49.
      {0x2000, 117.0f / 127, 49.0f / 127, "front right"},
  };
  for (const Case& c : cases) {
    float gains[2];
    Snd::SNDI_aztospkrvol(c.azimuth, gains);
    EXPECT_FLOAT_EQ(gains[0], c.right) << c.why;
    EXPECT_FLOAT_EQ(gains[1], c.left) << c.why;
  }
}

TEST_F(Speakers, LayoutsByChannelCount) {
  // The columns are the outputs asked for, the speakers laid out and the fold-down target; six
  // outputs give only five speakers.
  const int table[][3] = {{1, 1, 0}, {2, 2, 1}, {4, 4, 2}, {6, 5, 3}};
  for (const auto& row : table) {
    Snd::SNDI_spkrconfig(row[0]);
    EXPECT_EQ(Snd::sndspeakers().count, row[1]);
    EXPECT_EQ(Snd::sndspeakers().foldDownTarget, row[2]);
  }
  Snd::SNDI_spkrconfig(1);
  ASSERT_TRUE(Snd::SNDI_precalcaztospkrvol());
  float gain = 0;
  Snd::SNDI_aztospkrvol(0x1234, &gain);
  EXPECT_FLOAT_EQ(gain, 1.0f);
  // Quad: 45 degrees (0x2000) is the front-right speaker alone.
  Snd::SNDI_spkrconfig(4);
  ASSERT_TRUE(Snd::SNDI_precalcaztospkrvol());
  float quad[4];
  Snd::SNDI_aztospkrvol(0x2000, quad);
  EXPECT_FLOAT_EQ(quad[0], 1.0f);
  EXPECT_FLOAT_EQ(quad[1] + quad[2] + quad[3], 0.0f);
}

TEST(SpeakerLayout, DefaultAzimuthsBySoundLayout) {
  struct Case {
    int outputs, channels;
    uint16_t want[6];
  } cases[] = {
      {2, 1, {0, 0, 0, 0, 0, 0}},
      {2, 2, {0xc000, 0x4000, 0, 0, 0, 0}},
      {4, 2, {0xe000, 0x2000, 0, 0, 0, 0}},
      {2, 4, {0xe000, 0x2000, 0xa000, 0x6000, 0, 0}},
      {6, 6, {0xe000, 0x2000, 0xa000, 0x6000, 0, 0}},
  };
  for (const Case& c : cases) {
    Snd::SNDI_spkrconfig(c.outputs);
    // All six channel numbers are asked for in each layout; those the sound lacks must give 0.
    for (int ch = 0; ch < 6; ++ch)
      EXPECT_EQ(Snd::SNDI_defaultazimuth(c.channels, ch), c.want[ch]) << c.outputs << " " << c.channels << " " << ch;
  }
  // Seven channels match none of the layouts above and fall back to straight ahead.
  EXPECT_EQ(Snd::SNDI_defaultazimuth(7, 0), 0);
  Snd::SNDI_spkrconfig(2);
}

}  // namespace
