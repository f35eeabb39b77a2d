// Contact listeners on bodies and trigger volumes.
#include <vector>

#include "engine/physics/physicslisteners.h"
#include "engine/physics/physicsrigidbody.h"
#include "physics_fixture.h"

namespace {

using phystest::PhysicsTest;
namespace scene = brisko::tools::physscene;

// Runs bodies into each other, into the floor, into a slab and through a trigger volume, and
// checks what the listeners hear and what their answers change. Recorder counts each kind of
// contact callback, keeps the last values it was given and answers ContactAddedCallback with
// accept, which decides whether the contact pushes back. Overlaps does the counting for a volume.
// The recorders stand in inner blocks so that they are gone before their bodies are destroyed.
struct Recorder : PhysicsRigidBodyListener {
  using PhysicsRigidBodyListener::PhysicsRigidBodyListener;
  bool ContactAddedCallback(const PhysicsUserData* other, unsigned int layer, const PhysicsContactPoint* p,
                            float) override {
    ++added;
    lastOther = other;
    lastLayer = layer;
    normal = p->mNormal;
    return accept;
  }
  void ContactConfirmedCallback(const PhysicsUserData*, unsigned int, const PhysicsContactPoint*, float v) override {
    ++confirmed;
    projected = v;
  }
  void ContactRemovedCallback(const PhysicsUserData*, unsigned int) override { ++removed; }
  void ContactProcessCallback(const PhysicsUserData*, unsigned int, const PhysicsContactPoint*) override {
    ++processed;
  }
  bool accept = true;
  int added = 0, confirmed = 0, removed = 0, processed = 0;
  float projected = 0.0f;
  const PhysicsUserData* lastOther = nullptr;
  // 99 is outside the 32 layers, so a check on lastLayer cannot pass before a callback has set it.
  unsigned int lastLayer = 99;
  hmVector3 normal{0, 0, 0};
};

TEST_F(PhysicsTest, BothListenersOfAContactSeeTheOtherAndANormalTowardsThemselves) {
  PhysicsManager* m = FlatWorld(0.0f);
  PhysicsRigidBody* a = m->GenerateRigidBodySphere(hmVector3(-1, 2, 0), 0.5f, false, 2);
  PhysicsRigidBody* b = m->GenerateRigidBodySphere(hmVector3(1, 2, 0), 0.5f, false, 5);
  m->AddPhysicsRigidBodyToWorld(a);
  m->AddPhysicsRigidBodyToWorld(b);
  {
    Recorder la(a), lb(b);
    a->SetLinearVelocity(hmVector3(2, 0, 0));
    b->SetLinearVelocity(hmVector3(-2, 0, 0));
    // The gap of 1 m closes at 4 m/s in 0.25 s, about 16 frames, so 30 are enough; the loop ends
    // early once both have heard.
    for (int i = 0; i < 30 && (la.added == 0 || lb.added == 0); ++i) m->Update(16);
    ASSERT_GT(la.added, 0);
    ASSERT_GT(lb.added, 0);
    EXPECT_EQ(la.lastOther, b->GetUserData());
    EXPECT_EQ(lb.lastOther, a->GetUserData());
    EXPECT_EQ(la.lastLayer, 5u);
    EXPECT_EQ(lb.lastLayer, 2u);
    EXPECT_NEAR(la.normal.x, -1.0f, 1e-3f) << "from b towards a";
    EXPECT_NEAR(lb.normal.x, 1.0f, 1e-3f) << "from a towards b";
    for (int i = 0; i < 5; ++i) m->Update(16);
    EXPECT_GT(la.confirmed, 0);
    EXPECT_LT(la.projected, 0.0f) << "they were approaching";
    EXPECT_GT(la.processed, 0);
    EXPECT_LT(a->GetLinearVelocity().x, 2.0f) << "the contact pushed back";
    // Pulled apart, the points go and each listener hears of it.
    m->RemovePhysicsRigidBodyFromWorld(b);
    // No Update runs in between, so the removal calls come from taking b out of the world.
    EXPECT_GT(la.removed, 0);
    EXPECT_GT(lb.removed, 0);
  }
  // b left the world above, so only a is still in it.
  m->RemovePhysicsRigidBodyFromWorld(a);
  m->DestroyPhysicsRigidBody(a);
  m->DestroyPhysicsRigidBody(b);
}

TEST_F(PhysicsTest, ARejectedContactGivesNoResponse) {
  const struct {
    bool accept;
    bool addedEnabled;
    bool fallsThrough;
  } cases[] = {
      {true, true, false},
      {false, true, true},
      {false, false, false},  // a listener switched off never rejects
  };
  for (const auto& c : cases) {
    PhysicsManager* m = FlatWorld();
    PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(0, 1, 0), 0.25f, false, 2);
    m->AddPhysicsRigidBodyToWorld(ball);
    {
      Recorder l(ball);
      l.accept = c.accept;
      l.mAddedEnabled = c.addedEnabled;
      // 90 frames are 1.44 s, in which a free fall covers about 10 m, while an accepted contact
      // leaves the ball on the floor.
      for (int i = 0; i < 90; ++i) m->Update(16);
      // The floor box reaches down to y = -1, so a ball below that has gone right through.
      EXPECT_EQ(ball->GetPos().y < -1.0f, c.fallsThrough) << c.accept << c.addedEnabled << " y=" << ball->GetPos().y;
      if (c.addedEnabled) {
        EXPECT_GT(l.added, 0);
        ASSERT_NE(l.lastOther, nullptr);
        EXPECT_EQ(l.lastOther->mType, PhysicsUserData::TYPE_STATIC_WORLD);
        EXPECT_EQ(l.lastOther->mMaterial, 11) << "the floor's \"conc\"";
        EXPECT_EQ(l.lastLayer, 1u);
      }
    }
    m->RemovePhysicsRigidBodyFromWorld(ball);
    m->DestroyPhysicsRigidBody(ball);
    delete manager_;
    manager_ = nullptr;
  }
}

TEST_F(PhysicsTest, AFastBodyPassesThroughAThinWallItsListenerRefuses) {
  for (const bool accept : {true, false}) {
    scene::SceneDescription s;
    s.gravity[1] = 0.0f;
    const uint32_t slab = scene::AddBox(&s, 0.05f, 1.0f, 1.0f);
    // The slab is 0.1 m thick and stands at x = 1.95 to 2.05 in the ball's way.
    PhysicsManager* m = World("slab", OneSystem({Body("slab", slab, 2, 1, 0)}, s));
    const int slot = m->LoadPhysics("slab", nullptr, 7, true);
    ASSERT_GE(slot, 0);
    PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(0, 1, 0), 0.1f, false, 6);
    // The sweeping quality: the step (0.16 m) is longer than the ball's radius.
    ball->SetQualityType(PHYSICS_QUALITY_BULLET);
    m->AddPhysicsRigidBodyToWorld(ball);
    {
      Recorder l(ball);
      l.accept = accept;
      ball->SetLinearVelocity(hmVector3(10, 0, 0));
      // 30 frames at 10 m/s make 4.8 m when nothing stops the ball, past the 4.0 asked for below.
      for (int i = 0; i < 30; ++i) m->Update(16);
      if (accept)
        EXPECT_LT(ball->GetPos().x, 2.0f) << "the wall stops it";
      else
        EXPECT_GT(ball->GetPos().x, 4.0f) << "the sweep lets it through too";
    }
    m->RemovePhysicsRigidBodyFromWorld(ball);
    m->DestroyPhysicsRigidBody(ball);
    m->UnloadPhysics(slot, true);
    delete manager_;
    manager_ = nullptr;
  }
}

struct Overlaps : PhysicsPhantomListener {
  void OverlapAddedCallback(const PhysicsUserData* other) override {
    ++entered;
    who = other;
  }
  void OverlapRemovedCallback(const PhysicsUserData*) override { ++left; }
  int entered = 0, left = 0;
  const PhysicsUserData* who = nullptr;
};

TEST_F(PhysicsTest, ATriggerVolumeReportsABallPassingThroughOnce) {
  scene::SceneDescription s;
  s.gravity[1] = 0.0f;
  const uint32_t box = scene::AddBox(&s, 1.0f, 1.0f, 1.0f);
  PhysicsManager* m = World("gate", OneSystem({Body("gate_volume", box, 0, 0, 0)}, s));
  const int slot = m->LoadPhysics("gate", nullptr, 2, false);
  Overlaps* listener = new Overlaps;
  PhysicsPhantom* gate = m->GeneratePhantomFromPhysicsSystem(slot, listener, 0, 0);
  // The test's own reference goes after the volume has been made with the listener; the counts
  // below are read while the volume still exists.
  listener->removeReference();  // the volume keeps it
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->GetUserData()->mType, PhysicsUserData::TYPE_PHANTOM);
  // The volume now spans x = 9 to 11. A ball of radius 0.3 starting at 6 touches it at 8.7, after
  // 0.675 s, and is clear at 11.3, after 1.325 s, well within the 2.4 s run.
  gate->SetPos(hmVector3(10, 1, 0));
  m->AddPhysicsPhantomToWorld(gate);
  PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(6, 1, 0), 0.3f, false, 2);
  m->AddPhysicsRigidBodyToWorld(ball);
  ball->SetLinearVelocity(hmVector3(4, 0, 0));
  for (int i = 0; i < 150; ++i) m->Update(16);
  EXPECT_EQ(listener->entered, 1);
  EXPECT_EQ(listener->left, 1);
  EXPECT_EQ(listener->who, ball->GetUserData());
  EXPECT_GT(ball->GetPos().x, 13.0f) << "the volume does not stop it";
  EXPECT_NEAR(ball->GetLinearVelocity().x, 4.0f, 1e-3f);
  m->RemovePhysicsRigidBodyFromWorld(ball);
  m->DestroyPhysicsRigidBody(ball);
  // The volume was made from the slot's system, so it goes before the slot is unloaded.
  m->RemovePhysicsPhantomFromWorld(gate);
  m->DestroyPhysicsPhantom(gate);
  m->UnloadPhysics(slot, false);
}

}  // namespace
