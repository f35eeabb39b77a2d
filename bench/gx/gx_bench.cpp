// Throughput of the software graphics processor: small triangles per second,
// and pixels per second for three pixel pipelines at 640 x 480 with an overdraw
// of 3. The argument is the number of rasteriser threads (0: every core).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/mem/mem.h"
#include "sdk/os/os.h"

namespace {

void* Alloc(uint32_t size) {
  uintptr_t lo = (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) + 31) & ~uintptr_t(31);
  OSSetMEM2ArenaLo(reinterpret_cast<void*>(lo + size));
  std::memset(reinterpret_cast<void*>(lo), 0, size);
  return reinterpret_cast<void*>(lo);
}

void* gTex[2] = {};

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  MEMHostInitBanks();
  GXInit(Alloc(4u << 20), 4u << 20);
  const float m[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
  GXSetProjection(m, GX_ORTHOGRAPHIC);
  std::vector<uint8_t> rgba(64 * 64 * 4);
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64 * 64; ++i)
      for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = uint8_t((i * (7 + t) + k * 50) & 255);
    gTex[t] = Alloc(GXHostTextureSize(GX_TF_RGBA8, 64, 64));
    GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), 64, 64, gTex[t]);
  }
}

void Common(int textures, int stages, bool blendDepth) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  if (textures) GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(uint8_t(textures));
  GXSetCullMode(GX_CULL_NONE);
  for (int t = 0; t < textures; ++t) {
    GXTexObj obj;
    GXInitTexObj(&obj, gTex[t], 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXLoadTexObj(&obj, GXTexMapID(t));
    GXSetTexCoordGen(GXTexCoordID(t), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  }
  GXSetNumTevStages(uint8_t(stages));
  for (int s = 0; s < stages; ++s) {
    const GXTevStageID st = GXTevStageID(s);
    if (s < textures) {
      GXSetTevOrder(st, GXTexCoordID(s), uint32_t(s), GX_COLOR0A0);
      GXSetTevOp(st, GX_MODULATE);
      if (s > 0) GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    } else {
      GXSetTevOrder(st, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevOp(st, s == 0 ? GX_PASSCLR : GX_PASSCLR);
      if (s > 0) GXSetTevColorIn(st, GX_CC_CPREV, GX_CC_RASC, GX_CC_HALF, GX_CC_ZERO);
    }
  }
  if (blendDepth) {
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  } else {
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  }
}

void FullScreen(bool textured, float z) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const float pts[4][4] = {{0, 0, 0, 0}, {640, 0, 10, 0}, {640, 480, 10, 7.5f}, {0, 480, 0, 7.5f}};
  for (const auto& p : pts) {
    GXPosition3f32(p[0], p[1], z);
    GXColor1u32(0xC08040C0u);
    if (textured) GXTexCoord2f32(p[2], p[3]);
  }
}

void ClearDepth() {
  GXDrawDone();
  for (uint16_t y = 0; y < 480; ++y)
    for (uint16_t x = 0; x < 640; ++x) GXPokeZ(x, y, 0xFFFFFF);
}

void Fill(benchmark::State& state, int textures, int stages, bool blendDepth) {
  Init();
  ClearDepth();
  GXHostSetRasterThreads(uint32_t(state.range(0)));
  Common(textures, stages, blendDepth);
  // Every layer lies nearer than the one before, so each one passes the depth test.
  static float z = 0.95f;
  GXHostStats before;
  GXHostGetStats(&before);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      FullScreen(textures > 0, z);
      z = z > 0.1f ? z - 4e-6f : 0.95f;
    }
    GXDrawDone();
  }
  GXHostStats after;
  GXHostGetStats(&after);
  // Pixels that reached the frame buffer, to show that every layer was drawn.
  const double shaded = double(after.pixels - before.pixels);
  state.counters["Mpixels/s"] = benchmark::Counter(shaded / 1e6, benchmark::Counter::kIsRate);
  state.counters["overdraw"] = shaded / (640.0 * 480.0 * double(state.iterations()));
  state.counters["threads"] = double(GXHostGetRasterThreads());
}

void BM_FlatColour(benchmark::State& s) { Fill(s, 0, 1, false); }
void BM_OneTextureOneStage(benchmark::State& s) { Fill(s, 1, 1, false); }
void BM_TwoTexturesThreeStagesBlendDepth(benchmark::State& s) { Fill(s, 2, 3, true); }

void BM_SmallTriangles(benchmark::State& state) {
  Init();
  ClearDepth();
  GXHostSetRasterThreads(uint32_t(state.range(0)));
  Common(0, 1, false);
  constexpr int kTriangles = 20000;
  for (auto _ : state) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, kTriangles * 3);
    for (int i = 0; i < kTriangles; ++i) {
      const float x = float((i * 37) % 630), y = float((i * 91) % 470);
      GXPosition3f32(x, y, 0.5f); GXColor1u32(0xFFFFFFFFu);
      GXPosition3f32(x + 6, y + 1, 0.5f); GXColor1u32(0xFF0000FFu);
      GXPosition3f32(x + 2, y + 6, 0.5f); GXColor1u32(0x00FF00FFu);
    }
    GXDrawDone();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(double(kTriangles) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["threads"] = double(GXHostGetRasterThreads());
}

BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatColour)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneTextureOneStage)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoTexturesThreeStagesBlendDepth)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
