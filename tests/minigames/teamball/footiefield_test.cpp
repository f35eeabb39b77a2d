// The field's places worked by hand from its tables: landing targets stay in
// the receiving half on the receiving role's side, the juggle targets move
// towards the middle with each touch, the offsets by timing, the jump-juggle
// rule, the keeper's distance from his line, the reach tests, team 1's
// mirror, and the win celebrations' choice and spots.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/trig.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;

// A field on the world's axes.
struct IdentityField : FootieField {
  // Setting the field up in the constructor lets a test declare it const, so the calls it makes
  // afterwards are all const ones.
  IdentityField() {
    hmMatrix4 identity;
    hmSetIdentity(identity);
    Initialize(&identity, nullptr);
  }
};

TEST(FootieFieldTest, EveryLandingTargetOfTeamZeroLiesInItsHalfOnTheRolesSide) {
  FootieField field;
  hmMatrix4 identity;
  hmSetIdentity(identity);
  field.Initialize(&identity, nullptr);
  // A fixed seed makes the random scatter repeat from run to run, so a failing target fails again
  // the same way.
  Vorn::Math::SeedRandom(7);
  // a and b are the two places given to the jump juggle, far and a those given to the quick pass.
  // far lies 0.1 inside the x limit and right on the z limit checked below, so scatter added to it
  // could easily leave the box unless it is clamped.
  const hmVector3 a(-2.4f, 0, -1.65f), b(-2.0f, 0, 0.6f), far(-0.2f, 0, 2.4f);
  for (int i = 0; i < 200; ++i)
    for (int r = 0; r < 4; ++r) {
      const FootieRole role = static_cast<FootieRole>(r);
      // The timing repeats every 4 rounds and the touch count below every 3, so each of the twelve
      // pairs comes up once in any twelve rounds.
      const FootieTiming timing = static_cast<FootieTiming>(i % 4);
      const hmVector3 targets[] = {field.GetServeTarget(role, 0),
                                   field.GetDiveSaveTarget(role, 0),
                                   field.GetJuggleTarget(role, 1 + i % 3, timing, 0),
                                   field.GetGiveAwayTarget(role, timing, 0),
                                   field.GetBlockTarget(role, 0),
                                   field.GetJumpJuggleTarget(role, &a, &b, timing, 0),
                                   field.GetQuickPassTarget(role, &far, &a, timing, 0)};
      for (const hmVector3& t : targets) {
        // Team 0 has the half with negative x. The slack of 1e-5 in these bounds only absorbs
        // float rounding for targets that sit exactly on a limit.
        ASSERT_GE(t.x, -3.8f - 1e-5f);
        ASSERT_LE(t.x, -0.1f + 1e-5f);
        // Role 1 of the four is not singled out by number: only the left attacker is held to
        // negative z, the other three to positive. For the left attacker the line from a past b
        // would run to z 2.85, yet the jump-juggle target must still be at -0.6 or below, so the
        // role's side wins over the direction of the pass.
        if (role == FOOTIE_ROLE_OFFENSE_LEFT)
          ASSERT_LE(t.z, -0.6f + 1e-5f) << "role " << r;
        else
          ASSERT_GE(t.z, 0.6f - 1e-5f) << "role " << r;
        ASSERT_GE(t.z, -2.4f - 1e-5f);
        ASSERT_LE(t.z, 2.4f + 1e-5f);
      }
    }
}

TEST(FootieFieldTest, JuggleTargetsMoveTowardsTheMiddleAndOffsetsFollowTheTiming) {
  FootieField field;
  hmMatrix4 identity;
  hmSetIdentity(identity);
  field.Initialize(&identity, nullptr);
  Vorn::Math::SeedRandom(11);
  // Good lands within 0.1 of the base: x -1.6, -1.2 and -0.8 for touches 1, 2 and 3.
  const float bases[] = {-1.6f, -1.2f, -0.8f};
  for (int touches = 1; touches <= 3; ++touches) {
    const hmVector3 t = field.GetJuggleTarget(FOOTIE_ROLE_OFFENSE_LEFT, touches, FOOTIE_TIMING_GOOD, 0);
    // Only x follows the touch count, in steps of 0.4; z keeps its base of -1.65. The scatter is
    // at most 0.1 long, so neither axis can be off by more than that.
    EXPECT_NEAR(t.x, bases[touches - 1], 0.1f + 1e-5f) << touches;
    EXPECT_NEAR(t.z, -1.65f, 0.1f + 1e-5f);
    EXPECT_FLOAT_EQ(t.y, 0.25f);
  }
  for (int i = 0; i < 200; ++i) {
    const float miss = hmMagnitudeXZ(FootieField::CalculateJuggleTimingOffset(FOOTIE_TIMING_MISS));
    const float good = hmMagnitudeXZ(FootieField::CalculateJuggleTimingOffset(FOOTIE_TIMING_GOOD));
    const float perfect = hmMagnitudeXZ(FootieField::CalculateJuggleTimingOffset(FOOTIE_TIMING_PERFECT));
    const float bad = hmMagnitudeXZ(FootieField::CalculateJuggleTimingOffset(FOOTIE_TIMING_BAD));
    // A miss has one fixed length, 0.25, while the other timings vary within a range. A bad timing
    // fills the gap from 0.1 to 0.25, so it never lands nearer than a good or perfect one. Only
    // lengths are checked here, not directions.
    ASSERT_NEAR(miss, 0.25f, 1e-5f);
    ASSERT_LE(good, 0.1f + 1e-5f);
    ASSERT_LE(perfect, 0.1f + 1e-5f);
    ASSERT_GE(bad, 0.1f - 1e-5f);
    ASSERT_LE(bad, 0.25f + 1e-5f);
  }
}

TEST(FootieFieldTest, AJumpJugglePassesTheNextHitterAndIsClampedToTheField) {
  const IdentityField field;
  // A = (-2.4, -1.65) past B = (-2.0, 0.6): x = -2.4 + 0.5, z = 2 x 0.6 + 1.65 = 2.85, clamped to 2.4.
  const hmVector3 a(-2.4f, 0, -1.65f), b(-2.0f, 0, 0.6f);
  // The test sets no seed and allows only 1e-5, so a good timing must add no scatter to this
  // target. The x check shows that best, since a clamp could hide a small offset in z.
  const hmVector3 t = field.GetJumpJuggleTarget(FOOTIE_ROLE_OFFENSE_RIGHT, &a, &b, FOOTIE_TIMING_GOOD, 0);
  EXPECT_NEAR(t.x, -1.9f, 1e-5f);
  EXPECT_NEAR(t.z, 2.4f, 1e-5f);
  EXPECT_FLOAT_EQ(t.y, 0.25f);
}

TEST(FootieFieldTest, TheAttackersServePlacesStandOnTheirOwnSides) {
  const IdentityField field;
  const hmVector3 leftServer = field.GetServePosition(FOOTIE_ROLE_OFFENSE_LEFT, true, 0);
  const hmVector3 rightServer = field.GetServePosition(FOOTIE_ROLE_OFFENSE_RIGHT, true, 0);
  const hmVector3 rightWaiting = field.GetServePosition(FOOTIE_ROLE_OFFENSE_RIGHT, false, 0);
  EXPECT_NEAR(leftServer.x, -2.4f, 1e-5f);
  EXPECT_NEAR(leftServer.z, -1.65f, 1e-5f);
  EXPECT_NEAR(rightServer.x, -2.4f, 1e-5f);
  EXPECT_NEAR(rightServer.z, 1.65f, 1e-5f);
  EXPECT_NEAR(rightWaiting.x, -2.0f, 1e-5f);
  EXPECT_NEAR(rightWaiting.z, 1.65f, 1e-5f) << "the right attacker waits on the right, not beside the server";
  // Team 1: the half turn.
  const hmVector3 t1 = field.GetServePosition(FOOTIE_ROLE_OFFENSE_LEFT, true, 1);
  // The half turn flips both axes: team 0's left server at (-2.4, -1.65) becomes (2.4, 1.65). A
  // mirror in x alone would leave z at -1.65.
  EXPECT_NEAR(t1.x, 2.4f, 1e-5f);
  EXPECT_NEAR(t1.z, 1.65f, 1e-5f);
}

TEST(FootieFieldTest, ReachTestsAndTheKeepersLine) {
  const IdentityField field;
  const hmVector3 keeper(-3.68f, 0, 0);
  EXPECT_NEAR(field.GetDistanceToSavePosition(&keeper, 0), 0.5f, 1e-5f);
  const hmVector3 keeper1(3.68f, 0, 0);
  EXPECT_NEAR(field.GetDistanceToSavePosition(&keeper1, 1), 0.5f, 1e-5f);
  // dx is how far the ball is in front of the kid, as his team faces, and dz how far to the side.
  // The four flags are the expected answers of the four reach tests for that offset.
  struct Case {
    float dx, dz;
    bool save, block, blockShot, behind;
  };
  const Case cases[] = {
      {0.0f, 0.0f, false, false, true, false},   // level with the keeper: not saved
      {0.2f, 0.0f, true, true, true, false},
      {0.4f, 0.65f, true, false, true, false},
      {-0.4f, 0.0f, false, false, true, true},   // a ball behind: only the block shot
      {0.6f, 0.0f, false, false, false, false},
      {0.2f, 0.8f, false, false, false, false},
  };
  for (int team = 0; team < 2; ++team)
    for (const Case& c : cases) {
      const float s = team == 0 ? 1.0f : -1.0f;  // team 1 faces the other way
      // The z of 0.3 keeps the kid off the middle line, so a test that used the ball's place
      // instead of its offset from the kid would give wrong answers. For the row (0.4, 0.65) the
      // ball is at (-1.6, 0.95) for team 0 and at (1.6, -0.35) for team 1.
      const hmVector3 p(s * -2.0f, 0, 0.3f);
      const hmVector3 ball(p.x + s * c.dx, 1.0f, p.z + s * c.dz);
      EXPECT_EQ(field.IsBallInSavePosition(&ball, &p, team), c.save) << team << " " << c.dx << "," << c.dz;
      EXPECT_EQ(field.IsBallInBlockPosition(&ball, &p, team), c.block) << team << " " << c.dx << "," << c.dz;
      EXPECT_EQ(field.IsBallInBlockShotPosition(&ball, &p, team), c.blockShot) << team << " " << c.dx;
      EXPECT_EQ(field.IsBallBehindDefender(&ball, &p, team), c.behind) << team << " " << c.dx;
    }
}

TEST(FootieFieldTest, TheLevelZeroFieldLiesInTheSouthYardAndTeamOnesPlacesMirrorThroughIt) {
  MGFootie game(nullptr);
  hmMatrix4 m;
  hmMatrix4RotationY(2.138f, m);
  // Row 3 holds the translation. It is written after the rotation so that the rotation call cannot
  // overwrite it.
  m(3, 0) = 53.205f;
  m(3, 1) = 0.0776f;
  m(3, 2) = -61.321f;
  FootieField field;
  field.Initialize(&m, nullptr);
  const hmVector3 a = field.GetStartPosition(FOOTIE_ROLE_KEEPER, 0);
  const hmVector3 b = field.GetStartPosition(FOOTIE_ROLE_KEEPER, 1);
  EXPECT_NEAR(hmDistance(a, hmVector3(53.205f, 0.0776f, -61.321f)), 3.68f, 1e-4f);
  // The half turn goes round the field's own origin, so the two keepers' places average to it
  // wherever the field lies in the world and however it is turned.
  EXPECT_NEAR(0.5f * (a.x + b.x), 53.205f, 1e-4f);
  EXPECT_NEAR(0.5f * (a.z + b.z), -61.321f, 1e-4f);
  const hmVector3 local = field.ToLocal(b);
  EXPECT_NEAR(local.x, 3.68f, 1e-4f);
  EXPECT_NEAR(local.z, 0.0f, 1e-4f);
  // Facing: team 0's blocker looks along +x of the field, team 1's along -x.
  const hmVector3 dir0 = hmAngle(field.GetCharacterDirection(FOOTIE_ROLE_BLOCKER, 0)).AsDir();
  const hmVector3 dir1 = hmAngle(field.GetCharacterDirection(FOOTIE_ROLE_BLOCKER, 1)).AsDir();
  // Subtracting the transformed origin removes the translation and leaves the field's x axis as a
  // direction in the world. It has length 1, so the dot products below are cosines: 1 for facing
  // along it, -1 for facing against it.
  const hmVector3 x = field.ToWorld(hmVector3(1, 0, 0)) - field.ToWorld(hmVector3(0, 0, 0));
  EXPECT_NEAR(hmDot(dir0, x), 1.0f, 1e-4f);
  EXPECT_NEAR(hmDot(dir1, x), -1.0f, 1e-4f);
}

TEST_F(FootieTest, CelebrationFiveComesSixTimesInTenAndFourNever) {
  Vorn::Math::SeedRandom(41);
  int counts[6] = {};
  // Each draw is used directly as an index, so the choice has to stay within 0 to 5.
  for (int i = 0; i < 1000; ++i) ++counts[game_->ChooseRandomCelebration()];
  EXPECT_EQ(counts[4], 0);
  // 600 expected: five standard deviations (15.5) either side.
  EXPECT_GT(counts[5], 522);
  EXPECT_LT(counts[5], 678);
  // The four remaining kinds share the other four tenths evenly, a tenth each. The bounds are
  // again about five standard deviations: 100 less or plus 48.
  for (int k = 0; k < 4; ++k) {
    EXPECT_GT(counts[k], 52) << k;  // 100 expected, sd 9.5
    EXPECT_LT(counts[k], 148) << k;
  }
}

TEST_F(FootieTest, TeamOnesCelebrationSpotsMirrorAlongTheFieldOnly) {
  for (int kind = 0; kind < 6; ++kind)
    for (bool primary : {true, false}) {
      const hmTagPoint a = game_->mField->GetCelebrationTagPoint(kind, primary, 0);
      const hmTagPoint b = game_->mField->GetCelebrationTagPoint(kind, primary, 1);
      // Unlike the serve places, which take a half turn, these spots flip x and keep z.
      EXPECT_NEAR(a.GetPos().x, -b.GetPos().x, 1e-5f);
      EXPECT_NEAR(a.GetPos().z, b.GetPos().z, 1e-5f) << "the same side of the field";
      EXPECT_TRUE(a.HasHeading());
    }
  // Kind 0's primary: (4 x -0.9, 3 x 0.6) looking at (2, 3).
  const hmTagPoint p = game_->mField->GetCelebrationTagPoint(0, true, 0);
  EXPECT_NEAR(p.GetPos().x, -3.6f, 1e-5f);
  EXPECT_NEAR(p.GetPos().z, 1.8f, 1e-5f);
  // The heading is measured from +z towards +x, so the x difference comes first: 2 + 3.6 = 5.6 and
  // 3 - 1.8 = 1.2, about 1.36 radians.
  EXPECT_NEAR(p.GetHeading().GetValue(), std::atan2(5.6f, 1.2f), 1e-4f);
}

}  // namespace
