#include "ui/player/VizoRand.h"

#include <gtest/gtest.h>

namespace {

// Expected words from a separate implementation of MT19937 with the 69069 seeding
// (the first, 3510405877, is the published first output for the seed 4357).
TEST(VizoRandTest, UnseededDrawsFollowTheSeed4357) {
  s_RandLeft = -1;
  EXPECT_EQ(VizoRand(), 0xD13C8AF5u);
  EXPECT_EQ(VizoRand(), 0xFFC27482u);
  EXPECT_EQ(VizoRand(), 0x82A6958Bu);
  for (int i = 3; i < 623; ++i) VizoRand();
  EXPECT_EQ(VizoRand(), 0x2B9061BDu);  // the last word of the first state
  EXPECT_EQ(VizoRand(), 0x8472D5CFu);  // the first of the regenerated state
  EXPECT_EQ(VizoRand(), 0xF4D070ABu);
}

TEST(VizoRandTest, AnEvenSeedActsAsTheNextOddOne) {
  VizoSeedRand(12345);
  EXPECT_EQ(VizoRand(), 0x9552F4DCu);
  EXPECT_EQ(VizoRand(), 0xFE5E3B80u);
  VizoSeedRand(12344);
  EXPECT_EQ(VizoRand(), 0x9552F4DCu);
  VizoSeedRand(4357);
  EXPECT_EQ(VizoRand(), 0xD13C8AF5u);
}

}  // namespace
