// The remote-control car on flat ground: drive, steer, brake, reverse, and the
// wheels leaving the ground.
#include <algorithm>
#include <cmath>

#include "engine/physics/physicsvehicle.h"
#include "engine/physics/tyremarks.h"
#include "engine/physics/vehicledrivetrain.h"
#include "physics_fixture.h"

namespace {

using phystest::PhysicsTest;
namespace scene = brisko::tools::physscene;

PhysicsVehicleInfo CarInfo() {
  PhysicsVehicleInfo i{};
  i.maxBrakingTorque = 3.0f;
  for (float& p : i.minPedalInputToBlock) p = 0.95f;
  i.minTimeToBlock = 5.0f;
  i.slopeChangePointX = 0.7f;
  i.initialSlope = 0.7f;
  i.deadZone = 0.05f;
  i.maxTorque = 1.0f;
  i.minRPM = 1000.0f;
  i.optRPM = 5000.0f;
  i.maxRPM = 9000.0f;
  i.torqueFactorAtMinRPM = 0.8f;
  i.torqueFactorAtMaxRPM = 0.5f;
  i.resistanceFactorAtMinRPM = 0.05f;
  i.resistanceFactorAtOptRPM = 0.1f;
  i.resistanceFactorAtMaxRPM = 0.3f;
  i.maxSteeringAngleDegrees = 30.0f;
  i.maxSpeedFullSteeringAngle = 10.0f;
  for (float& l : i.suspensionLength) l = 0.2f;
  i.suspensionStrength = 30.0f;
  i.suspensionDampingCompression = 2.0f;
  i.suspensionDampingRelaxation = 3.0f;
  i.hardpointFrontX = 0.45f;
  i.hardpointBackX = -0.45f;
  i.hardpointFrontY = -0.1f;
  i.hardpointBackY = -0.1f;
  i.hardpointFrontZ = 0.35f;
  i.hardpointBackZ = 0.35f;
  i.downshiftRPM = 2000.0f;
  i.upshiftRPM = 7000.0f;
  i.primaryTransmissionRatio = 1.0f;
  i.clutchDelayTime = 0.1f;
  i.reverseGearRatio = 6.0f;
  i.gearRatio = 8.0f;
  for (float& t : i.wheelsTorqueRatio) t = 0.25f;
  i.chassisMass = 10.0f;
  i.chassisHalfExtentX = 0.6f;
  i.chassisHalfExtentY = 0.15f;
  i.chassisHalfExtentZ = 0.35f;
  i.torqueRollFactor = 0.02f;  // little roll: the car is tall for its track
  i.torquePitchFactor = 1.0f;
  i.minTyremarkEnergy = 0.5f;  // m/s of sliding
  i.maxTyremarkEnergy = 3.0f;
  i.torqueYawFactor = 1.0f;
  for (float& f : i.wheelFriction) f = 1.5f;
  i.wheelRadius = 0.15f;
  i.wheelMaxFrictionFactor = 1.0f;
  i.collisionThreshold = 10.0f;
  return i;
}

class VehicleTest : public PhysicsTest {
 protected:
  PhysicsVehicle* Car(const PhysicsVehicleInfo& info = CarInfo()) {
    FlatWorld();
    scene::SceneDescription s;
    const uint32_t box = scene::AddBox(&s, 0.6f, 0.15f, 0.35f);
    scene::BodySpec b = Body("car", box, 0, 0, 0);
    b.motion = 4;
    b.mass = 10.0f;
    b.layer = 3;
    Write("car", OneSystem({b}, s));
    slot_ = manager_->LoadPhysics("car", nullptr, 3, false);
    info_ = info;
    vehicle_ = manager_->GenerateVehicle(slot_, hmVector3(0, 0.5f, 0), &info_, this);
    EXPECT_NE(vehicle_, nullptr);
    return vehicle_;
  }
  void Drive(PhysicsVehicle* v, float steer, float pedal, int ms, bool reverse = false) {
    for (int t = 0; t < ms; t += 16) {
      v->SetDriverInput(steer, pedal, false, reverse);
      v->Update(16);
      manager_->Update(16);
    }
  }
  float CoastForASecond(float holdSpeed) {
    PhysicsVehicleInfo info = CarInfo();
    info.maxVelocityForPositionalFriction = holdSpeed;
    PhysicsVehicle* v = Car(info);
    Drive(v, 0.0f, 0.0f, 1000);
    v->SetVel(hmVector3(0.2f, 0, 0));
    Drive(v, 0.0f, 0.0f, 1000);
    return v->GetSpeed();
  }
  // The heading change from a straight run into half a second of steering.
  float TurnInHalfASecond(float extraTorque, float yawFactor = 1.0f) {
    PhysicsVehicleInfo info = CarInfo();
    info.extraTorqueFactor = extraTorque;
    info.torqueYawFactor = yawFactor;
    PhysicsVehicle* v = Car(info);
    Drive(v, 0.0f, 0.0f, 500);
    Drive(v, 0.0f, 0.6f, 1000);
    const float heading = v->GetRot();
    Drive(v, 0.6f, 0.3f, 500);
    float turned = v->GetRot() - heading;
    if (turned > 3.14159f) turned -= 6.2831855f;
    if (turned < -3.14159f) turned += 6.2831855f;
    return turned;
  }
  // The deepest nose dip, in radians, braking hard from a run.
  float DipUnderTheBrake(float pitchFactor) {
    PhysicsVehicleInfo info = CarInfo();
    info.torquePitchFactor = pitchFactor;
    info.minTimeToBlock = 0.1f;  // the wheels block under the full brake
    PhysicsVehicle* v = Car(info);
    Drive(v, 0.0f, 0.0f, 500);
    Drive(v, 0.0f, 1.0f, 1500);
    float deepest = 0.0f;
    for (int t = 0; t < 500; t += 16) {
      Drive(v, 0.0f, -1.0f, 16);
      deepest = std::max(deepest, -std::asin(std::clamp(v->GetDir().y, -1.0f, 1.0f)));
    }
    return deepest;
  }
  // Takes down the car and its world, for a second car in the same test.
  void Drop() {
    delete vehicle_;
    vehicle_ = nullptr;
    manager_->UnloadPhysics(slot_, true);
    slot_ = -1;
    delete manager_;
    manager_ = nullptr;
  }
  void TearDown() override {
    delete vehicle_;
    if (manager_ != nullptr) manager_->UnloadPhysics(slot_, true);
    PhysicsTest::TearDown();
  }
  int slot_ = -1;
  PhysicsVehicle* vehicle_ = nullptr;
  PhysicsVehicleInfo info_{};
};

TEST_F(VehicleTest, ACarDrivesSteersAndStops) {
  PhysicsVehicle* v = Car();
  EXPECT_EQ(v->GetUserData()->mType, PhysicsUserData::TYPE_VEHICLE);
  Drive(v, 0.0f, 0.0f, 1000);
  EXPECT_TRUE(v->GetWheelsOnGround());
  EXPECT_NEAR(v->GetSpeed(), 0.0f, 0.05f);
  const float idle = v->GetRPM();

  Drive(v, 0.0f, 1.0f, 500);
  const float early = v->GetSpeed();
  Drive(v, 0.0f, 1.0f, 1000);
  EXPECT_GT(early, 0.5f);
  EXPECT_GT(v->GetSpeed(), early + 0.5f) << "still accelerating";
  EXPECT_GT(v->GetRPM(), idle);
  EXPECT_EQ(v->GetCurrentGear(), 0);
  EXPECT_GT(v->GetPos().x, 1.0f) << "forward is the chassis's X axis";
  EXPECT_NEAR(v->GetPos().z, 0.0f, 0.1f);
  EXPECT_TRUE(v->GetWheelsOnGround());

  const float heading = v->GetRot();
  Drive(v, 0.6f, 0.3f, 1000);
  float turned = std::fabs(v->GetRot() - heading);
  if (turned > 3.14159f) turned = 6.2831855f - turned;
  EXPECT_GT(turned, 0.3f) << "follows its steering";

  Drive(v, 0.0f, -1.0f, 3000);
  EXPECT_LT(std::fabs(v->GetSpeed()), 0.1f) << "stopped by the brake";

  EXPECT_TRUE(v->GetWheelsOnGround()) << "still on its wheels";
  Drive(v, 0.0f, 1.0f, 1000, true);
  EXPECT_EQ(v->GetCurrentGear(), -1);
  EXPECT_LT(v->GetSpeed(), -0.3f) << "reversing";
}

TEST_F(VehicleTest, FlatOutThroughThreeGears) {
  PhysicsVehicleInfo info = CarInfo();
  info.minRPM = 500.0f;
  info.optRPM = 2000.0f;
  info.maxRPM = 4000.0f;
  info.downshiftRPM = 1000.0f;
  info.upshiftRPM = 3000.0f;
  PhysicsVehicle* v = Car(info);
  const float gears[] = {8.0f, 5.0f, 3.0f};
  ASSERT_TRUE(v->SetGearRatios(gears, 3));
  Drive(v, 0.0f, 0.0f, 500);
  // Up at 3000 rpm: driven wheels at 3000 / (ratio x 60 / 2 pi) rad/s, so
  // 39.27 rad/s in first (5.89 m/s on 0.15 m wheels), 62.83 rad/s in second
  // (9.42 m/s). The tyres slip a little under drive, so the car is slower.
  float shiftSpeed[3] = {};
  int gear = 0;
  for (int t = 0; t < 8000 && gear < 2; t += 16) {
    Drive(v, 0.0f, 1.0f, 16);
    const int now = v->GetCurrentGear();
    ASSERT_GE(now, gear) << "no shift down while flat out";
    if (now > gear) shiftSpeed[now] = v->GetSpeed();
    gear = now;
  }
  ASSERT_EQ(gear, 2) << "reaches third gear";
  EXPECT_NEAR(shiftSpeed[1], 5.89f, 0.6f);
  EXPECT_NEAR(shiftSpeed[2], 9.42f, 0.9f);
  EXPECT_TRUE(v->GetWheelsOnGround());
  // Off the throttle and braking it comes back down to first.
  Drive(v, 0.0f, -1.0f, 4000);
  EXPECT_EQ(v->GetCurrentGear(), 0);
}

TEST_F(VehicleTest, TheChassisCarriesItsWeightLow) {
  PhysicsVehicle* v = Car();  // placed at (0, 0.5, 0), level, facing +X
  const hmVector3 com = v->GetCentreOfMass();
  EXPECT_NEAR(com.x, 0.0f, 1e-6f);
  EXPECT_NEAR(com.y, 0.3f, 1e-6f) << "0.2 below the chassis's origin";
  EXPECT_NEAR(v->GetPos().y, 0.5f, 1e-6f);
  // Rolled a quarter turn about its forward X axis, "down" in the chassis
  // points along world -Z, and so the centre of mass sits 0.2 towards -Z.
  const hmMatrix4 level = v->GetBodyMat();
  hmMatrix4 m = level;
  m(1, 1) = 0.0f;
  m(1, 2) = 1.0f;
  m(2, 1) = -1.0f;
  m(2, 2) = 0.0f;
  m(3, 0) = 2.0f;
  m(3, 1) = 1.0f;
  m(3, 2) = 3.0f;
  v->SetBodyMat(m);
  const hmVector3 rolled = v->GetCentreOfMass();
  EXPECT_NEAR(rolled.x, 2.0f, 1e-5f);
  EXPECT_NEAR(rolled.y, 1.0f, 1e-5f);
  EXPECT_NEAR(rolled.z, 2.8f, 1e-5f);
  EXPECT_NEAR(v->GetPos().z, 3.0f, 1e-5f);
  // Set back on its wheels it settles with the chassis's origin where the
  // suspension holds it, not 0.2 lower.
  v->SetBodyMat(level);
  Drive(v, 0.0f, 0.0f, 1500);
  EXPECT_TRUE(v->GetWheelsOnGround());
  EXPECT_NEAR(v->GetCentreOfMass().y, v->GetPos().y - 0.2f, 1e-4f);
}

// Rolling at 0.2 m/s with no pedal, the engine's drag alone takes off about
// 0.03 m/s a second; under a hold speed of 0.5 m/s the tyres stop the car.
TEST_F(VehicleTest, BelowThePositionalFrictionSpeedTheTyresHold) {
  EXPECT_LT(std::fabs(CoastForASecond(0.5f)), 0.02f);
}

TEST_F(VehicleTest, WithoutAPositionalFrictionSpeedTheCarRollsOn) {
  EXPECT_NEAR(CoastForASecond(0.0f), 0.17f, 0.03f);
}

// The same drive with and without the extra torque: it turns the car further
// the same way.
TEST_F(VehicleTest, ExtraTorqueTurnsTheCarFurther) {
  const float plain = TurnInHalfASecond(0.0f);
  Drop();
  const float extra = TurnInHalfASecond(10.0f);
  EXPECT_GT(std::fabs(plain), 0.05f);
  EXPECT_GT(extra * plain, 0.0f) << "the same way";
  EXPECT_GT(std::fabs(extra), std::fabs(plain) + 0.05f);
}

// The tyres turn and tip the chassis by their torque factors: a fifth of the
// yaw turns the car less the same way; without pitch the nose does not dip.
TEST_F(VehicleTest, TorqueFactorsScaleTheTyresTurnAndDip) {
  const float full = TurnInHalfASecond(0.0f, 1.0f);
  Drop();
  const float fifth = TurnInHalfASecond(0.0f, 0.2f);
  Drop();
  EXPECT_GT(fifth * full, 0.0f) << "the same way";
  EXPECT_LT(std::fabs(fifth), 0.7f * std::fabs(full));
  const float dip = DipUnderTheBrake(1.0f);
  // Blocked under the brake, the tyres left marks on the ground.
  const PhysicsKit::TyreMarks* marks = vehicle_->GetTyreMarks();
  ASSERT_NE(marks, nullptr);
  ASSERT_GT(marks->Count(0), 0);
  EXPECT_GT(marks->Get(0, 0).strength, 0.0f);
  EXPECT_NEAR(marks->Get(0, 0).y, 0.0f, 0.01f) << "on the ground";
  Drop();
  const float level = DipUnderTheBrake(0.0f);
  EXPECT_GT(dip, 0.01f);
  EXPECT_LT(level, 0.3f * dip);
}

TEST_F(VehicleTest, WheelsInTheAirAndTurningTheCarByHand) {
  PhysicsVehicle* v = Car();
  Drive(v, 0.0f, 0.0f, 500);
  EXPECT_TRUE(v->GetWheelsOnGround());
  v->SetPos(hmVector3(0, 20, 0));
  Drive(v, 0.0f, 0.0f, 16);
  EXPECT_FALSE(v->GetWheelsOnGround());

  const hmVector3 before = v->GetPos();
  v->SetDir(hmVector3(0, 0, 1));
  const hmVector3 d = v->GetDir();
  EXPECT_NEAR(d.x, 0.0f, 1e-5f);
  EXPECT_NEAR(d.z, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v->GetPos().x, before.x);
  EXPECT_FLOAT_EQ(v->GetPos().y, before.y);
  EXPECT_NEAR(v->GetRot(), 0.0f, 1e-5f);
  const hmMatrix4 r = v->GetBodyRenderMat();
  EXPECT_FLOAT_EQ(r(3, 1), before.y + info_.renderHeightOffset);
}

}  // namespace

namespace {

TEST(VehicleDrivetrain, TheAnalogCurveAndSpeedLimitedSteering) {
  const PhysicsVehicleInfo info = CarInfo();  // dead zone 0.05, knee at 0.7 with slope 0.7
  PhysicsKit::VehicleDrivetrain d;
  d.Setup(info);
  const struct {
    float x, y;
  } cases[] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.525f, 0.35f}, {-0.525f, -0.35f}, {0.81f, 0.66f}, {1.0f, 1.0f},
               {2.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(d.AnalogCurve(c.x), c.y, 1e-5f) << c.x;
  PhysicsKit::VehicleDrivetrain::Output out;
  PhysicsKit::DriverInput in;
  in.steering = 1.0f;
  // Full steering speed 10 x 0.445833 m/s; at twice that, half the lock.
  d.Step(in, 0.016f, 2.0f * 4.45833f, 0.0f, &out);
  EXPECT_NEAR(out.steeringAngle, 30.0f * 3.14159265f / 180.0f * 0.5f, 1e-4f);
  d.Step(in, 0.016f, 1.0f, 0.0f, &out);
  EXPECT_NEAR(out.steeringAngle, 30.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST(VehicleDrivetrain, ExtraTorqueFollowsTheSteeringInput) {
  PhysicsVehicleInfo info = CarInfo();
  info.extraTorqueFactor = 2.0f;
  PhysicsKit::VehicleDrivetrain d;
  d.Setup(info);
  PhysicsKit::VehicleDrivetrain::Output out;
  PhysicsKit::DriverInput in;
  const struct {
    float steering, yaw;
  } cases[] = {{0.0f, 0.0f}, {0.525f, 0.7f}, {-1.0f, -2.0f}};  // 2 x the curve's 0, 0.35, -1
  for (const auto& c : cases) {
    in.steering = c.steering;
    d.Step(in, 0.016f, 3.0f, 0.0f, &out);
    EXPECT_NEAR(out.extraYawAcceleration, c.yaw, 1e-5f) << c.steering;
  }
}

TEST(VehicleDrivetrain, AGearboxOfThreeShiftsUpAndDown) {
  const PhysicsVehicleInfo info = CarInfo();  // up 7000, down 2000, clutch 0.1 s, primary 1, max torque 1
  PhysicsKit::VehicleDrivetrain d;
  d.Setup(info);
  const float bad[] = {8.0f, 0.0f};
  EXPECT_FALSE(d.SetGearRatios(bad, 2));
  EXPECT_FALSE(d.SetGearRatios(bad, 0));
  const float gears[] = {8.0f, 5.0f, 3.0f};
  ASSERT_TRUE(d.SetGearRatios(gears, 3));
  PhysicsKit::VehicleDrivetrain::Output out;
  PhysicsKit::DriverInput in;
  in.pedal = 1.0f;
  // rpm = wheel spin x ratio x 60 / 2 pi.
  const struct {
    float dt, spin;
    int gear;
    float rpm, torque;  // torque per wheel, a quarter of the engine's
  } steps[] = {
      // 3819.7 rpm in first: torque factor 0.8 + 0.2 x (3819.7 - 1000) / 4000
      {0.2f, 50.0f, 0, 3819.7f, 0.25f * 8.0f * (0.8f + 0.2f * 2819.7f / 4000.0f)},
      {0.05f, 100.0f, 1, 7639.4f, 0.0f},  // over 7000: second, clutch out for 0.1 s
      {0.05f, 100.0f, 1, 4774.6f, 0.0f},  // 0.05 s of the delay left
      {0.2f, 100.0f, 1, 4774.6f, 0.25f * 5.0f * (0.8f + 0.2f * 3774.6f / 4000.0f)},
      {0.05f, 200.0f, 2, 9549.3f, 0.0f},  // over 7000 in second: third
      {0.05f, 100.0f, 2, 2864.8f, 0.0f},
      {0.2f, 40.0f, 1, 1145.9f, 0.0f},  // under 2000 in third: back to second
  };
  for (const auto& s : steps) {
    d.Step(in, s.dt, 1.0f, s.spin, &out);
    EXPECT_EQ(d.GetGear(), s.gear) << s.spin;
    EXPECT_NEAR(d.GetRPM(), s.rpm, 0.5f) << s.spin;
    EXPECT_NEAR(out.wheelTorque[0], s.torque, 1e-3f) << s.spin;
  }
}

}  // namespace
