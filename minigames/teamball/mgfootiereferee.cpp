// The referee: touch by touch, where the ball goes and how long it flies,
// when the possession passes, what a shot, block, block shot or save does,
// what ends a rally, the roles of the four players and where each should
// stand and face.
#include "audio/game/Audio.h"
#include "effects/partfxmanager.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecamera.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/minigamehud.h"

namespace {

// Turns each touch into a new rally state and a new ball flight. The Process methods update the
// possession, touch count, last toucher and next hitter, then send the ball to a field target that
// often depends on the next hitter's role. Roles therefore have to be settled before the target is
// looked up, and AssignPlayers runs afterwards to hand a human the player who is due to hit. A
// shot fixes its crossbar outcome when it is struck, and the miss and goal handlers read it back
// from mShotTarget. GetDesiredPosition and GetDesiredRotation derive each player's place and
// facing from the same state.
constexpr int kSoundCrossbar = 91, kSoundGoal = 90, kSoundBlockShotGoal = 13, kSoundBlockShotGoalAlt = 15;

}  // namespace

// Null means that no statistics are kept: AI players and controllers from 4 up have no slot in
// mStats. Callers test the pointer before counting.
MGFootie::Stats* MGFootie::StatsOf(const FootieCharacter* p) {
  if (p == nullptr || !p->IsHuman() || p->GetController() >= 4) return nullptr;
  return &mStats[p->GetController()];
}

// Gives the other team the defensive roles, with (0 + 1) % 2 = 1 and (1 + 1) % 2 = 0. Set
// mLastToucher first, because the defensive choice reads it.
void MGFootie::ReassignRoles(int offenseTeam) {
  AssignOffensiveCharacterRoles(offenseTeam);
  AssignDefensiveCharacterRoles((offenseTeam + 1) % kNumTeams);
}

// Starts a new rally with input off and the serve pending; ProcessServe clears the pending flag.
// Goals and misses are left alone, so the score carries over between serves.
void MGFootie::ResetServe(int team) {
  mInputEnabled = false;
  mPossession = team;
  mTouches = 0;
  mServePending = true;
  mLastToucher = nullptr;
  mShotTarget = FOOTIE_TARGET_NONE;
  // The finished rally has to be compared with the best before its count is cleared.
  if (mRallyHitCount > mBestRally) mBestRally = mRallyHitCount;
  mRallyHitCount = 0;
  if (mCamera != nullptr) mCamera->mAmbientSway = false;
  if (mServeBubbleShown) MinigameHud::Get().ServeBubble_SetVisible(0, -1, -1);
  MinigameHud::Get().GoalAnim_Reset();
  MinigameHud::Get().ResetAllWinLoseHuds();
  mServeBubbleShown = false;
  mGoalAnimShown = mResultShown = false;
  mScoreboardUpdated = mCelebrationStarted = mCelebrationCamera = false;
  mScorer = nullptr;
  // Start positions and directions are looked up by role, so roles are dealt before the players
  // are placed.
  ReassignRoles(team);
  for (auto& t : mPlayers)
    for (FootieCharacter* p : t) {
      if (!p->IsInitialized()) continue;
      const hmVector3 at = mField->GetStartPosition(p->GetRole(), p->GetTeam());
      p->Reset(&at, mField->GetStartDirection(p->GetRole(), p->GetTeam()));
    }
  mBall->Reset();
  // Serves alternate within a team. With no previous server member 0 serves, then member 1, then
  // member 0 again.
  FootieCharacter* server = mPlayers[team][0] != mLastServer[team] ? mPlayers[team][0] : mPlayers[team][1];
  server->SetServing(mBall);
  mNextHitter = server;
  mLastServer[team] = server;
  // Needs mNextHitter set to the server: if the server is AI and the mate is human, control moves
  // to the server.
  AssignPlayers(team);
  UpdateHudCounters();
}

void MGFootie::ProcessServe(FootieCharacter* server) {
  const int team = server->GetTeam();
  mPossession = team;
  // The serve counts as the team's first touch, so a limit of 3 leaves one pass and then the
  // give-away.
  mTouches = 1;
  ++mRallyHitCount;
  mServePending = false;
  mLastToucher = server;
  // The receiver is chosen before the ball is sent because the target depends on that player's
  // role.
  mNextHitter = PickNextTeammateToHit(team, server);
  mBall->Juggle(mField->GetServeTarget(mNextHitter->GetRole(), team), CalculateJuggleDuration(FOOTIE_TIMING_GOOD));
  AddBallTrailEffect(true, false, server->GetController());
  AssignPlayers(team);
  UpdateHudCounters();
  if (mCamera != nullptr) mCamera->mAmbientSway = true;
}

void MGFootie::ProcessJuggle(FootieCharacter* toucher, FootieTiming timing) {
  ++mTouches;
  ++mRallyHitCount;
  mLastToucher = toucher;
  // Reaching the limit sends the ball over the net. With a limit of 3, the serve makes 1, the
  // first juggle 2, and the second juggle gives the ball away. A keeper challenge skips this, so
  // its attackers can go on juggling.
  if (mTouches >= mTouchLimit && !mKeeperChallenge) {
    mTouches = 0;
    mPossession = (toucher->GetTeam() + 1) % kNumTeams;
    // Looks for the player in the keeper role, so it must run before ReassignRoles turns that
    // team's roles into offensive ones. The target below then uses the new role.
    mNextHitter = PickNextOpponentToHit(mPossession);
    ReassignRoles(mPossession);
    mBall->Juggle(mField->GetGiveAwayTarget(mNextHitter->GetRole(), timing, mPossession),
                  CalculateGiveAwayDuration(timing));
    AddBallTrailEffect(true, false, toucher->GetController());
    AssignPlayers(mPossession);
    UpdateHudCounters();
    return;
  }
  mNextHitter = PickNextTeammateToHit(mPossession, toucher);
  const hmVector3 a = toucher->GetPos(), b = mNextHitter->GetPos();
  // A receiver ready for a quick pass takes priority even when the toucher is jumping. The quick
  // pass flies for 800, a jump juggle for 1200, and a normal juggle for 1300, or 1500 on perfect
  // timing.
  if (mNextHitter->IsReadyForQuickPass()) {
    mBall->QuickPass(mField->GetQuickPassTarget(mNextHitter->GetRole(), &a, &b, timing, mPossession),
                     CalculateQuickPassDuration(timing));
    mNextHitter->PrepareForQuickPass();
  } else if (toucher->IsJumping()) {
    mBall->JumpJuggle(mField->GetJumpJuggleTarget(mNextHitter->GetRole(), &a, &b, timing, mPossession),
                      CalculateJumpJuggleDuration(timing));
  } else {
    mBall->Juggle(mField->GetJuggleTarget(mNextHitter->GetRole(), mTouches, timing, mPossession),
                  CalculateJuggleDuration(timing));
  }
  AddBallTrailEffect(true, timing == FOOTIE_TIMING_PERFECT, toucher->GetController());
  AssignPlayers(mPossession);
  UpdateHudCounters();
}

// Reading a human's shot power also clears it, so call this once per shot. A mega shot returns
// before that and leaves the stored power untouched.
FootieShotSpeed MGFootie::CalculateShotSpeed(FootieCharacter* player) {
  if (player->GetState() == FootieCharacter::STATE_OFFENSIVE_JUMP &&
      player->GetJumpState() == FootieCharacter::JUMP_MEGA_SHOT)
    return FOOTIE_SHOT_MEGA;
  if (!player->IsHuman()) {
    const FootieShotSpeed s = player->GetAIShotSpeed();
    // An AI player that has not chosen a speed shoots at normal speed.
    return s == FOOTIE_SHOT_NONE ? FOOTIE_SHOT_NORMAL : s;
  }
  const float power = player->GetShotPower();
  player->SetShotPower(0.0f);
  // Exactly 1.1 is still normal and exactly 0.75 is already normal; 0.74 is weak.
  if (power > 1.1f) return FOOTIE_SHOT_STRONG;
  if (power >= 0.75f) return FOOTIE_SHOT_NORMAL;
  return FOOTIE_SHOT_WEAK;
}

// Rolls 0 to 99, so the ordinary speeds hit the bar 10 times in 100 and a block shot 20 times.
// Each call rolls again, so ask once per shot.
bool MGFootie::ShouldHitCrossbar(FootieShotSpeed speed) const {
  if (mKeeperChallenge) return false;
  const int r = hmRandRange(0, 99);
  switch (speed) {
    case FOOTIE_SHOT_WEAK:
    case FOOTIE_SHOT_NORMAL:
    case FOOTIE_SHOT_STRONG:
    case FOOTIE_SHOT_MEGA: return r < 10;
    case FOOTIE_SHOT_BLOCKSHOT: return r < 20;
    default: return false;
  }
}

namespace {

// Targets other than left and right come back unchanged, so a crossbar roll has no effect on them.
FootieShotTarget ToCrossbar(FootieShotTarget t) {
  if (t == FOOTIE_TARGET_LEFT) return FOOTIE_TARGET_LEFT_CROSSBAR;
  if (t == FOOTIE_TARGET_RIGHT) return FOOTIE_TARGET_RIGHT_CROSSBAR;
  return t;
}

}  // namespace

// Possession stays with the shooting side while the ball flies; ProcessCrossbarMiss relies on this
// when it passes the ball to the other team.
void MGFootie::ProcessShot(FootieCharacter* shooter, FootieShotTarget target, FootieTiming) {
  mLastToucher = shooter;
  mTouches = 0;
  ++mRallyHitCount;
  const FootieShotSpeed speed = CalculateShotSpeed(shooter);
  // The rebound is decided here, at the kick. The changed target goes both to the ball and into
  // mShotTarget, where the goal and miss handlers find it.
  if (ShouldHitCrossbar(speed)) target = ToCrossbar(target);
  mShotTarget = target;
  mBall->Shoot(mField->GetShotTarget(target, shooter->GetTeam()), target, speed);
  AddBallTrailEffect(true, speed == FOOTIE_SHOT_MEGA, shooter->GetController());
  // Both teams defend during a shot. The shooter is mLastToucher, so he becomes his team's blocker
  // and his mate the keeper; the other team is sorted by position.
  AssignDefensiveCharacterRoles(0);
  AssignDefensiveCharacterRoles(1);
  UpdateHudCounters();
}

void MGFootie::ProcessBlock(FootieCharacter* blocker, FootieTiming timing) {
  // The block counts as the first touch of the blocker's team, which takes possession.
  mTouches = 1;
  ++mRallyHitCount;
  mShotTarget = FOOTIE_TARGET_NONE;
  mPossession = blocker->GetTeam();
  mLastToucher = blocker;
  ReassignRoles(mPossession);
  mNextHitter = Partner(blocker);
  // Without a partner the blocker plays the ball on himself.
  if (mNextHitter == nullptr) mNextHitter = blocker;
  mBall->Juggle(mField->GetBlockTarget(mNextHitter->GetRole(), mPossession), CalculateBlockDuration(timing));
  AddBallTrailEffect(true, timing == FOOTIE_TIMING_PERFECT, blocker->GetController());
  if (Stats* s = StatsOf(blocker)) ++s->blocks;
  AssignPlayers(mPossession);
  UpdateHudCounters();
}

void MGFootie::ProcessBlockShot(FootieCharacter* player, FootieShotTarget target, FootieTiming) {
  mPossession = player->GetTeam();
  mLastToucher = player;
  ++mRallyHitCount;
  if (ShouldHitCrossbar(FOOTIE_SHOT_BLOCKSHOT)) target = ToCrossbar(target);
  mShotTarget = target;
  // The block-shot speed is fixed whatever the swing, and ProcessGoal later checks it to choose
  // the sound.
  mBall->Shoot(mField->GetShotTarget(target, player->GetTeam()), target, FOOTIE_SHOT_BLOCKSHOT);
  AddBallTrailEffect(true, false, player->GetController());
  AssignDefensiveCharacterRoles(0);
  AssignDefensiveCharacterRoles(1);
  if (Stats* s = StatsOf(player)) ++s->blockShots;
  UpdateHudCounters();
}

void MGFootie::ProcessDiveSave(FootieCharacter* keeper) {
  mTouches = 1;
  ++mRallyHitCount;
  mShotTarget = FOOTIE_TARGET_NONE;
  mPossession = keeper->GetTeam();
  // In a keeper challenge the saved ball goes back to the other team, so the attack can start
  // again.
  if (mKeeperChallenge) mPossession = (mPossession + 1) % kNumTeams;
  ReassignRoles(mPossession);
  mLastToucher = keeper;
  // When possession has gone to the other team, the keeper matches neither of its members and
  // member 0 is picked.
  mNextHitter = PickNextTeammateToHit(mPossession, keeper);
  const hmVector3 target = mKeeperChallenge
                               ? mField->GetGiveAwayTarget(mNextHitter->GetRole(), FOOTIE_TIMING_GOOD, mPossession)
                               : mField->GetDiveSaveTarget(mNextHitter->GetRole(), mPossession);
  mBall->Juggle(target, CalculateDiveSaveDuration(FOOTIE_TIMING_GOOD));
  AddBallTrailEffect(true, false, keeper->GetController());
  if (Stats* s = StatsOf(keeper)) {
    ++s->saves;
    if (mKeeperChallenge && mHudLoaded) MinigameHud::Get().SavesCounter_Update(s->saves);
    // The save that reaches the target wins the dare: with mSavesToWin at 5, the fifth save ends
    // it. Targeting is cleared because the Juggle call above has already sent the ball off again.
    if (mKeeperChallenge && s->saves >= mSavesToWin) {
      mResult = WorldMan::kResultWon;
      mScorer = keeper;
      mMatchOver = false;
      mWinningTeam = 0;
      mBall->ClearTargeting();
      ChangeGameState(MGSTATE_GOAL);
      for (int i = 0; i < kTeamSize; ++i) {
        mPlayers[1][i]->SetScoredUpon();
        mPlayers[keeper->GetTeam()][i]->SetScoredGoal();
      }
    }
  }
  AssignPlayers(mPossession);
  UpdateHudCounters();
}

void MGFootie::ProcessMiss(FootieBall* ball) {
  // A ball that is no longer live is ignored, so one landing is not counted twice once the ball is
  // dead.
  if (ball == nullptr || !ball->IsLive()) return;
  // A shot meant for the bar is not a fumble: it rebounds and the rally goes on.
  if (ball->IsShot() &&
      (mShotTarget == FOOTIE_TARGET_LEFT_CROSSBAR || mShotTarget == FOOTIE_TARGET_RIGHT_CROSSBAR)) {
    ProcessCrossbarMiss(ball);
    return;
  }
  ball->ClearTargeting();
  // The miss is charged to the team that touched the ball last; after a serve reset or a rebound
  // there is no toucher, and nobody is charged.
  if (mLastToucher != nullptr) ++mMisses[mLastToucher->GetTeam()];
  ChangeGameState(MGSTATE_FUMBLE);
  mShotTarget = FOOTIE_TARGET_NONE;
}

void MGFootie::ProcessCrossbarMiss(FootieBall* ball) {
  mTouches = 0;
  mShotTarget = FOOTIE_TARGET_NONE;
  // Possession still belongs to the shooting team, so this hands the rebound to the defenders; in
  // a keeper challenge it stays where it is.
  if (!mKeeperChallenge) mPossession = (mPossession + 1) % kNumTeams;
  FootieCharacter* next = mPlayers[mPossession][0];
  // The blocker takes the rebound. He must be found before ReassignRoles replaces the defensive
  // roles, and member 0 stands in if nobody has that role.
  for (FootieCharacter* p : mPlayers[mPossession])
    if (p->GetRole() == FOOTIE_ROLE_BLOCKER) {
      next = p;
      break;
    }
  mNextHitter = next;
  // Cleared before the roles are dealt, so the team now defending is sorted by position and not by
  // who shot.
  mLastToucher = nullptr;
  ReassignRoles(mPossession);
  const hmVector3 target = mKeeperChallenge
                               ? mField->GetGiveAwayTarget(next->GetRole(), FOOTIE_TIMING_GOOD, mPossession)
                               : mField->GetDiveSaveTarget(next->GetRole(), mPossession);
  ball->Juggle(target, CalculateDiveSaveDuration(FOOTIE_TIMING_GOOD));
  ball->DisableMegaTrailEffect();
  if (gPartFxManager != nullptr) {
    const GUID id = gPartFxManager->CreatePartFx("bk_footie_impact", ball->GetPos());
    gPartFxManager->DisableAndDestroyPartFx(id, 3000);
  }
  PlayBallSound(kSoundCrossbar);
  AssignPlayers(mPossession);
  UpdateHudCounters();
}

void MGFootie::ProcessGoal(FootieBall* ball, int team) {
  if (ball == nullptr || !ball->IsLive() || team < 0 || team >= kNumTeams) return;
  // A shot marked for the bar does not score even if it is reported as a goal.
  if (mShotTarget == FOOTIE_TARGET_LEFT_CROSSBAR || mShotTarget == FOOTIE_TARGET_RIGHT_CROSSBAR) {
    ProcessCrossbarMiss(ball);
    return;
  }
  ++mGoals[team];
  // May be null, for example after a rebound that nobody touched; the uses below allow for that.
  FootieCharacter* scorer = mLastToucher;
  if (ball->GetShotSpeed() == FOOTIE_SHOT_BLOCKSHOT && scorer != nullptr && Audio::Instance() != nullptr) {
    const bool alternate = scorer->GetCharacter() != nullptr && scorer->GetCharacter()->mState.mGender != 0;
    Audio::Instance()->PlaySFX(static_cast<AUDIOKRENTBESFX>(alternate ? kSoundBlockShotGoalAlt : kSoundBlockShotGoal),
                               Audio::GetAzimuth(scorer->GetPos()), 100);
  }
  if (Stats* s = StatsOf(scorer)) {
    // The kind of shot is read before ClearTargeting is called on the ball.
    if (ball->IsShot() && ball->IsMega())
      ++s->megaGoals;
    else
      ++s->regularGoals;
  }
  ball->ClearTargeting();
  PlayBallSound(kSoundGoal);
  const bool single = mTeams.mNumPlayers < 2;
  if (mGoals[team] >= mGoalsToWin) {
    mWinningTeam = team;
    // With fewer than two players, a win by team 1 gives result 2; otherwise reaching the goal
    // count gives kResultWon.
    mResult = !single || team == 0 ? WorldMan::kResultWon : 2;
  }
  // In a shutout a single goal by a team that fails the player-one test ends the match with result
  // 2, whatever mGoalsToWin is.
  if (mShutout && !IsPlayerOneOnWinningTeam(team)) {
    mWinningTeam = team;
    mResult = 2;
  }
  mScorer = scorer;
  mMatchOver = mWinningTeam >= 0;
  if (mKeeperChallenge && mStats[0].saves > mSavesToWin) {
    mResult = WorldMan::kResultWon;
    mMatchOver = false;
  }
  if (mMatchOver && mCamera != nullptr) mCamera->TransitionToGoalScored(scorer != nullptr ? scorer->GetTeam() : team);
  ball->EnableExplosionEffect();
  // The result, scorer and match-over flag are set before the state changes to the goal state.
  ChangeGameState(MGSTATE_GOAL);
  mShotTarget = FOOTIE_TARGET_NONE;
}

// One position test decides both roles, so the pair always get one left and one right.
void MGFootie::AssignOffensiveCharacterRoles(int team) {
  FootieCharacter* a = mPlayers[team][0];
  FootieCharacter* b = mPlayers[team][1];
  const hmVector3 pa = a->GetPos(), pb = b->GetPos();
  const bool aLeft = mField->IsCharacterLeftmost(&pa, &pb, team);
  a->SetRole(aLeft ? FOOTIE_ROLE_OFFENSE_LEFT : FOOTIE_ROLE_OFFENSE_RIGHT);
  b->SetRole(aLeft ? FOOTIE_ROLE_OFFENSE_RIGHT : FOOTIE_ROLE_OFFENSE_LEFT);
}

void MGFootie::AssignDefensiveCharacterRoles(int team) {
  FootieCharacter* a = mPlayers[team][0];
  FootieCharacter* b = mPlayers[team][1];
  if (mKeeperChallenge) {
    // A team whose member 0 is AI controlled does the attacking in a keeper challenge, so it gets
    // offensive roles even when defensive ones are asked for.
    if (mTeams.Member(team, 0).mControl == Teams::CONTROL_AI) {
      AssignOffensiveCharacterRoles(team);
      a->SetPartnerControlled(false);
      b->SetPartnerControlled(false);
      return;
    }
    a->SetRole(FOOTIE_ROLE_KEEPER);
    b->SetRole(FOOTIE_ROLE_BLOCKER);
    b->SetPartnerControlled(false);
    // RequestPlayerControl may move the human from b to a, so b is tested after it. One human on b
    // ends up as keeper with b partner controlled; with two humans b stays as he is.
    if (RequestPlayerControl(a) && !b->IsHuman()) b->SetPartnerControlled(true);
    return;
  }
  a->SetPartnerControlled(false);
  b->SetPartnerControlled(false);
  FootieCharacter* blocker;
  // A team's last toucher stays up as blocker. Otherwise the player further back becomes the
  // keeper and the other one the blocker.
  if (mLastToucher != nullptr && mLastToucher->GetTeam() == team) {
    blocker = mLastToucher;
  } else {
    const hmVector3 pa = a->GetPos(), pb = b->GetPos();
    blocker = mField->IsCharacterFurthestBack(&pa, &pb, team) ? b : a;
  }
  blocker->SetRole(FOOTIE_ROLE_BLOCKER);
  (blocker == a ? b : a)->SetRole(FOOTIE_ROLE_KEEPER);
}

// Changes nothing if the next hitter is missing, on the other team or already human, or if his
// mate is AI too.
void MGFootie::AssignPlayers(int team) {
  FootieCharacter* n = mNextHitter;
  if (n == nullptr || n->GetTeam() != team || n->IsHuman()) return;
  FootieCharacter* mate = Partner(n);
  if (mate != nullptr && mate->IsHuman()) SwapControl(n, mate);
}

// A null toucher, or one from the other team, gives member 0.
FootieCharacter* MGFootie::PickNextTeammateToHit(int team, const FootieCharacter* toucher) const {
  for (FootieCharacter* p : mPlayers[team])
    if (p != toucher) return p;
  return mPlayers[team][0];
}

// Depends on the defensive roles still being in place; without a keeper it falls back to member 0.
FootieCharacter* MGFootie::PickNextOpponentToHit(int team) const {
  for (FootieCharacter* p : mPlayers[team])
    if (p->GetRole() == FOOTIE_ROLE_KEEPER) return p;
  return mPlayers[team][0];
}

// True means that the player is human controlled on return, either already or after a swap. A team
// without a human returns false and nothing changes.
bool MGFootie::RequestPlayerControl(FootieCharacter* player) {
  if (player == nullptr) return false;
  if (player->IsHuman()) return true;
  FootieCharacter* best = nullptr;
  // Starting below zero lets a mate at distance 0 still qualify.
  float far = -1.0f;
  for (FootieCharacter* p : mPlayers[player->GetTeam()])
    if (p != player && p->IsHuman()) {
      const float d = hmDistanceSquaredXZ(p->GetPos(), player->GetPos());
      if (d > far) {
        far = d;
        best = p;
      }
    }
  if (best == nullptr) return false;
  SwapControl(best, player);
  return true;
}

hmVector3 MGFootie::GetDesiredPosition(const FootieCharacter* player) const {
  const hmVector3 at = player->GetPos();
  // Outside the game state players are told to stay where they are.
  if (mGameState != MGSTATE_GAME) return at;
  const int team = player->GetTeam();
  const FootieRole role = player->GetRole();
  const bool attacker = player->IsOnOffense();
  if (mServePending) {
    if (attacker) return mField->GetServePosition(role, player->GetState() == FootieCharacter::STATE_SERVE_READY, team);
    const hmVector3 b = mBall->GetPos();
    return mField->GetStandbyPosition(role, &b, team);
  }
  if (player == mNextHitter && mBall->IsLive()) {
    const hmVector3 hit = mBall->GetHitPos();
    const hmVector3 back = hmAngle(player->GetRot()).AsDir();
    // Stands the hitter 0.4 behind the hit point along his facing, so the ball comes down in front
    // of him. Facing +z with the hit at z = 10 gives z = 9.6; his own height is kept.
    hmVector3 p(hit.x - back.x * 0.4f, at.y, hit.z - back.z * 0.4f);
    if (mKeeperChallenge) p = mField->GetPositionWithinBoundaries(&p, team);
    return p;
  }
  FootieRole standby = role;
  // When the next touch will give the ball away, the waiting attacker already takes the keeper's
  // standby place. With a limit of 3 this starts at 2 touches; his actual role does not change.
  if (attacker && !mKeeperChallenge && mTouches + 1 >= mTouchLimit && mPossession == team) standby = FOOTIE_ROLE_KEEPER;
  const hmVector3 b = mBall->GetPos();
  hmVector3 p = mField->GetStandbyPosition(standby, &b, team);
  if (mKeeperChallenge) p = mField->GetPositionWithinBoundaries(&p, team);
  return p;
}

float MGFootie::GetDesiredRotation(const FootieCharacter* player) const {
  if (mGameState != MGSTATE_GAME) return player->GetRot();
  FootieRole role = player->GetRole();
  // An attacker in a defensive jump faces as a blocker would, without changing his stored role.
  if (player->IsOnOffense() && player->GetState() == FootieCharacter::STATE_DEFENSIVE_JUMP) role = FOOTIE_ROLE_BLOCKER;
  return mField->GetCharacterDirection(role, player->GetTeam());
}

// Reads IsShot from the ball at the time of the call, so call it after the Shoot or Juggle that
// starts the flight.
void MGFootie::AddBallTrailEffect(bool on, bool mega, int controller) {
  if (on)
    mBall->EnableMegaTrailEffect(controller, mega, mBall->IsShot());
  else
    mBall->DisableMegaTrailEffect();
}
