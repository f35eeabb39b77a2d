/*
 * Checks which GX calls the static table of TEV stages issues as it changes. Setters write to
 * gTevStages, and SetHardware then sends the parts of the active stages that differ from what was
 * sent last. Swap modes are special in that ResetToDefault sends them itself, where the processor
 * may hold something else. The table and the record of what was sent are shared by all tests, so
 * SetUp invalidates the record before it resets, and each test starts from known defaults.
 */
#include "graphics/runtime/tevstage.h"

#include "graphics_fixture.h"
#include "gx_capture.h"

namespace {

using gfxtest::Capture;
using gfxtest::GXCall;
using gfxtest::GXCapture;
using gfxtest::Reg;
using VornGL::TevStage;
using VornGL::TevStages;

class TevTest : public gfxtest::GraphicsGXTest {
 protected:
  void SetUp() override {
    GraphicsGXTest::SetUp();
    // The processor was just initialised: nothing it holds is known.
    TevStage::InvalidateCachedTevStages();
    TevStage::SetPS2StyleOverBright(false, false);
    // Must follow the invalidation: this reset then sends every swap mode and table, which is why
    // later resets can be expected to send none. The other stage parts wait for the first
    // SetHardware.
    TevStage::ResetToDefault();
  }
  // The scale words (colour, alpha) issued for each stage.
  static std::vector<std::pair<uint32_t, uint32_t>> Scales(const std::vector<GXCall>& calls) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const auto colour = GXCapture::Only(calls, Reg::TevColorOp), alpha = GXCapture::Only(calls, Reg::TevAlphaOp);
    // Word 3 is the scale in both calls. The pairs are matched by position, so they are right only
    // if each stage sends both its colour and its alpha operation; callers invalidate the held
    // stages first to make sure of that.
    for (size_t i = 0; i < colour.size() && i < alpha.size(); ++i) out.push_back({colour[i].words[3], alpha[i].words[3]});
    return out;
  }
};

TEST_F(TevTest, DefaultsAndTheDirtyFlag) {
  auto calls = Capture([] { TevStage::SetHardware(); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::NumTevStages), (std::vector<GXCall>{{Reg::NumTevStages, {1}}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevOrder),
            (std::vector<GXCall>{{Reg::TevOrder, {0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0}}}));
  // The inputs a, b, c, d combine as d + (1 - c) * a + c * b, so stage 0 gives texture times
  // raster colour. Stage 3 below has only d set, to one, and gives a constant.
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevColorIn),
            (std::vector<GXCall>{{Reg::TevColorIn, {0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevKColorSel), (std::vector<GXCall>{{Reg::TevKColorSel, {0, GX_TEV_KCSEL_K0}}}));
  EXPECT_TRUE(Capture([] { TevStage::SetHardware(); }).empty()) << "nothing changed";

  // Stage 3 samples map 3 with coordinate 3 once it is made active; stage 0,
  // sent already, is not sent again.
  TevStage::SetNumActiveStages(4);
  calls = Capture([] { TevStage::SetHardware(); });
  const auto orders = GXCapture::Only(calls, Reg::TevOrder);
  // Going from 1 to 4 active stages sends stages 1, 2 and 3, so index 2 is stage 3.
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].words[0], 1u);
  EXPECT_EQ(orders[2], (GXCall{Reg::TevOrder, {3, 3, 3, GX_COLOR0A0}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevColorIn)[2],
            (GXCall{Reg::TevColorIn, {3, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE}}));

  TevStages::gTevStages[0].SetTextureMapAndUVs(0x80000002u, 1);
  calls = Capture([] { TevStage::SetHardware(); });
  // The setter takes the map before the coordinate, but TevOrder carries stage, coordinate, map,
  // so the map is word 2.
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevOrder)[0].words[2], 2u) << "bit 31 is cleared";
  TevStages::gTevStages[0].SetTextureMapAndUVs(GX_TEX_DISABLE, 1);
  calls = Capture([] { TevStage::SetHardware(); });
  // GX_TEX_DISABLE has to arrive whole, so the setter may clear bit 31 but can't cut the value
  // down to a map number.
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevOrder)[0].words[2], uint32_t(GX_TEX_DISABLE));
}

TEST_F(TevTest, OverBrightDoublesTheLastStageOnly) {
  // Scales are issued as 0 for 1, 1 for 2, 2 for 4 and 3 for a half. Doubling turns a half into 1,
  // as 3 to 0 in the second row, where alpha is not doubled and stays 3. A scale of 4 is the
  // highest and stays 4. With both flags off the stored values go out as they are.
  struct Case {
    bool colours, alpha;
    uint32_t lastColour, lastAlpha;  // stored scale of stage 1
    std::vector<std::pair<uint32_t, uint32_t>> issued;
  } cases[] = {
      {true, true, GX_CS_SCALE_1, GX_CS_SCALE_1, {{0, 0}, {1, 1}}},
      {true, false, GX_CS_DIVIDE_2, GX_CS_DIVIDE_2, {{0, 0}, {0, 3}}},
      {true, true, GX_CS_SCALE_4, GX_CS_SCALE_2, {{0, 0}, {2, 2}}},
      {false, false, GX_CS_SCALE_2, GX_CS_SCALE_1, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    // Without this, a stage equal to what was last sent would be left out, and Scales would return
    // fewer than two pairs.
    TevStage::InvalidateHeldStages();  // both stages are sent
    TevStage::ResetToDefault();
    TevStage::SetNumActiveStages(2);
    TevStages::gTevStages[1].SetColourOp(GX_TEV_ADD, GX_TB_ZERO, c.lastColour, 1, GX_TEVPREV);
    TevStages::gTevStages[1].SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, c.lastAlpha, 1, GX_TEVPREV);
    TevStage::SetPS2StyleOverBright(c.colours, c.alpha);
    EXPECT_EQ(Scales(Capture([] { TevStage::SetHardware(); })), c.issued);
    // Doubling is applied as the call is issued, so switching it off needs nothing undone in the
    // table.
    EXPECT_EQ(TevStages::gTevStages[1].mColourScale, c.lastColour) << "the stored scale stays";
  }
  TevStage::SetPS2StyleOverBright(false, false);
  // Settles the table with the flags off, so that the capture below shows the effect of setting
  // the same flags again and nothing else.
  TevStage::SetHardware();
  TevStage::SetPS2StyleOverBright(false, false);
  EXPECT_TRUE(Capture([] { TevStage::SetHardware(); }).empty()) << "unchanged flags do not mark the table";
}

// A reset sends a swap mode only where the processor may hold another: a stage
// sent something else, or every stage and table once the cache is invalidated.
TEST_F(TevTest, AResetSendsTheSwapModesThatMayDiffer) {
  const auto swaps = [](const std::vector<GXCall>& calls) {
    std::vector<uint32_t> stages;
    for (const GXCall& c : GXCapture::Only(calls, Reg::TevSwapMode)) {
      // Checked inside the collector, so each use of it also proves that the reset sent SWAP0 for
      // both selections, not just that it sent something.
      EXPECT_EQ(c.words, (std::vector<uint32_t>{c.words[0], GX_TEV_SWAP0, GX_TEV_SWAP0})) << "a reset sends defaults";
      stages.push_back(c.words[0]);
    }
    return stages;
  };
  auto calls = Capture([] { TevStage::ResetToDefault(); });
  EXPECT_TRUE(swaps(calls).empty());
  EXPECT_TRUE(GXCapture::Only(calls, Reg::TevSwapTable).empty());

  // Stage 2 swapped; stages 0 and 1 hold their default already.
  TevStage::SetNumActiveStages(3);
  // Stored only; it goes out with the next SetHardware, unlike the reset, which sends the default
  // back without one.
  TevStages::gTevStages[2].SetSwapTables(GX_TEV_SWAP1, GX_TEV_SWAP2);
  calls = Capture([] { TevStage::SetHardware(); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::TevSwapMode),
            (std::vector<GXCall>{{Reg::TevSwapMode, {2, GX_TEV_SWAP1, GX_TEV_SWAP2}}}));
  calls = Capture([] { TevStage::ResetToDefault(); });
  EXPECT_EQ(swaps(calls), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(GXCapture::Only(calls, Reg::TevSwapTable).empty());
  EXPECT_TRUE(swaps(Capture([] { TevStage::ResetToDefault(); })).empty()) << "stage 2 is back at the default";

  TevStage::InvalidateCachedTevStages();
  calls = Capture([] { TevStage::ResetToDefault(); });
  // After the invalidation all 16 stages are sent, whatever the number of active ones.
  EXPECT_EQ(swaps(calls).size(), 16u);
  const auto tables = GXCapture::Only(calls, Reg::TevSwapTable);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[1], (GXCall{Reg::TevSwapTable, {GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA}}));
}

// A stage sends only the parts that differ from what it sent last; once the
// stages are invalidated (written directly) it sends them all again.
TEST_F(TevTest, AStageSendsOnlyThePartsThatChanged) {
  // The expected calls are in the order SetHardware issues them, not the order of the setters: the
  // last row sets colour first, yet alpha is sent first. Map and channel share TevOrder, so a
  // change to either sends that one call. The stage count is never listed, since it stays at 1.
  struct Case {
    const char* change;
    void (*apply)(TevStage&);
    std::vector<Reg> sent;
  } cases[] = {
      {"nothing", [](TevStage&) {}, {}},
      {"the map", [](TevStage& s) { s.SetTextureMapAndUVs(GX_TEXMAP1, GX_TEXCOORD0); }, {Reg::TevOrder}},
      {"the channel", [](TevStage& s) { s.SetColourChannel(GX_COLOR1A1); }, {Reg::TevOrder}},
      {"alpha inputs", [](TevStage& s) { s.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA); }, {Reg::TevAlphaIn}},
      {"alpha clamp", [](TevStage& s) { s.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 0, GX_TEVPREV); },
       {Reg::TevAlphaOp}},
      {"colour inputs", [](TevStage& s) { s.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC); },
       {Reg::TevColorIn}},
      {"colour output", [](TevStage& s) { s.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0); },
       {Reg::TevColorOp}},
      {"constant selections",
       [](TevStage& s) {
         s.SetKColourSel(GX_TEV_KCSEL_K1);
         s.SetKAlphaSel(GX_TEV_KASEL_K1_A);
       },
       {Reg::TevKColorSel, Reg::TevKAlphaSel}},
      {"the swaps", [](TevStage& s) { s.SetSwapTables(GX_TEV_SWAP0, GX_TEV_SWAP3); }, {Reg::TevSwapMode}},
      {"colour and alpha ops",
       [](TevStage& s) {
         s.SetColourOp(GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
         s.SetAlphaOp(GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
       },
       {Reg::TevAlphaOp, Reg::TevColorOp}},
  };
  TevStage::SetHardware();
  for (const Case& c : cases) {
    TevStage::ResetToDefault();
    TevStage::SetHardware();  // back at the defaults
    // Writes the same defaults once more, so the "nothing" row shows that a rewrite with equal
    // values sends no call. Any swap mode left by the previous row was already put back by the
    // first reset, outside the capture.
    TevStage::ResetToDefault();
    c.apply(TevStages::gTevStages[0]);
    std::vector<Reg> sent;
    for (const GXCall& call : Capture([] { TevStage::SetHardware(); })) sent.push_back(call.reg);
    EXPECT_EQ(sent, c.sent) << c.change;
  }

  TevStage::ResetToDefault();
  TevStage::SetHardware();
  // Forgets the stage parts and the number of stages but not the swap modes;
  // InvalidateCachedTevStages is the one that drops those too.
  TevStage::InvalidateHeldStages();
  std::vector<Reg> sent;
  for (const GXCall& call : Capture([] { TevStage::SetHardware(); })) sent.push_back(call.reg);
  EXPECT_EQ(sent, (std::vector<Reg>{Reg::NumTevStages, Reg::TevOrder, Reg::TevAlphaIn, Reg::TevAlphaOp, Reg::TevColorIn,
                                    Reg::TevColorOp, Reg::TevKColorSel, Reg::TevKAlphaSel}))
      << "all but the swap mode, which is still known";
}

}  // namespace
