/*
 * Plays a high five between the player and a nearby character as a chain of timed states. The
 * gesture callback only raises a flag; Update reads it while idle, picks a partner, then goes
 * through start, effect, finish and HUD and back to idle, at most one state per call. Nothing runs
 * until StartUp has registered the callback. The partner's heading and both animations are saved
 * when the partner is picked and restored at the finish, so the partner pointer must stay valid in
 * between.
 */
#include "minigames/court/highfivemanager.h"

#include <cmath>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/localcharactercontrol.h"
#include "world/worldhud.h"

namespace {

constexpr int kStartSound = 117;
constexpr int kBoyVoice = 13, kGirlVoice = 15;
constexpr int kSpeakerSound = 3;
constexpr int kSpeakerVolume = 0x1000;

bool WorldPaused() { return gWorld != nullptr && gWorld->mBriskoWorld != nullptr && gWorld->mBriskoWorld->mPaused; }

void Play(Character* kid, AnimationStateGraph::AnimStates state, bool force) {
  if (kid == nullptr || kid->mAnimation == nullptr) return;
  // Without force, an animation that is already current is left running instead of being started
  // again.
  if (force || kid->mAnimation->GetCurrentState() != state) kid->mAnimation->SetNextAnimState(state, force, -1);
}

AnimationStateGraph::AnimStates Current(const Character* kid) {
  return kid != nullptr && kid->mAnimation != nullptr ? kid->mAnimation->GetCurrentState()
                                                      : static_cast<AnimationStateGraph::AnimStates>(0);
}

}  // namespace

HighFiveManager::~HighFiveManager() {
  // StartUp handed this object's pointer to the callback manager, so a running manager has to shut
  // down before it goes.
  if (mRunning) ShutDown();
}

Character* HighFiveManager::Player() { return gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr; }

void HighFiveManager::Initialize() {
  if (bkDBCollection* c = bkIDatabase::GetCollection("microgame_highfives", "base")) {
    mMarblesWon = c->GetInt32FromArray("marbles_won", 0);
    bkIDatabase::DestroyCollection(c);
  }
}

void HighFiveManager::ChangeState(HighFiveState state) {
  mState = state;
  mTimeInState = 0;
  // Only the return to idle forgets the partner and the saved animations; the states in between
  // still need them.
  if (state != HIGHFIVE_IDLE) return;
  mPartner = nullptr;
  mPartnerHeading = 0.0f;
  mPartnerAnim = mPlayerAnim = static_cast<AnimStates>(0);
}

void HighFiveManager::StartUp() {
  mRunning = true;
  // Drops a gesture left from an earlier run, which would otherwise start a high five on the first
  // update.
  mGestureSeen = mNewHighFive = false;
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance())
    callbacks->RegisterCallback("HF_HighFive", &HighFiveCallback, this);
  ChangeState(HIGHFIVE_IDLE);
}

void HighFiveManager::ShutDown() {
  mRunning = false;
  mPartner = nullptr;
  mPartnerAnim = mPlayerAnim = static_cast<AnimStates>(0);
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  // In this state Update's switch does nothing, and mRunning already stops it earlier.
  mState = HIGHFIVE_OFF;
  mTimeInState = 0;
}

void HighFiveManager::Update(int ms) {
  if (!mRunning) return;
  if (mState != HIGHFIVE_IDLE) mTimeInState += static_cast<unsigned>(ms);
  switch (mState) {
    case HIGHFIVE_IDLE: UpdateIdle(); break;
    case HIGHFIVE_START: UpdateStartHighFive(); break;
    case HIGHFIVE_EFFECT: UpdateExecuteParticleEffect(); break;
    case HIGHFIVE_FINISH: UpdateFinishHighFive(); break;
    case HIGHFIVE_HUD: UpdateHighFiveHud(); break;
    default: break;
  }
  // A gesture lasts for one update only, so one made during a high five is dropped rather than
  // queued.
  mGestureSeen = false;
}

void HighFiveManager::HighFiveCallback(const Vorn::Zemba::ZembaOutput* output, void* manager) {
  // Gestures are ignored while the world is paused, the kid is in a conversation or an
  // accessibility popup is showing.
  if (output == nullptr || manager == nullptr || WorldPaused()) return;
  const Character* kid = Player();
  if (kid != nullptr && kid->mState.IsInConversation()) return;
  if (AccessibilityManager::mInstance != nullptr && AccessibilityManager::mInstance->IsShowing()) return;
  static_cast<HighFiveManager*>(manager)->ProcessHighFiveGesture(output);
}

void HighFiveManager::ProcessHighFiveGesture(const Vorn::Zemba::ZembaOutput* output) {
  const Character* kid = Player();
  if (!mRunning || kid == nullptr || !kid->IsLocalControlActive() || kid->mState.IsInConversation() ||
      kid->mState.IsDoingHighFive())
    return;
  const LocalCharacterControl* control = kid->GetLocalControl();
  // Accepts the gesture only from the remote that controls the kid.
  if (control == nullptr || control->GetPlayerIndex() != output->channel) return;
  mGestureSeen = true;
}

void HighFiveManager::UpdateIdle() {
  if (!mGestureSeen) return;
  Character* kid = Player();
  const World* world = gWorld != nullptr ? gWorld->mCurrentWorld : nullptr;
  const CharacterManager* characters = world != nullptr ? world->mCharacterManager : nullptr;
  if (kid == nullptr || characters == nullptr) return;
  const hmVector3& at = kid->GetPosition();
  // Takes the first character in slot order that passes the tests, not the nearest one.
  for (int slot = 1; slot < characters->GetNumCharacters(); ++slot) {
    Character* other = characters->GetCharacter(slot);
    if (other == nullptr || other == kid || !other->mState.IsHighFiveable()) continue;
    const hmVector3& p = other->GetPosition();
    // Truncated to a whole number first: only 0 and 1 are within reach.
    if (std::trunc(hmDistanceSquared(p, at)) >= kReachSq) continue;
    hmVector3 to;
    hmSub(p, at, to);
    const float length = hmMagnitude(to);
    // Two characters on the same spot have no direction between them, and the division below would
    // fail.
    if (length <= 0.0f) continue;
    hmScale(to, 1.0f / length, to);
    // Rounding can push the dot product slightly past 1, where acos has no result, hence the
    // clamp. The angle is never negative, so in effect only the upper limit decides.
    const float angle = std::acos(hmfClamp(hmDot(kid->mState.mFacingDirection, to), -1.0f, 1.0f));
    if (!(angle > -kFacingTolerance && angle < kFacingTolerance)) continue;
    mPartner = other;
    // Heading and animation are read before FaceDesiredPos and the high five change them. The
    // kid's own heading is not saved, so the kid stays turned to the partner.
    mPartnerHeading = other->mState.mFacingAngle.GetValue();
    mPartnerAnim = Current(other);
    other->mState.FaceDesiredPos(at);
    other->mState.SetIsDoingHighFive(true);
    kid->mState.FaceDesiredPos(p);
    kid->mState.SetIsDoingHighFive(true);
    mPlayerAnim = Current(kid);
    ChangeState(HIGHFIVE_START);
    return;
  }
}

void HighFiveManager::UpdateStartHighFive() {
  Character* kid = Player();
  if (kid != nullptr) {
    // The talk prompt stays off until UpdateHighFiveHud allows it again.
    kid->mTalkPromptAllowed = false;
    if (LocalCharacterControl* control = kid->GetLocalControl()) control->ClearHistory();
  }
  WorldHud::Get().PressA_SetVisible(0);
  // UpdateFinishHighFive pops this controller state; the two calls must stay paired.
  if (Controller* c = Controller::Get(0)) c->SetCurrentControllerState(static_cast<EControllerState>(kControllerState));
  Play(kid, AnimationStateGraph::ANIM_HIGHFIVE2, false);
  Play(mPartner, AnimationStateGraph::ANIM_HIGHFIVE1, false);
  // Restarts the clock, so the effect delay counts from the start of the animations.
  ChangeState(HIGHFIVE_EFFECT);
  Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(kStartSound), 0, 100);
}

void HighFiveManager::UpdateExecuteParticleEffect() {
  if (mTimeInState <= kEffectDelayMs) return;
  const Character* kid = Player();
  if (kid != nullptr && mPartner != nullptr && gPartFxManager != nullptr) {
    const hmVector3& a = kid->GetPosition();
    const hmVector3& b = mPartner->GetPosition();
    // Halfway between the two, raised by kEffectHeight: characters at x = 0 and x = 1 on level
    // ground get the effect at x = 0.5.
    const hmVector3 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f + kEffectHeight, (a.z + b.z) * 0.5f);
    const GUID fx = gPartFxManager->CreatePartFx("bk_highfive_impact", mid);
    if (fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, kEffectLifeMs);
  }
  ChangeState(HIGHFIVE_FINISH);
  Audio* audio = Audio::Instance();
  // The voice is the partner's, not the kid's; with no partner the girl's voice plays.
  const bool boy = mPartner != nullptr && mPartner->mState.mGender == 0;
  audio->PlaySFX(AUDIOKRENTBESFX(boy ? kBoyVoice : kGirlVoice), 0, 100);
  audio->PlaySFX(0, AUDIOWIIMOTESFX(kSpeakerSound), kSpeakerVolume);
}

void HighFiveManager::UpdateFinishHighFive() {
  // Counted from the impact effect, since the change of state set the time back to zero.
  if (mTimeInState <= kFinishDelayMs) return;
  if (Controller* c = Controller::Get(0)) c->PopState();
  Character* kid = Player();
  if (kid != nullptr) {
    kid->mState.SetIsDoingHighFive(false);
    // Forced, so the saved animation is set even if it is already the current one.
    Play(kid, mPlayerAnim, true);
  }
  mNewHighFive = false;
  if (mPartner != nullptr) {
    mPartner->mState.SetIsDoingHighFive(false);
    mPartner->mState.SetRot(mPartnerHeading);
    Play(mPartner, mPartnerAnim, true);
    CharacterProfile* profile = CharacterProfile::mInstance;
    if (mPartner->mState.IsHighFiveable() && profile != nullptr && profile->GetProfile() != nullptr) {
      const int npc = profile->GetNpcIndexByKey(mPartner->mState.mDatabaseKey);
      // Marbles are awarded only when the profile reports this high five as newly obtained; the
      // same result decides whether the HUD state waits.
      mNewHighFive = profile->MarkHighFiveObtained(npc);
      if (mNewHighFive && gWorld != nullptr) gWorld->AddMarblesEvent(kMarbleEvent, mMarblesWon);
    }
  }
  ChangeState(HIGHFIVE_HUD);
  AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_FIRST_HIGH_FIVE, 0);
}

void HighFiveManager::UpdateHighFiveHud() {
  // After a new high five the state holds for kRewardPauseMs, then clears the flag and falls
  // through to idle in the same update. Without one it ends at once.
  if (mNewHighFive && mTimeInState > kRewardPauseMs) mNewHighFive = false;
  if (mNewHighFive) return;
  ChangeState(HIGHFIVE_IDLE);
  if (Character* kid = Player()) kid->mTalkPromptAllowed = true;
}
