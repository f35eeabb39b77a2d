// A disc kid on the playground steered by a stick script through its player's
// local control, and the hinge camera following it through the world's camera
// hooks, backing off and stopping at a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animstate/animationstate.h"
#include "engine/cameras/hingecamera.h"
#include "engine/physics/physicsrigidbody.h"
#include "tests/characters/characterdisc_fixture.h"
#include "world/localcharactercontrol.h"
#include "world/worldcameraview.h"

namespace chartest {
namespace {

#ifdef BRISKO_TEST_DISC_DIR

constexpr float kPi = 3.14159265f;

// One line of the stick script: so many 16 ms frames with the stick at (x, y)
// (none: no command at all).
struct StickStep {
  int frames;
  bool pushed;
  float x, y;
};

TEST_F(CharacterDiscTest, AScriptedStickMovesTheKidRelativeToTheCamera) {
  // On open grass, clear of the playground's crate, ball and ramp.
  Character* kid = Spawn("kid_player", 2.0f, -6.0f, true);  // walk 1.5, run 4.0 m/s
  ASSERT_NE(kid, nullptr);
  LocalCharacterControl* control = manager_->GetLocalControl(0);
  ASSERT_EQ(kid->GetCurrentCharacterControl(), control);
  camera_.mRotation = 90.0f;  // C = pi/2: a facing F is the stick angle F - C - pi
  Frame(16);  // the body takes the spawn position
  const hmVector3 start = kid->GetPosition();

  auto run = [&](const StickStep& s) {
    for (int f = 0; f < s.frames; ++f) {
      if (s.pushed) control->Move(0, s.x, s.y, false);
      Frame(16);
    }
  };
  // The kid's state takes the body's position at the start of its update,
  // so after a frame it shows where the body was after the frame before:
  // each reading below lacks the last frame's step.
  //
  // Standing for 160 ms: the first push then turns the kid at once. Full
  // forward: stick angle 0, facing 0 + pi/2 + pi = 3 pi/2, along -x, at the
  // run speed: 0.064 m a frame, 49 frames shown.
  run({10, false, 0, 0});
  run({50, true, 0.0f, 1.0f});
  EXPECT_NEAR(kid->mState.mFacingAngle.GetValue(), 1.5f * kPi, 1e-4f);
  EXPECT_NEAR(kid->GetPosition().x - start.x, -3.136f, 0.01f);
  EXPECT_NEAR(kid->GetPosition().z - start.z, 0.0f, 0.01f);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_RUN);

  // 0.6 at stick angle 1.3 rad: 1.3 from the kid's 0 is below a quarter
  // turn, so the first frame turns by 1.0 rad (facing 1 + 3 pi/2, direction
  // (-cos 1, sin 1)) and the next lands on 1.3 (direction (-cos 1.3,
  // sin 1.3)); speed 0.6 x 4.0 = 2.4 m/s, 0.0384 m a frame. Shown: the last
  // full-speed step (-0.064 x), the turning step and 23 more.
  // x: -3.2 - 0.0384 x 0.5403 - 0.8832 x 0.2675 = -3.4570;
  // z: 0.0384 x 0.8415 + 0.8832 x 0.9636 = 0.8833.
  run({25, true, 0.578135f, 0.160499f});
  EXPECT_NEAR(kid->mState.mFacingAngle.GetValue(), 1.3f + 1.5f * kPi, 1e-4f);
  EXPECT_NEAR(kid->GetPosition().x - start.x, -3.4570f, 0.01f);
  EXPECT_NEAR(kid->GetPosition().z - start.z, 0.8833f, 0.01f);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_RUN);

  // 0.3 the same way: 1.2 m/s, below the walk speed, so the kid walks.
  // Shown: the last 2.4 m/s step and 19 of 0.0192 m, 0.4032 m along
  // (-0.2675, 0.9636).
  run({20, true, 0.289067f, 0.080250f});
  EXPECT_NEAR(kid->GetPosition().x - start.x, -3.5649f, 0.01f);
  EXPECT_NEAR(kid->GetPosition().z - start.z, 1.2718f, 0.01f);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_WALK);

  // Inside the dead zone the kid stops (after the walk's last step shows)
  // and stands.
  run({30, true, 0.05f, 0.08f});
  EXPECT_NEAR(kid->GetPosition().x - start.x, -3.5700f, 0.01f);
  EXPECT_NEAR(kid->GetPosition().z - start.z, 1.2903f, 0.01f);
  EXPECT_EQ(kid->mAnimation->GetCurrentState(), AnimationStateGraph::ANIM_IDLE);
}

TEST_F(CharacterDiscTest, TheHingeCameraBacksOffToTheFarDistanceAndStopsAtAWall) {
  Character* kid = Spawn("kid_player", 0.0f, 0.0f, true);
  ASSERT_NE(kid, nullptr);
  WorldCameraView::Install(&walkable_);
  Frame(16);  // the body settles the kid's feet on the grass
  HingeCamera hinge;  // its reset puts the hinge 1 m behind the kid (facing +z)
  cameras_->mCameras[0] = &hinge;
  EXPECT_NEAR(hinge.GetHingePoint().z, kid->GetPosition().z - 1.0f, 1e-4f);
  // The kid turns to face the camera: the distance goal becomes 3.8.
  kid->mState.SetRot(kPi);
  auto follow = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame(16);
      hinge.UpdateInput(16);
      hinge.Update(16);
    }
  };
  follow(200);
  EXPECT_FLOAT_EQ(hinge.GetDistanceGoal(), 3.8f);
  // From the chest (1.2 m up) 3.8 m back along -z and up by the hinge angle
  // of 10.5 degrees: 3.8 cos 10.5 = 3.7364 behind, 3.8 sin 10.5 = 0.6925 up.
  const hmVector3 chest(kid->GetPosition().x, kid->GetPosition().y + 1.2f, kid->GetPosition().z);
  const hmVector3& eye = hinge.GetPos(false);
  EXPECT_NEAR(eye.z, chest.z - 3.7364f, 0.01f);
  EXPECT_NEAR(eye.y, chest.y + 0.6925f, 0.01f);
  EXPECT_NEAR(eye.x, chest.x, 0.01f);

  // A wall on the camera-collision layer 2.5 m behind the chest (a box whose
  // near face is at chest z - 2.5): the ray from the chest meets it after
  // 2.5 / cos 10.5 = 2.5425 m, so the camera stops there, 2.5 m back and
  // 2.5425 sin 10.5 = 0.4633 m up.
  PhysicsRigidBody* wall =
      physics_->GenerateRigidBodyBox(hmVector3(0.0f, 1.0f, chest.z - 3.0f), 4.0f, 3.0f, 0.5f, true, 8);
  ASSERT_NE(wall, nullptr);
  physics_->AddPhysicsRigidBodyToWorld(wall);
  follow(200);
  EXPECT_NEAR(hinge.GetPos(false).z, chest.z - 2.5f, 0.02f);
  EXPECT_NEAR(hinge.GetPos(false).y, chest.y + 0.4633f, 0.02f);
  physics_->RemovePhysicsRigidBodyFromWorld(wall);
  physics_->DestroyPhysicsRigidBody(wall);
  cameras_->mCameras[0] = &camera_;
  WorldCameraView::Uninstall(&walkable_);
}

#endif

}  // namespace
}  // namespace chartest
