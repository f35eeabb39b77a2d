/*
 * Shows one camera-facing bubble whose image, bounce and pulse all follow from mState. SetState
 * picks the texture and restarts the motion, Update advances it, and Draw works out the render
 * position before handing over to DrawImmediate. GetHalfSize turns the current motion into the
 * square's size at draw time. Without a texture, as in STATE_NONE, no square is drawn.
 */
#include "world/npcindicator.h"

#include <cmath>

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/render/tarmanager.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/state.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"

namespace {

// Indexed by IndicatorState, so the order has to match the enum: entry 7 is STATE_PROGRESS3_0 + 1,
// one step done of three.
constexpr const char* kImages[NpcIndicator::NUM_STATES] = {
    nullptr,
    "bubble_locked",
    "bubble_unlocked_0_progress_4",
    "bubble_unlocked_1_progress_4",
    "bubble_unlocked_2_progress_4",
    "bubble_unlocked_3_progress_4",
    "bubble_unlocked_0_progress_3",
    "bubble_unlocked_1_progress_3",
    "bubble_unlocked_2_progress_3",
    "bubble_completed",
    "bubble_king",
    "bubble_p1",
    "bubble_p2",
    "bubble_p3",
    "bubble_p4",
};

}  // namespace

NpcIndicator::~NpcIndicator() { delete mDrawer; }

const char* NpcIndicator::ImageName(int state) {
  return state >= 0 && state < NUM_STATES ? kImages[state] : nullptr;
}

void NpcIndicator::SetState(int state) {
  // A change within the bouncing states, as from 2 to 3, keeps the motion going; entering or
  // leaving them, as from 5 to 9, restarts it.
  if (IsBounceState(state) != IsBounceState(mState)) {
    mBounceHeight = 0.0f;
    mBounceSpeed = 0.0f;
    mPulseAngle = static_cast<float>(hmRandRange(0, 180));
  }
  mState = state;
  const char* image = ImageName(state);
  mTexture = (image != nullptr && mTextures != nullptr) ? mTextures->GetTar(image) : nullptr;
}

void NpcIndicator::Update(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  if (IsInBounceState()) {
    mBounceSpeed -= kGravity * dt;
    mBounceHeight += mBounceSpeed * dt;
    // A fresh bounce has zero height and speed, so its first update lands here and launches it.
    // Launch speeds of about 0.6 to 1.0 rise v * v / (2 * kGravity), or 0.15 to 0.42.
    if (mBounceHeight <= 0.0f) {
      mBounceHeight = 0.0f;
      mBounceSpeed = static_cast<float>(hmRandRange(600, 1000)) / 1000.0f;
    }
    // The height goes into mPosition itself, so the caller has to set the resting position again
    // before each update, or the offsets add up.
    mPosition.y += mBounceHeight;
  }
  if (mState == STATE_COMPLETED) mPulseAngle += kPulseRate * dt;
}

void NpcIndicator::GetHalfSize(float* w, float* h) const {
  float s = kHalfSize, dw = 0.0f, dh = 0.0f;
  // Near the ground the square widens as much as it flattens: at height 0 the half sizes are 0.37
  // by 0.23, at 0.07 they are 0.335 by 0.265.
  if (IsInBounceState() && mBounceHeight < kSquashHeight) {
    const float f = (kSquashHeight - mBounceHeight) / kSquashHeight;
    dw = kSquash * f;
    dh = -kSquash * f;
  } else if (mState == STATE_COMPLETED) {
    // Swings the half size between 0.24 and 0.36, one cycle taking 360 / 130, about 2.8 seconds.
    s = kHalfSize + kPulse * std::sin(mPulseAngle * 3.14159265f / 180.0f);
  }
  *w = s + dw;
  *h = s + dh;
}

void NpcIndicator::Draw(Ren::SceneContext& context) {
  if (gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending)) return;
  if (!mVisible || mTexture == nullptr) return;
  mRenderPosition = mPosition;
  if (gWorld != nullptr && gWorld->mCurrentWorld != nullptr && gWorld->mCurrentWorld->mAreaManager != nullptr) {
    hmMatrix4 m;
    gWorld->mCurrentWorld->mAreaManager->CalcRenderingModelMatrix(mPosition, m);
    // Only the translation of the area's matrix is used, since DrawImmediate turns the square to
    // the camera itself.
    mRenderPosition = hmVector3(m.m[12], m.m[13], m.m[14]);
  }
  DrawImmediate(context);
}

void NpcIndicator::DrawImmediate(Ren::SceneContext&) {
  float w = 0.0f, h = 0.0f;
  GetHalfSize(&w, &h);
  // Recorded before the camera and texture checks, so the sizes and mDraws also change on calls
  // that draw nothing.
  mDrawnHalfWidth = w;
  mDrawnHalfHeight = h;
  ++mDraws;
  CameraManager* cameras = CameraManager::Get();
  const Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
  if (camera == nullptr || mTexture == nullptr) return;
  if (mDrawer == nullptr) mDrawer = new VornGL::DrawImmediate;
  if (mDrawer == nullptr) return;
  // The square faces the camera: spanned by its rendering right and up.
  const CameraBasis& basis = camera->GetRenderBasis();
  const hmVector3& r = basis.mRight;
  const hmVector3& u = basis.mUp;
  const hmVector3& c = mRenderPosition;
  auto corner = [&](float sr, float su) {
    return COORD3(c.x + r.x * w * sr + u.x * h * su, c.y + r.y * w * sr + u.y * h * su,
                  c.z + r.z * w * sr + u.z * h * su);
  };
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(mDrawer->GetState());
  state->SetTextureEnable(true);
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  state->SetAlphaTestEnable(true);
  state->SetAlphaCompareValue(64);
  state->SetCullEnable(false);
  static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The corners are already in world space, so the local matrix must add nothing.
  mDrawer->SetLocalMatrix(&kIdentity);
  mDrawer->SetTexture(mTexture);
  mDrawer->SetVertexType(VornGL::VT_POSITION_F32 | VornGL::VT_COLOUR_RGBA8 | VornGL::VT_UV_F32);
  mDrawer->Begin(VornGL::PRIM_TRIANGLES);
  // Two triangles share the diagonal from lower left to upper right; t runs from 1 at the bottom
  // to 0 at the top.
  const struct {
    float sr, su, s, t;
  } vertices[6] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
  for (const auto& v : vertices) {
    mDrawer->AddUV(v.s, v.t);
    mDrawer->AddColour(0xFFFFFFFFu);
    mDrawer->AddCoord(corner(v.sr, v.su));
  }
  mDrawer->End();
}
