// The UI methods' paths the one-quad pictures do not reach: the textured
// method's two-palette mode, the take-over State serving the whole run, and
// the output buffers a program reserves from its fields.
#include <cstring>
#include <string>
#include <vector>

#include "graphics/runtime/pcode.h"
#include "graphics/runtime/rendermethod.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {
namespace {

using brisko::tools::ShapeImage;

// An 8 x 8 image of one type; pixels and palette filled by the caller.
ShapeImage Image(uint8_t type, uint8_t paletteType = 0) {
  // The palette has 32 entries of two bytes, 64 bytes in all. Type 0x33 holds two such palettes
  // one after the other, hence 128.
  ShapeImage s;
  s.name = "img";
  s.type = type;
  s.width = 8;
  s.height = 8;
  s.pixels.resize(brisko::tools::ShapePixelBytes(type, 8, 8, 0));
  if (paletteType != 0) {
    s.hasPalette = true;
    s.paletteType = paletteType;
    s.paletteColours = 32;
    s.paletteEntries.assign(paletteType == 0x33 ? 128 : 64, 0);
  }
  return s;
}

// Sets entry i of a double palette: the first palette (red, alpha) and the
// second (blue, green), each an intensity-alpha pair stored alpha first.
void SetDouble(ShapeImage& s, int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // The second palette begins at byte 64, so entry 3 occupies bytes 6 and 7 and bytes 70 and 71.
  // The index must stay below 32, or the first pair would run into the second palette.
  s.paletteEntries[2 * i] = a;
  s.paletteEntries[2 * i + 1] = r;
  s.paletteEntries[64 + 2 * i] = g;
  s.paletteEntries[64 + 2 * i + 1] = b;
}

class VizoPathsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    names_.Register();
  }
  // The base teardown deletes the loaders and the device first, so the names are still registered
  // while those go.
  void TearDown() override {
    RenderTest::TearDown();
    names_.Free();
  }

  // A primitive of a UI method with a neutral colour transform (the texture
  // or the diffuse colour comes through unchanged).
  static ModelPrimitive Neutral(const VornGL::RenderMethod* m, uint32_t diffuse = 0xFFFFFFFFu) {
    // Fields are found by name because the methods sharing this helper need not have the same
    // layout. FieldIndex is negative for a field the method lacks, which is how a method without a
    // texture skips that step.
    ModelPrimitive p = QuadBuilder{m, false, false}.Build();
    p.fields[m->FieldIndex("ColourModulator")] = ModelField::Floats({1, 1, 1, 1}, 1);
    p.fields[m->FieldIndex("ColourTranslate")] = ModelField::Floats({0, 0, 0, 0}, 1);
    p.fields[m->FieldIndex("MatDiffuseColour")] = ModelField::Words({diffuse});
    if (m->FieldIndex("Texture") >= 0) p.fields[m->FieldIndex("Texture")] = ModelField::Tar("img");
    return p;
  }

  // Puts all the primitives into one group of one model, so that they are drawn as a run, and
  // links the result. The shape is named "img" to match the reference Neutral stores. The checks
  // are EXPECT because gtest's ASSERT cannot be used in a function that returns a value; callers
  // test the pointer themselves.
  VornGL::Model* Build(const std::vector<ModelPrimitive>& prims, const ShapeImage* image) {
    ModelWriter w;
    if (image != nullptr) w.AddShape({"img", brisko::tools::WriteShapeChain(*image)});
    ModelDesc m;
    m.name = "ui";
    ModelGroup g;
    g.name = "shapes";
    g.primitives = prims;
    m.groups.push_back(g);
    w.AddModel(m);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    EXPECT_TRUE(loader->IsLinked());
    VornGL::Model* model = FirstModel(loader);
    EXPECT_NE(model, nullptr);
    if (model != nullptr) {
      EXPECT_TRUE(model->IsDrawable());
    }
    return model;
  }

  EngineNames names_;
};

constexpr uint32_t kBackground = 0x203040u;

TEST_F(VizoPathsTest, TexturedMethodChoosesItsModeFromImageAndPalette) {
  const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod("TextureVizo");
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* what;
    ShapeImage image;
    uint32_t rgb;
  };
  ShapeImage rgb565 = Image(0x14);
  // Each pixel becomes 0x07E0, the six green bits all set, so the picture must read 0x00FF00.
  for (size_t i = 0; i < rgb565.pixels.size(); i += 2) rgb565.pixels[i] = 0x07, rgb565.pixels[i + 1] = 0xE0;
  ShapeImage single = Image(0x19, 0x32);
  // Every pixel selects entry 3, whose two bytes sit at offsets 6 and 7. 0x801F has the top bit
  // set for opaque and the low five bits set for full blue.
  std::memset(single.pixels.data(), 3, single.pixels.size());
  single.paletteEntries[6] = 0x80, single.paletteEntries[7] = 0x1F;  // opaque blue
  ShapeImage twin = Image(0x19, 0x33);
  std::memset(twin.pixels.data(), 3, twin.pixels.size());
  // The four channels differ, so a swapped pair or a palette used for the wrong channels changes
  // the expected 0xC08020.
  SetDouble(twin, 3, 0xC0, 0x80, 0x20, 0xFF);
  const Case cases[] = {
      {"RGB 5-6-5 image: normal mode", rgb565, 0x00FF00u},
      {"index image, 5-5-5 palette: normal mode", single, 0x0000FFu},
      {"index image, double palette: red from the first, green and blue from the second", twin, 0xC08020u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this clear, the quad left by the previous case could pass for the current one.
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
    VornGL::Model* model = Build({Neutral(m)}, &c.image);
    ASSERT_NE(model, nullptr);
    model->Draw(Identity());
    const std::vector<uint8_t> shot = Shot();
    EXPECT_EQ(PixelRGB(shot, kShotW / 2, kShotH / 2), c.rgb);
  }
}

TEST_F(VizoPathsTest, DoublePaletteImageDrawsAsTheGoldenImage) {
  const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod("TextureVizo");
  ASSERT_NE(m, nullptr);
  ShapeImage twin = Image(0x19, 0x33);
  // The index steps every four bytes and shifts by one at byte 32: byte 0 gives 0, byte 4 gives 1,
  // and byte 32 gives (8 + 1) % 4 = 1. Only entries 0 to 3 occur, the four set below.
  for (size_t i = 0; i < twin.pixels.size(); ++i) twin.pixels[i] = uint8_t((i / 4 + i / 32) % 4);
  SetDouble(twin, 0, 0xFF, 0x00, 0x00, 0xFF);
  SetDouble(twin, 1, 0x00, 0xFF, 0x00, 0xFF);
  SetDouble(twin, 2, 0x00, 0x00, 0xFF, 0xFF);
  SetDouble(twin, 3, 0xFF, 0xFF, 0x00, 0xFF);
  // The fixture's own colour transform, so the two-palette stages feed the
  // modulate-and-add stages as they do in a movie.
  ModelPrimitive p = QuadBuilder{m, false, false}.Build();
  p.fields[m->FieldIndex("Texture")] = ModelField::Tar("img");
  VornGL::Model* model = Build({p}, &twin);
  ASSERT_NE(model, nullptr);
  model->Draw(Identity());
  CheckGolden("vizo_TextureVizo_double_palette");
}

// Two quads side by side in 16-bit positions with 15 fraction bits (the
// fixture's ScaleMatrix doubles them).
ModelField Coordinates(float left, float right, bool reversed) {
  // Halving before scaling makes room for the doubling: -1.6 is stored as -0.8 * 32768, cut to
  // -26214. The edges must lie within -2 and 2, or the 16-bit value overflows. The reversed order
  // walks the same four corners the other way round, which flips the side the quad faces.
  auto q = [](float v) { return int16_t(v * 32768.0f); };
  const int16_t l = q(left / 2), r = q(right / 2), b = q(-0.25f), t = q(0.25f);
  if (reversed) return ModelField::Halves({l, b, 0, l, t, 0, r, t, 0, r, b, 0}, 4);
  return ModelField::Halves({l, b, 0, r, b, 0, r, t, 0, l, t, 0}, 4);
}

TEST_F(VizoPathsTest, StateOfThePrimitiveThatTookOverServesTheWholeRun) {
  for (const char* name : {"GouraudVizo", "TextureVizo"}) {
    SCOPED_TRACE(name);
    const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod(name);
    ASSERT_NE(m, nullptr);
    ShapeImage white = Image(0x14);
    // A white texture leaves the diffuse colour as the only source of colour, so the textured
    // method can be judged by the same checks as the untextured one.
    std::memset(white.pixels.data(), 0xFF, white.pixels.size());
    const int state = m->FieldIndex("State");
    ModelPrimitive first = Neutral(m, 0xFF0000FFu);
    first.fields[m->FieldIndex("Coordinates")] = Coordinates(-1.6f, -0.4f, true);
    // The two State strings differ only in entry 50. The first quad also has the opposite winding
    // from the second, so if both show under the first State, culling is off and not merely turned
    // to the other face.
    first.fields[state] = ModelField::State("48=0x80;50=0");
    ModelPrimitive second = Neutral(m, 0x00FF00FFu);
    second.fields[m->FieldIndex("Coordinates")] = Coordinates(0.4f, 1.6f, false);
    second.fields[state] = ModelField::State("48=0x80;50=1");
    // One sample point for each quad; the quads leave a gap from -0.4 to 0.4 around the centre.
    const int leftX = kShotW / 2 - 22, rightX = kShotW / 2 + 22, y = kShotH / 2;

    // Alone, the second quad's own State culls it.
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
    // This is the control: unless the second quad vanishes under its own State, its appearance in
    // the run below would prove nothing.
    VornGL::Model* alone = Build({second}, &white);
    ASSERT_NE(alone, nullptr);
    alone->Draw(Identity());
    EXPECT_EQ(PixelRGB(Shot(), rightX, y), kBackground);

    // After the first quad, the first quad's State (no culling) serves it.
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
    VornGL::Model* run = Build({first, second}, &white);
    ASSERT_NE(run, nullptr);
    run->Draw(Identity());
    const std::vector<uint8_t> shot = Shot();
    const uint32_t left = PixelRGB(shot, leftX, y), right = PixelRGB(shot, rightX, y);
    EXPECT_NE(left, kBackground);
    EXPECT_NE(right, kBackground);
    // Each keeps its own diffuse colour.
    EXPECT_EQ(left & 0x00FF00u, 0u);
    // The second diffuse colour, 0x00FF00FF, has no red. Had the first quad's colour been kept for
    // the run along with its State, red would show here.
    EXPECT_EQ(right & 0xFF0000u, 0u);
  }
}

// A render method of the test's own with two output positions.
const char* const kNames[] = {"A", "B", "C", nullptr};
// Sizes match the three names by position, and the name list ends with a null pointer.
const int kSizes[] = {8, 8, 4};
void* gDest[1];
uint32_t gSource[1];
void* gScratch[1];
// The interpreter stores the reserved addresses here through gData, and the test reads them back.
// There are two slots, so a program with three outputs must be refused.
void* gOutput[2];
const uint8_t kDefault[] = {0x00};
VornGLInternal::PCodeData gData = {nullptr, nullptr, -1, 0, gDest, gSource, 1, gScratch, gOutput, kDefault, nullptr, 0, 0,
                                   0, 0, {}, 0, 1, 0, 1, 2};
void Nothing(VornGL::GeoPrim*) {}
// All four callbacks do nothing, which leaves the program as the only thing under test. The test
// looks the method up by name and gets the registered copy, which is a different object from this
// one.
VornGL::RenderMethod gOutputMethod(Nothing, Nothing, Nothing, Nothing, kNames, kSizes, "VizoPathsOutputMethod", &gData);

TEST_F(VizoPathsTest, OutputBuffersAreSizedFromTheirFieldsOnThirtyTwoByteBoundaries) {
  struct Case {
    const char* what;
    // After 0x06 come pairs of field number and bytes per element, up to the pair that starts with
    // 0xFF. In the first case field 0 has 5 elements of 12 bytes and field 1 has 3 of 4, giving 60
    // and 12.
    std::vector<uint8_t> code;
    uint32_t countA, countB;
    bool ok;
    int outputs;
    unsigned sizes[2];
  } cases[] = {
      {"two outputs", {0x06, 0, 12, 1, 4, 0xFF, 0, 0x00}, 5, 3, true, 2, {60, 12}},
      {"one output of nothing", {0x06, 1, 20, 0xFF, 0, 0x00}, 5, 0, true, 1, {0, 0}},
      {"longer than the method's array", {0x06, 0, 4, 1, 4, 0, 4, 0xFF, 0, 0x00}, 1, 1, false, 0, {0, 0}},
      {"a field the method lacks", {0x06, 7, 4, 0xFF, 0, 0x00}, 1, 1, false, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block is laid out by hand: the primitive and its field table from byte 0, field data at
    // 64, 192 and 320, and the program at 512. The table must end before byte 64, or writing the
    // data would overwrite it.
    uint8_t* memory = static_cast<uint8_t*>(MemMgr::Alloc(1024, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "prim"));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0, 1024);
    auto* prim = reinterpret_cast<VornGL::GeoPrim*>(memory);
    prim->renderMethod = MEMHostToWord(VornGLInternal::RegisteredRenderMethod("VizoPathsOutputMethod"));
    uint8_t* program = memory + 512;
    std::memcpy(program, c.code.data(), c.code.size());
    prim->program = MEMHostToWord(program);
    for (int i = 0; i < 3; ++i) {
      uint8_t* data = memory + 64 + 128 * i;
      prim->Fields()[i].count = 1;
      prim->Fields()[i].data = MEMHostToWord(data);
    }
    // The element counts the outputs are sized by: the word at byte 4.
    reinterpret_cast<be_u32*>(memory + 64)[1] = c.countA;
    reinterpret_cast<be_u32*>(memory + 64 + 128)[1] = c.countB;
    // The program is checked against this block's bounds. The range is reset before the block is
    // freed, so nothing later is measured against memory that is gone.
    VornGLInternal::gDrawImage = VornGLInternal::ImageRange{memory, 1024};
    // CheckPCode returns null for an accepted program. Only accepted programs go on to be run.
    EXPECT_EQ(VornGLInternal::CheckPCode(program, c.code.size(), gOutputMethod, VornGLInternal::gDrawImage) == nullptr,
              c.ok);
    if (c.ok) {
      VornGL::VolatileBuffer* vb = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
      // Clearing the slots keeps an address from an earlier case from passing for a new one, and
      // lets the one-output case show that the second slot stays untouched.
      gOutput[0] = gOutput[1] = nullptr;
      const unsigned before = vb->Used();
      ASSERT_TRUE(VornGLInternal::ProcessPCode(prim, VornGLInternal::PCODE_NEW_METHOD));
      const auto a = reinterpret_cast<uintptr_t>(gOutput[0]);
      // An output of zero bytes still gets an address.
      ASSERT_NE(a, 0u);
      EXPECT_EQ(a % 32, 0u);
      if (c.outputs == 2) {
        const auto b = reinterpret_cast<uintptr_t>(gOutput[1]);
        EXPECT_EQ(b % 32, 0u);
        EXPECT_GE(b, a + c.sizes[0]);
        // With the 32-byte alignment, these bounds leave one possible place: for 60 bytes, b must
        // be a + 64.
        EXPECT_LT(b, a + c.sizes[0] + 32);
        // The first size is rounded up and the second is not: 60 becomes 64, and with 12 more at
        // least 76 bytes must have been taken.
        EXPECT_GE(vb->Used() - before, (c.sizes[0] + 31) / 32 * 32 + c.sizes[1]);
      } else {
        EXPECT_EQ(gOutput[1], nullptr);
      }
    }
    VornGLInternal::gDrawImage = VornGLInternal::ImageRange{};
    MemMgr::Free(memory);
  }
}

}  // namespace
}  // namespace gfxtest
