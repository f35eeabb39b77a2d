/*
 * Keeps a screen rectangle, a projection and a camera matrix, and turns them into the processor's
 * viewport, scissor, projection and fog. BeginView makes a viewport current on its render context
 * and closes the one that was open; EndView reopens that one. The projection is held in two
 * layouts, one for GX and a transposed one for the library's row vectors. SetShape has to come
 * before SetOrthographicScreenSpace, which reads the rectangle's size, whereas a perspective is
 * redone by SetShape itself. Culling combines the shared view matrix with this viewport's own
 * planes.
 */
#include "graphics/runtime/viewport.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/runtime/allocator.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tevstage.h"
#include "graphics/runtime/transform.h"
#include "sdk/gx/gx.h"
#include "sdk/mtx/mtx.h"
#include "sdk/vi/vi.h"

namespace VornGLInternal {

// ClearViewPort compares its background with this to decide whether the frame's copy already does
// the clearing.
VornGL::Colour ViewPortPrivate::gScreenColour(0x12345678u);

// Sends the remembered colour again without changing it. The depth value is the far end of the
// 24-bit range.
void ViewPortPrivate::ResetHardwareClearColour() {
  const VornGL::Colour c = gScreenColour;
  GXSetCopyClear(GXColor{c.R(), c.G(), c.B(), c.A()}, 0xFFFFFF);
}

namespace {
GlobalMatrices* MakeHostGlobals() {
  static GlobalMatrices globals;
  static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (MATRIX4* m : {&globals.projection, &globals.view, &globals.model, &globals.modelView, &globals.viewProjection,
                     &globals.guardband, &globals.modelViewProjection, &globals.identity, &globals.modelScale})
    *m = kIdentity;
  return &globals;
}
}  // namespace

GlobalMatrices* HostGlobalMatrices() {
  // A local static, so the matrices are set to identity before their first use, whichever static
  // initialiser calls this first.
  static GlobalMatrices* host = MakeHostGlobals();
  return host;
}

GlobalMatrices* gpGlobalMatrices = HostGlobalMatrices();
MATRIX4* gpModelScale = &HostGlobalMatrices()->modelScale;

// Only redirects the shared pointers. Nothing is copied from the matrices bound before, and g has
// to stay alive until another set is bound.
void BindGlobalMatrices(GlobalMatrices* g) {
  gpGlobalMatrices = g;
  VornGL::ViewPort::gpProjectionMatrix = &g->projection;
  VornGL::ViewPort::gpViewMatrix = &g->view;
  VornGL::ViewPort::gpModelMatrix = &g->model;
  VornGL::ViewPort::gpModelViewMatrix = &g->modelView;
  VornGL::ViewPort::gpViewProjectionMatrix = &g->viewProjection;
  VornGL::ViewPort::gpViewProjectionGuardbandMatrix = &g->guardband;
  VornGL::ViewPort::gpModelViewProjectionMatrix = &g->modelViewProjection;
  VornGL::ViewPort::gpIdentity = &g->identity;
  gpModelScale = &g->modelScale;
}

}  // namespace VornGLInternal

namespace VornGL {

using VornGLInternal::HostGlobalMatrices;

MATRIX4* ViewPort::gpProjectionMatrix = &HostGlobalMatrices()->projection;
MATRIX4* ViewPort::gpViewMatrix = &HostGlobalMatrices()->view;
MATRIX4* ViewPort::gpModelMatrix = &HostGlobalMatrices()->model;
MATRIX4* ViewPort::gpModelViewMatrix = &HostGlobalMatrices()->modelView;
MATRIX4* ViewPort::gpViewProjectionMatrix = &HostGlobalMatrices()->viewProjection;
MATRIX4* ViewPort::gpViewProjectionGuardbandMatrix = &HostGlobalMatrices()->guardband;
MATRIX4* ViewPort::gpModelViewProjectionMatrix = &HostGlobalMatrices()->modelViewProjection;
MATRIX4* ViewPort::gpIdentity = &HostGlobalMatrices()->identity;
ViewPort* ViewPortExtension::gpFirstViewPort = nullptr;

namespace {

constexpr float kDegToRad = 0.017453292f;
// Marks a viewport begun with no other one to reopen. It is not a real object and must not be
// dereferenced; EndView tests for it first.
ViewPort* const kBegunAlone = reinterpret_cast<ViewPort*>(1);

void Identity(MATRIX4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
}
GXColor ToGX(Colour c) { return GXColor{c.R(), c.G(), c.B(), c.A()}; }

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* ViewPort::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGL::ViewPort");
}
void ViewPort::operator delete(void* p, std::size_t size) { VornGLInternal::VornGLFree(p, static_cast<unsigned>(size)); }

// Starts as orthographic, so a first SetShape does not compute a perspective from the -1
// placeholders in mFrustum.
ViewPort::ViewPort(RenderContextBase* context)
    : mpNext(nullptr), mpOwner(this), mExtensionFlag(1), mpPrevious(nullptr), mModelSphereCull(0),
      mpRenderContext(context), mProjectionType(1), mBackground(0u), mOpen(false), mFillsTarget(false),
      mpPrivateOwner(this) {
  Identity(mProjection);
  Identity(mView);
  Identity(mViewProjection);
  for (float& v : mShape) v = -1.0f;
  for (float& v : mFrustum) v = -1.0f;
  for (float& v : mPlanes) v = 0.0f;
  for (float& v : mVisible) v = 1.0f;
  for (uint32_t& v : mScissor) v = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mGpuProjection[r][c] = r == c ? 1.0f : 0.0f;
  (void)mpOwner;
  (void)mExtensionFlag;
  (void)mpPrivateOwner;
}

void ViewPort::GetShape(float& x, float& y, float& width, float& height, float& minDepth, float& maxDepth) const {
  x = mShape[0];
  y = mShape[1];
  width = mShape[2];
  height = mShape[3];
  minDepth = mShape[4];
  maxDepth = mShape[5];
}

void ViewPort::GetFrustum(float& fieldOfView, float& yScale, float& nearZ, float& farZ) const {
  fieldOfView = mFrustum[0];
  yScale = mFrustum[1];
  nearZ = mFrustum[2];
  farZ = mFrustum[3];
}

void ViewPort::SetShape(float x, float y, float w, float h, float minDepth, float maxDepth) {
  mShape[0] = x;
  mShape[1] = y;
  mShape[2] = w;
  mShape[3] = h;
  mShape[4] = minDepth;
  mShape[5] = maxDepth;
  // The scissor is relative to the shape's corner and is reset here to cover the whole shape.
  mScissor[0] = 0;
  mScissor[1] = 0;
  mScissor[2] = static_cast<uint32_t>(w);
  mScissor[3] = static_cast<uint32_t>(h);
  // Without a context both sizes stay 0, the clamped rectangle is empty and the fractions below
  // fall back to 1.
  float W = 0, H = 0;
  if (mpRenderContext) mpRenderContext->GetSize(W, H);
  float left = x, top = y, right = x + w, bottom = y + h;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right < 0) right = 0;
  if (bottom < 0) bottom = 0;
  if (left > W) left = W;
  if (right > W) right = W;
  if (top > H) top = H;
  if (bottom > H) bottom = H;
  // Lets ClearViewPort leave the clearing to the copy, which covers the whole target.
  mFillsTarget = left == 0 && top == 0 && right == W && bottom == H;
  // Fully visible and wholly hidden shapes both use 1. The second test also catches a zero width
  // or height, which would divide by zero below.
  if ((right - left == w && bottom - top == h) || (right - left) * (bottom - top) == 0) {
    for (float& v : mVisible) v = 1.0f;
  } else {
    // Each fraction is the visible part of one half, measured from the centre. On a 640 wide
    // target, x = -160 and w = 640 give cx = 160, left = 0 and right = 480, so the left half
    // counts 0.5 and the right half 1.
    const float cx = x + 0.5f * w, cy = y + 0.5f * h;
    mVisible[0] = (cx - left) / (0.5f * w);
    mVisible[1] = (right - cx) / (0.5f * w);
    mVisible[2] = (cy - top) / (0.5f * h);
    mVisible[3] = (bottom - cy) / (0.5f * h);
  }
  // The side planes depend on the fractions just computed, so a perspective has to be set again;
  // this also sends it to the processor.
  if (mProjectionType == 0) SetPerspective(mFrustum[0], mFrustum[1], mFrustum[2], mFrustum[3]);
}

void ViewPort::UpdateSidePlanes(float t) {
  const float yScale = mFrustum[1];
  const float angles[4] = {std::atan(-t * mVisible[0]), std::atan(t * mVisible[1]), std::atan(t * mVisible[2] / yScale),
                           std::atan(-t * mVisible[3] / yScale)};
  // Stores a slope and a cosine per side, in the order left, right, top, bottom. With t, yScale
  // and the fractions all 1, the slopes are -1, 1, 1, -1 and each cosine is 0.7071. IsSphereInView
  // uses the cosine to turn an offset along an axis into a distance from the plane.
  for (int i = 0; i < 4; ++i) {
    mPlanes[2 * i] = std::tan(angles[i]);
    mPlanes[2 * i + 1] = std::sin(1.5707964f - angles[i]);
  }
}

void ViewPort::SetPerspective(float fieldOfView, float yScale, float nearZ, float farZ) {
  mFrustum[0] = fieldOfView;
  mFrustum[1] = yScale;
  mFrustum[2] = nearZ;
  mFrustum[3] = farZ;
  // The angle is in degrees and spans the width; yScale then sets the height. At 90 degrees t is
  // 1, so a yScale of 1.3333 makes the visible half-height 0.75 at distance 1.
  const float t = std::tan(0.5f * fieldOfView * kDegToRad);
  C_MTXPerspective(mGpuProjection, fieldOfView, 1.0f, nearZ, farZ);
  mGpuProjection[1][1] *= yScale;
  float* p = &mProjection.m[0][0];
  p[0] = 1.0f / t;
  p[5] = yScale / t;
  // The GX layout is for column vectors, so its third column becomes the third row here, and its
  // [2][3] lands in p[14]. The -1 in p[11] makes w equal to -z, the distance ahead of the camera.
  p[8] = mGpuProjection[0][2];
  p[9] = mGpuProjection[1][2];
  p[10] = mGpuProjection[2][2];
  p[11] = -1.0f;
  p[12] = 0.0f;
  p[13] = 0.0f;
  p[14] = mGpuProjection[2][3];
  p[15] = 0.0f;
  // Reaches the processor at once, whether or not this viewport is open.
  GXSetProjection(mGpuProjection, GX_PERSPECTIVE);
  mProjectionType = 0;
  // Needs mFrustum[1] and mVisible already in place, since it reads both.
  UpdateSidePlanes(t);
}

namespace {
// Transposes as SetPerspective does. The entries not written here are zero from the constructor,
// and setting p[8] to p[15] removes what an earlier perspective left behind.
void CopyOrtho(const float gpu[4][4], MATRIX4& row) {
  float* p = &row.m[0][0];
  p[0] = gpu[0][0];
  p[5] = gpu[1][1];
  p[8] = 0.0f;
  p[9] = 0.0f;
  p[10] = gpu[2][2];
  p[11] = 0.0f;
  p[12] = gpu[0][3];
  p[13] = gpu[1][3];
  p[14] = gpu[2][3];
  p[15] = 1.0f;
}
}  // namespace

void ViewPort::SetOrthographic(float halfHeight, float nearZ, float farZ) {
  mFrustum[0] = 0.0f;
  mFrustum[1] = halfHeight;
  mFrustum[2] = nearZ;
  mFrustum[3] = farZ;
  // The width always spans -1 to 1; only the height is chosen by the caller.
  C_MTXOrtho(mGpuProjection, halfHeight, -halfHeight, -1.0f, 1.0f, nearZ, farZ);
  CopyOrtho(mGpuProjection, mProjection);
  GXSetProjection(mGpuProjection, GX_ORTHOGRAPHIC);
  mProjectionType = 1;
}

void ViewPort::SetOrthographicScreenSpace(float nearZ, float farZ) {
  mFrustum[0] = 0.0f;
  mFrustum[1] = 0.75f;
  mFrustum[2] = nearZ;
  mFrustum[3] = farZ;
  // Top is 0 and bottom is the shape's height, so y grows downwards and one unit is one pixel from
  // the shape's corner. SetShape does not redo this projection, so a new size needs another call.
  C_MTXOrtho(mGpuProjection, 0.0f, mShape[3], 0.0f, mShape[2], nearZ, farZ);
  CopyOrtho(mGpuProjection, mProjection);
  GXSetProjection(mGpuProjection, GX_ORTHOGRAPHIC);
  mProjectionType = 1;
}

void ViewPort::SetViewMatrix(const MATRIX4& view) {
  mView = view;
  if (mOpen) {
    // Ending reopens the viewport underneath, and beginning again finds it current and links to it
    // once more, so the nesting survives while the new view is sent.
    EndView();
    BeginView();
  }
}

void ViewPort::LoadProjection() const {
  GXSetProjection(mGpuProjection, mProjectionType == 0 ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
}

void ViewPort::BeginView() {
  // Set only while null, so it stays at the first viewport begun; ClearViewPort allows its
  // shortcut for that one alone.
  if (ViewPortExtension::gpFirstViewPort == nullptr) ViewPortExtension::gpFirstViewPort = this;
  ViewPort* current = mpRenderContext ? mpRenderContext->GetCurrentViewPort() : nullptr;
  if (current != nullptr && current != this && current->mOpen) {
    // EndView clears the link of the viewport it closes. The link is put back so that this
    // viewport, once reopened, still knows what it had interrupted.
    ViewPort* saved = current->mpPrevious;
    mpPrevious = current;
    current->EndView();
    current->mpPrevious = saved;
  }
  if (mpPrevious == nullptr) mpPrevious = kBegunAlone;
  // Has to follow the EndView above, which sets the context's current viewport to null.
  mOpen = true;
  if (mpRenderContext) mpRenderContext->SetCurrentViewPort(this);

  Transform vp;
  // Row vectors go through the view first, so the projection is appended on the right.
  vp.BuildMatrix(&mView);
  vp.AppendMatrix(&mProjection);
  mViewProjection = *vp.AsMatrix();
  *ViewPort::gpViewMatrix = mView;
  *ViewPort::gpViewProjectionMatrix = mView;
  *ViewPort::gpViewProjectionGuardbandMatrix = mView;

  float W = 0, H = 0;
  if (mpRenderContext) mpRenderContext->GetSize(W, H);
  const float offset = 0.0f;  // no texture render context exists here
  const float x = mShape[0], y = mShape[1], w = mShape[2], h = mShape[3];
  // When rendering fields, the viewport is offset by half a line depending on the coming field, so
  // that the two fields interleave.
  if (mpRenderContext && mpRenderContext->RendersFields())
    GXSetViewportJitter(x + offset, y, w, h, mShape[4], mShape[5], VIGetNextField());
  else
    GXSetViewport(x + offset, y, w, h, mShape[4], mShape[5]);

  int left = static_cast<int>(x + static_cast<float>(mScissor[0]));
  int top = static_cast<int>(y + static_cast<float>(mScissor[1]));
  const int right = static_cast<int>(x + w), bottom = static_cast<int>(y + h);
  // The right edge is the smallest of the target's, the shape's and the scissor's; the bottom edge
  // is found the same way.
  int rightEdge = static_cast<int>(W);
  if (right < rightEdge) rightEdge = right;
  if (static_cast<int>(static_cast<float>(left) + static_cast<float>(mScissor[2])) < rightEdge)
    rightEdge = static_cast<int>(static_cast<float>(left) + static_cast<float>(mScissor[2]));
  int bottomEdge = static_cast<int>(H);
  if (bottom < bottomEdge) bottomEdge = bottom;
  if (static_cast<int>(static_cast<float>(top) + static_cast<float>(mScissor[3])) < bottomEdge)
    bottomEdge = static_cast<int>(static_cast<float>(top) + static_cast<float>(mScissor[3]));
  // Clamped only after the far edges are known, because those add the scissor size to the
  // unclamped corner. For x = -160 and w = 640 the right edge is 480, so the box starts at 0 and
  // is 480 wide.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left > static_cast<int>(W)) left = static_cast<int>(W);
  if (top > static_cast<int>(H)) top = static_cast<int>(H);
  GXSetScissor(static_cast<uint32_t>(left + static_cast<int>(offset)), static_cast<uint32_t>(top),
               static_cast<uint32_t>(rightEdge - left), static_cast<uint32_t>(bottomEdge - top));
  // Another viewport may have loaded its own projection since this one was set.
  LoadProjection();

  if (mpRenderContext == nullptr) return;
  const RenderContextExtensionBase& fog = *mpRenderContext->GetExtension();
  if (fog.mFogEnable) {
    // Fog is computed from depth, so it needs the near and far distances of the projection in use.
    GXSetFog(static_cast<GXFogType>(fog.mFogType), fog.mFogStart, fog.mFogEnd, mFrustum[2], mFrustum[3],
             ToGX(fog.mFogColour));
    if (fog.mFogRangeAdjust) {
      GXFogAdjTable table;
      // Corrects the fog towards the sides of the view, where a point is farther away than its
      // depth alone says. The table depends on the width and the projection, so it is rebuilt on
      // each begin.
      GXInitFogAdjTable(&table, static_cast<uint16_t>(w), mGpuProjection);
      int centre = static_cast<int>(x + 0.5f * w);
      // The cast below is to an unsigned type; a shape at x = -400 with w = 640 has its centre at
      // -80, which becomes 0.
      if (centre < 0) centre = 0;
      GXSetFogRangeAdj(GX_TRUE, static_cast<uint16_t>(centre), &table);
    } else {
      // Switched off explicitly, since a viewport begun earlier may have left it on.
      GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
    }
  } else {
    GXSetFog(GX_FOG_NONE, fog.mFogStart, fog.mFogEnd, 0.0f, 0.0f, ToGX(fog.mFogColour));
  }
}

void ViewPort::EndView() {
  // Cleared before the previous viewport is reopened, so its BeginView does not find this one as
  // current and try to end it again.
  if (mpRenderContext) mpRenderContext->SetCurrentViewPort(nullptr);
  mOpen = false;
  ViewPort* previous = mpPrevious;
  if (previous != nullptr && previous != kBegunAlone) previous->BeginView();
  mpPrevious = nullptr;
}

void ViewPort::ClearViewPort(ClearFlags flags) {
  const bool colour = (flags & CLEAR_COLOUR) != 0, depth = (flags & CLEAR_DEPTH) != 0;
  if (mFillsTarget && ViewPortExtension::gpFirstViewPort == this && colour && depth && mpRenderContext &&
      mpRenderContext->GetExtension()->GetScreenClearOptimizationEnable()) {
    // The copy at the end of the frame clears to the copy-clear colour.
    if (mBackground == VornGLInternal::ViewPortPrivate::gScreenColour) return;
    // Later copies will clear to the new colour, but the last one used the old colour, so this
    // frame still draws the quad below.
    VornGLInternal::ViewPortPrivate::gScreenColour = mBackground;
    GXSetCopyClear(ToGX(mBackground), 0xFFFFFF);
  }
  GXSetNumChans(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GeoPrimStateExtension::SetCurrentVertex(0x1200, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetCullMode(GX_CULL_NONE);

  const float x = mShape[0], y = mShape[1], w = mShape[2], h = mShape[3];
  Mtx44 ortho;
  // Covers exactly the shape's rectangle, so a quad from (x, y) to (x + w, y + h) fills the
  // viewport. This near and far pair maps z to z - 1.
  C_MTXOrtho(ortho, y, y + h, x, x + w, 0.0f, -1.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  // The quad is already in projection space, so this matrix slot has to hold the identity; nothing
  // here loads it.
  GXSetCurrentMtx(GX_IDENTITY);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_FALSE);
  // A depth-only clear still draws the quad but must leave the picture alone; colour writes are
  // turned on again after it.
  if (!colour) GXSetColorUpdate(GX_FALSE);
  // GX_ALWAYS lets the quad replace nearer depths already stored.
  if (depth) GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  else GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);

  // Read as a float, these bits are just below 1, so after the projection the quad lies slightly
  // in front of the far plane.
  uint32_t zBits = 0x3F7FFFFEu;
  float z;
  std::memcpy(&z, &zBits, 4);
  const Colour c = mBackground;
  GXBegin(GX_QUADS, GX_VTXFMT5, 4);
  GXPosition3f32(x, y, z);
  GXColor4u8(c.R(), c.G(), c.B(), c.A());
  GXPosition3f32(x + w, y, z);
  GXColor4u8(c.R(), c.G(), c.B(), c.A());
  GXPosition3f32(x + w, y + h, z);
  GXColor4u8(c.R(), c.G(), c.B(), c.A());
  GXPosition3f32(x, y + h, z);
  GXColor4u8(c.R(), c.G(), c.B(), c.A());
  GXEnd();
  GXSetColorUpdate(GX_TRUE);
  // Puts this viewport's own projection back in place of the one used for the quad.
  LoadProjection();
  // Cull, blend and depth state were written directly above, so the state remembered for drawing
  // no longer matches the processor.
  GeoPrimStateExtension::gStateInitialized = false;
  // Stage 0 and the stage count were overwritten too. Without this, SetHardware could find its
  // held copy equal and skip the send. Swap modes were not touched, so the narrower invalidation
  // is enough.
  TevStage::InvalidateHeldStages();
}

bool ViewPort::IsSphereInView(const COORD3& centre, float radius) const {
  Transform view;
  // Takes the shared view matrix rather than mView, so the answer is for the camera last placed
  // there, combined with this viewport's distances and planes.
  view.BuildMatrix(ViewPort::gpViewMatrix);
  COORD3 p;
  view.TransformPoint(centre, p);
  const float nearZ = mFrustum[2], farZ = mFrustum[3];
  // The camera looks along -z. With nearZ = 1, a centre at z = 3 is 4 units behind the near plane,
  // so a radius of 2 is rejected; the far test mirrors this.
  if (p.z + nearZ > radius) return false;
  if (-(p.z + farZ) > radius) return false;
  // An orthographic view is tested by depth alone, so a sphere off to the side still counts as
  // visible.
  if (mProjectionType != 0) return true;
  // The offset from the right plane along x, scaled by the cosine to the true distance. With slope
  // 1, a centre at (12, 0, -10) gives d = 2 and a distance of 1.414: radius 1 is rejected, radius
  // 2 kept.
  float d = p.z * mPlanes[2] + p.x;
  if (d > 0.0f) {
    if (d * mPlanes[3] > radius) return false;
  } else {
    // The left plane matters only when the centre is not beyond the right one; here outside means
    // a negative d, hence the changed sign.
    d = p.z * mPlanes[0] + p.x;
    if (d < 0.0f && d * -mPlanes[1] > radius) return false;
  }
  // The same test along y, with the top plane first and then the bottom one.
  d = p.z * mPlanes[4] + p.y;
  if (d > 0.0f) {
    if (d * mPlanes[5] > radius) return false;
  } else {
    d = p.z * mPlanes[6] + p.y;
    if (d < 0.0f && d * -mPlanes[7] > radius) return false;
  }
  // Each plane is tested on its own, so a sphere just outside a corner may be kept, while one that
  // reaches into the view is not rejected.
  return true;
}

}  // namespace VornGL
