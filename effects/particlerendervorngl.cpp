/*
 * Turns the particles the effects library hands over into textured quads or triangles for an
 * immediate-mode drawer. Initialize comes before LoadAndRegisterAllTextures, since it empties the
 * table that the latter fills; TextureRegister then stores a table index in each material. Render
 * drops an emitter that is out of view or behind the world, then picks a routine by shape. Each
 * routine opens a batch, which sets the one shared state object from the material, and writes
 * corners already placed in rendering space. The camera comes from the viewport set around the
 * pass.
 */
#include "effects/particlerendervorngl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "effects/partfxworldbend.h"
#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlesystem.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/viewport.h"

uint32_t gNumParticlesRendered = 0;

namespace {

hmVector3 ToHm(const cVector& v) { return hmVector3(v.x, v.y, v.z); }
cVector ToC(const hmVector3& v) { return cVector(v.x, v.y, v.z); }

}  // namespace

void PartFxWorldMapping::CalcRenderingPosUp(const cVector& pos, cVector& renderPos, cVector& up) {
  const PartFxWorldBend* bend = PartFxGetWorldBend();
  if (!bend) {
    renderPos = cVector(pos.x, pos.y, pos.z);
    up = cVector(0, 1, 0);
    return;
  }
  hmVector3 p, u;
  bend->CalcRenderingPosUp(ToHm(pos), p, u);
  renderPos = ToC(p);
  up = ToC(u);
}

cMatrix PartFxWorldMapping::CalcRenderingModelMatrix(const cVector& pos) {
  cMatrix m = cMatrix::Identity();
  const PartFxWorldBend* bend = PartFxGetWorldBend();
  if (!bend) {
    m.SetTrans(pos);
    return m;
  }
  hmMatrix4 model;
  bend->CalcRenderingModelMatrix(ToHm(pos), model);
  // The rows are where the world's matrix takes the local axes and the origin,
  // so Apply places a corner as the world's own models are placed.
  hmVector3 origin, axis;
  hmMult(hmVector3(0, 0, 0), model, origin);
  const hmVector3 units[3] = {hmVector3(1, 0, 0), hmVector3(0, 1, 0), hmVector3(0, 0, 1)};
  for (int r = 0; r < 3; ++r) {
    hmMult(units[r], model, axis);
    // hmMult moves the unit vectors as points, translation included, so the origin is taken off to
    // leave the bare axis. With a pure shift of (5, 0, 0) the x unit lands on (6, 0, 0) and the
    // row becomes (1, 0, 0).
    m.row[r].Set(axis.x - origin.x, axis.y - origin.y, axis.z - origin.z, 0);
  }
  m.SetTrans(ToC(origin));
  return m;
}

bool PartFxWorldMapping::IsPointVisible(const cVector& eye, const cVector& point) {
  const PartFxWorldBend* bend = PartFxGetWorldBend();
  return !bend || bend->IsPointVisible(ToHm(eye), ToHm(point));
}

namespace {

constexpr int kVertexType = VornGL::VT_POSITION_F32 | VornGL::VT_COLOUR_RGBA8 | VornGL::VT_UV_F32;  // 0x2084
static_assert(kVertexType == 0x2084);

cVector Cross(const cVector& a, const cVector& b) {
  return cVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Corners left, right, bottom, top of a particle about its pivot, turned by rz.
struct Corners {
  cVector c[4];  // left-bottom, left-top, right-top, right-bottom
};

// The pivot is a fraction of the size, measured from the left and bottom edges. A width of 4 with
// px 0.5 runs from -2 to 2, and with px 0 from 0 to 4.
Corners MakeCorners(const sParticle& p, float px, float py, float z) {
  const float l = -p.size[0] * px, r = p.size[0] - p.size[0] * px;
  const float b = -p.size[1] * py, t = p.size[1] - p.size[1] * py;
  Corners k;
  k.c[0] = cVector(l, b, z);
  k.c[1] = cVector(l, t, z);
  k.c[2] = cVector(r, t, z);
  k.c[3] = cVector(r, b, z);
  return k;
}

// A positive angle turns clockwise with x to the right and y up: a quarter turn takes (1, 0) to
// (0, -1). The z offset is kept.
void Rotate2D(Corners& k, float rz) {
  if (rz == 0.0f) return;
  const float c = std::cos(rz), s = std::sin(rz);
  for (cVector& v : k.c) v = cVector(v.x * c + v.y * s, v.y * c - v.x * s, v.z);
}

}  // namespace

ParticleRenderVorngl::~ParticleRenderVorngl() {
  delete mpDrawer;
  delete mpState;
}

void ParticleRenderVorngl::Initialize() {
  if (!mpState) mpState = new VornGL::GeoPrimStateExtension();
  if (!mpDrawer) mpDrawer = new VornGL::DrawImmediate();
  if (mpDrawer) {
    mpDrawer->SetState(mpState);
    mpDrawer->SetVertexType(kVertexType);
    // Vertices arrive already in rendering space, so the local matrix stays identity. It is static
    // so that its address remains good however long the drawer holds it.
    static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    mpDrawer->SetLocalMatrix(&kIdentity);
  }
  for (Slot& s : mTextures) s = Slot();
  mTextureCount = 0;
}

void ParticleRenderVorngl::LoadAndRegisterAllTextures() {
  if (!AssetManager::sAssetManagerInstance) return;
  int size = 0;
  mpContainer = AssetManager::sAssetManagerInstance->LoadTexture("data\\effects\\effects.gsh", nullptr,
                                                                  &mContainerSlot, &size);
  if (!mpContainer) {
    PRINT_string("ParticleRenderVorngl: no effects texture container\n");
    return;
  }
  int count = SHAPE_count(mpContainer);
  // The table is fixed; images past it cannot be named by a material.
  if (count > kMaxTextures) {
    PRINT_string("ParticleRenderVorngl: %d effect images, only %d kept\n", count, kMaxTextures);
    count = kMaxTextures;
  }
  mTextureCount = count;
  for (int i = 0; i < count; ++i) {
    const SHAPE* image = SHAPE_image(mpContainer, i);
    // A missing image still takes its row, so a table index stays equal to the image's number in
    // the container.
    mTextures[i].tar = image ? new VornGL::TAR(image) : nullptr;
    const char* name = image ? SHAPE_longname(image) : nullptr;
    std::snprintf(mTextures[i].name, kNameSize, "%s", name ? name : "");
  }
}

void ParticleRenderVorngl::UnLoadAllTextures() {
  if (mpContainer && AssetManager::sAssetManagerInstance) AssetManager::sAssetManagerInstance->FreeTexture(mContainerSlot);
  mpContainer = nullptr;
  mContainerSlot = -1;
}

// The material's texture pointer is used as a packed word, not as an address: the low 16 bits are
// kept and the table index goes in the 16 above, so index 3 adds 0x30000. Masking first clears an
// index from an earlier call. Case is ignored, the first match wins, and a name that matches
// nothing leaves index 0.
void ParticleRenderVorngl::TextureRegister(cParticleMaterial* m, char* name) {
  uintptr_t word = reinterpret_cast<uintptr_t>(m->mTexture) & 0xFFFFu;
  for (int i = 0; i < mTextureCount; ++i)
    if (name && strcasecmp(mTextures[i].name, name) == 0) {
      word |= uintptr_t(i) << 16;
      break;
    }
  m->mTexture = reinterpret_cast<void*>(word);
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
uint32_t ParticleRenderVorngl::VertexColour(uint32_t rgba) {
  return (rgba & 0xFFu) << 24 | (rgba >> 8 & 0xFFu) << 16 | (rgba >> 16 & 0xFFu) << 8 | rgba >> 24;
}

ParticleRenderQuadUVs ParticleRenderVorngl::BuildUVs(const cParticleMaterial* m, float frame, unsigned int) {
  ParticleRenderQuadUVs uv;
  if (!m || !(m->mFlags & PM_FLAG_MULTIFRAME) || m->mXFrames == 0 || m->mYFrames == 0) return uv;
  // Negative or huge frames would not fit an index; they show frame 0.
  unsigned f = frame >= 0.0f && frame < float(m->mFrameCount) ? unsigned(frame) : 0u;
  if (f >= m->mFrameCount) f = 0;
  const unsigned row = f / m->mXFrames, column = f - row * m->mXFrames;
  uv.umin = float(column) / float(m->mXFrames);
  uv.umax = uv.umin + 1.0f / float(m->mXFrames);
  uv.vmin = float(row) / float(m->mYFrames);
  uv.vmax = uv.vmin + 1.0f / float(m->mYFrames);
  return uv;
}

void ParticleRenderVorngl::SetRenderStates(const cParticleMaterial* m) {
  VornGL::GeoPrimStateExtension& s = *mpState;
  switch (m->mBlendMode) {
    case 0: s.SetAlphaBlendMode(VornGL::BLEND_OPAQUE); break;
    case 1: case 2: case 3: case 4: case 5: case 10: s.SetAlphaBlendMode(VornGL::BLEND_ALPHA); break;
    case 6: case 7: case 11: case 12: case 20: case 21: case 25: s.SetAlphaBlendMode(VornGL::BLEND_ADDITIVE); break;
    case 8: case 9: case 23: case 24: s.SetAlphaBlendMode(VornGL::BLEND_SUBTRACT); break;
    default: break;  // these keep the mode as it was
  }
  // Without the flag the test is set to pass everywhere, so such particles also show through
  // nearer geometry.
  s.SetDepthTestMethod((m->mFlags & PM_Z_TEST_ENABLE) ? VornGL::DEPTH_LEQUAL : VornGL::DEPTH_ALWAYS);
  s.SetZWritesEnable((m->mFlags & PM_Z_WRITE_ENABLE) != 0);
  const unsigned slot = unsigned(reinterpret_cast<uintptr_t>(m->mTexture) >> 16 & 0xFFFFu);
  // The index is 16 bits wide and can exceed the table, hence the bound. With no texture object,
  // texturing is switched off for the batch.
  VornGL::TAR* tar = slot < unsigned(kMaxTextures) ? mTextures[slot].tar : nullptr;
  mpDrawer->SetTexture(tar);
  s.SetTextureEnable(tar != nullptr);
  if (m->mFlags & PM_ALPHA_TEST_ENABLE) {
    // The effect text's order: NEVER ALWAYS LESS LEQUAL EQUAL GEQUAL GREATER NOTEQUAL.
    static const VornGL::AlphaTestMethod kCompare[8] = {
        VornGL::DEPTH_NEVER, VornGL::DEPTH_ALWAYS, VornGL::DEPTH_LESS,    VornGL::DEPTH_LEQUAL,
        VornGL::DEPTH_EQUAL, VornGL::DEPTH_GEQUAL, VornGL::DEPTH_GREATER, VornGL::DEPTH_NEQUAL};
    // The mask keeps the mode within the eight entries.
    const VornGL::AlphaTestMethod c = kCompare[m->mAlphaTestMode & 7];
    s.SetAlphaTestMethod(c);
    // A comparison that always passes rejects nothing, so the test is turned off for it.
    s.SetAlphaTestEnable(c != VornGL::DEPTH_ALWAYS);
  } else {
    s.SetAlphaTestEnable(false);
  }
}

// All batches share one state object, so the defaults are written again before the material's own
// settings; otherwise the last material's depth, alpha test or texture settings could reach a
// batch that does not set them. The finished state goes to the drawer before Begin. The caller
// must close the batch with End.
void ParticleRenderVorngl::BeginBatch(const cParticleMaterial* m, int primitive) {
  VornGL::GeoPrimStateExtension& s = *mpState;
  s.SetPrimitiveType(VornGL::PRIM_TRIANGLES);
  s.SetShading(VornGL::Shading(1));
  s.SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  s.SetDepthTestMethod(VornGL::DEPTH_LEQUAL);
  s.SetAlphaTestEnable(false);
  s.SetZWritesEnable(false);
  s.SetCullEnable(false);
  s.SetTextureCoordType(VornGL::TextureCoordType(1));
  // A null material leaves the defaults above: depth tested but not written, and no alpha test.
  if (m) SetRenderStates(m);
  mpDrawer->SetState(mpState);
  mpDrawer->SetVertexType(kVertexType);
  mpDrawer->Begin(VornGL::PrimitiveType(primitive));
}

void ParticleRenderVorngl::Vertex(float u, float v, uint32_t colour, const cVector& at) {
  mpDrawer->AddUV(u, v);
  mpDrawer->AddColour(colour);
  mpDrawer->AddCoord(COORD3(at.x, at.y, at.z));
}

// The first three rows are the camera's own axes in rendering space and the last is the eye. An
// unrotated view with translation (0, 0, -10) puts the eye at (0, 0, 10). Without a viewport the
// result is identity, which places the eye at the origin.
cMatrix ParticleRenderVorngl::CameraWorldMatrix() const {
  cMatrix w = cMatrix::Identity();
  if (!mpViewPort) return w;
  const MATRIX4& v = mpViewPort->GetViewMatrix();
  // The view is rigid: its inverse is the transposed rotation and the
  // translation taken back through it.
  for (int r = 0; r < 3; ++r) w.row[r].Set(v.m[0][r], v.m[1][r], v.m[2][r], 0);
  cVector t;
  for (int j = 0; j < 3; ++j)
    (&t.x)[j] = -(v.m[3][0] * v.m[j][0] + v.m[3][1] * v.m[j][1] + v.m[3][2] * v.m[j][2]);
  w.SetTrans(t);
  return w;
}

void ParticleRenderVorngl::Render(sParticle* particles, cMatrix** matrices, unsigned int count,
                                  cParticleEmitter* emitter) {
  // Without a render context there is no frame to draw into.
  if (count == 0 || !emitter || !emitter->mDescriptor || !mpDrawer || !VornGL::Device::GetCurrentContextStatic())
    return;
  const cParticleDescriptor* d = emitter->mDescriptor;
  const cParticleBehaviour* b = d->mCurrentBehaviour;
  // Without a behaviour the radius is 0, so the tests below judge the locator's position alone.
  const float radius = b ? b->mRadius : 0.0f;
  cVector P, U;
  PartFxWorldMapping::CalcRenderingPosUp(emitter->LocatorMatrix().Trans(), P, U);
  if (mpViewPort && !mpViewPort->IsSphereInView(COORD3(P.x, P.y, P.z), radius)) return;
  // The horizon test uses the point one radius above the emitter along the local up, so an effect
  // whose base is hidden by the curve is still drawn while its top can be seen.
  cVector top = P + U * radius;
  if (!PartFxWorldMapping::IsPointVisible(CameraWorldMatrix().Trans(), top)) return;
  switch (d->mShape) {
    case PD_SHAPE_SPRITE: RenderSprites(particles, matrices, count, emitter); break;
    case PD_SHAPE_QUAD: RenderQuads(particles, matrices, count, emitter); break;
    case PD_SHAPE_TILT:
    case PD_SHAPE_AXIS: RenderTilts(particles, matrices, count, emitter); break;
    default: break;  // boxes and meshes are simulated but not drawn here
  }
}

// Each sprite is laid out on the camera's axes, so it faces the viewer. Only the particle's centre
// goes through the world bend; the corners are offsets from it and keep their shape on a curved
// world.
void ParticleRenderVorngl::RenderSprites(const sParticle* p, cMatrix** matrices, unsigned int count,
                                         const cParticleEmitter* e) {
  const cParticleDescriptor* d = e->mDescriptor;
  const cVector pivot = d->mCurrentBehaviour ? d->mCurrentBehaviour->mPivotPoint : cVector();
  cMatrix B = CameraWorldMatrix();
  BeginBatch(d->mMaterial, VornGL::PRIM_QUADS);
  for (unsigned i = 0; i < count; ++i) {
    Corners k = MakeCorners(p[i], pivot.x, pivot.y, 0.0f);
    Rotate2D(k, p[i].rotation[2]);
    cVector Q, up;
    PartFxWorldMapping::CalcRenderingPosUp(matrices[i]->Apply(p[i].position), Q, up);
    // B keeps the camera's rotation for the whole batch and only its translation changes from
    // particle to particle.
    B.SetTrans(Q);
    const ParticleRenderQuadUVs uv = BuildUVs(d->mMaterial, p[i].frame, 0);
    const uint32_t c = VertexColour(p[i].colour.rgba);
    // The bottom corners take vmax and the top ones vmin, as v grows downwards in the image. The
    // other two routines pair them the same way.
    Vertex(uv.umin, uv.vmax, c, B.Apply(k.c[0]));
    Vertex(uv.umin, uv.vmin, c, B.Apply(k.c[1]));
    Vertex(uv.umax, uv.vmin, c, B.Apply(k.c[2]));
    Vertex(uv.umax, uv.vmax, c, B.Apply(k.c[3]));
  }
  mpDrawer->End();
  gNumParticlesRendered += count;
}

// Quads keep their own orientation instead of facing the camera. A corner is turned by the
// particle's rotation, then by the locator's, and last stood in the world's frame at the
// particle's place, so on a curved world the quad leans with the ground.
void ParticleRenderVorngl::RenderQuads(const sParticle* p, cMatrix** matrices, unsigned int count,
                                       const cParticleEmitter* e) {
  const cParticleDescriptor* d = e->mDescriptor;
  const cVector pivot = d->mCurrentBehaviour ? d->mCurrentBehaviour->mPivotPoint : cVector();
  cMatrix turn = e->LocatorMatrix();
  // Only the locator's rotation is wanted here. The place comes from matrices[i], and a
  // translation left in would shift every corner a second way.
  turn.SetTrans(cVector());
  BeginBatch(d->mMaterial, VornGL::PRIM_QUADS);
  for (unsigned i = 0; i < count; ++i) {
    Corners k = MakeCorners(p[i], pivot.x, pivot.y, pivot.z * p[i].size[2]);
    // A turn about z alone needs no matrix; tipping about x or y takes the full rotation.
    if (p[i].rotation[0] != 0.0f || p[i].rotation[1] != 0.0f) {
      cMatrix r;
      r.BuildRotate(cVector(p[i].rotation[0], p[i].rotation[1], p[i].rotation[2]));
      for (cVector& v : k.c) v = r.ApplyAxes(v);
    } else {
      Rotate2D(k, p[i].rotation[2]);
    }
    const cMatrix place = PartFxWorldMapping::CalcRenderingModelMatrix(matrices[i]->Apply(p[i].position));
    const ParticleRenderQuadUVs uv = BuildUVs(d->mMaterial, p[i].frame, 0);
    const uint32_t c = VertexColour(p[i].colour.rgba);
    Vertex(uv.umin, uv.vmax, c, place.Apply(turn.Apply(k.c[0])));
    Vertex(uv.umin, uv.vmin, c, place.Apply(turn.Apply(k.c[1])));
    Vertex(uv.umax, uv.vmin, c, place.Apply(turn.Apply(k.c[2])));
    Vertex(uv.umax, uv.vmax, c, place.Apply(turn.Apply(k.c[3])));
  }
  mpDrawer->End();
}

// Draws a strip along the line from position to second that turns about that line towards the eye.
// The two points are bent separately and give only the direction; the length is size[1] and the
// width comes from size[0].
void ParticleRenderVorngl::RenderTilts(const sParticle* p, cMatrix** matrices, unsigned int count,
                                       const cParticleEmitter* e) {
  const cParticleDescriptor* d = e->mDescriptor;
  const cVector pivot = d->mCurrentBehaviour ? d->mCurrentBehaviour->mPivotPoint : cVector();
  // The viewport's camera already stands in rendering space: bending it again
  // would move the eye on a curved world.
  const cVector eye = CameraWorldMatrix().Trans();
  BeginBatch(d->mMaterial, VornGL::PRIM_TRIANGLES);
  for (unsigned i = 0; i < count; ++i) {
    cVector A, Bp, U, U2;
    PartFxWorldMapping::CalcRenderingPosUp(matrices[i]->Apply(p[i].position), A, U);
    PartFxWorldMapping::CalcRenderingPosUp(matrices[i]->Apply(p[i].second), Bp, U2);
    cVector D = Bp - A;
    // Two coinciding points give no direction, so the strip stands along the local up.
    if (D.Dot(D) == 0.0f) D = U; else D.Normalise();
    cVector T = eye - (A + (Bp - A) * pivot.y);
    if (T.Dot(T) != 0.0f) T.Normalise();
    // The width runs at right angles to both the strip and the line to the eye. It shrinks with
    // the sine of the angle between those two: at 30 degrees the strip is half as wide, and seen
    // end on it has no width.
    const cVector S = Cross(D, T) * p[i].size[0];
    D = D * p[i].size[1];
    // The pivot slides the strip along its own direction about A. With length 4 and pivot.y 0.25
    // it starts 1 behind A and ends 3 ahead.
    const cVector a2 = A - D * pivot.y, b2 = a2 + D;
    const cVector q0 = a2 - S * pivot.x, q1 = b2 - S * pivot.x, q2 = q0 + S, q3 = q1 + S;
    const ParticleRenderQuadUVs uv = BuildUVs(d->mMaterial, p[i].frame, 0);
    const uint32_t c = VertexColour(p[i].colour.rgba);
    // This batch is made of triangles, so the four corners go out as two of them, q0 q1 q3 and q0
    // q3 q2, sharing the diagonal from q0 to q3.
    Vertex(uv.umin, uv.vmax, c, q0);
    Vertex(uv.umin, uv.vmin, c, q1);
    Vertex(uv.umax, uv.vmin, c, q3);
    Vertex(uv.umin, uv.vmax, c, q0);
    Vertex(uv.umax, uv.vmin, c, q3);
    Vertex(uv.umax, uv.vmax, c, q2);
  }
  mpDrawer->End();
}
