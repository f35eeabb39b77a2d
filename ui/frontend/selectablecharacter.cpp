/*
 * Runs one kid through placement, waiting, selection and celebration as a few small state machines
 * that Update steps. Initialize stores the collaborators and hands over to ReInitialize, which
 * poses the character on the spot stored for its type; UnInitialize undoes that and also runs
 * first whenever either is called again. The highlight mask, the fixed idle and the
 * alternative-idle flags are shared: highlighting or selecting stops the random animations, and
 * clearing the mask can start them again. Spots set after ReInitialize move the kid only at the
 * next one.
 */
#include "ui/frontend/selectablecharacter.h"

#include <cstdio>

#include "effects/partfxmanager.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/viewport.h"
#include "world/aicharactercontrol.h"
#include "world/ai/worldaientities.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/characterrenderentity.h"
#include "world/charactersounds.h"
#include "world/npcindicator.h"

const hmVector3 gConfirmAKidPosition(13.4f, 0.51f, -58.8f);

namespace {

using Graph = AnimationStateGraph;

// Picked by a random index up to kNumAltIdles - 1, so the list and that constant have to change
// together; a shorter list would still compile and leave zero entries at the end.
constexpr Graph::AnimStates kSelectableCharacterAltIdles[SelectableCharacter::kNumAltIdles] = {
    Graph::ANIM_AI_LOOKSKY,  Graph::ANIM_AI_NOSEPICK, Graph::ANIM_AI_SHOETIE,  Graph::ANIM_AI_PICKME01,
    Graph::ANIM_AI_PICKME02, Graph::ANIM_AI_PICKME03, Graph::ANIM_AI_PICKME04};
// Indexed by player: player 0 shows marker state 11, player 3 state 14.
constexpr int kSelectableCharacterIndicators[SelectableCharacter::kNumPlayers] = {11, 12, 13, 14};
// The screen box's corners in the kid's own space.
const float kBoxCorners[4][3] = {{-0.25f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.0f}, {-0.25f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}};
constexpr int kFadeInMs = 500;
constexpr int kCelebrationEffectMs = 1000;
constexpr int kNoIndicator = 0;
constexpr int kIndicatorLayer = 2;

GUID Effect(const char* name, const hmVector3& pos) {
  return gPartFxManager != nullptr ? gPartFxManager->CreatePartFx(name, pos) : GUID_BAD;
}

void Destroy(GUID id, int delayMs) {
  if (gPartFxManager != nullptr && id != GUID_BAD) gPartFxManager->DestroyPartFx(id, delayMs);
}

float HorizontalDistanceSq(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

SelectableCharacter::SelectableCharacter() = default;

// UnInitialize still touches the character and the scene, so ForgetCharacter has to be called
// first if the character is destroyed earlier than this object.
SelectableCharacter::~SelectableCharacter() { UnInitialize(); }

void SelectableCharacter::Initialize(Character* character, SelectCharacterTypes type, TarManager* indicators,
                                     Ren::Scene* scene, bool locked, AnimStates idle) {
  // Must run before the members are overwritten, since it releases the old character and takes the
  // marker out of the old scene.
  if (mInitialized) UnInitialize();
  mCharacter = character;
  mIndicatorTextures = indicators;
  mScene = scene;
  mLocked = locked;
  mIdle = idle;
  mHighlightMask = 0;
  mSelected = false;
  mCelebrationTimer = -1;
  ReInitialize(type);
}

void SelectableCharacter::ReInitialize(SelectCharacterTypes type) {
  if (mInitialized) UnInitialize();
  mType = type;
  if (mCharacter != nullptr) {
    mCharacter->SwitchToLocalControl();
    // After a change of type the kid fades in from nothing, because UnInitialize has just set its
    // alpha to 0 without delay.
    if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(1.0f, kFadeInMs);
    mCharacter->mAnimationSounds = true;
    // The type indexes both tables directly, so it must be one of the two line-up types.
    mCharacter->mState.SetPosition(mDefaultPos[type]);
    mCharacter->mState.SetRot(mDefaultRot[type]);
  }
  // A fixed idle excludes the random ones; ANIM_NONE stands for the plain idle broken up by
  // alternative idles.
  if (mIdle != Graph::ANIM_NONE) {
    Play(mIdle, false);
  } else {
    Play(Graph::ANIM_IDLE, false);
    EnableAltIdle();
  }
  // This object owns the marker; the scene is only given the pointer.
  mIndicator = new ("SelectableCharacter::Player Indicator", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      NpcIndicator(mIndicatorTextures);
  if (mIndicator != nullptr) {
    mIndicator->SetState(kNoIndicator);
    if (mScene != nullptr) mScene->AddEntity(kIndicatorLayer, mIndicator);
  }
  mInitialized = true;
}

void SelectableCharacter::UnInitialize() {
  // Makes a second call harmless, as when the destructor follows an explicit UnInitialize.
  if (!mInitialized) return;
  Highlight(0);
  if (mIndicator != nullptr) {
    // The scene has to drop its pointer before the marker is deleted.
    if (mScene != nullptr) mScene->RemoveEntity(kIndicatorLayer, mIndicator);
    delete mIndicator;
    mIndicator = nullptr;
  }
  if (mCharacter != nullptr) {
    // The cast gives null for a missing control or one of another class, and then there is no AI
    // entity to detach.
    if (auto* control = dynamic_cast<AICharacterControl*>(mCharacter->mAIControl)) control->SetAIEntity(nullptr);
    if (mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->SetAlphaFade(0.0f, 0);
    mCharacter->mAnimationSounds = false;
    CharacterSounds::StopAnimSFX(mCharacter);
  }
  mInitialized = false;
}

void SelectableCharacter::Update(int ms) {
  if (mAltIdleEnabled) {
    if (mAltIdlePlaying) {
      // The end of an alternative idle is noticed by the current state no longer being the one
      // picked; the next wait is then 5 to 10 seconds.
      if (CurrentAnim() != mAltIdle) {
        mAltIdleTimer = hmRandRange(5000, 10000);
        mAltIdlePlaying = false;
      }
    } else {
      mAltIdleTimer -= ms;
      if (mAltIdleTimer <= 0) {
        mAltIdle = kSelectableCharacterAltIdles[hmRandRange(0, kNumAltIdles - 1)];
        Play(mAltIdle, false);
        mAltIdleTimer = 0;
        mAltIdlePlaying = true;
      }
    }
  }
  // Moves only once IsCelebrateAnimCompleted has set it to 0. It stands ahead of the null check so
  // that a celebration also completes after ForgetCharacter.
  if (mCelebrationTimer >= 0) mCelebrationTimer += ms;
  if (mCharacter == nullptr) return;
  if (mAltIdlePlaying) {
    // The wish in mHeadTracking is left untouched and applied again on the first frame after the
    // alternative idle.
    mCharacter->SetHeadTrackingEnabled(false);
  } else {
    mCharacter->SetHeadTrackingEnabled(mHeadTracking);
    mCharacter->SetHeadTrackingTarget(mHeadTrackingTarget);
  }
  if (mIndicator != nullptr) {
    const hmVector3& p = mCharacter->GetPosition();
    mIndicator->mPosition = hmVector3(p.x, p.y + kIndicatorHeight, p.z);
    mIndicator->Update(ms);
  }
  UpdateScreenBox();
}

// Relies on Update having checked mCharacter. Without a viewport the box of the last frame stays.
void SelectableCharacter::UpdateScreenBox() {
  const VornGL::ViewPort* viewport = mScene != nullptr ? mScene->GetViewPort(0) : nullptr;
  if (viewport == nullptr) return;
  const MATRIX4& vp = viewport->GetViewProjectionMatrix();
  const hmMatrix4& world = mCharacter->mWorldMatrix;
  // world x view-projection, row vectors.
  float m[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += world.m[4 * r + k] * vp.m[k][c];
      m[r][c] = s;
    }
  // Start values beyond any real coordinate, so the first corner replaces them. If every corner is
  // skipped, min stays above max and the box contains no point.
  hmVector3 lo(1e19f, 1e19f, 1e19f);
  hmVector3 hi(-1e19f, -1e19f, -1e19f);
  for (const auto& corner : kBoxCorners) {
    float out[4];
    // The corner's fourth component is 1, hence the translation row is added whole.
    for (int c = 0; c < 4; ++c) out[c] = corner[0] * m[0][c] + corner[1] * m[1][c] + corner[2] * m[2][c] + m[3][c];
    // Such a corner has no projection; dividing by it would put infinities into the box. Otherwise
    // (1, 2, 0.5) with a fourth value of 4 becomes (0.25, 0.5, 0.125).
    if (out[3] == 0.0f) continue;
    const float p[3] = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    lo = hmVector3(p[0] < lo.x ? p[0] : lo.x, p[1] < lo.y ? p[1] : lo.y, p[2] < lo.z ? p[2] : lo.z);
    hi = hmVector3(p[0] > hi.x ? p[0] : hi.x, p[1] > hi.y ? p[1] : hi.y, p[2] > hi.z ? p[2] : hi.z);
  }
  // Added after the division, so the offset is in projected units and does not shrink with
  // distance.
  mBoxMin = hmVector3(lo.x + mHitBoxOffset.x, lo.y + mHitBoxOffset.y, lo.z + mHitBoxOffset.z);
  mBoxMax = hmVector3(hi.x + mHitBoxOffset.x, hi.y + mHitBoxOffset.y, hi.z + mHitBoxOffset.z);
}

void SelectableCharacter::SetDefaultPos(SelectCharacterTypes type, const hmVector3* pos) {
  if (pos != nullptr && type >= 0 && type < NUM_SELECT_CHARACTER_TYPES) mDefaultPos[type] = *pos;
}

void SelectableCharacter::SetDefaultRot(SelectCharacterTypes type, float radians) {
  if (type >= 0 && type < NUM_SELECT_CHARACTER_TYPES) mDefaultRot[type] = radians;
}

const CString& SelectableCharacter::GetNameStringId() const {
  // Static, because the function returns a reference that must outlive the call.
  static const CString kNone;
  return mCharacter != nullptr ? mCharacter->mState.GetNameStringId() : kNone;
}

// Compares the new mask with the old and touches only the players that changed. Going from binary
// 0011 to 0110 destroys player 0's effect, keeps player 1's and creates one for player 2.
void SelectableCharacter::Highlight(int mask) {
  for (int p = 0; p < kNumPlayers; ++p) {
    const bool want = (mask & (1 << p)) != 0;
    const bool have = IsHighlighted(p);
    if (want && !have) {
      char name[32];
      if (mType == SELECT_CHARACTER_MP)
        std::snprintf(name, sizeof name, "select_kid_pl_%d", p + 1);
      else
        std::snprintf(name, sizeof name, "select_kid");
      mEffects[p] = mCharacter != nullptr ? Effect(name, mCharacter->GetPosition()) : GUID_BAD;
    } else if (!want && have) {
      Destroy(mEffects[p], 0);
      mEffects[p] = GUID_BAD;
    }
  }
  // Stored after the loop, since IsHighlighted reads the old mask there.
  mHighlightMask = mask;
  if (mask > 0)
    DisableAltIdle();
  else if (mask == 0 && mIdle == Graph::ANIM_NONE && !mAltIdleEnabled)
    EnableAltIdle();
}

bool SelectableCharacter::IsHighlighted(int player) const {
  if (player == -1) return mHighlightMask != 0;
  return player >= 0 && player < kNumPlayers && (mHighlightMask & (1 << player)) != 0;
}

void SelectableCharacter::Select(int player) {
  // Comes before the celebration is played: stopping a running alternative idle asks for
  // ANIM_IDLE, which would otherwise replace it.
  DisableAltIdle();
  mSelected = true;
  if (mType == SELECT_CHARACTER_MP) {
    if (mCharacter != nullptr) {
      mCelebrationAnim = mCharacter->GetCelebrationAnimation();
      Play(mCelebrationAnim, false);
    }
    TriggerCelebrationEffects();
    if (player >= 0 && player < kNumPlayers) {
      Highlight(1 << player);
      if (mIndicator != nullptr) mIndicator->SetState(kSelectableCharacterIndicators[player]);
    }
  } else {
    Highlight(0);
  }
}

void SelectableCharacter::UnSelect() {
  // The highlight Select made is still on, so the alternative idles usually wait for the
  // Highlight(0) that clears it.
  if (mHighlightMask == 0 && mIdle == Graph::ANIM_NONE && !mAltIdleEnabled) EnableAltIdle();
  if (mType == SELECT_CHARACTER_MP) {
    if (mIndicator != nullptr) mIndicator->SetState(kNoIndicator);
    if (mIdle != Graph::ANIM_NONE) Play(mIdle, true);
  }
  mSelected = false;
}

void SelectableCharacter::SetAIControl(bool on) { SetAIControl(on, &gConfirmAKidPosition, kDefaultFacing, nullptr); }

void SelectableCharacter::SetAIControl(bool on, const hmVector3* destination, float facing, void (*callback)(void*)) {
  if (mCharacter == nullptr) return;
  auto* control = dynamic_cast<AICharacterControl*>(mCharacter->mAIControl);
  if (!on) {
    mCharacter->SwitchToLocalControl();
    if (control != nullptr) control->SetAIEntity(nullptr);
    return;
  }
  auto* walk = NewAIEntity<SimpleMovementAIEntity>(mCharacter);
  if (walk != nullptr) {
    walk->SetAIWanderType(static_cast<Enums::AIWanderType>(0));
    const hmAngle heading(facing);
    const hmTagPoint point(destination != nullptr ? destination : &gConfirmAKidPosition, &heading);
    walk->SetDestination(&point, callback, mCharacter);
  }
  // The walk has its destination before the control receives it, and the character changes over to
  // AI last.
  if (control != nullptr) control->SetAIEntity(walk);
  mCharacter->SwitchToAIControl();
}

bool SelectableCharacter::IsAtConfirmAKidPosition() const {
  return mCharacter != nullptr && HorizontalDistanceSq(mCharacter->GetPosition(), gConfirmAKidPosition) < kArrivedDistanceSq;
}

bool SelectableCharacter::IsAtSelectLocation(SelectCharacterTypes type) const {
  return mCharacter != nullptr && type >= 0 && type < NUM_SELECT_CHARACTER_TYPES &&
         HorizontalDistanceSq(mCharacter->GetPosition(), mDefaultPos[type]) < kArrivedDistanceSq;
}

void SelectableCharacter::Celebrate(SelectCharacterCelebrationType type) {
  Highlight(0);
  if (type == CELEBRATION_GENERIC) {
    const int gender = mCharacter != nullptr ? mCharacter->mState.mGender : 0;
    mCelebrationAnim = gender == 1 ? Graph::ANIM_CELEB_GENERIC3 : Graph::ANIM_CELEB_GENERIC1;
  } else {
    mCelebrationAnim = mCharacter != nullptr ? mCharacter->GetCelebrationAnimation() : Graph::ANIM_CELEB_GENERIC1;
  }
  Play(mCelebrationAnim, false);
  // Has to follow Highlight(0), which may itself have turned the alternative idles on.
  DisableAltIdle();
  mCelebrationTimer = -1;
}

void SelectableCharacter::TriggerCelebrationEffects() {
  // The effect is given its delayed end at birth, so no GUID needs keeping.
  if (mCharacter != nullptr) Destroy(Effect("bk_selectkid_celebration", mCharacter->GetPosition()), kCelebrationEffectMs);
}

// Must be polled while Update runs: the first call that sees another animation starts the timer
// and still returns false. At 33 ms a frame, 31 updates then reach 1023 and the answer turns true.
bool SelectableCharacter::IsCelebrateAnimCompleted() {
  if (mCelebrationTimer < 0) {
    if (CurrentAnim() != mCelebrationAnim) mCelebrationTimer = 0;
    return false;
  }
  return mCelebrationTimer >= kCelebrationDoneMs;
}

void SelectableCharacter::EnableAltIdle() {
  mAltIdleEnabled = true;
  // The first wait starts at 0, not 5 seconds, which spreads out kids enabled in the same frame.
  mAltIdleTimer = hmRandRange(0, 10000);
  mAltIdlePlaying = false;
}

void SelectableCharacter::DisableAltIdle() {
  if (!mAltIdleEnabled) return;
  if (mAltIdlePlaying) {
    Play(Graph::ANIM_IDLE, false);
    mAltIdlePlaying = false;
  }
  mAltIdleEnabled = false;
}

void SelectableCharacter::Play(AnimStates state, bool force) {
  if (mCharacter != nullptr && mCharacter->mAnimation != nullptr) mCharacter->mAnimation->SetNextAnimState(state, force, 0);
}

// ANIM_NONE without a character differs from the celebration set by Celebrate, so the wait for its
// end does not hang.
SelectableCharacter::AnimStates SelectableCharacter::CurrentAnim() const {
  return mCharacter != nullptr && mCharacter->mAnimation != nullptr ? mCharacter->mAnimation->GetCurrentState()
                                                                     : Graph::ANIM_NONE;
}
