// Texture slots: swapping one slot's image by name, a whole shape file's
// images by slot name (with the four-character fallback), and the lookup
// itself.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/creates.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/tar.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {
namespace {

using brisko::tools::ShapeImage;

// Fills the bytes in groups of eight with 0, 80, 160 and 240 in turn, starting at phase: with
// phase 1, bytes 0 to 7 hold 80 and bytes 8 to 15 hold 160. Phases that differ modulo 4 give
// different pixels, so a drawn picture shows which image was bound.
ShapeImage Named(const std::string& name, const std::string& longName, int phase) {
  ShapeImage s;
  s.name = name;
  s.longName = longName;
  s.type = 0x11;
  s.width = 8;
  s.height = 8;
  s.pixels.resize(brisko::tools::ShapePixelBytes(0x11, 8, 8, 0));
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(((i / 8 + phase) % 4) * 80);
  return s;
}

class TextureBindingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    names_.Register();
  }
  // The names are freed only after the base fixture is done, so they outlast whatever it still
  // tears down.
  void TearDown() override {
    RenderTest::TearDown();
    names_.Free();
  }

  // A textured quad whose texture is the TAR of slot "skin"; slot "eyeball"
  // holds a second TAR no primitive draws with.
  VornGL::Model* TexturedModel() {
    const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod("BriskoTexture");
    // ASSERT_ macros need a void function. A failure that would break the next step is therefore
    // recorded by EXPECT and left by returning null, which the callers must check.
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return nullptr;
    ModelWriter w;
    w.AddShape(Shape("tex0", 0));
    w.AddShape(Shape("tex1", 3));
    ModelDesc d;
    d.name = "dressed";
    ModelGroup g;
    g.name = "body";
    g.primitives.push_back(QuadBuilder{m, false, false}.Build());
    d.groups.push_back(g);
    // The order of these two pushes fixes the slot numbers: skin is 0 and eyeball is 1, as the
    // SlotTar calls below expect.
    d.slots.push_back({"skin", {"1=tex0,1"}});
    d.slots.push_back({"eyeball", {"1=tex1,1"}});
    w.AddModel(d);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    EXPECT_TRUE(loader->IsLinked());
    VornGL::Model* model = FirstModel(loader);
    EXPECT_NE(model, nullptr);
    if (model == nullptr) return nullptr;
    EXPECT_TRUE(model->IsDrawable());
    skin_ = SlotTar(model, 0);
    eyes_ = SlotTar(model, 1);
    EXPECT_NE(skin_, nullptr);
    EXPECT_NE(eyes_, nullptr);
    // The images the model was linked with are kept so that a test can swap them back before each
    // case.
    skinImage_ = skin_ != nullptr ? skin_->GetShape() : nullptr;
    eyesImage_ = eyes_ != nullptr ? eyes_->GetShape() : nullptr;
    EXPECT_NE(skinImage_, nullptr);
    EXPECT_NE(eyesImage_, nullptr);
    return model;
  }

  // The first TAR of slot n, read from the slot records.
  static VornGL::TAR* SlotTar(VornGL::Model* model, int n) {
    int* cursor = MEMHostFromWord<int>(model->mSlots.get());
    // ModelShape_next moves the cursor to the following slot record, so n = 0 reads the first; n
    // must name a slot the model has.
    for (int i = 0; i < n; ++i) VornGL::ModelShape_next(cursor);
    const auto* words = reinterpret_cast<const be_u32*>(cursor);
    // The record is big-endian. A zero in either of its first two words means there is no TAR, so
    // the third word is read as an address only when both are set.
    if (words[0].get() == 0 || words[1].get() == 0) return nullptr;
    return MEMHostFromWord<VornGL::TAR>(words[2].get());
  }

  // A shape file in bank memory, as a file load leaves it.
  const char* ShapeFile(const std::vector<ShapeImage>& images) {
    return reinterpret_cast<const char*>(Load(brisko::tools::WriteShapeFile(images)));
  }

  EngineNames names_;
  VornGL::TAR* skin_ = nullptr;
  VornGL::TAR* eyes_ = nullptr;
  const SHAPE* skinImage_ = nullptr;
  const SHAPE* eyesImage_ = nullptr;
};

TEST_F(TextureBindingTest, LocateMatchesTheWholeNameFirstThenItsFirstFourCharacters) {
  // Images 0 and 3 share the short name abcd, but 3 goes by its long name. So abcd finds 0,
  // abcdefgh finds 3 in full, and abcdxyz, which matches nothing whole, is cut to abcd and finds
  // 0.
  const char* file = ShapeFile({Named("abcd", "", 0), Named("wxyz", "wxyz_long", 1), Named("efgh", "", 2),
                                Named("abcd", "abcdefgh", 3)});
  void* f = const_cast<char*>(file);
  struct Case {
    const char* name;
    int image;  // -1: none
  } cases[] = {
      {"abcd", 0},      {"wxyz_long", 1}, {"efghij", 2}, {"abcdefgh", 3}, {"abcdxyz", 0},
      {"wxyz", -1},  // the long name is the image's name; the four characters alone are not
      {"zzzz", -1},     {"", -1},
  };
  for (const Case& c : cases) {
    SHAPE* found = VornGL::RobustShapeLocate(file, c.name);
    // Compared by address: the lookup must hand back the image inside the file, not a copy.
    EXPECT_EQ(found, c.image < 0 ? nullptr : SHAPE_image(f, c.image)) << c.name;
  }
  EXPECT_EQ(VornGL::RobustShapeLocate(file, nullptr), nullptr);
  EXPECT_EQ(VornGL::RobustShapeLocate(nullptr, "abcd"), nullptr);
}

TEST_F(TextureBindingTest, SetTextureSwapsOnlyTheNamedSlot) {
  VornGL::Model* model = TexturedModel();
  ASSERT_NE(model, nullptr);
  const char* file = ShapeFile({Named("new", "", 1)});
  SHAPE* image = SHAPE_image(const_cast<char*>(file), 0);
  ASSERT_NE(image, nullptr);
  // Slot names must match in full: ski does not reach skin, unlike the shape lookup with its
  // four-character fallback.
  struct Case {
    const char* slot;
    bool skin, eyes;
  } cases[] = {
      {nullptr, false, false}, {"nope", false, false}, {"ski", false, false},
      {"skin", true, false},   {"eyeball", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot == nullptr ? "null" : c.slot);
    // Both slots go back to their first images, or the swap made for skin would still show when
    // eyeball is checked.
    ASSERT_TRUE(skin_->SwapShape(skinImage_));
    ASSERT_TRUE(eyes_->SwapShape(eyesImage_));
    model->SetTexture(c.slot, image);
    EXPECT_EQ(skin_->GetShape(), c.skin ? image : skinImage_);
    EXPECT_EQ(eyes_->GetShape(), c.eyes ? image : eyesImage_);
  }
}

TEST_F(TextureBindingTest, SetTexturesSwapsEverySlotTheFileNames) {
  VornGL::Model* model = TexturedModel();
  ASSERT_NE(model, nullptr);
  // The images stand in the opposite order to the slots, so a match by position instead of by name
  // would fail.
  const char* both = ShapeFile({Named("eyeb", "", 2), Named("skin", "", 1)});
  const char* skinOnly = ShapeFile({Named("skin", "", 1)});
  void* b = const_cast<char*>(both);
  void* s = const_cast<char*>(skinOnly);
  struct Case {
    const char* what;
    const char* file;
    const SHAPE* skin;
    const SHAPE* eyes;
  } cases[] = {
      {"both, the eyes by their first four characters", both, SHAPE_image(b, 1), SHAPE_image(b, 0)},
      {"a file without the eyes leaves them", skinOnly, SHAPE_image(s, 0), eyesImage_},
      {"no file: every slot to the default image", nullptr, VornGLInternal::FailedShape(),
       VornGLInternal::FailedShape()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(skin_->SwapShape(skinImage_));
    ASSERT_TRUE(eyes_->SwapShape(eyesImage_));
    model->SetTextures(c.file);
    EXPECT_EQ(skin_->GetShape(), c.skin);
    EXPECT_EQ(eyes_->GetShape(), c.eyes);
  }
}

TEST_F(TextureBindingTest, SwappedImageIsWhatTheModelDraws) {
  VornGL::Model* model = TexturedModel();
  ASSERT_NE(model, nullptr);
  // The linked skin has phase 0 and this one phase 1, so the golden picture differs from that of
  // an unswapped model.
  model->SetTextures(ShapeFile({Named("skin", "", 1)}));
  model->Draw(Identity());
  CheckGolden("model_texture_swapped");
}

}  // namespace
}  // namespace gfxtest
