/*
 * Turns loaded vertices into clip-space positions, two channel colours and texture coordinates.
 * PlanTransform first settles what does not depend on the single vertex: the position matrix by
 * columns when vertices carry no matrix index, the projection terms, and which colour bytes are
 * copied, constant or lit. TransformVertex then works from that plan and the same TransformState,
 * so a plan must be made again once the state behind it changes. Within a vertex, lighting needs
 * the eye-space position and a texture generator may read a finished colour, which fixes the order
 * of the steps.
 */
#include "sdk/gx/transform.h"

#include <cmath>
#include <cstring>

#include "sdk/gx/commands.h"
#include "sdk/gx/memory.h"

namespace sdk::gx {
namespace {

using Vec4 = float __attribute__((vector_size(16)));

inline Vec4 Splat(float x) { return Vec4{x, x, x, x}; }

// The three rows of a 3x4 matrix side by side, by columns: lane r of the
// product is row r times v with the operations of the row-by-row loop, in its
// order.
inline void ToColumns(const float* m, float cols[4][4]) {
  for (int j = 0; j < 4; ++j) {
    cols[j][0] = m[j];
    cols[j][1] = m[4 + j];
    cols[j][2] = m[8 + j];
    cols[j][3] = 0.0f;
  }
}

inline Vec4 Column(const float cols[4][4], int j) {
  Vec4 c;
  std::memcpy(&c, cols[j], sizeof c);
  return c;
}

inline Vec4 Mul(const float cols[4][4], const float v[4]) {
  return Column(cols, 0) * Splat(v[0]) + Column(cols, 1) * Splat(v[1]) + Column(cols, 2) * Splat(v[2]) +
         Column(cols, 3) * Splat(v[3]);
}

// Transposes the matrix on each call, then stores only the first `rows` lanes of the product: with
// 2, out[2] keeps its old value and the caller has to set it.
inline void MulRow3x4(const float* m, const float v[4], float* out, int rows) {
  float cols[4][4];
  ToColumns(m, cols);
  const Vec4 r = Mul(cols, v);
  for (int k = 0; k < rows; ++k) out[k] = r[k];
}

// Matrix memory holds 64 rows of four words; a matrix starting near the end wraps.
inline const float* PosRow(const TransformState& xf, uint32_t id) {
  // An id counts rows of four floats, and 61 is the last row with two more after it: ids 62 and up
  // also read rows 61 to 63, floats 244 to 255.
  return xf.posMem + (id > 61 ? 61 : id) * 4;
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// One lit channel component set: colour (3 components) or alpha (1).
void LightChannel(const TransformState& xf, const ChanCtrl& ctrl, int chanIndex, bool alpha,
                  const float eye[3], const float nrm[3], const uint8_t vtxColor[4], float* out) {
  // Material and output are in 0..255 while the light sum runs in 0..1. first and count confine a
  // call to its own components, so one channel's colour and alpha can be lit under different
  // controls.
  const uint8_t* matSrc = ctrl.matSrc == GX_SRC_VTX ? vtxColor : xf.mat[chanIndex];
  const int first = alpha ? 3 : 0;
  const int count = alpha ? 1 : 3;
  if (!ctrl.enable) {
    for (int c = 0; c < count; ++c) out[first + c] = matSrc[first + c];
    return;
  }
  const uint8_t* ambSrc = ctrl.ambSrc == GX_SRC_VTX ? vtxColor : xf.amb[chanIndex];
  float lit[4];
  for (int c = 0; c < count; ++c) lit[first + c] = ambSrc[first + c] / 255.0f;
  for (int i = 0; i < 8; ++i) {
    if (!(ctrl.lightMask & (1u << i))) continue;
    const uint32_t* lw = xf.lightMem + i * 16;
    const float lpos[3] = {BitsToFloat(lw[kLightPosX]), BitsToFloat(lw[kLightPosY]),
                           BitsToFloat(lw[kLightPosZ])};
    const float ldir[3] = {BitsToFloat(lw[kLightDirX]), BitsToFloat(lw[kLightDirY]),
                           BitsToFloat(lw[kLightDirZ])};
    float l[3] = {lpos[0] - eye[0], lpos[1] - eye[1], lpos[2] - eye[2]};
    float atten = 1.0f;
    float diffuse = 1.0f;
    if (ctrl.attnFn == GX_AF_SPEC) {
      // Specular lights are directional: the position holds the light's direction.
      const float len = std::sqrt(Dot3(lpos, lpos));
      if (len > 0.0f) for (int k = 0; k < 3; ++k) l[k] = lpos[k] / len;
      const float nl = Dot3(nrm, l);
      // A surface turned away from the light gets nothing from it, whatever the polynomials below
      // would give.
      if (nl <= 0.0f) {
        atten = 0.0f;
      } else {
        const float c = std::fmax(0.0f, Dot3(nrm, ldir));
        const float a = BitsToFloat(lw[kLightA0]) + BitsToFloat(lw[kLightA1]) * c +
                        BitsToFloat(lw[kLightA2]) * c * c;
        const float d = BitsToFloat(lw[kLightK0]) + BitsToFloat(lw[kLightK1]) * c +
                        BitsToFloat(lw[kLightK2]) * c * c;
        // A denominator of zero or less gives no light instead of a division by zero or a flipped
        // sign; a = 0.5 with d = 2 gives 0.25.
        atten = d > 0.0f ? std::fmax(0.0f, a) / d : 0.0f;
      }
    } else {
      const float dist2 = Dot3(l, l);
      const float dist = std::sqrt(dist2);
      // A light exactly at the vertex leaves l at zero, so both diffuse functions below then give
      // 0.
      if (dist > 0.0f) for (float& c : l) c /= dist;
      if (ctrl.attnFn == GX_AF_SPOT) {
        // l runs from the vertex to the light, so the minus makes c positive when the light's
        // direction points towards the vertex. The denominator below goes by distance, where the
        // specular one goes by c.
        const float c = -Dot3(l, ldir);
        const float a = BitsToFloat(lw[kLightA0]) + BitsToFloat(lw[kLightA1]) * c +
                        BitsToFloat(lw[kLightA2]) * c * c;
        const float d = BitsToFloat(lw[kLightK0]) + BitsToFloat(lw[kLightK1]) * dist +
                        BitsToFloat(lw[kLightK2]) * dist2;
        atten = d > 0.0f ? std::fmax(0.0f, a) / d : 0.0f;
      }
    }
    // The signed form lets a light behind the surface subtract from the sum; with neither function
    // chosen, diffuse stays 1.
    if (ctrl.diffFn == GX_DF_SIGN) diffuse = Dot3(nrm, l);
    else if (ctrl.diffFn == GX_DF_CLAMP) diffuse = std::fmax(0.0f, Dot3(nrm, l));
    const uint32_t col = lw[kLightColor];
    const float lc[4] = {float(col >> 24), float((col >> 16) & 255), float((col >> 8) & 255),
                         float(col & 255)};
    // The division brings the light's colour bytes to the 0..1 scale of lit: a component of 255
    // with diffuse 0.5 and atten 1 adds 0.5.
    const float k = diffuse * atten / 255.0f;
    for (int c = 0; c < count; ++c) lit[first + c] += lc[first + c] * k;
  }
  for (int c = 0; c < count; ++c) {
    float v = lit[first + c];
    // Clamped only after the last light, so a negative contribution can still offset a sum above
    // 1. A material byte of 200 under 0.5 comes out as 100.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    out[first + c] = float(matSrc[first + c]) * v;
  }
}

// Both channels' colours from bytes laid out as RawVertex::color: a byte comes
// from the vertex where fromVertex has it set, else from constant.
inline void UnlitChannels(const uint8_t vertex[2][4], uint64_t fromVertex, uint64_t constant,
                          float out[2][4]) {
  uint64_t bits;
  std::memcpy(&bits, vertex, 8);
  // The OR needs constant to be zero wherever fromVertex is set; PlanTransform fills one or the
  // other for a byte. Vertex and masks are copied from the same byte layout, so the host's byte
  // order does not matter.
  bits = (bits & fromVertex) | constant;
  uint8_t b[2][4];
  std::memcpy(b, &bits, 8);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4; ++k) out[c][k] = b[c][k];
}

// The lit channel components, by the lights, with the normal in eye space.
[[gnu::noinline]] void LitChannels(const TransformState& xf, const TransformPlan& plan, uint32_t pid,
                                   const float eye[3], const RawVertex& in, ClipVertex* out) {
  float nrm[3] = {0.0f, 0.0f, 1.0f};
  if (plan.normal) {
    // The position matrix id also picks the normal matrix, counted in rows of three floats. 29 is
    // the last start whose nine floats end at index 95, and higher ids use it too.
    const uint32_t nid = pid > 29 ? 29 : pid;
    const float* n = xf.nrmMem + nid * 3;
    for (int r = 0; r < 3; ++r)
      nrm[r] = n[r * 3] * in.nrm[0] + n[r * 3 + 1] * in.nrm[1] + n[r * 3 + 2] * in.nrm[2];
  }
  for (uint32_t c = 0; c < 2; ++c) {
    // Bits 0 and 1 of lit are channel 0's colour and alpha, bits 2 and 3 channel 1's, while
    // xf.chan holds both colour controls before both alpha ones.
    if (plan.lit & (1u << (c * 2)))
      LightChannel(xf, xf.chan[c], int(c), false, eye, nrm, in.color[c], out->color[c]);
    if (plan.lit & (2u << (c * 2)))
      LightChannel(xf, xf.chan[c + 2], int(c), true, eye, nrm, in.color[c], out->color[c]);
  }
}

// The texture coordinates, by the coordinate generators in use.
[[gnu::noinline]] void TexCoords(const TransformState& xf, const RawVertex& in, ClipVertex* out) {
  for (uint32_t i = 0; i < xf.numTexGens && i < 8; ++i) {
    const TexGen& g = xf.texGen[i];
    // A source of two components keeps the third at 1, and the fourth stays 1 for all of them, so
    // the matrix's last column acts as a translation.
    float src[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (g.src == GX_TG_POS) {
      src[0] = in.pos[0]; src[1] = in.pos[1]; src[2] = in.pos[2];
    } else if (g.src == GX_TG_NRM) {
      src[0] = in.nrm[0]; src[1] = in.nrm[1]; src[2] = in.nrm[2];
    } else if (g.src == GX_TG_BINRM) {
      src[0] = in.bin[0]; src[1] = in.bin[1]; src[2] = in.bin[2];
    } else if (g.src == GX_TG_TANGENT) {
      src[0] = in.tan[0]; src[1] = in.tan[1]; src[2] = in.tan[2];
    } else if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7) {
      src[0] = in.tex[g.src - GX_TG_TEX0][0]; src[1] = in.tex[g.src - GX_TG_TEX0][1];
    } else if (g.src >= GX_TG_TEXCOORD0 && g.src <= GX_TG_TEXCOORD6) {
      // A generated coordinate as source reads the vertex coordinate of that number.
      src[0] = in.tex[g.src - GX_TG_TEXCOORD0][0]; src[1] = in.tex[g.src - GX_TG_TEXCOORD0][1];
    } else if (g.src == GX_TG_COLOR0 || g.src == GX_TG_COLOR1) {
      // Reads the colour already written to this vertex, so the channels have to be finished
      // before this runs.
      const float* col = out->color[g.src - GX_TG_COLOR0];
      src[0] = col[0] / 255.0f; src[1] = col[1] / 255.0f;
    }
    float* t = out->tex[i];
    if (g.type == GX_TG_MTX3x4 || g.type == GX_TG_MTX2x4) {
      // 0xFF in the vertex means it carries no matrix index of its own; the generator's matrix is
      // used then.
      const uint32_t mid = in.texMtx[i] != 0xFF ? in.texMtx[i] : g.mtx;
      const float* m = PosRow(xf, mid);
      MulRow3x4(m, src, t, g.type == GX_TG_MTX3x4 ? 3 : 2);
      if (g.type == GX_TG_MTX2x4) t[2] = 1.0f;
    } else {
      // Bump and colour-driven coordinates pass their source through.
      t[0] = src[0]; t[1] = src[1]; t[2] = 1.0f;
    }
    if (g.normalize) {
      const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      if (len > 0.0f) for (int k = 0; k < 3; ++k) t[k] /= len;
    }
    if (g.postMtx != GX_PTIDENTITY && g.postMtx >= GX_PTTEXMTX0) {
      const uint32_t row = (g.postMtx - GX_PTTEXMTX0) > 61 ? 61 : (g.postMtx - GX_PTTEXMTX0);
      // The post matrix works on the coordinate after any normalisation, with a fourth component
      // of 1 to bring in its translation.
      const float v[4] = {t[0], t[1], t[2], 1.0f};
      MulRow3x4(xf.postMem + row * 4, v, t, 3);
    }
  }
}

}  // namespace

void PlanTransform(const TransformState& xf, const VertexLoader& loader, TransformPlan* plan) {
  // A null posRow tells TransformVertex to look up and transpose a matrix for each vertex.
  plan->posRow = loader.HasPosMtx() ? nullptr : PosRow(xf, xf.posMtx);
  if (plan->posRow != nullptr) {
    ToColumns(plan->posRow, plan->posColumns);
  }
  plan->perspective = xf.projType == GX_PERSPECTIVE;
  const float* p = xf.proj;
  // Lanes 0 and 1 give x and y as scale * eye + offset, the offset being multiplied by eye z in
  // perspective. Lane 2 serves only the other projection, since TransformVertex recomputes z for
  // perspective.
  const float scale[4] = {p[0], p[2], p[4], 0.0f};
  const float offset[4] = {p[1], p[3], plan->perspective ? 0.0f : p[5], 0.0f};
  std::memcpy(plan->projScale, scale, sizeof scale);
  std::memcpy(plan->projOffset, offset, sizeof offset);
  plan->normal = false;
  plan->lit = 0;
  uint8_t fromVertex[2][4] = {}, constant[2][4] = {};
  for (uint32_t c = 0; c < 2; ++c) {
    for (int alpha = 0; alpha < 2; ++alpha) {
      const ChanCtrl& ctrl = xf.chan[c + 2 * alpha];
      const int first = alpha ? 3 : 0, count = alpha ? 1 : 3;
      // Both masks stay zero here, so UnlitChannels gives 0 for every component of an unused
      // channel.
      if (c >= xf.numChans) continue;  // stays zero
      if (ctrl.enable) {
        plan->lit |= uint8_t(1u << (c * 2 + alpha));
        // Only lights need the normal; texture generation reads the loaded one.
        if (ctrl.lightMask != 0 && loader.HasNormal()) plan->normal = true;
        continue;
      }
      for (int k = first; k < first + count; ++k) {
        if (ctrl.matSrc == GX_SRC_VTX) fromVertex[c][k] = 0xFF;
        else constant[c][k] = xf.mat[c][k];
      }
    }
  }
  std::memcpy(&plan->vertexColors, fromVertex, 8);
  std::memcpy(&plan->constantColors, constant, 8);
}

void TransformVertex(const TransformState& xf, const TransformPlan& plan, const RawVertex& in,
                     ClipVertex* out) {
  // Kept beside the matrix itself because LitChannels picks the normal matrix by the same id.
  uint32_t pid = xf.posMtx;
  float cols[4][4];
  const float(*m)[4] = plan.posColumns;
  if (plan.posRow == nullptr) {
    pid = in.posMtx != 0xFF ? in.posMtx : xf.posMtx;
    ToColumns(PosRow(xf, pid), cols);
    m = cols;
  }
  const float pos4[4] = {in.pos[0], in.pos[1], in.pos[2], 1.0f};
  const Vec4 e = Mul(m, pos4);
  const float eye[3] = {e[0], e[1], e[2]};

  // Lanes 0 and 1 of the projection side by side; lanes 2 and 3 differ in form.
  const float* p = xf.proj;
  Vec4 scale, offset;
  std::memcpy(&scale, plan.projScale, sizeof scale);
  std::memcpy(&offset, plan.projOffset, sizeof offset);
  Vec4 clip;
  if (plan.perspective) {
    // This form is right for x and y alone; z and w are replaced below, w being minus eye z, so a
    // point at eye z -5 gets w 5.
    clip = scale * e + offset * Splat(eye[2]);
    clip[2] = p[4] * eye[2] + p[5];
    clip[3] = -eye[2];
  } else {
    clip = scale * e + offset;
    clip[3] = 1.0f;
  }
  std::memcpy(out->clip, &clip, sizeof out->clip);

  // Unlit channel components are the vertex colour or a register (zero for a
  // channel not in use); the lit ones are overwritten after.
  UnlitChannels(in.color, plan.vertexColors, plan.constantColors, out->color);
  if (plan.lit) LitChannels(xf, plan, pid, eye, in, out);

  if (xf.numTexGens != 0) TexCoords(xf, in, out);
}

}  // namespace sdk::gx
