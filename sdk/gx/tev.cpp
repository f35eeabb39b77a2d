/*
 * Runs a chain of up to sixteen colour combiner stages over four signed registers and gives
 * register 0 as the pixel's colour. There are two routes through the same state. RunTev interprets
 * it for a single pixel and handles each kind of stage, while CompileTev flattens it into a
 * TevProgram whose operands are plain slot numbers, run for eight pixels at once through
 * prog->runLanes. The lane route needs its calls in order: CompileTev, then PrepareTevLanes on the
 * scratch, then the lane function, which relies on slots that only the preparation fills. Both
 * routes must agree bit for bit, so a change to the arithmetic in Combine also belongs in RunLanes
 * and in the shortcuts CompileTev picks.
 */
#include "sdk/gx/tev.h"

#include <cmath>
#include <cstring>

#include "sdk/gx/texture_sampler.h"

namespace sdk::gx {
namespace {

// Entry n is (8 - n) eighths of 255, rounded: entry 3 is 159.375, so 159, and entry 4 is 127.5, so
// 128.
constexpr int32_t kKonstFraction[8] = {255, 223, 191, 159, 128, 96, 64, 32};

// The range of a signed 11-bit value, which is what a register may hold between stages when the
// stage does not clamp to 0..255.
inline int32_t Clamp11(int32_t v) { return v < -1024 ? -1024 : (v > 1023 ? 1023 : v); }
inline int32_t Clamp8(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Turns a constant selector into four channels: a fixed fraction, a whole register or one
// component repeated. Whole registers exist for the colour unit only, so the alpha unit gets 0 for
// 0x0C..0x0F, as does either unit for a selector in no range.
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
    // The selector counts registers fastest and components slowest: 0x16 gives 6, so component 1
    // (green) of register 2.
    const uint32_t comp = (sel - 0x10) >> 2, reg = (sel - 0x10) & 3;
    out[0] = out[1] = out[2] = out[3] = st.konst[reg][comp];
    return;
  }
  out[0] = out[1] = out[2] = out[3] = 0;
}

// A result of 0 means that no modulo is applied. The wrap mode that forces the coordinate to zero
// also gives 0 here, so RunTev has to test for it separately.
inline uint32_t IndWrap(uint32_t w) {
  static constexpr uint32_t kSize[7] = {0, 256, 128, 64, 32, 16, 0};
  return kSize[w > 6 ? 0 : w];
}

// Comparison modes read 8, 16 or 24 bits of red, green and blue.
inline bool Compare(uint32_t op, const int32_t* a, const int32_t* b, int channel) {
  // Channel 0 lands in the lowest byte, so the last channel weighs most: red 1 and green 2 pack to
  // 0x0201, and red matters only when the higher channels tie.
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
    // Only the per-channel comparisons look at the channel argument. The alpha unit comes here
    // with channel 3 and its operands placed in that slot.
    case GX_TEV_COMP_RGB8_GT: return (a[channel] & 255) > (b[channel] & 255);
    default: return (a[channel] & 255) == (b[channel] & 255);
  }
}

// 255 weighs as 256 in the lerp, so c = 255 passes b exactly; 8.8 fixed point.
inline int32_t Combine(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op, uint32_t bias,
                       uint32_t scale, bool clamp) {
  // Only a, b and c are cut to their low eight bits, so a register holding -1 reads as 255 there;
  // d keeps its sign and full range.
  a &= 255; b &= 255; c &= 255;
  // Weights up to 127 stay as they are and 128..255 become 129..256, so the two weights still add
  // up to 256.
  const int32_t cw = c + (c >> 7);
  int32_t lerp = a * (256 - cw) + b * cw;
  if (op == GX_TEV_SUB) lerp = -lerp;
  int32_t acc = (d << 8) + lerp;
  if (bias == GX_TB_ADDHALF) acc += 128 << 8;
  else if (bias == GX_TB_SUBHALF) acc -= 128 << 8;
  int32_t r;
  // Scaling happens before the rounding shift, so no precision is lost first. With a = d = 0, b =
  // 200, c = 128 and no bias, acc is 200 * 129 = 25800: unscaled gives 101, doubled 202 and halved
  // 50.
  switch (scale) {
    case GX_CS_SCALE_2: r = (acc * 2 + 128) >> 8; break;
    case GX_CS_SCALE_4: r = (acc * 4 + 128) >> 8; break;
    case GX_CS_DIVIDE_2: r = (acc + 256) >> 9; break;
    default: r = (acc + 128) >> 8; break;
  }
  return clamp ? Clamp8(r) : Clamp11(r);
}

// Level of detail from the coordinate's derivatives in texels of a w x h level
// 0, with the object's bias and clamps; minify tells the filter to use.
inline float LevelOfDetail(float dsdx, float dtdx, float dsdy, float dtdy, float w, float h,
                           const TexObjState& obj, bool* minify) {
  // The derivatives are for normalised coordinates, so they are multiplied by the level 0 size to
  // count texels per pixel.
  const float dx = dsdx * w, dy = dtdx * h;
  const float ex = dsdy * w, ey = dtdy * h;
  const float rho2 = std::fmax(dx * dx + dy * dy, ex * ex + ey * ey);
  // Halving the logarithm of the squared length saves the square root: 4 texels per pixel gives
  // rho2 = 16 and a level of 2. A zero derivative would give minus infinity, so it is replaced by
  // -16.
  float lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -16.0f;
  // The bias counts towards the choice between minifying and magnifying, but the clamps below do
  // not: a minLod of 1 does not turn a magnified pixel into a minified one.
  lod += obj.lodBias;
  *minify = lod > 0.0f;
  return lod < obj.minLod ? obj.minLod : (lod > obj.maxLod ? obj.maxLod : lod);
}

// One setting away from its default is enough. Even with the matrix off, a wrap or the previous
// stage's coordinate still changes where the texture is read.
inline bool IsIndirect(const TevStage& sg) {
  return sg.indMtx != GX_ITM_OFF || sg.indWrapS != GX_ITW_OFF || sg.indWrapT != GX_ITW_OFF ||
         sg.indAddPrev || sg.indBias != GX_ITB_NONE;
}

}  // namespace

// Gives callers outside this unnamed namespace the same arithmetic that RunTev uses.
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op, uint32_t bias,
                   uint32_t scale, bool clamp) {
  return Combine(a, b, c, d, op, bias, scale, clamp);
}

// Each stage gathers its rasterised colour, texel and constants, picks four operands for colour
// and four for alpha, combines them and writes the registers that the next stage reads.
void RunTev(const PixelState& st, const TevInputs& in, uint8_t out[4]) {
  // A working copy, so that stage results carry forward without changing the caller's state. The
  // values are signed and may lie outside 0..255 until the end.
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
      // A channel selector that names neither lit colour reads as zero in all four components.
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
    const bool indirect = IsIndirect(sg);
    // An indirect stage gets through even without a coordinate of its own: it starts at 0, 0 and
    // the offset or the previous coordinate supplies the position.
    if (hasCoord || indirect) {
      // Index 8 stands for no texture, which keeps the lookups in st.tex within bounds. The size
      // then counts as 1, so the coordinate passes through unscaled.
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
        // If this indirect stage is not enabled, or its map or coordinate is missing, the offset
        // stays zero, but the wrap and the add below still apply.
        const uint32_t is = sg.indStage & 3;
        if (is < st.numIndStages) {
          const IndOrder& io = st.indOrder[is];
          const DecodedTexture* it = io.map < 8 ? st.tex[io.map] : nullptr;
          if (it != nullptr && io.coord < 8) {
            const float iw = float(it->level[0].width), ih = float(it->level[0].height);
            // The lookup coordinate is scaled by the size of the stage's own texture where it has
            // one, then divided by a power of two: s = 0.5 with width 256 and scaleS = 2 reads
            // column 32.
            const float cs = (dt ? w : iw), ct = (dt ? h : ih);
            const float xs = in.s[io.coord] * cs / float(1u << io.scaleS);
            const float xt = in.t[io.coord] * ct / float(1u << io.scaleT);
            uint8_t texel[4];
            // Flooring, rather than a plain cast, sends -0.5 to texel -1 instead of folding it
            // onto texel 0.
            FetchTexel(*it, st.map[io.map], int32_t(std::floor(xs)), int32_t(std::floor(xt)), texel);
            static constexpr uint32_t kMask[4] = {255, 31, 15, 7};
            const uint32_t mask = kMask[sg.indFormat & 3];
            // The offset vector is taken from alpha, blue and green, in that order; red is not
            // used.
            int32_t v[3] = {int32_t(texel[3] & mask), int32_t(texel[2] & mask),
                            int32_t(texel[1] & mask)};
            // For the 8-bit format, -128 centres 0..255 on zero as -128..127. The narrower formats
            // add 1 instead. Each bit of indBias switches this on for one vector component.
            const int32_t biasValue = (sg.indFormat & 3) == GX_ITF_8 ? -128 : 1;
            if (sg.indBias & 1) v[0] += biasValue;
            if (sg.indBias & 2) v[1] += biasValue;
            if (sg.indBias & 4) v[2] += biasValue;
            if (sg.indMtx >= GX_ITM_0 && sg.indMtx <= GX_ITM_2) {
              const IndMatrix& m = st.indMtx[sg.indMtx - GX_ITM_0];
              // The matrix carries a shared power-of-two scale, and a negative exponent shrinks
              // the offset.
              const float k = std::ldexp(1.0f, m.scaleExp);
              for (int r = 0; r < 2; ++r)
                off[r] = (m.m[r][0] * float(v[0]) + m.m[r][1] * float(v[1]) +
                          m.m[r][2] * float(v[2])) * k;
            }
          }
        }
        // The wrap acts on the regular coordinate alone, before the offset is added. The floor
        // keeps negative positions in range: S = -3 with a wrap of 16 becomes 13.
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
      // Saved even when no texture is read below, because a later stage may add it. A stage with
      // neither a coordinate nor an indirect setting skips this and leaves the older values
      // standing.
      prevS = S;
      prevT = T;
      // When there is no texture, or the stage has it disabled, tex keeps 255 in all channels and
      // so acts as white.
      if (dt != nullptr && sg.texEnabled) {
        const TexObjState& obj = st.map[map];
        float lod = 0.0f;
        bool minify = false;
        // The level matters only if the two filters differ or there is more than one level. The
        // derivatives are those of the plain coordinate, so an indirect offset does not influence
        // the level.
        if (hasCoord && (obj.minFilter != obj.magFilter || dt->numLevels > 1))
          lod = LevelOfDetail(in.dsdx[tc], in.dtdx[tc], in.dsdy[tc], in.dtdy[tc], w, h, obj, &minify);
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
    // Operands are copied out of the registers before anything is written, so both units see the
    // state left by the previous stage.
    int32_t ci[4][3];
    for (int k = 0; k < 4; ++k) {
      const uint32_t arg = sg.colorIn[k] & 15;
      // The three fixed selectors are dealt with before cv is indexed, because their entries in
      // that table are null.
      if (arg == GX_CC_ONE) { ci[k][0] = ci[k][1] = ci[k][2] = 255; continue; }
      if (arg == GX_CC_HALF) { ci[k][0] = ci[k][1] = ci[k][2] = 128; continue; }
      if (arg == GX_CC_ZERO) { ci[k][0] = ci[k][1] = ci[k][2] = 0; continue; }
      const int32_t* v = cv[arg];
      // Below the fixed selectors, an even number means a source's red, green and blue, and the
      // odd number after it means its alpha repeated three times.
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
      // The zero selector's table entry is null, so it must be tested first.
      ai[k] = arg == GX_CA_ZERO ? 0 : av[arg][3];
    }
    int32_t rc[3], ra;
    // The comparison operations are numbered from here upwards. They add c to d if a passes
    // against b and d alone otherwise, and ignore bias and scale: d = -10 and c = 200 give 190 on
    // a pass.
    if (sg.colorOp >= GX_TEV_COMP_R8_GT) {
      const int32_t a3[3] = {ci[0][0], ci[0][1], ci[0][2]}, b3[3] = {ci[1][0], ci[1][1], ci[1][2]};
      for (int c = 0; c < 3; ++c) {
        const int32_t v = ci[3][c] + (Compare(sg.colorOp, a3, b3, c) ? (ci[2][c] & 255) : 0);
        rc[c] = sg.colorClamp ? Clamp8(v) : Clamp11(v);
      }
    } else {
      for (int c = 0; c < 3; ++c)
        rc[c] = Combine(ci[0][c], ci[1][c], ci[2][c], ci[3][c], sg.colorOp, sg.colorBias,
                           sg.colorScale, sg.colorClamp);
    }
    if (sg.alphaOp >= GX_TEV_COMP_R8_GT) {
      bool pass;
      // Only the highest alpha operations compare the alpha operands. The ones below compare the
      // colour unit's a and b, so the colour operands must be gathered first.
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
      ra = Combine(ai[0], ai[1], ai[2], ai[3], sg.alphaOp, sg.alphaBias, sg.alphaScale,
                      sg.alphaClamp);
    }
    // Colour and alpha have separate destinations, so one stage can update two different
    // registers.
    int32_t* co = reg[sg.colorOut & 3];
    co[0] = rc[0]; co[1] = rc[1]; co[2] = rc[2];
    reg[sg.alphaOut & 3][3] = ra;
  }
  // Register 0 is the result, whichever stage wrote it last. An unclamped stage may leave it
  // outside 0..255, so it is limited before being narrowed to a byte.
  for (int c = 0; c < 4; ++c) out[c] = uint8_t(Clamp8(reg[0][c]));
}

// ---- compiled environments ---------------------------------------------------------

namespace {
TevProgram::LanesFn PickLanes();  // the build of RunTevLanes this processor runs
}  // namespace

// Resolves every selector once, so that the lane loop has only slot numbers and constants left to
// follow. A slot is group * 4 + channel, with the four registers in slots 0..15. The program
// stores pointers to textures and into st.map, so both must outlive it and st must stay in place.
void CompileTev(const PixelState& st, TevProgram* prog) {
  using P = TevProgram;
  *prog = TevProgram{};
  prog->runLanes = PickLanes();
  const uint32_t n = st.numTevStages < 1 ? 1 : (st.numTevStages > 16 ? 16 : st.numTevStages);
  prog->numStages = n;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) prog->reg[r][c] = st.reg[r][c];
  bool general = false;
  for (uint32_t i = 0; i < n; ++i) {
    const TevStage& sg = st.stage[i];
    P::Stage& ps = prog->stage[i];
    // RunLanes has neither comparisons nor indirect lookups and does not test this flag, so a
    // general program has to go through RunTev.
    if (IsIndirect(sg) || sg.colorOp >= GX_TEV_COMP_R8_GT || sg.alphaOp >= GX_TEV_COMP_R8_GT)
      general = true;
    switch (sg.chan) {
      case GX_COLOR0: case GX_ALPHA0: case GX_COLOR0A0: ps.ras = 0; break;
      case GX_COLOR1: case GX_ALPHA1: case GX_COLOR1A1: ps.ras = 1; break;
      // The value 2 means no lit colour, for which RunLanes supplies zeros.
      default: ps.ras = 2; break;
    }
    ps.rasStraight = ps.texStraight = true;
    for (int c = 0; c < 4; ++c) {
      ps.rasSwap[c] = st.swap[sg.rasSwap & 3][c];
      ps.texSwap[c] = st.swap[sg.texSwap & 3][c];
      // Stays true only if each channel maps to itself, which lets the lane loop copy without a
      // lookup.
      ps.rasStraight = ps.rasStraight && ps.rasSwap[c] == c;
      ps.texStraight = ps.texStraight && ps.texSwap[c] == c;
    }
    const uint32_t map = sg.texMap < 8 ? sg.texMap : 8;
    const DecodedTexture* dt = map < 8 ? st.tex[map] : nullptr;
    ps.tex = nullptr;
    ps.obj = nullptr;
    // The 0 for an absent coordinate is a placeholder; ps.tex stays null in that case, so it is
    // not read.
    ps.coord = sg.texCoord < 8 ? sg.texCoord : 0;
    ps.lod = false;
    ps.lodLanes = false;
    if (sg.texCoord < 8 && dt != nullptr && sg.texEnabled) {
      ps.tex = dt;
      ps.obj = &st.map[map];
      ps.width = float(dt->level[0].width);
      ps.height = float(dt->level[0].height);
      ps.lod = ps.obj->minFilter != ps.obj->magFilter || dt->numLevels > 1;
      // Where the lane sampler cannot serve this texture and its settings, StageTexels falls back
      // to one pixel at a time.
      ps.lodLanes = ps.lod && LodLanesServe(*dt, *ps.obj);
      const uint32_t mag = ps.obj->magFilter;
      ps.linear = mag == GX_LINEAR || mag == GX_LIN_MIP_NEAR || mag == GX_LIN_MIP_LIN;
      // Bit n is set if coordinate n is read by a textured stage, and derivUsed marks those that
      // need derivatives as well.
      prog->coordsUsed |= uint8_t(1u << ps.coord);
      if (ps.lod) prog->derivUsed |= uint8_t(1u << ps.coord);
    }
    Konst(st, sg.kcsel, false, prog->konst[i][0]);
    Konst(st, sg.kasel, true, prog->konst[i][1]);
    // Each stage owns two constant groups, colour first and alpha four slots later, so stage 1
    // starts at (kKonst + 2) * 4.
    const uint16_t kc = uint16_t((P::kKonst + 2 * i) * 4), ka = uint16_t(kc + 4);
    bool readsRas = false;
    for (int k = 0; k < 4; ++k) {
      const uint32_t arg = sg.colorIn[k] & 15;
      uint16_t base;
      bool alpha = false;
      if (arg == GX_CC_ONE) base = P::kOne * 4;
      else if (arg == GX_CC_HALF) base = P::kHalf * 4;
      else if (arg == GX_CC_ZERO) base = P::kZero * 4;
      else if (arg == GX_CC_KONST) base = kc;
      else if (arg < 8) { base = uint16_t((arg >> 1) * 4); alpha = arg & 1; }
      else if (arg < 10) { base = P::kTex * 4; alpha = arg & 1; }
      else { base = P::kRas * 4; alpha = arg & 1; readsRas = true; }
      // Selector 4 has base 8 and gives slots 8, 9 and 10. Selector 5 has the same base but reads
      // alpha, so all three channels get slot 11.
      for (int c = 0; c < 3; ++c) ps.in[k][c] = uint16_t(base + (alpha ? 3 : c));
    }
    for (int k = 0; k < 4; ++k) {
      const uint32_t arg = sg.alphaIn[k] & 7;
      uint16_t base;
      if (arg < 4) base = uint16_t(arg * 4);
      else if (arg == GX_CA_TEXA) base = P::kTex * 4;
      else if (arg == GX_CA_RASA) { base = P::kRas * 4; readsRas = true; }
      else if (arg == GX_CA_KONST) base = ka;
      else base = P::kZero * 4;
      ps.in[k][3] = uint16_t(base + 3);
    }
    // A lit colour counts as used only if an operand reads it; merely selecting the channel is not
    // enough.
    if (readsRas && ps.ras < 2) prog->rasUsed |= uint8_t(1u << ps.ras);
    ps.colorOut = sg.colorOut & 3;
    ps.alphaOut = sg.alphaOut & 3;
    // One bit for each register channel: colour into register 1 and alpha into register 0 give
    // 0x70 | 0x08 = 0x78.
    prog->regsWritten |= uint16_t(7u << (ps.colorOut * 4) | 1u << (ps.alphaOut * 4 + 3));
    for (int c = 0; c < 4; ++c) {
      const bool alpha = c == 3;
      const uint32_t op = alpha ? sg.alphaOp : sg.colorOp;
      const uint32_t bias = alpha ? sg.alphaBias : sg.colorBias;
      const uint32_t scale = alpha ? sg.alphaScale : sg.colorScale;
      const bool clamp = (alpha ? sg.alphaClamp : sg.colorClamp) != 0;
      // From here on, Combine's branches become numbers. Halving turns into rounding by 256 and
      // shifting by 9, the other scales keep 128 and 8, and the two clamps become a pair of
      // limits.
      ps.sign[c] = op == GX_TEV_SUB ? -1 : 1;
      ps.bias[c] = bias == GX_TB_ADDHALF ? 128 << 8 : (bias == GX_TB_SUBHALF ? -(128 << 8) : 0);
      ps.mul[c] = scale == GX_CS_SCALE_2 ? 2 : (scale == GX_CS_SCALE_4 ? 4 : 1);
      ps.mulShift[c] = scale == GX_CS_SCALE_2 ? 1 : (scale == GX_CS_SCALE_4 ? 2 : 0);
      ps.round[c] = scale == GX_CS_DIVIDE_2 ? 256 : 128;
      ps.shift[c] = scale == GX_CS_DIVIDE_2 ? 9 : 8;
      ps.lo[c] = clamp ? 0 : -1024;
      ps.hi[c] = clamp ? 255 : 1023;
    }
    // Red stands for the whole colour unit, since its three channels share the operation, bias,
    // scale, clamp and operand sources.
    for (int unit = 0; unit < 2; ++unit) {
      const int lane = unit == 0 ? 0 : 3;
      const uint16_t zero = P::kZero * 4 + uint16_t(lane);
      const bool plain = ps.bias[lane] == 0 && ps.mul[lane] == 1 && ps.shift[lane] == 8;
      const bool zeroA = ps.in[0][lane] == zero, zeroC = ps.in[2][lane] == zero;
      const bool zeroD = ps.in[3][lane] == zero;
      // The shortcuts must give exactly what the general form would. Slots from 16 up are not
      // registers, so they can be copied; a register may hold, say, -5 and needs the clamping
      // kPass.
      P::Stage::Form form = P::Stage::kGeneral;
      // a = b = c = 0 leaves (d * 256 + 128) >> 8 = d; with a = d = 0 and an
      // add, (b * c' + 128) >> 8 stays within 0..255, and with a scale it is
      // the lerp alone, scaled and clamped.
      // Lit colours, texels, constants and konstant colours are 0..255
      // already; only the registers can be outside the clamp's range.
      if (plain && zeroA && zeroC && ps.in[1][lane] == zero)
        form = ps.in[3][lane] >= 16 ? P::Stage::kCopy : P::Stage::kPass;
      else if (zeroA && zeroD && ps.sign[lane] == 1 && ps.bias[lane] == 0)
        form = plain ? P::Stage::kModulate : P::Stage::kScaled;
      (unit == 0 ? ps.colorForm : ps.alphaForm) = form;
    }
  }
  // Finds the register channels that some stage reads before any has written them. These must
  // start each run at their initial value, while a channel written first may keep what the last
  // run left.
  uint16_t written = 0;
  for (uint32_t i = 0; i < prog->numStages; ++i) {
    const P::Stage& ps = prog->stage[i];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c)
        if (ps.in[k][c] < 16 && !(written & (1u << ps.in[k][c]))) prog->regsReset |= uint16_t(1u << ps.in[k][c]);
    written |= uint16_t(7u << (ps.colorOut * 4) | 1u << (ps.alphaOut * 4 + 3));
  }
  // A channel that no stage writes still holds its prepared value, so it needs no reset.
  prog->regsReset &= prog->regsWritten;
  // Tracks, channel by channel, whether register 0 is certain to end within 0..255. The last stage
  // to write a channel decides, and if none does, its initial value counts.
  bool inRange[4];
  for (int c = 0; c < 4; ++c) inRange[c] = prog->reg[0][c] >= 0 && prog->reg[0][c] <= 255;
  for (uint32_t i = 0; i < prog->numStages; ++i) {
    const P::Stage& ps = prog->stage[i];
    auto bounded = [&](P::Stage::Form form, int c) {
      return form == P::Stage::kModulate || form == P::Stage::kCopy || (ps.lo[c] >= 0 && ps.hi[c] <= 255);
    };
    if (ps.colorOut == 0)
      for (int c = 0; c < 3; ++c) inRange[c] = bounded(ps.colorForm, c);
    if (ps.alphaOut == 0) inRange[3] = bounded(ps.alphaForm, 3);
  }
  prog->outInRange = inRange[0] && inRange[1] && inRange[2] && inRange[3];
  prog->general = general;
  // A lone stage whose units copy a lit colour (0..255 as interpolated) or a
  // constant slot into the output register gives those values as they are.
  const P::Stage& s0 = prog->stage[0];
  prog->direct = !general && n == 1 && s0.colorOut == 0 && s0.alphaOut == 0 &&
                 s0.colorForm == P::Stage::kCopy && s0.alphaForm == P::Stage::kCopy;
  // Sources 0..7 name a lit colour and channel, and 8 means the fixed value beside it. Reading
  // green of lit colour 1 with a swap that takes alpha gives 1 * 4 + 3 = 7.
  for (int c = 0; c < 4 && prog->direct; ++c) {
    const uint32_t in = s0.in[3][c], slot = in / 4, ch = in % 4;
    if (slot == P::kRas && s0.ras < 2) {
      prog->directSource[c] = uint8_t(s0.ras * 4 + s0.rasSwap[ch]);
    } else if (slot == P::kRas || slot == P::kZero || slot == P::kOne || slot == P::kHalf ||
               slot >= P::kKonst) {
      prog->directSource[c] = 8;
      // With a single stage, slot - kKonst is 0 for its colour constant or 1 for its alpha
      // constant.
      prog->directValue[c] = slot == P::kRas || slot == P::kZero ? 0
                             : slot == P::kOne                   ? 255
                             : slot == P::kHalf                  ? 128
                                                                 : prog->konst[0][slot - P::kKonst][ch];
    } else {
      prog->direct = false;  // a texel
    }
  }
}

// Fills the slots that stay constant over many runs, so this must come before the first run of a
// program on this scratch and again when the program changes. The rasterised and texture slots are
// left alone, as RunLanes writes them in each stage.
void PrepareTevLanes(const TevProgram& prog, TevLaneScratch* scratch) {
  using P = TevProgram;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) scratch->v[r * 4 + c] = SplatI(prog.reg[r][c]);
  for (int c = 0; c < 4; ++c) {
    scratch->v[P::kZero * 4 + c] = SplatI(0);
    scratch->v[P::kOne * 4 + c] = SplatI(255);
    scratch->v[P::kHalf * 4 + c] = SplatI(128);
  }
  for (uint32_t i = 0; i < prog.numStages; ++i)
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c)
        scratch->v[(P::kKonst + 2 * i + k) * 4 + c] = SplatI(prog.konst[i][k][c]);
  // With no lane marked live, the first chunk that has a live pixel cannot match the memo and must
  // work out its levels afresh.
  for (TevLaneScratch::LodMemo& m : scratch->lod) m.live = 0;
  for (RowBlend& r : scratch->rows) r.tex = nullptr;
}

namespace {

// The stage's texel for eight pixels, by channel.
template <bool kGather>
GX_LANE_INLINE void StageTexels(const TevProgram::Stage& ps, const TevLaneInputs& in, uint32_t live,
                                TevLaneScratch::LodMemo& memo, RowBlend& rows, LaneI texel[4]) {
  const uint32_t tc = ps.coord;
  const LaneF S = BoundCoordLanes(in.s[tc] * ps.width), T = BoundCoordLanes(in.t[tc] * ps.height);
  // With one level and equal filters there is no level to choose, so the derivatives are not
  // touched.
  if (!ps.lod) {
    SampleLevel0Lanes<kGather>(*ps.tex, *ps.obj, ps.linear, S, T, texel, &rows);
    return;
  }
  if (ps.lodLanes) {
    // LevelOfDetail, lane by lane; only the logarithm is taken one at a time,
    // once for all the lanes that share its argument (without perspective the
    // derivatives are the same over the whole triangle).
    const TexObjState& obj = *ps.obj;
    // The level of detail depends on the derivatives alone: lanes that were
    // live with the same ones last time have it and its levels already (without perspective,
    // every chunk of the triangle).
    const uint32_t sameDerivs = LaneBits((in.dsdx[tc] == memo.dsdx) & (in.dtdx[tc] == memo.dtdx) &
                                         (in.dsdy[tc] == memo.dsdy) & (in.dtdy[tc] == memo.dtdy));
    // The memo serves only if each live lane was also live then and has equal derivatives. With
    // live 0110, memo.live 0111 and sameDerivs 1110, no lane is left over and the choice is
    // reused. Lanes that were dead had no logarithm taken, so they cannot be relied on.
    if ((live & ~(memo.live & sameDerivs)) == 0) {
      SampleChosenLanes<kGather>(*ps.tex, obj, S, T, memo.choice, texel);
      return;
    }
    const LaneF dx = in.dsdx[tc] * ps.width, dy = in.dtdx[tc] * ps.height;
    const LaneF ex = in.dsdy[tc] * ps.width, ey = in.dtdy[tc] * ps.height;
    const LaneF a = dx * dx + dy * dy, b = ex * ex + ey * ey;
    const LaneF rho2 = a > b || b != b ? a : b;  // fmax: a number beats a non-number
    LaneF lod = SplatF(-16.0f);
    // Each pass takes the lowest lane still needed and settles all lanes with the same value, so
    // eight equal lanes cost one logarithm. Lanes with a zero length keep -16, as in
    // LevelOfDetail.
    for (uint32_t need = live & LaneBits(rho2 > 0.0f); need;) {
      const float r = rho2[__builtin_ctz(need)];
      const uint32_t same = need & LaneBits(rho2 == r);
      lod = LaneMask(same) ? SplatF(0.5f * std::log2(r)) : lod;
      need &= ~same;
    }
    lod += obj.lodBias;
    // Taken before the clamps, in the same order as the scalar version.
    const LaneI minify = lod > 0.0f;
    lod = lod < obj.minLod ? SplatF(obj.minLod) : (lod > obj.maxLod ? SplatF(obj.maxLod) : lod);
    memo = {in.dsdx[tc], in.dtdx[tc], in.dsdy[tc], in.dtdy[tc], ChooseLevels(*ps.tex, obj, lod, minify), live};
    SampleChosenLanes<kGather>(*ps.tex, obj, S, T, memo.choice, texel);
    return;
  }
  // The loop below writes live lanes only, so the others get a defined value here.
  for (int c = 0; c < 4; ++c) texel[c] = SplatI(0);
  for (uint32_t bits = live; bits; bits &= bits - 1) {
    const int32_t i = __builtin_ctz(bits);
    bool minify = false;
    const float lod = LevelOfDetail(in.dsdx[tc][i], in.dtdx[tc][i], in.dsdy[tc][i],
                                    in.dtdy[tc][i], ps.width, ps.height, *ps.obj, &minify);
    uint8_t one[4];
    SampleTexture(*ps.tex, *ps.obj, S[i], T[i], lod, minify, one);
    for (int c = 0; c < 4; ++c) texel[c][i] = one[c];
  }
}

GX_LANE_INLINE LaneI ClampLanes(LaneI v, int32_t lo, int32_t hi) {
  const LaneI low = v < lo ? SplatI(lo) : v;
  return low > hi ? SplatI(hi) : low;
}

// RunTevLanes; kGather: built for AVX2, whose gathers fetch the texels.
template <bool kGather>
GX_LANE_INLINE void RunLanes(const TevProgram& prog, TevLaneScratch& scratch, const TevLaneInputs& in,
                             uint32_t live, LaneI out[4]) {
  using P = TevProgram;
  // Every operand lives in this one array, so a stage reads registers, texels and constants alike
  // by slot number.
  LaneI* v = scratch.v;
  // Registers no stage writes keep what PrepareTevLanes put there, and so may
  // those every stage reading them finds written first.
  for (uint32_t bits = prog.regsReset; bits; bits &= bits - 1) {
    const uint32_t b = uint32_t(__builtin_ctz(bits));
    // Bit 7, for example, is register 1, channel 3.
    v[b] = SplatI(prog.reg[b >> 2][b & 3]);
  }
  const LaneI zero = SplatI(0);
  for (uint32_t i = 0; i < prog.numStages; ++i) {
    const P::Stage& ps = prog.stage[i];
    // There is one group of rasterised slots and one of texture slots for the whole program; each
    // stage overwrites them before its operands are read.
    LaneI* ras = v + P::kRas * 4;
    if (ps.ras < 2) {
      const LaneI* lit = in.ras[ps.ras];
      if (ps.rasStraight) {
        GX_UNROLL
        for (int c = 0; c < 4; ++c) ras[c] = lit[c];
      } else {
        GX_UNROLL
        for (int c = 0; c < 4; ++c) ras[c] = lit[ps.rasSwap[c]];
      }
    } else {
      GX_UNROLL
      for (int c = 0; c < 4; ++c) ras[c] = zero;
    }
    LaneI* tex = v + P::kTex * 4;
    if (ps.tex != nullptr) {
      LaneI texel[4];
      // The memo and row cache are kept by stage number, so stages with different textures do not
      // evict each other's entries.
      StageTexels<kGather>(ps, in, live, scratch.lod[i], scratch.rows[i], texel);
      if (ps.texStraight) {
        GX_UNROLL
        for (int c = 0; c < 4; ++c) tex[c] = texel[c];
      } else {
        GX_UNROLL
        for (int c = 0; c < 4; ++c) tex[c] = texel[ps.texSwap[c]];
      }
    } else {
      GX_UNROLL
      for (int c = 0; c < 4; ++c) tex[c] = SplatI(255);
    }
    // The same arithmetic as Combine, lane by lane.
    LaneI r[4];
    auto general = [&](int c) __attribute__((always_inline)) {
      const LaneI a = v[ps.in[0][c]] & 255;
      const LaneI b = v[ps.in[1][c]] & 255;
      const LaneI cc = v[ps.in[2][c]] & 255;
      const LaneI d = v[ps.in[3][c]];
      const LaneI cw = cc + (cc >> 7);
      const LaneI lerp = a * (256 - cw) + b * cw;
      const LaneI acc = d * 256 + (ps.sign[c] < 0 ? -lerp : lerp) + ps.bias[c];
      r[c] = ClampLanes((acc * ps.mul[c] + ps.round[c]) >> ps.shift[c], ps.lo[c], ps.hi[c]);
    };
    auto pass = [&](int c) __attribute__((always_inline)) { r[c] = ClampLanes(v[ps.in[3][c]], ps.lo[c], ps.hi[c]); };
    auto copy = [&](int c) __attribute__((always_inline)) { r[c] = v[ps.in[3][c]]; };
    auto modulate = [&](int c) __attribute__((always_inline)) {
      // No clamp is needed: the largest case is (255 * 256 + 128) >> 8 = 255, and nothing here can
      // be negative.
      const LaneI b = v[ps.in[1][c]] & 255;
      const LaneI cc = v[ps.in[2][c]] & 255;
      r[c] = (b * (cc + (cc >> 7)) + 128) >> 8;
    };
    auto scaled = [&](int c) __attribute__((always_inline)) {
      const LaneI b = v[ps.in[1][c]] & 255;
      const LaneI cc = v[ps.in[2][c]] & 255;
      // A scale of 1, 2 or 4 is a shift of the lerp, which stays small.
      const LaneI lerp = b * (cc + (cc >> 7));
      r[c] = ClampLanes(((lerp << ps.mulShift[c]) + ps.round[c]) >> ps.shift[c], ps.lo[c], ps.hi[c]);
    };
    // The form is tested once per unit rather than once per channel or pixel, as all eight lanes
    // take the same route.
    switch (ps.colorForm) {
      case P::Stage::kPass: pass(0); pass(1); pass(2); break;
      case P::Stage::kCopy: copy(0); copy(1); copy(2); break;
      case P::Stage::kModulate: modulate(0); modulate(1); modulate(2); break;
      case P::Stage::kScaled: scaled(0); scaled(1); scaled(2); break;
      default: general(0); general(1); general(2); break;
    }
    switch (ps.alphaForm) {
      case P::Stage::kPass: pass(3); break;
      case P::Stage::kCopy: copy(3); break;
      case P::Stage::kModulate: modulate(3); break;
      case P::Stage::kScaled: scaled(3); break;
      default: general(3); break;
    }
    // Results reach the registers only after all four channels are done, so every operand shows
    // the value from before this stage, as in RunTev.
    LaneI* co = v + ps.colorOut * 4;
    co[0] = r[0]; co[1] = r[1]; co[2] = r[2];
    v[ps.alphaOut * 4 + 3] = r[3];
  }
  // CompileTev has shown that register 0 ends within 0..255, so the final clamp would change
  // nothing.
  if (prog.outInRange) {
    GX_UNROLL
    for (int c = 0; c < 4; ++c) out[c] = v[c];
    return;
  }
  GX_UNROLL
  for (int c = 0; c < 4; ++c) out[c] = ClampLanes(v[c], 0, 255);
}

// The build for any x86-64 and, where the processor has it, one for AVX2
// (x86-64 level 3); both give the same results. Under clang, or where the
// build's target already names AVX2, there is one build, for that target.
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
void RunLanesAny(const TevProgram& prog, TevLaneScratch& scratch, const TevLaneInputs& in, uint32_t live,
                 LaneI out[4]) {
  RunLanes<false>(prog, scratch, in, live, out);
}
// The attribute lets the compiler use AVX2 in this function alone, so it may be called only once
// PickLanes has found the processor capable.
__attribute__((target("arch=x86-64-v3"))) void RunLanesAvx2(const TevProgram& prog, TevLaneScratch& scratch,
                                                            const TevLaneInputs& in, uint32_t live,
                                                            LaneI out[4]) {
  RunLanes<true>(prog, scratch, in, live, out);
}
// Asked once per CompileTev, which stores the answer in the program, so that running a chunk costs
// no processor check.
TevProgram::LanesFn PickLanes() {
  return __builtin_cpu_supports("x86-64-v3") ? RunLanesAvx2 : RunLanesAny;
}
#else
void RunLanesBuilt(const TevProgram& prog, TevLaneScratch& scratch, const TevLaneInputs& in, uint32_t live,
                   LaneI out[4]) {
#if defined(__AVX2__)
  RunLanes<true>(prog, scratch, in, live, out);
#else
  RunLanes<false>(prog, scratch, in, live, out);
#endif
}
// With a single build there is nothing to choose at run time; the compile target alone decides
// whether gathers are used.
TevProgram::LanesFn PickLanes() { return RunLanesBuilt; }
#endif

}  // namespace

}  // namespace sdk::gx
