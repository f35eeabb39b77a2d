// The track's lanes: moving along them, neighbour and closest positions, the
// curve, track progress, the start line, lane-switch zones and the camera's
// bad areas; and the sets it refuses.
#include <memory>

#include "racing_fixture.h"

namespace {

using racingtest::CircleLanes;
using racingtest::CircleProgressMarkers;
using racingtest::NewCheckpointSet;
using racingtest::NewMarkerSet;
using racingtest::Printed;
using racingtest::SquareLane;

class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override { racingtest::CapturePrintChannel(); }

  // A track of the given lanes and markers, built as Initialize builds it.
  RcTrack& Build(const std::vector<std::vector<racingtest::Point>>& lanes,
                 const std::vector<racingtest::MarkerRow>& markers = {},
                 const std::vector<racingtest::MarkerRow>& laneMarkers = {}, int trackNumber = 26) {
    std::unique_ptr<CheckpointSetAsset> set(NewCheckpointSet(lanes));
    std::unique_ptr<MarkerSetAsset> mkr(NewMarkerSet(markers));
    std::unique_ptr<MarkerSetAsset> lanesMkr(NewMarkerSet(laneMarkers));
    track_.reset(new RcTrack);
    EXPECT_TRUE(ForNumber(trackNumber).BuildLanes(set.get()));
    track_->BuildProgressMarkers(mkr.get(), nullptr);
    track_->BuildLaneSwitchZones(laneMarkers.empty() ? nullptr : lanesMkr.get());
    track_->SetupCameraMarkers();
    return *track_;
  }
  // The track number only chooses the built-in camera markers.
  RcTrack& ForNumber(int n) {
    // Initialize stores the number first; without files it stops there.
    track_->Initialize(0.0f, hmVector3(0, 0, 0), nullptr, n);
    return *track_;
  }
  static RcLanePos Pos(int lane, int segment, float fraction) {
    RcLanePos p;
    p.mLane = lane;
    p.mSegment = segment;
    p.mFraction = fraction;
    return p;
  }

  std::unique_ptr<RcTrack> track_;
};

TEST_F(TrackTest, MovesAlongTheSquareWrapInBothDirections) {
  RcTrack& t = Build({SquareLane()});
  struct Case {
    int segment;
    float fraction, distance;
    int endSegment;
    float endFraction;
  } cases[] = {
      {3, 0.5f, 15.0f, 0, 1.0f},   // past the last point onto segment 0; an exact end stays on it
      {0, 0.1f, -12.0f, 2, 0.9f},  // back past point 0 onto the last segment and one more
      {1, 0.25f, 2.5f, 1, 0.5f},   // within a segment
      {2, 0.0f, 40.0f, 1, 1.0f},   // a whole lap ends at the end of the segment before
  };
  for (const Case& c : cases) {
    const RcLanePos p = t.GetLanePos(Pos(0, c.segment, c.fraction), c.distance);
    EXPECT_EQ(p.mSegment, c.endSegment) << c.segment << " " << c.distance;
    EXPECT_NEAR(p.mFraction, c.endFraction, 1e-6f) << c.segment << " " << c.distance;
    EXPECT_EQ(p.mLane, 0);
  }
}

TEST_F(TrackTest, NoMoveKeepsThePlaceAndPutsThePointOnTheCurve) {
  RcTrack& t = Build({SquareLane()});
  const RcLanePos p = t.GetLanePos(Pos(0, 0, 0.5f), 0.0f);
  EXPECT_EQ(p.mSegment, 0);
  EXPECT_FLOAT_EQ(p.mFraction, 0.5f);
  // Worked from the points 3, 0, 1, 2: C1 = (20/9, 0, -2), C2 = (70/9, 0, -2).
  EXPECT_NEAR(p.mPos.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p.mPos.y, 0.0f, 1e-6f);
  EXPECT_NEAR(p.mPos.z, -1.5f, 1e-5f);
}

TEST_F(TrackTest, TheCurveRunsFromTheSecondPointToTheThird) {
  const hmVector3 p0(-3, 1, 7), p1(0.5f, 2, -1), p2(4, -1, 3), p3(9, 0, 9);
  const hmVector3 a = RcTrack::GetSplinePoint(p0, p1, p2, p3, 0.0f);
  const hmVector3 b = RcTrack::GetSplinePoint(p0, p1, p2, p3, 1.0f);
  EXPECT_EQ(a.x, p1.x);
  EXPECT_EQ(a.y, p1.y);
  EXPECT_EQ(a.z, p1.z);
  EXPECT_EQ(b.x, p2.x);
  EXPECT_EQ(b.y, p2.y);
  EXPECT_EQ(b.z, p2.z);
}

TEST_F(TrackTest, ClosestPositionsOnALaneAndItsNeighbour) {
  RcTrack& t = Build(CircleLanes(2, 40));
  const RcLanePos near = t.GetClosestLanePos(hmVector3(10.2f, 3.0f, -0.1f), 0);
  EXPECT_EQ(near.mSegment, 0);
  EXPECT_GT(near.mFraction, 0.0f);
  EXPECT_LT(near.mFraction, 0.2f);
  // The neighbour of a lane-0 position a third along segment 7 lies on the
  // outer lane's segment 7 at about the same fraction.
  const RcLanePos outer = t.GetClosestLanePos(Pos(0, 7, 0.33f), 1);
  EXPECT_EQ(outer.mLane, 1);
  EXPECT_EQ(outer.mSegment, 7);
  EXPECT_NEAR(outer.mFraction, 0.33f, 0.02f);
}

TEST_F(TrackTest, ProgressCountsMarkersAndLaps) {
  RcTrack& none = Build({SquareLane()});
  EXPECT_EQ(none.GetTrackProgress(Pos(0, 2, 0.3f), 3), 0.0f);

  // Markers at lane parameters 0.5 and 2.5 of the four-point square.
  RcTrack& t = Build({SquareLane()}, {{'M', 100, 0, {5, 0, -1}}, {'M', 100, 1, {5, 0, 11}}, {'M', 7, 2, {9, 0, 5}}});
  ASSERT_EQ(t.GetNumProgressMarkers(), 2);
  EXPECT_FLOAT_EQ(t.GetTrackProgress(Pos(0, 1, 0.5f), 0), 1.5f);
  EXPECT_FLOAT_EQ(t.GetTrackProgress(Pos(0, 3, 0.0f), 0), 2.25f);
  EXPECT_FLOAT_EQ(t.GetTrackProgress(Pos(0, 0, 0.2f), 0), 0.85f);
  EXPECT_FLOAT_EQ(t.GetTrackProgress(Pos(0, 1, 0.5f), 1), 3.5f);
}

TEST_F(TrackTest, MarkersAreSortedAlongLaneZero) {
  RcTrack& t = Build({SquareLane()}, {{'M', 100, 0, {5, 0, 11}}, {'M', 100, 1, {5, 0, -1}}});
  ASSERT_EQ(t.GetNumProgressMarkers(), 2);
  EXPECT_EQ(t.GetProgressMarker(0).mLanePos[0].mSegment, 0);
  EXPECT_EQ(t.GetProgressMarker(1).mLanePos[0].mSegment, 2);
}

TEST_F(TrackTest, TheStartLineCountsOnlyNearPointZero) {
  RcTrack& t = Build(CircleLanes(4, 40));
  const auto at = [&](int segment, float x, float z) {
    RcLanePos p = Pos(0, segment, 0.5f);
    p.mPos = hmVector3(x, 0, z);
    return p;
  };
  struct Case {
    RcLanePos previous, current;
    int change;
  } cases[] = {
      {at(39, 10, 0.5f), at(0, 10, -0.5f), 1},    // forward across
      {at(0, 10, -0.5f), at(39, 10, 0.5f), -1},   // backward across
      {at(39, 10, 0.5f), at(0, 10, 0.0f), -2},    // ending exactly on it
      {at(39, 10, 0.5f), at(9, 10, -0.5f), 1},    // segment 9 is still near the line
      {at(39, 10, 0.5f), at(10, 10, -0.5f), 0},   // from 10 ...
      {at(39, 10, 0.5f), at(30, 10, -0.5f), 0},   // ... to n - 10 nothing counts
      {at(39, 10, 0.5f), at(31, 10, -0.5f), 1},
      {at(39, 10, 0.5f), at(0, 10, 0.7f), 0},     // same side
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.GetLapChange(c.previous, c.current), c.change) << c.current.mSegment << " " << c.current.mPos.z;
}

// Progress p on the eight-marker circle track lies at lane parameter 5p - 2.5.
RcLanePos AtProgress(int lane, float p) {
  float x = 5.0f * p - 2.5f;
  if (x < 0.0f) x += 40.0f;
  RcLanePos pos;
  pos.mLane = lane;
  pos.mSegment = static_cast<int>(x);
  pos.mFraction = x - static_cast<float>(pos.mSegment);
  return pos;
}

TEST_F(TrackTest, SwitchZonesBlockUntilTheNextZone) {
  // Lane pair 1-2: blocked (code 212) from progress 2.5, allowed (112) from 4.5.
  const std::vector<racingtest::MarkerRow> zones = {{'L', 212, 0, {0.0f, 0, -11.0f}}, {'L', 112, 1, {-11.0f, 0, 0.0f}}};
  RcTrack& t = Build(CircleLanes(4, 40), CircleProgressMarkers(8, 40), zones);
  EXPECT_FALSE(t.CanSwitchLanes(AtProgress(0, 3.0f), 0.0f, true)) << "below lane 0";
  EXPECT_FALSE(t.CanSwitchLanes(AtProgress(3, 3.0f), 0.0f, false)) << "above the last lane";
  EXPECT_TRUE(t.CanSwitchLanes(AtProgress(0, 3.0f), 0.0f, false)) << "lane 0 has no zones";
  EXPECT_TRUE(t.CanSwitchLanes(AtProgress(1, 2.0f), 0.0f, false));
  EXPECT_FALSE(t.CanSwitchLanes(AtProgress(1, 3.0f), 0.0f, false));
  EXPECT_FALSE(t.CanSwitchLanes(AtProgress(2, 3.0f), 0.0f, true)) << "the same zone seen from lane 2";
  EXPECT_TRUE(t.CanSwitchLanes(AtProgress(1, 5.0f), 0.0f, false));
  // A switch that would end inside the blocked zone is refused too: at 9
  // m/s the reach is 2.2 m, about a quarter of a marker on lane 1.
  EXPECT_TRUE(t.CanSwitchLanes(AtProgress(1, 2.1f), 9.0f, false));
  EXPECT_FALSE(t.CanSwitchLanes(AtProgress(1, 2.3f), 9.0f, false));
}

TEST_F(TrackTest, LaneMarkersNamingMissingLanesAreSkipped) {
  const std::vector<racingtest::MarkerRow> zones = {
      {'L', 234, 0, {0.0f, 0, -11.0f}},  // lanes 3 and 4 of a four-lane track
      {'L', 209, 1, {0.0f, 0, -11.0f}},  // lane 9
      {'L', 213, 2, {0.0f, 0, -11.0f}},  // not neighbours
      {'L', 223, 3, {0.0f, 0, -11.0f}},  // the one the track has
  };
  RcTrack& t = Build(CircleLanes(4, 40), CircleProgressMarkers(8, 40), zones);
  EXPECT_EQ(t.GetLane(2).mNumHigherSwitchZones, 1);
  EXPECT_EQ(t.GetLane(3).mNumLowerSwitchZones, 1);
  EXPECT_EQ(t.GetLane(1).mNumHigherSwitchZones, 0);
  EXPECT_NE(Printed().find("lane marker 234"), std::string::npos) << Printed();
  EXPECT_NE(Printed().find("lane marker 209"), std::string::npos) << Printed();
  EXPECT_NE(Printed().find("lane marker 213"), std::string::npos) << Printed();
}

TEST_F(TrackTest, LanesThatCannotBeDrivenAreRefused) {
  const std::vector<std::vector<std::vector<racingtest::Point>>> bad = {
      {{{1, 0, 1}}},                                  // one point
      {{{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {0, 0, 5}}},  // two points at one ground place
      {SquareLane(), {{0, 0, 0}, {0, 0, 0}}},          // a second lane of one place
      {},                                             // no lanes
  };
  for (const auto& lanes : bad) {
    std::unique_ptr<CheckpointSetAsset> set(NewCheckpointSet(lanes));
    RcTrack t;
    Printed().clear();
    EXPECT_FALSE(t.BuildLanes(set.get()));
    EXPECT_EQ(t.GetNumLanes(), 0);
    EXPECT_FALSE(Printed().empty());
  }
}

TEST_F(TrackTest, TrackTwentyThreesCameraMarkers) {
  track_.reset(new RcTrack);
  RcTrack& t = Build(CircleLanes(5, 40), CircleProgressMarkers(8, 40), {}, 23);
  struct Case {
    int lane, split;
    float progress;
    bool bad;
  } cases[] = {
      {3, 1, 0.7f, false}, {3, 1, 0.8f, true},  {3, 1, 1.5f, false}, {3, 1, 3.5f, true},
      {3, 1, 4.0f, false}, {4, 1, 0.6f, true},  {4, 1, 1.4f, true},  {4, 1, 3.2f, true},
      {4, 1, 4.5f, false}, {0, 2, 4.55f, true}, {0, 2, 4.7f, false}, {1, 2, 4.6f, true},
      {0, 1, 4.55f, false}, {2, 1, 0.8f, false}, {3, 2, 0.8f, false}, {3, 0, 0.8f, false},
  };
  for (const Case& c : cases) {
    float value = -1.0f;
    EXPECT_EQ(t.IsCarInBadCameraArea(AtProgress(c.lane, c.progress), c.split, &value), c.bad)
        << c.lane << " " << c.split << " " << c.progress;
    EXPECT_EQ(value, 1.0f);
  }
  EXPECT_EQ(t.GetLane(3).mNumCameraMarkers + t.GetLane(4).mNumCameraMarkers + t.GetLane(0).mNumCameraMarkers +
                t.GetLane(1).mNumCameraMarkers,
            12);
}

TEST_F(TrackTest, OtherTracksHaveNoBadAreas) {
  for (int number : {1, 22, 27}) {
    RcTrack& t = Build(CircleLanes(5, 40), CircleProgressMarkers(8, 40), {}, number);
    for (int lane = 0; lane < 5; ++lane)
      for (int split = 0; split < 3; ++split) {
        float value = -1.0f;
        EXPECT_FALSE(t.IsCarInBadCameraArea(AtProgress(lane, 3.7f), split, &value));
        EXPECT_EQ(value, 1.0f);
      }
  }
  RcTrack& t24 = Build(CircleLanes(5, 40), CircleProgressMarkers(8, 40), {}, 24);
  float value = 0.0f;
  EXPECT_TRUE(t24.IsCarInBadCameraArea(AtProgress(3, 4.4f), 1, &value));
  EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TrackTest, ATrackWithoutItsFilesIsNotLoaded) {
  RcTrack t;
  EXPECT_FALSE(t.Initialize(0.4f, hmVector3(0, 0, 0), nullptr, 7));
  EXPECT_FALSE(t.IsLoaded());
  EXPECT_EQ(t.GetTrackNumber(), 7);
  EXPECT_FALSE(Printed().empty());
}

}  // namespace
