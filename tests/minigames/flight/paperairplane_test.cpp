// Paper-airplane flight: tilt steering and its saturation upside down, the
// cruise hold, the ceiling, boosts, catch-up, the throw, hits and their rate
// limits, respawns, the checkpoint clock, lock-on, tornadoes and the plane
// types outside the table.
#include "paperairplanes_fixture.h"

#include <cmath>

#include "engine/physics/physicsrigidbody.h"
#include "input/controller.h"

namespace {

using patest::PaperAirplanesTest;
constexpr float kPi = 3.1415927f;

void SetVelocity(PaperAirplane& p, const hmVector3& v) { p.GetBody()->SetLinearVelocity(v); }

TEST_F(PaperAirplanesTest, UpsideDownTheRollInputSaturatesBeforeSmoothing) {
  PaperAirplane& p = MakePlane();
  Throw(p);
  for (float x : {10.0f, -10.0f}) {
    // A negative z holds the remote upside down. Both signs of x are tried, since the limit must
    // keep the direction of the roll.
    Tilt(x, 0.0f, -5.0f);
    // Makes sure the tilt reached the controller, so that a wrong result below can only come from
    // the plane.
    ASSERT_EQ(Controller::Get(0)->GetCoreAccelerometers().x, x);
    // A 33 ms frame takes the whole new input: the smoothed tilt is the input.
    p.Update(33);
    EXPECT_EQ(p.GetSmoothedTilt().x, x > 0 ? 54.0f : -54.0f) << x;
  }
}

TEST_F(PaperAirplanesTest, ThePaperPlaneAtItsTurnRateSidewaysRollsAnEighthTurn) {
  PaperAirplane& p = MakePlane();
  Throw(p);
  Tilt(-64.0f, 0.0f, 1.0f);  // roll input 1: steering 1.25 sideways
  // The plane already moves at its cruise speed of 6.5 and sideways at the 1.25 it steers for, so
  // neither correction changes the velocity and the roll can be checked alone. With no vertical
  // speed the pitch stays 0.
  SetVelocity(p, hmVector3(-6.5f, 0.0f, 1.25f));
  p.Update(33);
  EXPECT_NEAR(p.GetVelocity().z, 1.25f, 1e-5f);
  EXPECT_NEAR(p.GetRoll(), kPi / 4.0f, 1e-5f);
  EXPECT_NEAR(p.GetPitch(), 0.0f, 1e-6f);
}

TEST_F(PaperAirplanesTest, TheSpeedIsHeldAtCruiseAndTheCeilingPushesDown) {
  PaperAirplane& p = MakePlane();
  Throw(p);
  SetVelocity(p, hmVector3(-6.0f, 0.0f, 0.0f));
  p.Update(16);
  // 0.0055 per ms for 16 ms.
  EXPECT_NEAR(p.GetVelocity().x, -6.088f, 1e-5f);

  // The arguments are height and mass. Nothing acts at 3; 0.25 above it gives 0.01 per unit of
  // mass and 1 above it gives 0.02, so four times the excess only doubles the push.
  EXPECT_NEAR(PaperAirplane::CeilingForce(3.25f, 2.0f).y, -0.02f, 1e-7f);
  EXPECT_EQ(PaperAirplane::CeilingForce(3.0f, 2.0f).y, 0.0f);
  EXPECT_NEAR(PaperAirplane::CeilingForce(4.0f, 2.0f).y, -0.04f, 1e-7f);
  p.GetBody()->SetPos(hmVector3(-5.0f, 3.25f, 0.0f));
  // At cruise speed and with no vertical speed, the ceiling alone produces the y velocity checked
  // below.
  SetVelocity(p, hmVector3(-6.5f, 0.0f, 0.0f));
  p.Update(16);
  // -0.01 x mass over 16 ms.
  EXPECT_NEAR(p.GetBody()->GetLinearVelocity().y, -0.16f, 1e-5f);
}

TEST_F(PaperAirplanesTest, ABoostStopsAtTopSpeedAndTheSpeedFactorScalesTheCruise) {
  PaperAirplane& p = MakePlane();
  Throw(p);
  SetVelocity(p, hmVector3(-8.0f, 0.0f, 0.0f));
  // A frame of 0 ms runs the update without passing time, so the cruise hold cannot shift the
  // speed of 8 before the boost.
  p.Update(0);
  p.ProcessBoost();
  // The boost is cut off at the paper plane's top speed of 9.5.
  EXPECT_EQ(p.GetVelocity().x, -9.5f);
  EXPECT_EQ(p.GetBoostsLeft(), 2);
  EXPECT_EQ(p.GetBoostsUsed(), 1);
  // The factor scales the paper plane's cruise of 6.5 to 0.8 x 6.5 = 5.2, and the throw uses the
  // scaled value.
  PaperAirplane& slow = MakePlane(1, MGPA_PLANE_PAPER, false, 0.8f);
  EXPECT_FLOAT_EQ(slow.GetProperties().mCruiseSpeed, 5.2f);
  Throw(slow);
  EXPECT_FLOAT_EQ(slow.GetVelocity().x, -5.2f) << "thrown at cruise";
}

TEST_F(PaperAirplanesTest, PlanesFarBehindCatchUpByAFiftiethPerMetreUpToHalfAgain) {
  PaperAirplane& p = MakePlane();
  // Up to 10 metres behind there is no help. At 20 the factor is 1 + 10 / 50 = 1.2; at 40 it would
  // be 1.6 but is held at 1.5.
  const float cases[][2] = {{5.0f, 1.0f}, {10.0f, 1.0f}, {20.0f, 1.2f}, {40.0f, 1.5f}};
  for (const auto& c : cases) {
    p.UpdateCatchUpLogic(c[0]);
    EXPECT_FLOAT_EQ(p.GetCatchUp(), c[1]) << c[0];
  }
  p.UpdateCatchUpLogic(20.0f);
  // The factor reaches the properties only in an update. It scales both speeds: 6.5 x 1.2 = 7.8
  // and 9.5 x 1.2 = 11.4.
  p.Update(0);
  EXPECT_FLOAT_EQ(p.GetProperties().mCruiseSpeed, 7.8f);
  EXPECT_FLOAT_EQ(p.GetProperties().mTopSpeed, 11.4f);
}

TEST_F(PaperAirplanesTest, APlaneNobodyHoldsIsNotThrown) {
  PaperAirplane& p = MakePlane();
  // The plane's own Throw does nothing without a holder: state and velocity stay as they were. The
  // fixture's Throw further down does launch the same plane.
  p.Throw();
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_HELD);
  EXPECT_TRUE(p.IsHeld());
  EXPECT_EQ(p.GetBody()->GetLinearVelocity().x, 0.0f);
  Throw(p);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_FLYING);
  EXPECT_EQ(p.GetBody()->GetLinearVelocity().x, -6.5f);
}

TEST_F(PaperAirplanesTest, AThirdHitInTheWindowRespawnsThePlaneAtThePointBehindOver800Ms) {
  MakeCourse("pa_course_new01");
  PaperAirplane& p = MakePlane(0, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-35, 1, 0));
  Throw(p);
  p.Update(300);
  // The hits come 350 ms apart. That is more than the 300 ms limit between contacts, so each one
  // counts, and the three at 0, 350 and 700 ms still fall within the 1000 ms window.
  for (int hit = 1; hit <= 3; ++hit) {
    p.ProcessHitWorld(1.0f, false, nullptr);
    EXPECT_EQ(p.GetHits(), hit);
    if (hit < 3) {
      EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_RECOVERING);
      p.Update(350);  // the 200 ms recovery is over, the 1000 ms window is not
      EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_FLYING);
    }
  }
  EXPECT_TRUE(p.IsRespawnRequested());
  // The third hit only asks for the respawn, which starts in this update. Its 16 ms already count
  // toward the 800.
  p.Update(16);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_RESPAWNING);
  EXPECT_EQ(p.GetRespawnEnd().x, -30.0f) << "the nearest respawn point behind -35";
  // 16 + 384 = 400 ms, so the plane is midway between -35 and -30.
  p.Update(384);  // 400 of 800 ms: half way
  EXPECT_NEAR(p.GetPos().x, -32.5f, 1e-4f);
  // Brings the total to 801 ms, just past the end. The plane and its body must agree again, and it
  // leaves at cruise speed.
  p.Update(401);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_FLYING);
  EXPECT_NEAR(p.GetPos().x, -30.0f, 1e-4f);
  EXPECT_NEAR(p.GetBody()->GetPos().x, -30.0f, 1e-4f);
  EXPECT_FLOAT_EQ(p.GetBody()->GetLinearVelocity().x, -6.5f);
}

TEST_F(PaperAirplanesTest, ContactsCountOnceWithin300MsOfTheWorldAnd700MsOfAnotherPlane) {
  PaperAirplane& a = MakePlane(0);
  PaperAirplane& b = MakePlane(1, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-1, 1, 1));
  Throw(a);
  Throw(b);
  a.Update(700);
  a.ProcessHitWorld(1.0f, false, nullptr);
  // Only 200 ms after the counted hit, so the next contact is ignored. A further 100 ms makes
  // exactly 300, which is enough.
  a.Update(200);
  a.ProcessHitWorld(1.0f, false, nullptr);
  EXPECT_EQ(a.GetHits(), 1);
  a.Update(100);
  a.ProcessHitWorld(1.0f, false, nullptr);
  EXPECT_EQ(a.GetHits(), 2) << "300 ms after the first";

  b.Update(700);
  b.ProcessHitPlane(0.5f, &b, &a);
  b.Update(500);
  // The planes are passed in the other order. 500 ms after the first contact it is still ignored
  // either way round; at 700 ms the next one counts.
  b.ProcessHitPlane(0.5f, &a, &b);
  EXPECT_EQ(b.GetHits(), 1);
  b.Update(200);
  b.ProcessHitPlane(0.5f, &b, &a);
  EXPECT_EQ(b.GetHits(), 2);
}

TEST_F(PaperAirplanesTest, TheCheckpointClockCrashesRevivesAndRetires) {
  MakeCourse("pa_course_new01");
  PaperAirplane& p = MakePlane(0, MGPA_PLANE_PAPER, true);
  EXPECT_EQ(p.GetTimeLeft(), 6000);
  Throw(p);
  // Twelve updates use up the 6000 ms exactly. The plane crashes only when the clock goes below
  // zero, which takes one more.
  for (int t = 0; t < 6000; t += 500) p.Update(500);
  EXPECT_EQ(p.GetTimeLeft(), 0);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_FLYING) << "at zero, not yet below";
  p.Update(500);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_CRASHED);
  EXPECT_EQ(p.GetHealth(), 0);
  p.ProcessPassedCheckPoint();
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_FLYING);
  EXPECT_EQ(p.GetHealth(), 5);
  // The clock restarts at a full 3000 ms; the overrun that caused the crash is not taken off.
  EXPECT_EQ(p.GetTimeLeft(), 3000);
  // Six updates bring the clock to 0 and the seventh takes it below.
  for (int t = 0; t < 3500; t += 500) p.Update(500);
  EXPECT_EQ(p.GetFlightState(), PaperAirplane::STATE_CRASHED);
  // Eight updates make exactly 4000 ms crashed, which is not yet enough. The ninth goes over and
  // retires the plane.
  for (int t = 0; t < 4000; t += 500) p.Update(500);
  EXPECT_FALSE(p.IsRetired()) << "four seconds crashed";
  p.Update(500);
  EXPECT_TRUE(p.IsRetired());
}

TEST_F(PaperAirplanesTest, ACheckpointPassedOnTheFarSideOfTheCentreLineIsNeverGot) {
  MakeCourse("pa_course_new01");
  PaperAirplane& p = MakePlane(0, MGPA_PLANE_PAPER, true, 1.0f, hmVector3(-26, 1, 0.4f));
  Throw(p);
  p.Update(10);
  EXPECT_EQ(p.GetTimeLeft(), 6000 - 10 + 3000) << "the checkpoint on the centre line at -25";
  // The one at (-50, 1, 0.5) passed on the other side.
  p.GetBody()->SetPos(hmVector3(-51, 1, -0.2f));
  p.Update(10);
  // 8990 less the 10 ms of this frame: passing on the wrong side gave no time.
  EXPECT_EQ(p.GetTimeLeft(), 8980);
  // Now on the checkpoint's own side, but the plane has passed it before, so only the clock's 10
  // ms come off.
  p.GetBody()->SetPos(hmVector3(-51, 1, 0.3f));
  p.Update(10);
  EXPECT_EQ(p.GetTimeLeft(), 8970) << "already recorded as the furthest";
}

TEST_F(PaperAirplanesTest, TargetsAreInRangeInTheThreeBoxesAhead) {
  // The vectors are offsets from the plane, with ahead being negative x. A height of 0.7 is
  // accepted at 10 ahead but not at 15, so the allowed height shrinks with distance. The last
  // cases show targets too close, at 0.9, and too far, at 20.1.
  EXPECT_TRUE(PaperAirplane::IsInTargettingRange(hmVector3(-10.0f, 0.7f, 0.0f)));
  EXPECT_FALSE(PaperAirplane::IsInTargettingRange(hmVector3(-15.0f, 0.7f, 0.0f)));
  EXPECT_FALSE(PaperAirplane::IsInTargettingRange(hmVector3(-0.9f, 0.0f, 0.0f)));
  EXPECT_TRUE(PaperAirplane::IsInTargettingRange(hmVector3(-20.0f, 0.6f, -0.6f)));
  EXPECT_FALSE(PaperAirplane::IsInTargettingRange(hmVector3(-20.1f, 0.0f, 0.0f)));
}

TEST_F(PaperAirplanesTest, ALockTakes500MsInRangeAndTheTargetsBoostBreaksIt) {
  PaperAirplane& a = MakePlane(0, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-1, 1, 0));
  // Eight metres ahead of the first plane and 0.2 to the side, which is within range. Only the
  // plane updates run, so the gap stays the same while the lock builds up.
  PaperAirplane& b = MakePlane(1, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-9, 1, 0.2f));
  a.AddTarget(&b);
  b.AddTarget(&a);
  Throw(a);
  Throw(b);
  for (int t = 100; t <= 400; t += 100) {
    a.Update(100);
    EXPECT_EQ(a.GetLockTimer(0), t);
  }
  a.Update(100);
  EXPECT_EQ(a.GetLockTimer(0), 500);
  a.Update(100);
  EXPECT_EQ(a.GetLockTimer(0), 500) << "at most 500";
  EXPECT_EQ(a.GetIndicatorState(), PaperAirplane::INDICATOR_GROW) << "the invitation to dash";
  // The other plane's boost clears the timer at once, without an update of the plane that held the
  // lock.
  b.ProcessBoost();
  EXPECT_EQ(a.GetLockTimer(0), 0);
}

TEST_F(PaperAirplanesTest, ATornadoTumblesAPaperPlaneButOnlySlowsAndSinksAStealthPlane) {
  PAPowerup tornado;
  tornado.mType = Enums::MGPA_POWERUP_TORNADO;
  PaperAirplane& stealth = MakePlane(0, MGPA_PLANE_STEALTH);
  PaperAirplane& paper = MakePlane(1, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-1, 1, 1));
  Throw(stealth);
  Throw(paper);
  // The stealth plane gets a push instead of a tumble: 0.0005 x 16 = 0.008 off its forward speed
  // and 0.002 x 16 = 0.032 downward.
  stealth.ApplyPowerup(tornado, 16);
  // (0.0005, -0.002) x mass over 16 ms.
  EXPECT_NEAR(stealth.GetBody()->GetLinearVelocity().x, -6.5f + 0.008f, 1e-5f);
  EXPECT_NEAR(stealth.GetBody()->GetLinearVelocity().y, -0.032f, 1e-5f);
  EXPECT_EQ(stealth.GetFlightState(), PaperAirplane::STATE_FLYING);
  paper.ApplyPowerup(tornado, 16);
  EXPECT_EQ(paper.GetFlightState(), PaperAirplane::STATE_TUMBLING);
  EXPECT_FALSE(paper.HasVerticalControl());
  EXPECT_NEAR(paper.GetBody()->GetAngularVelocity().y, 8.0f, 1e-4f);
}

TEST_F(PaperAirplanesTest, APlaneTypePastTheTableFliesAsThePaperPlane) {
  // 7 lies outside the table of plane types. It has to give the paper plane's body, speeds and
  // boosts instead of reading past the end.
  PaperAirplane& p = MakePlane(0, static_cast<MGPAPlaneType>(7));
  ASSERT_NE(p.GetBody(), nullptr) << "the paper plane's body";
  EXPECT_EQ(p.GetProperties().mCruiseSpeed, 6.5f);
  EXPECT_EQ(p.GetProperties().mTopSpeed, 9.5f);
  EXPECT_EQ(p.GetBoostsLeft(), 3);
  PaperAirplane& fighter = MakePlane(1, MGPA_PLANE_FIGHTER);
  EXPECT_EQ(fighter.GetProperties().mCruiseSpeed, 8.5f);
  // Changing the type replaces the speeds, and the plane must still have a body afterwards.
  fighter.ChangePlaneType(MGPA_PLANE_RED);
  EXPECT_EQ(fighter.GetProperties().mTopSpeed, 12.0f);
  EXPECT_NE(fighter.GetBody(), nullptr);
}

}  // namespace
