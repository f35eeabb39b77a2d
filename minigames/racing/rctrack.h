// The race track: the drawn track with its pickup markings and baked shadow
// layer, its static collision, and the geometry of driving: up to five
// parallel closed lanes, each a loop of points, on which every car keeps a
// lane position. The track answers where a lane position lies after a move,
// which position of a neighbour lane is closest, how far round the race a
// position is (track progress, in progress-marker units), whether a move
// crossed the start line, whether the lane-switch zones allow a switch and
// whether the chase camera must use its safe mode.
//
// Distances along lanes are ground-plane (x, z) distances; only the point a
// move returns follows the curve through the lane points.
#pragma once

#include "foundation/math/mat4math.h"

struct MarkerSetAsset;
struct CheckpointSetAsset;
class PhysicsManager;
namespace VornGL {
class Model;
}
namespace Ren {
class CachedModel;
class SceneContext;
}  // namespace Ren

// A position on a lane: the segment runs from point mSegment to the next
// point (after the last, to point 0); mFraction is how far along it, by
// ground-plane distance.
struct RcLanePos {
  int mLane = 0;
  int mSegment = 0;
  float mFraction = 0.0f;
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
};

// Switching to the neighbour lane is allowed or not from the start progress
// until the next zone of the same table.
struct RcLaneSwitchZone {
  bool mAllowed;
  float mStartProgress;
};

// In force for its screen split (0 full, 1 half, 2 quarter) from its start
// progress until the next marker of the same lane and split.
struct RcCameraMarker {
  bool mBadArea;
  int mScreenSplit;
  float mValue;
  float mStartProgress;
};

struct RcLane {
  static constexpr int kMaxPoints = 1024;
  static constexpr int kMaxZones = 32;
  static constexpr int kMaxCameraMarkers = 16;

  hmVector3 mPoints[kMaxPoints];
  float mSegmentLengths[kMaxPoints];
  int mLowerLaneSegment[kMaxPoints];   // lanes above 0 only
  int mHigherLaneSegment[kMaxPoints];  // lanes below the last only
  RcLaneSwitchZone mLowerSwitchZones[kMaxZones];
  RcLaneSwitchZone mHigherSwitchZones[kMaxZones];
  RcCameraMarker mCameraMarkers[kMaxCameraMarkers];
  int mNumLowerSwitchZones;
  int mNumHigherSwitchZones;
  int mNumCameraMarkers;
  int mNumPoints;
};

struct RcProgressMarker {
  RcLanePos mLanePos[5];  // entry L: the marker's position on lane L
};

class RcTrack {
 public:
  static constexpr int kMaxLanes = 5;
  static constexpr int kMaxProgressMarkers = 32;
  static constexpr int kProgressMarkerBone = 100;
  static constexpr int kMaxWarningStrips = 100;

  RcTrack();
  ~RcTrack();
  RcTrack(const RcTrack&) = delete;
  RcTrack& operator=(const RcTrack&) = delete;

  // Takes the track's sets and models from the loaded archives and loads its
  // collision into the physics world. False, with a line on the print
  // channel, when a file the track needs is not loaded or its lanes cannot be
  // driven; the track is then left unloaded. The float is not used.
  bool Initialize(float unused, hmVector3 origin, PhysicsManager* physics, int trackNumber);
  void UnInitialize(PhysicsManager* physics);
  void Update(int) {}
  void Render(Ren::SceneContext& context);

  // The loading steps, in the order Initialize takes them. BuildLanes refuses
  // a set with a lane of fewer than two points or two consecutive points at
  // the same ground-plane place (a segment of length 0) and leaves no lanes.
  bool BuildLanes(const CheckpointSetAsset* set);
  // Keeps both sets as the track's marker and strip marker sets.
  void BuildProgressMarkers(const MarkerSetAsset* markers, const MarkerSetAsset* strips);
  void BuildLaneSwitchZones(const MarkerSetAsset* lanes);
  void SetupCameraMarkers();
  void AddCameraMarker(int lane, int screenSplit, float startProgress, bool badArea, float value);

  RcLanePos GetLanePos(RcLanePos pos, float distance) const;
  RcLanePos GetClosestLanePos(hmVector3 point, int lane) const;
  // lane must be pos's lane minus or plus one.
  RcLanePos GetClosestLanePos(RcLanePos pos, int lane) const;
  static hmVector3 GetSplinePoint(hmVector3 p0, hmVector3 p1, hmVector3 p2, hmVector3 p3, float t);
  float GetTrackProgress(RcLanePos pos, int laps) const;
  // 1 forward over the start line, -1 backward, -2 starting or ending
  // exactly on it, 0 otherwise.
  int GetLapChange(RcLanePos previous, RcLanePos current) const;
  bool CanSwitchLanes(RcLanePos pos, float speed, bool toLower) const;
  bool IsCarInBadCameraArea(RcLanePos pos, int screenSplit, float* value) const;

  void EnableAllWarningStrips(bool on);
  void EnableWarningStrip(int n, bool on);

  int GetTrackNumber() const { return mTrackNumber; }
  int GetNumLanes() const { return mNumLanes; }
  const RcLane& GetLane(int lane) const { return mLanes[lane]; }
  int GetNumProgressMarkers() const { return mNumProgressMarkers; }
  const RcProgressMarker& GetProgressMarker(int m) const { return mProgressMarkers[m]; }
  int GetNumLaneMarkers() const { return mNumLaneMarkers; }
  const MarkerSetAsset* GetMarkerSet() const { return mMarkerSet; }
  const MarkerSetAsset* GetStripMarkerSet() const { return mStripMarkerSet; }
  // Track 1 is raced by one car alone.
  bool IsSingleCarTrack() const { return mTrackNumber == 1; }
  bool IsLoaded() const { return mLoaded; }

  static int ProgressMarkerCompare(const void* a, const void* b);

  // The front end's switch that stops the interface movies drawing, which the
  // track clears when it is unloaded; the game's top points this at it at
  // start-up (null: nothing to clear).
  static bool* sDisableVizoRender;

 private:
  // The segment of the lane whose closest point to p is nearest, searched
  // from first for count segments (wrapping).
  RcLanePos ClosestOnSegments(const hmVector3& p, int lane, int first, int count) const;
  void BuildNeighbourMap(int lane, int neighbour, int* map);
  static hmVector3 StraightPoint(const RcLane& lane, const RcLanePos& pos);
  bool IsGeometryVisible(Ren::SceneContext& context, const void* group) const;
  void SetGroupVisibility(Ren::SceneContext& context, VornGL::Model* model) const;
  void Forget();

  int mTrackNumber = 0;
  RcProgressMarker mProgressMarkers[kMaxProgressMarkers];
  int mNumProgressMarkers = 0;
  RcLane mLanes[kMaxLanes];
  int mNumLanes = 0;
  int mNumLaneMarkers = 0;
  VornGL::Model* mTrackModel = nullptr;
  VornGL::Model* mPowerupsModel = nullptr;
  VornGL::Model* mShadowModel = nullptr;
  Ren::CachedModel* mCachedTrackModel = nullptr;
  Ren::CachedModel* mCachedPowerupsModel = nullptr;
  Ren::CachedModel* mCachedShadowModel = nullptr;
  const MarkerSetAsset* mMarkerSet = nullptr;
  const MarkerSetAsset* mStripMarkerSet = nullptr;
  int mPhysicsHandle = -1;
  hmVector3 mOrigin{0.0f, 0.0f, 0.0f};
  bool mLoaded = false;
};

// How long a car takes to change lanes, and how far it is set forward on the
// new lane when it starts.
inline constexpr int gRcCarsLaneSwitchDuration = 300;
inline constexpr float gRcCarsMinLaneAdvance = 0.2f;
