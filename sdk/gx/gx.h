// The console's graphics interface: a software graphics processor.
//
// GX calls set state and append commands to the command FIFO that GXInit was
// given; the processor reads the FIFO on a worker thread, so the game runs ahead
// of the drawing exactly as on the console and synchronises through break
// points, draw-sync tokens and draw-done. The byte stream keeps the console's
// encoding for everything that asset files and the library's own writers put
// into it (draw commands with direct and indexed vertex data, display-list
// calls, matrix and light loads into transform memory, no-op padding). State set
// through the API travels in a private register block of this implementation.
//
// Enum values are the console's, because display lists and asset data hold them.
#pragma once

#include <cstdint>
#include <cstring>

#include "sdk/gx/texfmt/texfmt.h"

using GXBool = uint8_t;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_DISABLE = 0;
constexpr GXBool GX_ENABLE = 1;

struct GXColor { uint8_t r, g, b, a; };
struct GXColorS10 { int16_t r, g, b, a; };

// ---- enums ------------------------------------------------------------------
enum GXPrimitive : uint32_t {
  GX_QUADS = 0x80, GX_TRIANGLES = 0x90, GX_TRIANGLESTRIP = 0x98, GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8, GX_LINESTRIP = 0xB0, GX_POINTS = 0xB8,
};
enum GXVtxFmt : uint32_t {
  GX_VTXFMT0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6,
  GX_VTXFMT7, GX_MAX_VTXFMT,
};
enum GXAttr : uint32_t {
  GX_VA_PNMTXIDX = 0, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX,
  GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX,
  GX_VA_POS = 9, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
  GX_VA_TEX0 = 13, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5, GX_VA_TEX6,
  GX_VA_TEX7,
  GX_POS_MTX_ARRAY = 21, GX_NRM_MTX_ARRAY, GX_TEX_MTX_ARRAY, GX_LIGHT_ARRAY,
  GX_VA_NBT = 25, GX_VA_MAX_ATTR = 26, GX_VA_NULL = 0xFF,
};
enum GXAttrType : uint32_t { GX_NONE = 0, GX_DIRECT, GX_INDEX8, GX_INDEX16 };
enum GXCompCnt : uint32_t {
  GX_POS_XY = 0, GX_POS_XYZ = 1, GX_NRM_XYZ = 0, GX_NRM_NBT = 1, GX_NRM_NBT3 = 2,
  GX_CLR_RGB = 0, GX_CLR_RGBA = 1, GX_TEX_S = 0, GX_TEX_ST = 1,
};
enum GXCompType : uint32_t {
  GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4,
  GX_RGB565 = 0, GX_RGB8 = 1, GX_RGBX8 = 2, GX_RGBA4 = 3, GX_RGBA6 = 4, GX_RGBA8 = 5,
};
struct GXVtxDescList { GXAttr attr; GXAttrType type; };
struct GXVtxAttrFmtList { GXAttr attr; GXCompCnt cnt; GXCompType compType; uint8_t frac; };

enum GXPosNrmMtx : uint32_t {
  GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9, GX_PNMTX4 = 12,
  GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21, GX_PNMTX8 = 24, GX_PNMTX9 = 27,
};
enum GXTexMtx : uint32_t {
  GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42,
  GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57,
  GX_IDENTITY = 60,
};
enum GXPTTexMtx : uint32_t {
  GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTTEXMTX2 = 70, GX_PTTEXMTX3 = 73,
  GX_PTTEXMTX4 = 76, GX_PTTEXMTX5 = 79, GX_PTTEXMTX6 = 82, GX_PTTEXMTX7 = 85,
  GX_PTTEXMTX8 = 88, GX_PTTEXMTX9 = 91, GX_PTTEXMTX10 = 94, GX_PTTEXMTX11 = 97,
  GX_PTTEXMTX12 = 100, GX_PTTEXMTX13 = 103, GX_PTTEXMTX14 = 106, GX_PTTEXMTX15 = 109,
  GX_PTTEXMTX16 = 112, GX_PTTEXMTX17 = 115, GX_PTTEXMTX18 = 118, GX_PTTEXMTX19 = 121,
  GX_PTIDENTITY = 125,
};
enum GXTexMtxType : uint32_t { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };
enum GXProjectionType : uint32_t { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

enum GXTexGenType : uint32_t {
  GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1, GX_TG_BUMP0 = 2, GX_TG_BUMP1, GX_TG_BUMP2, GX_TG_BUMP3,
  GX_TG_BUMP4, GX_TG_BUMP5, GX_TG_BUMP6, GX_TG_BUMP7, GX_TG_SRTG = 10,
};
enum GXTexGenSrc : uint32_t {
  GX_TG_POS = 0, GX_TG_NRM, GX_TG_BINRM, GX_TG_TANGENT,
  GX_TG_TEX0 = 4, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6,
  GX_TG_TEX7,
  GX_TG_TEXCOORD0 = 12, GX_TG_TEXCOORD1, GX_TG_TEXCOORD2, GX_TG_TEXCOORD3, GX_TG_TEXCOORD4,
  GX_TG_TEXCOORD5, GX_TG_TEXCOORD6,
  GX_TG_COLOR0 = 19, GX_TG_COLOR1 = 20,
};
enum GXTexCoordID : uint32_t {
  GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3, GX_TEXCOORD4, GX_TEXCOORD5,
  GX_TEXCOORD6, GX_TEXCOORD7, GX_MAX_TEXCOORD, GX_TEXCOORD_NULL = 0xFF,
};
enum GXTexMapID : uint32_t {
  GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6,
  GX_TEXMAP7, GX_MAX_TEXMAP, GX_TEXMAP_NULL = 0xFF, GX_TEX_DISABLE = 0x100,
};
enum GXChannelID : uint32_t {
  GX_COLOR0 = 0, GX_COLOR1, GX_ALPHA0, GX_ALPHA1, GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_ZERO,
  GX_ALPHA_BUMP, GX_ALPHA_BUMPN, GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : uint32_t { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXLightID : uint32_t {
  GX_LIGHT_NULL = 0, GX_LIGHT0 = 0x01, GX_LIGHT1 = 0x02, GX_LIGHT2 = 0x04, GX_LIGHT3 = 0x08,
  GX_LIGHT4 = 0x10, GX_LIGHT5 = 0x20, GX_LIGHT6 = 0x40, GX_LIGHT7 = 0x80,
};
enum GXDiffuseFn : uint32_t { GX_DF_NONE = 0, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn : uint32_t { GX_AF_SPEC = 0, GX_AF_SPOT, GX_AF_NONE };
enum GXSpotFn : uint32_t {
  GX_SP_OFF = 0, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2,
};
enum GXDistAttnFn : uint32_t { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

enum GXCullMode : uint32_t { GX_CULL_NONE = 0, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXClipMode : uint32_t { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };

enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT, GX_MIRROR, GX_MAX_TEXWRAPMODE };
enum GXTexFilter : uint32_t {
  GX_NEAR = 0, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN,
};
enum GXAnisotropy : uint32_t { GX_ANISO_1 = 0, GX_ANISO_2, GX_ANISO_4 };
enum GXTlut : uint32_t {
  GX_TLUT0 = 0, GX_TLUT1, GX_TLUT2, GX_TLUT3, GX_TLUT4, GX_TLUT5, GX_TLUT6, GX_TLUT7,
  GX_TLUT8, GX_TLUT9, GX_TLUT10, GX_TLUT11, GX_TLUT12, GX_TLUT13, GX_TLUT14, GX_TLUT15,
  GX_BIGTLUT0, GX_BIGTLUT1, GX_BIGTLUT2, GX_BIGTLUT3,
};

enum GXTevStageID : uint32_t {
  GX_TEVSTAGE0 = 0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3, GX_TEVSTAGE4, GX_TEVSTAGE5,
  GX_TEVSTAGE6, GX_TEVSTAGE7, GX_TEVSTAGE8, GX_TEVSTAGE9, GX_TEVSTAGE10, GX_TEVSTAGE11,
  GX_TEVSTAGE12, GX_TEVSTAGE13, GX_TEVSTAGE14, GX_TEVSTAGE15, GX_MAX_TEVSTAGE,
};
enum GXTevMode : uint32_t { GX_MODULATE = 0, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };
enum GXTevColorArg : uint32_t {
  GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
  GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST,
  GX_CC_ZERO,
};
enum GXTevAlphaArg : uint32_t {
  GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST,
  GX_CA_ZERO,
};
enum GXTevOp : uint32_t {
  GX_TEV_ADD = 0, GX_TEV_SUB = 1,
  GX_TEV_COMP_R8_GT = 8, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
  GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ,
  GX_TEV_COMP_A8_GT = 14, GX_TEV_COMP_A8_EQ = 15,
};
enum GXTevBias : uint32_t { GX_TB_ZERO = 0, GX_TB_ADDHALF, GX_TB_SUBHALF };
enum GXTevScale : uint32_t { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID : uint32_t { GX_TEVPREV = 0, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevKColorID : uint32_t { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel : uint32_t {
  GX_TEV_KCSEL_1 = 0x00, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_3_4, GX_TEV_KCSEL_5_8,
  GX_TEV_KCSEL_1_2, GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_1_4, GX_TEV_KCSEL_1_8,
  GX_TEV_KCSEL_K0 = 0x0C, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
  GX_TEV_KCSEL_K0_R = 0x10, GX_TEV_KCSEL_K1_R, GX_TEV_KCSEL_K2_R, GX_TEV_KCSEL_K3_R,
  GX_TEV_KCSEL_K0_G = 0x14, GX_TEV_KCSEL_K1_G, GX_TEV_KCSEL_K2_G, GX_TEV_KCSEL_K3_G,
  GX_TEV_KCSEL_K0_B = 0x18, GX_TEV_KCSEL_K1_B, GX_TEV_KCSEL_K2_B, GX_TEV_KCSEL_K3_B,
  GX_TEV_KCSEL_K0_A = 0x1C, GX_TEV_KCSEL_K1_A, GX_TEV_KCSEL_K2_A, GX_TEV_KCSEL_K3_A,
};
enum GXTevKAlphaSel : uint32_t {
  GX_TEV_KASEL_1 = 0x00, GX_TEV_KASEL_7_8, GX_TEV_KASEL_3_4, GX_TEV_KASEL_5_8,
  GX_TEV_KASEL_1_2, GX_TEV_KASEL_3_8, GX_TEV_KASEL_1_4, GX_TEV_KASEL_1_8,
  GX_TEV_KASEL_K0_R = 0x10, GX_TEV_KASEL_K1_R, GX_TEV_KASEL_K2_R, GX_TEV_KASEL_K3_R,
  GX_TEV_KASEL_K0_G = 0x14, GX_TEV_KASEL_K1_G, GX_TEV_KASEL_K2_G, GX_TEV_KASEL_K3_G,
  GX_TEV_KASEL_K0_B = 0x18, GX_TEV_KASEL_K1_B, GX_TEV_KASEL_K2_B, GX_TEV_KASEL_K3_B,
  GX_TEV_KASEL_K0_A = 0x1C, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};
enum GXTevSwapSel : uint32_t { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : uint32_t { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };

// Indirect texturing.
enum GXIndTexStageID : uint32_t { GX_INDTEXSTAGE0 = 0, GX_INDTEXSTAGE1, GX_INDTEXSTAGE2, GX_INDTEXSTAGE3 };
enum GXIndTexScale : uint32_t {
  GX_ITS_1 = 0, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64, GX_ITS_128,
  GX_ITS_256,
};
enum GXIndTexFormat : uint32_t { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3 };
enum GXIndTexBiasSel : uint32_t {
  GX_ITB_NONE = 0, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU, GX_ITB_STU,
};
enum GXIndTexMtxID : uint32_t {
  GX_ITM_OFF = 0, GX_ITM_0, GX_ITM_1, GX_ITM_2, GX_ITM_S0 = 5, GX_ITM_S1, GX_ITM_S2,
  GX_ITM_T0 = 9, GX_ITM_T1, GX_ITM_T2,
};
enum GXIndTexWrap : uint32_t {
  GX_ITW_OFF = 0, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0,
};
enum GXIndTexAlphaSel : uint32_t { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U };

enum GXCompare : uint32_t {
  GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS,
};
enum GXAlphaOp : uint32_t { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode : uint32_t { GX_BM_NONE = 0, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor : uint32_t {
  GX_BL_ZERO = 0, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
  GX_BL_DSTALPHA, GX_BL_INVDSTALPHA,
  GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp : uint32_t {
  GX_LO_CLEAR = 0, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP, GX_LO_XOR,
  GX_LO_OR, GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV, GX_LO_REVOR, GX_LO_INVCOPY, GX_LO_INVOR,
  GX_LO_NAND, GX_LO_SET,
};
enum GXFogType : uint32_t {
  GX_FOG_NONE = 0x00, GX_FOG_PERSP_LIN = 0x02, GX_FOG_PERSP_EXP = 0x04,
  GX_FOG_PERSP_EXP2 = 0x05, GX_FOG_PERSP_REVEXP = 0x06, GX_FOG_PERSP_REVEXP2 = 0x07,
  GX_FOG_ORTHO_LIN = 0x0A, GX_FOG_ORTHO_EXP = 0x0C, GX_FOG_ORTHO_EXP2 = 0x0D,
  GX_FOG_ORTHO_REVEXP = 0x0E, GX_FOG_ORTHO_REVEXP2 = 0x0F,
  GX_FOG_LIN = GX_FOG_PERSP_LIN, GX_FOG_EXP = GX_FOG_PERSP_EXP, GX_FOG_EXP2 = GX_FOG_PERSP_EXP2,
  GX_FOG_REVEXP = GX_FOG_PERSP_REVEXP, GX_FOG_REVEXP2 = GX_FOG_PERSP_REVEXP2,
};
struct GXFogAdjTable { uint16_t r[10]; };

enum GXPixelFmt : uint32_t {
  GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_Z24, GX_PF_Y8, GX_PF_U8,
  GX_PF_V8, GX_PF_YUV420,
};
enum GXZFmt16 : uint32_t { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };
enum GXGamma : uint32_t { GX_GM_1_0 = 0, GX_GM_1_7, GX_GM_2_2 };
enum GXMiscToken : uint32_t {
  GX_MT_NULL = 0, GX_MT_XF_FLUSH = 1, GX_MT_DL_SAVE_CONTEXT = 2, GX_MT_ABORT_WAIT_COPYOUT = 3,
};
enum GXCopyClamp : uint32_t { GX_CLAMP_NONE = 0, GX_CLAMP_TOP = 1, GX_CLAMP_BOTTOM = 2 };
enum GXTexOffset : uint32_t {
  GX_TO_ZERO = 0, GX_TO_SIXTEENTH, GX_TO_EIGHTH, GX_TO_FOURTH, GX_TO_HALF, GX_TO_ONE,
};

// ---- objects (opaque; sizes are the console's, because library objects embed
// them in records whose sizes other code depends on) -------------------------------
struct GXTexObj { uint32_t data[8]; };
struct GXTlutObj { uint32_t data[3]; };
struct GXLightObj { uint32_t data[16]; };
struct GXFifoObj { uint8_t pad[128]; };

// The video mode record.
struct GXRenderModeObj {
  uint32_t viTVmode;
  uint16_t fbWidth;
  uint16_t efbHeight;
  uint16_t xfbHeight;
  uint16_t viXOrigin;
  uint16_t viYOrigin;
  uint16_t viWidth;
  uint16_t viHeight;
  uint32_t xFBmode;  // 0 single field, 1 double field
  uint8_t field_rendering;
  uint8_t aa;
  uint8_t sample_pattern[12][2];
  uint8_t vfilter[7];
};
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Int;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXPal528Prog;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480Prog;

using GXBreakPtCallback = void (*)();
using GXDrawSyncCallback = void (*)(uint16_t token);
using GXDrawDoneCallback = void (*)();

// ---- start-up, FIFO and synchronisation ------------------------------------------
// base must be 32-byte aligned bank memory; size a multiple of 32 (at least 64 KiB).
GXFifoObj* GXInit(void* base, uint32_t size);
GXFifoObj* GXGetCPUFifo();
void GXGetCPUFifo(GXFifoObj* out);
GXFifoObj* GXGetGPFifo();
void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr);
void* GXGetFifoBase(const GXFifoObj* fifo);
uint32_t GXGetFifoSize(const GXFifoObj* fifo);
void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle,
                   GXBool* brkpt);
// Pushes everything written so far to the processor (32 no-op bytes, as on the console).
void GXFlush();
// Drops every command the processor has not read yet and releases a break point.
void GXAbortFrame();
void GXSetMisc(GXMiscToken token, uint32_t value);
void GXPixModeSync();
void GXTexModeSync();

// Break points: the processor stops before the command at the address (a FIFO
// write pointer read after GXFlush), calls the callback at interrupt level and
// waits until the break point is disabled or moved.
void GXEnableBreakPt(void* breakPt);
void GXDisableBreakPt();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);

void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
void GXSetDrawDone();
void GXWaitDrawDone();
void GXDrawDone();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback);

// Write-gather port: every command write goes through it. Redirection sends the
// writes to memory instead of the FIFO (data stuffing).
volatile void* GXRedirectWriteGatherPipe(void* ptr);
void GXRestoreWriteGatherPipe();
void GXBeginDisplayList(void* list, uint32_t size);
// Size of the list padded to 32 bytes, or 0 when it did not fit.
uint32_t GXEndDisplayList();
void GXCallDisplayList(const void* list, uint32_t nbytes);

// ---- vertex description and formats ------------------------------------------
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxDescv(const GXVtxDescList* list);
void GXGetVtxDesc(GXAttr attr, GXAttrType* type);
void GXGetVtxDescv(GXVtxDescList* list);  // GX_VA_MAX_ATTR + 1 entries
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac);
void GXSetVtxAttrFmtv(GXVtxFmt fmt, const GXVtxAttrFmtList* list);
void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, uint8_t* frac);
void GXGetVtxAttrFmtv(GXVtxFmt fmt, GXVtxAttrFmtList* list);  // GX_VA_MAX_ATTR + 1 entries
void GXSetArray(GXAttr attr, const void* base, uint8_t stride);
void GXInvalidateVtxCache();

void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t nverts);
inline void GXEnd() {}

// ---- transform, projection, viewport ------------------------------------------
void GXLoadPosMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadNrmMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadNrmMtxImm3x3(const float mtx[3][3], uint32_t id);
void GXLoadTexMtxImm(const float mtx[][4], uint32_t id, GXTexMtxType type);
void GXLoadPosMtxIndx(uint16_t index, uint32_t id);
void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id);
void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetProjection(const float mtx[4][4], GXProjectionType type);
void GXSetProjectionv(const float p[7]);
void GXGetProjectionv(float p[7]);
void GXSetViewport(float left, float top, float wd, float ht, float nearz, float farz);
void GXSetViewportJitter(float left, float top, float wd, float ht, float nearz, float farz,
                         uint32_t field);
void GXGetViewportv(float v[6]);
void GXSetZScaleOffset(float scale, float offset);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t wd, uint32_t ht);
void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* wd, uint32_t* ht);
void GXSetScissorBoxOffset(int32_t xOffset, int32_t yOffset);
void GXSetClipMode(GXClipMode mode);
void GXSetCullMode(GXCullMode mode);
void GXGetCullMode(GXCullMode* mode);
void GXSetCoPlanar(GXBool enable);
void GXSetLineWidth(uint8_t width, GXTexOffset texOffsets);  // width in 1/6 pixels
void GXSetPointSize(uint8_t size, GXTexOffset texOffsets);   // size in 1/6 pixels
void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable);

// ---- lighting ---------------------------------------------------------------
void GXInitLightColor(GXLightObj* lt, GXColor color);
void GXInitLightPos(GXLightObj* lt, float x, float y, float z);
void GXInitLightDir(GXLightObj* lt, float nx, float ny, float nz);
void GXInitSpecularDir(GXLightObj* lt, float nx, float ny, float nz);
void GXInitLightAttn(GXLightObj* lt, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightAttnA(GXLightObj* lt, float a0, float a1, float a2);
void GXInitLightAttnK(GXLightObj* lt, float k0, float k1, float k2);
void GXInitLightSpot(GXLightObj* lt, float cutoff, GXSpotFn spotFn);
void GXInitLightDistAttn(GXLightObj* lt, float refDistance, float refBrightness, GXDistAttnFn fn);
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light);
void GXSetNumChans(uint8_t n);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc,
                   uint32_t lightMask, GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);

// ---- texture coordinates -------------------------------------------------------
void GXSetNumTexGens(uint8_t n);
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc src, uint32_t mtx,
                       GXBool normalize, uint32_t postMtx);
inline void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc src, uint32_t mtx) {
  GXSetTexCoordGen2(coord, type, src, mtx, GX_FALSE, GX_PTIDENTITY);
}

// ---- textures ---------------------------------------------------------------
void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, float minLod,
                     float maxLod, float lodBias, GXBool biasClamp, GXBool doEdgeLod,
                     GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, void* image);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName);
void GXInitTexObjUserData(GXTexObj* obj, void* userData);
void* GXGetTexObjUserData(const GXTexObj* obj);
void* GXGetTexObjData(const GXTexObj* obj);
uint16_t GXGetTexObjWidth(const GXTexObj* obj);
uint16_t GXGetTexObjHeight(const GXTexObj* obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj);
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj);
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj);
GXBool GXGetTexObjMipMap(const GXTexObj* obj);
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap,
                            uint8_t maxLod);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName);
void GXInvalidateTexAll();

// ---- texture environment ---------------------------------------------------------
void GXSetNumTevStages(uint8_t n);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green,
                           GXTevColorChan blue, GXTevColorChan alpha);
void GXSetTevDirect(GXTevStageID stage);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format,
                      GXIndTexBiasSel biasSel, GXIndTexMtxID matrixSel, GXIndTexWrap wrapS,
                      GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel);
// Offsets are applied in texels of the sampled texture: 2^scaleExp x (m x (s, t, u)).
void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp);
void GXSetIndTexOrder(GXIndTexStageID indStage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID indStage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetNumIndStages(uint8_t n);

// ---- pixel engine ------------------------------------------------------------
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable);
void GXSetZCompLoc(GXBool beforeTex);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetDither(GXBool enable);
void GXSetFog(GXFogType type, float startz, float endz, float nearz, float farz, GXColor color);
void GXSetFogColor(GXColor color);
void GXInitFogAdjTable(GXFogAdjTable* table, uint16_t width, const float projmtx[4][4]);
void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetFieldMask(GXBool oddMask, GXBool evenMask);
void GXSetFieldMode(GXBool fieldMode, GXBool halfAspectRatio);

// ---- frame-buffer copies -----------------------------------------------------
void GXSetCopyClear(GXColor clearColor, uint32_t clearZ);
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf,
                     const uint8_t vfilter[7]);
void GXSetCopyClamp(GXCopyClamp clamp);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht);
void GXSetDispCopyDst(uint16_t wd, uint16_t ht);
uint32_t GXSetDispCopyYScale(float yscale);
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetDispCopyFrame2Field(uint32_t mode);
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht);
void GXSetTexCopyDst(uint16_t wd, uint16_t ht, GXTexFmt format, GXBool mipmap);
void GXCopyTex(void* dest, GXBool clear);

// ---- read-back ---------------------------------------------------------------
// Reads the embedded frame buffer as the processor's window does: the caller
// synchronises (GXDrawDone) first.
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color);
void GXPokeARGB(uint16_t x, uint16_t y, uint32_t color);
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z);
void GXPokeZ(uint16_t x, uint16_t y, uint32_t z);
// Pixel counters since GXClearPixMetric: pixels entering and leaving the depth
// test (top and bottom halves of the picture), cleared pixels and copy clocks.
void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut,
                     uint32_t* clearIn, uint32_t* copyClocks);
void GXClearPixMetric();

// ---- host additions ------------------------------------------------------------
// A rectangle of the embedded frame buffer as 32-bit big-endian words (alpha,
// red, green, blue), rows of w words one after the other: what the console's
// processor window yields for a screenshot.
void GXHostReadEFB(uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* dst);
// Rasteriser threads (0: one per host core, but the processor thread alone on
// two cores or fewer). The picture does not depend on it.
void GXHostSetRasterThreads(uint32_t n);
// GXSetArray for an array of size bytes: the processor reads nothing of it at
// or past base + size (an index past it reads as zeros). GXSetArray leaves an
// array open to the end of its memory bank.
void GXHostSetArray(GXAttr attr, const void* base, uint8_t stride, uint32_t size);
uint32_t GXHostGetRasterThreads();
// Counters of the processor, for tests and benchmarks.
struct GXHostStats {
  uint64_t commands;
  uint64_t vertices;
  uint64_t triangles;       // after clipping and culling
  uint64_t pixels;          // pixels that reached the pixel engine
  uint64_t textureDecodes;  // textures (levels) decoded into the cache
};
void GXHostGetStats(GXHostStats* stats);
// The processor has read everything that was flushed and sits idle or at a break
// point, or it holds an interrupt back for the idle process (virtual clock).
bool GXHostIsStalled();
// Blocks until GXHostIsStalled with no interrupt held back: one that is held is
// let go and the wait goes on.
void GXHostWaitStalled();
// Blocks until GXHostIsStalled and leaves a held interrupt where it is: what the
// video stand-in waits for before a screenshot, which must not change when the
// game gets its callbacks.
void GXHostWaitStopped();

// ---- the write-gather port and immediate vertex data --------------------------
struct GXHostWGCursor {
  uint8_t* cur;
  uint8_t* limit;  // the fast path writes below it; the slow path handles the rest
};
extern GXHostWGCursor gGXHostWG;
void GXHostWGSlow(const void* bigEndianBytes, uint32_t n);

namespace sdk::gx_detail {
template <typename T> inline void WGPut(T v) {
  uint8_t b[sizeof(T)];
  if constexpr (sizeof(T) == 1) {
    std::memcpy(b, &v, 1);
  } else if constexpr (sizeof(T) == 2) {
    uint16_t u; std::memcpy(&u, &v, 2); u = __builtin_bswap16(u); std::memcpy(b, &u, 2);
  } else if constexpr (sizeof(T) == 4) {
    uint32_t u; std::memcpy(&u, &v, 4); u = __builtin_bswap32(u); std::memcpy(b, &u, 4);
  } else {
    uint64_t u; std::memcpy(&u, &v, 8); u = __builtin_bswap64(u); std::memcpy(b, &u, 8);
  }
  if (gGXHostWG.cur + sizeof(T) <= gGXHostWG.limit) {
    std::memcpy(gGXHostWG.cur, b, sizeof(T));
    gGXHostWG.cur += sizeof(T);
  } else {
    GXHostWGSlow(b, sizeof(T));
  }
}
template <typename T> struct WGField {
  void operator=(T v) const { WGPut<T>(v); }
};
}  // namespace sdk::gx_detail

// The port as the console's code writes it: GXWGFifo.u8 = 0x40; GXWGFifo.u32 = addr;
// Values go out in the console's byte order.
struct GXWGPipe {
  sdk::gx_detail::WGField<uint8_t> u8;
  sdk::gx_detail::WGField<int8_t> s8;
  sdk::gx_detail::WGField<uint16_t> u16;
  sdk::gx_detail::WGField<int16_t> s16;
  sdk::gx_detail::WGField<uint32_t> u32;
  sdk::gx_detail::WGField<int32_t> s32;
  sdk::gx_detail::WGField<uint64_t> u64;
  sdk::gx_detail::WGField<float> f32;
  sdk::gx_detail::WGField<double> f64;
};
extern const GXWGPipe GXWGFifo;

inline void GXCmd1u8(uint8_t v) { sdk::gx_detail::WGPut(v); }
inline void GXCmd1u16(uint16_t v) { sdk::gx_detail::WGPut(v); }
inline void GXCmd1u32(uint32_t v) { sdk::gx_detail::WGPut(v); }
inline void GXParam1u8(uint8_t v) { sdk::gx_detail::WGPut(v); }
inline void GXParam1u16(uint16_t v) { sdk::gx_detail::WGPut(v); }
inline void GXParam1u32(uint32_t v) { sdk::gx_detail::WGPut(v); }
inline void GXParam1f32(float v) { sdk::gx_detail::WGPut(v); }

inline void GXPosition3f32(float x, float y, float z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXPosition2f32(float x, float y) { sdk::gx_detail::WGPut(x); sdk::gx_detail::WGPut(y); }
inline void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXPosition2s16(int16_t x, int16_t y) { sdk::gx_detail::WGPut(x); sdk::gx_detail::WGPut(y); }
inline void GXPosition3u16(uint16_t x, uint16_t y, uint16_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXPosition3s8(int8_t x, int8_t y, int8_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXPosition1x8(uint8_t i) { sdk::gx_detail::WGPut(i); }
inline void GXPosition1x16(uint16_t i) { sdk::gx_detail::WGPut(i); }
inline void GXNormal3f32(float x, float y, float z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXNormal3s16(int16_t x, int16_t y, int16_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXNormal3s8(int8_t x, int8_t y, int8_t z) {
  using sdk::gx_detail::WGPut; WGPut(x); WGPut(y); WGPut(z);
}
inline void GXNormal1x8(uint8_t i) { sdk::gx_detail::WGPut(i); }
inline void GXNormal1x16(uint16_t i) { sdk::gx_detail::WGPut(i); }
inline void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  using sdk::gx_detail::WGPut; WGPut(r); WGPut(g); WGPut(b); WGPut(a);
}
inline void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) {
  using sdk::gx_detail::WGPut; WGPut(r); WGPut(g); WGPut(b);
}
inline void GXColor1u32(uint32_t rgba) { sdk::gx_detail::WGPut(rgba); }
inline void GXColor1u16(uint16_t v) { sdk::gx_detail::WGPut(v); }
inline void GXColor1x8(uint8_t i) { sdk::gx_detail::WGPut(i); }
inline void GXColor1x16(uint16_t i) { sdk::gx_detail::WGPut(i); }
inline void GXTexCoord2f32(float s, float t) { sdk::gx_detail::WGPut(s); sdk::gx_detail::WGPut(t); }
inline void GXTexCoord1f32(float s) { sdk::gx_detail::WGPut(s); }
inline void GXTexCoord2s16(int16_t s, int16_t t) { sdk::gx_detail::WGPut(s); sdk::gx_detail::WGPut(t); }
inline void GXTexCoord2u16(uint16_t s, uint16_t t) { sdk::gx_detail::WGPut(s); sdk::gx_detail::WGPut(t); }
inline void GXTexCoord2s8(int8_t s, int8_t t) { sdk::gx_detail::WGPut(s); sdk::gx_detail::WGPut(t); }
inline void GXTexCoord2u8(uint8_t s, uint8_t t) { sdk::gx_detail::WGPut(s); sdk::gx_detail::WGPut(t); }
inline void GXTexCoord1x8(uint8_t i) { sdk::gx_detail::WGPut(i); }
inline void GXTexCoord1x16(uint16_t i) { sdk::gx_detail::WGPut(i); }
inline void GXMatrixIndex1u8(uint8_t i) { sdk::gx_detail::WGPut(i); }
