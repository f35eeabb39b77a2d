// Kids in the physics world: proxies that walk, climb, ride and push, and
// fixed capsules.
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/physics/physicsdynamiccharacter.h"
#include "engine/physics/physicsrigidbody.h"
#include "physics_fixture.h"

namespace {

using phystest::PhysicsTest;
namespace scene = brisko::tools::physscene;

// Walks kid proxies through small worlds, frame by frame, and checks where they end up. Kid is the
// host a proxy asks for its radius and height and hands positions to through SetStatePosition;
// counting those calls in placed lets a test tell a direct placement from an ordinary move. Walk
// gives the proxy its input, updates it and then steps the world, while Pushes records what a
// proxy's listener hears and can turn one overlap down. Bodies a test generates are removed from
// the world and destroyed by the test itself.
struct Kid : PhysicsCharacterHost {
  float GetCollisionRadius() const override { return radius; }
  float GetCollisionHeight() const override { return height; }
  void SetStatePosition(const hmVector3& p) override {
    state = p;
    ++placed;
  }
  float radius = 0.3f;
  float height = 1.2f;
  hmVector3 state{0, 0, 0};
  int placed = 0;
};

// Walks the kid along its heading for `ms`, frame by frame, stepping the world.
void Walk(PhysicsManager* m, PhysicsDynamicCharacter* c, float speed, float heading, int ms) {
  // Time goes in whole 16 ms frames and a started frame counts: 992 ms makes 62 frames, 496 makes
  // 31 and 3000 makes 188, not 187.5.
  for (int t = 0; t < ms; t += 16) {
    // The input is given again each frame, because an Update without a SetSpeed before it does not
    // walk.
    c->SetSpeed(speed);
    c->SetOrientation(heading);
    c->Update(16);
    m->Update(16);
  }
}

TEST_F(PhysicsTest, ProxiesKeepTheKidsFeetWhereTheGameSaysAndTheirCapsuleFits) {
  PhysicsManager* m = FlatWorld();
  Kid kid;
  kid.radius = 0.5f;
  kid.height = 1.0f;
  const hmVector3 at(1, 2, 3);
  PhysicsDynamicCharacter moving(&kid, &at, m);
  EXPECT_FLOAT_EQ(moving.GetPosition().y, 2.0f);
  EXPECT_FLOAT_EQ(moving.GetPosition().x, 1.0f);
  EXPECT_FALSE(moving.IsStatic());
  EXPECT_EQ(moving.GetUserData()->mType, PhysicsUserData::TYPE_CHARACTER);
  // Two caps of radius 0.5 already fill the height of 1.0, so no cylinder is left between them and
  // the half height is 0.
  EXPECT_FLOAT_EQ(static_cast<btCapsuleShape*>(moving.KitObject()->getCollisionShape())->getHalfHeight(), 0.0f);
  PhysicsStaticCharacter fixed(&kid, &at, m);
  EXPECT_TRUE(fixed.IsStatic());
  EXPECT_NEAR(fixed.GetPosition().y, 2.0f, 1e-6f);
  EXPECT_NEAR(kid.state.y, 2.05f, 1e-6f) << "a fixed kid's state sits at the raised point";
  // 0.05 on each side of the middle makes this capsule 0.1 taller than the moving one, 1.1 in all.
  EXPECT_FLOAT_EQ(static_cast<btCapsuleShape*>(fixed.KitObject()->getCollisionShape())->getHalfHeight(), 0.05f);
  EXPECT_EQ(moving.GetManager(), m);
  EXPECT_FLOAT_EQ(moving.GetGravity().y, -9.81f);
}

TEST_F(PhysicsTest, AKidWalksFlatGroundAtItsSpeedAndStopsWithoutOne) {
  PhysicsManager* m = FlatWorld();
  Kid kid;
  const hmVector3 at(0, 0, 0);
  PhysicsDynamicCharacter c(&kid, &at, m);
  Walk(m, &c, 2.0f, 0.0f, 992);  // 62 frames, 0.992 s along +z
  EXPECT_NEAR(c.GetPosition().z, 1.984f, 0.05f);
  EXPECT_NEAR(c.GetPosition().x, 0.0f, 1e-3f);
  EXPECT_NEAR(c.GetPosition().y, 0.0f, 0.05f);
  EXPECT_EQ(c.GetCharacterState(), 0) << "on ground";
  // Ten more frames at 2 m/s would add 0.32 m, far outside the 1e-3 allowed below.
  const float z = c.GetPosition().z;
  for (int i = 0; i < 10; ++i) {
    c.Update(16);  // no SetSpeed: no walking input
    m->Update(16);
  }
  EXPECT_NEAR(c.GetPosition().z, z, 1e-3f);
  // A quarter turn faces +x.
  Walk(m, &c, 2.0f, 1.5707964f, 496);
  // 31 frames at 2 m/s are 0.992 m, measured from x near 0 since the first walk went along z.
  EXPECT_NEAR(c.GetPosition().x, 0.992f, 0.05f);
}

// A ramp rising towards +z from z = 2 at the given angle.
scene::SceneDescription Ramp(float theta) {
  scene::SceneDescription s;
  const uint32_t floor = scene::AddBox(&s, 50, 0.5f, 50);
  const uint32_t ramp = scene::AddBox(&s, 2.0f, 0.5f, 4.0f);
  scene::BodySpec f;
  f.name = "floor";
  f.shape = floor;
  f.position[1] = -0.5f;
  scene::BodySpec r;
  r.name = "ramp";
  r.shape = ramp;
  // The centre is placed so that the lower edge of the top face comes out at y = 0, z = 2, level
  // with the floor. For theta = 0.8 the centre is at about y = 2.52, z = 5.15.
  r.position[1] = -0.5f * std::cos(theta) + 4.0f * std::sin(theta);
  r.position[2] = 2.0f + 0.5f * std::sin(theta) + 4.0f * std::cos(theta);
  // A negative turn about x lifts the +z end.
  scene::AxisAngle(1, 0, 0, -theta, r.rotation);
  s.systems.push_back({f, r});
  return s;
}

TEST_F(PhysicsTest, AKidClimbsAGentleSlopeButNotASteepOne) {
  const struct {
    float theta;
    bool climbs;
  } cases[] = {{0.8f, true}, {1.2f, false}};
  for (const auto& c : cases) {
    PhysicsManager* m = World("ramp", Ramp(c.theta));
    Kid kid;
    const hmVector3 at(0, 0, 0);
    {
      // The proxy lives in its own block so that it is gone before its manager is deleted.
      PhysicsDynamicCharacter k(&kid, &at, m);
      Walk(m, &k, 3.0f, 0.0f, 3000);
      const hmVector3 p = k.GetPosition();
      if (c.climbs) {
        // Up the slope: its surface is tan(theta) higher per metre past z = 2.
        EXPECT_GT(p.y, 2.0f) << c.theta;
        EXPECT_NEAR(p.y, (p.z - 2.0f) * std::tan(c.theta), 0.25f) << "on the surface";
      } else {
        // At z = 2.2 this ramp is already 0.51 m high, so both limits mean the kid got no further
        // than the foot.
        EXPECT_LT(p.y, 0.5f) << c.theta;
        EXPECT_LT(p.z, 2.2f) << c.theta;
      }
    }
    // World overwrites manager_ without deleting the old one, and TearDown deletes whatever it
    // holds, so each round must delete it and leave null.
    delete manager_;
    manager_ = nullptr;
  }
}

TEST_F(PhysicsTest, AKidStandsOnAMovingPlatformAndRidesIt) {
  PhysicsManager* m = FlatWorld();
  // A half height of 0.25 around y = 0.25 puts the top at 0.5, where the kid starts.
  PhysicsRigidBody* platform = m->GenerateRigidBodyBox(hmVector3(0, 0.25f, 0), 2.0f, 0.25f, 2.0f, false, 1);
  platform->SetMotionType(PHYSICS_MOTION_KEYFRAMED);
  m->AddPhysicsRigidBodyToWorld(platform);
  platform->SetLinearVelocity(hmVector3(1, 0, 0));
  Kid kid;
  const hmVector3 at(0, 0.5f, 0);
  {
    PhysicsDynamicCharacter c(&kid, &at, m);
    for (int i = 0; i < 62; ++i) {
      c.Update(16);
      m->Update(16);
    }
    EXPECT_NEAR(platform->GetPos().x, 0.992f, 1e-3f) << "the platform moves under its own velocity";
    EXPECT_NEAR(c.GetPosition().x, platform->GetPos().x, 0.05f);
    EXPECT_NEAR(c.GetPosition().y, 0.5f, 0.06f);
  }
  m->RemovePhysicsRigidBodyFromWorld(platform);
  m->DestroyPhysicsRigidBody(platform);
}

// With ignore left null, each overlap that carries user data is accepted; set to a body's user
// data it turns that body down. pushed and normal keep the last interaction.
struct Pushes : PhysicsCharacterListener {
  using PhysicsCharacterListener::PhysicsCharacterListener;
  void ObjectInteractionCallback(const PhysicsUserData* other, const PhysicsContactPoint* p) override {
    pushed = other;
    normal = p->mNormal;
  }
  void ContactAddedCallback(const PhysicsUserData*, const PhysicsContactPoint*) override { ++added; }
  bool OverlapAddedCallback(const PhysicsUserData* other) override { return other != ignore; }
  const PhysicsUserData* pushed = nullptr;
  const PhysicsUserData* ignore = nullptr;
  hmVector3 normal{0, 0, 0};
  int added = 0;
};

TEST_F(PhysicsTest, AKidPushesALightBox) {
  PhysicsManager* m = FlatWorld();
  // The near face is at z = 1.2 and the kid's front starts at 0.3, so the kid walks 0.9 m before
  // it touches.
  PhysicsRigidBody* box = m->GenerateRigidBodyBox(hmVector3(0, 0.3f, 1.5f), 0.3f, 0.3f, 0.3f, false, 2);
  m->AddPhysicsRigidBodyToWorld(box);
  Kid kid;
  const hmVector3 at(0, 0, 0);
  {
    PhysicsDynamicCharacter c(&kid, &at, m);
    Pushes l(&c);
    Walk(m, &c, 2.0f, 0.0f, 2000);
    EXPECT_GT(box->GetPos().z, 2.5f) << "pushed along";
    EXPECT_GT(c.GetPosition().z, 1.8f) << "and the kid kept walking";
    EXPECT_EQ(l.pushed, box->GetUserData());
    EXPECT_LT(l.normal.z, -0.5f) << "from the box towards the kid";
    EXPECT_GT(l.added, 0);
  }
  m->RemovePhysicsRigidBodyFromWorld(box);
  m->DestroyPhysicsRigidBody(box);
}

TEST_F(PhysicsTest, ARejectedOverlapLetsTheKidWalkThrough) {
  PhysicsManager* m = FlatWorld();
  PhysicsRigidBody* wall = m->GenerateRigidBodyBox(hmVector3(0, 1, 1.5f), 2.0f, 1.0f, 0.2f, true, 1);
  m->AddPhysicsRigidBodyToWorld(wall);
  Kid kid;
  const hmVector3 at(0, 0, 0);
  for (bool reject : {false, true}) {
    PhysicsDynamicCharacter c(&kid, &at, m);
    Pushes l(&c);
    if (reject) l.ignore = wall->GetUserData();
    // Joined before the listener was there: join again so it hears the overlap.
    c.AddToWorld(m);
    Walk(m, &c, 2.0f, 0.0f, 2000);
    if (reject) {
      // 125 frames at 2 m/s are 4 m when nothing is in the way; the wall fills z = 1.3 to 1.7.
      EXPECT_GT(c.GetPosition().z, 3.0f);
    } else {
      EXPECT_LT(c.GetPosition().z, 1.3f);
    }
  }
  m->RemovePhysicsRigidBodyFromWorld(wall);
  m->DestroyPhysicsRigidBody(wall);
}

TEST_F(PhysicsTest, AnArrivingKidLandsOnItsDestination) {
  PhysicsManager* m = FlatWorld();
  Kid kid;
  const hmVector3 at(0, 0, 0);
  PhysicsDynamicCharacter c(&kid, &at, m);
  // 0.04 m at speed 5 in 16 ms: walked at 2.5 m/s, exactly there.
  const hmVector3 near(0, 0, 0.04f);
  c.SetSpeed(5.0f);
  c.SetOrientation(0.0f);
  c.SetDestination(&near);
  c.Update(16);
  EXPECT_NEAR(c.GetPosition().z, 0.04f, 2e-3f);
  EXPECT_EQ(kid.placed, 0);
  // 0.3 m away at speed 5: an ordinary step, no snap.
  const hmVector3 far(0, 0, 0.34f);
  c.SetSpeed(5.0f);
  c.SetDestination(&far);
  c.Update(16);
  EXPECT_NEAR(c.GetPosition().z, 0.04f + 0.08f, 2e-3f);
  EXPECT_EQ(kid.placed, 0);
  // Blocked on an arriving step (0.3 m at 20 m/s needs 18.75): placed on the
  // destination. The wall's face at z = 0.5 stops the kid's front at 0.45.
  PhysicsRigidBody* wall = m->GenerateRigidBodyBox(hmVector3(0, 1, 0.55f), 2.0f, 1.0f, 0.05f, true, 1);
  m->AddPhysicsRigidBodyToWorld(wall);
  // The point lies before the wall, but a proxy of radius 0.3 would need its front at 0.72 to
  // stand there.
  const hmVector3 behind(0, 0, 0.42f);
  // 20 m/s covers 0.32 m in this frame, more than the 0.30 m left from z = 0.12, so the step
  // counts as arriving.
  c.SetSpeed(20.0f);
  c.SetDestination(&behind);
  c.Update(16);
  EXPECT_EQ(kid.placed, 1);
  EXPECT_FLOAT_EQ(kid.state.z, 0.42f);
  EXPECT_LT(c.GetPosition().z, 0.2f) << "the proxy itself stayed at the wall";
  // The no-snap flag holds it back for one update.
  c.SetSpeed(20.0f);
  c.SetDestination(&behind);
  c.mNoSnap = true;
  c.Update(16);
  EXPECT_EQ(kid.placed, 1);
  m->RemovePhysicsRigidBodyFromWorld(wall);
  m->DestroyPhysicsRigidBody(wall);
}

TEST_F(PhysicsTest, APushFadesOutOverItsDuration) {
  PhysicsManager* m = FlatWorld();
  Kid kid;
  const hmVector3 at(0, 0, 0);
  PhysicsDynamicCharacter c(&kid, &at, m);
  const hmVector3 push(0, 0, 4.0f);
  c.ApplyVelocity(&push, 480);
  float z[40];
  for (int i = 0; i < 40; ++i) {
    c.Update(16);
    m->Update(16);
    z[i] = c.GetPosition().z;
  }
  // The first step moves at nearly the full 4 m/s, later ones slower.
  EXPECT_NEAR(z[0], 0.064f, 5e-3f);
  EXPECT_LT(z[20] - z[19], z[1] - z[0]);
  // 30 steps make the 480 ms; after them nothing moves. The fading push
  // covers about half of full speed times the duration.
  EXPECT_NEAR(z[39], z[30], 1e-4f);
  EXPECT_NEAR(z[39], 4.0f * 0.48f * 0.5f, 0.1f);
}

}  // namespace
