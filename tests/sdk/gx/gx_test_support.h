// A graphics processor brought up on the virtual clock with its FIFO in console
// memory, an orthographic projection in screen pixels and helpers to draw flat
// and textured screen-space primitives and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace gxtest {

// Bump allocation from the second bank; tests never free, and each test starts
// the bank again from empty (GxTest::SetUp).
inline void* BankAlloc(uint32_t size, uint32_t align = 32) {
  MEMHostInitBanks();
  uintptr_t lo = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo());
  lo = (lo + align - 1) & ~uintptr_t(align - 1);
  // Past the end would be someone else's memory, or none: stop here, not in a
  // later test that happens to touch it.
  if (lo + size > reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi())) {
    std::fprintf(stderr, "BankAlloc: %u bytes do not fit in the second bank\n", size);
    std::abort();
  }
  OSSetMEM2ArenaLo(reinterpret_cast<void*>(lo + size));
  std::memset(reinterpret_cast<void*>(lo), 0, size);
  return reinterpret_cast<void*>(lo);
}

// Projection mapping (x, y) in pixels to the screen and z in [0, 1] to depth 0..1
// (z = 0 near, z = 1 far).
inline void ScreenProjection() {
  const float m[4][4] = {{2.0f / 640.0f, 0, 0, -1.0f},
                         {0, -2.0f / 480.0f, 0, 1.0f},
                         {0, 0, 1.0f, -1.0f},
                         {0, 0, 0, 1.0f}};
  GXSetProjection(m, GX_ORTHOGRAPHIC);
}

// Flat colour from the vertex colour, no texture, no blending.
inline void FlatColorSetup() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
}

// Stage 0 reads texture map 0 at texture coordinate 0, given directly with
// positions in vertex format 1; no colour channels.
inline void TexturedSetup() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
}

struct V { float x, y, z; uint32_t rgba; };

inline void Draw(GXPrimitive prim, std::initializer_list<V> vs) {
  GXBegin(prim, GX_VTXFMT0, uint16_t(vs.size()));
  for (const V& v : vs) {
    GXPosition3f32(v.x, v.y, v.z);
    GXColor1u32(v.rgba);
  }
  GXEnd();
}

inline void Rect(float x0, float y0, float x1, float y1, float z, uint32_t rgba) {
  Draw(GX_QUADS, {{x0, y0, z, rgba}, {x1, y0, z, rgba}, {x1, y1, z, rgba}, {x0, y1, z, rgba}});
}

// ARGB as GXPeekARGB gives it.
inline uint32_t Pixel(int x, int y) {
  uint32_t c = 0;
  GXPeekARGB(uint16_t(x), uint16_t(y), &c);
  return c;
}
inline uint32_t Red(uint32_t argb) { return (argb >> 16) & 255; }
inline uint32_t Green(uint32_t argb) { return (argb >> 8) & 255; }
inline uint32_t Blue(uint32_t argb) { return argb & 255; }

// Fills the whole frame buffer with one colour and the far depth.
inline void ClearEfb(uint32_t argb = 0xFF000000u, uint32_t z = 0xFFFFFF) {
  for (int y = 0; y < 528; ++y)
    for (int x = 0; x < 640; ++x) {
      GXPokeARGB(uint16_t(x), uint16_t(y), argb);
      GXPokeZ(uint16_t(x), uint16_t(y), z);
    }
}

// The covered mask of the top-left w x h pixels: '#' where red is set.
inline std::string Mask(int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s += Red(Pixel(x, y)) ? '#' : '.';
    s += '\n';
  }
  return s;
}

class GxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    MEMHostInitBanks();
    // The last test's processor may still be reading its memory: let it stop,
    // then give the bank back, or a whole binary's tests run the bank out.
    GXHostWaitStalled();
    MEMHostResetBanks();
    fifo_ = BankAlloc(kFifoSize);
    GXInit(fifo_, kFifoSize);
    GXHostSetRasterThreads(Threads());
    ScreenProjection();
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    FlatColorSetup();
    GXDrawDone();
    ClearEfb();
  }
  // The processor thread may still read this test's memory; the next test reuses it.
  void TearDown() override { GXDrawDone(); }
  virtual uint32_t Threads() const { return 1; }
  void Finish() { GXDrawDone(); }

  static constexpr uint32_t kFifoSize = 1u << 20;
  void* fifo_ = nullptr;
};

}  // namespace gxtest
