/*
 * Checks viewports by the numbers they compute and by the GX calls they make. A viewport takes its
 * shape and projection first; BeginView then makes it current and loads the hardware and the
 * global matrices, and EndView hands both back to the viewport that was open before. Calls are
 * recorded by running a step inside Capture and picking out one register at a time, so a test can
 * state exactly which values reached the hardware.
 */
#include "graphics/runtime/viewport.h"

#include <cmath>

#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "graphics_fixture.h"
#include "gx_capture.h"

namespace {

using gfxtest::Capture;
using gfxtest::GXCall;
using gfxtest::GXCapture;
using gfxtest::Reg;
using VornGL::ViewPort;

// Gives each test a fresh device and a 640 by 448 context, the target size behind the clipping and
// visibility numbers below.
class ViewportTest : public gfxtest::GraphicsGXTest {
 protected:
  void SetUp() override {
    GraphicsGXTest::SetUp();
    device = new VornGL::Device();
    device->Init();
    context = device->NewRenderContext();
    context->SetSize(640, 448);
    // This and the screen colour are static and outlive a test, so they are set to known values
    // before each one.
    VornGL::ViewPortExtension::gpFirstViewPort = nullptr;
    VornGLInternal::ViewPortPrivate::gScreenColour = VornGL::Colour(0x12345678u);
  }
  void TearDown() override {
    delete device;
    GraphicsGXTest::TearDown();
  }
  // With row vectors the translation is in the last row, so m[3][0] holds x. The nesting test uses
  // that element to tell whose view matrix is loaded.
  static MATRIX4 Translation(float x, float y, float z) {
    MATRIX4 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
    return m;
  }
  VornGL::Device* device = nullptr;
  VornGL::RenderContext* context = nullptr;
};

TEST_F(ViewportTest, VisibleFractionsAndSidePlanes) {
  struct Case {
    // Each fraction is the visible share of the stretch from the viewport's centre to one edge,
    // left and right first. At x = 320 and width 640 the centre lies on the target's right edge at
    // 640, so none of the right half shows and fractions[1] is 0. With no visible area at all they
    // stay at 1.
    float x, y, w, h;
    float fractions[4];
    const char* why;
  } cases[] = {
      {0, 0, 640, 448, {1, 1, 1, 1}, "wholly inside"},
      {320, 0, 640, 448, {1, 0, 1, 1}, "half off the right edge, centre on the edge"},
      {-160, 0, 320, 448, {0, 1, 1, 1}, "half off the left edge"},
      {700, 0, 100, 100, {1, 1, 1, 1}, "zero visible area"},
  };
  ViewPort* vp = context->NewViewPort();
  for (const Case& c : cases) {
    vp->SetPerspective(60, 1.5f, 1, 1000);
    vp->SetShape(c.x, c.y, c.w, c.h, 0, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(vp->GetVisibleFractions()[i], c.fractions[i]) << c.why << " " << i;
  }
  vp->SetShape(0, 0, 640, 448, 0, 1);
  // Half of 60 degrees in radians, so t is about 0.577. The field of view is horizontal: the left
  // and right slopes are t, while the upper and lower ones are divided by the aspect, 0.577 / 1.5
  // = 0.385. The element after a slope is the cosine of its angle, here 0.866, which turns an
  // offset along an axis into a distance from the plane.
  const float t = std::tan(0.5f * 60 * 0.017453292f);
  const float* planes = vp->GetSidePlanes();
  EXPECT_NEAR(planes[0], -t, 1e-6);
  EXPECT_NEAR(planes[2], t, 1e-6);
  EXPECT_NEAR(planes[4], t / 1.5f, 1e-6);
  EXPECT_NEAR(planes[6], -t / 1.5f, 1e-6);
  EXPECT_NEAR(planes[3], std::cos(std::atan(t)), 1e-6);
  EXPECT_TRUE(vp->FillsTarget());
  float fov, ys, n, f;
  vp->SetOrthographicScreenSpace(0, 1000);
  vp->GetFrustum(fov, ys, n, f);
  EXPECT_EQ(fov, 0.0f);
  EXPECT_EQ(ys, 0.75f);
  EXPECT_EQ(vp->GetProjectionType(), 1);
}

TEST_F(ViewportTest, SphereTests) {
  ViewPort* vp = context->NewViewPort();
  vp->SetShape(0, 0, 640, 448, 0, 1);
  vp->SetPerspective(90, 1.0f, 1, 100);
  vp->BeginView();
  struct Case {
    COORD3 centre;
    float radius;
    bool in;
    const char* why;
  } cases[] = {
      {{0, 0, -10}, 1, true, "straight ahead"},
      {{0, 0, 5}, 1, false, "behind the eye"},
      {{0, 0, -0.5f}, 0.1f, false, "nearer than the near plane"},
      {{0, 0, -0.5f}, 0.6f, true, "reaching over the near plane"},
      {{0, 0, -200}, 50, false, "beyond the far plane"},
      {{30, 0, -10}, 1, false, "far right"},
      {{-30, 0, -10}, 1, false, "far left"},
      {{10.5f, 0, -10}, 1, true, "touching the right plane"},
      {{0, 30, -10}, 1, false, "far above"},
      {{0, -30, -10}, 1, false, "far below"},
  };
  // The eye looks down -z. At 90 degrees the right plane passes x = 10 at z = -10, so a centre at
  // 10.5 is 0.5 * cos 45 = 0.35 outside it, less than the radius of 1, and counts as in view. At z
  // = -0.5 a radius of 0.1 reaches -0.6, short of the near plane at -1, while 0.6 reaches -1.1.
  for (const Case& c : cases) EXPECT_EQ(vp->IsSphereInView(c.centre, c.radius), c.in) << c.why;
  vp->EndView();
  // Orthographic: only near and far count.
  vp->SetOrthographic(1, 1, 100);
  vp->BeginView();
  EXPECT_TRUE(vp->IsSphereInView(COORD3(300, 0, -10), 1));
  EXPECT_FALSE(vp->IsSphereInView(COORD3(300, 0, -200), 1));
  vp->EndView();
}

TEST_F(ViewportTest, NestedViewportsBehaveAsAStack) {
  ViewPort* a = context->NewViewPort();
  ViewPort* b = context->NewViewPort();
  a->SetShape(0, 0, 640, 448, 0, 1);
  b->SetShape(10, 20, 100, 50, 0, 1);
  a->SetOrthographic(1, 1, 10);
  b->SetPerspective(60, 1, 1, 10);
  a->SetViewMatrix(Translation(1, 0, 0));
  b->SetViewMatrix(Translation(2, 0, 0));
  a->BeginView();
  EXPECT_EQ(context->GetCurrentViewPort(), a);
  EXPECT_EQ(ViewPort::gpViewMatrix->m[3][0], 1);
  b->BeginView();
  EXPECT_EQ(context->GetCurrentViewPort(), b);
  EXPECT_FALSE(a->IsOpen());
  EXPECT_EQ(ViewPort::gpViewMatrix->m[3][0], 2);
  // The hardware still holds b's settings at this point, so ending b has to send a's scissor and
  // projection again, not merely restore the pointer.
  const auto calls = Capture([&] { b->EndView(); });
  EXPECT_EQ(context->GetCurrentViewPort(), a);
  EXPECT_TRUE(a->IsOpen());
  EXPECT_EQ(ViewPort::gpViewMatrix->m[3][0], 1);
  EXPECT_EQ(GXCapture::Only(calls, Reg::Scissor), (std::vector<GXCall>{{Reg::Scissor, {0, 0, 640, 448}}}));
  const auto projection = GXCapture::Only(calls, Reg::Projection);
  ASSERT_EQ(projection.size(), 1u);
  // The first word of a projection load is its type. Orthographic is a's, since b was set to
  // perspective.
  EXPECT_EQ(projection[0].words[0], uint32_t(GX_ORTHOGRAPHIC));
  EXPECT_EQ(VornGL::ViewPortExtension::gpFirstViewPort, a);

  // A new view matrix on an open viewport reaches the globals at once.
  a->SetViewMatrix(Translation(3, 0, 0));
  EXPECT_EQ(ViewPort::gpViewMatrix->m[3][0], 3);
  EXPECT_TRUE(a->IsOpen());
  a->EndView();
  EXPECT_EQ(context->GetCurrentViewPort(), nullptr);
}

TEST_F(ViewportTest, ScissorClipsToTheTarget) {
  ViewPort* vp = context->NewViewPort();
  vp->SetShape(600, -20, 100, 100, 0, 1);
  vp->SetOrthographicScreenSpace(0, 1);
  const auto calls = Capture([&] { vp->BeginView(); });
  // The shape spans x 600 to 700 and y -20 to 80. Cut to the 640 by 448 target, that leaves 40 by
  // 80 starting at (600, 0).
  EXPECT_EQ(GXCapture::Only(calls, Reg::Scissor), (std::vector<GXCall>{{Reg::Scissor, {600, 0, 40, 80}}}));
  vp->EndView();
}

TEST_F(ViewportTest, FullScreenClearUsesTheCopyOnceItsColourIsSet) {
  ViewPort* vp = context->NewViewPort();
  vp->SetShape(0, 0, 640, 448, 0, 1);
  vp->SetOrthographicScreenSpace(0, 1);
  vp->SetBackgroundColour(VornGL::Colour(255, 10, 20, 30));
  vp->BeginView();
  // GX clears the frame buffer while copying it out, so a colour set now takes effect from the
  // next copy. This frame therefore still needs the quad.
  auto calls = Capture([&] { vp->ClearViewPort(static_cast<VornGL::ClearFlags>(3)); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::CopyClear).size(), 1u);
  EXPECT_EQ(calls.back().reg, Reg(0xFF)) << "the quad is drawn the first time";
  calls = Capture([&] { vp->ClearViewPort(static_cast<VornGL::ClearFlags>(3)); });
  EXPECT_TRUE(calls.empty()) << "the same colour: the end-of-frame copy clears";
  // Depth alone still needs a quad: colour writes are off, and the depth test passes everywhere
  // and writes.
  calls = Capture([&] { vp->ClearViewPort(VornGL::CLEAR_DEPTH); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::ColorUpdate), (std::vector<GXCall>{{Reg::ColorUpdate, {0}}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::ZMode), (std::vector<GXCall>{{Reg::ZMode, {1, GX_ALWAYS, 1}}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::CullMode), (std::vector<GXCall>{{Reg::CullMode, {GX_CULL_NONE}}}));
  // The quad changes GX state behind the cached geometry state, so the cache must be marked as not
  // set up.
  EXPECT_FALSE(VornGL::GeoPrimStateExtension::gStateInitialized);
  calls = Capture([&] { vp->ClearViewPort(VornGL::CLEAR_COLOUR); });
  // For colour alone, depth testing and writing are both off, so the stored depth survives.
  EXPECT_EQ(GXCapture::Only(calls, Reg::ZMode), (std::vector<GXCall>{{Reg::ZMode, {0, GX_ALWAYS, 0}}}));
  vp->EndView();
}

TEST_F(ViewportTest, ScreenSpaceViewCoversTheContext) {
  VornGL::RenderContextExtension* ext = context->GetExtension();
  // Opens the context's default viewport, shaped to the size given in SetUp. The matching End call
  // leaves no viewport current.
  ext->BeginScreenSpaceOrthographicView();
  ViewPort* screen = context->GetDefaultViewPort();
  EXPECT_EQ(context->GetCurrentViewPort(), screen);
  float x, y, w, h, n, f;
  screen->GetShape(x, y, w, h, n, f);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 448);
  ext->EndScreenSpaceOrthographicView();
  EXPECT_EQ(context->GetCurrentViewPort(), nullptr);
}

}  // namespace
