// The rally: returns and accelerations, hit windows, swing kinds and zones,
// the charge meter and multiplier, the win rules and the score.
#include "audio/game/Audio.h"
#include "core/db.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/behindthebackcamera.h"
#include "input/controller.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/court/tetherball.h"
#include "minigames/court/tetherballai.h"
#include "world/character.h"
#include "world/minigamehud.h"
#include "world/placeables.h"

namespace {

using Graph = AnimationStateGraph;

// A quarter turn: how far out the hit glow begins to show.
constexpr float kHalfPi = kTetherballPi / 2.0f;
constexpr float kBonusStep = 0.15f;
// Both the bonus that must be exceeded and the amount then added for good to the base speed by a
// low-to-high power hit.
constexpr float kBaseSpeedRise = 0.3f;
constexpr float kPoleEffectHeight = 0.9f, kForestPoleEffectHeight = 1.07f, kPoleEffectTravel = 0.4f;
constexpr int kHitEffectMs = 2500, kThumbEffectMs = 4000, kSmallEffectMs = 2000;
constexpr int kPowerRumbleMs = 350, kRumbleMs = 150;

}  // namespace

// Both players share the same two bounds; the last argument picks which side of them is meant.
// Without a ball it is false, which UpdateRally treats as the ball having left.
bool MGTetherball::InHalf(int player) const {
  return mBall != nullptr && mBall->mAngle.IsBetween(mHalfStart, mHalfEnd, player != 0);
}

// With centre 1.0, pre 0.5 and post 0.3, a sign of 1 gives a window from 0.5 to 1.3, and a sign of
// -1 gives one from 1.5 to 0.7. The sweep flag follows who is the server, not the player's number.
// A missing ball or bad player number counts as out of range.
bool MGTetherball::IsBallInHitRange(int player, float pre, float post) const {
  if (mBall == nullptr || player < 0 || player > 1) return false;
  const float c = mBallCentre[player], s = mSign[player];
  return mBall->mAngle.IsBetween(hmAngle(c - pre * s), hmAngle(c + post * s), !mIsServer[player]);
}

void MGTetherball::UpdateReturn(int ms) { UpdateRally(ms, false); }

void MGTetherball::UpdateAccelerate(int ms) { UpdateRally(ms, true); }

// Each update first finishes a swing already under way, then reads new input, then either starts a
// swing while the ball is in the active kid's half or hands the turn over once it has left.
void MGTetherball::UpdateRally(int ms, bool accelerate) {
  // Nothing below runs while paused, so the strike delay and the glow stand still too.
  if (mPaused) return;
  const int a = mActive;
  if (mHitPending && mHitDelay > 0) {
    mHitDelay -= ms;
    if (mHitDelay <= 0) {
      // Must come before HitTetherball, which adds the multiplier to the charge: the first
      // accelerating regular hit raises it from 1 to 2 and so already earns 2.
      if (accelerate) IncrementMultiplier(a);
      ++mStats[a].mSwingChances;
      ++mStats[a].mHits;
      HitTetherball();
    }
  } else if (mMissPending && mHitDelay > 0) {
    mHitDelay -= ms;
    if (mHitDelay <= 0) {
      ++mStats[a].mSwingChances;
      if (mBall != nullptr) mBall->Miss();
      PlayGameSound(21, a);
      // Set only when a mega swing was paid for but came outside the hit window, so the negative
      // effect marks a wasted full meter.
      if (mMegaMissPending) {
        if (IsLocal(a)) {
          ThumbEffect(a, "bk_generic_negative", kThumbEffectMs);
          HudSound(31);
        }
        mMegaMissPending = false;
      }
    }
  }
  // Done before the turn can change below, while mWaiting still means the kid whose turn it isn't.
  CheckForWaitingCharacterSwing();

  const int d = mPlayerDistance;
  const float pre = accelerate ? mAccelPre[d] : mReturnPre[d];
  const float post = accelerate ? mAccelPost[d] : mReturnPost[d];
  const bool inRange = IsBallInHitRange(a, pre, post);
  // Wider than the real window on one side, so the glow warns the player early: out to a quarter
  // turn on the post side when accelerating, on the pre side when returning.
  const bool indicator = accelerate ? IsBallInHitRange(a, pre, kHalfPi) : IsBallInHitRange(a, kHalfPi, post);
  // Once a hit is pending the glow lasts only until contact, even if the ball is still inside the
  // window.
  DrawHitIndicatorParticle(ms, (indicator && !mHitPending) || (mHitPending && mHitDelay > 0));

  bool low = false, high = false;
  MGTetherballPowerHitType power = TB_POWER_NONE;
  if (!mSwingAttempted) {
    if (IsLocal(a) && !gTetherballAIOverride[a]) GetPlayerHitAttempt(a, low, high, power);
    else GetAIHitAttempt(a, low, high, power);
    // A swing still playing is left alone; otherwise the ready pose would cut it off.
    if (!InHitAnimation(a)) StartReadyAnimation(a, power);
  }
  // Cleared whether or not it led to a swing, so an old strike can't fire on a later update.
  mGestureKind[a] = GESTURE_NONE;

  if (InHalf(a)) {
    if (!low && !high) return PauseCheck();
    // Only GetAIHitAttempt sets both. Exactly one must remain, since the animation and hit type
    // below depend on it.
    if (low && high) {  // the computer's mega swing: at the ball's height
      low = mBall == nullptr || mBall->mZone == TB_ZONE_LOW;
      high = !low;
    }
    if (power == TB_POWER_MEGA) {
      // Without a full meter the swing still goes ahead, as a regular one.
      if (!ConsumeCharge(a, kMaxCharge)) {
        power = TB_POWER_NONE;
      } else {
        // Assume a miss until the window check below says otherwise; that branch returns early and
        // needs the flag already set.
        mMegaMissPending = true;
        mMegaBonusPending = false;
      }
    } else if (power != TB_POWER_NONE && !ConsumeCharge(a, 1)) {
      power = TB_POWER_NONE;
    }
    // Started before the range check so that a miss is seen as a swing too.
    StartHitAnimation(a, low, high, power);
    const int delay = accelerate && power != TB_POWER_MEGA ? kAccelerateStrikeDelayMs : kStrikeDelayMs;
    mHitDelay = delay;
    if (!inRange) {
      // Hits and misses wait out the same delay, so the miss sound comes when the hand would have
      // met the ball.
      mMissPending = true;
      return PauseCheck();
    }
    // Copied first because the low power branch changes both members: this hit uses the old base
    // speed and the raised one counts from the next hit.
    const float base = mBaseHitSpeed, bonus = mSpeedBonus;
    MGTetherballHitType type;
    if (power == TB_POWER_MEGA) {
      mMegaBonusPending = true;
      mMegaMissPending = false;
      mHitSpeed = (base + bonus) * mMegaModifier;
      type = TB_HIT_MEGA;
    } else if (low && power == TB_POWER_B) {
      // At 0.15 a hit, three hits build up 0.45, which passes 0.3 and raises the base for good.
      // After a single hit the 0.15 is simply lost.
      if (mSpeedBonus > kBaseSpeedRise) mBaseHitSpeed += kBaseSpeedRise;
      mSpeedBonus = 0.0f;
      // Leaves out the bonus, unlike the other power hits, so this shot slows a fast rally down.
      mHitSpeed = base * mPowerModifier;
      type = TB_HIT_LOW_TO_HIGH_POWER;
    } else if (power == TB_POWER_B) {
      mHitSpeed = (base + bonus) * mPowerModifier;
      type = TB_HIT_LOW_TO_HIGH_POWER;
    } else if (power == TB_POWER_A) {
      mHitSpeed = (base + bonus) * mPowerModifier;
      type = TB_HIT_HIGH_TO_LOW_POWER;
    } else {
      mHitSpeed = base + bonus;
      type = low ? TB_HIT_LOW_REGULAR : TB_HIT_HIGH_REGULAR;
    }
    // Also sets mHitType, which the miss test below and HitTetherball go by.
    mTargetZone = CalculateTetherballZone(type);
    if (accelerate) mHitSpeed *= mAccelerateModifier;
    if (mTargetZone == TB_ZONE_WRONG_HEIGHT) {
      // In the window but at the wrong height: it ends as a miss after the same delay, and charge
      // already spent is not given back.
      mMissPending = true;
      mHitType = TB_HIT_MISS;
    } else {
      mHitPending = true;
      StartRumble(a, power != TB_POWER_NONE ? kPowerRumbleMs : kRumbleMs);
      const TetherballDirection last = mBall != nullptr ? mBall->mLastHitterDirection : TB_DIRECTION_0;
      // An accelerating hit pushes the ball on the way it already goes; a return turns it round.
      if (accelerate) mHitDirection = last;
      else mHitDirection = last == TB_DIRECTION_1 ? TB_DIRECTION_0 : TB_DIRECTION_1;
    }
    return PauseCheck();
  }

  // The ball has left the active kid's half.
  const bool hit = mHitPending;
  const bool missed = mMissPending;
  SetActiveCharacter(mWaiting);
  mSwingAttempted = false;
  // After a hit, or after any accelerating pass, the other kid has to return the ball. A return
  // that wasn't hit gives the other kid the chance to accelerate it instead.
  if (accelerate || hit) {
    ChangeGameState(TB_STATE_RETURN);
    if (mAIEntities[mActive] != nullptr) mAIEntities[mActive]->mAccelerate = false;
    // A successful return ends both players' run of accelerations.
    if (!accelerate) mMultiplier[0] = mMultiplier[1] = 1;
  } else {
    // A swing that missed has already been counted when its delay ran out, so only a pass without
    // one is added here.
    if (!missed) ++mStats[mWaiting].mSwingChances;
    CheckForBallDrop();
    ChangeGameState(TB_STATE_ACCELERATE);
    if (mAIEntities[mActive] != nullptr) mAIEntities[mActive]->mAccelerate = true;
    mHitType = TB_HIT_MISS;
  }
  PauseCheck();
}

// A wrap for one kid unwinds one from the other, so the first point makes the count 1 and -1.
// Since the two mirror each other, player 0's count alone can place the pole indicator.
void MGTetherball::PointScored() {
  mHitPending = mMissPending = false;
  ++mWraps[mActive];
  --mWraps[mWaiting];
  // Negative when player 0 is behind. With 2 wraps out of 4 the share is 0.5, which puts the
  // effect 0.2 above its middle height.
  const float share = mRotationsToWin != 0 ? static_cast<float>(mWraps[0]) / mRotationsToWin : 0.0f;
  hmVector3 at = mPole != nullptr ? mPole->GetPosition() : mPolePosition;
  at.y += (mLevel == 2 ? kForestPoleEffectHeight : kPoleEffectHeight) + kPoleEffectTravel * share;
  EffectAt(mActive == 0 ? "bk_tetherball_point_blue" : "bk_tetherball_point_red", at, kSmallEffectMs);
  mPoleIndicatorTarget = share;
  UpdatePlayerDistance();
  Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(23), 0, 100);
  // Comes last because it may end the round and change the state, after the point has been shown.
  CheckIfGameIsOver();
}

// Lets a local player pose and swing while it isn't their turn. This is animation only: no charge
// is spent and the ball isn't touched.
void MGTetherball::CheckForWaitingCharacterSwing() {
  const int w = mWaiting;
  if (CurrentAnim(w) == Graph::ANIM_WALK || !IsLocal(w) || InHitAnimation(w)) return;
  MGTetherballPowerHitType power = TB_POWER_NONE;
  const bool a = EventActive(w, EVENT_TETHERBALL_POWER_A), b = EventActive(w, EVENT_TETHERBALL_POWER_B);
  if (a) power = TB_POWER_A;
  if (b) power = TB_POWER_B;
  if (a && b && mMegaHitAllowed) power = TB_POWER_MEGA;
  if (power != TB_POWER_NONE) StartReadyAnimation(w, power);
  else PlayAnim(w, mAnims[w][ANIMSLOT_IDLE]);
  if (mGestureKind[w] == GESTURE_STRIKE) {
    // Without a power button the low regular swing is used, whatever the ball's height.
    const int set = power == TB_POWER_B ? ANIMSLOT_LOW_POWER : power == TB_POWER_A ? ANIMSLOT_HIGH_POWER
                                                                                    : ANIMSLOT_LOW_REGULAR;
    PlayAnim(w, mAnims[w][set + 2], true);
  }
  mGestureKind[w] = GESTURE_NONE;
}

// The player only times the strike; the ball's zone decides whether it is low or high. The power
// type is reported even without a strike, so that the ready pose can follow the held buttons.
void MGTetherball::GetPlayerHitAttempt(int player, bool& low, bool& high, MGTetherballPowerHitType& type) {
  low = high = false;
  if (mGestureKind[player] == GESTURE_STRIKE) {
    const bool lowBall = mBall == nullptr || mBall->mZone == TB_ZONE_LOW;
    low = lowBall;
    high = !lowBall;
    mSwingAttempted = true;
  }
  const bool a = EventActive(player, EVENT_TETHERBALL_POWER_A), b = EventActive(player, EVENT_TETHERBALL_POWER_B);
  type = TB_POWER_NONE;
  if (a) type = TB_POWER_A;
  // B is tested after A, so holding both gives B unless mega hits are allowed.
  if (b) type = TB_POWER_B;
  if (a && b && mMegaHitAllowed) type = TB_POWER_MEGA;
}

MGTetherballPowerHitType MGTetherball::GetAIPowerHitType(int hitType) {
  switch (hitType) {
    case TB_HIT_LOW_TO_HIGH_POWER: return TB_POWER_B;
    case TB_HIT_HIGH_TO_LOW_POWER: return TB_POWER_A;
    case TB_HIT_MEGA: return TB_POWER_MEGA;
    default: return TB_POWER_NONE;
  }
}

void MGTetherball::GetAIHitAttempt(int, bool& low, bool& high, MGTetherballPowerHitType& type) {
  low = high = false;
  type = TB_POWER_NONE;
  switch (mAIHitAttempt) {
    // Returns before the swing is marked as attempted, so the computer can hold a pose for many
    // updates and still swing later in the pass.
    case -1: type = GetAIPowerHitType(mAIDecidedHitType); return;
    case TB_HIT_LOW_REGULAR: low = true; break;
    case TB_HIT_LOW_TO_HIGH_POWER: low = true; type = TB_POWER_B; break;
    case TB_HIT_HIGH_REGULAR: high = true; break;
    case TB_HIT_HIGH_TO_LOW_POWER: high = true; type = TB_POWER_A; break;
    // Low and high together mean "whichever fits"; UpdateRally settles it by the ball's height.
    case TB_HIT_MEGA: low = high = true; type = TB_POWER_MEGA; break;
    default: return;
  }
  mSwingAttempted = true;
}

void MGTetherball::StartReadyAnimation(int player, MGTetherballPowerHitType type) {
  if (CurrentAnim(player) == Graph::ANIM_WALK) return;
  const bool lowBall = mBall == nullptr || mBall->mZone == TB_ZONE_LOW;
  // Mega has no animations of its own and borrows the power set for the ball's height.
  if (type == TB_POWER_MEGA) type = lowBall ? TB_POWER_B : TB_POWER_A;
  int set;
  if (type == TB_POWER_B) set = ANIMSLOT_LOW_POWER;
  else if (type == TB_POWER_A) set = ANIMSLOT_HIGH_POWER;
  else set = lowBall ? ANIMSLOT_LOW_REGULAR : ANIMSLOT_HIGH_REGULAR;
  // Once the hold animation is running, playing the start again would make the kid wind up over
  // and over.
  if (CurrentAnim(player) != mAnims[player][set + 1]) PlayAnim(player, mAnims[player][set]);
}

void MGTetherball::StartHitAnimation(int player, bool low, bool high, MGTetherballPowerHitType type) {
  if (type == TB_POWER_MEGA) {
    if (low && (mBall == nullptr || mBall->mZone == TB_ZONE_LOW)) type = TB_POWER_B;
    else if (high) type = TB_POWER_A;
    else type = TB_POWER_B;
  }
  int set;
  if (type == TB_POWER_B) set = ANIMSLOT_LOW_POWER;
  else if (type == TB_POWER_A) set = ANIMSLOT_HIGH_POWER;
  else set = low ? ANIMSLOT_LOW_REGULAR : ANIMSLOT_HIGH_REGULAR;
  // Forced, so the strike cuts in on the ready pose.
  PlayAnim(player, mAnims[player][set + 2], true);
  if (hmRandRange(0, 99) < kGruntChance[mPlayerDistance]) {
    const Character* kid = mCharacters[player];
    PlayGameSound(kid != nullptr && kid->mState.mGender != 0 ? 8 : 7, player);
  }
}

// Guards against a ready or idle pose replacing a strike in progress. The values are states of the
// animation graph and must be kept in step with the strikes in mAnims.
bool MGTetherball::InHitAnimation(int player) const {
  switch (CurrentAnim(player)) {
    case 63: case 66: case 69: case 72: case 75: case 78: case 81: case 84: case 91: case 94: return true;
    default: return false;
  }
}

TetherballZone MGTetherball::CalculateTetherballZone(MGTetherballHitType type) {
  TetherballZone zone = mBall != nullptr ? mBall->mZone : TB_ZONE_LOW;
  if (type == TB_HIT_MEGA) {
    // Picks either zone at random and never the wrong height, so a mega swing inside the window
    // always connects.
    zone = static_cast<TetherballZone>(hmRandRange(0, 1));
  } else if (type >= TB_HIT_LOW_REGULAR && type <= TB_HIT_HIGH_TO_LOW_POWER) {
    const int row = zone == TB_ZONE_HIGH ? 1 : 0;
    // The hit type is used directly as the column, so the four regular and power types must keep
    // the values 0 to 3.
    zone = static_cast<TetherballZone>(kZoneTable[row][type]);
  }
  mHitType = zone == TB_ZONE_WRONG_HEIGHT ? TB_HIT_MISS : type;
  return zone;
}

void MGTetherball::HitTetherball() {
  // An unknown difficulty uses the first cap rather than reading outside the table.
  const int difficulty = mDifficulty >= 0 && mDifficulty <= 4 ? mDifficulty : 0;
  const float cap = kMaxHitSpeed[difficulty];
  if (mHitSpeed > cap) {
    mHitSpeed = cap;
    // The capped speed has lost its modifier, so it is put back. With a cap of 4 and a modifier of
    // 1.5, a power hit at 7 is cut to 4 and leaves at 6.
    if (mHitType == TB_HIT_LOW_TO_HIGH_POWER || mHitType == TB_HIT_HIGH_TO_LOW_POWER) mHitSpeed *= mPowerModifier;
    else if (mHitType == TB_HIT_MEGA) mHitSpeed *= mMegaModifier;
  }
  if (mSpeedBonusOwned) mHitSpeed *= mHitSpeedFactor;
  if (mBall != nullptr) {
    mBall->Hit(mHitDirection, mHitSpeed, mBall->mAngle, mHitType);
    AdjustCameraHeight(mTargetZone);
    mBall->SetZone(mTargetZone);
  }
  // Added after the ball is struck, so it speeds up the next hit, not this one.
  mSpeedBonus += kBonusStep;
  mPassesWithoutHit = 0;
  const int a = mActive;
  const hmVector3 ball = mBall != nullptr ? mBall->mPosition : mPolePosition;
  switch (mHitType) {
    case TB_HIT_LOW_REGULAR:
    case TB_HIT_HIGH_REGULAR:
      // Only regular hits fill the meter; power and mega hits just spend it.
      IncrementChargeMeter(a);
      PlayGameSound(mHitType == TB_HIT_LOW_REGULAR ? 17 : 19, a);
      PlaySpeakerSound(mHitType == TB_HIT_LOW_REGULAR ? 6 : 7, a);
      EffectAt(mNormalImpact[a], ball, kHitEffectMs);
      break;
    case TB_HIT_LOW_TO_HIGH_POWER:
    case TB_HIT_HIGH_TO_LOW_POWER:
      PlayGameSound(mHitType == TB_HIT_LOW_TO_HIGH_POWER ? 18 : 20, a);
      PlayGameSound(23, a);
      PlaySpeakerSound(8, a);
      EffectAt(mPowerImpact[a], ball, kHitEffectMs);
      ++mStats[a].mPowerHits;
      break;
    case TB_HIT_MEGA:
      PlayGameSound(20, a);
      PlayGameSound(23, a);
      if (mCamera != nullptr) mCamera->Shake(400, 0.2f);
      PlaySpeakerSound(10, a);
      EffectAt(mPowerImpact[a], ball, kHitEffectMs);
      ++mStats[a].mMegaHits;
      break;
    default:
      break;
  }
  // Set at the swing but shown here, so the reward appears with the contact. It is cleared for
  // computer players too, though they get no effect.
  if (mMegaBonusPending) {
    if (IsLocal(a)) {
      ThumbEffect(a, "bk_generic_positive", kThumbEffectMs);
      ThumbEffect(a, mPowerImpact[a], kHitEffectMs);
      HudSound(30);
    }
    mMegaBonusPending = false;
  }
}

void MGTetherball::CheckForBallDrop() {
  // Tests for exactly three, so the ball drops once and further passes change nothing until a hit
  // restarts the count.
  if (++mPassesWithoutHit != 3 || mBall == nullptr) return;
  mBall->DropOneZone();
  AdjustCameraHeight(mBall->mZone);
}

void MGTetherball::TellCharge(int player) {
  if (mAIEntities[player] != nullptr) mAIEntities[player]->mCharge = static_cast<unsigned>(mCharge[player]);
}

void MGTetherball::IncrementChargeMeter(int p) {
  // A full meter is skipped, so the sound for filling it plays once and not again until some
  // charge is spent.
  if (mCharge[p] < kMaxCharge) {
    mCharge[p] += mMultiplier[p];
    MinigameHud::Get().MegaMeter_SetValue(p, mCharge[p]);
    if (mCharge[p] >= kMaxCharge) HudSound(34);
    // The multiplier can overshoot: 4 plus 3 gives 7, which is brought back to 5 here and on the
    // meter.
    if (mCharge[p] > kMaxCharge) {
      mCharge[p] = kMaxCharge;
      MinigameHud::Get().MegaMeter_SetValue(p, mCharge[p]);
    }
  }
  TellCharge(p);
}

bool MGTetherball::ConsumeCharge(int p, int n) {
  if (mCharge[p] < n) {
    // Tells the AI even when refused, so its copy of the charge is right before it picks another
    // swing.
    TellCharge(p);
    return false;
  }
  mCharge[p] -= n;
  MinigameHud::Get().MegaMeter_SetValue(p, mCharge[p]);
  TellCharge(p);
  return true;
}

void MGTetherball::IncrementMultiplier(int p) {
  // Indexed by the multiplier, which is at least 2 by the time it is used, so the first two
  // entries are empty.
  static const char* const kEffects[kMaxMultiplier + 1] = {nullptr, nullptr, "bk_tetherball_x2", "bk_tetherball_x3",
                                                           "bk_tetherball_x4", "bk_tetherball_x5"};
  // At the top value the multiplier stays put, but the x5 effect and sound still play for each
  // further accelerating hit.
  if (mMultiplier[p] < kMaxMultiplier) ++mMultiplier[p];
  if (mMultiplier[p] >= 2) EffectAt(kEffects[mMultiplier[p]], mBall != nullptr ? mBall->mPosition : mPolePosition,
                                    kSmallEffectMs);
  if (mMultiplier[p] > 1 && IsLocal(mActive)) {
    ThumbEffect(mActive, "bk_generic_positive", kThumbEffectMs);
    ThumbEffect(mActive, mPowerImpact[mActive], kHitEffectMs);
    HudSound(30);
  }
}

// Called on every rally update: the first call with show set creates the glow, later ones move and
// grow it, and one without show removes it.
void MGTetherball::DrawHitIndicatorParticle(int ms, bool show) {
  if (gPartFxManager == nullptr) return;
  if (!show) {
    if (mHitGlow != GUID_BAD) gPartFxManager->DestroyPartFx(mHitGlow, 0);
    // Forgetting the handle makes the next show start a new glow from scale zero with a fresh
    // growth rate.
    mHitGlow = GUID_BAD;
    return;
  }
  if (mBall == nullptr) return;
  if (mHitGlow == GUID_BAD) {
    mHitGlow = gPartFxManager->CreatePartFx("bk_tetherball_glow", mBall->mPosition);
    mHitGlowScale = 0.0f;
    // The side of the window the ball reaches first, matching the side on which UpdateRally
    // widened the indicator.
    const float w = mGameState == TB_STATE_ACCELERATE ? mAccelPost[mPlayerDistance] : mReturnPre[mPlayerDistance];
    const float speed = hmfAbs(mBall->mAngularVelocity);
    // Seconds to go from a quarter turn out to the window's edge. With an edge at 0.6 and a speed
    // of 2 this is about 0.485 s, so the glow is full size after some 485 ms.
    const float t = speed > 0.0f ? (kHalfPi - w) / speed : 0.0f;
    // A ball already at its window (or standing) shows the glow full size.
    mHitGlowGrowth = t > 0.0f ? 1.0f / (1000.0f * t) : 1.0f;
  }
  mHitGlowScale += static_cast<float>(ms) * mHitGlowGrowth;
  if (mHitGlowScale > 1.0f) mHitGlowScale = 1.0f;
  // Looked up by handle each time, and skipped if the effect is no longer there.
  if (PartFx* fx = gPartFxManager->GetPartFx(mHitGlow)) {
    fx->SetPos(mBall->mPosition);
    fx->SetScale(mHitGlowScale);
  }
}

void MGTetherball::CheckIfGameIsOver() {
  if (mGamePlayType == 0) CheckIfGameIsOver_BestOfNRounds();
  else if (mGamePlayType == 1) CheckIfGameIsOver_TimeSurvive();
}

// Wraps are checked before the clock, so a winning wrap by player 0 still counts on the update
// when time runs out. Otherwise the timeout gives player 1 the round; a duration of 0 means no
// limit.
void MGTetherball::CheckIfGameIsOver_BestOfNRounds() {
  int winner;
  if (mWraps[0] >= mRotationsToWin) winner = 0;
  else if (mWraps[1] >= mRotationsToWin) winner = 1;
  else if (mGameDuration > 0 && mGameTime >= mGameDuration * 1000) winner = 1;
  else return;
  mRoundWinner = winner;
  ++mRoundsWon[winner];
  if (mNumLocalPlayers == 1) MinigameHud::Get().WinLose_SetVisible(winner, 1);
  else MinigameHud::Get().MultiplayerWin_SetVisible(winner, 1);
  // If neither side has enough rounds yet, mMatchOver is left alone and only the round ends.
  if (mRoundsWon[0] == mRoundsToWin) {
    mMatchOver = true;
    mResult = mLastMatchResult = 1;
    mMatchWinner = 0;
  } else if (mRoundsWon[1] == mRoundsToWin) {
    mMatchOver = true;
    mLastMatchResult = 2;
    // A win already stored in mResult is kept through a later loss, while mLastMatchResult always
    // tells how this match went.
    if (mResult != 1) mResult = 2;
    mMatchWinner = 1;
  }
  ChangeGameState(TB_STATE_ROUND_END);
}

void MGTetherball::CheckIfGameIsOver_TimeSurvive() {
  // Player 0 can't win by wraps here, only by lasting out the time. Reaching the target is undone
  // by one step: with a target of 4, counts of 4 and -4 go back to 3 and -3.
  if (mWraps[0] >= mRotationsToWin) {
    --mWraps[0];
    ++mWraps[1];
  }
  // Checked before player 1's wraps, so if both happen on the same update player 0 has survived.
  // The duration is in seconds and the game time in milliseconds.
  if (mGameTime >= mGameDuration * 1000) {
    mResult = mLastMatchResult = 1;
    mMatchWinner = mRoundWinner = 0;
  } else if (mWraps[1] >= mRotationsToWin) {
    mResult = mLastMatchResult = 2;
    mMatchWinner = mRoundWinner = 1;
  } else {
    return;
  }
  mMatchOver = true;
  ++mRoundsWon[mMatchWinner];
  MinigameHud::Get().WinLose_SetVisible(mMatchWinner, 1);
  ChangeGameState(TB_STATE_ROUND_END);
}

void MGTetherball::ResetStats() {
  // Zeroed first, so without the scoring collection or an entry for this difficulty every score
  // comes out as 0.
  mAccuracyPoints = mPowerHitPoints = mMegaHitPoints = 0;
  if (bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", "scoring")) {
    const int k = GetArrayIndexFromDiffLevel(mDifficulty);
    if (k < c->GetArrayCount("accuracy_points")) {
      mAccuracyPoints = c->GetUInt32FromArray("accuracy_points", k);
      mPowerHitPoints = c->GetUInt32FromArray("powerhit_points", k);
      mMegaHitPoints = c->GetUInt32FromArray("megahit_points", k);
    }
    // The collection was fetched here and has to be given back whether or not the entry was found.
    bkIDatabase::DestroyCollection(c);
  }
  mStats[0] = mStats[1] = Stats();
}

// With 10, 50 and 100 points for accuracy, power and mega hits, an accuracy of 80 with 3 power
// hits and 1 mega hit scores 800 + 150 + 100 = 1050.
int MGTetherball::CalcScore(AITetherballDifficultyType, int p) const {
  const Stats& s = mStats[p];
  return static_cast<int>(mAccuracyPoints) * s.mAccuracy + static_cast<int>(mPowerHitPoints) * s.mPowerHits +
         static_cast<int>(mMegaHitPoints) * s.mMegaHits;
}
