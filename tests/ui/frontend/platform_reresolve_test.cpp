// A movie image resolved, unresolved and resolved again in the same memory
// draws the same through the platform side: unresolving gives the image back
// byte for byte, so each round starts from the disc form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/frontend/panel_fixture.h"

namespace {

using paneltest::PanelDrawTest;

constexpr uint32_t kBackground = 0x203040u;

// Frame 1 places sprite s (a red 40 square) at (10, 10) under the label
// "start"; its action moves s to (60, 50). Each round the first frame covers
// 60-100 x 50-90 and leaves the placement's own spot empty.
std::vector<uint8_t> RoundArchive() {
  brisko::tools::VizoPackSource source;
  source.movieText = R"(movie size 160 128 ms 30
frame
  label "start"
  place depth 1 char 10 flags 0x26 name "s" matrix 1 0 0 1 10 10
  action asm "push \"s\"; GetVariable; push \"_x\" 60; SetMember; push \"s\"; GetVariable; push \"_y\" 50; SetMember"
character 10 sprite
frame
  place depth 1 char 1 flags 0x02
character 1 shape bounds 0 0 40 40
)";
  std::string error;
  EXPECT_TRUE(brisko::tools::VizoParsePackText("shape 1 fill FF0000FF points 0 0 40 0 40 40 0 40\n", &source, &error))
      << error;
  std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, "round", {}, &error);
  EXPECT_FALSE(archive.empty()) << error;
  return archive;
}

TEST_F(PanelDrawTest, AnImageResolvedUnresolvedAndResolvedAgainDrawsTheSame) {
  const std::vector<uint8_t> packed = RoundArchive();
  auto* archive = static_cast<uint8_t*>(paneltest::BankAlloc(packed.size(), "archive"));
  std::memcpy(archive, packed.data(), packed.size());
  archives_.push_back(archive);
  std::vector<uint8_t> diskForm;
  for (int round = 0; round < 3; ++round) {
    // The level record goes with the movie it served, so each load resolves
    // the archive's entries afresh, in the same memory.
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(archive, uint32_t(packed.size()), "round", &movie,
                                                             &movieSize, &constants, &constantsSize);
    ASSERT_NE(level, nullptr) << round;
    ASSERT_NE(movie, nullptr) << round;
    if (round == 0) diskForm.assign(movie, movie + movieSize);
    VizoCIH* clip = VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "round");
    ASSERT_NE(clip, nullptr) << round;

    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
    VizoUpdate(30, 0xFFFFFFFFu);
    VizoRender(0xFFFFFFFFu);
    const std::vector<uint8_t> shot = Shot();
    EXPECT_EQ(PixelRGB(shot, 80, 70), 0xFF0000u) << round << ": moved by the frame's action";
    EXPECT_EQ(PixelRGB(shot, 60, 50), 0xFF0000u) << round << ": its first pixel";
    EXPECT_EQ(PixelRGB(shot, 99, 89), 0xFF0000u) << round << ": its last pixel";
    EXPECT_EQ(PixelRGB(shot, 59, 70), kBackground) << round << ": left of it";
    EXPECT_EQ(PixelRGB(shot, 100, 89), kBackground) << round << ": right of it";
    EXPECT_EQ(PixelRGB(shot, 30, 30), kBackground) << round << ": where it was placed";
    CheckPanelGolden("fe_resolved_again");
    // Unloaded as the linker does: the cleared level lets its movie file go.
    clip->ClearCIH(false);
    VizoSetAnimationAtLevel(0, nullptr);
    EXPECT_EQ(std::memcmp(movie, diskForm.data(), diskForm.size()), 0) << round << ": unresolved";
  }
}

}  // namespace
