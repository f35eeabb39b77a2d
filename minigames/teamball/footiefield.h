// The footie field: its physics (the floor, a goal trigger in each net, the
// net across the middle) and every question of where things are. Field
// space has x along the field (the middle net at x = 0), z across it and y
// up; team 0 plays in the half x < 0 and attacks the goal at x > 0. Places
// are worked out for team 0 and turned for team 1 by a half turn about the
// centre, then taken into the world through the field matrix.
#pragma once

#include "engine/physics/physicslisteners.h"
#include "foundation/math/hmtagpoint.h"
#include "foundation/math/mat4math.h"
#include "minigames/teamball/footietypes.h"

class FootieBall;
class PhysicsManager;
class PhysicsPhantom;

// The trigger behind a goal net: a ball that enters it scores for the net's team.
class FootieNetListener : public PhysicsPhantomListener {
 public:
  explicit FootieNetListener(int team) : mTeam(team) {}
  ~FootieNetListener() override = default;
  void OverlapAddedCallback(const PhysicsUserData* other) override;
  static FootieBall* GetFootieBallFromUserData(const PhysicsUserData* other);
  int GetTeam() const { return mTeam; }

 private:
  int mTeam;
};

class FootieField {
 public:
  static constexpr const char* kFootieFieldFilename = "footie_field00";
  static constexpr const char* kFootieGoalNetFilename = "footie_net";
  static constexpr const char* kFootieMiddleNetFilename = "footie_middle";
  static constexpr unsigned int kFieldFilterInfo = 1;
  static constexpr unsigned int kGoalNetFilterInfo = 21;  // meets only the ball
  static constexpr unsigned int kMiddleNetFilterInfo = 7;  // the layer a live ball passes through
  static constexpr float kMinX = -3.8f, kMaxX = -0.1f, kHalfWidth = 2.4f, kMinSideZ = 0.6f;
  static constexpr float kKeeperX = -3.68f;

  FootieField();
  virtual ~FootieField();
  FootieField(const FootieField&) = delete;
  FootieField& operator=(const FootieField&) = delete;

  // Loads the physics into the world's manager, when it has a world.
  void Initialize(const hmMatrix4* field, PhysicsManager* physics);
  void UnInitialize();
  void Update(int) {}
  void Draw() {}
  bool IsInitialized() const { return mInitialized; }

  hmVector3 GetStartPosition(FootieRole role, int team) const;
  float GetStartDirection(FootieRole role, int team) const { return GetCharacterDirection(role, team); }
  hmVector3 GetServePosition(FootieRole role, bool isServer, int team) const;
  hmVector3 GetStandbyPosition(FootieRole role, const hmVector3* ball, int team) const;
  float GetCharacterDirection(FootieRole role, int team) const;
  hmVector3 GetServeTarget(FootieRole role, int team) const;
  hmVector3 GetJuggleTarget(FootieRole role, int touches, FootieTiming timing, int team) const;
  hmVector3 GetJumpJuggleTarget(FootieRole role, const hmVector3* toucher, const hmVector3* nextHitter,
                                FootieTiming timing, int team) const;
  hmVector3 GetQuickPassTarget(FootieRole role, const hmVector3* toucher, const hmVector3* nextHitter,
                               FootieTiming timing, int team) const {
    return GetJumpJuggleTarget(role, toucher, nextHitter, timing, team);
  }
  hmVector3 GetGiveAwayTarget(FootieRole role, FootieTiming timing, int team) const;
  hmVector3 GetDiveSaveTarget(FootieRole role, int team) const;
  hmVector3 GetBlockTarget(FootieRole role, int team) const;
  hmVector3 GetShotTarget(FootieShotTarget target, int team) const;
  hmVector3 GetPositionWithinBoundaries(const hmVector3* pos, int team) const;
  hmTagPoint GetCelebrationTagPoint(int kind, bool primary, int team) const;
  float GetDistanceToSavePosition(const hmVector3* pos, int team) const;

  bool IsBallInSavePosition(const hmVector3* ball, const hmVector3* keeper, int team) const;
  bool IsBallInBlockPosition(const hmVector3* ball, const hmVector3* player, int team) const;
  bool IsBallInBlockShotPosition(const hmVector3* ball, const hmVector3* player, int team) const;
  bool IsBallBehindDefender(const hmVector3* ball, const hmVector3* player, int team) const;
  bool IsCharacterLeftmost(const hmVector3* a, const hmVector3* b, int team) const;
  bool IsCharacterFurthestBack(const hmVector3* a, const hmVector3* b, int team) const;
  bool IsCharacterInSavePosition(const hmVector3* pos, int team) const;
  bool IsBallInTeamsCourt(const hmVector3* ball, int team) const;

  static hmVector3 CalculateJuggleTimingOffset(FootieTiming timing);
  static hmVector3 CalculateRandomOffset(float radius);

  // Field space to the world and back; Normalised turns a field point of team
  // 1 into team 0's terms (and back: the turn is its own inverse).
  hmVector3 ToWorld(const hmVector3& local) const;
  hmVector3 ToLocal(const hmVector3& world) const;
  static hmVector3 Normalised(const hmVector3& local, int team);
  const hmMatrix4& GetMatrix() const { return mField; }
  const hmMatrix4& GetInverse() const { return mInverse; }
  PhysicsPhantom* GetGoalPhantom(int net) const { return net == 0 || net == 1 ? mGoalPhantoms[net] : nullptr; }
  FootieNetListener* GetNetListener(int net) const { return net == 0 || net == 1 ? mNetListeners[net] : nullptr; }

 private:
  // A team-0 field point of the team turned into the world.
  hmVector3 TeamPoint(const hmVector3& local, int team) const { return ToWorld(Normalised(local, team)); }
  // A landing target: the base plus the offset, clamped into the receiving
  // half, on the side of the receiving role.
  hmVector3 LandingTarget(FootieRole role, float x, float z, const hmVector3& offset, float y, int team) const;
  // The differences ball - player in team 0's terms.
  void Differences(const hmVector3* ball, const hmVector3* player, int team, float* dx, float* dz) const;

  bool mInitialized = false;
  int mFieldSystem = -1;
  int mGoalNetSystem = -1;
  int mMiddleNetSystem = -1;
  hmMatrix4 mField;
  hmMatrix4 mInverse;
  PhysicsPhantom* mGoalPhantoms[2] = {nullptr, nullptr};
  FootieNetListener* mNetListeners[2] = {nullptr, nullptr};
  PhysicsManager* mPhysics = nullptr;
};
