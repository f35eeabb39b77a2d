// The cached texture-environment stages. Draw paths reset the table, change the
// stages they need through setters that only store, and then SetHardware sends
// the active stages once, and only when something changed.
#pragma once

#include <cstdint>

namespace VornGL {

class TevStage {
 public:
  TevStage();

  void SetAlphaIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  void SetColourIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  void SetAlphaOp(uint32_t operation, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out);
  void SetColourOp(uint32_t operation, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out);
  void SetTextureMapAndUVs(uint32_t textureMap, uint32_t textureCoordinate);
  void SetKColourSel(uint32_t selection);
  void SetKAlphaSel(uint32_t selection);
  void SetColourChannel(uint32_t channel);
  void SetSwapTables(uint32_t rasterised, uint32_t texture);

  static void ResetToDefault();
  static void SetNumActiveStages(uint8_t n);
  static void InvalidateCachedTevStages();
  // The stage registers or count were written directly: what they hold is
  // unknown, the swap modes and tables are not.
  static void InvalidateHeldStages();
  static void SetHardware();
  static void SetPS2StyleOverBright(bool colours, bool alpha);
  static void SetAllTevsToDirect();

  uint32_t mAlphaA, mAlphaB, mAlphaC, mAlphaD;
  uint32_t mColourA, mColourB, mColourC, mColourD;
  uint32_t mAlphaOp, mAlphaBias, mAlphaScale;
  uint8_t mAlphaClamp;
  uint32_t mAlphaOut;
  uint32_t mColourOp, mColourBias, mColourScale;
  uint8_t mColourClamp;
  uint32_t mColourOut;
  uint32_t mTextureMap;
  uint32_t mTextureCoordinate;
  uint32_t mColourChannel;
  uint32_t mKColourSel;
  uint32_t mKAlphaSel;
  uint32_t mRasSwap, mTexSwap;

  static uint8_t gNumActiveStages;
  static uint8_t gTevStageDirtyFlag;
  static uint8_t gPS2StyleOverBrightColours;
  static uint8_t gPS2StyleOverBrightAlpha;
};

struct TevStages {
  static TevStage gTevStages[16];
};

}  // namespace VornGL
