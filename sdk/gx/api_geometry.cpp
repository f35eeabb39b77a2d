// GX vertex description, matrices, projection, viewport, culling, lighting and
// texture-coordinate generation.
#include <cmath>
#include <cstring>

#include "sdk/gx/api.h"
#include "sdk/gx/fifo.h"

using namespace sdk::gx;

namespace {

// Turns GX calls for vertex layout, matrices, viewport, culling, lights and texture coordinates
// into commands for the write-gather port. Register settings go out through EmitReg, and matrices
// and lights through EmitLoadXF or an indexed load. Setters whose value has a getter first store
// it in TheShadow(), so getters answer from that copy and never wait for the command stream. Light
// objects are filled in caller memory by the GXInitLight functions and take effect only once
// GXLoadLightObjImm sends them.
void LoadXF(uint32_t addr, const float* values, uint32_t count) {
  EmitLoadXF(addr, values, count);
}

// Sends a one-byte opcode and one packed word: array index in the high half, count minus one in
// bits 12 to 15, address in the low 12 bits. Index 5 with 12 values for address 12 gives
// 0x0005B00C. The count must lie in 1 to 16, or it spills into the index.
void LoadIndexed(uint8_t op, uint16_t index, uint32_t count, uint32_t addr) {
  GXWGFifo.u8 = op;
  GXWGFifo.u32 = uint32_t(index) << 16 | (count - 1) << 12 | (addr & 0xFFF);
}

// Views a word of the light object as a float. The object mixes float words with one packed
// integer colour, so the colour word must not be written through this.
inline float* LightF(GXLightObj* lt, uint32_t w) { return reinterpret_cast<float*>(&lt->data[w]); }

}  // namespace

// Sets the shadow descriptors to zero, which is GX_NONE, so attributes enabled for an earlier draw
// do not linger. The formats are left as they were.
void GXClearVtxDesc() {
  std::memset(TheShadow().desc, 0, sizeof TheShadow().desc);
  EmitReg(Reg::ClearVtxDesc, {});
}

// GX_VA_NBT shares the shadow slot of GX_VA_NRM, because both describe the normal. The command
// still carries the attribute as given, so its reader can tell the two apart.
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
  const uint32_t a = attr == GX_VA_NBT ? GX_VA_NRM : attr;
  if (a < GX_VA_MAX_ATTR) TheShadow().desc[a] = uint8_t(type);
  EmitReg(Reg::VtxDesc, {uint32_t(attr), uint32_t(type)});
}

// The list must end with a GX_VA_NULL entry; nothing else stops the loop.
void GXSetVtxDescv(const GXVtxDescList* list) {
  for (; list->attr != GX_VA_NULL; ++list) GXSetVtxDesc(list->attr, list->type);
}

void GXGetVtxDesc(GXAttr attr, GXAttrType* type) {
  // Asking for GX_VA_NBT reads the normal's slot, matching GXSetVtxDesc. An attribute outside the
  // table reads as GX_NONE.
  const uint32_t a = attr == GX_VA_NBT ? GX_VA_NRM : attr;
  *type = a < GX_VA_MAX_ATTR ? GXAttrType(TheShadow().desc[a]) : GX_NONE;
}

// Writes one entry per attribute from GX_VA_PNMTXIDX to GX_VA_TEX7, disabled ones included, plus a
// terminator. The caller's list must have room for them all; the result can be handed back to
// GXSetVtxDescv.
void GXGetVtxDescv(GXVtxDescList* list) {
  uint32_t n = 0;
  for (uint32_t a = GX_VA_PNMTXIDX; a <= GX_VA_TEX7; ++a)
    list[n++] = {GXAttr(a), GXAttrType(TheShadow().desc[a])};
  list[n] = {GX_VA_NULL, GX_NONE};
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac) {
  uint32_t a = attr, c = cnt;
  // For GX_VA_NBT a count of 0 is stored as GX_NRM_NBT, so the normal's slot remembers that three
  // vectors are present. Only the shadow sees this change; the command below sends cnt as passed.
  if (attr == GX_VA_NBT) { a = GX_VA_NRM; if (c == 0) c = GX_NRM_NBT; }
  if (a < GX_VA_MAX_ATTR) TheShadow().format[fmt & 7][a] = {uint8_t(c), uint8_t(type), frac};
  EmitReg(Reg::VtxAttrFmt, {uint32_t(fmt), uint32_t(attr), uint32_t(cnt), uint32_t(type), frac});
}

void GXSetVtxAttrFmtv(GXVtxFmt fmt, const GXVtxAttrFmtList* list) {
  for (; list->attr != GX_VA_NULL; ++list)
    GXSetVtxAttrFmt(fmt, list->attr, list->cnt, list->compType, list->frac);
}

void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, uint8_t* frac) {
  const uint32_t a = attr == GX_VA_NBT ? GX_VA_NRM : attr;
  // The entry is copied, and an attribute outside the table yields a default AttrFormat instead of
  // reading past the array.
  const AttrFormat f = a < GX_VA_MAX_ATTR ? TheShadow().format[fmt & 7][a] : AttrFormat{};
  *cnt = GXCompCnt(f.cnt);
  *type = GXCompType(f.type);
  *frac = f.frac;
}

// Starts at GX_VA_POS because the matrix-index attributes before it have no component format. The
// list needs room for each attribute up to GX_VA_TEX7 and the terminator.
void GXGetVtxAttrFmtv(GXVtxFmt fmt, GXVtxAttrFmtList* list) {
  uint32_t n = 0;
  for (uint32_t a = GX_VA_POS; a <= GX_VA_TEX7; ++a) {
    const AttrFormat f = TheShadow().format[fmt & 7][a];
    list[n++] = {GXAttr(a), GXCompCnt(f.cnt), GXCompType(f.type), f.frac};
  }
  list[n] = {GX_VA_NULL, GX_POS_XYZ, GX_F32, 0};
}

// This call has no size argument, so the array is announced as kArrayUnbounded. Callers that know
// the length can use GXHostSetArray.
void GXSetArray(GXAttr attr, const void* base, uint8_t stride) {
  GXHostSetArray(attr, base, stride, kArrayUnbounded);
}

void GXHostSetArray(GXAttr attr, const void* base, uint8_t stride, uint32_t size) {
  // The base goes out as a 32-bit console address, so the array must lie in memory AddressWord can
  // express; for other memory the word is 0.
  EmitReg(Reg::Array, {uint32_t(attr), AddressWord(base), stride, size});
}

void GXInvalidateVtxCache() { GXWGFifo.u8 = kCmdInvalidateVtxCache; }

// Puts the vertex format in the low three bits of the primitive opcode, followed by the vertex
// count. The caller must then write exactly nverts vertices in the current layout, since the bytes
// after them are read as the next command.
void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t nverts) {
  GXWGFifo.u8 = uint8_t(type | (fmt & 7));
  GXWGFifo.u16 = nverts;
}

// ---- matrices ----------------------------------------------------------------------

void GXLoadPosMtxImm(const float mtx[3][4], uint32_t id) { LoadXF(id * 4, &mtx[0][0], 12); }

// Drops the translation column: the nine values are the left 3x3 part of the matrix, packed
// without gaps as normal memory expects.
void GXLoadNrmMtxImm(const float mtx[3][4], uint32_t id) {
  const float m[9] = {mtx[0][0], mtx[0][1], mtx[0][2], mtx[1][0], mtx[1][1],
                      mtx[1][2], mtx[2][0], mtx[2][1], mtx[2][2]};
  LoadXF(kXFNrmMem + id * 3, m, 9);
}

void GXLoadNrmMtxImm3x3(const float mtx[3][3], uint32_t id) {
  LoadXF(kXFNrmMem + id * 3, &mtx[0][0], 9);
}

// Ids from GX_PTTEXMTX0 up select post-transform memory, where the offset is counted from that
// first id and three full rows are loaded whatever type says. Lower ids share memory with the
// position matrices, at four words per id: id 30 starts at word 120. A GX_MTX2x4 matrix loads two
// rows, 8 values, and leaves the third row's memory untouched.
void GXLoadTexMtxImm(const float mtx[][4], uint32_t id, GXTexMtxType type) {
  if (id >= GX_PTTEXMTX0) {
    LoadXF(kXFPostMem + (id - GX_PTTEXMTX0) * 4, &mtx[0][0], 12);
  } else {
    LoadXF(id * 4, &mtx[0][0], type == GX_MTX2x4 ? 8 : 12);
  }
}

void GXLoadPosMtxIndx(uint16_t index, uint32_t id) { LoadIndexed(kCmdLoadIndexA, index, 12, id * 4); }

void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id) {
  LoadIndexed(kCmdLoadIndexB, index, 9, kXFNrmMem + id * 3);
}

// Splits the id range the same way as GXLoadTexMtxImm, but the command names an array element
// instead of carrying the values.
void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type) {
  if (id >= GX_PTTEXMTX0) LoadIndexed(kCmdLoadIndexC, index, 12, kXFPostMem + (id - GX_PTTEXMTX0) * 4);
  else LoadIndexed(kCmdLoadIndexC, index, type == GX_MTX2x4 ? 8 : 12, id * 4);
}

void GXSetCurrentMtx(uint32_t id) { EmitReg(Reg::CurrentMtx, {id}); }

// Reduces the 4x4 matrix to the type and the six entries that vary. A perspective matrix keeps its
// off-centre terms in column 2, an orthographic one in column 3. The identity as orthographic
// gives 1, 0, 1, 0, 1, 0 after the type.
void GXSetProjection(const float m[4][4], GXProjectionType type) {
  float p[7] = {float(type), m[0][0], 0, m[1][1], 0, m[2][2], m[2][3]};
  if (type == GX_PERSPECTIVE) {
    p[2] = m[0][2];
    p[4] = m[1][2];
  } else {
    p[2] = m[0][3];
    p[4] = m[1][3];
  }
  GXSetProjectionv(p);
}

void GXSetProjectionv(const float p[7]) {
  std::memcpy(TheShadow().proj, p, sizeof(float) * 7);
  // The type travels as an integer, the other six values as raw float bits. The shadow keeps all
  // seven as floats, the form GXGetProjectionv returns.
  EmitReg(Reg::Projection, {uint32_t(p[0]), F2U(p[1]), F2U(p[2]), F2U(p[3]), F2U(p[4]), F2U(p[5]),
                            F2U(p[6])});
}

void GXGetProjectionv(float p[7]) { std::memcpy(p, TheShadow().proj, sizeof(float) * 7); }

void GXSetViewportJitter(float left, float top, float wd, float ht, float nearz, float farz,
                         uint32_t field) {
  // The field goes into the command but not into the shadow, so GXGetViewportv cannot report it.
  const float v[6] = {left, top, wd, ht, nearz, farz};
  std::memcpy(TheShadow().viewport, v, sizeof v);
  EmitReg(Reg::Viewport, {F2U(left), F2U(top), F2U(wd), F2U(ht), F2U(nearz), F2U(farz), field});
}

void GXSetViewport(float left, float top, float wd, float ht, float nearz, float farz) {
  GXSetViewportJitter(left, top, wd, ht, nearz, farz, 1);
}

void GXGetViewportv(float v[6]) { std::memcpy(v, TheShadow().viewport, sizeof(float) * 6); }

void GXSetZScaleOffset(float scale, float offset) {
  EmitReg(Reg::ZScaleOffset, {F2U(scale), F2U(offset)});
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t wd, uint32_t ht) {
  uint32_t* s = TheShadow().scissor;
  s[0] = left; s[1] = top; s[2] = wd; s[3] = ht;
  EmitReg(Reg::Scissor, {left, top, wd, ht});
}

void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* wd, uint32_t* ht) {
  const uint32_t* s = TheShadow().scissor;
  *left = s[0]; *top = s[1]; *wd = s[2]; *ht = s[3];
}

// Negative offsets are sent in two's complement: -2 goes out as 0xFFFFFFFE.
void GXSetScissorBoxOffset(int32_t x, int32_t y) { EmitReg(Reg::ScissorOffset, {uint32_t(x), uint32_t(y)}); }
void GXSetClipMode(GXClipMode mode) { EmitReg(Reg::ClipMode, {uint32_t(mode)}); }

void GXSetCullMode(GXCullMode mode) {
  TheShadow().cullMode = mode;
  EmitReg(Reg::CullMode, {uint32_t(mode)});
}

void GXGetCullMode(GXCullMode* mode) { *mode = GXCullMode(TheShadow().cullMode); }
void GXSetCoPlanar(GXBool enable) { EmitReg(Reg::CoPlanar, {enable}); }
void GXSetLineWidth(uint8_t width, GXTexOffset) { EmitReg(Reg::LineWidth, {width}); }
void GXSetPointSize(uint8_t size, GXTexOffset) { EmitReg(Reg::PointSize, {size}); }
// Has no effect; the texture offset arguments of GXSetLineWidth and GXSetPointSize are ignored as
// well.
void GXEnableTexOffsets(GXTexCoordID, GXBool, GXBool) {}

// ---- lights --------------------------------------------------------------------

void GXInitLightColor(GXLightObj* lt, GXColor c) {
  // Red ends up in the top byte: r 255, g 128, b 0, a 64 gives 0xFF800040.
  lt->data[kLightColor] = uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

void GXInitLightPos(GXLightObj* lt, float x, float y, float z) {
  *LightF(lt, kLightPosX) = x; *LightF(lt, kLightPosY) = y; *LightF(lt, kLightPosZ) = z;
}

// The direction the light shines in (a spot light's axis).
void GXInitLightDir(GXLightObj* lt, float nx, float ny, float nz) {
  *LightF(lt, kLightDirX) = nx; *LightF(lt, kLightDirY) = ny; *LightF(lt, kLightDirZ) = nz;
}

// Overwrites both position and direction of the light, so an earlier GXInitLightPos or
// GXInitLightDir is lost. The input should have unit length, because the half-angle is built by
// adding the viewer axis to it unscaled. Direction (0, 0, -1) gives the sum (0, 0, 2), hence the
// half-angle (0, 0, 1) and a position at z = 1e18.
void GXInitSpecularDir(GXLightObj* lt, float nx, float ny, float nz) {
  // A specular light sits infinitely far against its direction; the direction
  // words hold the half-angle vector with the viewer along +z.
  float hx = -nx, hy = -ny, hz = -nz + 1.0f;
  const float len = std::sqrt(hx * hx + hy * hy + hz * hz);
  // A light shining along +z gives a zero sum; the test keeps the zero vector instead of dividing
  // by zero.
  if (len > 0.0f) { hx /= len; hy /= len; hz /= len; }
  GXInitLightPos(lt, -nx * 1e18f, -ny * 1e18f, -nz * 1e18f);
  GXInitLightDir(lt, hx, hy, hz);
}

void GXInitLightAttnA(GXLightObj* lt, float a0, float a1, float a2) {
  *LightF(lt, kLightA0) = a0; *LightF(lt, kLightA1) = a1; *LightF(lt, kLightA2) = a2;
}

void GXInitLightAttnK(GXLightObj* lt, float k0, float k1, float k2) {
  *LightF(lt, kLightK0) = k0; *LightF(lt, kLightK1) = k1; *LightF(lt, kLightK2) = k2;
}

void GXInitLightAttn(GXLightObj* lt, float a0, float a1, float a2, float k0, float k1, float k2) {
  GXInitLightAttnA(lt, a0, a1, a2);
  GXInitLightAttnK(lt, k0, k1, k2);
}

// Picks coefficients for a0 + a1*c + a2*c*c, where c is the cosine of the angle from the spot's
// axis and cr the cosine at the cutoff. It replaces the angle terms only; the distance terms stay.
void GXInitLightSpot(GXLightObj* lt, float cutoff, GXSpotFn fn) {
  // An angle outside the range above 0 up to 90 degrees becomes GX_SP_OFF, which keeps the
  // constant factor 1. At 0 degrees the divisors below would be zero.
  if (cutoff <= 0.0f || cutoff > 90.0f) fn = GX_SP_OFF;
  const float cr = std::cos(cutoff * 3.14159265f / 180.0f);
  float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
  const float d = (1.0f - cr) * (1.0f - cr);
  switch (fn) {
    // A steep ramp, 1000 * (c - cr), that changes sign at the cutoff, so the edge is nearly hard.
    case GX_SP_FLAT: a0 = -1000.0f * cr; a1 = 1000.0f; a2 = 0.0f; break;
    // Linear in c, from 0 at the cutoff to 1 on the axis. With 60 degrees cr is 0.5, so a0 = -1
    // and a1 = 2.
    case GX_SP_COS: a0 = -cr / (1.0f - cr); a1 = 1.0f / (1.0f - cr); a2 = 0.0f; break;
    case GX_SP_COS2: a0 = 0.0f; a1 = -cr / (1.0f - cr); a2 = 1.0f / (1.0f - cr); break;
    // With cr = 0.5, d is 0.25 and the coefficients are -3, 8, -4: 0 at the cutoff, 1 on the axis
    // and level there.
    case GX_SP_SHARP: a0 = cr * (cr - 2.0f) / d; a1 = 2.0f / d; a2 = -1.0f / d; break;
    // Zero both on the axis and at the cutoff, with a peak of 1 midway in cosine: cr = 0.5 gives
    // -8, 24, -16, which is 1 at c = 0.75.
    case GX_SP_RING1: a0 = -4.0f * cr / d; a1 = 4.0f * (1.0f + cr) / d; a2 = -4.0f / d; break;
    case GX_SP_RING2: a0 = 1.0f - 2.0f * cr * cr / d; a1 = 4.0f * cr / d; a2 = -2.0f / d; break;
    default: break;
  }
  GXInitLightAttnA(lt, a0, a1, a2);
}

// Solves for the factors of 1 / (k0 + k1*d + k2*d*d) so that the brightness at refDist equals
// refBright. For distance 10 and brightness 0.5, gentle gives k1 = 0.1, steep gives k2 = 0.01, and
// medium gives 0.05 and 0.005; in each case the divisor at 10 is 2.
void GXInitLightDistAttn(GXLightObj* lt, float refDist, float refBright, GXDistAttnFn fn) {
  // A negative distance, or a brightness not strictly between 0 and 1, switches attenuation off:
  // the factors become 1, 0, 0.
  if (refDist < 0.0f || refBright <= 0.0f || refBright >= 1.0f) fn = GX_DA_OFF;
  float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
  switch (fn) {
    case GX_DA_GENTLE: k1 = (1.0f - refBright) / (refBright * refDist); break;
    case GX_DA_MEDIUM:
      k1 = 0.5f * (1.0f - refBright) / (refBright * refDist);
      k2 = 0.5f * (1.0f - refBright) / (refBright * refDist * refDist);
      break;
    case GX_DA_STEEP: k2 = (1.0f - refBright) / (refBright * refDist * refDist); break;
    default: break;
  }
  GXInitLightAttnK(lt, k0, k1, k2);
}

void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
  // The id is a bit mask, and the lowest set bit among the first eight picks the slot: 0x04 gives
  // index 2, 32 words into light memory. With none of those bits set nothing is loaded.
  uint32_t index = 0;
  while (index < 8 && !(uint32_t(light) & (1u << index))) ++index;
  if (index == 8) return;
  // Copies 16 words of the object into the stream, so changing the light afterwards needs another
  // load.
  EmitLoadXF(kXFLightMem + index * 16, lt->data, 16);
}

void GXSetNumChans(uint8_t n) { EmitReg(Reg::NumChans, {n}); }

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc,
                   uint32_t lightMask, GXDiffuseFn diffFn, GXAttnFn attnFn) {
  // The mask is cut to its low eight bits, one for each light slot.
  EmitReg(Reg::ChanCtrl, {uint32_t(chan), enable, uint32_t(ambSrc), uint32_t(matSrc), lightMask & 0xFF,
                          uint32_t(diffFn), uint32_t(attnFn)});
}

static uint32_t PackColor(GXColor c) {
  return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

void GXSetChanAmbColor(GXChannelID chan, GXColor c) { EmitReg(Reg::ChanAmbColor, {uint32_t(chan), PackColor(c)}); }
void GXSetChanMatColor(GXChannelID chan, GXColor c) { EmitReg(Reg::ChanMatColor, {uint32_t(chan), PackColor(c)}); }

void GXSetNumTexGens(uint8_t n) { EmitReg(Reg::NumTexGens, {n}); }

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc src, uint32_t mtx,
                       GXBool normalize, uint32_t postMtx) {
  // mtx and postMtx are matrix ids as used by GXLoadTexMtxImm, not memory addresses.
  EmitReg(Reg::TexCoordGen, {uint32_t(coord), uint32_t(type), uint32_t(src), mtx, normalize, postMtx});
}
