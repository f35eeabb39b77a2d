/*
 * Checks the engine's number helpers against values worked out by hand: cents to a pitch factor,
 * table sine, pan to azimuth, rounding, random numbers and error codes. The integer helpers must
 * match exactly where their truncation matters, while the sines get a small tolerance. The random
 * tests reseed first, because the generator keeps its state between calls.
 */
#include <gtest/gtest.h>

#include "audio/engine/sndmath.h"

namespace {

// Everything is integer arithmetic, so the truncated table entries show in the results: 600 cents
// give 4096 * 362 / 256 = 5792 and -600 give 4096 * 363 / 512 = 2904.
TEST(SndMath, CentsToLinear) {
  struct Case {
    int cents, linear;
    const char* why;
  } cases[] = {
      {0, 4096, "unity"},
      {1200, 8192, "one octave up doubles"},
      {-1200, 2048, "one octave down halves"},
      {2400, 16384, "two octaves"},
      // 600: k = 600*13981 >> 16 = 127, table 127 = floor(256*2^0.5 - 256) = 106
      {600, 4096 * 362 / 256, "half an octave up"},
      // -600: -8388600 >> 16 = -128, table 128 = floor(256*2^(129/256) - 256) = 107, over 512
      {-600, 4096 * 363 / 512, "half an octave down"},
      // 1800: doubled once, then +600
      {1800, 8192 * 362 / 256, "octave and a half"},
  };
  for (const Case& c : cases) EXPECT_EQ(Snd::iSNDdetunetolinear(c.cents), c.linear) << c.why;
}

// A full turn is 1024 steps and the peak is 65535, so angle 128 is 45 degrees: 65535 * 0.7071 =
// 46340, within the tolerance of 1.
TEST(SndMath, TableSineQuarters) {
  struct Case {
    int angle, value;
  } cases[] = {{0, 0}, {256, 65535}, {512, 0}, {768, -65535}, {1024, 0}, {128, 46341}, {384, 46341},
               {640, -46341}, {896, -46341}};
  for (const Case& c : cases) EXPECT_NEAR(Snd::iSNDsin(c.angle), c.value, 1) << c.angle;
  EXPECT_NEAR(Snd::SNDI_sin(3.14159265f / 6), 0.5f, 1e-5f);
  EXPECT_NEAR(Snd::SNDI_cos(3.14159265f / 3), 0.5f, 1e-5f);
  // An angle beyond a full turn wraps around, with a wider tolerance than the angles inside it.
  EXPECT_NEAR(Snd::SNDI_sin(2 * 3.14159265f + 0.5f), Snd::SNDI_sin(0.5f), 1e-4f);
}

// Azimuths are signed values held in 16 bits: 0xc000 is -16384 at pan 0, and 0x3fff is 16383 at
// pan 127. There are 64 steps below the centre and 63 above, so pans 63 and 65 are not mirror
// images: -401 and 408.
TEST(SndMath, PanToAzimuthRows) {
  struct Case {
    int pan;
    uint16_t azimuth;
  } cases[] = {{0, 0xc000}, {1, 0xc007}, {63, 0xfe6f}, {64, 0}, {65, 0x0198}, {126, 0x3ff9}, {127, 0x3fff}};
  for (const Case& c : cases) EXPECT_EQ(Snd::SNDI_pantoazimuth(c.pan), c.azimuth) << c.pan;
  // Between the rows: pan 32 is 16384*sin(-45 degrees) = -11585.2.
  EXPECT_NEAR(int16_t(Snd::SNDI_pantoazimuth(32)), -11585, 4);
}

TEST(SndMath, RoundingAwayFromZero) {
  EXPECT_EQ(Snd::SNDI_ftoiround(2.5f), 3);
  EXPECT_EQ(Snd::SNDI_ftoiround(-2.5f), -3);
  EXPECT_EQ(Snd::SNDI_ftoiround(2.49f), 2);
}

TEST(SndMath, RandomIsOneLongAdditionFromTheSeedConstants) {
  Snd::SNDI_randomseed(0);
  // w4 = 0x9e353f7d + 0x6fdf3b64 = 0x0e147ae1 carry 1; w3 = 0x0702c49c + w4 + 1 = 0x15173f7e;
  // w2 = 0xc624dd2f + w3 = 0xdb3c1cad; w1 = 0x883126e9 + w2 = 0x636d4396 carry 1;
  // w0 = 0xf22d0e56 + w1 + 1 = 0x559a51ed.
  EXPECT_EQ(Snd::iSNDrandom(), 0x559a51edu);
  Snd::SNDI_randomseed(0);
  EXPECT_EQ(Snd::iSNDrandom(), 0x559a51edu);  // the seed fixes the sequence
  // A range of 0 must give 0. Otherwise the result lies from -n up to but not including n.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Snd::randrange(0), 0);
  for (int i = 0; i < 100; ++i) {
    const int r = Snd::randrange(1000);
    EXPECT_GE(r, -1000);
    EXPECT_LT(r, 1000);
  }
}

// The mapping is not reversible: -9 and -6 both become -2, and -3 and -100 both become -6.
TEST(SndMath, EngineCodesToFacadeResults) {
  const int table[][2] = {{0, 0},   {-19, -1}, {-18, -7}, {-15, -8}, {-14, -4}, {-10, -9},
                          {-9, -2}, {-6, -2},  {-8, -10}, {-7, -11}, {-3, -6},  {-100, -6}};
  for (const auto& row : table) EXPECT_EQ(Snd::SndErrToResult(row[0]), row[1]) << row[0];
}

}  // namespace
