// The cars' contacts: the filter, bouncing off blocking bodies, car-to-car
// responses with their cooldowns and pushes; and the two cars' tuning.
#include "racing_world.h"

namespace {

using racingtest::RacingWorldTest;

// The base fixture stores its cars by pointer, so a_ and b_ stay valid when a test adds a third
// car. The settling frame in SetUp gives both cars one step on the ground before any contact is
// reported.
class ContactTest : public RacingWorldTest {
 protected:
  // Two cars side by side on lanes 0 and 1, settled for a frame.
  void SetUp() override {
    RacingWorldTest::SetUp();
    MakeTrack();
    a_ = &AddCar(0);
    b_ = &AddCar(1);
    Frame(16);
  }
  // A listener is handed the other body's user data, so passing this tag by hand stands for a real
  // collision of the physics world.
  static const PhysicsUserData* Tag(RcCar* car) { return car->GetVehicle()->GetUserData(); }
  // Each listener answers for its own car, so a touch has to be reported twice, with the tags
  // crossed. The default velocity of 1 counts as approaching; the blocking-body test below shows
  // that 0 causes no bounce.
  void Touch(RcCar* first, RcCar* second, float velocity = 1.0f) {
    first->GetCollisionListener()->ContactConfirmedCallback(Tag(second), 3, nullptr, velocity);
    second->GetCollisionListener()->ContactConfirmedCallback(Tag(first), 3, nullptr, velocity);
  }

  RcCar* a_ = nullptr;
  RcCar* b_ = nullptr;
};

TEST_F(ContactTest, TheChassisTagLeadsToTheCar) {
  EXPECT_EQ(Tag(a_)->mType, PhysicsUserData::TYPE_VEHICLE);
  EXPECT_EQ(Tag(a_)->mOwner, a_);
}

TEST_F(ContactTest, ARepeatedTouchWithinTheCooldownOnlyMovesTheSpeed) {
  ASSERT_TRUE(a_->Boost(true, 0));  // nitro 3.5
  // From rest, the push of a touch can be read straight off the base speed.
  a_->GetSpeedManager().HardSpeedSet(0.0f);
  Touch(a_, b_);
  // Side by side: each sees the other to a side.
  EXPECT_TRUE(a_->GetCollisionKind() == RC_COLLISION_LEFT || a_->GetCollisionKind() == RC_COLLISION_RIGHT);
  // Since a_ is known to hold left or right, the matching sum forces b_ to hold the opposite side.
  EXPECT_EQ(a_->GetCollisionKind() + b_->GetCollisionKind(), RC_COLLISION_LEFT + RC_COLLISION_RIGHT);
  EXPECT_FLOAT_EQ(a_->GetSpeedManager().GetBaseSpeed(), 0.25f);
  EXPECT_FLOAT_EQ(a_->GetNitro(), 4.5f);
  EXPECT_FLOAT_EQ(b_->GetNitro(), 5.0f) << "kept at the maximum";
  // The cooldown is kept per other car and looked up by its slot, here slot 1 for b_.
  EXPECT_EQ(a_->GetContactCooldown(1), 250);
  EXPECT_EQ(a_->GetLastBumper(), 1);
  EXPECT_EQ(b_->GetLastBumper(), 0);

  // Cleared by hand, so that a kind found after the second touch must come from that touch.
  a_->SetCollisionKind(RC_COLLISION_NONE);
  a_->Update(100);
  // Read after the update, because those 100 ms may change the speed too; the next check then
  // measures the touch alone.
  const float base = a_->GetSpeedManager().GetBaseSpeed();
  Touch(a_, b_);
  EXPECT_NE(a_->GetCollisionKind(), RC_COLLISION_NONE) << "the side again";
  EXPECT_FLOAT_EQ(a_->GetSpeedManager().GetBaseSpeed(), base + 0.25f);
  // The first touch added a whole unit of nitro, 3.5 to 4.5. The second adds none, so there is
  // just 0.3 a second for 0.1 s: 4.53.
  EXPECT_NEAR(a_->GetNitro(), 4.53f, 1e-4f) << "the refill of 100 ms only";
  // 250 less the 100 ms that passed.
  EXPECT_EQ(a_->GetContactCooldown(1), 150) << "not restarted";
  EXPECT_EQ(a_->GetBumps(), 0);
}

TEST_F(ContactTest, BumpsCountWhileSwitching) {
  a_->SwitchLanes(true);  // lane 0 has no lower lane: no switch
  b_->SwitchLanes(false);
  ASSERT_TRUE(b_->IsSwitchingLanes());
  Touch(a_, b_);
  EXPECT_EQ(b_->GetBumps(), 1);
  EXPECT_EQ(a_->GetBumps(), 0);
  // No time has passed since the first touch, so its cooldown is still running in full.
  Touch(a_, b_);
  EXPECT_EQ(b_->GetBumps(), 1) << "within the cooldown";
}

TEST_F(ContactTest, SwitchingCarsArePushedApartByTheirOrigins) {
  RcCar& c = AddCar(2);
  Frame(16);
  b_->SwitchLanes(false);  // 1 -> 2
  c.SwitchLanes(true);     // 2 -> 1
  // A push of -1 means towards the lower lane and 1 towards the higher one; 0 leaves the car
  // alone.
  int pa = 0, pc = 0;
  RcCarCollisionListener::PushDirections(*b_, c, &pa, &pc);
  EXPECT_EQ(pa, -1) << "c started higher";
  EXPECT_EQ(pc, 1);
  // With the arguments swapped each car keeps its push: the origins decide here, not the order of
  // the bodies.
  RcCarCollisionListener::PushDirections(c, *b_, &pc, &pa);
  EXPECT_EQ(pc, 1);
  EXPECT_EQ(pa, -1);
  // Only one switching: the other is pushed away from the switcher's origin
  // when it can go, else the switcher is sent back.
  RcCarCollisionListener::PushDirections(*b_, *a_, &pa, &pc);
  EXPECT_EQ(pc, 0) << "a on lane 0 cannot go lower";
  EXPECT_EQ(pa, 1);
  // A pair without a running switch gets no push, even when both are on the same lane.
  RcCarCollisionListener::PushDirections(*a_, *a_, &pa, &pc);
  EXPECT_EQ(pa, 0);
  EXPECT_EQ(pc, 0);
}

TEST_F(ContactTest, EqualOriginsSendTheSecondBodysCarHigher) {
  // Slot 5 is on lane 0 because 5 mod 5 is 0, and it starts further back than slot 0.
  RcCar& c = AddCar(5, 8);  // lane 0 as well
  Frame(16);
  a_->SwitchLanes(false);  // 0 -> 1
  c.SwitchLanes(false);
  ASSERT_TRUE(a_->IsSwitchingLanes());
  ASSERT_TRUE(c.IsSwitchingLanes());
  int pa = 0, pc = 0;
  // Both switches began on lane 0, so the origins cannot decide and the order of the arguments
  // does: the first goes lower, the second higher.
  RcCarCollisionListener::PushDirections(*a_, c, &pa, &pc);
  EXPECT_EQ(pa, -1);
  EXPECT_EQ(pc, 1);
  // This goes through the listeners, which must carry the pushes out: -1 reverses the first car's
  // switch, while 1 agrees with the second's and changes nothing.
  Touch(a_, &c);
  EXPECT_EQ(a_->GetLanePos().mLane, 0) << "turned back";
  EXPECT_EQ(c.GetLanePos().mLane, 1) << "already going higher";
}

TEST_F(ContactTest, BlockingBodiesThrowTheCarBack) {
  PhysicsUserData block(PhysicsUserData::TYPE_STATIC_WORLD, nullptr);
  // The material is what makes the body blocking. TheFilter uses the same body type without it as
  // plain ground.
  block.mMaterial = RcCarCollisionListener::kBlockMaterial;
  RcCarCollisionListener* l = a_->GetCollisionListener();
  EXPECT_TRUE(l->ContactAddedCallback(&block, 1, nullptr, 1.0f));
  l->ContactConfirmedCallback(&block, 1, nullptr, 0.0f);
  EXPECT_EQ(a_->GetCollisionKind(), RC_COLLISION_NONE) << "no approach, no bounce";
  l->ContactConfirmedCallback(&block, 1, nullptr, 2.0f);
  EXPECT_EQ(a_->GetCollisionKind(), RC_COLLISION_WARPED);
  // -7.5 asked; the speed controller keeps its base at -5 or above.
  EXPECT_EQ(a_->GetSpeedManager().GetBaseSpeed(), -5.0f);
  EXPECT_EQ(a_->GetWarpBackTimer(), 100);
  EXPECT_FALSE(l->ContactAddedCallback(&block, 1, nullptr, 1.0f)) << "within 150 ms";
  // Kind and speed are set to values that a warp would overwrite, so a refused warp shows as both
  // being unchanged.
  a_->SetCollisionKind(RC_COLLISION_NONE);
  a_->GetSpeedManager().HardSpeedSet(3.0f);
  a_->WarpBack();
  EXPECT_EQ(a_->GetCollisionKind(), RC_COLLISION_NONE) << "a second warp within 100 ms";
  EXPECT_EQ(a_->GetSpeedManager().GetBaseSpeed(), 3.0f);
  // 150 ms outlasts both limits, the 100 ms between warps and the 150 ms in which contacts with
  // blocking bodies are refused.
  a_->Update(150);
  EXPECT_TRUE(l->ContactAddedCallback(&block, 1, nullptr, 1.0f));
}

TEST_F(ContactTest, TheFilter) {
  RcCarCollisionListener* l = a_->GetCollisionListener();
  PhysicsUserData ground(PhysicsUserData::TYPE_STATIC_WORLD, nullptr);
  EXPECT_FALSE(l->ContactAddedCallback(nullptr, 1, nullptr, 1.0f)) << "no tag";
  EXPECT_TRUE(l->ContactAddedCallback(&ground, 1, nullptr, 1.0f));
  EXPECT_TRUE(l->ContactAddedCallback(Tag(b_), 3, nullptr, 1.0f));
  b_->Deactivate();
  EXPECT_FALSE(l->ContactAddedCallback(Tag(b_), 3, nullptr, 1.0f));
  // One inactive car is enough to refuse the pair, whichever of the two listeners is asked.
  EXPECT_FALSE(b_->GetCollisionListener()->ContactAddedCallback(Tag(a_), 3, nullptr, 1.0f));
  // Ground contacts are still accepted for an inactive car, so deactivating it does not take the
  // floor away.
  EXPECT_TRUE(b_->GetCollisionListener()->ContactAddedCallback(&ground, 1, nullptr, 1.0f));
}

TEST(VehicleInfoTest, TwoCarTypes) {
  // Types outside the table on either side give null, so a caller has to check the result before
  // using it.
  EXPECT_EQ(RcCarVehicleInfo::GetInfo(static_cast<RcCarVehicleType>(2)), nullptr);
  EXPECT_EQ(RcCarVehicleInfo::GetInfo(static_cast<RcCarVehicleType>(-1)), nullptr);
  const PhysicsVehicleInfo* buggy = RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY);
  const PhysicsVehicleInfo* touring = RcCarVehicleInfo::GetInfo(RC_VEHICLE_TOURING);
  ASSERT_NE(buggy, nullptr);
  ASSERT_NE(touring, nullptr);
  struct Case {
    const PhysicsVehicleInfo* info;
    float x, y, z, strength, wheelMass, frontX;
  } cases[] = {
      {buggy, 0.13f, 0.11f, 0.11f, 200.0f, 1.95f, 0.056f},
      {touring, 0.2f, 0.12f, 0.12f, 225.0f, 2.6f, 0.095f},
  };
  for (const Case& c : cases) {
    const hmVector3 half = RcCarVehicleInfo::HalfExtents(*c.info);
    EXPECT_FLOAT_EQ(half.x, c.x);
    EXPECT_FLOAT_EQ(half.y, c.y);
    EXPECT_FLOAT_EQ(half.z, c.z);
    EXPECT_EQ(c.info->suspensionStrength, c.strength);
    EXPECT_EQ(c.info->wheelMass, c.wheelMass);
    EXPECT_EQ(c.info->hardpointFrontX, c.frontX);
    // Shared by both.
    EXPECT_EQ(c.info->chassisMass, 42.0f);
    EXPECT_EQ(c.info->maxTorque, 5.0f);
    EXPECT_EQ(c.info->gearRatio, 2.0f);
    EXPECT_EQ(c.info->collisionSpinDamping, 10.0f);
    EXPECT_EQ(c.info->aerodynamics, 0.0f);
  }
}

}  // namespace
