// Small scenes drawn headless, copied to the external frame buffer, scanned out
// and compared exactly with the images in golden/. BRISKO_UPDATE_GOLDEN=1
// rewrites the images instead (look at them before keeping them).
#include <cmath>
#include <cstdlib>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/mtx/mtx.h"
#include "sdk/vi/png.h"
#include "sdk/vi/vi.h"

namespace {

using namespace gxtest;

class Golden : public GxTest {
 protected:
  uint32_t Threads() const override { return 4; }

  void Check(const char* name) {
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
    const std::string path = std::string(BRISKO_GX_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(VIHostWritePng(path, pic.data(), w, h));
      return;
    }
    std::vector<uint8_t> want;
    uint32_t gw = 0, gh = 0;
    ASSERT_TRUE(VIHostReadPng(path, &want, &gw, &gh)) << path;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    size_t differing = 0;
    for (size_t i = 0; i < pic.size(); ++i) differing += pic[i] != want[i];
    EXPECT_EQ(differing, 0u) << name;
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
  Check("flat_gouraud");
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
  Check("textured_blend_depth");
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
  Check("lit_sphere");
}

}  // namespace
