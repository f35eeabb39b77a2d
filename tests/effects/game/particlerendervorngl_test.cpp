// The game's particle renderer: frame rectangles, render states, vertex
// colours, and a picture of an additive sprite under an alpha-blended quad
// drawn through the graphics library.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/particlerendervorngl.h"
#include "effects/partfxworldbend.h"
#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlesystem.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/state.h"
#include "tests/graphics/methods/render_fixture.h"

namespace {

TEST(ParticleRenderVornglUVs, FramesRunLeftToRightThenTopToBottom) {
  cParticleMaterial m{};
  m.mFlags = PM_FLAG_MULTIFRAME;
  m.mXFrames = 4;
  m.mYFrames = 2;
  m.mFrameCount = 8;
  struct Case {
    float frame, umin, umax, vmin, vmax;
  };
  const Case cases[] = {
      {5.7f, 0.25f, 0.5f, 0.5f, 1.0f},  // column 1, row 1
      {0.0f, 0.0f, 0.25f, 0.0f, 0.5f},
      {3.0f, 0.75f, 1.0f, 0.0f, 0.5f},
      {8.0f, 0.0f, 0.25f, 0.0f, 0.5f},  // past the last frame: frame 0
      {-2.0f, 0.0f, 0.25f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    const ParticleRenderQuadUVs uv = ParticleRenderVorngl::BuildUVs(&m, c.frame, 0);
    EXPECT_FLOAT_EQ(uv.umin, c.umin) << c.frame;
    EXPECT_FLOAT_EQ(uv.umax, c.umax) << c.frame;
    EXPECT_FLOAT_EQ(uv.vmin, c.vmin) << c.frame;
    EXPECT_FLOAT_EQ(uv.vmax, c.vmax) << c.frame;
  }
  m.mFlags = 0;
  const ParticleRenderQuadUVs whole = ParticleRenderVorngl::BuildUVs(&m, 5.7f, 0);
  EXPECT_EQ(whole.umin, 0.0f);
  EXPECT_EQ(whole.umax, 1.0f);
  EXPECT_EQ(whole.vmax, 1.0f);
  EXPECT_EQ(ParticleRenderVorngl::VertexColour(0x44332211u), 0x11223344u);
}

// A world that lowers every point by 1 and turns what stands on it a quarter
// round +z, and that hides points from the eye when told to.
class LowerAndTurn : public PartFxWorldBend {
 public:
  void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const override {
    pos = hmVector3(p.x, p.y - 1, p.z);
    up = hmVector3(0, 0, 1);
  }
  void CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) const override {
    // Row vectors: local x goes to +y, local y to -x, the origin to the lowered point.
    m = hmMatrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, p.x, p.y - 1, p.z, 1);
  }
  bool IsPointVisible(const hmVector3&, const hmVector3&) const override { return visible; }
  bool visible = true;
};

TEST(PartFxWorldMappingTest, FlatWithoutABendAndTheWorldsOwnWithOne) {
  cVector pos, up;
  PartFxWorldMapping::CalcRenderingPosUp(cVector(1, 2, 3), pos, up);
  EXPECT_EQ(pos.y, 2.0f);
  EXPECT_EQ(up.y, 1.0f);
  EXPECT_EQ(PartFxWorldMapping::CalcRenderingModelMatrix(cVector(1, 2, 3)).Apply(cVector(1, 0, 0)).x, 2.0f);

  LowerAndTurn bend;
  PartFxSetWorldBend(&bend);
  PartFxWorldMapping::CalcRenderingPosUp(cVector(1, 2, 3), pos, up);
  EXPECT_EQ(pos.y, 1.0f);
  EXPECT_EQ(up.z, 1.0f);
  // A quad corner one unit along local x and two along local z, at (1, 2, 3):
  // x goes to +y and z stays, so it lands at (1, 1 + 1, 3 + 2).
  const cVector c = PartFxWorldMapping::CalcRenderingModelMatrix(cVector(1, 2, 3)).Apply(cVector(1, 0, 2));
  EXPECT_FLOAT_EQ(c.x, 1.0f);
  EXPECT_FLOAT_EQ(c.y, 2.0f);
  EXPECT_FLOAT_EQ(c.z, 5.0f);
  bend.visible = false;
  EXPECT_FALSE(PartFxWorldMapping::IsPointVisible(cVector(), cVector(0, 1, 0)));
  PartFxSetWorldBend(nullptr);
  EXPECT_TRUE(PartFxWorldMapping::IsPointVisible(cVector(), cVector(0, 1, 0)));
}

class ParticleRenderVornglTest : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The state cache outlives the device of the test before.
    VornGL::GeoPrimStateExtension::gStateInitialized = false;
    render_ = std::make_unique<ParticleRenderVorngl>();
    render_->Initialize();
  }
  void TearDown() override {
    render_.reset();
    RenderTest::TearDown();
  }
  std::unique_ptr<ParticleRenderVorngl> render_;
};

class ParticleRenderStates : public gfxtest::GraphicsMemoryTest {};

TEST_F(ParticleRenderStates, BlendDepthAndAlphaCompare) {
  auto render_ = std::make_unique<ParticleRenderVorngl>();
  render_->Initialize();
  struct Case {
    uint8_t blend;
    uint32_t flags;
    uint8_t alphaMode;
    uint32_t wantBlend, wantDepth;
    bool wantAlphaTest;
    uint32_t wantAlphaCompare;
  };
  // The blend starts additive; modes without a mapping keep it.
  const Case cases[] = {
      {0, 0, 0, VornGL::BLEND_OPAQUE, VornGL::DEPTH_ALWAYS, false, 0},
      {10, PM_Z_TEST_ENABLE, 0, VornGL::BLEND_ALPHA, VornGL::DEPTH_LEQUAL, false, 0},
      {25, 0, 0, VornGL::BLEND_ADDITIVE, VornGL::DEPTH_ALWAYS, false, 0},
      {24, PM_ALPHA_TEST_ENABLE, 6, VornGL::BLEND_SUBTRACT, VornGL::DEPTH_ALWAYS, true, VornGL::DEPTH_GREATER},
      {14, PM_ALPHA_TEST_ENABLE, 5, VornGL::BLEND_ADDITIVE, VornGL::DEPTH_ALWAYS, true, VornGL::DEPTH_GEQUAL},
      {22, PM_ALPHA_TEST_ENABLE, 1, VornGL::BLEND_ADDITIVE, VornGL::DEPTH_ALWAYS, false, VornGL::DEPTH_ALWAYS},
      {40, PM_ALPHA_TEST_ENABLE, 7, VornGL::BLEND_ADDITIVE, VornGL::DEPTH_ALWAYS, true, VornGL::DEPTH_NEQUAL},
  };
  for (const Case& c : cases) {
    cParticleMaterial m{};
    m.mBlendMode = c.blend;
    m.mFlags = c.flags;
    m.mAlphaTestMode = c.alphaMode;
    render_->GetState()->SetAlphaBlendMode(VornGL::BLEND_ADDITIVE);
    render_->SetRenderStates(&m);
    const VornGL::GeoPrimStateExtension& s = *render_->GetState();
    EXPECT_EQ(s.BlendMode(), c.wantBlend) << int(c.blend);
    EXPECT_EQ(s.DepthTest(), c.wantDepth) << int(c.blend);
    EXPECT_EQ(s.AlphaTestEnable(), c.wantAlphaTest) << int(c.blend);
    if (c.flags & PM_ALPHA_TEST_ENABLE) {
      EXPECT_EQ(s.AlphaTest(), c.wantAlphaCompare) << int(c.blend);
    }
  }
  cParticleMaterial m{};
  char name[] = "spark";
  m.mTexture = reinterpret_cast<void*>(uintptr_t(0x00050007u));
  render_->TextureRegister(&m, name);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m.mTexture), 0x7u) << "an unknown texture is slot 0";
}

// One emitter of a shape and a look, at the world origin without bindings.
struct TestEmitter {
  cParticleBehaviour behaviour{};
  cParticleMaterial material{};
  cParticleDescriptor descriptor{};
  cParticleEmitter emitter{};
  TestEmitter(uint32_t shape, uint8_t blend) {
    behaviour.mPivotPoint = cVector(0.5f, 0.5f, 0.0f);
    behaviour.mRadius = 2.0f;
    material.mBlendMode = blend;
    descriptor.mShape = shape;
    descriptor.mCurrentBehaviour = &behaviour;
    descriptor.mMaterial = &material;
    emitter.mDescriptor = &descriptor;
  }
};

sParticle Particle(float x, float size, uint32_t rgba) {
  sParticle p{};
  p.position = cVector(x, 0, 0);
  p.size[0] = p.size[1] = p.size[2] = size;
  p.colour = cColour8(rgba);
  return p;
}

TEST_F(ParticleRenderVornglTest, AdditiveSpriteUnderAnAlphaQuad) {
  render_->SetViewPort(viewport_);
  cMatrix identity = cMatrix::Identity();
  cMatrix* matrices[1] = {&identity};
  // A sprite of size 2 at the origin, (r 0x40, g 0x20, b 0x10), added; a red
  // quad of size 1 at x 1, alpha 0x80, blended over it.
  TestEmitter sprite(PD_SHAPE_SPRITE, 6);
  TestEmitter quad(PD_SHAPE_QUAD, 1);
  sParticle s = Particle(0, 2, cColour8(0x40, 0x20, 0x10, 0xFF).rgba);
  sParticle q = Particle(1, 1, cColour8(0xFF, 0x00, 0x00, 0x80).rgba);
  gNumParticlesRendered = 0;
  render_->Render(&s, matrices, 1, &sprite.emitter);
  render_->Render(&q, matrices, 1, &quad.emitter);
  EXPECT_EQ(gNumParticlesRendered, 1u) << "only sprites count";
  const std::vector<uint8_t> shot = Shot();
  // The camera stands 3 units back and the 60 degree view spans the 160
  // pixels across: one unit at the origin is 80 / (3 tan 30) = 46.19 pixels,
  // so the sprite covers x and y 80 and 64 +- 46 and the quad x 103..149,
  // y 41..87. Blending: a = 128/255, 255 a + d (1 - a).
  struct Pixel {
    int x, y;
    int r, g, b;
  };
  const Pixel pixels[] = {
      {80, 64, 0x60, 0x50, 0x50},   // background 0x203040 plus the sprite
      {20, 64, 0x20, 0x30, 0x40},   // background
      {80, 14, 0x20, 0x30, 0x40},   // above the sprite
      {80, 113, 0x20, 0x30, 0x40},  // below it
      {140, 64, 144, 24, 32},       // the quad over the background
      {110, 64, 176, 40, 40},       // the quad over the sprite
      {110, 38, 0x60, 0x50, 0x50},  // the sprite above the quad
  };
  for (const Pixel& p : pixels) {
    const uint32_t got = PixelRGB(shot, p.x, p.y);
    EXPECT_NEAR(int(got >> 16), p.r, 2) << p.x << "," << p.y;
    EXPECT_NEAR(int(got >> 8 & 0xFF), p.g, 2) << p.x << "," << p.y;
    EXPECT_NEAR(int(got & 0xFF), p.b, 2) << p.x << "," << p.y;
  }
  const std::string path = std::string(BRISKO_EFFECTS_GOLDEN_DIR) + "/particles_sprite_and_quad.png";
  const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VIHostWritePng(path, shot.data(), gfxtest::kShotW, gfxtest::kShotH));
    return;
  }
  std::vector<uint8_t> want;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(VIHostReadPng(path, &want, &w, &h)) << path;
  EXPECT_EQ(want, shot);
}

TEST_F(ParticleRenderVornglTest, ABatchHiddenBehindTheWorldDrawsNothing) {
  render_->SetViewPort(viewport_);
  cMatrix identity = cMatrix::Identity();
  cMatrix* matrices[1] = {&identity};
  TestEmitter sprite(PD_SHAPE_SPRITE, 6);
  sParticle s = Particle(0, 2, cColour8(0x40, 0x20, 0x10, 0xFF).rgba);
  LowerAndTurn bend;
  bend.visible = false;
  PartFxSetWorldBend(&bend);
  gNumParticlesRendered = 0;
  render_->Render(&s, matrices, 1, &sprite.emitter);
  EXPECT_EQ(gNumParticlesRendered, 0u);
  bend.visible = true;
  render_->Render(&s, matrices, 1, &sprite.emitter);
  EXPECT_EQ(gNumParticlesRendered, 1u);
  PartFxSetWorldBend(nullptr);
}

TEST_F(ParticleRenderVornglTest, QuadsAndTiltsStandOnTheWorldsBend) {
  render_->SetViewPort(viewport_);
  LowerAndTurn bend;
  PartFxSetWorldBend(&bend);
  cMatrix identity = cMatrix::Identity();
  cMatrix* matrices[1] = {&identity};
  // A red quad 2 wide and 1 high about its middle at (1.9, 1, 0): the world's
  // matrix turns it upright and lowers it, x 1.4 to 2.4 and y -1 to 1 (flat
  // it would cover x 0.9 to 2.9, y 0.5 to 1.5).
  TestEmitter quad(PD_SHAPE_QUAD, 1);
  sParticle q = Particle(0, 1, cColour8(0xFF, 0x00, 0x00, 0xFF).rgba);
  q.position = cVector(1.9f, 1, 0);
  q.size[0] = 2;
  render_->Render(&q, matrices, 1, &quad.emitter);
  // A green tilt 2.5 wide and 2 long from the origin towards (0, 2, 0),
  // bent to A (0, -1, 0) and B (0, 1, 0); its pivot is their middle, the
  // origin, straight in front of the eye at (0, 0, 3) in rendering space: T
  // = +z and S = D x T = +x, the half width 1.25. Bending the eye as well
  // would tilt T to (0, -1, 3) and narrow it to 1.25 x 3 / sqrt 10 = 1.186.
  // It spans A' = A - D / 2 = (0, -2, 0) to (0, 0, 0).
  TestEmitter tilt(PD_SHAPE_TILT, 1);
  sParticle t = Particle(0, 1, cColour8(0x00, 0xFF, 0x00, 0xFF).rgba);
  t.size[0] = 2.5f;
  t.size[1] = 2;
  t.second = cVector(0, 2, 0);
  render_->Render(&t, matrices, 1, &tilt.emitter);
  PartFxSetWorldBend(nullptr);
  const std::vector<uint8_t> shot = Shot();
  // 46.19 pixels a unit at the origin's depth: column 80 + 46.19 x, row 64 - 46.19 y.
  struct Pixel {
    int x, y;
    uint32_t rgb;
    const char* what;
  };
  const Pixel pixels[] = {
      {154, 101, 0xFF0000, "the quad at (1.6, -0.8), turned and lowered"},
      {135, 18, 0x203040, "(1.2, 1.0), where a flat quad would be"},
      {80, 100, 0x00FF00, "the tilt's middle"},
      {136, 100, 0x00FF00, "the tilt at x 1.22, inside 1.25"},
      {141, 100, 0x203040, "beside the tilt at x 1.33"},
      {80, 50, 0x203040, "above the lowered tilt"},
  };
  for (const Pixel& p : pixels) {
    const uint32_t got = PixelRGB(shot, p.x, p.y);
    EXPECT_NEAR(int(got >> 16), int(p.rgb >> 16), 2) << p.what;
    EXPECT_NEAR(int(got >> 8 & 0xFF), int(p.rgb >> 8 & 0xFF), 2) << p.what;
    EXPECT_NEAR(int(got & 0xFF), int(p.rgb & 0xFF), 2) << p.what;
  }
}

}  // namespace
