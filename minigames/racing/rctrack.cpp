/*
 * Turns the checkpoint and marker sets of a track into lanes, neighbour maps, progress markers and
 * switch zones, then answers driving queries from them. A lane position is a segment and a
 * fraction; moves step it along the segment lengths, and the neighbour maps carry it from lane to
 * lane. Progress markers convert it into a track progress, the common scale on which switch zones
 * and camera areas are looked up. Initialize builds these in dependency order before it takes the
 * models and collision, and Render draws only once all of that has succeeded.
 */
#include "minigames/racing/rctrack.h"

#include <cstdio>
#include <cstdlib>

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmgeometry.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "world/BriskoWorld.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/contextview.h"
#include "world/worldcameraview.h"

bool* RcTrack::sDisableVizoRender = nullptr;

namespace {

// Compared with squared distances, so a neighbour segment must lie within 10000 units to enter the
// map.
constexpr float kFarSquared = 100000000.0f;   // the neighbour maps' starting best
// Also squared: about 3162 units. When nothing is nearer, the search keeps the first segment of
// its range.
constexpr float kNearestStart = 9999999.0f;   // the closest-position search's

hmVector3 MarkerTranslation(const MarkerSetAsset* set, int m) {
  return hmVector3(set->mMatrix[m][3][0], set->mMatrix[m][3][1], set->mMatrix[m][3][2]);
}

// Puts a position on one rising scale along its lane: segment 7 with fraction 0.25 gives 7.25.
// Fraction 1 of a segment and fraction 0 of the next give the same number, except at the wrap to
// point 0.
float LaneParameter(const RcLanePos& p) { return static_cast<float>(p.mSegment) + p.mFraction; }

// A built-in camera marker: (track, lane, split, bad area, start, value).
struct CameraMarkerRow {
  int track, lane, split;
  bool bad;
  float start, value;
};

// The chase camera's bad areas per track, opened and closed in pairs for one
// lane and split.
constexpr CameraMarkerRow kCameraMarkers[] = {
    {23, 3, 1, true, 0.79f, 1.0f}, {23, 3, 1, false, 1.44f, 1.0f}, {23, 3, 1, true, 3.12f, 1.0f},
    {23, 3, 1, false, 3.92f, 1.0f}, {23, 4, 1, true, 0.59f, 1.0f}, {23, 4, 1, false, 1.44f, 1.0f},
    {23, 4, 1, true, 3.12f, 1.0f}, {23, 4, 1, false, 3.92f, 1.0f}, {23, 0, 2, true, 4.5f, 1.0f},
    {23, 0, 2, false, 4.64f, 1.0f}, {23, 1, 2, true, 4.5f, 1.0f}, {23, 1, 2, false, 4.64f, 1.0f},
    {24, 3, 1, true, 4.35f, 0.5f}, {24, 3, 1, false, 4.9f, 1.0f}, {24, 4, 2, true, 4.38f, 0.5f},
    {24, 4, 2, false, 4.6f, 1.0f}, {24, 3, 2, true, 4.65f, 0.6f}, {24, 3, 2, false, 4.95f, 1.0f},
    {24, 4, 2, true, 4.65f, 0.9f}, {24, 4, 2, false, 4.95f, 1.0f}, {25, 1, 1, true, 3.33f, 0.5f},
    {25, 1, 1, false, 3.8f, 1.0f}, {25, 3, 1, true, 3.33f, 0.5f}, {25, 3, 1, false, 3.8f, 1.0f},
    {25, 1, 2, true, 2.33f, 0.6f}, {25, 1, 2, false, 2.9f, 1.0f}, {25, 1, 2, true, 3.35f, 0.5f},
    {25, 1, 2, false, 3.9f, 1.0f}, {25, 3, 2, true, 2.33f, 0.5f}, {25, 3, 2, false, 2.9f, 1.0f},
    {25, 3, 2, true, 3.35f, 0.5f}, {25, 3, 2, false, 3.9f, 1.0f}, {25, 2, 0, true, 3.4f, 1.0f},
    {25, 2, 0, false, 3.8f, 1.0f}, {26, 3, 1, true, 3.7f, 0.6f}, {26, 3, 1, false, 4.2f, 1.0f},
    {26, 4, 1, true, 3.7f, 0.6f}, {26, 4, 1, false, 4.2f, 1.0f}, {26, 0, 0, true, 1.2f, 1.0f},
    {26, 0, 0, false, 1.6f, 1.0f},
};

// The caller owns the result and Forget deletes it. A failed allocation gives null, which Render
// skips.
Ren::CachedModel* NewCachedModel(VornGL::Model* model) {
  auto* cached = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
  if (cached == nullptr) return nullptr;
  cached->mModel = model;
  cached->SetScaleMatrix();
  return cached;
}

// A null model or a texture file that is not loaded is passed over silently, which lets Initialize
// call this for the optional shadow model too.
void SetTexturesFrom(VornGL::Model* model, const char* textureFile) {
  if (model == nullptr) return;
  if (void* shapes = AssetManager::sAssetManagerInstance->GetLoadedTexture(textureFile, nullptr))
    model->SetTextures(static_cast<const char*>(shapes));
}

}  // namespace

RcTrack::RcTrack() { mLoaded = false; }
RcTrack::~RcTrack() { mLoaded = false; }

bool RcTrack::Initialize(float, hmVector3 origin, PhysicsManager* physics, int trackNumber) {
  mOrigin = origin;
  mTrackNumber = trackNumber;
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  char name[32];
  char file[48];
  std::snprintf(name, sizeof name, "rccartrack%02d", trackNumber);
  // Every call writes into the same buffer, so a returned name must be used before the next call.
  // Track 7 with ".mkr" gives "rccartrack07.mkr".
  auto fileName = [&](const char* suffix) {
    std::snprintf(file, sizeof file, "%s%s", name, suffix);
    return file;
  };
  if (assets == nullptr) {
    PRINT_string("RcTrack: no asset manager for track %d\n", trackNumber);
    return false;
  }
  mMarkerSet = assets->GetLoadedMarkerSet(fileName(".mkr"), nullptr);
  const CheckpointSetAsset* checkpoints = assets->GetLoadedCheckpointSet(fileName(".cpt"), nullptr);
  if (mMarkerSet == nullptr || checkpoints == nullptr) {
    PRINT_string("RcTrack: %s.mkr or %s.cpt is not loaded\n", name, name);
    Forget();
    return false;
  }
  if (!BuildLanes(checkpoints)) {
    Forget();
    return false;
  }
  // The order matters: placing markers needs finished lanes and neighbour maps, and the switch
  // zones store progress values, which GetTrackProgress can only work out once the progress
  // markers exist. The strip and lane marker sets may be null.
  BuildProgressMarkers(mMarkerSet, assets->GetLoadedMarkerSet(fileName("strip.mkr"), nullptr));
  BuildLaneSwitchZones(assets->GetLoadedMarkerSet(fileName("lanes.mkr"), nullptr));
  SetupCameraMarkers();

  mTrackModel = assets->GetLoadedModel(fileName(".o"), nullptr, 0);
  mPowerupsModel = assets->GetLoadedModel(fileName("powerups.o"), nullptr, 0);
  mShadowModel = assets->GetLoadedModel(fileName("_shadow.o"), nullptr, 0);
  // The shadow model is left out of this test because a track can do without one; its cached model
  // then stays null and Render skips the layer.
  if (mTrackModel == nullptr || mPowerupsModel == nullptr) {
    PRINT_string("RcTrack: %s.o or %spowerups.o is not loaded\n", name, name);
    Forget();
    return false;
  }
  SetTexturesFrom(mTrackModel, fileName(".gsh"));
  SetTexturesFrom(mTrackModel, "data/world/world.gsh");
  SetTexturesFrom(mPowerupsModel, fileName(".gsh"));
  SetTexturesFrom(mShadowModel, fileName("_shadow.gsh"));
  SetTexturesFrom(mShadowModel, "data/world/world.gsh");
  mCachedTrackModel = NewCachedModel(mTrackModel);
  mCachedPowerupsModel = NewCachedModel(mPowerupsModel);
  if (mShadowModel != nullptr) mCachedShadowModel = NewCachedModel(mShadowModel);

  // Collision is placed at the same origin that Render uses for the models, so both must change
  // together. Without a physics manager the handle is -1 and loading fails.
  hmMatrix4 placement;
  hmMatrix4FromTranslation(origin, placement);
  mPhysicsHandle = physics != nullptr ? physics->LoadPhysics(name, &placement, 1, true) : -1;
  if (mPhysicsHandle < 0) {
    PRINT_string("RcTrack: no collision %s\n", name);
    Forget();
    return false;
  }
  // Set last, because Render relies on this flag alone before it uses mTrackModel.
  mLoaded = true;
  return true;
}

// Deletes the cached models made here but only drops the pointers to models and marker sets, which
// came from the asset manager. Lanes and marker tables keep their contents.
void RcTrack::Forget() {
  delete mCachedTrackModel;
  delete mCachedPowerupsModel;
  delete mCachedShadowModel;
  mCachedTrackModel = mCachedPowerupsModel = mCachedShadowModel = nullptr;
  mTrackModel = mPowerupsModel = mShadowModel = nullptr;
  mMarkerSet = mStripMarkerSet = nullptr;
}

void RcTrack::UnInitialize(PhysicsManager* physics) {
  Forget();
  // The handle is reset to -1 afterwards, so a second call does not unload the collision again.
  if (physics != nullptr && mPhysicsHandle >= 0) physics->UnloadPhysics(mPhysicsHandle, true);
  mPhysicsHandle = -1;
  if (sDisableVizoRender != nullptr) *sDisableVizoRender = false;
  mLoaded = false;
}

bool RcTrack::BuildLanes(const CheckpointSetAsset* set) {
  // The count stays 0 until every lane has passed its checks, so a refused set leaves no
  // half-built lanes in use.
  mNumLanes = 0;
  if (set == nullptr || set->mNumLists < 1 || set->mNumLists > kMaxLanes) {
    PRINT_string("RcTrack: the checkpoint set has no lanes\n");
    return false;
  }
  for (int l = 0; l < set->mNumLists; ++l) {
    RcLane& lane = mLanes[l];
    const int n = set->mNumPoints[l];
    if (n < 2 || n > CheckpointSetAsset::kMaxPoints) {
      PRINT_string("RcTrack: lane %d has %d points\n", l, n);
      return false;
    }
    lane.mNumPoints = n;
    lane.mNumLowerSwitchZones = lane.mNumHigherSwitchZones = lane.mNumCameraMarkers = 0;
    for (int j = 0; j < n; ++j)
      lane.mPoints[j] = hmVector3(set->mPoints[l][j][0], set->mPoints[l][j][1], set->mPoints[l][j][2]);
    for (int j = 0; j < n; ++j) {
      // The modulo closes the loop: the last segment runs from point n - 1 back to point 0. Later
      // code divides by these lengths, and the negated comparison below also refuses a length that
      // is not a number.
      lane.mSegmentLengths[j] = hmDistanceXZ(lane.mPoints[j], lane.mPoints[(j + 1) % n]);
      // A segment of no length can be neither walked along nor measured.
      if (!(lane.mSegmentLengths[j] > 0.0f)) {
        PRINT_string("RcTrack: lane %d has points %d and %d at one place\n", l, j, (j + 1) % n);
        return false;
      }
    }
  }
  // The maps need a second pass because each compares a lane with the points of the next one,
  // which the first pass may not have filled yet. Lane 0 gets no lower map and the last lane no
  // higher one.
  mNumLanes = set->mNumLists;
  for (int l = 0; l < mNumLanes; ++l) {
    if (l > 0) BuildNeighbourMap(l, l - 1, mLanes[l].mLowerLaneSegment);
    if (l < mNumLanes - 1) BuildNeighbourMap(l, l + 1, mLanes[l].mHigherLaneSegment);
  }
  return true;
}

// For each point of the lane, tries every segment of the neighbour and stores the index of the
// nearest by ground-plane distance. On a tie the lower index stays. This costs the product of both
// point counts, but it is done at load time so that lane changes while driving can search a short
// range.
void RcTrack::BuildNeighbourMap(int lane, int neighbour, int* map) {
  const RcLane& from = mLanes[lane];
  const RcLane& to = mLanes[neighbour];
  const int m = to.mNumPoints;
  for (int j = 0; j < from.mNumPoints; ++j) {
    float best = kFarSquared;
    map[j] = -1;
    for (int k = 0; k < m; ++k) {
      const hmVector3 c = ClosestPoint(to.mPoints[k], to.mPoints[(k + 1) % m], from.mPoints[j]);
      const float d = hmDistanceSquaredXZ(c, from.mPoints[j]);
      if (d < best) {
        best = d;
        map[j] = k;
      }
    }
  }
}

int RcTrack::ProgressMarkerCompare(const void* a, const void* b) {
  const auto* ma = static_cast<const RcProgressMarker*>(a);
  const auto* mb = static_cast<const RcProgressMarker*>(b);
  return static_cast<int>(LaneParameter(ma->mLanePos[0]) - LaneParameter(mb->mLanePos[0]));
}

void RcTrack::BuildProgressMarkers(const MarkerSetAsset* markers, const MarkerSetAsset* strips) {
  mMarkerSet = markers;
  mStripMarkerSet = strips;
  // Without markers or lanes the count stays 0, and GetTrackProgress then returns 0 for any
  // position.
  mNumProgressMarkers = 0;
  if (markers == nullptr || mNumLanes == 0) return;
  for (int m = 0; m < markers->mCount && m < MarkerSetAsset::kMaxMarkers; ++m) {
    if (markers->mValue1[m] != kProgressMarkerBone) continue;
    RcProgressMarker& pm = mProgressMarkers[mNumProgressMarkers++];
    // Only lane 0 is searched in full from the marker's place. The other lanes are reached one at
    // a time from the position just found, since the neighbour search works only between adjacent
    // lanes.
    pm.mLanePos[0] = GetClosestLanePos(MarkerTranslation(markers, m), 0);
    for (int l = 1; l < mNumLanes; ++l) pm.mLanePos[l] = GetClosestLanePos(pm.mLanePos[l - 1], l);
  }
  std::qsort(mProgressMarkers, mNumProgressMarkers, sizeof(RcProgressMarker), ProgressMarkerCompare);
}

void RcTrack::BuildLaneSwitchZones(const MarkerSetAsset* lanes) {
  for (int l = 0; l < mNumLanes; ++l) mLanes[l].mNumLowerSwitchZones = mLanes[l].mNumHigherSwitchZones = 0;
  mNumLaneMarkers = 0;
  if (lanes == nullptr || mNumLanes == 0) return;
  mNumLaneMarkers = lanes->mCount;
  for (int m = 0; m < lanes->mCount && m < MarkerSetAsset::kMaxMarkers; ++m) {
    // The hundreds digit 2 forbids switching and any other allows it; the last two digits name the
    // lower and higher lane. So 123 allows switches between lanes 2 and 3, and 212 forbids them
    // between lanes 1 and 2.
    const int code = lanes->mValue1[m];
    const bool allowed = code / 100 != 2;
    const int a = (code % 100) / 10;
    const int b = code % 10;
    // The two digits must name a lane of this track and the one above it.
    if (a < 0 || b != a + 1 || b >= mNumLanes) {
      PRINT_string("RcTrack: lane marker %d names lanes %d and %d of %d\n", code, a, b, mNumLanes);
      continue;
    }
    RcLane& lowerLane = mLanes[a];
    RcLane& higherLane = mLanes[b];
    // Both tables are checked before either is written, so a marker adds a zone to both lanes or
    // to neither.
    if (lowerLane.mNumHigherSwitchZones >= RcLane::kMaxZones || higherLane.mNumLowerSwitchZones >= RcLane::kMaxZones)
      continue;
    // The zone gets its own start on each lane, because the same place on the track can have a
    // slightly different progress on each of them.
    const RcLanePos posA = GetClosestLanePos(MarkerTranslation(lanes, m), a);
    lowerLane.mHigherSwitchZones[lowerLane.mNumHigherSwitchZones++] = {allowed, GetTrackProgress(posA, 0)};
    const RcLanePos posB = GetClosestLanePos(posA, b);
    higherLane.mLowerSwitchZones[higherLane.mNumLowerSwitchZones++] = {allowed, GetTrackProgress(posB, 0)};
  }
}

void RcTrack::SetupCameraMarkers() {
  // Clears all kMaxLanes tables, not just those of the lanes in use, because AddCameraMarker
  // accepts any lane below that limit.
  for (int l = 0; l < kMaxLanes; ++l) mLanes[l].mNumCameraMarkers = 0;
  for (const CameraMarkerRow& r : kCameraMarkers)
    if (r.track == mTrackNumber) AddCameraMarker(r.lane, r.split, r.start, r.bad, r.value);
}

void RcTrack::AddCameraMarker(int lane, int screenSplit, float startProgress, bool badArea, float value) {
  if (lane < 0 || lane >= kMaxLanes) return;
  RcLane& l = mLanes[lane];
  // A marker beyond the table's size is dropped silently. Markers may be added in any order, as
  // the lookup searches for the latest start.
  if (l.mNumCameraMarkers >= RcLane::kMaxCameraMarkers) return;
  l.mCameraMarkers[l.mNumCameraMarkers++] = {badArea, screenSplit, value, startProgress};
}

// Gives the point on the straight chord between two lane points, not on the curve. Moves are
// measured from here so that they agree with mSegmentLengths.
hmVector3 RcTrack::StraightPoint(const RcLane& lane, const RcLanePos& pos) {
  const hmVector3& a = lane.mPoints[pos.mSegment];
  const hmVector3& b = lane.mPoints[(pos.mSegment + 1) % lane.mNumPoints];
  return a + (b - a) * pos.mFraction;
}

RcLanePos RcTrack::GetLanePos(RcLanePos pos, float distance) const {
  const RcLane& lane = mLanes[pos.mLane];
  const int n = lane.mNumPoints;
  int s = pos.mSegment;
  const hmVector3 p = StraightPoint(lane, pos);
  float fraction;
  // Spends the distance segment by segment. With all lengths 10, fraction 0.5 and distance 12, the
  // first 5 finish the segment and the other 7 give fraction 0.7 on the next. A move ending
  // exactly on a point stays on the old segment with fraction 1. The loop ends because BuildLanes
  // admits no segment of length 0.
  if (distance >= 0.0f) {
    float done = hmDistanceXZ(p, lane.mPoints[s]);
    float left = hmDistanceXZ(p, lane.mPoints[(s + 1) % n]);
    float remaining = distance;
    while (remaining > left) {
      remaining -= left;
      s = (s + 1) % n;
      done = 0.0f;
      left = lane.mSegmentLengths[s];
    }
    fraction = (done + remaining) / lane.mSegmentLengths[s];
  } else {
    // The mirror of the forward case, with toB the distance already lying between the position and
    // the segment's end. From fraction 0.2 of a length of 10, a move of -5 uses 2 to reach the
    // start and 3 on the segment before, giving (10 - 3) / 10 = 0.7.
    float back = hmDistanceXZ(p, lane.mPoints[s]);
    float toB = hmDistanceXZ(p, lane.mPoints[(s + 1) % n]);
    float remaining = -distance;
    while (remaining > back) {
      remaining -= back;
      s = (s + n - 1) % n;
      toB = 0.0f;
      back = lane.mSegmentLengths[s];
    }
    const float length = lane.mSegmentLengths[s];
    fraction = (length - (toB + remaining)) / length;
  }
  RcLanePos out = pos;
  out.mSegment = s;
  out.mFraction = fraction;
  // The returned point is on the curve, while segment and fraction still describe the straight
  // segments. The curve also needs the point before the segment and the one after it, both wrapped
  // round the loop.
  out.mPos = GetSplinePoint(lane.mPoints[(s + n - 1) % n], lane.mPoints[s], lane.mPoints[(s + 1) % n],
                            lane.mPoints[(s + 2) % n], fraction);
  return out;
}

// Draws a cubic from p1 at t 0 to p2 at t 1, with p0 and p3 only shaping it. d1 and d2 solve 4 *
// d1 + d2 = e1 and d1 + 4 * d2 = e2, the conditions for a uniform B-spline with end controls p0
// and p3 to pass through p1 and p2. c1 and c2 are the matching Bezier controls. Points 0, 1, 2, 3
// on a line give d1 = 1, d2 = 2 and 1.5 at t 0.5.
hmVector3 RcTrack::GetSplinePoint(hmVector3 p0, hmVector3 p1, hmVector3 p2, hmVector3 p3, float t) {
  const float k4 = 4.0f / 15.0f, k1 = -1.0f / 15.0f, third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
  const hmVector3 e1 = p1 * 6.0f - p0;
  const hmVector3 e2 = p2 * 6.0f - p3;
  const hmVector3 d1 = e1 * k4 + e2 * k1;
  const hmVector3 d2 = e2 * k4 + e1 * k1;
  const hmVector3 c1 = d1 * twoThirds + d2 * third;
  const hmVector3 c2 = d1 * third + d2 * twoThirds;
  const float u = 1.0f - t;
  return p1 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p2 * (t * t * t);
}

RcLanePos RcTrack::ClosestOnSegments(const hmVector3& p, int laneIndex, int first, int count) const {
  const RcLane& lane = mLanes[laneIndex];
  const int n = lane.mNumPoints;
  float best = kNearestStart;
  int bestSegment = first % n;
  // Computed before the loop so that the result is a real point of the lane even if no segment
  // beats the starting distance.
  hmVector3 bestPoint = ClosestPoint(lane.mPoints[bestSegment], lane.mPoints[(bestSegment + 1) % n], p);
  for (int i = 0, j = first % n; i < count; ++i, j = (j + 1) % n) {
    const hmVector3 c = ClosestPoint(lane.mPoints[j], lane.mPoints[(j + 1) % n], p);
    const float d = hmDistanceSquaredXZ(c, p);
    if (d < best) {
      best = d;
      bestSegment = j;
      bestPoint = c;
    }
  }
  RcLanePos out;
  out.mLane = laneIndex;
  out.mSegment = bestSegment;
  // The fraction is measured along the ground from the segment's start, the same measure
  // GetLanePos uses. Unlike a move's result, mPos here lies on the straight segment.
  out.mFraction = hmDistanceXZ(bestPoint, lane.mPoints[bestSegment]) / lane.mSegmentLengths[bestSegment];
  out.mPos = bestPoint;
  return out;
}

RcLanePos RcTrack::GetClosestLanePos(hmVector3 point, int lane) const {
  return ClosestOnSegments(point, lane, 0, mLanes[lane].mNumPoints);
}

RcLanePos RcTrack::GetClosestLanePos(RcLanePos pos, int lane) const {
  const RcLane& from = mLanes[pos.mLane];
  const int n = from.mNumPoints;
  const int target = mLanes[lane].mNumPoints;
  const int* map = lane == pos.mLane - 1 ? from.mLowerLaneSegment : from.mHigherLaneSegment;
  // The mapped segments of both end points bound the search. Entries 6 and 8 give end 9 and count
  // 3, so segments 6, 7 and 8 are tried. Across the wrap on a lane of 40 points, entries 39 and 0
  // give end 1 and count 2.
  const int first = map[pos.mSegment];
  const int end = (map[(pos.mSegment + 1) % n] + 1) % target;
  // A map that runs backwards between the two points leaves no range: the
  // whole lane is searched then.
  int count = (end - first + target) % target;
  if (count == 0) count = target;
  return ClosestOnSegments(StraightPoint(from, pos), lane, first, count);
}

float RcTrack::GetTrackProgress(RcLanePos pos, int laps) const {
  const int count = mNumProgressMarkers;
  if (count == 0) return 0.0f;
  const float x = LaneParameter(pos);
  const float n = static_cast<float>(mLanes[pos.mLane].mNumPoints);
  // Takes the markers' places on the position's own lane, so cars side by side get comparable
  // progress although their lanes differ in length and point count.
  auto y = [&](int m) { return LaneParameter(mProgressMarkers[m].mLanePos[pos.mLane]); };
  float progress = -1.0f;
  for (int m = 0; m < count; ++m) {
    // Interpolates between the marker behind and the first one ahead. With four markers at 10, 30,
    // 50 and 70 on a lane of 80 points, x = 40 gives 2 + 10 / 20 = 2.5. Before the first marker
    // the gap spans the wrap, so x = 5 gives (5 + 80 - 70) / 20 = 0.75.
    if (x < y(m)) {
      progress = m > 0 ? static_cast<float>(m) + (x - y(m - 1)) / (y(m) - y(m - 1))
                       : (x + n - y(count - 1)) / (y(0) + n - y(count - 1));
      break;
    }
  }
  // Past the last marker the same wrapped gap is used: x = 75 in that example gives 4.25. A lap
  // ends near 4.5 and the next starts at 0.5, so adding one lap of 4 at point 0 keeps progress
  // continuous.
  if (progress < 0.0f) progress = static_cast<float>(count) + (x - y(count - 1)) / (y(0) + n - y(count - 1));
  return progress + static_cast<float>(laps * count);
}

int RcTrack::GetLapChange(RcLanePos previous, RcLanePos current) const {
  const int n = mLanes[current.mLane].mNumPoints;
  // The start line is extended without end and would also be crossed elsewhere on the loop, so
  // only segments near point 0 count. With 100 points, segments 10 to 90 return 0 and the rest are
  // tested; with fewer than 20 points all are tested.
  if (current.mSegment >= 10 && current.mSegment <= n - 10) return 0;
  const hmVector3& a = mLanes[0].mPoints[0];
  const hmVector3& b = mLanes[mNumLanes - 1].mPoints[0];
  // The line through the two points, as the cross product of (x, z, 1).
  const float lx = a.z * 1.0f - 1.0f * b.z;
  const float lz = 1.0f * b.x - a.x * 1.0f;
  const float lw = a.x * b.z - a.z * b.x;
  // The sign tells which side of the line a position is on, so a negative product means the move
  // crossed it. Going from the positive to the negative side is forward; this depends on a coming
  // from lane 0 and b from the last lane, and swapping them would reverse the result.
  const float s1 = lx * previous.mPos.x + lz * previous.mPos.z + lw;
  const float s2 = lx * current.mPos.x + lz * current.mPos.z + lw;
  const float side = s1 * s2;
  if (side < 0.0f) return s1 < 0.0f ? -1 : 1;
  if (side == 0.0f) return -2;
  return 0;
}

namespace {

// The allowed flag of the zone in force at progress p, or `otherwise`.
bool ZoneAllows(const RcLaneSwitchZone* zones, int count, float p, bool otherwise) {
  // The table need not be sorted: the zone with the greatest start below p wins. A zone does not
  // apply at its exact start, and nothing carries over from the end of the lap, so before the
  // first start the fallback holds.
  int found = -1;
  for (int i = 0; i < count; ++i)
    if (zones[i].mStartProgress < p && (found < 0 || zones[i].mStartProgress > zones[found].mStartProgress))
      found = i;
  return found >= 0 ? zones[found].mAllowed : otherwise;
}

}  // namespace

bool RcTrack::CanSwitchLanes(RcLanePos pos, float speed, bool toLower) const {
  // The distance covered during the switch, less 0.5: speed 20 for 300 ms gives 5.5. At low speed
  // this is negative, which GetLanePos takes as a move backward.
  const float reach = speed * static_cast<float>(gRcCarsLaneSwitchDuration) / 1000.0f - 0.5f;
  const RcLanePos end = GetLanePos(pos, reach);
  const float p0 = GetTrackProgress(pos, 0);
  const float p1 = GetTrackProgress(end, 0);
  if (toLower && pos.mLane == 0) return false;
  if (!toLower && pos.mLane == mNumLanes - 1) return false;
  const RcLane& lane = mLanes[pos.mLane];
  const RcLaneSwitchZone* zones = toLower ? lane.mLowerSwitchZones : lane.mHigherSwitchZones;
  const int count = toLower ? lane.mNumLowerSwitchZones : lane.mNumHigherSwitchZones;
  const bool now = ZoneAllows(zones, count, p0, true);
  if (!now) return false;
  // Both ends of the switch must be allowed. With no zone in force at the far end, the answer from
  // the near end stands.
  return ZoneAllows(zones, count, p1, now);
}

bool RcTrack::IsCarInBadCameraArea(RcLanePos pos, int screenSplit, float* value) const {
  const float progress = GetTrackProgress(pos, 0);
  if (value != nullptr) *value = 1.0f;
  const RcLane& lane = mLanes[pos.mLane];
  int found = -1;
  for (int i = 0; i < lane.mNumCameraMarkers; ++i) {
    const RcCameraMarker& m = lane.mCameraMarkers[i];
    // As with switch zones, the latest start strictly below the progress decides. On track 24,
    // lane 3, split 1, progress 4.6 falls after the marker at 4.35 and gives true with value 0.5;
    // at 5.0 the closing marker gives false with 1.0.
    if (m.mScreenSplit != screenSplit || !(m.mStartProgress < progress)) continue;
    if (found < 0 || m.mStartProgress > lane.mCameraMarkers[found].mStartProgress) found = i;
  }
  if (found < 0) return false;
  if (value != nullptr) *value = lane.mCameraMarkers[found].mValue;
  return lane.mCameraMarkers[found].mBadArea;
}

void RcTrack::EnableAllWarningStrips(bool on) {
  for (int n = 0; n < kMaxWarningStrips; ++n) EnableWarningStrip(n, on);
}

void RcTrack::EnableWarningStrip(int n, bool on) {
  if (mPowerupsModel == nullptr) return;
  char group[24];
  std::snprintf(group, sizeof group, "powerupShape%d", n);
  // Numbers for which the model gives no geometry are skipped, so EnableAllWarningStrips can run
  // through all kMaxWarningStrips names whatever the track has.
  if (auto* g = static_cast<VornGL::Geometry*>(mPowerupsModel->GetGeometry(group))) g->visibility = on ? 1 : 0;
}

bool RcTrack::IsGeometryVisible(Ren::SceneContext& context, const void* group) const {
  COORD3 lo, hi;
  static_cast<const VornGL::Geometry*>(group)->GetBoundingBox(lo, hi);
  const hmVector3 min(lo.x, lo.y, lo.z), max(hi.x, hi.y, hi.z);
  hmMatrix4 placement;
  hmMatrix4FromTranslation(mOrigin, placement);
  // The view test comes first and can reject the group alone. The area test after it needs the
  // world, its area manager, a scene and a camera; if one is missing, the group counts as visible.
  if (!IsBoxInContextView(context, min, max, placement)) return false;
  const World* walkable = gWorld != nullptr ? static_cast<const World*>(gWorld->mBriskoWorld) : nullptr;
  CameraManager* cameras = CameraManager::Get();
  const Ren::Scene* scene = context.GetScene();
  if (walkable == nullptr || walkable->mAreaManager == nullptr || cameras == nullptr || scene == nullptr) return true;
  const int viewport = context.GetViewPortIndex() >= 0 ? context.GetViewPortIndex() : 0;
  const Camera* camera = cameras->GetCamera(static_cast<unsigned>(scene->GetSceneOptions(viewport).mCameraSlot));
  if (camera == nullptr) return true;
  // This call takes no placement matrix, so the model-space box is moved by the origin here.
  return walkable->mAreaManager->IsBoundingBoxVisible(camera->GetRenderPos(false), min + mOrigin, max + mOrigin);
}

// Overwrites the visibility of each group for the current context, so it must run just before the
// model is drawn. Render does not call it for the powerups model, where it would undo what
// EnableWarningStrip has set.
void RcTrack::SetGroupVisibility(Ren::SceneContext& context, VornGL::Model* model) const {
  const int groups = static_cast<int>(model->mGroupCount.get());
  for (int i = 0; i < groups; ++i)
    if (auto* g = static_cast<VornGL::Geometry*>(model->GetGeometry(i)))
      g->visibility = IsGeometryVisible(context, g) ? 1 : 0;
}

void RcTrack::Render(Ren::SceneContext& context) {
  if (!mLoaded) return;
  hmMatrix4 m;
  WorldCameraView::CalcRenderingModelMatrix(mOrigin, m);
  SetGroupVisibility(context, mTrackModel);
  if (mCachedTrackModel != nullptr) mCachedTrackModel->Draw(m, true);
  if (mCachedPowerupsModel != nullptr) mCachedPowerupsModel->Draw(m, true);
  if (mCachedShadowModel != nullptr) {
    SetGroupVisibility(context, mShadowModel);
    Ren::Engine* engine = Ren::Engine::GetInstance();
    // The scale belongs to the engine, not to the model, so it is put back to 255 after the draw;
    // otherwise later draws would inherit it.
    if (engine != nullptr) engine->SetGlobalAlphaScale(254.0f / 255.0f);
    mCachedShadowModel->Draw(m, true);
    if (engine != nullptr) engine->mAlphaScale = 255;
  }
}
