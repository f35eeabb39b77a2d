// One passage of the walkable world from a source area to a target area,
// bound to an "area_transition" record; a passage with a gate also has a
// "gates" record with the stickers that open it, its two doors (placeables
// with collision bodies) and two camera sequences: the gate opening (the
// doors swing open) and the introduction of the area reached.
#pragma once

#include <string>

#include "core/enums.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "foundation/math/mat4math.h"

class AreaManager;
class Placeable;
class PhysicsRigidBody;

class BriskoGate {
 public:
  // 25 degrees a second, so a quarter turn takes 3.6 s.
  static constexpr float kDoorSwingRate = 0.436332f;
  static constexpr float kHalfPi = 1.57079632679489661923f;
  static constexpr int kFadeMs = 700;
  static constexpr int kParticleDelayMs = 300;
  static constexpr int kParticleLifeMs = 5000;
  static constexpr int kGateOpenSound = 19;

  BriskoGate() = default;
  ~BriskoGate();
  BriskoGate(const BriskoGate&) = delete;
  BriskoGate& operator=(const BriskoGate&) = delete;

  void SetKey(unsigned long long key);

  Enums::AreaType GetSourceArea() const { return mSourceArea; }
  Enums::AreaType GetTargetArea() const;
  hmVector3 GetTargetPosition() const;
  int GetTargetDirection() const;  // degrees
  hmVector3 GetStickerKidEnterPosition() const;
  hmVector3 GetStickerKidConversationPosition() const;
  hmVector3 GetStickerKidExitPosition() const;

  // Whether the player passes through now; at a locked gate it shows the
  // press-A prompt, and the locked-gate pop-up when A is pressed.
  bool CheckForAreaTransition();
  bool CheckForNewGateUnlock(int stickers) const;
  void LockGate();
  void UnlockGate();

  void StartGateNIS(AreaManager* areaManager, Enums::AreaType area);
  // ms of this update; true once the sequence is over.
  bool RunGateNIS(int ms);
  void FinishGateNIS();

  void StartAreaNIS();
  bool RunAreaNIS(int ms);
  void FinishAreaNIS();

  bool IsUnlocked() const { return mUnlocked; }
  bool IsUnlockable() const { return mUnlockable; }
  unsigned long long GetTransitionKey() const { return mTransitionKey; }
  unsigned long long GetGateKey() const { return mGateKey; }
  int GetGateStep() const { return mGateStep; }
  int GetAreaStep() const { return mAreaStep; }
  float GetDoorSwing() const { return mDoorSwing; }
  bool IsPromptShown() const { return mPromptShown; }
  const Ren::FadeToColourEffect& GetGateFade() const { return mGateFade; }
  PhysicsRigidBody* GetDoorBody(int i) const { return i == 0 ? mRightDoorBody : mLeftDoorBody; }

 private:
  // The door placeables of the current area, by the ids of their records.
  Placeable* FindDoor(int door) const;
  // The door's angle in radians: its placeable's, else the one the gate set.
  float DoorAngle(int door) const;
  // Sets a door (placeable and body) to the angle.
  void SetDoor(int door, float radians);
  void TurnDoor(int door, float delta) { SetDoor(door, DoorAngle(door) + delta); }
  bool FadeDone() const;
  void FreeDoors();

  Enums::AreaType mSourceArea = static_cast<Enums::AreaType>(-1);
  AreaManager* mAreaManager = nullptr;
  unsigned long long mTransitionKey = 0;
  unsigned long long mGateKey = 0;
  bool mUnlockable = true;
  int mGateStep = 0;
  int mAreaStep = 0;
  int mGateTimer = 0;
  int mAreaTimer = 0;
  float mDoorSwing = 0.0f;
  bool mUnlocked = false;
  Ren::FadeToColourEffect mGateFade;
  bool mFadeRegistered = false;
  float mAreaFinalPause = 0.0f;
  bool mPromptShown = false;
  int mRightDoorCollision = -1;
  int mLeftDoorCollision = -1;
  PhysicsRigidBody* mRightDoorBody = nullptr;
  PhysicsRigidBody* mLeftDoorBody = nullptr;
  // Each door's angle in radians as the gate last set it (the body's, and the
  // placeable's when the current area holds it).
  float mDoorAngle[2] = {0.0f, 0.0f};
  std::string mDoorId[2];  // the "id" of each door's placeable record
  float mSwingStart[2] = {0.0f, 0.0f};  // each door's angle when the swing began
};
