/*
 * Renders shadow casters from a light's point of view into a corner of the frame buffer and turns
 * the picture into a soft texture for shadow receivers. Initialize builds the private scene and
 * three image levels, each half the size of the one before, and registers the results under link
 * names. Each Update picks the colour, aims the light, draws the scene, copies it down through the
 * smaller levels and mixes those back into level 0. The frame buffer corner is reused by every
 * pass, so a picture must be copied out before the next is drawn. UnInitialize withdraws the names
 * before freeing what they refer to.
 */
#include "engine/render/shadowmanager.h"

#include <initializer_list>
#include <new>

#include "engine/cameras/camera.h"
#include "engine/cameras/camerainput.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"
#include "graphics/shaders/shadercommon.h"
#include "sdk/mtx/mtx.h"

namespace Ren {

const float gShadowWidth = 512.0f;
const float gShadowHeight = 448.0f;
const float gShadowColour[4] = {0.62f, 0.33f, 0.0f, 0.33f};
const float gShadowLightAngles[2] = {1.5f, 178.5f};
ShadowManager* ShadowManager::sShadowManagerInstance = nullptr;

namespace {

// Red 255, the rest 0: the border of the texture never shadows.
const VornGL::Colour sLineColour(0, 255, 0, 0);
const float sLinePoints[5][3] = {{0, 1, -1}, {512, 1, -1}, {512, 448, -1}, {1, 448, -1}, {1, 1, -1}};
const float sQuadPoints[4][3] = {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}};
const float sQuadUVs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
constexpr float kFarFadeFraction = 0.15f;
// 0x66 is 102, so the smallest level is laid over the middle one at 102 / 255, or 40 percent.
constexpr int kBlurAlpha = 0x66;

// Takes parts from 0 to 1 and truncates without clamping: 0.62 gives 158 and 0.33 gives 84. Colour
// takes alpha first, unlike the arguments here.
VornGL::Colour PackColour(float r, float g, float b, float a) {
  return VornGL::Colour(static_cast<int>(255.0f * a), static_cast<int>(255.0f * r), static_cast<int>(255.0f * g),
                        static_cast<int>(255.0f * b));
}

VornGL::RenderContextBase* Context() {
  Engine* e = Engine::GetInstance();
  return e != nullptr ? e->GetRenderContext() : nullptr;
}

// With the depth test passing everywhere and no depth written, the order of the calls alone
// decides what ends on top.
void SetDrawState(VornGL::DrawImmediate& drawer, bool blended) {
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(drawer.GetState());
  state->SetAlphaBlendMode(blended ? VornGL::BLEND_ALPHA : VornGL::BLEND_OPAQUE);
  state->SetTransparencyMethod(blended ? VornGL::TRANSPARENCY_BLENDED : VornGL::TRANSPARENCY_OPAQUE);
  state->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state->SetZWritesEnable(false);
}

const MATRIX4& Identity() {
  static const VornGL::Transform identity = [] {
    VornGL::Transform t;
    t.BuildIdentity();
    return t;
  }();
  return *identity.AsMatrix();
}

// Keeps the quads at z -1 off the near plane of the screen-space projection.
MATRIX4 LevelViewMatrix() {
  VornGL::Transform t;
  // A quad at z -1 lands at -1.5, between the near and far distances 1 and 10 that Initialize
  // gives the level viewports.
  t.BuildTranslate(0.0f, 0.0f, -0.5f);
  return *t.AsMatrix();
}

// (0, 1, 0) turned about z, then about y, as row vectors.
hmVector3 DefaultLightDirection() {
  // With angles of 1.5 and 178.5 degrees, afterZ is about (-0.026, 1.0, 0) and the result about
  // (0.026, 1.0, 0.001): the default light stands almost straight above the focus.
  const float az = hmDegToRad(gShadowLightAngles[0]), ay = hmDegToRad(gShadowLightAngles[1]);
  const float sz = hmSin(az), cz = hmCos(az), sy = hmSin(ay), cy = hmCos(ay);
  const hmVector3 afterZ(-sz, cz, 0.0f);
  const hmVector3 afterY(afterZ.x * cy + afterZ.z * sy, afterZ.y, -afterZ.x * sy + afterZ.z * cy);
  hmVector3 out;
  hmNormalize(afterY, out);
  return out;
}

}  // namespace

// A null image counts as type 0 and so gets the default format, 4.
int GetGXTextureFormat(const SHAPE* image) {
  switch (image != nullptr ? SHAPE_gettype(image) : 0) {
    case 0x10: return 0;     // 4-bit intensity
    case 0x11: return 0x28;  // the red channel as 8-bit intensity
    default: return 4;       // 16-bit RGB 5:6:5
  }
}

ShadowViewOptions::ShadowViewOptions()
    : mFocusPoint(0.0f, 0.0f, 0.0f),
      mUpDirection(0.0f, 1.0f, 0.0f),
      mWidthExtent(10.0f),
      mLengthExtent(10.0f),
      mLengthOffset(0.0f),
      mColourGBA(gShadowColour[1], gShadowColour[2], gShadowColour[3]),
      mColourR(gShadowColour[0]) {}

// A second call returns the manager that already exists. The new one has no scene or textures
// until Initialize runs.
ShadowManager* ShadowManager::Create() {
  if (sShadowManagerInstance != nullptr) return sShadowManagerInstance;
  void* p = MemMgr::Alloc(sizeof(ShadowManager), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::ShadowManager");
  if (p == nullptr) return nullptr;
  sShadowManagerInstance = new (p) ShadowManager;
  return sShadowManagerInstance;
}

// The object was built by placement new in MemMgr memory, so it is destroyed by hand and its block
// handed back to MemMgr instead of using delete.
void ShadowManager::Destroy() {
  if (sShadowManagerInstance == nullptr) return;
  sShadowManagerInstance->~ShadowManager();
  MemMgr::Free(sShadowManagerInstance);
  sShadowManagerInstance = nullptr;
}

ShadowManager::ShadowManager()
    : mpShadowScene(nullptr),
      mProjection{0.0f, 0.0f, gShadowWidth, gShadowHeight},
      mLightPositionOverrideSet(false),
      mLightPositionOverride(0.0f, 0.0f, 0.0f),
      mActiveViewMode(SHADOW_NONE) {
  hmSetIdentity(mLightViewMatrix);
}

ShadowManager::~ShadowManager() { UnInitialize(); }

// Needs the engine, and does nothing while a shadow scene exists; UnInitialize must come first to
// build everything again.
void ShadowManager::Initialize() {
  Engine* engine = Engine::GetInstance();
  if (engine == nullptr || mpShadowScene != nullptr) return;
  mActiveViewMode = SHADOW_WORLD;
  SceneOptions o;
  o.mType = SceneOptions::TYPE_ORTHOGRAPHIC;
  o.mX = 0.0f, o.mY = 0.0f, o.mWidth = gShadowWidth, o.mHeight = gShadowHeight;
  o.mNear = 0.1f, o.mFar = 500.0f;
  o.mFieldOfView = 60.0f, o.mAspect = 1.0f;
  o.mNumLayers = 1;
  o.mBackgroundColour = VornGL::Colour(255, 0, 0, 0);
  o.mCameraSlot = 0;
  mpShadowScene = engine->CreateScene(o);

  for (int i = 0; i < kNumLevels; ++i) {
    Level& l = mLevels[i];
    // The shifts give 512 by 448, 256 by 224 and 128 by 112.
    l.mWidth = static_cast<int>(gShadowWidth) >> i;
    l.mHeight = static_cast<int>(gShadowHeight) >> i;
    const bool intensity = i < 2;
    const int selector = intensity ? 8 : 16;
    // GetGXTextureFormat turns 0x11, used by levels 0 and 1, into 0x28; 0x14, used by level 2,
    // falls to its default.
    const uint32_t type = intensity ? 0x11u : 0x14u;
    // The 16 extra bytes cover the gap left before the shape, which starts 16 bytes into the
    // block. The address to free is therefore mBlock, not mShape.
    const int size = SHAPE_createsize(l.mWidth, l.mHeight, selector, 0, 0, 0, 0) + 16;
    l.mBlock = MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::REN_POOL, MemMgr::ALLOC_BOTTOM, 32, 0,
                             "Ren::ShadowManager::mShadowFrameBufferShape");
    if (l.mBlock == nullptr) {
      PRINT_string("Ren::ShadowManager: no room for the %d by %d shadow image\n", l.mWidth, l.mHeight);
      continue;
    }
    l.mShape = SHAPE_createat(static_cast<uint8_t*>(l.mBlock) + 16, l.mWidth, l.mHeight, selector, 0, 0, 0, 0);
    l.mShape->flags = l.mShape->flags.get() | SHAPE_FLAG_STORED;
    // Replaces only the top byte, the type; the low 24 bits stay as SHAPE_createat left them.
    l.mShape->typeNext = (l.mShape->typeNext.get() & 0x00FFFFFFu) | type << 24;
    l.mTexture = new VornGL::TAR(l.mShape);
    if (l.mTexture != nullptr) {
      l.mTexture->SetClampMode(VornGL::CLAMP);
      l.mTexture->SetFilterMode(VornGL::FILTER_ANISOTROPIC);
    }
    l.mViewPort = new VornGL::ViewPort(engine->GetRenderContext());
    if (l.mViewPort != nullptr) {
      l.mViewPort->SetShape(0.0f, 0.0f, static_cast<float>(l.mWidth), static_cast<float>(l.mHeight), 0.0f, 1.0f);
      l.mViewPort->SetOrthographicScreenSpace(1.0f, 10.0f);
      l.mViewPort->SetViewMatrix(LevelViewMatrix());
    }
  }

  mShadowColour = PackColour(gShadowColour[0], gShadowColour[1], gShadowColour[2], gShadowColour[3]);
  // Models draw with the first level as a texture object; like the linker's own
  // it is recorded, so a model's texture field may name it.
  if (mLevels[0].mTexture)
    VornGLInternal::AddRenderObject(mLevels[0].mTexture, sizeof(VornGL::TAR), VornGLInternal::RenderObjectKind::kTexture);
  // These names are bound to the manager's own members, which Update rewrites in place, so the
  // manager must stay at its address until UnInitialize removes them.
  VornGL::DynamicLoader::RegisterVar("shadowtexture", mLevels[0].mTexture);
  VornGL::DynamicLoader::RegisterVar("shadowprojection", mProjection, sizeof mProjection);
  VornGL::DynamicLoader::RegisterVar("shadowview", &mLightViewMatrix, sizeof mLightViewMatrix);
  VornGL::DynamicLoader::RegisterVar("shadowcolour", &mShadowColour, sizeof mShadowColour);

  PSMTXIdentity(gShadowTransformMatrix);
  gShadowTransformMatrix[1][1] = -1.0f;
}

// The scene pointer marks the manager as initialised, so a second call, or the destructor after an
// explicit call, returns at once.
void ShadowManager::UnInitialize() {
  if (mpShadowScene == nullptr) return;
  // Asset files linked later must not find what is about to go.
  for (const char* name : {"shadowtexture", "shadowprojection", "shadowview", "shadowcolour"})
    VornGL::DynamicLoader::UnRegisterVar(name);
  if (mLevels[0].mTexture) VornGLInternal::RemoveRenderObject(mLevels[0].mTexture);
  for (Level& l : mLevels) {
    // The texture was built on the shape inside mBlock, so it goes before the block does.
    // Resetting the level leaves no stale pointers for Update or a later Initialize.
    delete l.mViewPort;
    delete l.mTexture;
    MemMgr::Free(l.mBlock);
    l = Level{};
  }
  if (Engine* engine = Engine::GetInstance()) engine->DestroyScene(mpShadowScene);
  mpShadowScene = nullptr;
}

// Stores a copy that the next Update uses if this mode is the active one; SHADOW_NONE and values
// out of range are ignored.
void ShadowManager::SetViewport(ShadowViewMode mode, const ShadowViewOptions& options) {
  if (mode >= 0 && mode < NUM_SHADOW_VIEW_MODES) mViewOptions[mode] = options;
}

// A null point keeps the last one stored, so the override can be switched off and on again without
// giving the position anew.
void ShadowManager::OverrideLightPos(bool on, const hmVector3* point) {
  mLightPositionOverrideSet = on;
  if (point != nullptr) mLightPositionOverride = *point;
}

// Builds the light's view matrix from the focus, the light direction and the extents, and hands it
// to the shadow scene. Both extents are divisors and must not be zero.
void ShadowManager::UpdateViewport(const ShadowViewOptions& o) {
  hmVector3 direction = DefaultLightDirection();
  if (mLightPositionOverrideSet) {
    hmVector3 toward;
    hmSub(mLightPositionOverride, o.mFocusPoint, toward);
    // A point on the focus itself gives no direction; the default light stays.
    if (hmMagnitude(toward) > 0.0f) hmNormalize(toward, direction);
  }
  // An override point sets only the direction: the light always stands kLightDistance, 12 units,
  // from the focus, however far away the point is.
  hmVector3 light, step;
  hmScale(direction, kLightDistance, step);
  hmAdd(o.mFocusPoint, step, light);

  // Focus and light both go through the camera's rendering position calculation before the basis
  // is built. The up vector it returns is not used; the options' own up direction orients the
  // texture.
  hmVector3 focus, eye, bentUp;
  CameraCalcRenderingPosUp(o.mFocusPoint, focus, bentUp);
  CameraCalcRenderingPosUp(light, eye, bentUp);
  CameraBasis basis;
  Camera::SetBase(focus, eye, o.mUpDirection, basis);
  const hmVector3& r = basis.mRight;
  const hmVector3& u = basis.mUp;
  const hmVector3& b = basis.mBack;
  // Row-vector layout: the axes fill the columns and the last row moves the eye to the origin.
  const hmMatrix4 view(r.x, u.x, b.x, 0.0f, r.y, u.y, b.y, 0.0f, r.z, u.z, b.z, 0.0f, -hmDot(eye, r),
                       -hmDot(eye, u), -hmDot(eye, b), 1.0f);
  const float w = o.mWidthExtent, len = o.mLengthExtent;
  // Scales the view so the extents reach 1: with a width extent of 10, a point 10 units to the
  // right gets x 1. A length offset of 5 with a length extent of 10 adds 0.5 to y. Depth is
  // unchanged.
  const hmMatrix4 extent(1.0f / w, 0, 0, 0, 0, 1.0f / len, 0, 0, 0, 0, 1, 0, 0, o.mLengthOffset / len, 0, 1);
  hmMult(view, extent, mLightViewMatrix);
  if (mpShadowScene != nullptr) mpShadowScene->SetViewMatrix(mLightViewMatrix, 0);
  mProjection[0] = 0.0f, mProjection[1] = 0.0f, mProjection[2] = gShadowWidth, mProjection[3] = gShadowHeight;
}

// Stretches the whole texture over the level's pixel area, so drawing a larger level into a
// smaller one shrinks it and the reverse enlarges it. Any alpha but 255 switches to blending.
void ShadowManager::DrawLevelQuad(int level, VornGL::TAR* texture, int alpha) const {
  const Level& l = mLevels[level];
  VornGL::DrawTextured drawer;
  drawer.Init(4);
  drawer.SetTexture(texture);
  SetDrawState(drawer, alpha != 255);
  drawer.SetModelMatrix(Identity());
  const VornGL::Colour colour(alpha, 255, 255, 255);
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i) {
    const COORD3 p(sQuadPoints[i][0] * static_cast<float>(l.mWidth), sQuadPoints[i][1] * static_cast<float>(l.mHeight),
                   sQuadPoints[i][2]);
    drawer.AddVertex(p, colour, COORD2{sQuadUVs[i][0], sQuadUVs[i][1]});
  }
  drawer.End();
}

// The points are in level 0 pixels, so this fits only the 512 by 448 picture.
void ShadowManager::DrawOutline() const {
  VornGL::DrawGouraud drawer;
  drawer.Init(0);
  SetDrawState(drawer, false);
  drawer.SetModelMatrix(Identity());
  drawer.Begin(VornGL::PRIM_LINE_STRIP);
  for (const auto& p : sLinePoints) drawer.AddVertex(COORD3(p[0], p[1], p[2]), sLineColour);
  drawer.End();
}

void ShadowManager::DrawFarFade() const {
  const Level& l = mLevels[0];
  // The band is 0.15 * 448 = 67.2 pixels high. The first two corners, at y 0, are opaque black and
  // the last two are clear, so the picture is black at the edge, half darkened at 33.6 and
  // untouched from 67.2 on.
  const float w = static_cast<float>(l.mWidth), h = kFarFadeFraction * static_cast<float>(l.mHeight);
  const VornGL::Colour black(255, 0, 0, 0), clear(0, 0, 0, 0);
  VornGL::DrawGouraud drawer;
  drawer.Init(0);
  SetDrawState(drawer, true);
  drawer.SetModelMatrix(Identity());
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i)
    drawer.AddVertex(COORD3(sQuadPoints[i][0] * w, sQuadPoints[i][1] * h, sQuadPoints[i][2]), i < 2 ? black : clear);
  drawer.End();
}

// Copies the level's area from the frame buffer's top-left corner at full size. The frame buffer
// is not cleared afterwards, so the next pass draws over what is left there.
void ShadowManager::CopyLevel(int level, bool wait) const {
  const Level& l = mLevels[level];
  VornGL::RenderContextBase* rc = Context();
  if (rc == nullptr || l.mTexture == nullptr) return;
  VornGL::RenderContextExtension* ext = rc->GetExtension();
  ext->SetEfbCopy(0, 0, l.mWidth, l.mHeight, l.mWidth, l.mHeight, static_cast<GXTexFmt>(GetGXTextureFormat(l.mShape)),
                  VornGL::EFB_COPY_FULL);
  ext->GetEfbAsTar(l.mTexture, VornGL::NO_CLEAR_AFTER_COPY, wait ? VornGL::WAIT_FOR_COPY : VornGL::NO_WAIT_FOR_COPY,
                   VornGL::NO_BLUR);
}

void ShadowManager::Update() {
  // The colour is set even without a shadow scene. SHADOW_WORLD takes the fixed gShadowColour, not
  // the colour in its options; only the other two modes use theirs.
  const bool active = mActiveViewMode >= 0 && mActiveViewMode < NUM_SHADOW_VIEW_MODES;
  if (active && mActiveViewMode != SHADOW_WORLD) {
    const ShadowViewOptions& o = mViewOptions[mActiveViewMode];
    mShadowColour = PackColour(o.mColourR, o.mColourGBA.x, o.mColourGBA.y, o.mColourGBA.z);
  } else {
    mShadowColour = PackColour(gShadowColour[0], gShadowColour[1], gShadowColour[2], gShadowColour[3]);
  }
  if (mpShadowScene == nullptr) return;

  if (active) {
    UpdateViewport(mViewOptions[mActiveViewMode]);
    for (int v = 0; v < mpShadowScene->GetNumActiveViewPorts(); ++v) mpShadowScene->Draw(v, true, false, -1, -1, false);
  } else if (VornGL::ViewPort* vp = mLevels[0].mViewPort) {
    // With no mode active, level 0 is cleared and copied once, so the last shadows do not linger
    // in the texture; the smaller levels are left as they were.
    vp->SetBackgroundColour(VornGL::Colour(0u));
    vp->BeginView();
    vp->ClearViewPort(static_cast<VornGL::ClearFlags>(VornGL::CLEAR_COLOUR | VornGL::CLEAR_DEPTH));
    vp->EndView();
  }
  // The next pass samples this texture at once, so the copy has to be finished first.
  CopyLevel(0, true);
  if (!active) return;

  // Each level is drawn from the one before, so the order matters: level 2 is a reduction of level
  // 1, itself a reduction of level 0.
  for (int i = 1; i < kNumLevels; ++i) {
    VornGL::ViewPort* vp = mLevels[i].mViewPort;
    if (vp == nullptr) continue;
    vp->BeginView();
    DrawLevelQuad(i, mLevels[i - 1].mTexture, 255);
    vp->EndView();
    CopyLevel(i, true);
  }
  if (VornGL::ViewPort* vp = mLevels[0].mViewPort) {
    vp->BeginView();
    // Level 1 covers the sharp picture completely, then level 2 is blended over it, giving 60
    // percent of one and 40 of the other: values 100 and 200 mix to 140. The outline and fade
    // follow so that the blur does not cover them.
    DrawLevelQuad(0, mLevels[1].mTexture, 255);
    DrawLevelQuad(0, mLevels[2].mTexture, kBlurAlpha);
    DrawOutline();
    if (mActiveViewMode == SHADOW_WORLD) DrawFarFade();
    vp->EndView();
  }
  // Nothing further in this update reads the texture, so there is no need to wait here.
  CopyLevel(0, false);
}

}  // namespace Ren
