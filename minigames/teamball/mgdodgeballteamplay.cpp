// The team play of dodgeball: input routing, the start-boost window, the
// elimination queues and the hand-over of a player, the places kids come back
// to, the handing out of loose balls and the choice of targets.
#include <cmath>

#include "input/controller.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"

namespace {

// The windows are in milliseconds of the state clock, one set for each state they span. The game
// figures are the countdown figures less kCountdownMs (3000): 2500 to 3200 becomes -500 to 200,
// and 2900 to 3100 becomes -100 to 100. Change one set and the other must move with it, or the
// window jumps at the change of state.
constexpr int kCountdownTotalFrom = 2500, kCountdownTotalTo = 3200;
constexpr int kCountdownGoodFrom = 2900, kCountdownGoodTo = 3100;
constexpr int kGameTotalFrom = -500, kGameTotalTo = 200;
constexpr int kGameGoodFrom = -100, kGameGoodTo = 100;
// A squared distance, 0.3 on a side, because it is compared with squared distances.
constexpr float kBallClearanceSq = 0.09f;
constexpr int kPlaceTries = 10;
constexpr float kTargetBand = 0.5f;
// These four are in the units of the ball costs, which are squared distances, so they don't add up
// as plain lengths.
constexpr float kSteeredBonus = 1.0f;
constexpr float kReassignPenalty = 0.1f;
constexpr float kLowestCost = 0.001f;
constexpr float kExclusiveCost = 1.0f;

bool On(const Controller* pad, int event) { return pad != nullptr && pad->GetEventState(event).mFired != 0; }

// The cast is unchecked: the pointer registered with the gesture callbacks must be an MGDodgeball.
MGDodgeball* Game(void* user) { return static_cast<MGDodgeball*>(user); }

}  // namespace

void MGDodgeball::HandleActions(int) {
  for (int player = 0; player < 4; ++player) {
    DodgeballCharacter* kid = GetDodgeballPlayerCharacter(player);
    if (kid != nullptr && mUserCanCatch && On(Controller::Get(player), EVENT_DODGEBALL_BUTTONB))
      kid->AddCatchInputEvent(DODGEBALL_CATCH_BY_TIMING);
  }
}

// The gesture callbacks are static and get the game back through the user pointer. A gesture made
// during a pause is dropped, not kept for later.
void MGDodgeball::ThrowCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr && !Game(game)->IsPausedNow()) Game(game)->ProcessThrowGesture(output->channel);
}

void MGDodgeball::DodgeLeftCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr && !Game(game)->IsPausedNow())
    Game(game)->ProcessDodgeGesture(output->channel, true);
}

void MGDodgeball::DodgeRightCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr && !Game(game)->IsPausedNow())
    Game(game)->ProcessDodgeGesture(output->channel, false);
}

void MGDodgeball::BoostCallback(const Vorn::Zemba::ZembaOutput* output, void* game) {
  if (output != nullptr && game != nullptr && !Game(game)->IsPausedNow()) Game(game)->ProcessBoostGesture(output->channel);
}

// The channel serves as both player index and controller index. With both side buttons fired, left
// wins.
void MGDodgeball::ProcessThrowGesture(int channel) {
  DodgeballCharacter* kid = GetDodgeballPlayerCharacter(channel);
  if (kid == nullptr || !mThrowEnabled) return;
  const Controller* pad = Controller::Get(channel);
  const int team = kid->GetTeam();
  DodgeballTarget target = DODGEBALL_TARGET_NEAREST;
  if (On(pad, EVENT_DODGEBALL_TARGETLEFT))
    target = DODGEBALL_TARGET_LEFT;
  else if (On(pad, EVENT_DODGEBALL_TARGETRIGHT))
    target = DODGEBALL_TARGET_RIGHT;
  // A fake needs down without a side. A team lacking the ability falls through, so the same input
  // gives an ordinary throw at the nearest target.
  if (target == DODGEBALL_TARGET_NEAREST && On(pad, EVENT_DODGEBALL_TARGETDOWN) && CharacterHasFakeThrowAbility(team)) {
    kid->AddFakeThrowInputEvent();
    return;
  }
  // Any one of the three abilities lets the modifier count; without them it is ignored and the
  // throw is still made.
  const bool canPower = CharacterHasPowerThrowAbility(team) || CharacterHasPowerThrowUpgradeAbility(team) ||
                        CharacterHasMegaThrowAbility(team);
  kid->AddThrowInputEvent(canPower && On(pad, EVENT_DODGEBALL_MODIFIERA), target, DODGEBALL_THROW_FROM_METER);
}

void MGDodgeball::ProcessDodgeGesture(int channel, bool left) {
  DodgeballCharacter* kid = GetDodgeballPlayerCharacter(channel);
  if (kid == nullptr || !mDodgeEnabled) return;
  // Left and right are swapped for team 1, so a left gesture there is passed on as false.
  kid->AddDodgeInputEvent(kid->GetTeam() == 1 ? !left : left);
}

void MGDodgeball::ProcessBoostGesture(int channel) {
  DodgeballCharacter* kid = GetDodgeballPlayerCharacter(channel);
  // The quality handed over is the one the last UpdateBoostWindow stored, not one worked out at
  // the moment of the gesture.
  if (kid == nullptr || !mBoostWindowOpen || !CharacterHasBoostAbility(kid->GetTeam())) return;
  kid->AddBoostInputEvent(mGoodBoost);
}

// Gives the time still to run to each edge, so the window is open while from < 0 and to > 0. At
// 2600 ms of the countdown this yields -100 and 600. In other states both are 0, which reads as
// closed.
void MGDodgeball::GetTotalBoostWindow(int& from, int& to) const {
  from = to = 0;
  if (mGameState == MGSTATE_COUNTDOWN) {
    from = kCountdownTotalFrom - mStateMs;
    to = kCountdownTotalTo - mStateMs;
  } else if (mGameState == MGSTATE_GAME) {
    from = kGameTotalFrom - mStateMs;
    to = kGameTotalTo - mStateMs;
  }
}

void MGDodgeball::GetGoodBoostWindow(int& from, int& to) const {
  from = to = 0;
  if (mGameState == MGSTATE_COUNTDOWN) {
    from = kCountdownGoodFrom - mStateMs;
    to = kCountdownGoodTo - mStateMs;
  } else if (mGameState == MGSTATE_GAME) {
    from = kGameGoodFrom - mStateMs;
    to = kGameGoodTo - mStateMs;
  }
}

// True for the whole countdown, then during play until the state clock reaches 200, where `to`
// becomes 0.
bool MGDodgeball::IsBoostWindowPending() const {
  if (mGameState == MGSTATE_COUNTDOWN) return true;
  int from = 0, to = 0;
  GetTotalBoostWindow(from, to);
  return mGameState == MGSTATE_GAME && to > 0;
}

// Opening happens only in the countdown and latches; the game state merely keeps the window going
// and then closes it. It has to run regularly in both states for the flags to follow the clock.
void MGDodgeball::UpdateBoostWindow() {
  int from = 0, to = 0, goodFrom = 0, goodTo = 0;
  GetTotalBoostWindow(from, to);
  GetGoodBoostWindow(goodFrom, goodTo);
  const bool good = goodFrom < 0 && goodTo > 0;
  if (mGameState == MGSTATE_COUNTDOWN) {
    if (from < 0 && to > 0) mBoostWindowOpen = true;
    if (mBoostWindowOpen) mGoodBoost = good;
  } else if (mGameState == MGSTATE_GAME) {
    if (to > 0) {
      if (mBoostWindowOpen) mGoodBoost = good;
    } else if (!mThrowEnabled || mBoostWindowOpen) {
      // Closing the window is also what enables throwing and dodging here, so both wait until 200
      // ms into play. The condition above keeps later calls from writing the flags again once
      // throws are on and the window is shut.
      mBoostWindowOpen = false;
      mGoodBoost = false;
      mThrowEnabled = true;
      mDodgeEnabled = true;
    }
  }
}

// Takes the first free slot, so slot position says nothing about age; mOrder does, from a counter
// both teams share. Returns the slot, or -1 for a bad kid or a full queue.
int MGDodgeball::AddCharacterToEliminationQueue(DodgeballCharacter* kid) {
  if (kid == nullptr || kid->GetTeam() < 0 || kid->GetTeam() >= kNumTeams) return -1;
  const int team = kid->GetTeam();
  for (int i = 0; i < kMaxTeamSize; ++i)
    if (mQueues[team][i].mKid == nullptr) {
      mQueues[team][i].mKid = kid;
      mQueues[team][i].mOrder = mEliminationOrder++;
      ++mQueueLength[team];
      return i;
    }
  return -1;
}

// Finds the longest-waiting kid already in STATE_OUT. With orders 7, 3, empty, 5 it returns slot
// 1, but if that kid is not yet out, slot 3 is chosen. Returns -1 when nobody qualifies.
int MGDodgeball::GetNextEliminatedCharacterQueueIndex(int team, bool computerOnly) const {
  if (team < 0 || team >= kNumTeams) return -1;
  int best = -1;
  for (int i = 0; i < kMaxTeamSize; ++i) {
    const DodgeballCharacter* kid = mQueues[team][i].mKid;
    if (kid == nullptr || kid->GetState() != DodgeballCharacter::STATE_OUT) continue;
    if (computerOnly && kid->GetPlayerIndex() != -1) continue;
    if (best < 0 || mQueues[team][i].mOrder < mQueues[team][best].mOrder) best = i;
  }
  return best;
}

// Nothing happens, and no revival is credited, when kids are queued but none has reached
// STATE_OUT. The slot and mQueueLength must change together, since the length is the early test
// for an empty queue.
void MGDodgeball::RemoveNextCharacterFromEliminationQueue(int team, DodgeballCharacter* reviver) {
  if (team < 0 || team >= kNumTeams || mQueueLength[team] == 0) return;
  const int i = GetNextEliminatedCharacterQueueIndex(team, false);
  if (i < 0) return;
  mQueues[team][i].mKid->ReturnToCourt();
  if (reviver != nullptr) reviver->ReportRevivedKid();
  mQueues[team][i].mKid = nullptr;
  --mQueueLength[team];
}

void MGDodgeball::RemoveNextCharacterFromEliminationQueueAtRandomLocation(int team) {
  if (team < 0 || team >= kNumTeams || mQueueLength[team] == 0) return;
  const int i = GetNextEliminatedCharacterQueueIndex(team, false);
  if (i < 0) return;
  mQueues[team][i].mKid->ReturnToCourtAtRandomLocation();
  mQueues[team][i].mKid = nullptr;
  --mQueueLength[team];
}

// "Best" is simply the first by index who is still in, has not won and is not steered by a player.
DodgeballCharacter* MGDodgeball::GetBestAvailableAICharacter(int team) const {
  for (int i = 0; i < GetTeamSize(team); ++i) {
    DodgeballCharacter* kid = mKids[team][i];
    if (kid == nullptr || kid->GetCharacter() == nullptr || kid->IsEliminated()) continue;
    if (kid->GetState() == DodgeballCharacter::STATE_WON || kid->GetPlayerIndex() != -1) continue;
    return kid;
  }
  return nullptr;
}

void MGDodgeball::SwitchPlayerControl(DodgeballCharacter* from, DodgeballCharacter* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  // Both indices are read before either kid goes to computer control, and both are released before
  // either is given out, so no two kids hold one player at once. With a = 0 and b = -1, `to` gets
  // player 0 and `from` stays with the computer.
  const int a = from->GetPlayerIndex(), b = to->GetPlayerIndex();
  from->SetAIControl();
  to->SetAIControl();
  if (b >= 0) from->SetPlayerControl(b);
  if (a >= 0) to->SetPlayerControl(a);
}

// Moves the player of the earliest queued steered kid to a computer teammate, at most one per team
// per call. The kid itself stays queued; only control changes. With no teammate free the player
// stays put and is tried again on the next call.
void MGDodgeball::UpdateEliminatedPlayers(int) {
  for (int team = 0; team < kNumTeams; ++team) {
    int first = -1;
    for (int i = 0; i < kMaxTeamSize; ++i) {
      const DodgeballCharacter* kid = mQueues[team][i].mKid;
      if (kid == nullptr || kid->GetPlayerIndex() == -1) continue;
      if (first < 0 || mQueues[team][i].mOrder < mQueues[team][first].mOrder) first = i;
    }
    if (first < 0) continue;
    DodgeballCharacter* best = GetBestAvailableAICharacter(team);
    if (best == nullptr) continue;
    SwitchPlayerControl(mQueues[team][first].mKid, best);
    best->SetPlayerSwitchInvincibility(kSwitchInvincibilityMs);
  }
}

namespace {

// Whether p keeps more than `clearanceSq` (squared, horizontal) from every kid
// of the team, the clearance made from each kid's radius.
template <typename Clearance>
bool ClearOfTeam(const MGDodgeball& game, int team, const hmVector3& p, Clearance clearanceSq) {
  // Eliminated kids count as obstacles too, as long as they have a character. A distance equal to
  // the clearance is refused.
  for (int i = 0; i < game.GetTeamSize(team); ++i) {
    const DodgeballCharacter* kid = game.GetDodgeballCharacter(team, i);
    if (kid == nullptr || kid->GetCharacter() == nullptr) continue;
    if (hmDistanceSquaredXZ(p, kid->GetPos()) <= clearanceSq(kid->GetPersonalSpace())) return false;
  }
  return true;
}

}  // namespace

hmVector3 MGDodgeball::GetReturnFromEliminationPos(int team) const {
  const int n = GetTeamSize(team);
  // Twice the radius, squared: a radius of 0.5 asks for a squared distance above 1.0.
  auto twoRadii = [](float r) { return 4.0f * r * r; };
  for (int slot = 0; slot < n; ++slot) {
    const hmVector3 p = mCourt->GetStartPosition(slot, team, n);
    if (ClearOfTeam(*this, team, p, twoRadii)) return p;
  }
  // With every slot blocked, or an empty team, slot 0 is used even if someone stands there.
  return mCourt->GetStartPosition(0, team, n);
}

hmVector3 MGDodgeball::GetRandomReturnFromEliminationPos(int team) const {
  const int n = GetTeamSize(team);
  // Looser than the fixed slots for ordinary radii: 0.5 gives 0.375 here against 1.0 there. Up to
  // ten draws are made per team member, so 40 for a team of four, before falling back to the fixed
  // slots.
  auto clearance = [](float r) { return r * r + 0.25f * r; };
  for (int round = 0; round < kPlaceTries; ++round)
    for (int i = 0; i < n; ++i) {
      const hmVector3 p = mCourt->GetRandomStartPosition(team);
      if (ClearOfTeam(*this, team, p, clearance)) return p;
    }
  return GetReturnFromEliminationPos(team);
}

// Checks only the kids of the team on that side, then every ball. After ten failed draws it
// returns a regular start place without testing it.
hmVector3 MGDodgeball::GetRandomBallPos(bool side) const {
  const int team = side ? 1 : 0;
  auto clearance = [](float) { return kBallClearanceSq; };
  for (int i = 0; i < kPlaceTries; ++i) {
    const hmVector3 p = mCourt->GetBallStartPositionRandom(side);
    if (!ClearOfTeam(*this, team, p, clearance)) continue;
    bool clear = true;
    for (int b = 0; b < mNumBalls && clear; ++b)
      if (mBalls[b] != nullptr && hmDistanceSquaredXZ(p, mBalls[b]->GetPos()) <= kBallClearanceSq) clear = false;
    if (clear) return p;
  }
  return mCourt->GetBallStartPosition(0, mNumBalls);
}

// Shares out balls greedily, separately for each team, so both teams may be sent to the same ball.
// A cost of -1 marks a pair that is not possible or is already settled.
void MGDodgeball::AssignLooseBalls() {
  for (int team = 0; team < kNumTeams; ++team) {
    float cost[kMaxTeamSize][kMaxBalls];
    for (int k = 0; k < kMaxTeamSize; ++k) {
      const DodgeballCharacter* kid = k < mTeamSize[team] ? mKids[team][k] : nullptr;
      const bool idle = kid != nullptr && kid->GetCharacter() != nullptr && !kid->IsEliminated() && !kid->HasBall();
      for (int b = 0; b < kMaxBalls; ++b) {
        const Dodgeball* ball = b < mNumBalls ? mBalls[b] : nullptr;
        cost[k][b] = -1.0f;
        if (!idle || ball == nullptr || ball->IsGrabbed() || ball->IsInFlight()) continue;
        if (mCourt == nullptr || !mCourt->IsBallReachable(&ball->GetPos(), team)) continue;
        float c = hmDistanceSquaredXZ(kid->GetPos(), ball->GetPos());
        // The bonus lets a steered kid claim a ball ahead of computer teammates. For computer kids
        // the penalty falls on balls other than their last one, so they don't waver between two at
        // nearly equal distance.
        if (kid->GetPlayerIndex() != -1)
          c -= kSteeredBonus;
        else if (mBallAssignment[team][k] != b)
          c += kReassignPenalty;
        // The floor keeps usable costs positive. A steered kid at squared distance 0.5 would come
        // to -0.5 and be taken for an impossible pair.
        cost[k][b] = c < kLowestCost ? kLowestCost : c;
      }
      // Cleared only after the row is filled, because the penalty above compares against the old
      // assignment.
      mBallAssignment[team][k] = -1;
    }
    // Each pass settles one kid, so the loop ends after at most kMaxTeamSize assignments.
    for (;;) {
      int bestK = -1, bestB = -1;
      for (int k = 0; k < kMaxTeamSize; ++k)
        for (int b = 0; b < kMaxBalls; ++b)
          if (cost[k][b] > 0.0f && (bestK < 0 || cost[k][b] < cost[bestK][bestB])) {
            bestK = k;
            bestB = b;
          }
      if (bestK < 0) break;
      mBallAssignment[team][bestK] = bestB;
      const float c = cost[bestK][bestB];
      for (int b = 0; b < kMaxBalls; ++b) cost[bestK][b] = -1.0f;
      // Only a close ball is reserved. If kids cost 0.5 and 0.8 to one ball, the first gets it and
      // the second must look elsewhere; at 2.0 and 3.0 both may be sent to it.
      if (c < kExclusiveCost)
        for (int k = 0; k < kMaxTeamSize; ++k) cost[k][bestB] = -1.0f;
    }
  }
}

// Reads the result of the last AssignLooseBalls. An unassigned kid holds -1, which GetBall turns
// into null.
Dodgeball* MGDodgeball::RequestLooseBall(const DodgeballCharacter* kid, int team) const {
  if (kid == nullptr || team < 0 || team >= kNumTeams) return nullptr;
  for (int k = 0; k < kMaxTeamSize; ++k)
    if (mKids[team][k] == kid) return GetBall(mBallAssignment[team][k]);
  return nullptr;
}

DodgeballCharacter* MGDodgeball::GetTargetedDodgeballCharacter(const DodgeballCharacter* thrower,
                                                               DodgeballTarget target) const {
  if (thrower == nullptr || mCourt == nullptr) return nullptr;
  struct Candidate {
    DodgeballCharacter* kid;
    float x, dz;
  };
  Candidate c[kMaxTeamSize];
  int n = 0;
  const int other = 1 - thrower->GetTeam();
  if (other < 0 || other >= kNumTeams) return nullptr;
  // Only the thrower's z matters; x is later taken from the court's own origin, not from the
  // thrower.
  const float tz = mCourt->ToCourt(thrower->GetPos()).z;
  for (int i = 0; i < GetTeamSize(other); ++i) {
    DodgeballCharacter* kid = mKids[other][i];
    if (kid == nullptr || kid->GetCharacter() == nullptr || !kid->IsOnCourt() || kid->IsEliminated()) continue;
    const hmVector3 p = mCourt->ToCourt(kid->GetPos());
    c[n++] = Candidate{kid, p.x, p.z - tz};
  }
  if (n == 0) return nullptr;
  if (n == 1) return c[0].kid;
  // Sorting by dz makes neighbours in the array neighbours across the court, which the left and
  // right searches below rely on.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && c[j].dz < c[j - 1].dz; --j) {
      const Candidate t = c[j];
      c[j] = c[j - 1];
      c[j - 1] = t;
    }
  // Among opponents within the band of the thrower's z, the one with the smallest |x| is aimed at.
  int aimed = -1;
  for (int i = 0; i < n; ++i)
    if (std::fabs(c[i].dz) < kTargetBand && (aimed < 0 || std::fabs(c[i].x) < std::fabs(c[aimed].x))) aimed = i;
  if (aimed < 0) {
    // Nobody is in the band, so the smallest |dz| is taken. Because the list is sorted, |dz| falls
    // and then rises, and the walk can stop at the first step that brings no gain.
    aimed = 0;
    while (aimed + 1 < n && std::fabs(c[aimed + 1].dz) < std::fabs(c[aimed].dz)) ++aimed;
  }
  // Left means lower z. Kids inside the band are skipped so that a side throw really goes to the
  // side. With dz -2.0, -0.3, 0.1, 1.5 and the second aimed at, left gives -2.0 and right passes
  // over 0.1 to 1.5. If that side has nobody, the aimed kid is returned.
  if (target == DODGEBALL_TARGET_LEFT) {
    for (int i = aimed - 1; i >= 0; --i)
      if (std::fabs(c[i].dz) > kTargetBand) return c[i].kid;
  } else if (target == DODGEBALL_TARGET_RIGHT) {
    for (int i = aimed + 1; i < n; ++i)
      if (std::fabs(c[i].dz) > kTargetBand) return c[i].kid;
  }
  return c[aimed].kid;
}
