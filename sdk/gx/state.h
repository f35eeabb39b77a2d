// The processor's state, as the commands set it: the vertex description and
// formats, transform memory and the transform unit's settings, and the pixel
// pipeline (texture environment, textures, pixel engine, copies).
#pragma once

#include <cstdint>

#include "sdk/gx/gx.h"

namespace sdk::gx {

struct AttrFormat {
  uint8_t cnt = 0;
  uint8_t type = 0;
  uint8_t frac = 0;
};

struct VertexState {
  uint8_t desc[GX_VA_MAX_ATTR] = {};           // GXAttrType by attribute
  AttrFormat format[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
  uint32_t arrayBase[GX_VA_MAX_ATTR] = {};     // bank addresses, by attribute (9..24)
  uint32_t arrayStride[GX_VA_MAX_ATTR] = {};
  uint32_t arraySize[GX_VA_MAX_ATTR] = {};     // bytes from the base that may be read
};

// The size of an array registered without one: reads are bounded by its bank alone.
constexpr uint32_t kArrayUnbounded = 0xFFFFFFFFu;

struct ChanCtrl {
  uint8_t enable = 0, ambSrc = 0, matSrc = 0, lightMask = 0, diffFn = 0, attnFn = 2;
};
struct TexGen {
  uint8_t type = GX_TG_MTX2x4, src = GX_TG_TEX0, mtx = GX_IDENTITY, normalize = 0;
  uint8_t postMtx = GX_PTIDENTITY;
};

struct TransformState {
  float posMem[256] = {};
  float nrmMem[96] = {};
  float postMem[256] = {};
  uint32_t lightMem[128] = {};
  uint32_t posMtx = 0;
  uint32_t projType = GX_PERSPECTIVE;
  float proj[6] = {1, 0, 1, 0, -1, 0};
  float vpLeft = 0, vpTop = 0, vpWidth = 640, vpHeight = 480, vpNear = 0, vpFar = 1;
  float zScale = 1.0f, zOffset = 0.0f;
  float yJitter = 0.0f;
  uint32_t numChans = 0;
  ChanCtrl chan[4];  // COLOR0, COLOR1, ALPHA0, ALPHA1
  uint8_t amb[2][4] = {};
  uint8_t mat[2][4] = {};
  uint32_t numTexGens = 1;
  TexGen texGen[8];
  uint32_t cullMode = GX_CULL_BACK;
  uint32_t clipMode = GX_CLIP_ENABLE;
  uint32_t lineWidth = 6, pointSize = 6;
};

struct TevStage {
  uint8_t colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
  uint8_t alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
  uint8_t colorOp = 0, colorBias = 0, colorScale = 0, colorClamp = 1, colorOut = 0;
  uint8_t alphaOp = 0, alphaBias = 0, alphaScale = 0, alphaClamp = 1, alphaOut = 0;
  uint8_t texCoord = GX_TEXCOORD_NULL;
  uint8_t texMap = GX_TEXMAP_NULL;  // 0xFF: none
  bool texEnabled = false;
  uint8_t chan = GX_COLOR_NULL;
  uint8_t kcsel = GX_TEV_KCSEL_1, kasel = GX_TEV_KASEL_1;
  uint8_t rasSwap = 0, texSwap = 0;
  // Indirect texturing.
  uint8_t indStage = 0, indFormat = 0, indBias = 0, indMtx = 0, indWrapS = 0, indWrapT = 0;
  uint8_t indAddPrev = 0, indUtcLod = 0, indAlpha = 0;
};

// A texture object as the processor keeps it once loaded into a texture map.
struct TexObjState {
  uint32_t image = 0;
  uint16_t width = 0, height = 0;
  uint8_t format = 0;
  uint8_t wrapS = 0, wrapT = 0;
  uint8_t minFilter = GX_LINEAR, magFilter = GX_LINEAR;
  uint8_t mipmap = 0, biasClamp = 0, edgeLod = 0, maxAniso = 0;
  uint8_t tlut = 0;
  uint8_t ci = 0;
  float minLod = 0, maxLod = 0, lodBias = 0;
};

struct IndOrder {
  uint8_t coord = 0, map = 0, scaleS = 0, scaleT = 0;
};
struct IndMatrix {
  float m[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  int32_t scaleExp = 1;
};

struct DecodedTexture;
struct PixelPlan;

struct PixelState {
  uint32_t numTevStages = 1;
  TevStage stage[16];
  int16_t reg[4][4] = {};     // PREV, REG0..2 starting values (signed 11-bit)
  uint8_t konst[4][4] = {};
  uint8_t swap[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
  uint32_t numIndStages = 0;
  IndOrder indOrder[4];
  IndMatrix indMtx[3];
  uint8_t alphaComp0 = GX_ALWAYS, alphaRef0 = 0, alphaOp = GX_AOP_AND, alphaComp1 = GX_ALWAYS,
          alphaRef1 = 0;
  uint8_t zEnable = 1, zFunc = GX_LEQUAL, zUpdate = 1, zCompLoc = 1;
  uint8_t blendType = GX_BM_NONE, blendSrc = GX_BL_ONE, blendDst = GX_BL_ZERO,
          logicOp = GX_LO_COPY;
  uint8_t colorUpdate = 1, alphaUpdate = 1, dstAlphaEnable = 0, dstAlpha = 0;
  uint8_t fogType = GX_FOG_NONE;
  float fogStart = 0, fogEnd = 0, fogNear = 0, fogFar = 0;
  uint8_t fogColor[4] = {};
  uint8_t fogRangeAdj = 0;
  uint16_t fogCenter = 0;
  uint16_t fogTable[10] = {};
  uint8_t pixelFmt = GX_PF_RGB8_Z24, zFmt = GX_ZC_LINEAR;
  int32_t scissorLeft = 0, scissorTop = 0, scissorRight = 640, scissorBottom = 480;  // right, bottom exclusive
  int32_t scissorOffX = 0, scissorOffY = 0;
  uint32_t numTexGens = 1;   // copied from the transform state for interpolation
  uint32_t numChans = 0;
  TexObjState map[8];
  const DecodedTexture* tex[8] = {};  // resolved when a snapshot is taken
  const PixelPlan* plan = nullptr;    // made with the snapshot; null: made per call
};

// Frame-buffer copy settings.
struct CopyState {
  uint8_t clear[4] = {0, 0, 0, 0};
  uint32_t clearZ = 0xFFFFFF;
  uint8_t aa = 0, vf = 0;
  uint8_t vfilter[7] = {0, 0, 21, 22, 21, 0, 0};
  uint16_t dispLeft = 0, dispTop = 0, dispWidth = 640, dispHeight = 480;
  uint16_t dispDstWidth = 640, dispDstHeight = 480;
  float yScale = 1.0f;
  uint8_t gamma = GX_GM_1_0;
  uint16_t texLeft = 0, texTop = 0, texWidth = 0, texHeight = 0;
  uint16_t texDstWidth = 0, texDstHeight = 0;
  uint32_t texFormat = GX_TF_RGBA8;
  uint8_t texHalf = 0;
};

}  // namespace sdk::gx

namespace sdk::gx {

// The words of a GXTexObj and a GXTlutObj (objects the program builds itself;
// the processor receives them whole when they are loaded).
inline void PackTexObj(const TexObjState& s, uint32_t w[8], uint32_t userData) {
  w[0] = s.image;
  w[1] = uint32_t(s.width) | uint32_t(s.height) << 16;
  w[2] = uint32_t(s.format) | uint32_t(s.wrapS & 3) << 8 | uint32_t(s.wrapT & 3) << 10 |
         uint32_t(s.minFilter & 7) << 12 | uint32_t(s.magFilter & 1) << 16 |
         uint32_t(s.mipmap & 1) << 18 | uint32_t(s.biasClamp & 1) << 19 |
         uint32_t(s.edgeLod & 1) << 20 | uint32_t(s.maxAniso & 3) << 21 | uint32_t(s.ci & 1) << 23 |
         uint32_t(s.tlut) << 24;
  __builtin_memcpy(&w[3], &s.minLod, 4);
  __builtin_memcpy(&w[4], &s.maxLod, 4);
  __builtin_memcpy(&w[5], &s.lodBias, 4);
  w[6] = userData;
  w[7] = 0;
}

inline TexObjState UnpackTexObj(const uint32_t w[8]) {
  TexObjState s;
  s.image = w[0];
  s.width = uint16_t(w[1] & 0xFFFF);
  s.height = uint16_t(w[1] >> 16);
  s.format = uint8_t(w[2] & 0xFF);
  s.wrapS = uint8_t((w[2] >> 8) & 3);
  s.wrapT = uint8_t((w[2] >> 10) & 3);
  s.minFilter = uint8_t((w[2] >> 12) & 7);
  s.magFilter = uint8_t((w[2] >> 16) & 1);
  s.mipmap = uint8_t((w[2] >> 18) & 1);
  s.biasClamp = uint8_t((w[2] >> 19) & 1);
  s.edgeLod = uint8_t((w[2] >> 20) & 1);
  s.maxAniso = uint8_t((w[2] >> 21) & 3);
  s.ci = uint8_t((w[2] >> 23) & 1);
  s.tlut = uint8_t(w[2] >> 24);
  __builtin_memcpy(&s.minLod, &w[3], 4);
  __builtin_memcpy(&s.maxLod, &w[4], 4);
  __builtin_memcpy(&s.lodBias, &w[5], 4);
  return s;
}

}  // namespace sdk::gx
