/*
 * Places the footie camera at spots given in field coordinates and draws the textured marker under
 * a player. Each camera update compares the game's possession with the camera's own team, starts a
 * timed blend when they differ, adjusts the aim for a high ball, then runs either the blend or the
 * sway before the base camera's update. Spots reach the world through the matrix given to
 * Initialize, so that call comes first. The marker class keeps its own copy of the field matrix,
 * takes its texture from the game and owns its drawing helper.
 */
#include "minigames/teamball/footiecamera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/math/hmangle.h"
#include "foundation/math/matrix44.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "engine/render/tarmanager.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/mgfootie.h"
#include "world/areamanager.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const hmVector3 kGameplayPos(-3.85f, 3.0f, 8.1f);
const hmVector3 kGameplayTarget(-0.225f, 0.7f, 0.55f);
const hmVector3 kGoalScoredPos(-1.5f, 2.25f, 4.0f);
const hmVector3 kGoalScoredTarget(3.5f, 0.0f, 0.0f);
const hmVector3 kCelebrationPos(1.95f, 2.25f, 4.5f);
const hmVector3 kCelebrationTarget(-3.5f, 0.0f, 0.0f);
constexpr int kGameplayMs = 1500, kBlockShotMs = 600, kGoalScoredMs = 1000;

float Wrap(float a) {
  while (a < 0.0f) a += 2.0f * kPi;
  while (a >= 2.0f * kPi) a -= 2.0f * kPi;
  return a;
}

hmVector3 Lerp(const hmVector3& a, const hmVector3& b, float s) {
  return hmVector3(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
}

float Heading(const hmVector3& from, const hmVector3& to) {
  const hmVector3 d(to.x - from.x, 0.0f, to.z - from.z);
  return hmAngle(d).GetValue();
}

}  // namespace

FootieCamera::FootieCamera() {
  hmSetIdentity(mField);
  hmSetIdentity(mFieldInverse);
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  Reset();
}

// Negating x gives any team other than 0 the mirror image of team 0's spot: the gameplay x of
// -3.85 becomes 3.85 while height and depth stay the same.
hmVector3 FootieCamera::Spot(const hmVector3& local) const {
  hmVector3 l = local;
  if (mCameraTeam != 0) l.x = -l.x;
  hmVector3 out;
  hmMult(l, mField, out);
  return out;
}

void FootieCamera::RenderingOf(CameraViewInfo& view) const {
  const AreaManager* areas = mGame != nullptr ? mGame->mAreaManager : nullptr;
  if (areas == nullptr) {
    view.mRenderPos = view.mPos;
    view.mRenderTarget = view.mTarget;
    view.mRenderUp = view.mUp;
    return;
  }
  hmVector3 up;
  areas->CalcRenderingPosUp(view.mPos, view.mRenderPos, view.mRenderUp);
  areas->CalcRenderingPosUp(view.mTarget, view.mRenderTarget, up);
}

CameraViewInfo FootieCamera::MakeView(const hmVector3& localPos, const hmVector3& localTarget) const {
  // Starting from the current view keeps the fields not set here, such as mUp, usable for the
  // blend.
  CameraViewInfo v = GetCameraViewInfo(false);
  v.mPos = Spot(localPos);
  v.mTarget = Spot(localTarget);
  RenderingOf(v);
  return v;
}

void FootieCamera::Initialize(const hmMatrix4& field) {
  mField = field;
  Vorn::Math::Matrix44InverseRotTrans(mField, mFieldInverse);
  mViewMode = VIEW_GAMEPLAY;
  mCameraTeam = 0;
  mBaseLocalPosition = kGameplayPos;
  mFootieTransitionRunning = false;
  mPitchOffset = 0.0f;
  SetPos(Spot(kGameplayPos));
  SetTarget(Spot(kGameplayTarget));
  mAmbientSway = false;
}

void FootieCamera::Update(int ms) {
  if (mGame != nullptr && mGame->mPossession != mCameraTeam) {
    // mCameraTeam has to change first, because TransitionToTeam ignores its team argument and Spot
    // mirrors by this field.
    mCameraTeam = mGame->mPossession;
    const bool blockShot = mGame->mBall != nullptr && mGame->mBall->GetShotSpeed() == FOOTIE_SHOT_BLOCKSHOT;
    TransitionToTeam(mCameraTeam, blockShot ? kBlockShotMs : kGameplayMs);
  }
  // The pitch is worked out before the blend because the blend adds mPitchOffset to its target. A
  // running blend also holds off the sway, as both set the position.
  UpdatePitchForHighBall(ms);
  if (mFootieTransitionRunning)
    UpdateFootieCamTransition(ms);
  else if (mAmbientSway)
    UpdateAmbientMovement(ms);
  Camera::Update(ms);
  mTotalRotation = Heading(GetPos(false), GetTarget(false)) * 180.0f / kPi;
}

void FootieCamera::TransitionToTeam(int, int ms) {
  mBaseLocalPosition = kGameplayPos;
  mDestinationView = MakeView(kGameplayPos, kGameplayTarget);
  StartFootieCamTransition(GetCameraViewInfo(false), ms, false);
}

void FootieCamera::TransitionToGameplay(int team) {
  if (mViewMode != VIEW_GOAL_SCORED && mViewMode != VIEW_GOAL_CELEBRATION) return;
  mCameraTeam = team;
  mViewMode = VIEW_GAMEPLAY;
  TransitionToTeam(team, kGameplayMs);
}

void FootieCamera::TransitionToGoalScored(int) {
  if (mViewMode == VIEW_GOAL_SCORED) return;
  mViewMode = VIEW_GOAL_SCORED;
  mBaseLocalPosition = kGoalScoredPos;
  mDestinationView = MakeView(kGoalScoredPos, kGoalScoredTarget);
  StartFootieCamTransition(GetCameraViewInfo(false), kGoalScoredMs, false);
}

void FootieCamera::TransitionToGoalCelebration(int) {
  if (mViewMode == VIEW_GOAL_CELEBRATION) return;
  mViewMode = VIEW_GOAL_CELEBRATION;
  mBaseLocalPosition = kCelebrationPos;
  // This view is a cut. A blend still running would overwrite the new position on the next update,
  // so it is stopped first.
  mFootieTransitionRunning = false;
  SetPos(Spot(kCelebrationPos));
  SetTarget(Spot(kCelebrationTarget));
}

void FootieCamera::StartFootieCamTransition(const CameraViewInfo& from, int ms, bool recomputeRendering) {
  mStartView = from;
  if (recomputeRendering) RenderingOf(mStartView);
  mTransitionTime = 0.0f;
  mFootieTransitionRunning = true;
  mFootieTransitionDuration = static_cast<float>(ms);
}

float FootieCamera::BlendFactor(float u) {
  // The curve starts and ends gently but covers more ground early: u 0 gives 0, u 0.5 gives e 0.5
  // and so 0.75, and u 1 gives 1.
  const float e = (1.0f + std::cos(kPi * u)) / 2.0f;
  return 1.0f - e * e;
}

void FootieCamera::UpdateFootieCamTransition(int ms) {
  mTransitionTime += static_cast<float>(ms);
  float s;
  // A finished or zero-length blend lands on s = 1 exactly, without dividing by the duration.
  // Clearing mAmbientTime makes the sway start at sine 0, so it begins without a jump.
  if (mTransitionTime >= mFootieTransitionDuration) {
    mFootieTransitionRunning = false;
    mAmbientTime = 0.0f;
    s = 1.0f;
  } else {
    s = BlendFactor(mTransitionTime / mFootieTransitionDuration);
  }
  const CameraViewInfo& a = mStartView;
  const CameraViewInfo& b = mDestinationView;
  mBlended.mPos = Lerp(a.mPos, b.mPos, s);
  mBlended.mTarget = Lerp(a.mTarget, b.mTarget, s);
  mBlended.mUp = Lerp(a.mUp, b.mUp, s);
  mBlended.mRenderPos = Lerp(a.mRenderPos, b.mRenderPos, s);
  mBlended.mRenderTarget = Lerp(a.mRenderTarget, b.mRenderTarget, s);
  mBlended.mRenderUp = Lerp(a.mRenderUp, b.mRenderUp, s);
  // Swing about the target the shorter way round rather than cutting across.
  const float a0 = Heading(a.mPos, a.mTarget), a1 = Heading(b.mPos, b.mTarget);
  // d is the turn from start to end, 0 to 2 pi. From 350 to 10 degrees it is 20, so the heading
  // grows by 20 * s; from 10 to 350 it is 340, so the heading falls by 20 * s.
  const float d = Wrap(a1 - a0);
  const float heading = d < kPi ? a0 + s * d : a0 - s * (2.0f * kPi - d);
  const float dist = hmDistanceXZ(a.mPos, a.mTarget) + (hmDistanceXZ(b.mPos, b.mTarget) - hmDistanceXZ(a.mPos, a.mTarget)) * s;
  const hmVector3 dir = hmAngle(heading).AsDir();
  // The heading points from camera to target, so the camera stands dist behind the target along
  // it. The height keeps the plain blend.
  const hmVector3 at(mBlended.mTarget.x - dir.x * dist, mBlended.mPos.y, mBlended.mTarget.z - dir.z * dist);
  mBlended.mPos = at;
  SetPos(at);
  hmVector3 target = mBlended.mTarget;
  if (mViewMode == VIEW_GAMEPLAY) target.y += mPitchOffset;
  SetTarget(target);
}

void FootieCamera::UpdatePitchForHighBall(int ms) {
  const FootieBall* ball = mGame != nullptr ? mGame->mBall : nullptr;
  float h = 0.0f;
  if (ball != nullptr) {
    hmVector3 local;
    hmMult(hmVector3(0.0f, ball->GetPos().y, 0.0f), mFieldInverse, local);
    h = local.y;
  }
  if (ball == nullptr || h <= kHighBallHeight) {
    mPitchOffset = 0.0f;
  } else {
    // A ball at 4.55 is 2 over the limit and wants 1.0. The offset moves 0.003 per ms, 0.048 in a
    // 16 ms step, and snaps to the wanted value once within 0.1, so it does not step back and
    // forth around it.
    const float wanted = 0.5f * (h - kHighBallHeight);
    const float step = 0.003f * static_cast<float>(ms);
    if (wanted > mPitchOffset + 0.1f)
      mPitchOffset += step;
    else if (wanted < mPitchOffset - 0.1f)
      mPitchOffset -= step;
    else
      mPitchOffset = wanted;
    if (mPitchOffset < 0.0f) mPitchOffset = 0.0f;
  }
  // The blend adds the offset itself and the goal views have fixed targets, so the aim is set here
  // only in settled gameplay.
  if (!mFootieTransitionRunning && mViewMode == VIEW_GAMEPLAY)
    SetTarget(Spot(hmVector3(kGameplayTarget.x, kGameplayTarget.y + mPitchOffset, kGameplayTarget.z)));
}

void FootieCamera::UpdateAmbientMovement(int ms) {
  mAmbientTime += static_cast<float>(ms) / 1000.0f;
  // One sway takes 2 seconds and peaks at 0.02 after half a second. It is added to the stored base
  // each time, so it cannot build up into drift.
  const float sway = 0.02f * std::sin(kPi * mAmbientTime);
  SetPos(Spot(hmVector3(mBaseLocalPosition.x + sway, mBaseLocalPosition.y + sway, mBaseLocalPosition.z)));
}

FootiePowerMeter::FootiePowerMeter(int) { hmSetIdentity(mField); }

FootiePowerMeter::~FootiePowerMeter() {
  UnInitialize();
  delete mDrawer;
  mDrawer = nullptr;
}

void FootiePowerMeter::Initialize(const hmMatrix4* field, int playerIndex) {
  UnInitialize();
  if (field != nullptr) mField = *field;
  mPosition = hmVector3(mField(3, 0), mField(3, 1), mField(3, 2));
  mPlayerIndex = playerIndex;
  LoadPlayerIndicator();
  mInitialized = true;
}

void FootiePowerMeter::UnInitialize() {
  mTexture = nullptr;
  mInitialized = false;
}

void FootiePowerMeter::SetPlayerIndex(int index) {
  mPlayerIndex = index;
  // Clearing first makes the old marker vanish when the new index is -1, for which nothing is
  // loaded.
  mTexture = nullptr;
  LoadPlayerIndicator();
}

void FootiePowerMeter::LoadPlayerIndicator() {
  if (mPlayerIndex == -1 || mGame == nullptr || mGame->mTarManager == nullptr) return;
  char name[48];
  std::snprintf(name, sizeof name, "%s%d", kFootiePowerMeterFilenamePrefix, mPlayerIndex);
  mTexture = mGame->mTarManager->GetTar(name);
  if (mTexture != nullptr) mTexture->SetClampMode(VornGL::CLAMP);
}

void FootiePowerMeter::Update(int, const hmVector3& position, float angle) {
  mPosition = position;
  mAngle = angle;
}

void FootiePowerMeter::Draw() {
  if (mTexture == nullptr) return;
  hmMatrix4 place;
  hmMatrix4FromTranslation(mPosition, place);
  if (mGame != nullptr && mGame->mAreaManager != nullptr) mGame->mAreaManager->CalcRenderingModelMatrix(mPosition, place);
  hmMatrix4 turn, m;
  hmMatrix4RotationY(mAngle - kPi / 2.0f, turn);
  // The turn is applied before the placement, so the marker spins about its own centre and not
  // about the world origin.
  hmMult(turn, place, m);
  DrawPlayerIndicator(&m);
}

void FootiePowerMeter::DrawPlayerIndicator(const hmMatrix4* m) {
  if (mTexture == nullptr || m == nullptr) return;
  if (mDrawer == nullptr) {
    mDrawer = new VornGL::DrawTextured();
    if (mDrawer != nullptr) mDrawer->Init(512);
  }
  if (mDrawer == nullptr) return;
  VornGL::DrawTextured& d = *mDrawer;
  d.SetTexture(mTexture);
  VornGL::GeoPrimState* state = d.GetState();
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  MATRIX4 model;
  std::memcpy(&model, m, sizeof model);
  d.SetModelMatrix(model);
  const VornGL::Colour white(0xFFFFFFFFu);
  d.Begin(VornGL::PRIM_QUADS);
  // The quad lies 0.01 above its origin, which keeps it from sharing the same depth as flat ground
  // there.
  d.AddVertex(COORD3(0.5f, 0.01f, -0.5f), white, COORD2{1, 0});
  d.AddVertex(COORD3(0.5f, 0.01f, 0.5f), white, COORD2{1, 1});
  d.AddVertex(COORD3(-0.5f, 0.01f, 0.5f), white, COORD2{0, 1});
  d.AddVertex(COORD3(-0.5f, 0.01f, -0.5f), white, COORD2{0, 0});
  d.End();
}
