/*
 * Builds and tears down the footie field's physics and works out where players stand, where a
 * touch sends the ball and whether the ball is within reach. Most queries bring world positions in
 * through ToLocal, turn them with Normalised, decide in team 0's terms and return places through
 * TeamPoint. They rely on mField and mInverse, which Initialize sets together so that the two
 * directions agree, and they work without physics. Goals come from the physics side: a ball
 * overlapping a goal phantom reaches the listener, which passes it and the net's team to the
 * ball's minigame.
 */
#include "minigames/teamball/footiefield.h"

#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/matrix44.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/mgfootie.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTargetHeight = 0.25f;
constexpr float kNetX = 5.1f, kNetY = 1.0f;

// Team-0 celebration spots per kind: length and width shares of 4 m and 3 m,
// and the point each celebrant looks at.
constexpr float kFootieFieldPrimaryCelebrationLengthPercentage[6] = {-0.9f, -0.5f, -0.6f, -0.7f, -0.5f, -0.5f};
constexpr float kFootieFieldPrimaryCelebrationWidthPercentage[6] = {0.6f, 0.2f, 0.2f, 0.4f, 0.5f, 0.5f};
constexpr float kFootieFieldSecondaryCelebrationLengthPercentage[6] = {-0.6f, -0.5f, -0.55f, -0.5f, -0.5f, -0.5f};
constexpr float kFootieFieldSecondaryCelebrationWidthPercentage[6] = {-0.3f, 0.2f, 0.2f, -0.3f, -0.3f, -0.3f};
constexpr float kFootieFieldPrimaryCelebrationTargetX[6] = {2, -1.5f, 2, 2, 2, 2};
constexpr float kFootieFieldPrimaryCelebrationTargetZ[6] = {3, 5, 5, 5, 5, 5};
constexpr float kFootieFieldSecondaryCelebrationTargetX[6] = {2, -1.5f, -1.5f, 2, 2, 2};
constexpr float kFootieFieldSecondaryCelebrationTargetZ[6] = {5, -5, 5, 5, 5, 5};

}  // namespace

FootieBall* FootieNetListener::GetFootieBallFromUserData(const PhysicsUserData* other) {
  // The type tag is tested first because the static_cast on mOwner does no check of its own; a
  // null pointer or a different kind of body gives nullptr.
  return other != nullptr && other->mType == PhysicsUserData::TYPE_FOOTIE_BALL ? static_cast<FootieBall*>(other->mOwner)
                                                                                 : nullptr;
}

void FootieNetListener::OverlapAddedCallback(const PhysicsUserData* other) {
  FootieBall* ball = GetFootieBallFromUserData(other);
  if (ball == nullptr || ball->GetMinigame() == nullptr) return;
  ball->GetMinigame()->ProcessGoal(ball, mTeam);
}

FootieField::FootieField() {
  hmSetIdentity(mField);
  hmSetIdentity(mInverse);
}

FootieField::~FootieField() { UnInitialize(); }

// Calling this again first unloads the previous physics. A null field keeps the matrix already
// held, which is identity until one is given. Without a usable manager the field still counts as
// initialized and just has no physics systems. The matrix must be a rotation and a translation
// without scale, or the inverse would not undo it.
void FootieField::Initialize(const hmMatrix4* field, PhysicsManager* physics) {
  UnInitialize();
  if (field != nullptr) mField = *field;
  Vorn::Math::Matrix44InverseRotTrans(mField, mInverse);
  mPhysics = physics != nullptr && physics->IsInitialized() ? physics : nullptr;
  if (mPhysics != nullptr) {
    mFieldSystem = mPhysics->LoadPhysics(kFootieFieldFilename, &mField, kFieldFilterInfo, true);
    mGoalNetSystem = mPhysics->LoadPhysics(kFootieGoalNetFilename, nullptr, kGoalNetFilterInfo, false);
    for (int net = 0; net < 2; ++net) {
      if (mGoalNetSystem < 0) break;
      hmMatrix4 local, at;
      hmMatrix4FromTranslation(hmVector3(net == 0 ? kNetX : -kNetX, kNetY, 0.0f), local);
      // Points multiply from the left, so the net's offset is applied first and the field's
      // placement second. In the other order the 5.1 would be measured along the world's x axis
      // instead of the field's.
      hmMult(local, mField, at);
      mNetListeners[net] =
          new ("Minigame::FootieNetListener", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) FootieNetListener(net);
      mGoalPhantoms[net] = mPhysics->GeneratePhantomFromPhysicsSystem(mGoalNetSystem, mNetListeners[net], kGoalNetFilterInfo, 0);
      if (mGoalPhantoms[net] == nullptr) continue;
      mGoalPhantoms[net]->SetMat(at);
      mPhysics->AddPhysicsPhantomToWorld(mGoalPhantoms[net]);
    }
    mMiddleNetSystem = mPhysics->LoadPhysics(kFootieMiddleNetFilename, &mField, kMiddleNetFilterInfo, true);
  }
  mInitialized = true;
}

// Each phantom leaves the world before it is destroyed, and both go before the system they were
// generated from. The manager given to Initialize must still exist here, also when the call comes
// from the destructor.
void FootieField::UnInitialize() {
  if (!mInitialized) return;
  if (mPhysics != nullptr) {
    if (mFieldSystem >= 0) mPhysics->UnloadPhysics(mFieldSystem, true);
    for (int net = 0; net < 2; ++net) {
      if (mGoalPhantoms[net] != nullptr) {
        mPhysics->RemovePhysicsPhantomFromWorld(mGoalPhantoms[net]);
        mPhysics->DestroyPhysicsPhantom(mGoalPhantoms[net]);
      }
    }
    if (mGoalNetSystem >= 0) mPhysics->UnloadPhysics(mGoalNetSystem, false);
    if (mMiddleNetSystem >= 0) mPhysics->UnloadPhysics(mMiddleNetSystem, true);
  }
  for (int net = 0; net < 2; ++net) {
    // The phantom held a reference on the listener; the field's own goes here.
    if (mNetListeners[net] != nullptr) mNetListeners[net]->removeReference();
    mNetListeners[net] = nullptr;
    mGoalPhantoms[net] = nullptr;
  }
  mFieldSystem = mGoalNetSystem = mMiddleNetSystem = -1;
  mPhysics = nullptr;
  mInitialized = false;
}

hmVector3 FootieField::ToWorld(const hmVector3& local) const {
  hmVector3 out;
  hmMult(local, mField, out);
  return out;
}

hmVector3 FootieField::ToLocal(const hmVector3& world) const {
  hmVector3 out;
  hmMult(world, mInverse, out);
  return out;
}

// A half turn flips x and z together, so left and right stay as the team itself sees them: (-2.4,
// 0, 1.65) becomes (2.4, 0, -1.65) for team 1.
hmVector3 FootieField::Normalised(const hmVector3& local, int team) {
  return team == 1 ? hmVector3(-local.x, local.y, -local.z) : local;
}

hmVector3 FootieField::GetStartPosition(FootieRole role, int team) const {
  switch (role) {
    case FOOTIE_ROLE_OFFENSE_LEFT: return TeamPoint(hmVector3(-2.4f, 0.0f, -1.65f), team);
    case FOOTIE_ROLE_OFFENSE_RIGHT: return TeamPoint(hmVector3(-2.4f, 0.0f, 1.65f), team);
    case FOOTIE_ROLE_BLOCKER: return TeamPoint(hmVector3(-0.6f, 0.0f, 0.0f), team);
    case FOOTIE_ROLE_KEEPER: return TeamPoint(hmVector3(kKeeperX, 0.0f, 0.0f), team);
    default: return TeamPoint(hmVector3(0.0f, 0.0f, 0.0f), team);
  }
}

hmVector3 FootieField::GetServePosition(FootieRole role, bool isServer, int team) const {
  // The attackers' places stand as they are (the left one on the left, the
  // right one on the right); the defenders, who never serve, mirror across.
  const float x = isServer ? -2.4f : -2.0f;
  float z = -1.65f;
  if (role != FOOTIE_ROLE_OFFENSE_LEFT) z = 1.65f;
  return TeamPoint(hmVector3(x, 0.0f, z), team);
}

// A null ball is taken to lie at the centre. Attackers trail the ball by 1.4: with the ball at x =
// 1.0 they wait at -0.4, while a ball at 2.0 would give 0.6, which the clamp pulls back to -0.1 in
// their own half.
hmVector3 FootieField::GetStandbyPosition(FootieRole role, const hmVector3* ball, int team) const {
  const hmVector3 b = Normalised(ToLocal(ball != nullptr ? *ball : ToWorld(hmVector3(0, 0, 0))), team);
  hmVector3 p(0.0f, 0.0f, 0.0f);
  switch (role) {
    case FOOTIE_ROLE_OFFENSE_LEFT: p = hmVector3(b.x - 1.4f, 0.0f, -0.6f); break;
    case FOOTIE_ROLE_OFFENSE_RIGHT: p = hmVector3(b.x - 1.4f, 0.0f, 0.6f); break;
    case FOOTIE_ROLE_BLOCKER: {
      // The share is 3.4 / (b.x + 4), which finds the point at x = -0.6 on the line from (-4, 0)
      // to the ball; the 1.5 then exaggerates the sideways move. A ball at (1.0, 1.0) gives 0.68
      // and z = 1.02. The zero test prevents a division by zero at b.x = -4.
      const float d = b.x + 4.0f;
      const float share = d != 0.0f ? 1.0f - (b.x + 0.6f) / d : 1.0f;
      p = hmVector3(-0.6f, 0.0f, 1.5f * b.z * share);
      break;
    }
    case FOOTIE_ROLE_KEEPER: p = hmVector3(kKeeperX, 0.0f, 0.0f); break;
    default: break;
  }
  p.x = hmfClamp(p.x, kMinX, kMaxX);
  p.z = hmfClamp(p.z, -kHalfWidth, kHalfWidth);
  p.y = 0.0f;
  return TeamPoint(p, team);
}

float FootieField::GetCharacterDirection(FootieRole role, int team) const {
  hmVector3 d(1.0f, 0.0f, 0.0f);
  if (role == FOOTIE_ROLE_OFFENSE_LEFT) d = hmVector3(0.7f, 0.0f, 0.7f);
  if (role == FOOTIE_ROLE_OFFENSE_RIGHT) d = hmVector3(0.7f, 0.0f, -0.7f);
  d = Normalised(d, team);
  // Subtracting the transformed origin cancels the field's translation and leaves a pure direction
  // for hmAngle.
  const hmVector3 w = ToWorld(d) - ToWorld(hmVector3(0.0f, 0.0f, 0.0f));
  return hmAngle(w).GetValue();
}

hmVector3 FootieField::LandingTarget(FootieRole role, float x, float z, const hmVector3& offset, float y,
                                     int team) const {
  // Clamping happens on the left side, z from -2.4 to -0.6, and roles other than the left attacker
  // are mirrored afterwards, so one range serves both sides. A base of -1.65 with an offset of 0.2
  // lands at -1.45, or at 1.45 when mirrored.
  hmVector3 p(hmfClamp(x + offset.x, kMinX, kMaxX), y, hmfClamp(z + offset.z, -kHalfWidth, -kMinSideZ));
  if (role != FOOTIE_ROLE_OFFENSE_LEFT) p.z = -p.z;
  return TeamPoint(p, team);
}

hmVector3 FootieField::GetServeTarget(FootieRole role, int team) const {
  return LandingTarget(role, -1.2f, -1.65f, CalculateRandomOffset(hmfRandRange(0.0f, 0.25f)), kTargetHeight, team);
}

hmVector3 FootieField::GetDiveSaveTarget(FootieRole role, int team) const {
  return LandingTarget(role, -1.2f, -1.65f, CalculateRandomOffset(hmfRandRange(0.0f, 0.25f)), kTargetHeight, team);
}

hmVector3 FootieField::GetJuggleTarget(FootieRole role, int touches, FootieTiming timing, int team) const {
  const float x = touches == 1 ? -1.6f : touches == 2 ? -1.2f : -0.8f;
  return LandingTarget(role, x, -1.65f, CalculateJuggleTimingOffset(timing), kTargetHeight, team);
}

hmVector3 FootieField::GetGiveAwayTarget(FootieRole role, FootieTiming timing, int team) const {
  return LandingTarget(role, -2.4f, -1.5f, CalculateJuggleTimingOffset(timing), kTargetHeight, team);
}

hmVector3 FootieField::GetBlockTarget(FootieRole role, int team) const {
  return LandingTarget(role, -2.8f, -1.65f, CalculateRandomOffset(hmfRandRange(0.0f, 0.25f)), 0.0f, team);
}

hmVector3 FootieField::GetJumpJuggleTarget(FootieRole role, const hmVector3* toucher, const hmVector3* nextHitter,
                                           FootieTiming, int team) const {
  const hmVector3 a = Normalised(ToLocal(*toucher), team);
  const hmVector3 b = Normalised(ToLocal(*nextHitter), team);
  // Carries the line from the toucher through the next hitter on by the same distance: z of 1.0
  // and -0.5 give -2.0. For the other roles the sign is flipped before the clamp and flipped back
  // after it.
  float z = 2.0f * b.z - a.z;
  if (role != FOOTIE_ROLE_OFFENSE_LEFT) z = -z;
  hmVector3 p(hmfClamp(a.x + 0.5f, kMinX, kMaxX), kTargetHeight, hmfClamp(z, -kHalfWidth, -kMinSideZ));
  if (role != FOOTIE_ROLE_OFFENSE_LEFT) p.z = -p.z;
  return TeamPoint(p, team);
}

hmVector3 FootieField::GetShotTarget(FootieShotTarget target, int team) const {
  switch (target) {
    case FOOTIE_TARGET_LEFT: return TeamPoint(hmVector3(4.25f, 0.7f, -0.6f), team);
    case FOOTIE_TARGET_RIGHT: return TeamPoint(hmVector3(4.25f, 0.7f, 0.6f), team);
    case FOOTIE_TARGET_LEFT_CROSSBAR: return TeamPoint(hmVector3(4.5f, 1.3f, -0.8f), team);
    case FOOTIE_TARGET_RIGHT_CROSSBAR: return TeamPoint(hmVector3(4.5f, 1.3f, 0.8f), team);
    default: return TeamPoint(hmVector3(0.0f, 0.0f, 0.0f), team);
  }
}

hmVector3 FootieField::GetPositionWithinBoundaries(const hmVector3* pos, int team) const {
  hmVector3 p = ToLocal(*pos);
  // Keeps a player at least 1.0 from the middle net on the team's own side; the sidelines and the
  // far end are not limited here.
  if (team == 0 && p.x > -1.0f) p.x = -1.0f;
  if (team == 1 && p.x < 1.0f) p.x = 1.0f;
  return ToWorld(p);
}

hmTagPoint FootieField::GetCelebrationTagPoint(int kind, bool primary, int team) const {
  const int k = kind >= 0 && kind < FOOTIE_NUM_CELEBRATIONS ? kind : FOOTIE_CELEBRATION_OWN;
  hmVector3 pos, look;
  if (primary) {
    pos = hmVector3(4.0f * kFootieFieldPrimaryCelebrationLengthPercentage[k], 0.0f,
                    3.0f * kFootieFieldPrimaryCelebrationWidthPercentage[k]);
    look = hmVector3(kFootieFieldPrimaryCelebrationTargetX[k], 0.0f, kFootieFieldPrimaryCelebrationTargetZ[k]);
  } else {
    pos = hmVector3(4.0f * kFootieFieldSecondaryCelebrationLengthPercentage[k], 0.0f,
                    3.0f * kFootieFieldSecondaryCelebrationWidthPercentage[k]);
    look = hmVector3(kFootieFieldSecondaryCelebrationTargetX[k], 0.0f, kFootieFieldSecondaryCelebrationTargetZ[k]);
  }
  // Team 1 celebrates at its own end on the same side of the field.
  if (team == 1) {
    pos.x = -pos.x;
    look.x = -look.x;
  }
  const hmVector3 p = ToWorld(pos);
  const hmVector3 d = ToWorld(look) - p;
  // The heading is raised to zero or more. For kind 0, primary, team 0, the celebrant stands at
  // (-3.6, 0, 1.8) and looks toward (2, 0, 3), both in field space.
  float heading = hmAngle(d).GetValue();
  while (heading < 0.0f) heading += 2.0f * kPi;
  hmTagPoint tag;
  tag.SetPos(&p);
  tag.SetHeading(heading);
  return tag;
}

float FootieField::GetDistanceToSavePosition(const hmVector3* pos, int team) const {
  const float x = Normalised(ToLocal(*pos), team).x;
  // Equals the distance of x from -3.18, a point 0.5 in front of the keeper's place, so a player
  // standing at kKeeperX gets 0.5 and not zero.
  return hmfAbs(-kKeeperX + x - 0.5f);
}

void FootieField::Differences(const hmVector3* ball, const hmVector3* player, int team, float* dx, float* dz) const {
  const hmVector3 b = ToLocal(*ball), p = ToLocal(*player);
  *dx = b.x - p.x;
  *dz = b.z - p.z;
  if (team == 1) {
    *dx = -*dx;
    *dz = -*dz;
  }
}

bool FootieField::IsBallInSavePosition(const hmVector3* ball, const hmVector3* keeper, int team) const {
  float dx, dz;
  Differences(ball, keeper, team, &dx, &dz);
  return dx > 0.0f && dx < 0.5f && hmfAbs(dz) < 0.7f;
}

bool FootieField::IsBallInBlockPosition(const hmVector3* ball, const hmVector3* player, int team) const {
  float dx, dz;
  Differences(ball, player, team, &dx, &dz);
  return dx > 0.0f && dx < 0.3f && hmfAbs(dz) < 0.6f;
}

bool FootieField::IsBallInBlockShotPosition(const hmVector3* ball, const hmVector3* player, int team) const {
  float dx, dz;
  Differences(ball, player, team, &dx, &dz);
  // Unlike the save and block tests, this takes the absolute dx, so a ball slightly behind the
  // player still counts.
  return hmfAbs(dx) < 0.5f && hmfAbs(dz) < 0.7f;
}

bool FootieField::IsBallBehindDefender(const hmVector3* ball, const hmVector3* player, int team) const {
  float dx, dz;
  Differences(ball, player, team, &dx, &dz);
  return dx < -0.25f;
}

bool FootieField::IsCharacterLeftmost(const hmVector3* a, const hmVector3* b, int team) const {
  const float az = ToLocal(*a).z, bz = ToLocal(*b).z;
  return team == 0 ? az < bz : az > bz;
}

bool FootieField::IsCharacterFurthestBack(const hmVector3* a, const hmVector3* b, int team) const {
  const float ax = ToLocal(*a).x, bx = ToLocal(*b).x;
  return team == 0 ? ax < bx : ax > bx;
}

bool FootieField::IsCharacterInSavePosition(const hmVector3* pos, int team) const {
  return Normalised(ToLocal(*pos), team).x < -2.18f;
}

bool FootieField::IsBallInTeamsCourt(const hmVector3* ball, int team) const {
  const float x = ToLocal(*ball).x;
  // A ball exactly on x = 0 is in neither team's court, since both comparisons are strict.
  return team == 0 ? x < 0.0f : x > 0.0f;
}

hmVector3 FootieField::CalculateRandomOffset(float radius) {
  // The offset has exactly the length asked for, in a direction of whole degrees; callers that
  // want scatter draw the radius first.
  const float a = hmDegToRad(static_cast<float>(hmRandRange(1, 360)));
  return hmVector3(radius * hmSin(a), 0.0f, radius * hmCos(a));
}

hmVector3 FootieField::CalculateJuggleTimingOffset(FootieTiming timing) {
  switch (timing) {
    case FOOTIE_TIMING_BAD: return CalculateRandomOffset(hmfRandRange(0.1f, 0.25f));
    case FOOTIE_TIMING_GOOD:
    case FOOTIE_TIMING_PERFECT: return CalculateRandomOffset(hmfRandRange(0.0f, 0.1f));
    // A miss or no timing gets the full 0.25 radius, a bad touch 0.1 to 0.25, and good and perfect
    // touches share 0 to 0.1.
    default: return CalculateRandomOffset(0.25f);
  }
}
