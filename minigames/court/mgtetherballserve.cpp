// The serve, the round end and the record of a finished match.
#include "audio/game/Audio.h"
#include "core/multiplayermode.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/behindthebackcamera.h"
#include "input/controller.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/court/tetherball.h"
#include "minigames/court/tetherballai.h"
#include "world/character.h"
#include "world/minigamehud.h"
#include "world/placeables.h"
#include "world/worldhud.h"

namespace {

using Graph = AnimationStateGraph;

// Added to the winner's saved facing; UpdateRoundEnd ramps to it and back, taking kTurnMs each
// way.
constexpr float kWinnerTurn = -2.2f;
constexpr int kTurnMs = 250;
constexpr int kHitEffectMs = 2500;
// Only the size of the spin; EnterRoundEnd gives it the sign the ball already has.
constexpr float kEnduranceSpeed = 2.5f;
constexpr float kEnduranceRadius = 0.25f, kForestEnduranceRadius = 0.4f;

}  // namespace

// Runs one frame of the serve: settle a strike armed earlier, let the player or the AI toss and
// arm the next one, then hand over to the return. Arming only starts the animation and the delay;
// the ball is hit in a later frame, once mHitDelay has run out.
void MGTetherball::UpdateServe(int ms) {
  if (mPaused) return;
  const int s = mServer;
  mRoundBannerTime -= ms;
  if (mRoundBannerTime < 0) HideScoreboardAndRoundBanner();
  // With the AI override set, a local player's server takes the AI branch below and gets no rumble
  // or change of controller state.
  const bool local = IsLocal(s) && !gTetherballAIOverride[s];
  if (mHitPending && mHitDelay > 0) {
    mHitDelay -= ms;
    // The ball must still be in the air when the delay ends. After the strike mHitPending stays
    // set with no delay left, so this block cannot strike twice and neither branch below arms
    // another.
    if (mHitDelay <= 0 && mBall != nullptr && mBall->mTossed) {
      mGameTime = 0;
      mGameTimerShown = true;
      mPassesWithoutHit = 0;
      MinigameHud::Get().Timer_SetVisible(1);
      if (mHitType == TB_HIT_SERVE) {
        PlayGameSound(22, s);
        mBall->Serve(TB_DIRECTION_0, mBaseHitSpeed);
        PlaySpeakerSound(9, s);
        EffectAt(mNormalImpact[s], mBall->mPosition, kHitEffectMs);
      } else if (mHitType == TB_HIT_POWER_SERVE) {
        PlayGameSound(24, s);
        PlayGameSound(23, s);
        PlayGameSound(mCharacters[s] != nullptr && mCharacters[s]->mState.mGender == 0 ? 9 : 10, s);
        PlaySpeakerSound(10, s);
        mBall->Serve(TB_DIRECTION_0, mBaseHitSpeed * mMegaModifier);
        if (mCamera != nullptr) mCamera->Shake(400, 0.2f);
        EffectAt(mPowerImpact[s], mBall->mPosition, kHitEffectMs);
      }
      if (local) {
        if (Controller* c = Controller::Get(ControllerOf(s))) {
          c->PopState();
          c->SetCurrentControllerState(STATE_TB_HITTING);
        }
        StartRumble(s, 150);
      }
    } else if (mHitDelay <= 0) {
      // The ball fell back into the hand before the strike: toss again.
      if (!mServeBubbleShown) {
        MinigameHud::Get().ServeBubble_SetVisible(1, -1, -1);
        HudSound(28);
        mServeBubbleShown = true;
      }
      // Clearing these lets either branch below toss and arm again. The AI's thresholds count from
      // the start of the state, so it does not wait for them afresh.
      mHitPending = false;
      mHitDelay = 0;
      mHitType = TB_HIT_NONE;
    }
  }

  const int anim = CurrentAnim(s);
  // While one of these animations plays, no toss or new strike starts here, so PlayAnim does not
  // cut it short.
  const bool striking = anim == Graph::ANIM_TB_SERVEEND || anim == mAnims[s][ANIMSLOT_HIGH_POWER + 2] ||
                        anim == mAnims[s][ANIMSLOT_HIGH_REGULAR + 2];
  const bool inAir = mBall != nullptr && mBall->mTossed;
  if (!striking && mBall != nullptr) {
    if (local) {
      if (mGestureKind[s] == GESTURE_SERVE_TOSS && !inAir) {
        PlayAnim(s, Graph::ANIM_TB_SERVESTART);
        mBall->Toss();
        mServeWait = kServeWaitMs;
        if (mServeBubbleShown) {
          MinigameHud::Get().ServeBubble_SetVisible(0, -1, -1);
          HudSound(29);
          mServeBubbleShown = false;
        }
      } else if (inAir) {
        mServeWait -= ms;
        // Armed once: the strike comes by itself after its delay.
        if (mServeWait <= 0 && !mHitPending && mHitType != TB_HIT_SERVE && mBall->CheckForHighServe(kStrikeDelayMs)) {
          mHitPending = true;
          mHitDelay = kStrikeDelayMs;
          // The power event alone is not enough: outside multiplayer mode mPowerServeAllowed must
          // be set too.
          const bool power = EventActive(s, EVENT_TETHERBALL_POWER_A) && (mPowerServeAllowed || MultiplayerActive());
          mHitType = power ? TB_HIT_POWER_SERVE : TB_HIT_SERVE;
          PlayAnim(s, Graph::ANIM_TB_HIGHHITPOWEREND, true);
        }
      } else {
        PlayAnim(s, Graph::ANIM_TB_SERVEIDLE);
        if (!mServeBubbleShown) {
          MinigameHud::Get().ServeBubble_SetVisible(1, -1, -1);
          HudSound(28);
          mServeBubbleShown = true;
        }
      }
      mGestureKind[s] = GESTURE_NONE;
    } else {
      if (mTimeInState > kAITossMs && !mBall->mTossed && !mHitPending) {
        PlayAnim(s, Graph::ANIM_TB_SERVESTART);
        mBall->Toss();
        if (mServeBubbleShown) {
          MinigameHud::Get().ServeBubble_SetVisible(0, -1, -1);
          HudSound(29);
          mServeBubbleShown = false;
        }
      }
      if (mTimeInState > kAIStrikeMs && !mHitPending) {
        mHitPending = true;
        mHitDelay = kStrikeDelayMs;
        // The power serve is tried first, then the high one. If both checks fail, a plain serve is
        // still armed, with its own animation.
        if (mBall->CheckForPowerServe(kStrikeDelayMs)) {
          mHitType = TB_HIT_POWER_SERVE;
          PlayAnim(s, mAnims[s][ANIMSLOT_HIGH_POWER + 2], true);
        } else if (mBall->CheckForHighServe(kStrikeDelayMs)) {
          mHitType = TB_HIT_SERVE;
          PlayAnim(s, mAnims[s][ANIMSLOT_HIGH_REGULAR + 2], true);
        } else {
          mHitType = TB_HIT_SERVE;
          PlayAnim(s, Graph::ANIM_TB_SERVEEND, true);
        }
      }
    }
  }
  // Also reached during a strike, so a toss gesture made then is dropped and not acted on later.
  mGestureKind[s] = GESTURE_NONE;
  if (InHalf(mReceiver)) {
    mSwingAttempted = false;
    SetActiveCharacter(mReceiver);
    if (mAIEntities[mReceiver] != nullptr) mAIEntities[mReceiver]->mAccelerate = false;
    ChangeGameState(TB_STATE_RETURN);
  }
  PauseCheck();
}

// Sets up the closing scene from mRoundWinner, where 1 means character 1 and any other value means
// character 0.
void MGTetherball::EnterRoundEnd() {
  const bool endurance = mDareType >= 6 && mDareType <= 8;
  if (mBall != nullptr) {
    // In these dares, a round not won by character 1 leaves the ball circling low at a fixed
    // speed; otherwise it winds up the pole. A spin of exactly zero is treated as negative.
    if (endurance && mRoundWinner != 1) {
      mBall->SetDesiredRadius(mLevel == 2 ? kForestEnduranceRadius : kEnduranceRadius);
      mBall->SetAngularVelocity(mBall->mAngularVelocity > 0.0f ? kEnduranceSpeed : -kEnduranceSpeed);
      mBall->SetZone(TB_ZONE_LOW);
    } else {
      mBall->SpinUpPole();
    }
  }
  if (mCamera != nullptr) {
    const hmVector3 low(0.0f, 0.0f, 0.0f);
    mCamera->SetDesiredTargetOffset(&low, kCameraTransitionMs);
  }
  // Must come before the PlayAnim calls below, because it fills the ANIMSLOT_WIN entry the winner
  // plays.
  InitializePlayerWinAnimations();
  const int w = mRoundWinner == 1 ? 1 : 0;
  MinigameHud::Get().Scoreboard_SetVisible(1, 1, w, mRoundsWon[w]);
  PlayAnim(w, mAnims[w][ANIMSLOT_WIN], true);
  PlayAnim(1 - w, mAnims[1 - w][ANIMSLOT_IDLE]);
  mScoreboardShown = true;
  HudSound(37);
  // Saved once as the base for the turn. Adding the turn to the live angle each frame would make
  // it pile up.
  mWinnerFacing = mCharacters[w] != nullptr ? mCharacters[w]->mState.mFacingAngle.GetValue() : 0.0f;
}

// Prepares both characters, whoever won. Only the server is marked for a turn, and between rounds
// both get the generic celebration; boss and kid choices count only once the match is over.
void MGTetherball::InitializePlayerWinAnimations() {
  for (int i = 0; i < 2; ++i) {
    const bool server = i == mServer;
    if (!mMatchOver) {
      mAnims[i][ANIMSLOT_WIN] = Graph::ANIM_CELEB_GENERIC1;
      mWinnerTurns[i] = server;
    } else if (mTeams.Member(i, 0).mBoss) {
      mAnims[i][ANIMSLOT_WIN] = Graph::ANIM_TB_HERO_WINNER;
      mWinnerTurns[i] = server;
    } else {
      const Character* kid = mCharacters[i];
      const AnimStates own = kid != nullptr ? kid->mState.mCelebrationAnim : CharacterState::kNoAnimState;
      AnimStates anim;
      // A kid with a celebration of its own plays it when the roll is below 50, about half the
      // time. Otherwise one comes from the shared list.
      if (own != CharacterState::kNoAnimState && hmRandRange(0, 99) < 50) anim = own;
      else anim = kCelebrationAnims[hmRandRange(0, 4)];
      mAnims[i][ANIMSLOT_WIN] = anim;
      mWinnerTurns[i] = server && anim != Graph::ANIM_TB_WINNER;
    }
  }
}

void MGTetherball::UpdateRoundEnd(int) {
  AdjustCameraHeight(TB_ZONE_LOW);
  const int w = mRoundWinner == 1 ? 1 : 0;
  const int t = mTimeInState;
  if (mWinnerTurns[w] && mCharacters[w] != nullptr) {
    // A ramp, a hold and a ramp back: t = 125 gives -2.2 * 125 / 250 = -1.1, t = 250 reaches -2.2,
    // and 125 ms before kRoundEndMs it is -1.1 again. After that k stays 0, which restores the
    // saved facing.
    float k = 0.0f;
    if (t < kTurnMs) k = kWinnerTurn * static_cast<float>(t) / kTurnMs;
    else if (t < kRoundEndMs - kTurnMs) k = kWinnerTurn;
    else if (t < kRoundEndMs) k = kWinnerTurn * static_cast<float>(kRoundEndMs - t) / kTurnMs;
    mCharacters[w]->mState.SetRot(mWinnerFacing + k);
  }
  // Both conditions must hold: the time has run out and neither character is still celebrating.
  if (t <= kRoundEndMs || !CelebrationAnimsAreFinished()) return;
  const auto HideBanner = [this] {
    if (mNumLocalPlayers == 1) MinigameHud::Get().WinLose_SetVisible(0, 0);
    else MinigameHud::Get().MultiplayerWin_SetVisible(0, 0);
  };
  if (mMatchOver) {
    HideBanner();
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
    ChangeGameState(MGSTATE_POSTGAME);
    // This local lasts only for the call; BuildPostGameRecord keeps the lasting copy in mRecord.
    PostGameInfo info;
    BuildPostGameRecord(info);
    OpenPostGameScreen(Enums::MINIGAME_TETHERBALL, &info);
  } else {
    if (mBall != nullptr) mBall->SetZone(TB_ZONE_LOW);
    // Raised before ResetRound and the intro, so both run with the new round number.
    ++mRound;
    ResetRound();
    ChangeGameState(MGSTATE_INTRO);
    HideBanner();
  }
}

// A negative animation number counts as finished. Otherwise a character is still busy while it
// plays an animation from the shared list or its own celebration.
bool MGTetherball::CelebrationAnimsAreFinished() const {
  for (int i = 0; i < 2; ++i) {
    const int anim = CurrentAnim(i);
    if (anim < 0) continue;
    for (AnimStates c : kCelebrationAnims)
      if (anim == c) return false;
    if (mCharacters[i] != nullptr && anim == mCharacters[i]->mState.mCelebrationAnim) return false;
  }
  return true;
}

void MGTetherball::BuildPostGameRecord(PostGameInfo& info) {
  info = PostGameInfo();
  info.mPlayerCount = mNumLocalPlayers;
  info.mCharacterCount = mNumCharacters;
  info.mStatCount = 3;  // accuracy percentage, power hits, mega hits
  for (int i = 0; i < 2; ++i) {
    Stats& st = mStats[i];
    // Whole percent, rounded down: 3 hits in 7 chances give 300 / 7 = 42. The test for zero
    // chances avoids a division by zero.
    st.mAccuracy = st.mSwingChances > 0 ? st.mHits * 100 / st.mSwingChances : 0;
    info.mStats[i][0] = st.mAccuracy;
    info.mStats[i][1] = st.mPowerHits;
    info.mStats[i][2] = st.mMegaHits;
    info.mScores[i] = CalcScore(mAIDifficulty, i);
  }
  BuildPlacementList1vs1(mMatchWinner, info.mPlacements);
  // With several local players the winner's index goes out as it is and a replay is allowed. With
  // one, the round counts are added, and after a result of 1 a replay needs multiplayer mode.
  if (mNumLocalPlayers > 1) {
    info.mWinner = mMatchWinner;
    info.mReplayAllowed = 1;
  } else {
    info.mGameValues[0] = mRoundsWon[0];
    info.mGameValues[1] = mRoundsWon[1];
    if (mLastMatchResult == 1) {
      info.mWinner = 0;
      info.mReplayAllowed = MultiplayerActive() ? 1 : 0;
    } else {
      info.mWinner = 4;
      info.mReplayAllowed = 1;
    }
  }
  mRecord = info;
}
