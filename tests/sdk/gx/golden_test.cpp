// Small scenes drawn headless, checked at pixels of the frame buffer worked
// out by hand, then copied to the external frame buffer, scanned out and
// compared exactly with the images in golden/ (BRISKO_UPDATE_GOLDEN=1 rewrites
// the images instead; look at them before keeping them).
//
// Arithmetic of the pixel path (8 bits a channel): a product x * c weighs c as
// c + c / 128 (whole part) out of 256 and rounds to nearest; bilinear filtering
// weighs the two texels of each axis by the coordinate's fraction in 256ths
// (truncated); blending weighs the source by its alpha and the destination by
// 255 minus it, in the same way.
#include <cmath>
#include <cstdlib>
#include <random>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/mtx/mtx.h"
#include "sdk/vi/png.h"
#include "sdk/vi/vi.h"
#include "tests/support/golden.h"

namespace {

using namespace gxtest;

struct Worked {
  int x, y;
  uint32_t rgb;
  int tolerance;  // interpolated colours and lighting only
};

class Golden : public GxTest {
 protected:
  uint32_t Threads() const override { return 4; }

  void Check(const char* name, std::initializer_list<Worked> pixels) {
    GXDrawDone();
    for (const Worked& p : pixels) {
      const uint32_t got = Pixel(p.x, p.y) & 0xFFFFFFu;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int want = int(p.rgb >> shift & 0xFF), have = int(got >> shift & 0xFF);
        EXPECT_LE(std::abs(have - want), p.tolerance)
            << name << " at (" << p.x << ", " << p.y << "): " << std::hex << got << " for " << p.rgb;
      }
    }
    void* xfb = BankAlloc(640 * 480 * 2);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXCopyDisp(xfb, GX_TRUE);
    GXDrawDone();
    VIInit();
    VIConfigure(&GXNtsc480Prog);
    VISetNextFrameBuffer(xfb);
    VISetBlack(false);
    VIFlush();
    VIWaitForRetrace();
    std::vector<uint8_t> pic(kVIHostMaxPicture);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VIHostScanOut(pic.data(), uint32_t(pic.size()), &w, &h));
    pic.resize(size_t(w) * h * 4);
    testgolden::CheckGolden("tests/sdk/gx/golden", name, pic, w, h);
  }

  void Perspective() {
    Mtx44 p;
    C_MTXPerspective(p, 60.0f, 640.0f / 480.0f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
  }
};

TEST_F(Golden, FlatAndGouraudPrimitives) {
  ClearEfb(0xFF203040u);
  Draw(GX_TRIANGLES, {{60, 40, 0, 0xFF0000FFu}, {300, 80, 0, 0x00FF00FFu}, {120, 300, 0, 0x0000FFFFu}});
  Rect(340, 40, 600, 200, 0, 0xE0C040FFu);
  Draw(GX_TRIANGLESTRIP, {{340, 240, 0, 0xFFFFFFFFu}, {360, 440, 0, 0x000000FFu},
                          {480, 250, 0, 0xFF00FFFFu}, {500, 430, 0, 0x00FFFFFFu},
                          {600, 260, 0, 0xFFFF00FFu}});
  GXSetLineWidth(18, GX_TO_ZERO);
  Draw(GX_LINESTRIP, {{40, 460, 0, 0xFFFFFFFFu}, {200, 340, 0, 0xFF8000FFu}, {300, 460, 0, 0x80FF00FFu}});
  GXSetPointSize(30, GX_TO_ZERO);
  Draw(GX_POINTS, {{250, 200, 0, 0xFFFFFFFFu}, {270, 220, 0, 0xFF00FFFFu}});
  Check("flat_gouraud", {
      {470, 120, 0xE0C040u, 0},  // inside the flat rectangle: its colour
      {20, 20, 0x203040u, 0},    // the clear colour
      // The triangle's centroid (160, 140): a third of each vertex colour.
      {160, 140, 0x555555u, 2},
      {250, 200, 0xFFFFFFu, 0},  // the first point's centre
  });
}

TEST_F(Golden, TexturedBlendedAndDepthTested) {
  ClearEfb(0xFF000000u);
  // An 8 x 8 checker in IA8, sampled with wrap and bilinear filtering.
  std::vector<uint8_t> rgba(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = ((x ^ y) & 1) ? 230 : 40;
      uint8_t* p = &rgba[(y * 8 + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = uint8_t(80 + y * 20);
    }
  void* tex = BankAlloc(GXHostTextureSize(GX_TF_IA8, 8, 8));
  GXHostEncodeTexture(GX_TF_IA8, rgba.data(), 8, 8, tex);
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 8, 8, GX_TF_IA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
  GXLoadTexObj(&obj, GX_TEXMAP0);

  Perspective();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  // Two intersecting planes, depth-tested.
  Draw(GX_QUADS, {{-3, -2, -8, 0xC03030FFu}, {3, -2, -4, 0xC03030FFu},
                  {3, 2, -4, 0xC03030FFu}, {-3, 2, -8, 0xC03030FFu}});
  Draw(GX_QUADS, {{-3, -2, -4, 0x3030C0FFu}, {3, -2, -8, 0x3030C0FFu},
                  {3, 2, -8, 0x3030C0FFu}, {-3, 2, -4, 0x3030C0FFu}});
  // A textured floor receding into the distance, alpha blended over them.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(2);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevKColor(GX_KCOLOR0, GXColor{40, 20, 0, 0});
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXBegin(GX_QUADS, GX_VTXFMT1, 4);
  GXPosition3f32(-6, -1.5f, -3); GXColor1u32(0xFFFFFFFFu); GXTexCoord2f32(0, 0);
  GXPosition3f32(6, -1.5f, -3); GXColor1u32(0xFFFFFFFFu); GXTexCoord2f32(6, 0);
  GXPosition3f32(6, -1.5f, -40); GXColor1u32(0xFFC080FFu); GXTexCoord2f32(6, 20);
  GXPosition3f32(-6, -1.5f, -40); GXColor1u32(0xFFC080FFu); GXTexCoord2f32(0, 20);
  Check("textured_blend_depth", {
      // World (2, 1): the red plane is at z -4.67, the blue one behind it at
      // -7.33, so the blue one, drawn last, fails the depth test.
      {498, 151, 0xC03030u, 0},
      {141, 151, 0x3030C0u, 0},  // world (-2, 1): the blue plane in front passes
      // The floor at (320, 420): depth 3.4545, so s = 3.0021, t = 0.2457, texel
      // position (23.52, 1.47) less a half: texels 7 and 0 of rows 1 and 2 (40, 230;
      // 230, 40) at weights 132/256 and 119/256 give intensity 135, alpha
      // (100, 120) 109. Times the vertex colour (255, 254, 253): (135, 134, 134);
      // plus (40, 20, 0): (175, 154, 134); over black at alpha 109: (75, 66, 57).
      {320, 420, 0x4B4239u, 1},
  });
}

TEST_F(Golden, LitMeshWithTwoLights) {
  ClearEfb(0xFF101010u);
  Perspective();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetCullMode(GX_CULL_BACK);
  Mtx view;
  C_MTXTrans(view, 0, 0, -5);
  GXLoadPosMtxImm(view, GX_PNMTX0);
  GXLoadNrmMtxImm(view, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXLightObj l0, l1;
  GXInitLightPos(&l0, -4, 3, 0);
  GXInitLightColor(&l0, GXColor{255, 220, 180, 255});
  GXInitLightDistAttn(&l0, 4.0f, 0.5f, GX_DA_GENTLE);
  GXInitLightSpot(&l0, 90, GX_SP_OFF);
  GXLoadLightObjImm(&l0, GX_LIGHT0);
  GXInitLightPos(&l1, 3, -1, -2);
  GXInitLightDir(&l1, -0.7f, 0.2f, -0.68f);
  GXInitLightColor(&l1, GXColor{60, 120, 255, 255});
  GXInitLightSpot(&l1, 40, GX_SP_COS2);
  GXInitLightDistAttn(&l1, 3.0f, 0.5f, GX_DA_MEDIUM);
  GXLoadLightObjImm(&l1, GX_LIGHT1);
  GXSetNumChans(1);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{30, 30, 40, 255});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{230, 230, 230, 255});
  GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
  GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_NRM, GX_NRM_XYZ, GX_S16, 14);
  // A UV sphere of 16 x 12 quads with 14-bit normals.
  const int slices = 16, stacks = 12;
  for (int j = 0; j < stacks; ++j) {
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT3, uint16_t((slices + 1) * 2));
    for (int i = 0; i <= slices; ++i) {
      for (int k = 0; k < 2; ++k) {
        const float th = float(j + k) / stacks * 3.14159265f;
        const float ph = float(i) / slices * 6.2831853f;
        const float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
        GXPosition3f32(1.6f * x, 1.6f * y, 1.6f * z);
        GXNormal3s16(int16_t(x * 16383), int16_t(y * 16383), int16_t(z * 16383));
      }
    }
  }
  Check("lit_sphere", {
      // The front vertex (0, 0, -3.4), normal (0, 0, 1): ambient (30, 30, 40), light 0
      // at 6.05 with cos 0.562 and distance factor 1 / (1 + 0.25 d) = 0.398:
      // (57.1, 49.3, 40.3); light 1 at 3.46, cos 0.405, spot cos 0.940 through
      // cos2 at 40 degrees 0.701, distance factor 0.446: (7.6, 15.2, 32.3); the sum
      // times the material 230 / 255: (85.4, 85.2, 101.5).
      {320, 240, 0x555566u, 2},  // (85, 85, 102)
      {20, 20, 0x101010u, 0},  // the clear colour
  });
}

// A mosaic of pixel pipelines: every cell draws two overlapping perspective
// quads with a pseudo-random environment (up to three stages, comparison and
// indirect stages now and then, swap tables, konstant colours), textures with
// mipmaps and level of detail or odd sizes and every wrap mode, a projective
// coordinate, alpha compare, depth modes before and after texturing, blending,
// logic ops and fog. It pins down the whole pixel path at once.
TEST_F(Golden, PixelPipelineMosaic) {
  ClearEfb(0xFF204060u);
  std::mt19937 rng(20261216);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };

  // Texture 0: 64 x 64 RGBA8 with all seven levels, each level its own pattern.
  const uint32_t levels = 7;
  void* tex0 = BankAlloc(GXHostMipChainSize(GX_TF_RGBA8, 64, 64, levels));
  for (uint32_t k = 0; k < levels; ++k) {
    const uint32_t n = 64 >> k;
    std::vector<uint8_t> rgba(n * n * 4);
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) {
        uint8_t* p = &rgba[(y * n + x) * 4];
        p[0] = uint8_t(((x ^ y) & 1) ? 40 * k : 255 - 30 * k);
        p[1] = uint8_t(x * 255 / n);
        p[2] = uint8_t(y * 255 / n);
        p[3] = uint8_t(128 + ((x + y) & 7) * 16);
      }
    GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), n, n,
                        static_cast<uint8_t*>(tex0) + GXHostMipLevelOffset(GX_TF_RGBA8, 64, 64, k));
  }
  // Texture 1: 12 x 6 RGB5A3 (not a power of two), random texels.
  std::vector<uint8_t> small(12 * 6 * 4);
  for (uint8_t& b : small) b = uint8_t(rng());
  void* tex1 = BankAlloc(GXHostTextureSize(GX_TF_RGB5A3, 12, 6));
  GXHostEncodeTexture(GX_TF_RGB5A3, small.data(), 12, 6, tex1);

  Mtx44 proj;
  C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 100.0f);
  GXSetProjection(proj, GX_PERSPECTIVE);
  // The second coordinate is projective: q = 1 + 0.3 s + 0.2 t.
  const float texMtx[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.3f, 0.2f, 1, 0}};
  GXLoadTexMtxImm(texMtx, GX_TEXMTX0, GX_MTX3x4);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(2);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX1, GX_TEXMTX0);
  for (int k = 0; k < 4; ++k) {
    GXSetTevKColor(GXTevKColorID(k), GXColor{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    GXSetTevColorS10(GXTevRegID(k), GXColorS10{int16_t(pick(1400) - 300), int16_t(pick(1400) - 300),
                                                int16_t(pick(1400) - 300), int16_t(pick(600) - 100)});
  }
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_RED, GX_CH_GREEN);
  const float indMtx[2][3] = {{0.5f, 0.1f, 0}, {-0.2f, 0.4f, 0}};
  GXSetIndTexMtx(GX_ITM_0, indMtx, 1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);

  const GXTexFilter filters[] = {GX_NEAR, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR,
                                 GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN};
  const GXChannelID chans[] = {GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_NULL};
  auto randomState = [&](bool second) {
    GXTexObj o0, o1;
    GXInitTexObj(&o0, tex0, 64, 64, GX_TF_RGBA8, GXTexWrapMode(pick(3)), GXTexWrapMode(pick(3)), GX_TRUE);
    GXInitTexObjLOD(&o0, filters[pick(6)], GXTexFilter(pick(2)), 0.0f, float(pick(7)),
                    float(int(pick(5)) - 2) * 0.5f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&o0, GX_TEXMAP0);
    GXInitTexObj(&o1, tex1, 12, 6, GX_TF_RGB5A3, GXTexWrapMode(pick(3)), GXTexWrapMode(pick(3)), GX_FALSE);
    GXInitTexObjLOD(&o1, GXTexFilter(pick(2)), GXTexFilter(pick(2)), 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&o1, GX_TEXMAP1);
    const uint32_t stages = 1 + pick(3);
    GXSetNumTevStages(uint8_t(stages));
    GXSetNumIndStages(1);
    for (uint32_t i = 0; i < stages; ++i) {
      const GXTevStageID s = GXTevStageID(i);
      const uint32_t coord = pick(3);
      GXSetTevOrder(s, coord < 2 ? GXTexCoordID(coord) : GX_TEXCOORD_NULL,
                    coord < 2 ? (pick(4) ? coord : 1 - coord) : GX_TEXMAP_NULL, chans[pick(3)]);
      // Mostly a blend towards the texel, so that filtering shows rather than saturates.
      GXSetTevColorIn(s, GXTevColorArg(pick(16)), pick(2) ? GX_CC_TEXC : GXTevColorArg(pick(16)),
                      GXTevColorArg(pick(16)), pick(2) ? GX_CC_ZERO : GXTevColorArg(pick(16)));
      GXSetTevAlphaIn(s, GXTevAlphaArg(pick(8)), pick(2) ? GX_CA_TEXA : GXTevAlphaArg(pick(8)),
                      GXTevAlphaArg(pick(8)), pick(2) ? GX_CA_ZERO : GXTevAlphaArg(pick(8)));
      const bool last = i + 1 == stages;
      const GXTevOp cop = pick(8) == 0 ? GXTevOp(GX_TEV_COMP_R8_GT + pick(8)) : GXTevOp(pick(2));
      const GXTevOp aop = pick(8) == 0 ? GXTevOp(GX_TEV_COMP_R8_GT + pick(10)) : GXTevOp(pick(2));
      GXSetTevColorOp(s, cop, GXTevBias(pick(4) ? 0 : pick(3)), GXTevScale(pick(4) ? 0 : pick(4)), GXBool(pick(4) != 0),
                      last ? GX_TEVPREV : GXTevRegID(pick(4)));
      GXSetTevAlphaOp(s, aop, GXTevBias(pick(4) ? 0 : pick(3)), GXTevScale(pick(4) ? 0 : pick(4)), GXBool(pick(4) != 0),
                      last ? GX_TEVPREV : GXTevRegID(pick(4)));
      GXSetTevKColorSel(s, GXTevKColorSel(pick(0x20)));
      GXSetTevKAlphaSel(s, GXTevKAlphaSel(pick(0x20)));
      GXSetTevSwapMode(s, GXTevSwapSel(pick(3)), GXTevSwapSel(pick(3)));
      if (pick(10) == 0)
        GXSetTevIndirect(s, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                         GX_FALSE, GX_FALSE, GX_ITBA_OFF);
      else
        GXSetTevDirect(s);
    }
    const bool alwaysPass = pick(2) == 0;
    GXSetAlphaCompare(alwaysPass ? GX_ALWAYS : GXCompare(pick(8)), uint8_t(rng()), GXAlphaOp(pick(4)),
                      alwaysPass ? GX_ALWAYS : GXCompare(pick(8)), uint8_t(rng()));
    GXSetZMode(GXBool(pick(4) != 0), second ? GXCompare(pick(8)) : GX_ALWAYS, GXBool(pick(3) != 0));
    GXSetZCompLoc(GXBool(pick(2)));
    const uint32_t blend = pick(6);
    GXSetBlendMode(blend < 2 ? GX_BM_NONE : (blend < 4 ? GX_BM_BLEND : GXBlendMode(2 + pick(2))),
                   GXBlendFactor(blend == 2 ? GX_BL_SRCALPHA : pick(8)),
                   GXBlendFactor(blend == 2 ? GX_BL_INVSRCALPHA : pick(8)), GXLogicOp(pick(16)));
    if (pick(5) == 0)
      GXSetFog(GXFogType(GX_FOG_PERSP_LIN + pick(6)), 1.5f, 6.0f, 1.0f, 100.0f,
               GXColor{200, 220, 255, 255});
    else
      GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
  };
  // A quad whose corners land on the given pixels at the given distances.
  auto quad = [&](const float sx[4], const float sy[4], const float w[4], float texScale) {
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT2, 4);
    for (int i = 0; i < 4; ++i) {
      const float ex = (sx[i] / 320.0f - 1.0f) * w[i] / proj[0][0];
      const float ey = (1.0f - sy[i] / 240.0f) * w[i] / proj[1][1];
      GXPosition3f32(ex, ey, -w[i]);
      GXColor1u32(rng() | 0x40u);
      GXColor1u32(rng());
      GXTexCoord2f32(st[i][0] * texScale, st[i][1] * texScale);
      GXTexCoord2f32(st[i][0] * 2.5f - 0.7f, st[i][1] * 2.5f - 0.7f);
    }
    GXEnd();
  };
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 8; ++col) {
      const float x0 = col * 80.0f + 2, y0 = row * 80.0f + 2;
      randomState(false);
      const float ax[4] = {x0, x0 + 76, x0 + 76, x0}, ay[4] = {y0, y0, y0 + 76, y0 + 76};
      const float aw[4] = {2.0f, 5.0f, 5.0f, 2.0f};
      quad(ax, ay, aw, 1.0f + float(pick(12)));
      randomState(true);
      const float bx[4] = {x0 + 20, x0 + 70, x0 + 60, x0 + 10}, by[4] = {y0 + 12, y0 + 30, y0 + 72, y0 + 60};
      const float bw[4] = {4.0f, 3.0f, 2.0f, 3.5f};
      quad(bx, by, bw, 1.0f + float(pick(12)));
    }
  // The cells are drawn from a random state; between them the clear colour stays.
  Check("pixel_pipeline_mosaic", {{80, 40, 0x204060u, 0}, {400, 1, 0x204060u, 0}, {639, 300, 0x204060u, 0}});
}

}  // namespace
