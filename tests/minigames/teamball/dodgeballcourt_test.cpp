// The court's places, worked from its layout rules: start places alternate
// outwards from the middle, balls lie on the centre line 7.28 / (n + 1) apart,
// eliminated kids wait 1 m outside the side line, and the centre line counts
// as both teams' and as the upper half.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"

namespace {

// Checks the court's geometry by asking for places, directions and distances and comparing them
// with values worked out by hand. The fixture initializes the court with an identity matrix, so
// its results can be read directly in court space: x runs from team 0's back line at -4.82 to team
// 1's at 4.82, and z between the side lines at -3.64 and 3.64. The level test at the end builds
// its own courts from the game's level tables and checks the step between court and world space.
class DodgeballCourtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teamballtest::BringUpPools();
    hmSetIdentity(identity_);
    court_.Initialize(&identity_, nullptr);
  }
  hmMatrix4 identity_;
  DodgeballCourt court_;
};

TEST_F(DodgeballCourtTest, StartPlacesAlternateOutwardsAndMirror) {
  EXPECT_NEAR(court_.GetStartPosition(0, 0, 1).z, 0.0f, 1e-5f) << "a team of one stands in the middle";
  EXPECT_NEAR(court_.GetStartPosition(0, 1, 1).z, 0.0f, 1e-5f);
  struct Case {
    int team, slot;
    float x, z;
  };
  // Neighbours stand 7.28 / (4 + 1) = 1.456 apart, so the places lie at half and one and a half
  // spacings: 0.728 and 2.184. Both teams stand 0.5 m inside their back line, at 4.82 - 0.5 =
  // 4.32, and team 1 has the signs of x and z turned round.
  const Case cases[] = {
      {0, 0, -4.32f, -0.728f}, {0, 1, -4.32f, 0.728f}, {0, 2, -4.32f, -2.184f}, {0, 3, -4.32f, 2.184f},
      {1, 0, 4.32f, 0.728f},   {1, 1, 4.32f, -0.728f}, {1, 2, 4.32f, 2.184f},   {1, 3, 4.32f, -2.184f},
  };
  for (const Case& c : cases) {
    const hmVector3 p = court_.GetStartPosition(c.slot, c.team, 4);
    EXPECT_NEAR(p.x, c.x, 1e-5f) << c.team << "/" << c.slot;
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, c.z, 1e-5f) << c.team << "/" << c.slot;
  }
  // Each team faces the other: +x is the angle pi/2 (sin, cos), -x is 3 pi/2.
  EXPECT_NEAR(court_.GetStartDirection(0, 0, 4), 1.5707964f, 1e-5f);
  EXPECT_NEAR(court_.GetStartDirection(0, 1, 4), 4.712389f, 1e-5f);
}

TEST_F(DodgeballCourtTest, SixBallsLieOnTheCentreLineOrOnTheBiasedSide) {
  // Six balls lie 7.28 / 7 = 1.04 apart, which gives offsets of 0.52, 1.56 and 2.6 to either side
  // of the middle.
  const float z[6] = {-0.52f, 0.52f, -1.56f, 1.56f, -2.6f, 2.6f};
  for (int i = 0; i < 6; ++i) {
    const hmVector3 p = court_.GetBallStartPosition(i, 6);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f) << i;
    EXPECT_NEAR(p.y, 0.117f, 1e-6f) << i;
    EXPECT_NEAR(p.z, z[i], 1e-5f) << i;
  }
  // The second flag picks the side: true moves the balls towards team 1 at +x, false towards team
  // 0.
  court_.SetBallPositioningBias(true, true);
  EXPECT_NEAR(court_.GetBallStartPosition(3, 6).x, 1.0f, 1e-6f) << "1 m inside team 1's half";
  court_.SetBallPositioningBias(true, false);
  EXPECT_NEAR(court_.GetBallStartPosition(3, 6).x, -1.0f, 1e-6f);
}

TEST_F(DodgeballCourtTest, EliminatedKidsWaitInARowBesideTheCourt) {
  const hmVector3 p = court_.GetEliminatedPosition(2, 0);
  EXPECT_NEAR(p.x, -3.2f, 1e-5f);
  EXPECT_NEAR(p.z, -4.64f, 1e-5f);
  EXPECT_NEAR(court_.GetEliminatedPosition(0, 1).x, 1.0f, 1e-6f);
  EXPECT_NEAR(court_.GetEliminatedDirection(0, 0), 0.0f, 1e-6f) << "facing +z";
}

TEST_F(DodgeballCourtTest, TheCentreLineIsReachableByBothAndCountsAsUpper) {
  // r = 0.117 - 0.05 = 0.067.
  struct Case {
    float x;
    bool team0, team1;
  };
  // Each team reaches r past the centre line, with r itself excluded: team 0 needs x below 0.067
  // and team 1 needs x above -0.067. A ball at 0.066 is therefore open to both, while one at 0.067
  // belongs to team 1 alone.
  const Case cases[] = {{0.0f, true, true}, {0.066f, true, true}, {0.067f, false, true}, {-0.067f, true, false},
                        {-1.0f, true, false}, {1.0f, false, true}};
  for (const Case& c : cases) {
    const hmVector3 p(c.x, 0.117f, 0.0f);
    EXPECT_EQ(court_.IsBallReachable(&p, 0), c.team0) << c.x;
    EXPECT_EQ(court_.IsBallReachable(&p, 1), c.team1) << c.x;
  }
  const hmVector3 line(0.0f, 0.0f, 1.0f), below(-0.001f, 0.0f, 1.0f);
  EXPECT_TRUE(court_.BallIsOnUpperCourtHalf(&line));
  EXPECT_FALSE(court_.BallIsOnUpperCourtHalf(&below));
  // The lines themselves are in bounds, even where two of them meet; 1 cm beyond the back line is
  // out.
  const hmVector3 corner(4.82f, 0.0f, -3.64f), out(4.83f, 0.0f, 0.0f);
  EXPECT_TRUE(court_.IsPointInBounds(&corner));
  EXPECT_FALSE(court_.IsPointInBounds(&out));
}

TEST_F(DodgeballCourtTest, WallsPushIntoTheKidsOwnHalfByTheirDistance) {
  const hmVector3 p(-3.82f, 0.0f, 2.64f);  // team 0: 1 m from its back line and from the far side line
  EXPECT_NEAR(court_.GetDistanceFromWall(&p, 0, DODGEBALL_WALL_BACK), 1.0f, 1e-5f);
  // The near side line is the one at negative z, so the distance is 2.64 + 3.64 = 6.28; the far
  // one gives 3.64 - 2.64 = 1.
  EXPECT_NEAR(court_.GetDistanceFromWall(&p, 0, DODGEBALL_WALL_SIDE_NEAR), 6.28f, 1e-5f);
  EXPECT_NEAR(court_.GetDistanceFromWall(&p, 0, DODGEBALL_WALL_SIDE_FAR), 1.0f, 1e-5f);
  EXPECT_NEAR(court_.GetDistanceFromWall(&p, 0, DODGEBALL_WALL_CENTER), 3.82f, 1e-5f);
  // The vector points away from the wall and is as long as the distance to it, so it grows as the
  // kid moves off: 1 from the back line here, but 3.82 from the centre line below. Callers must
  // not take its length as a force that is strongest near the wall.
  const hmVector3 back = court_.GetWallRepulsionVector(&p, 0, DODGEBALL_WALL_BACK);
  EXPECT_NEAR(back.x, 1.0f, 1e-5f);
  const hmVector3 center = court_.GetWallRepulsionVector(&p, 0, DODGEBALL_WALL_CENTER);
  EXPECT_NEAR(center.x, -3.82f, 1e-5f);
  const hmVector3 far = court_.GetWallRepulsionVector(&p, 0, DODGEBALL_WALL_SIDE_FAR);
  EXPECT_NEAR(far.z, -1.0f, 1e-5f);
  // For team 1 the directions along x are reversed, because its back line lies at +x.
  const hmVector3 q(3.82f, 0.0f, 0.0f);
  EXPECT_NEAR(court_.GetWallRepulsionVector(&q, 1, DODGEBALL_WALL_BACK).x, -1.0f, 1e-5f);
  EXPECT_NEAR(court_.GetWallRepulsionVector(&q, 1, DODGEBALL_WALL_CENTER).x, 3.82f, 1e-5f);
}

TEST_F(DodgeballCourtTest, RandomPlacesStayInsideTheirHalf) {
  // The draws are not seeded, so the bounds have to hold for every possible value. The z ranges
  // are not centred on 0: kids get -3.24 to 2.96, balls -3.14 to 3.36.
  for (int i = 0; i < 200; ++i) {
    const hmVector3 a = court_.GetRandomStartPosition(0);
    EXPECT_TRUE(a.x <= -0.4f && a.x >= -3.6f && a.z >= -3.24f && a.z <= 2.96f) << a.x << " " << a.z;
    const hmVector3 b = court_.GetBallStartPositionRandom(true);
    EXPECT_TRUE(b.x >= 0.5f && b.x <= 3.0f && b.z >= -3.14f && b.z <= 3.36f) << b.x << " " << b.z;
  }
}

TEST(DodgeballCourtLevels, TheLevelTablesPutTheCourtWhereTheyName) {
  teamballtest::BringUpPools();
  MGDodgeball game(nullptr);
  struct Case {
    int level;
    int area;
    float x, y, z, rotation;
  };
  const Case cases[] = {{0, 0, 46.2375f, 0.0f, -71.897f, 3.6838f},
                        {1, 2, 85.1729f, -0.03575f, 0.3118f, 2.4599f},
                        {2, 1, -48.8432f, 1.19415f, 22.6057f, 0.5337f}};
  for (const Case& c : cases) {
    game.mLevel = c.level;
    // Builds the court matrix from the level chosen just above, so mLevel must be set first and
    // the court initialized afterwards.
    game.InitTransformMatrix();
    EXPECT_EQ(static_cast<int>(MGDodgeball::kDodgeballArea[c.level]), c.area);
    DodgeballCourt court;
    court.Initialize(&game.mCourtMatrix, nullptr);
    // Court +x (towards team 1) is the rotation's first row: (cos, 0, -sin).
    const hmVector3 origin = court.ToWorld(hmVector3(0, 0, 0));
    const hmVector3 ahead = court.ToWorld(hmVector3(1, 0, 0));
    EXPECT_NEAR(origin.x, c.x, 1e-4f);
    EXPECT_NEAR(origin.y, c.y, 1e-5f);
    EXPECT_NEAR(origin.z, c.z, 1e-4f);
    EXPECT_NEAR(ahead.x - origin.x, std::cos(c.rotation), 1e-5f);
    EXPECT_NEAR(ahead.z - origin.z, -std::sin(c.rotation), 1e-5f);
    // ToCourt has to undo ToWorld, both the turn and the shift, so the point 1 m ahead comes back
    // as (1, 0, 0).
    const hmVector3 back = court.ToCourt(ahead);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.z, 0.0f, 1e-4f);
  }
  // This is the reverse of the area table: area 1 is level 2 and area 2 is level 1. A number
  // without a level, such as 7, falls back to level 0.
  EXPECT_EQ(MGDodgeball::GetLevelIndex(1), 2);
  EXPECT_EQ(MGDodgeball::GetLevelIndex(2), 1);
  EXPECT_EQ(MGDodgeball::GetLevelIndex(7), 0);
}

}  // namespace
