#include "world/npcindicator.h"

#include <cmath>

#include "engine/render/tarmanager.h"
#include "foundation/math/mat4math.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"

namespace {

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

const char* NpcIndicator::ImageName(int state) {
  return state >= 0 && state < NUM_STATES ? kImages[state] : nullptr;
}

void NpcIndicator::SetState(int state) {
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
    if (mBounceHeight <= 0.0f) {
      mBounceHeight = 0.0f;
      mBounceSpeed = static_cast<float>(hmRandRange(600, 1000)) / 1000.0f;
    }
    mPosition.y += mBounceHeight;
  }
  if (mState == STATE_COMPLETED) mPulseAngle += kPulseRate * dt;
}

void NpcIndicator::GetHalfSize(float* w, float* h) const {
  float s = kHalfSize, dw = 0.0f, dh = 0.0f;
  if (IsInBounceState() && mBounceHeight < kSquashHeight) {
    const float f = (kSquashHeight - mBounceHeight) / kSquashHeight;
    dw = kSquash * f;
    dh = -kSquash * f;
  } else if (mState == STATE_COMPLETED) {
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
    mRenderPosition = hmVector3(m.m[12], m.m[13], m.m[14]);
  }
  DrawImmediate(context);
}

void NpcIndicator::DrawImmediate(Ren::SceneContext&) {
  // The square around the render position spanned by the slot-0 camera's
  // right and up vectors; the textured submission joins the immediate-draw
  // path of the effects renderer.
  float w = 0.0f, h = 0.0f;
  GetHalfSize(&w, &h);
  mDrawnHalfWidth = w;
  mDrawnHalfHeight = h;
  ++mDraws;
}
