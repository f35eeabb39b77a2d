/*
 * Runs one passage between two areas from its database records: it sets up the doors' collision,
 * tests whether the player stands in the trigger circle, and plays the gate-opening and
 * area-introduction sequences. SetKey has to come first, because later lookups go through the two
 * keys it stores. Each sequence is begun by its Start method, advanced by its Run method with the
 * milliseconds of the update until that returns true, and closed by its Finish method. Door angles
 * are kept in radians and given to both placeable and rigid body, so what is seen and what blocks
 * the way agree.
 */
#include "world/BriskoGate.h"

#include <cmath>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/pancamera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/math/hmangle.h"
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/placeables.h"
#include "world/worldhud.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

// Looked up at each use rather than stored, since the world deletes its physics manager and nulls
// the pointer when the scene goes. Callers have to accept null.
PhysicsManager* Physics() {
  BriskoWorld* w = Walkable();
  return w != nullptr ? w->mPhysicsManager : nullptr;
}

// An open record, released when it goes.
class Record {
 public:
  // Key 0 stands for no record and is not looked up.
  Record(const char* cls, unsigned long long key)
      : mRecord(key != 0 ? bkIDatabase::GetCollection(bkIDatabase::GetKey(cls), key) : nullptr) {}
  ~Record() {
    if (mRecord != nullptr) bkIDatabase::DestroyCollection(mRecord);
  }
  // A copy would destroy the same collection twice.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  bkDBCollection* operator->() const { return mRecord; }
  explicit operator bool() const { return mRecord != nullptr; }

  // The readers give zero when there is no record, so callers can chain them without a test of
  // their own.
  hmVector3 Vector(const char* name) const {
    hmVector3 v(0.0f, 0.0f, 0.0f);
    if (mRecord != nullptr) mRecord->GetVector3FromArray(name, 0, v);
    return v;
  }
  float Float(const char* name) const { return mRecord != nullptr ? mRecord->GetFloatFromArray(name, 0) : 0.0f; }
  int Int(const char* name) const { return mRecord != nullptr ? mRecord->GetInt32FromArray(name, 0) : 0; }
  unsigned long long Ref(const char* name) const {
    return mRecord != nullptr ? mRecord->GetRefCollectionFromArray(bkIDatabase::GetKey(name), 0) : 0;
  }

 private:
  bkDBCollection* mRecord;
};

}  // namespace

BriskoGate::~BriskoGate() {
  // The effects manager holds a pointer to mGateFade, a member of this object, so it has to be
  // taken out before the gate goes.
  FinishGateNIS();
  FreeDoors();
}

// Bodies leave the simulation and are destroyed before the physics data they were generated from
// is unloaded. The handles are reset even without a physics manager, so a second call finds
// nothing to do.
void BriskoGate::FreeDoors() {
  PhysicsManager* physics = Physics();
  if (physics != nullptr) {
    for (PhysicsRigidBody* body : {mRightDoorBody, mLeftDoorBody})
      if (body != nullptr) {
        physics->RemovePhysicsRigidBodyFromWorld(body);
        physics->DestroyPhysicsRigidBody(body);
      }
    for (int slot : {mRightDoorCollision, mLeftDoorCollision})
      if (slot >= 0) physics->UnloadPhysics(slot, false);
  }
  mRightDoorBody = mLeftDoorBody = nullptr;
  mRightDoorCollision = mLeftDoorCollision = -1;
}

void BriskoGate::SetKey(unsigned long long key) {
  // Binding to another record must release the old doors before their handles are overwritten
  // below.
  FreeDoors();
  mTransitionKey = key;
  Record transition("area_transition", key);
  mSourceArea = static_cast<Enums::AreaType>(transition.Int("area_start"));
  mGateKey = transition.Ref("gate");
  // A passage without a gate is open. mUnlockable is not touched on this path, so the lock and
  // unlock methods test the gate key as well.
  if (mGateKey == 0) return;
  Record gate("gates", mGateKey);
  mUnlockable = gate && gate->GetBoolFromArray("unlockable", 0);
  // Decided whether or not there is collision: a gate without doors must
  // stay passable even in a world without physics.
  if (!mUnlockable) {
    mUnlocked = true;
    return;
  }
  PhysicsManager* physics = Physics();
  // Index 0 is the right door and 1 the left, here and in mDoorAngle, mDoorId and mSwingStart.
  const char* doors[2] = {"gate_right", "gate_left"};
  int* slots[2] = {&mRightDoorCollision, &mLeftDoorCollision};
  PhysicsRigidBody** bodies[2] = {&mRightDoorBody, &mLeftDoorBody};
  for (int d = 0; d < 2; ++d) {
    Record door("placeables", gate.Ref(doors[d]));
    const hmVector3 position = door.Vector("position");
    // The record holds whole degrees: 90 becomes about 1.571. The angle is kept even for a door
    // that gets no collision.
    mDoorAngle[d] = door ? static_cast<float>(door->GetInt16FromArray("orientation", 0)) * kDegToRad : 0.0f;
    const char* id = door ? door->GetString("id") : nullptr;
    // An empty id makes FindDoor return null.
    mDoorId[d] = id != nullptr ? id : "";
    const char* physicsName = door ? door->GetString("physics_name") : nullptr;
    // Goes on to the next door, so one without collision does not cost the other its body.
    if (physics == nullptr || physicsName == nullptr) continue;
    *slots[d] = physics->LoadPhysics(physicsName, nullptr, 2, false);
    if (*slots[d] < 0) continue;
    *bodies[d] = physics->GenerateRigidBodyFromPhysicsSystem(*slots[d], 0, 0);
    if (*bodies[d] == nullptr) continue;
    physics->AddPhysicsRigidBodyToWorld(*bodies[d]);
    (*bodies[d])->SetPos(position);
    (*bodies[d])->SetRot(hmAngle(mDoorAngle[d]));
  }
}

Enums::AreaType BriskoGate::GetTargetArea() const {
  return static_cast<Enums::AreaType>(Record("area_transition", mTransitionKey).Int("area_end"));
}

hmVector3 BriskoGate::GetTargetPosition() const {
  return Record("area_transition", mTransitionKey).Vector("warpto_position");
}

int BriskoGate::GetTargetDirection() const { return Record("area_transition", mTransitionKey).Int("warpto_direction"); }

hmVector3 BriskoGate::GetStickerKidEnterPosition() const {
  return Record("area_transition", mTransitionKey).Vector("stickerkid_enter_position");
}

hmVector3 BriskoGate::GetStickerKidConversationPosition() const {
  return Record("area_transition", mTransitionKey).Vector("stickerkid_conversation_position");
}

hmVector3 BriskoGate::GetStickerKidExitPosition() const {
  return Record("area_transition", mTransitionKey).Vector("stickerkid_exit_position");
}

bool BriskoGate::CheckForAreaTransition() {
  if (mTransitionKey == 0) return false;
  BriskoWorld* world = Walkable();
  Character* kid = world != nullptr && world->mCharacterManager != nullptr
                       ? world->mCharacterManager->GetPlayerCharacter(0)
                       : nullptr;
  if (kid == nullptr) return false;
  Record transition("area_transition", mTransitionKey);
  const hmVector3 trigger = transition.Vector("trigger_position");
  const float radius = transition.Float("trigger_radius");
  // Height is ignored; the trigger is a circle on the ground plane.
  const float dx = kid->GetPosition().x - trigger.x;
  const float dz = kid->GetPosition().z - trigger.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // Standing exactly on the edge counts as outside. A missing record gives radius 0, which no
  // distance is below, so it never triggers.
  if (d >= radius) {
    // Hides the prompt only if this gate showed it. The gates of an area are checked one after
    // another, and one out of range must not take down another's prompt.
    if (mPromptShown) {
      WorldHud::Get().PressA_SetVisible(0);
      mPromptShown = false;
    }
    return false;
  }
  if (mGateKey == 0 || mUnlocked) {
    if (mPromptShown) {
      WorldHud::Get().PressA_SetVisible(0);
      mPromptShown = false;
    }
    return true;
  }
  // The first update inside the circle only shows the prompt; the button is read from the next one
  // on.
  if (!mPromptShown) {
    WorldHud::Get().PressA_SetVisible(1);
    mPromptShown = true;
    return false;
  }
  Controller* pad = Controller::Get(0);
  if (pad != nullptr && pad->GetEventState(EVENT_CONVERSATION_START).mFired != 0 &&
      WorldHud::Get().IsWorldHudLoaded()) {
    if (AccessibilityManager* popups = AccessibilityManager::mInstance) {
      popups->SetData(0, Record("gates", mGateKey).Int("stickers_required"));
      popups->ShowPopup(Enums::ACCESSIBILITY_LOCKED_GATE, 0);
    }
    // With the flag cleared, the prompt comes back on the next update if the player is still
    // inside the circle.
    WorldHud::Get().PressA_SetVisible(0);
    mPromptShown = false;
  }
  return false;
}

// Reaching the number is enough: a gate that needs 20 stickers stays shut at 19 and is ready at
// 20. A gate already open answers false.
bool BriskoGate::CheckForNewGateUnlock(int stickers) const {
  return mUnlockable && mGateKey != 0 && !mUnlocked && stickers >= Record("gates", mGateKey).Int("stickers_required");
}

Placeable* BriskoGate::FindDoor(int door) const {
  AreaManager* area = mAreaManager;
  if (area == nullptr) {
    BriskoWorld* world = Walkable();
    area = world != nullptr ? world->mAreaManager : nullptr;
  }
  return area != nullptr && !mDoorId[door].empty() ? area->GetPlaceableManager().GetPlaceable(mDoorId[door].c_str())
                                                    : nullptr;
}

float BriskoGate::DoorAngle(int door) const {
  const Placeable* p = FindDoor(door);
  return p != nullptr ? p->GetRotationDegrees() * kDegToRad : mDoorAngle[door];
}

// A door missing from the current area's placeables still turns its body, so
// its collision matches the gate's state when the area is entered.
void BriskoGate::SetDoor(int door, float radians) {
  mDoorAngle[door] = radians;
  if (Placeable* p = FindDoor(door)) p->SetRotation(radians);
  if (PhysicsRigidBody* body = door == 0 ? mRightDoorBody : mLeftDoorBody) body->SetRot(hmAngle(radians));
}

void BriskoGate::UnlockGate() {
  if (!mUnlockable || mGateKey == 0) return;
  mUnlocked = true;
  // Turns are relative to the door's present angle. The two doors swing in opposite directions, as
  // they do in RunGateNIS.
  TurnDoor(0, -kHalfPi);
  TurnDoor(1, kHalfPi);
}

void BriskoGate::LockGate() {
  if (!mUnlockable || mGateKey == 0 || !mUnlocked) return;
  mUnlocked = false;
  TurnDoor(0, kHalfPi);
  TurnDoor(1, -kHalfPi);
}

// A start that is still pending counts as not done whatever IsFinished says, so a step waits for
// the fade just requested.
bool BriskoGate::FadeDone() const { return !mGateFade.mbPendingStart && mGateFade.IsFinished(); }

void BriskoGate::StartGateNIS(AreaManager* areaManager, Enums::AreaType) {
  if (!mUnlockable) return;
  mAreaManager = areaManager;
  mGateStep = 0;
  if (!mFadeRegistered)
    if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
      fx->AddEffect(&mGateFade);
      mFadeRegistered = true;
    }
  // Without a gate record the fade is black.
  hmVector4 colour(0.0f, 0.0f, 0.0f, 0.0f);
  Record gate("gates", mGateKey);
  if (gate) gate->GetVector4FromArray("fade_color", 0, colour);
  // The first component is not a colour channel.
  mGateFade.SetFadeColour(hmVector3(colour.y, colour.z, colour.w));
  // Fading in brings the colour up over the picture; fading out uncovers it again.
  mGateFade.StartFadeIn(kFadeMs);
}

// Steps run 0, 1, 2, 5, 6. Step 0 waits for the cover and moves the camera, 1 starts particles and
// sound, 2 swings the doors, 5 restores the camera under cover, and 6 waits for the picture to
// return.
bool BriskoGate::RunGateNIS(int ms) {
  if (!mUnlockable) return true;
  // Without the full-screen effects the gate keeps its own fade going.
  if (!mFadeRegistered) mGateFade.Update(ms);
  CameraManager* cameras = CameraManager::Get();
  Record gate("gates", mGateKey);
  switch (mGateStep) {
    case 0:
      if (!FadeDone()) break;
      if (cameras != nullptr) {
        cameras->ReInitialize(CAMERA_FIXED, 0);
        if (Camera* c = cameras->GetCamera(0)) {
          c->SetPos(gate.Vector("nis_camera_position"));
          c->SetTarget(gate.Vector("nis_camera_target"));
        }
      }
      // Undone by the PopState in step 5. BriskoWorld holds a controller state of its own around
      // the whole sequence.
      if (Controller* pad = Controller::Get(0)) pad->SetCurrentControllerState(static_cast<EControllerState>(31));
      mGateTimer = 0;
      mDoorSwing = 0.0f;
      mSwingStart[0] = DoorAngle(0);
      mSwingStart[1] = DoorAngle(1);
      mGateStep = 1;
      mGateFade.StartFadeOut(kFadeMs);
      break;
    case 1:
      if (!FadeDone()) break;
      mGateTimer += ms;
      // Time counts only once the picture is clear. With updates of 16 ms the limit of 300 is
      // passed on the 19th, at 304.
      if (mGateTimer > kParticleDelayMs) {
        if (gPartFxManager != nullptr) {
          const GUID fx = gPartFxManager->CreatePartFx("bk_gate_open", gate.Vector("nis_particle_effect_location"));
          gPartFxManager->DestroyPartFx(fx, kParticleLifeMs);
        }
        Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(kGateOpenSound), 0, 100);
        mGateStep = 2;
      }
      break;
    case 2: {
      // At 16 ms an update adds about 0.007 radians, so the quarter turn takes about 225 updates.
      mDoorSwing += kDoorSwingRate * static_cast<float>(ms) / 1000.0f;
      bool done = false;
      if (mDoorSwing >= kHalfPi) {
        // The last step stops each door at exactly a quarter turn.
        mDoorSwing = kHalfPi;
        done = true;
      }
      // From where each door began, so the steps' rounding does not add up.
      SetDoor(0, mSwingStart[0] - mDoorSwing);
      SetDoor(1, mSwingStart[1] + mDoorSwing);
      if (done) {
        mGateTimer = 0;
        mGateFade.StartFadeIn(kFadeMs);
        mGateStep = 5;
      }
      break;
    }
    case 5:
      if (!FadeDone()) break;
      mGateFade.StartFadeOut(kFadeMs);
      if (cameras != nullptr) cameras->ReInitialize(CAMERA_HINGE, 0);
      if (Controller* pad = Controller::Get(0)) pad->PopState();
      mGateStep = 6;
      break;
    case 6:
      if (!FadeDone()) break;
      // The doors already stand open after step 2, so only the flag is set; UnlockGate would turn
      // them a further quarter.
      mUnlocked = true;
      return true;
    default: return true;
  }
  return false;
}

void BriskoGate::FinishGateNIS() {
  // The destructor calls this too, so a second call must do nothing.
  if (!mFadeRegistered) return;
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->RemoveEffect(&mGateFade);
  mFadeRegistered = false;
}

void BriskoGate::StartAreaNIS() { mAreaStep = 0; }

bool BriskoGate::RunAreaNIS(int ms) {
  switch (mAreaStep) {
    case 0: {
      mAreaStep = 1;
      mAreaTimer = 0;
      Record gate("gates", mGateKey);
      CameraManager* cameras = CameraManager::Get();
      // Without a record there is nothing to pan over: the sequence skips to its last step with no
      // pause and ends on the next update that brings time.
      if (!gate) {
        mAreaStep = 2;
        mAreaFinalPause = 0.0f;
        break;
      }
      if (cameras != nullptr) {
        cameras->ReInitialize(CAMERA_PAN, 0);
        if (PanCamera* pan = cameras->GetPanCamera(0))
          pan->Initialize(gate.Vector("landmark_camera_initial_position"), gate.Vector("landmark_camera_final_position"),
                           gate.Vector("landmark_camera_initial_target"), gate.Vector("landmark_camera_final_target"),
                           static_cast<int>(gate.Float("landmark_pan_milliseconds")));
      }
      mAreaFinalPause = gate.Float("landmark_pan_final_pause");
      break;
    }
    case 1: {
      CameraManager* cameras = CameraManager::Get();
      PanCamera* pan = cameras != nullptr ? cameras->GetPanCamera(0) : nullptr;
      // A missing pan camera counts as finished, so the sequence cannot hang here.
      const bool idle = pan == nullptr || pan->GetPhase() == PanCamera::PHASE_IDLE;
      if (idle) {
        mAreaStep = 2;
        mAreaTimer = 0;
      }
      break;
    }
    default:
      mAreaTimer += ms;
      // The pause is in milliseconds, counted from the end of the pan. A pause of 500 at 16 ms an
      // update ends on the 32nd, at 512.
      return static_cast<float>(mAreaTimer) > mAreaFinalPause;
  }
  return false;
}

void BriskoGate::FinishAreaNIS() {
  if (CameraManager* cameras = CameraManager::Get()) cameras->ReInitialize(CAMERA_HINGE, 0);
}
