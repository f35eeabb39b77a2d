// Models: a skinned model posed by a three-bone palette, child models and
// variables, groups, the draw switch, culling, and models that do not hold
// together refused once.
#include <cstring>
#include <string>

#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {

namespace {

// A Gouraud quad of its own colour, at (x, y) with half-size s.
ModelPrimitive ColourQuad(float x, float y, float s, uint32_t rgba) {
  // The fields are given by position, in the order the Gouraud method expects: positions are field
  // 2, colours field 3 and the state field 4. The spoiled models further down reach for fields 2
  // and 4 by number, so the order must not change. Corners run from lower left to lower right,
  // upper right and upper left.
  ModelPrimitive p;
  p.method = "Gouraud";
  p.fields = {ModelField::Words({4, 0, 0, 0}), ModelField::Link("VornGL::ViewPort::gpModelViewMatrix"),
              ModelField::Floats({x - s, y - s, 0, x + s, y - s, 0, x + s, y + s, 0, x - s, y + s, 0}, 4),
              ModelField::Words({rgba, rgba, rgba, rgba}, 4), ModelField::State("48=0x80")};
  return p;
}

// A model with one group named "quad" holding one primitive. Callers alter the matrix, sphere,
// variables or further groups before handing it to a writer.
ModelDesc OneQuad(const std::string& name, float x, float y, float s, uint32_t rgba) {
  ModelDesc m;
  m.name = name;
  ModelGroup g;
  g.name = "quad";
  g.primitives.push_back(ColourQuad(x, y, s, rgba));
  m.groups.push_back(g);
  return m;
}

}  // namespace

class ModelTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    names_.Register();
  }
  // Loaders and device go in the base teardown while the names are still registered; the names are
  // freed last.
  void TearDown() override {
    RenderTest::TearDown();
    names_.Free();
  }
  EngineNames names_;
};

TEST_F(ModelTest, SkinnedModelPosedByThreeBones) {
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod("BriskoTexture_HWSkin");
  ModelPrimitive p = QuadBuilder{method, true, true}.Build();
  // Three quads, one per skin record: bone 0, bone 1, and half bone 1 half bone 2.
  std::vector<int16_t> pos;
  std::vector<uint32_t> colours;
  std::vector<float> uvs;
  for (int q = 0; q < 3; ++q) {
    // Each quad starts 1000 units right of and 1800 above the previous one. With a side of 1400
    // they overlap in x but keep a gap of 400 in y, so none hides another.
    const int16_t x0 = int16_t(-4096 + q * 1000), y0 = int16_t(-3000 + q * 1800), s = 1400;
    pos.insert(pos.end(), {x0, y0, 0, int16_t(x0 + s), y0, 0, int16_t(x0 + s), int16_t(y0 + s), 0, x0, int16_t(y0 + s), 0});
    for (int v = 0; v < 4; ++v) colours.push_back(q == 0 ? 0xFF6060FFu : q == 1 ? 0x60FF60FFu : 0x6060FFFFu);
    uvs.insert(uvs.end(), {0, 0, 1, 0, 1, 1, 0, 1});
  }
  const int fc = method->FieldIndex("Coordinates"), fcol = method->FieldIndex("Colours");
  p.fields[fc] = ModelField::Halves(pos, 12);
  p.fields[fcol] = ModelField::Words(colours, 12);
  p.fields[method->FieldIndex("UVs")] = ModelField::Floats(uvs, 12);
  // The bone number replaces the low byte of the weight, so 0.5 for bone 2 becomes 0x3F000002.
  auto w = [](float f, unsigned bone) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return (u & ~0xFFu) | bone;
  };
  // Three records of four words. The first two give bone 0 and bone 1 full weight with a zero
  // second weight; the third splits evenly between bones 1 and 2.
  p.fields[method->FieldIndex("Weights")] =
      ModelField::Words({w(1, 0), 0, 0, 0, w(1, 1), 0, 0, 0, w(0.5f, 1), w(0.5f, 2), w(0, 0), 0}, 3);
  // The list opens with the primitive type and a 16-bit vertex count, high byte first.
  std::vector<uint8_t> list = {uint8_t(GX_QUADS), 0, 12};
  // Seven bytes per vertex: a matrix index, then 16-bit indices for position, colour and texture
  // coordinate. Matrix indices count rows, three to a matrix, so vertex 9 in the third quad uses 3
  // * (9 / 4) = 6. The 3 + 12 * 7 = 87 bytes are then padded to 96, since a display list's length
  // must be a multiple of 32.
  for (int v = 0; v < 12; ++v) list.insert(list.end(), {uint8_t(3 * (v / 4)), 0, uint8_t(v), 0, uint8_t(v), 0, uint8_t(v)});
  while (list.size() % 32) list.push_back(0);
  p.displayList = list;
  ModelWriter wr;
  wr.AddShape(Shape("tex0", 1));
  ModelDesc m;
  m.name = "skinned";
  ModelGroup g;
  g.name = "body";
  g.primitives.push_back(p);
  m.groups.push_back(g);
  wr.AddModel(m);
  VornGL::Model* model = FirstModel(Link(wr.Emit()));
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->IsDrawable());
  model->Draw(Identity());
  CheckGolden("model_skinned_three_bones");
}

TEST_F(ModelTest, ChildrenOfEachKindAndVariables) {
  ModelWriter wr;
  ModelDesc parent = OneQuad("parent", 0, 0, 0.4f, 0xFFFFFFFFu);
  // The names are given out of order, while the lookups below expect them sorted. Of the second
  // values, 0 is expected to read as not modifiable and 2 as modifiable.
  parent.variables = {{"colour.b", 1, ModelField::Words({3})},
                      {"colour.a", 0, ModelField::Words({1})},
                      {"size", 2, ModelField::Words({2})}};
  ModelDesc a = OneQuad("", 0, 0, 0.2f, 0xFF0000FFu);   // with the parent's matrix
  ModelDesc b = OneQuad("", 0, 0, 0.2f, 0x00FF00FFu);   // with its own matrix
  // Elements 12 and 13 are the x and y translation. This child uses its matrix alone, so it stays
  // at x = -1.2 however the parent is moved.
  b.matrix[12] = -1.2f;
  ModelDesc c = OneQuad("", 0, 0, 0.2f, 0x0000FFFFu);   // parent's times its own
  // Combined with the parent's matrix this child lands at (0.3, 0.8): its own shift upwards and
  // the world's shift to the right.
  c.matrix[13] = 0.8f;
  ModelDesc d = OneQuad("", 0.8f, -0.8f, 0.2f, 0xFFFF00FFu);  // a sibling in the first list
  const int pi = wr.AddModel(parent);
  // Adding a model returns its index, and the child lists refer to models by index, so all of them
  // are added before the lists are filled in.
  const int ai = wr.AddModel(a), bi = wr.AddModel(b), ci = wr.AddModel(c), di = wr.AddModel(d);
  wr.Model(pi).children[0] = {ai, di};
  wr.Model(pi).children[1] = {bi};
  wr.Model(pi).children[2] = {ci};
  VornGL::DynamicLoader* loader = Link(wr.Emit());
  // The children have empty names and live in the same file, so the parent is asked for by name.
  VornGL::Model* model = FirstModel(loader, "parent");
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->IsDrawable());
  // Variables are sorted; a prefix delimits a run.
  const auto& vars = model->mVariables;
  EXPECT_STREQ(vars.find_first("colour.")->GetName(), "colour.a");
  // The two searches bracket the names that share a prefix: colour.a and colour.b here, with
  // "size" left out.
  EXPECT_EQ(vars.find_end("colour.") - vars.find_first("colour."), 2);
  // A prefix that matches nothing gives the end from both searches, so a loop between them runs
  // zero times.
  EXPECT_EQ(vars.find_first("nothing"), vars.end());
  EXPECT_EQ(vars.find_end("nothing"), vars.end());
  EXPECT_FALSE(vars.find_first("colour.a")->IsModifiable());
  EXPECT_TRUE(vars.find_first("size")->IsModifiable());
  MATRIX4 world = Identity();
  // The bottom row holds the translation. The shift tells the child kinds apart: those that use
  // the parent's matrix move with it, the one with its own does not.
  world.m[3][0] = 0.3f;
  model->Draw(world);
  CheckGolden("model_children_and_variables");
}

TEST_F(ModelTest, HiddenGroupAndDrawSwitch) {
  ModelWriter wr;
  ModelDesc m = OneQuad("m", -0.5f, 0, 0.3f, 0xFF0000FFu);
  ModelGroup g2;
  g2.name = "second";
  g2.primitives.push_back(ColourQuad(0.5f, 0, 0.3f, 0x00FF00FFu));
  m.groups.push_back(g2);
  const int mi = wr.AddModel(m);
  ModelDesc child = OneQuad("", 0, 0.8f, 0.1f, 0x0000FFFFu);
  const int ci = wr.AddModel(child);
  wr.Model(mi).children[0] = {ci};
  VornGL::Model* model = FirstModel(Link(wr.Emit()), "m");
  ASSERT_TRUE(model != nullptr && model->IsDrawable());
  // An unknown group name gives null, not some other group.
  EXPECT_EQ(model->GetGeometry("nope"), nullptr);
  auto* second = static_cast<VornGL::Geometry*>(model->GetGeometry("second"));
  ASSERT_NE(second, nullptr);
  second->visibility = 0;
  COORD3 lo, hi;
  second->GetBoundingBox(lo, hi);
  model->Draw(Identity());
  std::vector<uint8_t> shot = Shot();
  // One unit is about 37 pixels at this distance, so a quad centred at 0.5 with half-size 0.3
  // covers roughly 7 to 30 pixels from the centre; 22 lies well inside.
  EXPECT_EQ(PixelRGB(shot, 80 - 22, 64), 0xFF0000u);   // the first group
  EXPECT_EQ(PixelRGB(shot, 80 + 22, 64), 0x203040u);   // the hidden one
  // The first draw left red at the point checked next, so the picture must be cleared before the
  // switch is tested.
  viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
  model->mDrawSwitch = 0;
  model->Draw(Identity());
  shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 80 - 22, 64), 0x203040u);
  EXPECT_EQ(PixelRGB(shot, 80, 64 - 22), 0x203040u) << "not even its children";
}

// Nothing turns a viewport's sphere culling on, so a model whose sphere lies
// off screen still counts as drawn.
TEST_F(ModelTest, WithoutSphereCullingAnOffScreenModelCountsAsDrawn) {
  ModelWriter wr;
  ModelDesc m = OneQuad("m", 0, 0, 0.3f, 0xFF0000FFu);
  // At the camera's distance of 3 the view reaches only about 2.2 units to each side, so a sphere
  // of radius 1 at x = 100 is far outside.
  m.sphere[0] = 100;
  m.radius = 1;
  wr.AddModel(m);
  VornGL::Model* model = FirstModel(Link(wr.Emit()));
  ASSERT_TRUE(model != nullptr && model->IsDrawable());
  // The expectation below holds only while culling is off, so this is asserted first.
  ASSERT_EQ(viewport_->GetEnableModelSphereCull(), 0);
  model->Draw(Identity());
  EXPECT_EQ(model->mLastDrawFrame.get(), VornGL::RenderContext::gCurrentFrameNumber);
}

// Each case edits the writer before the file is emitted, so the faulty data takes the normal path
// through the loader. The lambdas capture nothing, as a plain function pointer requires.
struct BadModel {
  const char* why;
  void (*spoil)(ModelWriter& w);
};

TEST_F(ModelTest, ModelsThatDoNotHoldTogetherAreNotDrawn) {
  const BadModel cases[] = {
      {"a program naming a field the method lacks",
       [](ModelWriter& w) {
         ModelPrimitive& p = w.Model(0).groups[0].primitives[0];
         p.hasProgram = true;
         // The second byte names field 9, while these primitives carry fields 0 to 4.
         p.program = {0x02, 0x09, 0, 0, 0, 4};
       }},
      {"a program that uploads beyond the method's cache",
       [](ModelWriter& w) {
         ModelPrimitive& p = w.Model(0).groups[0].primitives[0];
         p.hasProgram = true;
         p.program = {0x03, 0x02, 12, 0xFF, 0};
       }},
      {"a change flag outside the eight",
       [](ModelWriter& w) {
         ModelPrimitive& p = w.Model(0).groups[0].primitives[0];
         p.hasProgram = true;
         p.program = {0x04, 29};
       }},
      {"a primitive naming no render method",
       [](ModelWriter& w) { w.Model(0).groups[0].primitives[0].method = "VornGL::ViewPort::gpIdentity"; }},
      {"a child loop",
       [](ModelWriter& w) {
         // Model 0 has the new model as its child and the new model has model 0, so a walk down
         // the children without a limit would never end.
         const int c = w.AddModel(OneQuad("", 0, 0, 0.1f, 0xFFFFFFFFu));
         w.Model(0).children[0] = {c};
         w.Model(c).children[0] = {0};
       }},
      {"children nested too deep",
       [](ModelWriter& w) {
         int parent = 0;
         // The chain goes one level further than the limit, so it follows the constant if that is
         // changed.
         for (int i = 0; i < VornGLInternal::kMaxChildDepth + 1; ++i) {
           const int c = w.AddModel(OneQuad("", 0, 0, 0.1f, 0xFFFFFFFFu));
           w.Model(parent).children[0] = {c};
           parent = c;
         }
       }},
      {"a render state laid out in the file",
       [](ModelWriter& w) { w.Model(0).groups[0].primitives[0].fields[4] = ModelField::Words({0x2E050000u, 0x10000000u}); }},
      {"vertex data cut off by the end of the file",
       [](ModelWriter& w) { w.Model(0).groups[0].primitives[0].fields[2].count = 100000; }},
  };
  for (const BadModel& c : cases) {
    ModelWriter w;
    w.AddModel(OneQuad("bad", 0, 0, 0.5f, 0xFF0000FFu));
    c.spoil(w);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    // The file itself must link: the refusal belongs to the model, not to the loader.
    ASSERT_TRUE(loader->IsLinked()) << c.why;
    VornGL::Model* model = FirstModel(loader, "bad");
    ASSERT_NE(model, nullptr) << c.why;
    EXPECT_FALSE(model->IsDrawable()) << c.why;
    model->Draw(Identity());  // says nothing more and draws nothing
    // The picture is not cleared between cases, so red drawn by one case would also fail those
    // after it.
    EXPECT_EQ(PixelRGB(Shot(), 80, 64), 0x203040u) << c.why;
  }
}

TEST_F(ModelTest, PatchesOutsideTheFileAreRefused) {
  ModelWriter w;
  w.AddModel(OneQuad("m", 0, 0, 0.5f, 0xFF0000FFu));
  w.Model(0).patches = {{0, 200, 1}};  // the draw switch: inside, accepted
  // This file is the control: it shows that a patch as such does not make a model undrawable, so
  // the refusal below comes from the target.
  const std::vector<uint8_t> good = w.Emit();
  VornGL::Model* model = FirstModel(Link(good));
  ASSERT_TRUE(model != nullptr && model->IsDrawable());
  // Setting the switch directly means the draw does not depend on the value the patch left in it.
  model->mDrawSwitch = 1;
  model->Draw(Identity());
  EXPECT_EQ(PixelRGB(Shot(), 80, 64), 0xFF0000u);
  // The same file with the patch target moved past its end.
  ModelWriter bad;
  bad.AddModel(OneQuad("m", 0, 0, 0.5f, 0xFF0000FFu));
  bad.Model(0).patches = {{0, 0x100000, 1}};
  VornGL::Model* refused = FirstModel(Link(bad.Emit()));
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(refused->IsDrawable());
}

TEST_F(ModelTest, DeletingAModelDrawnThisFrameWaitsForTheProcessor) {
  ModelWriter w;
  w.AddModel(OneQuad("m", 0, 0, 0.5f, 0xFF0000FFu));
  VornGL::DynamicLoader* loader = Link(w.Emit());
  VornGL::Model* model = FirstModel(loader);
  const unsigned frame = VornGL::RenderContext::gCurrentFrameNumber;
  model->CheckIfSafeToDelete();  // never drawn: no wait
  EXPECT_EQ(VornGL::RenderContext::gCurrentFrameNumber, frame);
  model->Draw(Identity());
  model->CheckIfSafeToDelete();
  // The counter moves on by five frames for a model drawn in the current frame, where the same
  // call before the draw left it alone.
  EXPECT_EQ(VornGL::RenderContext::gCurrentFrameNumber, frame + 5);
}


// A count that says less than the data in the file holds: the processor reads
// only the counted entries, and an index past them reads as zeros.
struct ShortArray {
  const char* why;
  const char* field;
  uint32_t count;
  uint32_t upperLeft;   // world (-0.27, 0.54): only the quad's second triangle covers it
  uint32_t lowerRight;  // world (0.27, -0.54): only its first triangle, vertices 0 to 2
};

TEST_F(ModelTest, DisplayListsReadOnlyTheEntriesTheirFieldsCount) {
  // The background the fixture sets, 0x203040FF, without its alpha byte.
  constexpr uint32_t kRed = 0xFF0000u, kBack = 0x203040u;
  const ShortArray cases[] = {
      {"all four positions counted", "Coordinates", 4, kRed, kRed},
      {"the last position not counted: it sits at the origin on the diagonal", "Coordinates", 3, kBack, kRed},
      {"no position counted: every vertex at the origin", "Coordinates", 0, kBack, kBack},
      // Zero alpha fails the default state's alpha test (greater than 16).
      {"no colour counted: every vertex transparent black", "Colours", 0, kBack, kBack},
  };
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod("Gouraud");
  ASSERT_NE(method, nullptr);
  for (const ShortArray& c : cases) {
    SCOPED_TRACE(c.why);
    ModelPrimitive p = QuadBuilder{method, true, false}.Build();  // indexed through a display list
    // All four corners are red, so a covered pixel reads exactly kRed whichever vertices it is
    // blended from.
    p.fields[method->FieldIndex("Colours")] = ModelField::Words({0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}, 4);
    // Only the count changes; the array in the file keeps its four entries. With three positions
    // counted, vertex 3 reads as (0, 0, 0). The triangle of vertices 0, 1 and 2 is unaffected,
    // while the one of 0, 2 and 3 collapses onto the diagonal and leaves the upper left uncovered.
    p.fields[method->FieldIndex(c.field)].count = c.count;
    ModelDesc m;
    m.name = "short";
    ModelGroup g;
    g.name = "quad";
    g.primitives.push_back(p);
    m.groups.push_back(g);
    ModelWriter w;
    w.AddModel(m);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    ASSERT_TRUE(loader->IsLinked());
    VornGL::Model* model = FirstModel(loader, "short");
    ASSERT_TRUE(model != nullptr && model->IsDrawable());
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
    model->Draw(Identity());
    // The quad spans 1 / (3 tan 30°) of the half-height: 37 pixels about (80, 64).
    const std::vector<uint8_t> shot = Shot();
    // Rows count downwards, so y - 20 is above the centre: -10 / 37 and 20 / 37 give the world
    // point (-0.27, 0.54), clear of the diagonal the two triangles share.
    EXPECT_EQ(PixelRGB(shot, 80 - 10, 64 - 20), c.upperLeft);
    EXPECT_EQ(PixelRGB(shot, 80 + 10, 64 + 20), c.lowerRight);
  }
}

}  // namespace gfxtest
