// One small model per render method, written with the asset writer, linked,
// drawn through the software graphics processor and compared exactly with a
// golden image.
#include <cstring>
#include <new>

#include "graphics/runtime/lights.h"
#include "graphics/runtime/rendermethod.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/graphics/methods/quad_builder.h"

namespace gfxtest {

class MethodTest : public RenderTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    names_.Register();
  }
  void TearDown() override {
    RenderTest::TearDown();  // the device goes first: its pools name these
    names_.Free();
  }
  EngineNames names_;
};

TEST_P(MethodTest, DrawsItsModelAsTheGoldenImage) {
  const std::string name = GetParam();
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod(name.c_str());
  ASSERT_NE(method, nullptr) << name;
  ModelWriter w;
  for (int i = 0; i < 4; ++i) w.AddShape(Shape("tex" + std::to_string(i), i * 3));
  w.AddShape(Shape("ramp", 5));
  ModelDesc m;
  m.name = "quad";
  ModelGroup g;
  g.name = "body";
  g.primitives.push_back(QuadBuilder{method, ListOnly(name), name.find("_HWSkin") != std::string::npos}.Build());
  m.groups.push_back(g);
  w.AddModel(m);
  VornGL::DynamicLoader* loader = Link(w.Emit());
  ASSERT_TRUE(loader->IsLinked());
  VornGL::Model* model = FirstModel(loader);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->IsDrawable()) << name;
  model->Draw(Identity());
  CheckGolden("method_" + name);
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, MethodTest,
    ::testing::Values("Gouraud", "GouraudVizo", "TextureVizo", "BriskoTexture", "BriskoTextureBakedLight",
                      "BriskoAnimatedTexture", "BriskoTexture_HWSkin", "BriskoTextureAlphaDXT",
                      "BriskoTextureAlphaDXTBase", "BriskoTextureShadow", "BriskoTextureBakedLightShadow",
                      "BriskoTextureBakedLightShadowDouble", "BriskoTextureAlphaDXTShadow",
                      "BriskoTextureAlphaDXTBaseShadow", "BriskoTextureStaticShadow", "BriskoShadow",
                      "BriskoShadow_HWSkin", "BriskoCompressShadow_HWSkin", "BriskoCompressPlaceableShadow_HWSkin",
                      "BriskoToonShade", "BriskoToonShade_HWSkin", "BriskoLitPlaceable_HWSkin",
                      "BriskoCharFaceToonShade_HWSkin", "BriskoCompressToonShade_HWSkin", "BriskoWater2"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace gfxtest
