/*
 * Gathers shadow quads in a fixed array and draws them in a single batch. Initialize must run
 * before Render: it allocates the drawer, sets its blend state and fetches the texture from the
 * race. AddShadow fills the array, and Render walks it without emptying it, so the list stays
 * until Clear or a new Initialize.
 */
#include "minigames/racing/rcshadowmanager.h"

#include "graphics/runtime/drawimmediate.h"

RcShadowManager::~RcShadowManager() { UnInitialize(); }

void RcShadowManager::Initialize() {
  // A repeated call reuses the drawer, which this class owns until UnInitialize deletes it.
  if (mDrawer == nullptr) mDrawer = new VornGL::DrawImmediate;
  if (mDrawer != nullptr) {
    auto* state = static_cast<VornGL::GeoPrimStateExtension*>(mDrawer->GetState());
    state->SetAlphaBlendMode(VornGL::BLEND_MULTIPLY);
    state->SetPrimitiveType(VornGL::PRIM_QUADS);
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
    state->SetDepthTestMethod(VornGL::DEPTH_LEQUAL);
    state->SetAlphaTestEnable(false);
    // Shadows are tested against the depth buffer but not written to it, so overlapping ones do
    // not hide each other.
    state->SetZWritesEnable(false);
    state->SetCullEnable(false);
    state->SetTextureEnable(true);
    static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    mDrawer->SetLocalMatrix(&kIdentity);
    mDrawer->SetVertexType(kVertexType);
  }
  RcRace* race = RcRace::Get();
  mTexture = race != nullptr ? race->GetTar("rccarblob") : nullptr;
  mCount = 0;
  mInitialized = true;
}

void RcShadowManager::UnInitialize() {
  delete mDrawer;
  mDrawer = nullptr;
  mTexture = nullptr;
  mCount = 0;
  mInitialized = false;
}

void RcShadowManager::AddShadow(const hmVector3& c0, const hmVector3& c1, const hmVector3& c2, const hmVector3& c3,
                                RcShadowType type) {
  if (mCount >= kMaxShadows) return;
  RcShadow& s = mShadows[mCount++];
  s.mCorners[0] = c0;
  s.mCorners[1] = c1;
  s.mCorners[2] = c2;
  s.mCorners[3] = c3;
  s.mType = type;
}

void RcShadowManager::GetTexCoord(RcShadowType type, int corner, float* u, float* v) {
  // Corners run round the quad: type value 0 gives (0,0), (0,1), (0.5,1), (0.5,0); value 1 adds
  // 0.5 to each u.
  const float left = 0.5f * static_cast<float>(type);
  *u = corner < 2 ? left : left + 0.5f;
  *v = corner == 1 || corner == 2 ? 1.0f : 0.0f;
}

void RcShadowManager::Render() {
  if (!mInitialized || mDrawer == nullptr || mCount == 0) return;
  mDrawer->SetTexture(mTexture);
  mDrawer->Begin(VornGL::PRIM_QUADS);
  for (int i = 0; i < mCount; ++i) {
    const RcShadow& s = mShadows[i];
    for (int c = 0; c < 4; ++c) {
      float u, v;
      GetTexCoord(s.mType, c, &u, &v);
      mDrawer->AddUV(u, v);
      mDrawer->AddColour(0xFFFFFFFFu);
      mDrawer->AddCoord(COORD3(s.mCorners[c].x, s.mCorners[c].y, s.mCorners[c].z));
    }
  }
  mDrawer->End();
}
