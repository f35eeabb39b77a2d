// The pick-ups and obstacles of a course: what each game and dare places, who
// takes what, tornadoes and their height, the ring dare's misses, the end
// target, the sway of tornadoes and kites, the sprinkler's spray, and the
// limits of the tables.
#include "paperairplanes_fixture.h"

#include <cmath>

#include "engine/physics/physicsrigidbody.h"
#include "minigames/flight/paobstaclemanager.h"
#include "minigames/flight/papowerupmanager.h"

namespace {

using patest::PaperAirplanesTest;
using Dare = Enums::MiniGameDareType;

// Keeps one pick-up manager over the course the base fixture owns. A test builds both, looks up
// table entries by type and by place along the course, and moves planes by their bodies before it
// runs the pick-up test by hand, so no frame loop takes part unless the test starts one.
class PaperAirplanesPickupTest : public PaperAirplanesTest {
 protected:
  // Each call replaces both the course and the manager, so pointers and references got from an
  // earlier call must not be used afterwards. The dare is a plain int so that a test can also pass
  // values with no name, such as 40.
  PAPowerupManager& MakePickups(int dare, bool tornadoes = true, const char* course = "pa_course_new00") {
    MakeCourse(course);
    pickups_ = std::make_unique<PAPowerupManager>();
    pickups_->Initialize(hmVector3(0, 0, 0), course, course_.get(), static_cast<Dare>(dare), tornadoes);
    pickups_->GeneratePartFx();
    return *pickups_;
  }
  // The manager was given a raw pointer to the course, so it goes first, while the course, the
  // database and the physics world still stand.
  void TearDown() override {
    pickups_.reset();
    PaperAirplanesTest::TearDown();
  }
  int Count(Enums::MGPA_PowerupType type) const {
    int n = 0;
    for (int i = 0; i < pickups_->GetCount(); ++i) n += pickups_->GetPowerup(i).mType == type;
    return n;
  }
  // Compares the base place, which sway leaves alone, so a tornado is still found at -60 after it
  // has moved. The match is exact, so x must be the record's own number. Gives the first match in
  // table order, or null.
  const PAPowerup* Find(Enums::MGPA_PowerupType type, float x) const {
    for (int i = 0; i < pickups_->GetCount(); ++i)
      if (pickups_->GetPowerup(i).mType == type && pickups_->GetPowerup(i).mBasePos.x == x) return &pickups_->GetPowerup(i);
    return nullptr;
  }
  // The plane put at a place, as its update reads it back.
  static void Put(PaperAirplane& p, const hmVector3& at) {
    p.GetBody()->SetPos(at);
    // A step of 0 ms lets the plane take over its body's place without any time in which to fly
    // on.
    p.Update(0);
  }

  std::unique_ptr<PAPowerupManager> pickups_;
};

TEST_F(PaperAirplanesPickupTest, EachGameAndDarePlacesItsOwnPickups) {
  // The first two rows differ only in the tornado flag, which shows that it acts apart from the
  // dare. Dares 22 and 25 split the 12 rings of dare 18 into 10 and 2.
  struct Case {
    int dare;
    bool tornadoes;
    int rings, speeds, boosts, repairs, tornadoCount;
  } cases[] = {
      // The checkpoint game and the race: no rings; the speed past the end is never placed.
      {-1, true, 0, 1, 1, 1, 1},
      {-1, false, 0, 1, 1, 1, 0},
      // Points: every ring, no speed or boost.
      {18, true, 12, 0, 0, 1, 1},
      // The red ring dare: the red rings only.
      {22, true, 10, 0, 0, 1, 1},
      {25, true, 2, 0, 0, 1, 1},
      {28, true, 0, 0, 0, 1, 1},
      // Any other value places everything.
      {40, true, 12, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    MakePickups(c.dare, c.tornadoes);
    // The end target is a ring of no colour besides the course's rings.
    EXPECT_EQ(Count(Enums::MGPA_POWERUP_POINTS), c.rings + 1) << c.dare;
    EXPECT_EQ(Count(Enums::MGPA_POWERUP_SPEED), c.speeds) << c.dare;
    EXPECT_EQ(Count(Enums::MGPA_POWERUP_BOOST), c.boosts) << c.dare;
    EXPECT_EQ(Count(Enums::MGPA_POWERUP_REPAIR), c.repairs) << c.dare;
    EXPECT_EQ(Count(Enums::MGPA_POWERUP_TORNADO), c.tornadoCount) << c.dare;
  }
}

TEST_F(PaperAirplanesPickupTest, RingsAreWorthTheirColourInThePointsGamesAndOneOtherwise) {
  MakePickups(18);
  EXPECT_EQ(Find(Enums::MGPA_POWERUP_POINTS, -10.0f)->mPoints, 10);
  EXPECT_EQ(Find(Enums::MGPA_POWERUP_POINTS, -35.0f)->mPoints, 20);
  // The same ring is looked up again because this call has replaced the table; under dare 22 its
  // worth falls from 10 to 1.
  MakePickups(22);
  EXPECT_EQ(Find(Enums::MGPA_POWERUP_POINTS, -10.0f)->mPoints, 1);
}

TEST_F(PaperAirplanesPickupTest, TheEndTargetStandsOneMetreBeforeTheEndAndNobodyTakesIt) {
  PAPowerupManager& m = MakePickups(-1);
  // The table is sorted by falling x, so the end target at -(100 - 1) = -99 is the last entry.
  const PAPowerup& end = m.GetPowerup(m.GetCount() - 1);
  EXPECT_EQ(end.mType, Enums::MGPA_POWERUP_POINTS);
  EXPECT_EQ(end.mColor, Enums::MGPA_COLOR_NONE);
  EXPECT_EQ(end.mBasePos.x, -99.0f);
  EXPECT_EQ(end.mBasePos.y, 1.5f);
  EXPECT_EQ(end.mBasePos.z, 0.0f);
  // Every player's flag is set from the start, so the entry counts as already taken for everyone.
  for (bool taken : end.mCollected) EXPECT_TRUE(taken);
  // Course order: the nearest the start first.
  for (int i = 1; i < m.GetCount(); ++i) EXPECT_GE(m.GetPowerup(i - 1).mBasePos.x, m.GetPowerup(i).mBasePos.x);
}

TEST_F(PaperAirplanesPickupTest, TwoPlanesOnOneRingInOneFrameTheFirstInPlayerOrderScores) {
  PAPowerupManager& m = MakePickups(18);
  PaperAirplane& a = MakePlane(0);
  // The first reference stays good when the second plane is added, since the fixture's vector
  // holds owning pointers and growth moves only those.
  PaperAirplane& b = MakePlane(1);
  Throw(a);
  Throw(b);
  Put(a, hmVector3(-10, 1, 0));
  // Set 0.1 aside but still on the ring, so only the order of the two calls below decides who
  // scores.
  Put(b, hmVector3(-10, 1, 0.1f));
  m.PowerupPickupTest(&a, 16);
  m.PowerupPickupTest(&b, 16);
  EXPECT_EQ(a.GetPoints(), 10);
  EXPECT_EQ(b.GetPoints(), 0);
  const PAPowerup* ring = Find(Enums::MGPA_POWERUP_POINTS, -10.0f);
  for (bool taken : ring->mCollected) EXPECT_TRUE(taken) << "gone for everybody";
  EXPECT_EQ(ring->mEffect, GUID_BAD);
}

TEST_F(PaperAirplanesPickupTest, ASpeedTakenByOnePlayerStillWorksForTheNextAndARepairIsNeverTaken) {
  PAPowerupManager& m = MakePickups(-1);
  PaperAirplane& a = MakePlane(0);
  PaperAirplane& b = MakePlane(1);
  Throw(a);
  Throw(b);
  for (PaperAirplane* p : {&a, &b}) {
    Put(*p, hmVector3(-20, 1, 0));
    m.PowerupPickupTest(p, 16);
    EXPECT_FLOAT_EQ(p->GetVelocity().x, -9.5f) << "-6.5 - 4 held at the top speed";
    // The plane has not moved, so only this player's flag keeps the count at 1.
    m.PowerupPickupTest(p, 16);
    EXPECT_EQ(p->GetPickups(), 1) << "once for each player";
  }
  const PAPowerup* speed = Find(Enums::MGPA_POWERUP_SPEED, -20.0f);
  EXPECT_TRUE(speed->mCollected[0]);
  EXPECT_TRUE(speed->mCollected[1]);
  // Player 2 has no plane here; unlike a ring, a speed sets the flag of its taker alone.
  EXPECT_FALSE(speed->mCollected[2]);

  Put(a, hmVector3(-40, 1, 0));
  m.PowerupPickupTest(&a, 16);
  EXPECT_FALSE(Find(Enums::MGPA_POWERUP_REPAIR, -40.0f)->mCollected[0]);
}

TEST_F(PaperAirplanesPickupTest, ATornadoActsEveryFrameBelowFourMetresAndNeverAbove) {
  PAPowerupManager& m = MakePickups(-1);
  PaperAirplane& p = MakePlane(0, MGPA_PLANE_STEALTH);
  Throw(p);
  Put(p, hmVector3(-60, 4.5f, 0));
  m.PowerupPickupTest(&p, 16);
  EXPECT_FLOAT_EQ(p.GetBody()->GetLinearVelocity().y, 0.0f);
  Put(p, hmVector3(-60, 1, 0.3f));
  // Read after the plane is put in place, so that the difference below comes from the two pick-up
  // calls alone.
  const float before = p.GetBody()->GetLinearVelocity().y;
  m.PowerupPickupTest(&p, 16);
  m.PowerupPickupTest(&p, 16);
  // Two calls of 16 ms make 0.032 s; at 2 per second the upward speed drops by 0.064. A pick-up
  // that worked once would give only half of that.
  EXPECT_NEAR(p.GetBody()->GetLinearVelocity().y, before - 2.0f * 0.032f, 1e-5f);
  EXPECT_FALSE(Find(Enums::MGPA_POWERUP_TORNADO, -60.0f)->mCollected[0]);
}

TEST_F(PaperAirplanesPickupTest, TornadoesSwaySideways) {
  PAPowerupManager& m = MakePickups(-1);
  // Half a second is a quarter of the 2 s swing, where the offset is greatest.
  m.Update(500);
  // 0.5 sin(pi x 0.5 s).
  EXPECT_NEAR(Find(Enums::MGPA_POWERUP_TORNADO, -60.0f)->mPos.z, 0.5f, 1e-5f);
  EXPECT_EQ(Find(Enums::MGPA_POWERUP_SPEED, -20.0f)->mPos.z, 0.0f) << "the others stay";
}

TEST_F(PaperAirplanesPickupTest, TheRedRingDareFailsAtTheThirdRingPassedByMoreThanTwo) {
  PAPowerupManager& m = MakePickups(22);
  const auto red = Enums::MGPA_COLOR_RED;
  // Rings at -10, -18, -26; 10 rings with 8 required allow 2 misses.
  EXPECT_TRUE(m.CheckForPassedRing(hmVector3(-27.9f, 1, 0), red, 2));
  // No ring has been taken, so each one passed is a miss. At -27.9 the ring at -26 is only 1.9
  // behind and two misses count; at -28.1 it is 2.1 behind and the third exceeds the allowance.
  EXPECT_FALSE(m.CheckForPassedRing(hmVector3(-28.1f, 1, 0), red, 2));
  EXPECT_TRUE(m.CheckForPassedRing(hmVector3(-28.1f, 1, 0), red, 3));
}

TEST_F(PaperAirplanesPickupTest, AReversedCourseTurnsThePickupsEndForEnd) {
  MakeCourse("pa_course_new00", true);
  pickups_ = std::make_unique<PAPowerupManager>();
  // Built by hand because MakePickups has no way to ask for a reversed course. The speed lands at
  // -(100 - 20) = -80, while a turned end target would be at -1.
  pickups_->Initialize(hmVector3(0, 0, 0), "pa_course_new00", course_.get(), Enums::DARE_NONE, true);
  // The speed at -20 stands at -80 on the reversed course; the end target is not turned.
  ASSERT_NE(Find(Enums::MGPA_POWERUP_SPEED, -80.0f), nullptr);
  EXPECT_EQ(pickups_->GetPowerup(pickups_->GetCount() - 1).mBasePos.x, -99.0f);
}

TEST_F(PaperAirplanesPickupTest, KitesBobAndTheSprinklerSprayTellsAPlaneItIsIn) {
  MakeCourse("pa_course_new00");
  PAObstacleManager obstacles;
  obstacles.Initialize(hmVector3(0, 0, 0), "pa_course_new00", course_.get());
  ASSERT_EQ(obstacles.GetCount(), 2);
  PAObstacle& kite = obstacles.GetObstacle(0);
  EXPECT_EQ(kite.GetKind(), PA_OBSTACLE_KITE);
  EXPECT_EQ(kite.GetPartCount(), 2);
  const float phase = kite.GetTime();
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(phase, 1.0f);
  // The kite may start anywhere in its first second, so the step is whatever is left of it: a
  // phase of 0.3 needs 700 ms.
  obstacles.Update(static_cast<int>(std::lround((1.0f - phase) * 1000.0f)));
  // At 1 s: 1.5 + 0.5 sin(pi / 2), and 1 + 0.25 sin(pi).
  EXPECT_NEAR(kite.GetPos().y, 2.0f, 1e-4f);
  EXPECT_NEAR(kite.GetPos().z, 1.0f, 1e-4f);

  PAObstacle& sprinkler = obstacles.GetObstacle(1);
  ASSERT_EQ(sprinkler.GetKind(), PA_OBSTACLE_SPRINKLER);
  ASSERT_NE(sprinkler.GetPhantom(), nullptr);
  EXPECT_EQ(sprinkler.GetPart(0), nullptr) << "the spray volume is the overlap volume";
  EXPECT_NE(sprinkler.GetPart(1), nullptr);
  PaperAirplane& p = MakePlane(0, MGPA_PLANE_PAPER, false, 1.0f, hmVector3(-85, 0.8f, -1));
  Throw(p);
  // Stops the thrown plane so that the physics step, which reports the overlap, does not carry it
  // out of the spray.
  p.GetBody()->SetLinearVelocity(hmVector3(0, 0, 0));
  manager_->Update(16);
  EXPECT_TRUE(p.IsInSprinkler());
  // Released here, while the course and the physics world still exist; both go in TearDown.
  obstacles.Uninitialize();
}

class PaperAirplanesFullCourseTest : public PaperAirplanesPickupTest {
 protected:
  // Runs inside the base SetUp after the normal scene files are written and before the database is
  // loaded, so the kite written here replaces the usual one and the added text becomes part of the
  // database.
  void WriteExtraDisc() override {
    std::string text = "collection mg_paperairplanes pa_course_new05\nfloat length = 200\n"
                       "Structs::MGPA_Powerup[] powerups =";
    for (int i = 0; i < 100; ++i) text += " {4 -1 " + std::to_string(-1 - i) + " 1 0}";
    // One sprinkler past the table of 256 at each half metre.
    text += "\nStructs::MGPA_Obstacle[] obstacles =";
    // The places run from -1 to -1 - 0.5 x 256 = -129, so the one too many is the farthest.
    for (int i = 0; i < 257; ++i) text += " {1 " + std::to_string(-1.0 - 0.5 * i) + " 0 0 0}";
    extraDatabase_ = text + "\n";
    // A kite of nine parts.
    std::string kite = "world gravity 0 0 0 min -20 -20 -20 max 20 20 20 tolerance 0.1 iterations 4\n"
                       "shape bit box 0.05 0.05 0.05\nsystem\n";
    for (int i = 0; i < 9; ++i) kite += "body kite_" + std::to_string(i) + " shape=bit pos=0," + std::to_string(i) + ",0\n";
    phystest::scene::SceneDescription desc;
    std::string error;
    ASSERT_TRUE(phystest::scene::ParseSceneText(kite, &desc, &error)) << error;
    Write("kite", desc);
  }
};

TEST_F(PaperAirplanesFullCourseTest, FullTablesKeepTheEndTargetAndStopKitesAtEightPartsAndObstaclesAt256) {
  PAPowerupManager& m = MakePickups(-1, true, "pa_course_new05");
  ASSERT_EQ(m.GetCount(), PAPowerupManager::kMaxPowerups);
  // Of the 100 records at -1 to -100 the first 95 stay, ending at -95 in entry 94. Entry 95, the
  // last of the table, goes to the end target at -(200 - 1).
  EXPECT_EQ(m.GetPowerup(95).mBasePos.x, -199.0f) << "the end target";
  EXPECT_EQ(m.GetPowerup(94).mBasePos.x, -95.0f);
  EXPECT_NE(phystest::Printed().find("the end target takes the last pick-up's place"), std::string::npos);

  // The kites of course 0 with the nine-part description.
  PAObstacleManager obstacles;
  // The name chooses the obstacle records, so course 0's kite is read although the course object
  // is still the crowded one.
  obstacles.Initialize(hmVector3(0, 0, 0), "pa_course_new00", course_.get());
  EXPECT_EQ(obstacles.GetObstacle(0).GetPartCount(), PAObstacle::kMaxParts);
  EXPECT_NE(phystest::Printed().find("kite has 9 parts"), std::string::npos) << phystest::Printed();
  obstacles.Uninitialize();

  // The crowded course's 257 sprinklers: the table's 256, the last left out.
  PAObstacleManager crowded;
  crowded.Initialize(hmVector3(0, 0, 0), "pa_course_new05", course_.get());
  ASSERT_EQ(crowded.GetCount(), PAObstacleManager::kMaxObstacles);
  // Entry 255 is the last one kept: -1 - 0.5 x 255 = -128.5.
  EXPECT_FLOAT_EQ(crowded.GetObstacle(255).GetPos().x, -128.5f);
  EXPECT_NE(phystest::Printed().find("pa_course_new05 has more than 256 obstacles; the rest are left out"),
            std::string::npos);
  crowded.Uninitialize();
}

}  // namespace
