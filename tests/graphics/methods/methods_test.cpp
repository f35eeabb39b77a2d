// Every render method draws one scene made to show what its stages do, drawn
// through the software graphics processor, checked at pixels worked out by hand
// from the method's stages and compared exactly with a golden image.
//
// The scene: a quad over (-1, -1)..(1, 1) three units in front of the camera
// (pixels 34..126 across and 18..110 down; u runs left to right and v bottom to
// top), and a smaller back-facing quad on the left that methods with a cull
// field set cull. Each texture is 8 x 8 with four solid quarters, so a pixel
// whose four filter texels lie in one quarter samples its colour exactly:
//   q00 = bottom left (u, v < 0.5), q01 = bottom right, q10 = top left, q11 = top right.
// Vertex colour (the baked light) V = (255, 128, 64); the skinned methods put
// the right-hand vertices on bone 1, which moves them by (0.6, 0.3).
//
// Arithmetic of a stage (8 bits a channel): a product x * c weighs c as
// c + c / 128 (whole part) out of 256 and rounds to nearest, so c = 255 passes x
// whole and c = 128 weighs 129 / 256; a lerp(p, q, c) is (p (256 - w) + q w) / 256
// with that weight w; a colour scale of 2 (also over-bright doubling) doubles
// before rounding; results clamp to 0..255. Blending weighs the alpha the same way.
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "graphics/runtime/lights.h"
#include "graphics/runtime/rendermethod.h"
#include "sdk/gx/gx.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {
namespace {

// An 8 x 8 RGBA8 image of four solid quarters (0xRRGGBBAA each).
brisko::tools::ModelShapeImage Quarters(const std::string& name, uint32_t q00, uint32_t q01, uint32_t q10,
                                        uint32_t q11) {
  std::vector<uint8_t> rgba(8 * 8 * 4);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const uint32_t c = row < 4 ? (col < 4 ? q00 : q01) : (col < 4 ? q10 : q11);
      for (int k = 0; k < 4; ++k) rgba[size_t((row * 8 + col) * 4 + k)] = uint8_t(c >> (24 - 8 * k));
    }
  brisko::tools::ShapeImage s;
  s.name = name;
  s.type = 0x16;  // RGBA8
  s.width = 8;
  s.height = 8;
  s.pixels.resize(GXHostTextureSize(GX_TF_RGBA8, 8, 8));
  GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), 8, 8, s.pixels.data());
  return {name, brisko::tools::WriteShapeChain(s)};
}

// The images of the scene.
std::vector<brisko::tools::ModelShapeImage> Images() {
  return {
      // (200,40,120) (40,200,160) (240,240,40) (80,120,240)
      Quarters("base", 0xC82878FFu, 0x28C8A0FFu, 0xF0F028FFu, 0x5078F0FFu),
      Quarters("alph", 0x0000FFFFu, 0x0000FF80u, 0x0000FFFFu, 0x0000FF80u),  // blue, alpha 255 left and 128 right
      Quarters("detl", 0x6432C8FFu, 0x6432C8FFu, 0x6432C8FFu, 0x6432C8FFu),  // (100, 50, 200)
      Quarters("mask", 0x000000FFu, 0xFFFFFFFFu, 0x808080FFu, 0xFFFFFFFFu),  // 0, 255, 128, 255
      // The shadow camera's picture: 255 in q00, 128 in q11, 0 elsewhere.
      Quarters("shad", 0xFFFFFFFFu, 0x00000000u, 0x00000000u, 0x80808080u),
      Quarters("stat", 0x00000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFFFFFFu),  // baked shadow on the right
      // The ramp by s: no colour and alpha 255 left, colour 60 and alpha 128 right.
      Quarters("ramp", 0x000000FFu, 0x3C3C3C80u, 0x000000FFu, 0x3C3C3C80u),
      // (10,5,5) (20,10,10) (40,30,20) (15,15,15)
      Quarters("ripl", 0x0A0505FFu, 0x140A0AFFu, 0x281E14FFu, 0x0F0F0FFFu),
  };
}

constexpr uint32_t kBackground = 0x203040u;
constexpr uint32_t kWhite = 0xFFFFFFu;

struct Pixel {
  int x, y;
  uint32_t rgb;
  int tolerance;  // interpolated vertex colours only
};

// Where the worked pixels lie (46.19 pixels a unit about the centre (80, 64)):
// in the quad's quarters, on the side quad, where only the skinned quad reaches
// and where it no longer reaches.
constexpr int kLeft = 56, kRight = 103, kTop = 40, kBottom = 87;  // u or v 0.25 and 0.75
constexpr int kSideX = 22, kSideY = 52;                           // side quad, u 0.76, v 0.75: q11
constexpr int kSkinX = 144, kSkinY = 23;                          // skinned only, u 0.92, v 0.80: q11
constexpr int kLeftX = 120, kLeftY = 105;                         // below the skinned bottom edge (y 100)

struct Row {
  const char* method;
  const char* texture1;  // the method's Texture1, Texture2, Texture3
  const char* texture2;
  const char* texture3;
  uint32_t opacity;  // AlphaScaleValue
  std::vector<Pixel> pixels;
};

// clang-format off
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // V alone, red at the bottom vertices and blue at the top.
      {"Gouraud", "", "", "", 255, {
          {kLeft, kBottom, 0xC0003Fu, 1},  // v = 0.246: 255 x 0.754 red, 255 x 0.246 blue
          {kLeft, kTop, 0x3F00C0u, 1},     // v = 0.754
          {kSideX, kSideY, 0x4000BFu, 1},  // v = 0.749 on the side quad, drawn (no cull field)
      }},
      // Modulator (255, 191, 127) x diffuse (224, 192, 160) + translate (25, 51, 0).
      {"GouraudVizo", "", "", "", 255, {
          {kLeft, kTop, 0xF9C350u, 0},     // 255*225/256 + 25 = 249, 191*193/256 + 51 = 195, 127*161/256 = 80
          {kRight, kBottom, 0xF9C350u, 0}, // the same everywhere
          {150, 110, kBackground, 0},
      }},
      // T0 x modulator, then x diffuse + translate.
      {"TextureVizo", "", "", "", 255, {
          {kLeft, kTop, 0xECBB0Du, 0},     // q10: (240, 180, 20), then (236, 187, 13)
          {kRight, kTop, 0x5F774Bu, 0},    // q11: (80, 90, 119), then (95, 119, 75)
          {kLeft, kBottom, 0xC94A26u, 0},  // q00: (200, 30, 60), then (201, 74, 38)
      }},
      // T0 x V, doubled (over-bright); the side quad culled.
      {"BriskoTexture", "", "", "", 255, {
          {kLeft, kTop, 0xFFF214u, 0},     // q10 (240,240,40): 2*240 clamps, 2*240*129/256 = 242, 2*40*64/256 = 20
          {kLeft, kBottom, 0xFF283Cu, 0},  // q00 (200,40,120): 255, 40, 60
          {kSideX, kSideY, kBackground, 0},
      }},
      // As BriskoTexture without a cull field: the side quad is drawn.
      {"BriskoTextureBakedLight", "", "", "", 255, {
          {kLeft, kTop, 0xFFF214u, 0},     // q10 as BriskoTexture
          {kRight, kBottom, 0x50CA50u, 0}, // q01 (40,200,160): 80, 202, 80
          {kSideX, kSideY, 0xA07978u, 0},  // q11 (80,120,240): 160, 121, 120
      }},
      // The texture matrix moves u by 0.5: each pixel shows the quarter beside it.
      {"BriskoAnimatedTexture", "", "", "", 255, {
          {kLeft, kTop, 0xA07978u, 0},     // u 0.75: q11
          {kLeft, kBottom, 0x50CA50u, 0},  // u 0.75: q01
          {kSideX, kSideY, 0xFFF214u, 0},  // u 0.26: q10
      }},
      // Skinned: the right edge on bone 1 reaches x = 1.6 and y from -0.7 to 1.3.
      {"BriskoTexture_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, 0xA07978u, 0},  // q11 doubled as BriskoTexture
          {kLeft, kBottom, 0xFF283Cu, 0},  // u 0.19, v 0.22: q00
          {kLeftX, kLeftY, kBackground, 0},  // below the moved bottom edge
          {kSideX, kSideY, 0xA07978u, 0},    // bone 0: in place
      }},
      // Colour T0 x V doubled; alpha T1 x 254 blends over the background (32, 48, 64).
      {"BriskoTextureAlphaDXT", "alph", "", "", 254, {
          {kLeft, kTop, 0xFEF114u, 0},     // (255,242,20) at alpha 255*255/256 = 254: (255 s + d) / 256
          {kRight, kTop, 0x61545Cu, 0},    // q11 (80,60,60) doubled (160,120,120) at alpha 128: (129 s + 127 d) / 256
          {kLeft, kBottom, 0xFE283Cu, 0},  // (255,40,60) at alpha 254
      }},
      // P = T0 x V; R0 = V x T1 (100,25,50); lerp(P, R0, T2 at u + 0.5), doubled.
      {"BriskoTextureAlphaDXTBase", "detl", "mask", "", 255, {
          {kLeft, kTop, 0xC83264u, 0},     // mask q11 = 255: 2 R0
          {kRight, kTop, 0xB4556Eu, 0},    // mask q10 = 128: 2 (P 127 + R0 129) / 256, P = q11 x V (80,60,60)
          {kRight, kBottom, 0x50CA50u, 0}, // mask q00 = 0: 2 P, P = (40,101,40)
      }},
      // P = 2 T0 x V; R0 = 128 x shadow; lerp(P, K0 (16,32,64), R0); the side quad culled.
      {"BriskoTextureShadow", "shad", "", "", 255, {
          {kLeft, kTop, 0x87882Au, 0},     // shadow 255, R0 128: ((255,242,20) 127 + K0 129) / 256
          {kRight, kTop, 0xA07978u, 0},    // shadow 0: P
          {kRight, kBottom, 0x409F4Cu, 0}, // shadow 128, R0 65: ((80,202,80) 191 + K0 65) / 256
          {kSideX, kSideY, kBackground, 0},
      }},
      // As BriskoTextureShadow at half intensity (no colour scale) and no cull field.
      {"BriskoTextureBakedLightShadow", "shad", "", "", 255, {
          {kLeft, kTop, 0x7F4C25u, 0},     // P (240,121,10) shadowed: (127, 76, 37)
          {kRight, kTop, 0x503C3Cu, 0},    // P (80,60,60)
          {kRight, kBottom, 0x22532Eu, 0}, // P (40,101,40) at R0 65: (34, 83, 46)
          // Left of the shadow camera: its clamped edge shadows (80,60,60) to (48,46,62).
          {kSideX, kSideY, 0x302E3Eu, 0},
      }},
      // As BriskoTextureShadow (colour scale 2) without its cull field.
      {"BriskoTextureBakedLightShadowDouble", "shad", "", "", 255, {
          {kLeft, kTop, 0x87882Au, 0},
          {kRight, kBottom, 0x409F4Cu, 0},
          {kSideX, kSideY, 0x574C5Cu, 0},  // (160,121,120) shadowed by the clamped edge
      }},
      // P = T0 x V; shadow from Texture2; lerp doubled; alpha T1 x 254.
      {"BriskoTextureAlphaDXTShadow", "alph", "shad", "", 254, {
          {kLeft, kTop, 0xFD984Au, 0},     // 2 lerp((240,121,10), K0, 128) = (254,152,74) at alpha 254
          {kRight, kTop, 0x61545Cu, 0},    // unshadowed (160,120,120) at alpha 128
          {kRight, kBottom, 0x326C4Eu, 0}, // 2 lerp((40,101,40), K0, 65) = (68,167,92) at alpha 128
      }},
      // lerp(P, R0, mask) = P', then 2 lerp(P', K0, shadow), each stage rounding.
      {"BriskoTextureAlphaDXTBaseShadow", "detl", "mask", "shad", 255, {
          {kLeft, kTop, 0x733972u, 0},     // P' = R0 (100,25,50), shadowed: 2 (P' 127 + K0 129) / 256
          {kRight, kTop, 0xB4546Eu, 0},    // P' = (P 127 + R0 129) / 256 = (90,42,55), unshadowed: doubled
          {kRight, kBottom, 0x44A75Cu, 0}, // P' = P (40,101,40) at shadow 65
      }},
      // Baked shadow (Texture1 at u + 0.5) and the camera's shadow, the stronger of the two.
      {"BriskoTextureStaticShadow", "stat", "shad", "", 255, {
          {kLeft, kTop, 0xFE984Au, 0},     // both 128: (128 - 128) + 128 = 128
          {kRight, kTop, 0xA07878u, 0},    // neither: 2 P
          {kLeft, kBottom, 0xD7345Eu, 0},  // baked only: 2 lerp((200,20,30), K0, 128)
          {kRight, kBottom, 0x44A75Cu, 0}, // camera's 128 only: 0 - 65 clamps to 0, + 65
      }},
      // Casters: white whatever V, the side quad drawn.
      {"BriskoShadow", "", "", "", 255, {
          {kLeft, kTop, kWhite, 0}, {kRight, kBottom, kWhite, 0}, {kSideX, kSideY, kWhite, 0},
          {150, 110, kBackground, 0},
      }},
      // Skinned casters, from float and from 16-bit positions: the moved corner white.
      {"BriskoShadow_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, kWhite, 0}, {kLeft, kBottom, kWhite, 0}, {kLeftX, kLeftY, kBackground, 0},
      }},
      {"BriskoCompressShadow_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, kWhite, 0}, {kLeft, kBottom, kWhite, 0}, {kLeftX, kLeftY, kBackground, 0},
      }},
      {"BriskoCompressPlaceableShadow_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, kWhite, 0}, {kLeft, kBottom, kWhite, 0}, {kLeftX, kLeftY, kBackground, 0},
      }},
      // Lit V = ambient (127,127,191) + the red light: (255,127,191). P = T0 x V; the ramp
      // at s = 0.5 + 0.5 nx (0.2 at the left vertices, 0.8 at the right) adds its
      // colour and scales P by its alpha.
      {"BriskoToonShade", "", "", "", 255, {
          {kLeft, kTop, 0xF0771Eu, 0},     // q10: P (240,119,30), s 0.35: left band, P unchanged
          {kRight, kTop, 0x645A97u, 0},    // q11: P (80,60,180), s 0.65: 60 + P 129 / 256
          {kLeft, kBottom, 0xC8145Au, 0},  // q00: P (200,20,90), left band
          {kSideX, kSideY, 0x645A97u, 0},  // side quad q11, s 0.66
      }},
      {"BriskoToonShade_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, 0x645A97u, 0},  // q11, s 0.75 (its vertices on bone 1)
          {kLeft, kBottom, 0xC8145Au, 0},
          {kLeftX, kLeftY, kBackground, 0},
          {kSideX, kSideY, 0x645A97u, 0},
      }},
      // As BriskoToonShade_HWSkin, from 16-bit positions.
      {"BriskoLitPlaceable_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, 0x645A97u, 0}, {kLeft, kBottom, 0xC8145Au, 0}, {kLeftX, kLeftY, kBackground, 0},
          {kSideX, kSideY, 0x645A97u, 0},
      }},
      // With a cull field: the side quad culled.
      {"BriskoCharFaceToonShade_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, 0x645A97u, 0}, {kLeft, kBottom, 0xC8145Au, 0}, {kLeftX, kLeftY, kBackground, 0},
          {kSideX, kSideY, kBackground, 0},  // culled
      }},
      // As BriskoCharFaceToonShade_HWSkin (its ScaleMatrix is not read).
      {"BriskoCompressToonShade_HWSkin", "", "", "", 255, {
          {kSkinX, kSkinY, 0x645A97u, 0}, {kLeft, kBottom, 0xC8145Au, 0}, {kLeftX, kLeftY, kBackground, 0},
          {kSideX, kSideY, kBackground, 0},
      }},
      // T0 plus the two ripple samples (at u and at u + 0.5) x 94 when their red is over 41.
      {"BriskoWater2", "ripl", "", "", 255, {
          {kRight, kTop, 0x6489FDu, 0},    // ripple (15,15,15) + (40,30,20): red 55, + (20,17,13) to q11
          {kLeft, kBottom, 0xC82878u, 0},  // ripple (10,5,5) + (20,10,10): red 30, nothing added to q00
          {kLeft, kTop, 0xFFFF35u, 0},     // q10 + (20,17,13) clamps: (255, 255, 53)
          {kSideX, kSideY, 0x6489FDu, 0},  // as at the top right
      }},
  };
  return rows;
}
// clang-format on

// The scene's data for the fields that differ from the shared quad's. The
// quad winds clockwise on the screen (front-facing), the side quad the other way.
std::map<std::string, ModelField> SceneFields(const Row& row, bool side, bool halves, bool vizo) {
  struct Corner {
    float u, v;
  };
  const std::vector<Corner> corners = side ? std::vector<Corner>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}
                                           : std::vector<Corner>{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const float x0 = side ? -1.7f : -1, x1 = side ? -1.1f : 1, y0 = side ? -0.5f : -1, y1 = -y0;
  const float one = !halves ? 1 : vizo ? 16384 : 4096;  // 15 fraction bits (scaled by 2) or 12 from the program
  const bool gouraud = std::strcmp(row.method, "Gouraud") == 0;
  std::vector<float> xyz, uv, uv1;
  std::vector<int16_t> fixed, normals;
  std::vector<uint32_t> colours;
  for (const Corner& c : corners) {
    const float p[3] = {x0 + c.u * (x1 - x0), y0 + c.v * (y1 - y0), 0};
    for (float q : p) {
      xyz.push_back(q);
      fixed.push_back(int16_t(q * one));
    }
    // Tilted 0.6 towards the quad's left or right edge (14 fraction bits).
    normals.insert(normals.end(), {int16_t(c.u < 0.5f ? -9830 : 9830), 0, 13107});
    // Gouraud: red at the bottom, blue at the top; the others the baked light V.
    colours.push_back(!gouraud ? 0xFF8040FFu : c.v < 0.5f ? 0xFF0000FFu : 0x0000FFFFu);
    uv.insert(uv.end(), {c.u, c.v});
    uv1.insert(uv1.end(), {c.u + 0.5f, c.v});
  }
  std::map<std::string, ModelField> f;
  f["Coordinates"] = halves ? ModelField::Halves(fixed, 4) : ModelField::Floats(xyz, 4);
  f["Normals"] = ModelField::Halves(normals, 4);
  f["Colours"] = ModelField::Words(colours, 4);
  f["UVs"] = ModelField::Floats(uv, 4);
  f["UVs1"] = ModelField::Floats(uv1, 4);
  f["Texture"] = ModelField::Tar("base");
  if (*row.texture1) f["Texture1"] = ModelField::Tar(row.texture1);
  if (*row.texture2) f["Texture2"] = ModelField::Tar(row.texture2);
  if (*row.texture3) f["Texture3"] = ModelField::Tar(row.texture3);
  f["SpecularMap"] = ModelField::TarPointer("ramp");
  f["AlphaScaleValue"] = ModelField::Words({row.opacity});
  f["IsBackFaceCulled"] = f["CullEnabled"] = ModelField::Words({1});
  f["TextureMatrix1"] = ModelField::Floats(Matrix(1, 1, 0, 0), 1);
  f["TextureMatrix2"] = ModelField::Floats(Matrix(1, 1, 0.5f, 0), 1);
  // Records of bone 0 and bone 1, each whole (a second weight of 0).
  f["Weights"] = ModelField::Words({0x3F800000u, 0, 0, 0, 0x3F800001u, 0, 0, 0}, 2);
  return f;
}

class MethodTest : public RenderTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    names_.Register();
    // Ambient (127, 127, 191) and a red light far in front: the lit colour is
    // the ambient with red saturated wherever the normal faces the camera.
    names_.lights->SetAmbientColour(VornGL::FloatColour(0.5f, 0.5f, 0.75f, 1));
    names_.lights->SetPosition(0, COORD3(0, 0, 1000));
    names_.lights->SetColour(0, VornGL::FloatColour(1, 0, 0, 1));
    // The animated texture's matrix moves u by 0.5.
    const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    std::memcpy(names_.texMatrix, t, sizeof t);
  }
  void TearDown() override {
    RenderTest::TearDown();  // the device goes first: its pools name these
    names_.Free();
  }
  EngineNames names_;
};

TEST_P(MethodTest, DrawsWhatItsStagesMake) {
  const Row& row = GetParam();
  const std::string name = row.method;
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod(name.c_str());
  ASSERT_NE(method, nullptr) << name;
  ModelWriter w;
  for (const auto& image : Images()) w.AddShape(image);
  ModelDesc m;
  m.name = "quad";
  ModelGroup g;
  g.name = "body";
  const bool skinned = name.find("_HWSkin") != std::string::npos;
  const bool halves = method->mFieldSizes[method->FieldIndex("Coordinates")] == 6;
  const bool vizo = name.find("Vizo") != std::string::npos;
  for (const bool side : {false, true}) {
    QuadBuilder b{method, ListOnly(name), skinned, SceneFields(row, side, halves, vizo)};
    if (!side) b.matrices = {0, 0, 3, 3};  // the right-hand vertices on bone 1's matrix
    g.primitives.push_back(b.Build());
  }
  m.groups.push_back(g);
  w.AddModel(m);
  VornGL::DynamicLoader* loader = Link(w.Emit());
  ASSERT_TRUE(loader->IsLinked());
  VornGL::Model* model = FirstModel(loader);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->IsDrawable()) << name;
  model->Draw(Identity());
  const std::vector<uint8_t> shot = Shot();
  for (const Pixel& p : row.pixels) {
    const uint32_t got = PixelRGB(shot, p.x, p.y);
    for (int shift = 16; shift >= 0; shift -= 8) {
      const int want = int(p.rgb >> shift & 0xFF), have = int(got >> shift & 0xFF);
      EXPECT_LE(std::abs(have - want), p.tolerance)
          << name << " at (" << p.x << ", " << p.y << "): " << std::hex << got << " for " << p.rgb;
    }
  }
  CheckGolden("method_" + name);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, MethodTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.method); });

}  // namespace
}  // namespace gfxtest
