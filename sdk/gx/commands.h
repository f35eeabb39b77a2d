// The command stream's encoding.
//
// Opcodes below 0xF8 are the console's: asset display lists and the library's
// own writers (skinning, hand-built draws, immediate drawers) depend on them.
// State set through the API travels in one private opcode, a register block:
// 0xF8, a register id, a word count n, then n big-endian 32-bit words.
#pragma once

#include <cstdint>

namespace sdk::gx {

constexpr uint8_t kCmdNop = 0x00;
constexpr uint8_t kCmdLoadCP = 0x08;      // 1 + 1 + 4 bytes, skipped
constexpr uint8_t kCmdLoadXF = 0x10;      // u32 (count - 1) << 16 | address, then count words
constexpr uint8_t kCmdLoadIndexA = 0x20;  // position matrices from array 12
constexpr uint8_t kCmdLoadIndexB = 0x28;  // normal matrices from array 13
constexpr uint8_t kCmdLoadIndexC = 0x30;  // texture matrices from array 14
constexpr uint8_t kCmdLoadIndexD = 0x38;  // lights from array 15
constexpr uint8_t kCmdCallDL = 0x40;      // u32 address, u32 size
constexpr uint8_t kCmdInvalidateVtxCache = 0x48;
constexpr uint8_t kCmdLoadBP = 0x61;      // u32, skipped
constexpr uint8_t kCmdDrawMask = 0x80;    // 0x80..0xBF: primitive | vertex format, u16 count
constexpr uint8_t kCmdHostReg = 0xF8;

// Transform memory addresses (in 32-bit words), as the load commands use them.
constexpr uint32_t kXFPosMem = 0x000;    // 256 words: position and texture matrices
constexpr uint32_t kXFNrmMem = 0x400;    // 96 words: normal matrices (3 x 3)
constexpr uint32_t kXFPostMem = 0x500;   // 256 words: post-transform matrices
constexpr uint32_t kXFLightMem = 0x600;  // 128 words: 8 lights of 16 words

// Words of a light in transform memory.
enum LightWord : uint32_t {
  kLightColor = 3, kLightA0 = 4, kLightA1, kLightA2, kLightK0, kLightK1, kLightK2,
  kLightPosX = 10, kLightPosY, kLightPosZ, kLightDirX = 13, kLightDirY, kLightDirZ,
};

enum class Reg : uint8_t {
  ClearVtxDesc = 1, VtxDesc, VtxAttrFmt, Array, CurrentMtx,
  Projection, Viewport, ZScaleOffset, Scissor, ScissorOffset, ClipMode, CullMode, CoPlanar,
  LineWidth, PointSize,
  NumChans, ChanCtrl, ChanAmbColor, ChanMatColor, NumTexGens, TexCoordGen,
  LoadTexObj, LoadTlut, InvalidateTexAll,
  NumTevStages, TevOrder, TevColorIn, TevAlphaIn, TevColorOp, TevAlphaOp, TevColor,
  TevKColor, TevKColorSel, TevKAlphaSel, TevSwapMode, TevSwapTable, TevIndirect,
  IndTexMtx, IndTexOrder, IndTexScale, NumIndStages,
  AlphaCompare, ZMode, ZCompLoc, BlendMode, ColorUpdate, AlphaUpdate, DstAlpha, Fog,
  FogColor, FogRangeAdj, PixelFmt,
  CopyClear, CopyFilter, DispCopySrc, DispCopyDst, DispCopyYScale, DispCopyGamma, CopyDisp,
  TexCopySrc, TexCopyDst, CopyTex,
  DrawSync, DrawDone, ClearPixMetric, PixModeSync,
  Count
};

}  // namespace sdk::gx
