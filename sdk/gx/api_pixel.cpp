// GX textures, palettes, the texture environment, the pixel engine and copies.
#include <cmath>
#include <cstring>

#include "sdk/gx/api.h"
#include "sdk/gx/efb_copy.h"
#include "sdk/gx/memory.h"
#include "sdk/gx/texfmt/texfmt.h"

using namespace sdk::gx;

namespace {

// Builds texture and palette objects in caller memory and turns texture, texture environment,
// pixel engine and copy settings into register commands. Texture objects are edited by unpacking
// them into a TexObjState, changing some members and packing them again, so an init function must
// run before the functions that adjust an object. Nothing reaches the command stream until
// GXLoadTexObj or GXLoadTlut sends a copy of the object. The remaining setters emit at once, and
// the display copy source height is also kept in the shadow for GXSetDispCopyYScale.
TexObjState Read(const GXTexObj* obj) { return UnpackTexObj(obj->data); }
// Passes word 6 back in, because the user data is not part of TexObjState and would otherwise be
// lost on each edit.
void Write(GXTexObj* obj, const TexObjState& s) { PackTexObj(s, obj->data, obj->data[6]); }

// Packs red into the top byte and alpha into the lowest, so opaque black is 0x000000FF.
uint32_t PackColor(GXColor c) {
  return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

// Counts how often the larger side can be halved before it reaches 1, which is the index of the
// smallest mip level. 640x480 gives 9; a size of 1 or 0 gives 0.
float MaxLodOf(uint16_t w, uint16_t h) {
  uint32_t m = w > h ? w : h, n = 0;
  while (m > 1) { m >>= 1; ++n; }
  return float(n);
}

void InitCommon(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
  // Must come before Write, which reads word 6 back from the object. Clearing it makes the user
  // data start as 0 instead of whatever the caller's memory held.
  std::memset(obj, 0, sizeof *obj);
  TexObjState s;
  s.image = AddressWord(image);
  s.width = width;
  s.height = height;
  s.format = uint8_t(format);
  s.wrapS = uint8_t(wrapS);
  s.wrapT = uint8_t(wrapT);
  s.mipmap = mipmap;
  // Defaults follow the mipmap flag: trilinear filtering over the full chain with it, plain linear
  // filtering of level 0 without it. GXInitTexObjLOD or GXInitTexObjFilter can override this
  // afterwards.
  s.minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
  s.magFilter = GX_LINEAR;
  s.minLod = 0.0f;
  s.maxLod = mipmap ? MaxLodOf(width, height) : 0.0f;
  s.lodBias = 0.0f;
  // Without mipmaps the flag is set to 1, the opposite of the mipmapped case.
  s.edgeLod = mipmap ? 0 : 1;
  Write(obj, s);
}

}  // namespace

// ---- textures ----------------------------------------------------------------

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
  InitCommon(obj, image, width, height, format, wrapS, wrapT, mipmap);
}

// A colour-indexed texture is an ordinary one with the ci mark and a palette name added.
// InitCommon has to run first, since it rebuilds the whole object and would wipe both.
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName) {
  InitCommon(obj, image, width, height, format, wrapS, wrapT, mipmap);
  TexObjState s = Read(obj);
  s.ci = 1;
  s.tlut = uint8_t(tlutName);
  Write(obj, s);
}

// Limits the level of detail values before packing: both levels to 0 through 10 and the bias to -4
// through 3.99. A maxLod of 12 is stored as 10, and a bias of 5 as 3.99.
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, float minLod,
                     float maxLod, float lodBias, GXBool biasClamp, GXBool doEdgeLod,
                     GXAnisotropy maxAniso) {
  TexObjState s = Read(obj);
  s.minFilter = uint8_t(minFilt);
  // Only the lowest bit is kept, because magnification chooses between near and linear and has no
  // mipmap modes.
  s.magFilter = uint8_t(magFilt & 1);
  s.minLod = minLod < 0 ? 0 : (minLod > 10 ? 10 : minLod);
  s.maxLod = maxLod < 0 ? 0 : (maxLod > 10 ? 10 : maxLod);
  s.lodBias = lodBias < -4.0f ? -4.0f : (lodBias > 3.99f ? 3.99f : lodBias);
  s.biasClamp = biasClamp;
  s.edgeLod = doEdgeLod;
  s.maxAniso = uint8_t(maxAniso);
  Write(obj, s);
}

// Swaps the image address alone; size, format and filters stay, so the new image must have the
// same layout as the old one.
void GXInitTexObjData(GXTexObj* obj, void* image) {
  TexObjState s = Read(obj);
  s.image = AddressWord(image);
  Write(obj, s);
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
  TexObjState s = Read(obj);
  s.wrapS = uint8_t(wrapS);
  s.wrapT = uint8_t(wrapT);
  Write(obj, s);
}

void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
  TexObjState s = Read(obj);
  s.minFilter = uint8_t(minFilt);
  s.magFilter = uint8_t(magFilt & 1);
  Write(obj, s);
}

// Changes the palette name without setting the ci mark, so it is meant for objects made by
// GXInitTexObjCI.
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName) {
  TexObjState s = Read(obj);
  s.tlut = uint8_t(tlutName);
  Write(obj, s);
}

// Goes straight to word 6 without unpacking. Only 32 bits are stored, so a pointer AddressWord
// cannot express comes back as null.
void GXInitTexObjUserData(GXTexObj* obj, void* userData) { obj->data[6] = AddressWord(userData); }
void* GXGetTexObjUserData(const GXTexObj* obj) { return reinterpret_cast<void*>(uintptr_t(obj->data[6])); }
// Word 0 holds the image address and is widened back to a pointer, with no unpacking needed.
void* GXGetTexObjData(const GXTexObj* obj) { return reinterpret_cast<void*>(uintptr_t(obj->data[0])); }
uint16_t GXGetTexObjWidth(const GXTexObj* obj) { return Read(obj).width; }
uint16_t GXGetTexObjHeight(const GXTexObj* obj) { return Read(obj).height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj) { return GXTexFmt(Read(obj).format); }
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj) { return GXTexWrapMode(Read(obj).wrapS); }
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj) { return GXTexWrapMode(Read(obj).wrapT); }
GXBool GXGetTexObjMipMap(const GXTexObj* obj) { return Read(obj).mipmap; }

// Without mipmaps maxLod is ignored and only the base image is counted. With mipmaps a maxLod of 0
// is treated as 1.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap,
                            uint8_t maxLod) {
  if (!mipmap) return GXHostTextureSize(format, width, height);
  return GXHostMipChainSize(format, width, height, maxLod ? maxLod : 1);
}

// Sends the map number, cut to 0 through 7, followed by the packed object: nine words in all. The
// object is copied into the stream, so later edits show up only after another load.
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id) {
  uint32_t w[9];
  w[0] = uint32_t(id) & 7;
  std::memcpy(w + 1, obj->data, sizeof obj->data);
  EmitRegWords(Reg::LoadTexObj, w, 9);
}

void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t entries) {
  obj->data[0] = AddressWord(lut);
  // The format sits in the low half and the entry count in the high half: 256 entries of format 1
  // give 0x01000001. GXLoadTlut splits the word the same way.
  obj->data[1] = uint32_t(format) | uint32_t(entries) << 16;
  obj->data[2] = 0;
}

void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName) {
  EmitReg(Reg::LoadTlut, {tlutName, obj->data[0], obj->data[1] & 0xFFFF, obj->data[1] >> 16});
}

void GXInvalidateTexAll() { EmitReg(Reg::InvalidateTexAll, {}); }

// ---- texture environment -------------------------------------------------------

void GXSetNumTevStages(uint8_t n) { EmitReg(Reg::NumTevStages, {n}); }

// Expresses each classic mode through the stage formula d + (1 - c) * a + c * b, first for colour,
// then for alpha.
void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
  // The first stage has no earlier result to read, so its incoming colour and alpha are the
  // rasterised ones; later stages take the previous stage's output.
  const GXTevColorArg carg = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
  const GXTevAlphaArg aarg = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
  switch (mode) {
    case GX_MODULATE:
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
      break;
    case GX_DECAL:
      // Blends from the incoming colour to the texture colour by the texture's alpha, while the
      // incoming alpha passes through unchanged in d.
      GXSetTevColorIn(stage, carg, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
      break;
    case GX_BLEND:
      // Moves the incoming colour towards one by the texture colour, component by component.
      GXSetTevColorIn(stage, carg, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
      break;
    case GX_REPLACE:
      // With a, b and c at zero only d remains, so the texture value comes through unchanged.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
      break;
    default:
      // Any other mode ignores the texture and passes the incoming colour and alpha on.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, carg);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
      break;
  }
  // Plain addition without bias or scaling, clamped and written to GX_TEVPREV, which is where the
  // next stage looks for its previous colour and alpha.
  GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color) {
  // Nine bits of the map are kept, so the GX_TEX_DISABLE flag in bit 8 survives next to the map
  // number.
  EmitReg(Reg::TevOrder, {uint32_t(stage), uint32_t(coord), map & 0x1FF, uint32_t(color)});
}

void GXSetTevColorIn(GXTevStageID s, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
  EmitReg(Reg::TevColorIn, {uint32_t(s), uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d)});
}

void GXSetTevAlphaIn(GXTevStageID s, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
  EmitReg(Reg::TevAlphaIn, {uint32_t(s), uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d)});
}

void GXSetTevColorOp(GXTevStageID s, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out) {
  EmitReg(Reg::TevColorOp, {uint32_t(s), uint32_t(op), uint32_t(bias), uint32_t(scale), clamp, uint32_t(out)});
}

void GXSetTevAlphaOp(GXTevStageID s, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out) {
  EmitReg(Reg::TevAlphaOp, {uint32_t(s), uint32_t(op), uint32_t(bias), uint32_t(scale), clamp, uint32_t(out)});
}

// Each component travels in its own word rather than packed, because GXSetTevColorS10 shares this
// register and needs room for signs.
void GXSetTevColor(GXTevRegID reg, GXColor c) {
  EmitReg(Reg::TevColor, {uint32_t(reg), c.r, c.g, c.b, c.a});
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
  // The casts go through int32_t so negative components are sign-extended: -1 becomes 0xFFFFFFFF.
  EmitReg(Reg::TevColor, {uint32_t(reg), uint32_t(int32_t(c.r)), uint32_t(int32_t(c.g)),
                          uint32_t(int32_t(c.b)), uint32_t(int32_t(c.a))});
}

void GXSetTevKColor(GXTevKColorID id, GXColor c) { EmitReg(Reg::TevKColor, {uint32_t(id), PackColor(c)}); }
void GXSetTevKColorSel(GXTevStageID s, GXTevKColorSel sel) { EmitReg(Reg::TevKColorSel, {uint32_t(s), uint32_t(sel)}); }
void GXSetTevKAlphaSel(GXTevStageID s, GXTevKAlphaSel sel) { EmitReg(Reg::TevKAlphaSel, {uint32_t(s), uint32_t(sel)}); }

void GXSetTevSwapMode(GXTevStageID s, GXTevSwapSel ras, GXTevSwapSel tex) {
  EmitReg(Reg::TevSwapMode, {uint32_t(s), uint32_t(ras), uint32_t(tex)});
}

void GXSetTevSwapModeTable(GXTevSwapSel t, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b,
                           GXTevColorChan a) {
  EmitReg(Reg::TevSwapTable, {uint32_t(t), uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a)});
}

// Turns indirect texturing off for a stage by setting matrix, bias and wrapping to their off
// values, which undoes an earlier GXSetTevIndirect.
void GXSetTevDirect(GXTevStageID s) {
  GXSetTevIndirect(s, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF,
                   GX_FALSE, GX_FALSE, GX_ITBA_OFF);
}

void GXSetTevIndirect(GXTevStageID s, GXIndTexStageID ind, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrev, GXBool utcLod, GXIndTexAlphaSel alpha) {
  EmitReg(Reg::TevIndirect, {uint32_t(s), uint32_t(ind), uint32_t(format), uint32_t(bias), uint32_t(mtx),
                             uint32_t(wrapS), uint32_t(wrapT), addPrev, utcLod, uint32_t(alpha)});
}

void GXSetIndTexMtx(GXIndTexMtxID id, const float m[2][3], int8_t scaleExp) {
  // The six matrix entries go row by row as float bits. The exponent is sign-extended, so -1
  // arrives as 0xFFFFFFFF.
  EmitReg(Reg::IndTexMtx, {uint32_t(id), F2U(m[0][0]), F2U(m[0][1]), F2U(m[0][2]), F2U(m[1][0]),
                           F2U(m[1][1]), F2U(m[1][2]), uint32_t(int32_t(scaleExp))});
}

void GXSetIndTexOrder(GXIndTexStageID ind, GXTexCoordID coord, GXTexMapID map) {
  EmitReg(Reg::IndTexOrder, {uint32_t(ind), uint32_t(coord), uint32_t(map)});
}

void GXSetIndTexCoordScale(GXIndTexStageID ind, GXIndTexScale s, GXIndTexScale t) {
  EmitReg(Reg::IndTexScale, {uint32_t(ind), uint32_t(s), uint32_t(t)});
}

void GXSetNumIndStages(uint8_t n) { EmitReg(Reg::NumIndStages, {n}); }

// ---- pixel engine ----------------------------------------------------------------

void GXSetAlphaCompare(GXCompare c0, uint8_t r0, GXAlphaOp op, GXCompare c1, uint8_t r1) {
  EmitReg(Reg::AlphaCompare, {uint32_t(c0), r0, uint32_t(op), uint32_t(c1), r1});
}

void GXSetZMode(GXBool enable, GXCompare func, GXBool update) {
  EmitReg(Reg::ZMode, {enable, uint32_t(func), update});
}

void GXSetZCompLoc(GXBool beforeTex) { EmitReg(Reg::ZCompLoc, {beforeTex}); }

void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
  EmitReg(Reg::BlendMode, {uint32_t(type), uint32_t(src), uint32_t(dst), uint32_t(op)});
}

void GXSetColorUpdate(GXBool enable) { EmitReg(Reg::ColorUpdate, {enable}); }
void GXSetAlphaUpdate(GXBool enable) { EmitReg(Reg::AlphaUpdate, {enable}); }
void GXSetDstAlpha(GXBool enable, uint8_t alpha) { EmitReg(Reg::DstAlpha, {enable, alpha}); }
// Accepted but without effect: no command is emitted.
void GXSetDither(GXBool) {}

void GXSetFog(GXFogType type, float startz, float endz, float nearz, float farz, GXColor color) {
  EmitReg(Reg::Fog, {uint32_t(type), F2U(startz), F2U(endz), F2U(nearz), F2U(farz), PackColor(color)});
}

void GXSetFogColor(GXColor color) { EmitReg(Reg::FogColor, {PackColor(color)}); }

void GXInitFogAdjTable(GXFogAdjTable* table, uint16_t width, const float projmtx[4][4]) {
  // Factor by which the eye distance exceeds the depth at each 32-pixel step
  // from the centre of the screen.
  const float half = width > 0 ? float(width) * 0.5f : 320.0f;
  // The horizontal projection scale turns a screen position into a slope; a zero entry is replaced
  // by 1 to avoid dividing by it.
  const float sx = projmtx[0][0] != 0.0f ? projmtx[0][0] : 1.0f;
  // Samples the middle of each 32-pixel step. For width 640 and scale 1, entry 0 uses 16/320 =
  // 0.05 and stores 256; entry 9 uses 304/320 = 0.95 and stores 353.
  for (int i = 0; i < 10; ++i) {
    const float xn = (float(i) * 32.0f + 16.0f) / half;
    const float k = std::sqrt(1.0f + (xn / sx) * (xn / sx));
    // Fixed point with eight fraction bits, so 256 means a factor of 1. The cap of 4095 below
    // keeps the entry within 12 bits.
    const float v = k * 256.0f;
    table->r[i] = uint16_t(v > 4095.0f ? 4095.0f : v);
  }
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table) {
  uint32_t w[7] = {enable, center, 0, 0, 0, 0, 0};
  // Packs two entries per word, the even one in the high half: 256 and 257 give 0x01000101. A null
  // table ends the loop at once and leaves zeros, which suits a call that disables the adjustment.
  for (int i = 0; i < 10 && table; ++i) w[2 + i / 2] |= uint32_t(table->r[i]) << ((i & 1) ? 0 : 16);
  EmitRegWords(Reg::FogRangeAdj, w, 7);
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt) { EmitReg(Reg::PixelFmt, {uint32_t(pixFmt), uint32_t(zFmt)}); }
void GXSetFieldMask(GXBool, GXBool) {}
void GXSetFieldMode(GXBool, GXBool) {}

// ---- copies ----------------------------------------------------------------------

void GXSetCopyClear(GXColor c, uint32_t z) { EmitReg(Reg::CopyClear, {PackColor(c), z & 0xFFFFFF}); }

// The sample pattern is unnamed and ignored; only the vertical filter is forwarded.
void GXSetCopyFilter(GXBool aa, const uint8_t[12][2], GXBool vf, const uint8_t vfilter[7]) {
  static constexpr uint8_t kPlain[7] = {0, 0, 21, 22, 21, 0, 0};
  // A disabled or null filter falls back to weights 21, 22, 21 around the centre, which add up to
  // 64. They pack as 0x00001516 and 0x15000000; the last byte of the second word is unused.
  const uint8_t* v = vf && vfilter ? vfilter : kPlain;
  const uint32_t w0 = uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3];
  const uint32_t w1 = uint32_t(v[4]) << 24 | uint32_t(v[5]) << 16 | uint32_t(v[6]) << 8;
  EmitReg(Reg::CopyFilter, {aa, vf, w0, w1});
}

void GXSetCopyClamp(GXCopyClamp) {}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht) {
  // GXSetDispCopyYScale computes its line count from this height, so the source must be set before
  // the scale.
  TheShadow().dispSrcHeight = ht;
  EmitReg(Reg::DispCopySrc, {left, top, wd, ht});
}

void GXSetDispCopyDst(uint16_t wd, uint16_t ht) { EmitReg(Reg::DispCopyDst, {wd, ht}); }

// Returns the number of output lines for the source height last given to GXSetDispCopySrc, taken
// from the shadow without waiting for the command to run.
uint32_t GXSetDispCopyYScale(float yscale) {
  EmitReg(Reg::DispCopyYScale, {F2U(yscale)});
  return NumXfbLines(TheShadow().dispSrcHeight, yscale);
}

// Finds a scale whose line count does not exceed xfbHeight. It starts from the plain ratio,
// 528/480 = 1.1 for example, and steps down by 1/256 while NumXfbLines still reports too many
// lines.
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
  // A zero source height has no ratio, so the neutral scale 1 is returned.
  if (efbHeight == 0) return 1.0f;
  float s = float(xfbHeight) / float(efbHeight);
  while (s > 0.0f && NumXfbLines(efbHeight, s) > xfbHeight) s -= 1.0f / 256.0f;
  return s;
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale) { return NumXfbLines(efbHeight, yScale); }
void GXSetDispCopyGamma(GXGamma gamma) { EmitReg(Reg::DispCopyGamma, {uint32_t(gamma)}); }
void GXSetDispCopyFrame2Field(uint32_t) {}
// Only queues the copy. The destination is filled when the command is processed, so wait with
// GXDrawDone before reading it.
void GXCopyDisp(void* dest, GXBool clear) { EmitReg(Reg::CopyDisp, {AddressWord(dest), clear}); }

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht) {
  EmitReg(Reg::TexCopySrc, {left, top, wd, ht});
}

void GXSetTexCopyDst(uint16_t wd, uint16_t ht, GXTexFmt format, GXBool mipmap) {
  EmitReg(Reg::TexCopyDst, {wd, ht, uint32_t(format), mipmap});
}

// Uses the source and destination settings that precede it in the stream, so GXSetTexCopySrc and
// GXSetTexCopyDst must come first. Like GXCopyDisp, it returns before the copy is done.
void GXCopyTex(void* dest, GXBool clear) { EmitReg(Reg::CopyTex, {AddressWord(dest), clear}); }
