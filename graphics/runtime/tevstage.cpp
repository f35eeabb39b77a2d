/*
 * Keeps a table of sixteen texture-environment stages in memory and sends to the processor just
 * the parts that differ from what was last sent. Setters store into a stage and raise one shared
 * dirty flag; SetHardware clears that flag, compares the active stages with the held copy and
 * records what it sent. A reset sends swap modes and tables at once and leaves the rest for
 * SetHardware, which is why swap modes have a known mask of their own. Code that writes stage
 * registers directly has to invalidate the held copy afterwards, or a later comparison would skip
 * a send that is needed.
 */
#include "graphics/runtime/tevstage.h"

#include <algorithm>
#include <array>

#include "sdk/gx/gx.h"

namespace VornGL {

// Until the first ResetToDefault all sixteen entries hold the constructor's values, so entries 1
// to 15 also name map 0 and coordinate 0.
TevStage TevStages::gTevStages[16];
uint8_t TevStage::gNumActiveStages = 1;
// Starts raised, so the first SetHardware sends even if no setter has run.
uint8_t TevStage::gTevStageDirtyFlag = 1;
uint8_t TevStage::gPS2StyleOverBrightColours = 0;
uint8_t TevStage::gPS2StyleOverBrightAlpha = 0;

namespace {
// What the processor holds for each stage as last sent from here: a stage's
// parts are sent only where they differ. The stages known in full, and apart
// from them the stages whose swap mode is known (a reset sends the default
// swap modes alone), the stage count and whether the default swap tables are
// held. Stage registers are sent from this file but for a few direct writers
// (the viewport's clear, the system menus), which invalidate the cache after;
// GXInit sets the default swap modes and tables.
TevStage gHeld[16];
// Bit i is set once every part of gHeld[i] matches what was sent; while it is clear, only the swap
// fields may be relied on, and those only if gSwapKnown has the bit.
uint16_t gHeldKnown = 0;
uint16_t gSwapKnown = 0;
// No uint8_t count equals -1, so this value forces the next SetHardware to send the count.
int gHeldCount = -1;
bool gDefaultSwapTablesKnown = false;

// Updates only the swap fields and the swap bit. gHeldKnown stays as it is, because the stage's
// other fields may still be unknown.
void SendSwapMode(uint32_t stage, uint32_t rasterised, uint32_t texture) {
  GXSetTevSwapMode(static_cast<GXTevStageID>(stage), static_cast<GXTevSwapSel>(rasterised),
                   static_cast<GXTevSwapSel>(texture));
  gHeld[stage].mRasSwap = rasterised;
  gHeld[stage].mTexSwap = texture;
  gSwapKnown |= static_cast<uint16_t>(1u << stage);
}

bool SwapHeld(uint32_t stage, uint32_t rasterised, uint32_t texture) {
  return (gSwapKnown & (1u << stage)) != 0 && gHeld[stage].mRasSwap == rasterised &&
         gHeld[stage].mTexSwap == texture;
}

void ResetSwapMode(uint32_t stage) {
  if (!SwapHeld(stage, GX_TEV_SWAP0, GX_TEV_SWAP0)) SendSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
}
}  // namespace

// The processor computes D + (1 - C) * A + C * B. With A and D zero this leaves B * C, texture
// times rasterised colour: 0.5 and 0.5 give 0.25. Alpha works the same way.
TevStage::TevStage()
    : mAlphaA(GX_CA_ZERO), mAlphaB(GX_CA_TEXA), mAlphaC(GX_CA_RASA), mAlphaD(GX_CA_ZERO),
      mColourA(GX_CC_ZERO), mColourB(GX_CC_TEXC), mColourC(GX_CC_RASC), mColourD(GX_CC_ZERO),
      mAlphaOp(GX_TEV_ADD), mAlphaBias(GX_TB_ZERO), mAlphaScale(GX_CS_SCALE_1), mAlphaClamp(1),
      mAlphaOut(GX_TEVPREV), mColourOp(GX_TEV_ADD), mColourBias(GX_TB_ZERO), mColourScale(GX_CS_SCALE_1),
      mColourClamp(1), mColourOut(GX_TEVPREV), mTextureMap(GX_TEXMAP0), mTextureCoordinate(GX_TEXCOORD0),
      mColourChannel(GX_COLOR0A0), mKColourSel(GX_TEV_KCSEL_K0), mKAlphaSel(GX_TEV_KASEL_1), mRasSwap(0),
      mTexSwap(0) {}

// Like the other setters, this raises the shared flag even when the values are unchanged; the
// comparison in SetHardware then keeps equal parts from being sent again.
void TevStage::SetAlphaIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mAlphaA = a;
  mAlphaB = b;
  mAlphaC = c;
  mAlphaD = d;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetColourIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mColourA = a;
  mColourB = b;
  mColourC = c;
  mColourD = d;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetAlphaOp(uint32_t operation, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out) {
  mAlphaOp = operation;
  mAlphaBias = bias;
  mAlphaScale = scale;
  mAlphaClamp = clamp;
  mAlphaOut = out;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetColourOp(uint32_t operation, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out) {
  mColourOp = operation;
  mColourBias = bias;
  mColourScale = scale;
  mColourClamp = clamp;
  mColourOut = out;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetTextureMapAndUVs(uint32_t textureMap, uint32_t textureCoordinate) {
  mTextureMap = textureMap;
  mTextureCoordinate = textureCoordinate;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetKColourSel(uint32_t selection) {
  mKColourSel = selection;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetKAlphaSel(uint32_t selection) {
  mKAlphaSel = selection;
  gTevStageDirtyFlag = 1;
}
void TevStage::SetColourChannel(uint32_t channel) {
  mColourChannel = channel;
  gTevStageDirtyFlag = 1;
}
// Stores the choice only. It reaches the processor in SetHardware, unlike the default swap modes,
// which ResetToDefault sends itself.
void TevStage::SetSwapTables(uint32_t rasterised, uint32_t texture) {
  mRasSwap = rasterised;
  mTexSwap = texture;
  gTevStageDirtyFlag = 1;
}

namespace {
// The sixteen stages as a reset leaves them: stage 0 the constructor's, the
// others passing their own map and coordinate with constant colour one and
// alpha from the constant.
const TevStage* DefaultStages() {
  // Built on the first call and kept, so each later reset costs one array copy.
  static const auto table = [] {
    std::array<TevStage, 16> t{};
    for (uint32_t i = 1; i < 16; ++i) {
      TevStage& s = t[i];
      s.mTextureMap = i;
      s.mTextureCoordinate = i;
      s.mColourA = GX_CC_ZERO;
      s.mColourB = GX_CC_ZERO;
      s.mColourC = GX_CC_ZERO;
      // With A, B and C zero the result is D alone: colour 1, and an alpha that is also 1, because
      // the constructor selects GX_TEV_KASEL_1 as the constant.
      s.mColourD = GX_CC_ONE;
      s.mAlphaA = GX_CA_ZERO;
      s.mAlphaB = GX_CA_ZERO;
      s.mAlphaC = GX_CA_ZERO;
      s.mAlphaD = GX_CA_KONST;
    }
    return t;
  }();
  return table.data();
}
}  // namespace

// Replaces the whole table, so settings made before a reset are lost; callers reset first and then
// change the stages they need.
void TevStage::ResetToDefault() {
  const TevStage* defaults = DefaultStages();
  std::copy(defaults, defaults + 16, TevStages::gTevStages);
  ResetSwapMode(0);
  // The tables are sent once and then skipped until InvalidateCachedTevStages clears the flag.
  // Table 0 passes colours through; tables 1, 2 and 3 spread red, green or blue over all three
  // colour channels and keep alpha.
  if (!gDefaultSwapTablesKnown) {
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    gDefaultSwapTablesKnown = true;
  }
  for (uint32_t i = 1; i < 16; ++i) ResetSwapMode(i);
  gNumActiveStages = 1;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetNumActiveStages(uint8_t n) {
  gNumActiveStages = n;
  gTevStageDirtyFlag = 1;
}

// Leaves gSwapKnown and the table flag alone, so the next SetHardware resends order, inputs,
// operations and constant selections of the active stages, but swap modes only where they differ.
void TevStage::InvalidateHeldStages() {
  gTevStageDirtyFlag = 1;
  gHeldKnown = 0;
  gHeldCount = -1;
}

// Also forgets swap modes and tables, so the next reset sends the four tables and all sixteen swap
// modes again.
void TevStage::InvalidateCachedTevStages() {
  gTevStageDirtyFlag = 1;
  gHeldKnown = 0;
  gSwapKnown = 0;
  gHeldCount = -1;
  gDefaultSwapTablesKnown = false;
}

namespace {
// Art authored with half intensity as full brightness doubles its last stage.
uint32_t OverBright(uint32_t scale) {
  // A result of 0.5 at scale 1 becomes 1.0 at scale 2. Scale 4 is the largest the processor has,
  // so it falls to the default and stays.
  switch (scale) {
    case GX_CS_SCALE_1: return GX_CS_SCALE_2;
    case GX_CS_SCALE_2: return GX_CS_SCALE_4;
    case GX_CS_DIVIDE_2: return GX_CS_SCALE_1;
    default: return scale;
  }
}

// A stage's inputs and operation, each sent by one call.
struct Inputs {
  uint32_t a, b, c, d;
  bool operator==(const Inputs&) const = default;
};
struct Op {
  uint32_t op, bias, scale;
  uint8_t clamp;
  uint32_t out;
  bool operator==(const Op&) const = default;
};
// These helpers read the table's stage and the held stage alike, so both sides of a comparison use
// the same fields.
Inputs AlphaInputs(const TevStage& s) { return {s.mAlphaA, s.mAlphaB, s.mAlphaC, s.mAlphaD}; }
Inputs ColourInputs(const TevStage& s) { return {s.mColourA, s.mColourB, s.mColourC, s.mColourD}; }
Op AlphaOp(const TevStage& s) { return {s.mAlphaOp, s.mAlphaBias, s.mAlphaScale, s.mAlphaClamp, s.mAlphaOut}; }
Op ColourOp(const TevStage& s) { return {s.mColourOp, s.mColourBias, s.mColourScale, s.mColourClamp, s.mColourOut}; }
}  // namespace

void TevStage::SetHardware() {
  if (!gTevStageDirtyFlag) return;
  gTevStageDirtyFlag = 0;
  const uint32_t n = gNumActiveStages > 16 ? 16 : gNumActiveStages;
  if (gHeldCount != gNumActiveStages) {
    GXSetNumTevStages(gNumActiveStages);
    gHeldCount = gNumActiveStages;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Works on a copy: the masked map and the doubled scale below must not get into the table, or
    // every further send would double the scale again.
    TevStage s = TevStages::gTevStages[i];
    const auto stage = static_cast<GXTevStageID>(i);
    // The top bit is dropped before comparing as well as sending, so 0x80000003 and 3 count as the
    // same map.
    s.mTextureMap &= 0x7FFFFFFFu;
    // Only the last active stage is doubled; doubling two chained stages would multiply by four.
    // If the count grows, the former last stage differs from its held copy and is sent again with
    // its plain scale.
    if (i == n - 1) {
      if (gPS2StyleOverBrightColours) s.mColourScale = OverBright(s.mColourScale);
      if (gPS2StyleOverBrightAlpha) s.mAlphaScale = OverBright(s.mAlphaScale);
    }
    const TevStage& h = gHeld[i];
    const bool known = (gHeldKnown & (1u << i)) != 0;
    if (!known || s.mTextureCoordinate != h.mTextureCoordinate || s.mTextureMap != h.mTextureMap ||
        s.mColourChannel != h.mColourChannel)
      GXSetTevOrder(stage, static_cast<GXTexCoordID>(s.mTextureCoordinate), s.mTextureMap,
                    static_cast<GXChannelID>(s.mColourChannel));
    if (const Inputs in = AlphaInputs(s); !known || in != AlphaInputs(h))
      GXSetTevAlphaIn(stage, static_cast<GXTevAlphaArg>(in.a), static_cast<GXTevAlphaArg>(in.b),
                      static_cast<GXTevAlphaArg>(in.c), static_cast<GXTevAlphaArg>(in.d));
    if (const Op op = AlphaOp(s); !known || op != AlphaOp(h))
      GXSetTevAlphaOp(stage, static_cast<GXTevOp>(op.op), static_cast<GXTevBias>(op.bias),
                      static_cast<GXTevScale>(op.scale), op.clamp, static_cast<GXTevRegID>(op.out));
    if (const Inputs in = ColourInputs(s); !known || in != ColourInputs(h))
      GXSetTevColorIn(stage, static_cast<GXTevColorArg>(in.a), static_cast<GXTevColorArg>(in.b),
                      static_cast<GXTevColorArg>(in.c), static_cast<GXTevColorArg>(in.d));
    if (const Op op = ColourOp(s); !known || op != ColourOp(h))
      GXSetTevColorOp(stage, static_cast<GXTevOp>(op.op), static_cast<GXTevBias>(op.bias),
                      static_cast<GXTevScale>(op.scale), op.clamp, static_cast<GXTevRegID>(op.out));
    if (!known || s.mKColourSel != h.mKColourSel)
      GXSetTevKColorSel(stage, static_cast<GXTevKColorSel>(s.mKColourSel));
    if (!known || s.mKAlphaSel != h.mKAlphaSel) GXSetTevKAlphaSel(stage, static_cast<GXTevKAlphaSel>(s.mKAlphaSel));
    // Checked against its own mask, not known: after a reset the swap mode can be held while the
    // rest of the stage is not.
    if (!SwapHeld(i, s.mRasSwap, s.mTexSwap)) SendSwapMode(i, s.mRasSwap, s.mTexSwap);
    // Holds the adjusted copy, which is what the processor now has, rather than the table's entry.
    gHeld[i] = s;
    gHeldKnown |= static_cast<uint16_t>(1u << i);
  }
}

// Raises the flag only on a real change, so it can be called for every draw without forcing a
// comparison of the stages.
void TevStage::SetPS2StyleOverBright(bool colours, bool alpha) {
  if (colours != (gPS2StyleOverBrightColours != 0) || alpha != (gPS2StyleOverBrightAlpha != 0))
    gTevStageDirtyFlag = 1;
  gPS2StyleOverBrightColours = colours;
  gPS2StyleOverBrightAlpha = alpha;
}

void TevStage::SetAllTevsToDirect() {
  // Sent immediately for all sixteen stages, whatever the active count, and not tracked by the
  // held copy.
  for (uint32_t i = 0; i < 16; ++i) GXSetTevDirect(static_cast<GXTevStageID>(i));
}

}  // namespace VornGL
