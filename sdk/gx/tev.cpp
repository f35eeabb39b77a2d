#include "sdk/gx/tev.h"

#include <cmath>

#include "sdk/gx/texture_sampler.h"

namespace sdk::gx {
namespace {

constexpr int32_t kKonstFraction[8] = {255, 223, 191, 159, 128, 96, 64, 32};

inline int32_t Clamp11(int32_t v) { return v < -1024 ? -1024 : (v > 1023 ? 1023 : v); }
inline int32_t Clamp8(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline void Konst(const PixelState& st, uint32_t sel, bool alphaSel, int32_t out[4]) {
  if (sel < 8) {
    out[0] = out[1] = out[2] = out[3] = kKonstFraction[sel];
    return;
  }
  if (!alphaSel && sel >= 0x0C && sel <= 0x0F) {
    const uint8_t* k = st.konst[sel - 0x0C];
    out[0] = k[0]; out[1] = k[1]; out[2] = k[2]; out[3] = k[3];
    return;
  }
  if (sel >= 0x10 && sel <= 0x1F) {
    const uint32_t comp = (sel - 0x10) >> 2, reg = (sel - 0x10) & 3;
    out[0] = out[1] = out[2] = out[3] = st.konst[reg][comp];
    return;
  }
  out[0] = out[1] = out[2] = out[3] = 0;
}

inline uint32_t IndWrap(uint32_t w) {
  static constexpr uint32_t kSize[7] = {0, 256, 128, 64, 32, 16, 0};
  return kSize[w > 6 ? 0 : w];
}

// Comparison modes read 8, 16 or 24 bits of red, green and blue.
inline bool Compare(uint32_t op, const int32_t* a, const int32_t* b, int channel) {
  auto pack = [](const int32_t* v, int n) {
    uint32_t r = 0;
    for (int i = n - 1; i >= 0; --i) r = r << 8 | uint32_t(v[i] & 255);
    return r;
  };
  switch (op) {
    case GX_TEV_COMP_R8_GT: return (a[0] & 255) > (b[0] & 255);
    case GX_TEV_COMP_R8_EQ: return (a[0] & 255) == (b[0] & 255);
    case GX_TEV_COMP_GR16_GT: return pack(a, 2) > pack(b, 2);
    case GX_TEV_COMP_GR16_EQ: return pack(a, 2) == pack(b, 2);
    case GX_TEV_COMP_BGR24_GT: return pack(a, 3) > pack(b, 3);
    case GX_TEV_COMP_BGR24_EQ: return pack(a, 3) == pack(b, 3);
    case GX_TEV_COMP_RGB8_GT: return (a[channel] & 255) > (b[channel] & 255);
    default: return (a[channel] & 255) == (b[channel] & 255);
  }
}

}  // namespace

int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op, uint32_t bias,
                   uint32_t scale, bool clamp) {
  a &= 255; b &= 255; c &= 255;
  const int32_t cw = c + (c >> 7);  // 255 weighs as 256, so c = 255 passes b exactly
  int32_t lerp = a * (256 - cw) + b * cw;  // 8.8 fixed point
  if (op == GX_TEV_SUB) lerp = -lerp;
  int32_t acc = (d << 8) + lerp;
  if (bias == GX_TB_ADDHALF) acc += 128 << 8;
  else if (bias == GX_TB_SUBHALF) acc -= 128 << 8;
  int32_t r;
  switch (scale) {
    case GX_CS_SCALE_2: r = (acc * 2 + 128) >> 8; break;
    case GX_CS_SCALE_4: r = (acc * 4 + 128) >> 8; break;
    case GX_CS_DIVIDE_2: r = (acc + 256) >> 9; break;
    default: r = (acc + 128) >> 8; break;
  }
  return clamp ? Clamp8(r) : Clamp11(r);
}

void RunTev(const PixelState& st, const TevInputs& in, uint8_t out[4]) {
  int32_t reg[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) reg[r][c] = st.reg[r][c];
  float prevS = 0.0f, prevT = 0.0f;  // texel coordinate of the previous stage (indirect add)
  const uint32_t n = st.numTevStages < 1 ? 1 : (st.numTevStages > 16 ? 16 : st.numTevStages);
  static constexpr int32_t kZero[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const TevStage& sg = st.stage[i];
    // Rasterised colour.
    int32_t ras[4];
    {
      const int32_t* src = kZero;
      switch (sg.chan) {
        case GX_COLOR0: case GX_ALPHA0: case GX_COLOR0A0: src = in.ras[0]; break;
        case GX_COLOR1: case GX_ALPHA1: case GX_COLOR1A1: src = in.ras[1]; break;
        default: break;
      }
      const uint8_t* sw = st.swap[sg.rasSwap & 3];
      for (int c = 0; c < 4; ++c) ras[c] = src[sw[c]];
    }
    // Texture.
    int32_t tex[4] = {255, 255, 255, 255};
    const bool hasCoord = sg.texCoord < 8;
    const bool indirect = sg.indMtx != GX_ITM_OFF || sg.indWrapS != GX_ITW_OFF ||
                          sg.indWrapT != GX_ITW_OFF || sg.indAddPrev || sg.indBias != GX_ITB_NONE;
    if (hasCoord || indirect) {
      const uint32_t map = sg.texMap < 8 ? sg.texMap : 8;
      const DecodedTexture* dt = map < 8 ? st.tex[map] : nullptr;
      const float w = dt ? float(dt->level[0].width) : 1.0f;
      const float h = dt ? float(dt->level[0].height) : 1.0f;
      const uint32_t tc = hasCoord ? sg.texCoord : 0;
      float S = hasCoord ? in.s[tc] * w : 0.0f;
      float T = hasCoord ? in.t[tc] * h : 0.0f;
      if (indirect) {
        // Indirect lookup: an offset texture read through a 2x3 matrix moves the
        // coordinate, in texels of this stage's texture.
        float off[2] = {0.0f, 0.0f};
        const uint32_t is = sg.indStage & 3;
        if (is < st.numIndStages) {
          const IndOrder& io = st.indOrder[is];
          const DecodedTexture* it = io.map < 8 ? st.tex[io.map] : nullptr;
          if (it != nullptr && io.coord < 8) {
            const float iw = float(it->level[0].width), ih = float(it->level[0].height);
            const float cs = (dt ? w : iw), ct = (dt ? h : ih);
            const float xs = in.s[io.coord] * cs / float(1u << io.scaleS);
            const float xt = in.t[io.coord] * ct / float(1u << io.scaleT);
            uint8_t texel[4];
            FetchTexel(*it, st.map[io.map], int32_t(std::floor(xs)), int32_t(std::floor(xt)), texel);
            static constexpr uint32_t kMask[4] = {255, 31, 15, 7};
            const uint32_t mask = kMask[sg.indFormat & 3];
            int32_t v[3] = {int32_t(texel[3] & mask), int32_t(texel[2] & mask),
                            int32_t(texel[1] & mask)};
            const int32_t biasValue = (sg.indFormat & 3) == GX_ITF_8 ? -128 : 1;
            if (sg.indBias & 1) v[0] += biasValue;
            if (sg.indBias & 2) v[1] += biasValue;
            if (sg.indBias & 4) v[2] += biasValue;
            if (sg.indMtx >= GX_ITM_0 && sg.indMtx <= GX_ITM_2) {
              const IndMatrix& m = st.indMtx[sg.indMtx - GX_ITM_0];
              const float k = std::ldexp(1.0f, m.scaleExp);
              for (int r = 0; r < 2; ++r)
                off[r] = (m.m[r][0] * float(v[0]) + m.m[r][1] * float(v[1]) +
                          m.m[r][2] * float(v[2])) * k;
            }
          }
        }
        const uint32_t ws = IndWrap(sg.indWrapS), wt = IndWrap(sg.indWrapT);
        if (sg.indWrapS == GX_ITW_0) S = 0.0f;
        else if (ws) S = S - std::floor(S / float(ws)) * float(ws);
        if (sg.indWrapT == GX_ITW_0) T = 0.0f;
        else if (wt) T = T - std::floor(T / float(wt)) * float(wt);
        S += off[0];
        T += off[1];
        if (sg.indAddPrev) {
          S += prevS;
          T += prevT;
        }
      }
      prevS = S;
      prevT = T;
      if (dt != nullptr && sg.texEnabled) {
        const TexObjState& obj = st.map[map];
        float lod = 0.0f;
        bool minify = false;
        if (hasCoord && (obj.minFilter != obj.magFilter || dt->numLevels > 1)) {
          const float dx = in.dsdx[tc] * w, dy = in.dtdx[tc] * h;
          const float ex = in.dsdy[tc] * w, ey = in.dtdy[tc] * h;
          const float rho2 = std::fmax(dx * dx + dy * dy, ex * ex + ey * ey);
          lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -16.0f;
          lod += obj.lodBias;
          minify = lod > 0.0f;
          lod = lod < obj.minLod ? obj.minLod : (lod > obj.maxLod ? obj.maxLod : lod);
        }
        uint8_t texel[4];
        SampleTexture(*dt, obj, S, T, lod, minify, texel);
        const uint8_t* sw = st.swap[sg.texSwap & 3];
        for (int c = 0; c < 4; ++c) tex[c] = texel[sw[c]];
      }
    }
    int32_t kc[4], ka[4];
    Konst(st, sg.kcsel, false, kc);
    Konst(st, sg.kasel, true, ka);

    // Colour unit.
    const int32_t* cv[16] = {reg[0], reg[0], reg[1], reg[1], reg[2], reg[2], reg[3], reg[3],
                             tex, tex, ras, ras, nullptr, nullptr, kc, nullptr};
    int32_t ci[4][3];
    for (int k = 0; k < 4; ++k) {
      const uint32_t arg = sg.colorIn[k] & 15;
      if (arg == GX_CC_ONE) { ci[k][0] = ci[k][1] = ci[k][2] = 255; continue; }
      if (arg == GX_CC_HALF) { ci[k][0] = ci[k][1] = ci[k][2] = 128; continue; }
      if (arg == GX_CC_ZERO) { ci[k][0] = ci[k][1] = ci[k][2] = 0; continue; }
      const int32_t* v = cv[arg];
      if ((arg & 1) && arg < GX_CC_ONE) {
        ci[k][0] = ci[k][1] = ci[k][2] = v[3];
      } else {
        ci[k][0] = v[0]; ci[k][1] = v[1]; ci[k][2] = v[2];
      }
    }
    // Alpha unit.
    const int32_t* av[8] = {reg[0], reg[1], reg[2], reg[3], tex, ras, ka, nullptr};
    int32_t ai[4];
    for (int k = 0; k < 4; ++k) {
      const uint32_t arg = sg.alphaIn[k] & 7;
      ai[k] = arg == GX_CA_ZERO ? 0 : av[arg][3];
    }
    int32_t rc[3], ra;
    if (sg.colorOp >= GX_TEV_COMP_R8_GT) {
      const int32_t a3[3] = {ci[0][0], ci[0][1], ci[0][2]}, b3[3] = {ci[1][0], ci[1][1], ci[1][2]};
      for (int c = 0; c < 3; ++c) {
        const int32_t v = ci[3][c] + (Compare(sg.colorOp, a3, b3, c) ? (ci[2][c] & 255) : 0);
        rc[c] = sg.colorClamp ? Clamp8(v) : Clamp11(v);
      }
    } else {
      for (int c = 0; c < 3; ++c)
        rc[c] = TevCombine(ci[0][c], ci[1][c], ci[2][c], ci[3][c], sg.colorOp, sg.colorBias,
                           sg.colorScale, sg.colorClamp);
    }
    if (sg.alphaOp >= GX_TEV_COMP_R8_GT) {
      bool pass;
      if (sg.alphaOp >= GX_TEV_COMP_A8_GT) {
        const int32_t a1[4] = {0, 0, 0, ai[0]}, b1[4] = {0, 0, 0, ai[1]};
        pass = Compare(sg.alphaOp, a1, b1, 3);
      } else {
        const int32_t a3[3] = {ci[0][0], ci[0][1], ci[0][2]}, b3[3] = {ci[1][0], ci[1][1], ci[1][2]};
        pass = Compare(sg.alphaOp, a3, b3, 0);
      }
      const int32_t v = ai[3] + (pass ? (ai[2] & 255) : 0);
      ra = sg.alphaClamp ? Clamp8(v) : Clamp11(v);
    } else {
      ra = TevCombine(ai[0], ai[1], ai[2], ai[3], sg.alphaOp, sg.alphaBias, sg.alphaScale,
                      sg.alphaClamp);
    }
    int32_t* co = reg[sg.colorOut & 3];
    co[0] = rc[0]; co[1] = rc[1]; co[2] = rc[2];
    reg[sg.alphaOut & 3][3] = ra;
  }
  for (int c = 0; c < 4; ++c) out[c] = uint8_t(Clamp8(reg[0][c]));
}

}  // namespace sdk::gx
