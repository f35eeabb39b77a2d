// The course: its record (length, clock, checkpoints and respawn points, turned
// end for end on a reversed course), the nearest point behind a plane, the
// side walls that follow each plane, the HUD marks, and the limits of its
// tables.
#include "paperairplanes_fixture.h"

#include "engine/physics/physicsrigidbody.h"

namespace {

using patest::PaperAirplanesTest;

TEST_F(PaperAirplanesTest, TheCourseRecordGivesLengthClockCheckpointsAndHudMarks) {
  PaperAirplaneCourse& c = MakeCourse("pa_course_new01");
  EXPECT_EQ(c.GetLength(), 100.0f);
  EXPECT_EQ(c.GetStartTime(), 6);
  ASSERT_EQ(c.GetCheckpointCount(), 4);
  ASSERT_EQ(c.GetRespawnCount(), 4);
  EXPECT_EQ(c.GetCheckpoint(0).x, -25.0f);
  // -(-25) / 100.
  EXPECT_FLOAT_EQ(c.GetCheckpointFraction(0), 0.25f);
  EXPECT_FLOAT_EQ(c.GetCheckpointFraction(3), 0.95f);
}

TEST_F(PaperAirplanesTest, AReversedCourseTurnsEveryPointEndForEnd) {
  PaperAirplaneCourse& c = MakeCourse("pa_course_new01", true);
  EXPECT_EQ(c.GetStartTime(), 7) << "the reversed clock";
  // x becomes -(100 + x), z becomes -z.
  EXPECT_EQ(c.GetCheckpoint(0).x, -75.0f);
  EXPECT_EQ(c.GetCheckpoint(1).x, -50.0f);
  EXPECT_EQ(c.GetCheckpoint(1).z, -0.5f);
  EXPECT_EQ(c.GetRespawnPoint(0).x, -90.0f);
  EXPECT_EQ(c.GetRespawnPoint(0).y, 1.0f);
  // The model and collision stand at the far end turned half round.
  EXPECT_NEAR(c.GetCourseMatrix()(3, 0), -100.0f, 1e-4f);
}

TEST_F(PaperAirplanesTest, TheNearestPointBehindAPlane) {
  PaperAirplaneCourse& c = MakeCourse("pa_course_new01");
  const hmVector3 before = c.GetNearestCheckpoint(hmVector3(-20, 1, 0));
  EXPECT_EQ(before.x, 0.0f);
  EXPECT_EQ(before.y, 2.0f);
  EXPECT_EQ(before.z, 0.0f);
  EXPECT_EQ(c.GetNearestCheckpoint(hmVector3(-60, 1, 0)).x, -50.0f);
  EXPECT_EQ(c.GetNearestCheckpoint(hmVector3(-50, 1, 0)).x, -25.0f) << "a checkpoint at the plane is not behind it";
  EXPECT_EQ(c.GetNearestRespawnPoint(hmVector3(-35, 1, 0)).x, -30.0f);
}

TEST_F(PaperAirplanesTest, TwoWallPiecesFollowEachPlaneInTwelveMetreSections) {
  PaperAirplaneCourse& c = MakeCourse("pa_course_new01", false, 2);
  ASSERT_EQ(c.GetWallCount(), 4);
  struct Case {
    float x, z;
    float first, second;
    bool flipped;
  } cases[] = {
      {-20.0f, 0.5f, -12.0f, -24.0f, false},  // section 1, second half: the piece ahead
      {-17.0f, 0.5f, -12.0f, 0.0f, false},    // first half: the piece behind
      {-13.0f, 0.5f, -12.0f, 0.0f, false},
      {-20.0f, -0.5f, -24.0f, -36.0f, true},  // the far side: turned and 12 further on
      {-17.0f, -0.5f, -24.0f, -12.0f, true},
  };
  for (const Case& k : cases) {
    c.UpdateWalls(1, hmVector3(k.x, 1.0f, k.z));
    EXPECT_EQ(c.GetWall(2).mPos.x, k.first) << k.x << " " << k.z;
    EXPECT_EQ(c.GetWall(3).mPos.x, k.second) << k.x << " " << k.z;
    EXPECT_EQ(c.GetWall(2).mFlipped, k.flipped);
    ASSERT_NE(c.GetWall(2).mBody, nullptr);
    // Unflipped on a forward course the body stands at the piece; flipped it
    // is turned half round and set 0.09 out.
    const hmVector3 body = c.GetWall(2).mBody->GetPos();
    EXPECT_NEAR(body.x, k.first, 1e-4f);
    EXPECT_NEAR(body.z, k.flipped ? 0.09f : 0.0f, 1e-5f);
  }
  EXPECT_EQ(c.GetWall(0).mPos.x, 0.0f) << "player 0's pieces stay where they were";
}

TEST_F(PaperAirplanesTest, CourseZeroHasNoWallsAndACourseWithoutRecordIsThreeHundredLong) {
  PaperAirplaneCourse& zero = MakeCourse("pa_course_new00", false, 4);
  EXPECT_EQ(zero.GetWallCount(), 0);
  zero.UpdateWalls(0, hmVector3(-20, 1, 0));

  PaperAirplaneCourse& bare = MakeCourse("pa_course_new07");
  EXPECT_EQ(bare.GetLength(), 300.0f);
  EXPECT_EQ(bare.GetCheckpointCount(), 0);
  EXPECT_EQ(bare.GetStartTime(), 0);
}

TEST_F(PaperAirplanesTest, WithoutItsArchiveTheCourseLoadsNothing) {
  PaperAirplaneCourse c;
  EXPECT_FALSE(c.Initialize(hmVector3(0, 0, 0), "pa_course_new02", 1, true, false));
  EXPECT_FALSE(c.IsInitialized());
  EXPECT_NE(phystest::Printed().find("no course archive"), std::string::npos) << phystest::Printed();
}

class PaperAirplanesCrowdedCourseTest : public PaperAirplanesTest {
 protected:
  void SetUp() override {
    std::string text = "collection mg_paperairplanes pa_course_new05\nfloat length = 200\nhmVector3[] checkpoints =";
    for (int i = 0; i < 34; ++i) text += " (" + std::to_string(-1 - i) + " 1 0)";
    text += "\nhmVector3[] respawn_points =";
    for (int i = 0; i < 130; ++i) text += " (" + std::to_string(-1 - i) + " 1 0)";
    extraDatabase_ = text + "\n";
    PaperAirplanesTest::SetUp();
  }
};

TEST_F(PaperAirplanesCrowdedCourseTest, CheckpointsAndRespawnPointsStopAtTheirTablesWithALine) {
  PaperAirplaneCourse& c = MakeCourse("pa_course_new05");
  EXPECT_EQ(c.GetCheckpointCount(), PaperAirplaneCourse::kMaxCheckpoints);
  EXPECT_EQ(c.GetRespawnCount(), PaperAirplaneCourse::kMaxRespawnPoints);
  EXPECT_EQ(c.GetCheckpoint(31).x, -32.0f);
  EXPECT_NE(phystest::Printed().find("34 checkpoints"), std::string::npos) << phystest::Printed();
  EXPECT_NE(phystest::Printed().find("130 respawn_points"), std::string::npos);
}

}  // namespace
