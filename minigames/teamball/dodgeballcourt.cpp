/*
 * Places players and balls on the court and tests where they are. Most queries work in court space
 * and convert through mMatrix or mInverse, so those two must stay a matching pair. Initialize sets
 * both and loads the collision data; UnInitialize unloads that data but leaves the matrices alone.
 * Team 0 plays on negative x and team 1 on positive x, hence the mirrored formulas.
 */
#include "minigames/teamball/dodgeballcourt.h"

#include "engine/physics/physicsmanager.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"

namespace {

// z of place p of n + 1 equal gaps along the court.
float Spread(int p, int n) { return -DodgeballCourt::kHalfWidth + 2.0f * DodgeballCourt::kHalfWidth * p / (n + 1); }

}  // namespace

DodgeballCourt::DodgeballCourt() {
  hmSetIdentity(mMatrix);
  hmSetIdentity(mInverse);
}

DodgeballCourt::~DodgeballCourt() { UnInitialize(); }

// A repeated call unloads the earlier collision first, so its handles are not lost. The physics
// pointer is used again by UnInitialize, which the destructor also runs, so the physics must still
// exist then.
void DodgeballCourt::Initialize(const hmMatrix4* court, PhysicsManager* physics) {
  if (mInitialized) UnInitialize();
  // A null court keeps the matrix already held: identity at first, later the one from the previous
  // call.
  if (court != nullptr) mMatrix = *court;
  Vorn::Math::Matrix44InverseRotTrans(mMatrix, mInverse);
  mPhysics = physics;
  if (mPhysics != nullptr) {
    mCourtHandle = mPhysics->LoadPhysics(kDodgeballCourtFilename, &mMatrix, kCourtFilterInfo, true);
    mCenterHandle = mPhysics->LoadPhysics(kDodgeballCourtCenterWallFilename, &mMatrix, kCenterFilterInfo, true);
  }
  // The bias is switched off here, so SetBallPositioningBias has to come after Initialize.
  mBias = false;
  mBiasUpper = false;
  mInitialized = true;
}

void DodgeballCourt::UnInitialize() {
  if (mPhysics != nullptr) {
    if (mCourtHandle >= 0) mPhysics->UnloadPhysics(mCourtHandle, true);
    if (mCenterHandle >= 0) mPhysics->UnloadPhysics(mCenterHandle, true);
  }
  mPhysics = nullptr;
  // Back to -1, the mark for nothing loaded, so that a repeated call does not unload the same
  // handles twice.
  mCourtHandle = -1;
  mCenterHandle = -1;
  mInitialized = false;
}

hmVector3 DodgeballCourt::ToWorld(const hmVector3& court) const {
  hmVector3 out;
  hmMult(court, mMatrix, out);
  return out;
}

hmVector3 DodgeballCourt::ToCourt(const hmVector3& world) const {
  hmVector3 out;
  hmMult(world, mInverse, out);
  return out;
}

// Applies the rotation rows for x and z without the translation, because a direction has no place;
// y is forced to 0.
hmVector3 DodgeballCourt::TurnToWorld(float x, float z) const {
  return hmVector3(x * mMatrix(0, 0) + z * mMatrix(2, 0), 0.0f, x * mMatrix(0, 2) + z * mMatrix(2, 2));
}

float DodgeballCourt::WorldAngle(float x, float z) const {
  const hmVector3 d = TurnToWorld(x, z);
  return hmAngle(d).GetValue();
}

// Fills the line from the middle outwards, alternating sides, with the teams mirrored. For three
// players team 0 gets places 2, 3, 1 and team 1 gets 2, 1, 3, where place 2 of 3 is z = 0.
hmVector3 DodgeballCourt::GetStartPosition(int index, int team, int teamSize) const {
  const int n = teamSize > 0 ? teamSize : 1;
  const int h = (n + 1) / 2;
  const int j = (index + 1) / 2;
  const bool even = index % 2 == 0;
  int p = (team == 0) == even ? h - j : h + j;
  // An even team has no middle place. With four players team 1 would get 2, 1, 3, 0, and place 0
  // lies on the side line; the shift makes it 3, 2, 4, 1.
  if (team == 1 && n % 2 == 0) ++p;
  return ToWorld(hmVector3(team == 0 ? -kStartX : kStartX, 0.0f, Spread(p, n)));
}

hmVector3 DodgeballCourt::GetRandomStartPosition(int team) const {
  float x = hmfRandRange(0.4f, 3.6f);
  if (team == 0) x = -x;
  const float z = -kHalfWidth + hmfRandRange(0.4f, 6.6f);
  return ToWorld(hmVector3(x, 0.0f, z));
}

float DodgeballCourt::GetStartDirection(int, int team, int) const { return WorldAngle(team == 0 ? 1.0f : -1.0f, 0.0f); }

// Works outwards from the middle like the players: four balls take places 2, 3, 1, 4.
hmVector3 DodgeballCourt::GetBallStartPosition(int index, int ballCount) const {
  const int n = ballCount > 0 ? ballCount : 1;
  const int p = index % 2 != 0 ? (n + 1) / 2 + (index + 1) / 2 : (n + 1) / 2 - index / 2;
  const float x = mBias ? (mBiasUpper ? 1.0f : -1.0f) : 0.0f;
  return ToWorld(hmVector3(x, Dodgeball::kRadius, Spread(p, n)));
}

hmVector3 DodgeballCourt::GetBallStartPositionRandom(bool upper) const {
  float x = hmfRandRange(0.5f, 3.0f);
  if (!upper) x = -x;
  const float z = -kHalfWidth + hmfRandRange(0.5f, 7.0f);
  return ToWorld(hmVector3(x, 0.0f, z));
}

hmVector3 DodgeballCourt::GetEliminatedPosition(int queueIndex, int team) const {
  // The queue runs from the centre line towards the team's own back line: x is 1.0, 2.1, 3.2 for
  // indices 0, 1, 2.
  const float x = 1.0f + 1.1f * queueIndex;
  return ToWorld(hmVector3(team == 0 ? -x : x, 0.0f, kEliminatedZ));
}

float DodgeballCourt::GetEliminatedDirection(int, int) const { return WorldAngle(0.0f, 1.0f); }

bool DodgeballCourt::IsBallReachable(const hmVector3* position, int team) const {
  if (position == nullptr) return false;
  // A ball may lie this far over the centre line and still be reached; the back and side lines are
  // not tested.
  const float r = hmfMax(0.0f, Dodgeball::kRadius - 0.05f);
  const float x = ToCourt(*position).x;
  return team == 0 ? x < r : x > -r;
}

bool DodgeballCourt::IsPointInBounds(const hmVector3* position) const {
  if (position == nullptr) return false;
  const hmVector3 c = ToCourt(*position);
  return c.x >= -kHalfLength && c.x <= kHalfLength && c.z >= -kHalfWidth && c.z <= kHalfWidth;
}

// Compares x alone. The ball has missed once it is beyond the target, towards the target's back
// line, by more than personal space plus ball radius.
bool DodgeballCourt::HasDodgeballMissedTarget(const Dodgeball* ball, const DodgeballCharacter* target) const {
  if (ball == nullptr || target == nullptr) return false;
  const float b = Dodgeball::kRadius;
  const float s = target->GetPersonalSpace();
  const float bx = ToCourt(ball->GetPos()).x;
  const float tx = ToCourt(target->GetPos()).x;
  return target->GetTeam() == 0 ? bx < tx - s - b : bx > tx + s + b;
}

bool DodgeballCourt::BallIsOnUpperCourtHalf(const hmVector3* position) const {
  return position != nullptr && ToCourt(*position).x >= 0.0f;
}

// Negative once the point is past the wall. For team 1 at x = 4, the back wall is 0.82 away and
// the centre 4.
float DodgeballCourt::GetDistanceFromWall(const hmVector3* position, int team, DodgeballCourtWall wall) const {
  if (position == nullptr) return 0.0f;
  const hmVector3 c = ToCourt(*position);
  switch (wall) {
    case DODGEBALL_WALL_BACK: return team == 1 ? kHalfLength - c.x : kHalfLength + c.x;
    case DODGEBALL_WALL_SIDE_NEAR: return kHalfWidth + c.z;
    case DODGEBALL_WALL_SIDE_FAR: return kHalfWidth - c.z;
    case DODGEBALL_WALL_CENTER: return team == 1 ? c.x : -c.x;
  }
  return 0.0f;
}

hmVector3 DodgeballCourt::GetWallRepulsionDirection(int team, DodgeballCourtWall wall) const {
  const float away = team == 0 ? 1.0f : -1.0f;  // from the back line into the court
  switch (wall) {
    case DODGEBALL_WALL_BACK: return TurnToWorld(away, 0.0f);
    case DODGEBALL_WALL_SIDE_NEAR: return TurnToWorld(0.0f, 1.0f);
    case DODGEBALL_WALL_SIDE_FAR: return TurnToWorld(0.0f, -1.0f);
    case DODGEBALL_WALL_CENTER: return TurnToWorld(-away, 0.0f);
  }
  return hmVector3(0.0f, 0.0f, 0.0f);
}

hmVector3 DodgeballCourt::GetWallRepulsionVector(const hmVector3* position, int team, DodgeballCourtWall wall) const {
  hmVector3 out;
  hmScale(GetWallRepulsionDirection(team, wall), GetDistanceFromWall(position, team, wall), out);
  return out;
}
