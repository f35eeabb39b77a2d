/*
 * Lays out the viewports of a split-screen race and works out where each chase camera stands and
 * looks. The distances come from a table per screen split, which ReadTrackSettings overwrites and
 * InitializeCameras copies into the cameras, so a track's values count once both have run in that
 * order. UpdateCameraInfo then picks or blends the distances in mCurrentInfo, and Update turns
 * them into a position and a target. Update does not advance the camera along its lane: mLanePos
 * and mCarPos have to be written before it.
 */
#include "minigames/racing/rcchasecamera.h"

#include <cmath>
#include <cstdio>

#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/hmangle.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcrace.h"

RcChaseCameraSplitSettings gRcChaseCameraSettings[3] = {
    {2.55f, 1.65f, -2.0f, 4.41f, 0.13f, {2.55f}, {1.65f}, {-2.0f}},
    {1.75f, 0.55f, -0.3f, 3.0f, 0.2f, {1.75f}, {0.55f}, {-0.3f}},
    {1.05f, 0.55f, -0.7f, 3.0f, 0.12f, {1.05f}, {0.55f}, {-0.7f}},
};
float gRcChaseCameraDefaultTargetHeightWeight = 0.9f;
float gRcChaseCameraDefaultPosHeightWeight = 0.65f;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTargetRaise = 0.5f;
const char* const kSplitNames[3] = {"full", "half", "quarter"};

// A track without lanes counts as no track, so callers may take GetNumLanes() - 1 as a valid lane.
const RcTrack* Track() {
  RcRace* race = RcRace::Get();
  const RcTrack* track = race != nullptr ? race->GetTrack() : nullptr;
  return track != nullptr && track->GetNumLanes() > 0 ? track : nullptr;
}

RcChaseCameraInfo Lerp(const RcChaseCameraInfo& a, const RcChaseCameraInfo& b, float s) {
  return {a.mPosHorizDist + (b.mPosHorizDist - a.mPosHorizDist) * s,
          a.mPosVertDist + (b.mPosVertDist - a.mPosVertDist) * s,
          a.mTargetVertDist + (b.mTargetVertDist - a.mTargetVertDist) * s, a.mLaneSkew + (b.mLaneSkew - a.mLaneSkew) * s};
}

// The height is dropped before the heading is taken, so a slope neither tilts nor shortens the
// result; sine goes to x and cosine to z, giving a length of 1 on the ground plane.
hmVector3 Direction(const hmVector3& from, const hmVector3& to) {
  const hmVector3 d(to.x - from.x, 0.0f, to.z - from.z);
  const hmAngle heading(d);
  return hmVector3(hmSin(heading.GetValue()), 0.0f, hmCos(heading.GetValue()));
}

float ReadFloat(bkDBCollection* c, const char* name, float fallback) {
  // A missing attribute keeps the setting.
  float v = c->GetFloatFromArray(name, 0);
  // The count decides, not the value, so a stored 0 is taken as a setting.
  return c->GetArrayCount(name) > 0 ? v : fallback;
}

const RcViewportRow kRows[10] = {
    {0, 0, 640, 448, 0, 1.1f, 0.6f, 0.3f},                                            // one human
    {0, 0, 640, 224, 1, 3.3f, 0.5f, 0.2f},     {0, 224, 640, 224, 1, 3.3f, 0.5f, 0.2f},  // two
    {0, 0, 640, 224, 1, 3.3f, 0.5f, 0.2f},     {0, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},
    {320, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},                                      // three
    {0, 0, 320, 224, 2, 1.95f, 0.45f, 0.2f},   {320, 0, 320, 224, 2, 1.95f, 0.45f, 0.2f},
    {0, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f}, {320, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},  // four
};
// Index of a human count's first row in kRows; entry 0 is filler. Three humans start at row 3, so
// their last viewport, i = 2, is row 5, the lower right quarter.
const int kFirstRow[5] = {0, 0, 1, 3, 6};

// The cameras' screen splits by human count; -1 the window's camera.
const int kCameraSplits[5][4] = {{0, 0, 0, 0}, {0, -1, 0, 0}, {1, 1, 0, 0}, {1, 2, 2, 0}, {2, 2, 2, 2}};
const RcChaseCameraInfo kStartViews[3] = {{0.65f, 0.3f, -1.0f, 0.06f}, {1.05f, 0.3f, -0.25f, 0.0f},
                                          {0.55f, 0.25f, -0.5f, 0.0f}};

}  // namespace

// Both arguments are clamped, so the table lookup stays in range: 7 humans and i = 9 give row 6 +
// 3 = 9, the last one.
const RcViewportRow& RcChaseCamera::GetViewportRow(int humans, int i) {
  if (humans < 1) humans = 1;
  if (humans > 4) humans = 4;
  if (i < 0) i = 0;
  if (i >= humans) i = humans - 1;
  return kRows[kFirstRow[humans] + i];
}

Ren::SceneOptions RcChaseCamera::ViewportOptions(int humans, int i, bool widescreen) {
  const RcViewportRow& r = GetViewportRow(humans, i);
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  o.mX = r.mX;
  o.mY = r.mY;
  o.mWidth = r.mWidth;
  o.mHeight = r.mHeight;
  o.mNear = 0.2f;
  o.mFar = 125.0f;
  o.mFieldOfView = widescreen ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  // Shape of this viewport, not of the whole screen: a half is 640 / 224 = 2.86, a quarter 320 /
  // 224 = 1.43 like the full screen, and widescreen stretches each by a third.
  o.mAspect = (widescreen ? 1.333333f : 1.0f) * r.mWidth / r.mHeight;
  o.mNumLayers = 2;
  o.mCameraSlot = i;
  return o;
}

void RcChaseCamera::InitializeViewports(Ren::Scene* scene3D, Ren::Scene* sky, RcCar* const* cars, int humans,
                                        bool widescreen) {
  CameraManager* cameras = CameraManager::Get();
  if (cameras != nullptr) cameras->mNumActiveViewports = humans;
  if (scene3D != nullptr) scene3D->SetNumActiveViewPorts(humans);
  if (sky != nullptr) sky->SetNumActiveViewPorts(humans);
  for (int i = 0; i < humans && i < 4; ++i) {
    const RcViewportRow& row = GetViewportRow(humans, i);
    Ren::SceneOptions o = ViewportOptions(humans, i, widescreen);
    if (scene3D != nullptr) scene3D->SetViewPort(i, o);
    RcCar* car = cars != nullptr ? cars[i] : nullptr;
    if (cameras != nullptr) {
      cameras->ReInitialize(CAMERA_RCCHASE, static_cast<unsigned>(i));
      if (auto* cam = static_cast<RcChaseCamera*>(cameras->GetRcChaseCamera(static_cast<unsigned>(i)));
          cam != nullptr && car != nullptr) {
        cam->SetTarget(car->GetPos());
        cam->mLanePos = cam->mPrevLanePos = car->GetLanePos();
        cam->mCarPos = car->GetPos();
        cam->mSplitInfo = {row.mPosHorizDist, row.mPosVertDist, row.mTargetVertDist, 0.0f};
        cam->mLookAhead = 1.0f;
        cam->mTargetHeightWeight = cam->mPosHeightWeight = 0.5f;
        // Runs last, because it derives position and target from the lane position, car position
        // and distances just written.
        cam->Update(1);
      }
    }
    if (car != nullptr) car->SetScreenSplit(row.mScreenSplit);
    // The sky reuses the options with twice the far distance, so this has to come after the 3D
    // scene was given its 125.
    o.mFar = 250.0f;
    // The sky's viewports keep the sky's own clear colour.
    if (sky != nullptr) o.mBackgroundColour = sky->GetSceneOptions(0).mBackgroundColour;
    if (sky != nullptr) sky->SetViewPort(i, o);
  }
}

void RcChaseCamera::InitializeCameras(int humans, bool init, bool multiplayerMode) {
  CameraManager* cameras = CameraManager::Get();
  if (cameras == nullptr || humans < 1 || humans > 4) return;
  const int count = humans == 1 ? 2 : humans;
  for (int i = 0; i < count; ++i) {
    auto* cam = static_cast<RcChaseCamera*>(cameras->GetRcChaseCamera(static_cast<unsigned>(i)));
    if (cam == nullptr) continue;
    const int split = kCameraSplits[humans][i];
    if (split < 0) {
      cam->mSplitInfo = {0.6f, 0.5f, -3.0f, 0.0f};
      if (init) cam->mCurrentInfo = cam->mSplitInfo;
      cam->mLookAhead = 4.41f;
      // A weight of 1 takes the heights from the car alone: the camera sits at mCarPos.y + 0.5 and
      // looks at mCarPos.y - 3.0, whatever the lane's height.
      cam->mTargetHeightWeight = cam->mPosHeightWeight = 1.0f;
      continue;
    }
    const RcChaseCameraSplitSettings& g = gRcChaseCameraSettings[split];
    cam->mSplitInfo = {g.mPosHorizDist, g.mPosVertDist, g.mTargetVertDist, g.mLaneSkew};
    for (int k = 0; k < RcTrack::kMaxLanes; ++k) {
      const RcChaseCameraInfo safe{g.mSafePosHorizDist[k], g.mSafePosVertDist[k], g.mSafeTargetVertDist[k],
                                   g.mLaneSkew};
      cam->SetSafeInfo(k, &safe);
    }
    if (init) {
      cam->mCurrentInfo = kStartViews[split];
      if (split == 0 && multiplayerMode) cam->mCurrentInfo.mLaneSkew = 0.0f;
      // Stops UpdateCameraInfo from replacing the start view; Reset clears it. Calls without init
      // leave the flag and mCurrentInfo as they are.
      cam->mStartView = true;
    }
    cam->mLookAhead = g.mLookAhead;
    cam->mTargetHeightWeight = gRcChaseCameraDefaultTargetHeightWeight;
    cam->mPosHeightWeight = gRcChaseCameraDefaultPosHeightWeight;
  }
}

RcChaseCamera::RcChaseCamera() {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  mLanePos = mPrevLanePos = RcLanePos{};
  // mSplitInfo is declared after these members, so they are copied in the body, where its default
  // is already set; an initialiser list would read it too early.
  mCurrentInfo = mBlendFrom = mBlendTo = mSplitInfo;
  for (RcChaseCameraInfo& i : mSafeInfos) i = mSplitInfo;
}

Camera* RcChaseCamera::Build() {
  return new ("RcChaseCamera", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM)
      RcChaseCamera;
}

void RcChaseCamera::Register() { CameraManager::RegisterCameraBuilder(CAMERA_RCCHASE, &Build); }

void RcChaseCamera::ReadTrackSettings(int track) {
  char name[64];
  std::snprintf(name, sizeof name, "rccars_track%d", track);
  bkDBCollection* c = bkIDatabase::GetCollection("mg_rccars", name);
  if (c == nullptr) return;
  for (int s = 0; s < 3; ++s) {
    RcChaseCameraSplitSettings& g = gRcChaseCameraSettings[s];
    const char* n = kSplitNames[s];
    std::snprintf(name, sizeof name, "camera_%s_poshorizdist", n);
    g.mPosHorizDist = ReadFloat(c, name, g.mPosHorizDist);
    std::snprintf(name, sizeof name, "camera_%s_posvertdist", n);
    g.mPosVertDist = ReadFloat(c, name, g.mPosVertDist);
    std::snprintf(name, sizeof name, "camera_%s_targetvertdist", n);
    g.mTargetVertDist = ReadFloat(c, name, g.mTargetVertDist);
    std::snprintf(name, sizeof name, "camera_%s_lookahead", n);
    g.mLookAhead = ReadFloat(c, name, g.mLookAhead);
    std::snprintf(name, sizeof name, "camera_%s_laneskew", n);
    g.mLaneSkew = ReadFloat(c, name, g.mLaneSkew);
    for (int l = 0; l < RcTrack::kMaxLanes; ++l) {
      std::snprintf(name, sizeof name, "camera_safe_lane%d_%s_poshorizdist", l, n);
      g.mSafePosHorizDist[l] = ReadFloat(c, name, g.mSafePosHorizDist[l]);
      std::snprintf(name, sizeof name, "camera_safe_lane%d_%s_posvertdist", l, n);
      g.mSafePosVertDist[l] = ReadFloat(c, name, g.mSafePosVertDist[l]);
      std::snprintf(name, sizeof name, "camera_safe_lane%d_%s_targetvertdist", l, n);
      g.mSafeTargetVertDist[l] = ReadFloat(c, name, g.mSafeTargetVertDist[l]);
    }
  }
  gRcChaseCameraDefaultTargetHeightWeight =
      ReadFloat(c, "camera_target_heightweight", gRcChaseCameraDefaultTargetHeightWeight);
  gRcChaseCameraDefaultPosHeightWeight = ReadFloat(c, "camera_pos_heightweight", gRcChaseCameraDefaultPosHeightWeight);
  bkIDatabase::DestroyCollection(c);
}

// Drops a blend, safe view or start view at once and jumps to the split's distances; a running
// lane switch carries on.
void RcChaseCamera::Reset() {
  mCurrentInfo = mSplitInfo;
  mBlendTimer = 0;
  mSafeLane = 0;
  mSafeView = mStartView = false;
}

void RcChaseCamera::SetSafeInfo(int lane, const RcChaseCameraInfo* info) {
  if (lane >= 0 && lane < RcTrack::kMaxLanes && info != nullptr) mSafeInfos[lane] = *info;
}

// A blend starts from mCurrentInfo, so interrupting a running one causes no jump. Asking again for
// the same lane while its safe view is on does nothing unless force is set, which also means that
// a new weight is ignored.
void RcChaseCamera::EnableSafeCamera(int lane, bool enable, float weight, bool force) {
  if (lane < 0 || lane >= RcTrack::kMaxLanes) return;
  if (!enable && (mSafeView || force)) {
    mBlendFrom = mCurrentInfo;
    mBlendTo = mSplitInfo;
    mSafeLane = lane;
    mBlendTimer = kBlendMs;
    mSafeView = false;
  } else if (lane != mSafeLane || enable != mSafeView || force) {
    mBlendFrom = mCurrentInfo;
    mBlendTo = Lerp(mSplitInfo, mSafeInfos[lane], weight);
    mBlendTimer = kBlendMs;
    mSafeLane = lane;
    mSafeView = enable;
  }
}

void RcChaseCamera::UpdateCameraInfo(int ms) {
  if (mStartView) return;
  if (mBlendTimer > 0) {
    int t = mBlendTimer - ms;
    t = t < 0 ? 0 : (t > kBlendMs ? kBlendMs : t);
    mBlendTimer = t;
    // Half a sine wave eases both ends: with 525 of 700 ms left a quarter of the time has passed
    // but s is about 0.15, and with 350 left it is 0.5.
    const float s = 0.5f + 0.5f * std::sin(kPi * (1.0f - static_cast<float>(t) / kBlendMs) - kPi / 2.0f);
    // The last frame lands on the settings themselves.
    mCurrentInfo = t == 0 ? mBlendTo : Lerp(mBlendFrom, mBlendTo, s);
  } else if (!mSafeView) {
    // Picks up changed settings on the next frame. With a safe view on, mCurrentInfo stays at the
    // blend's end instead.
    mCurrentInfo = mSplitInfo;
  }
}

void RcChaseCamera::SwitchLanes(bool toLower) {
  mPrevLanePos = mLanePos;
  const RcTrack* track = Track();
  if (track == nullptr) return;
  int lane = mLanePos.mLane + (toLower ? -1 : 1);
  if (lane < 0) lane = 0;
  if (lane > track->GetNumLanes() - 1) lane = track->GetNumLanes() - 1;
  if (lane == mLanePos.mLane) return;
  mLanePos = track->GetLanePos(track->GetClosestLanePos(mLanePos, lane), gRcCarsMinLaneAdvance);
  // Turning back midway keeps the camera about where it is: with 100 of 300 ms left it is two
  // thirds across, and a timer of 200 starts the way back one third in.
  mLaneSwitchTimer = mLaneSwitchTimer > 0 ? gRcCarsLaneSwitchDuration - mLaneSwitchTimer : gRcCarsLaneSwitchDuration;
}

void RcChaseCamera::Update(int ms) {
  UpdateCameraInfo(ms);
  const RcChaseCameraInfo& info = mCurrentInfo;
  const RcTrack* track = Track();
  if (track == nullptr) {
    Camera::Update(ms);
    return;
  }
  hmVector3 target, lanePoint, dir;
  float laneIndex;
  if (mLaneSwitchTimer <= 0) {
    const RcLanePos ahead = track->GetLanePos(mLanePos, mLookAhead);
    lanePoint = mLanePos.mPos;
    dir = Direction(lanePoint, ahead.mPos);
    target = ahead.mPos;
    target.y += kTargetRaise;
    laneIndex = static_cast<float>(mLanePos.mLane);
  } else {
    // Counting down first lets the last frame reach k = 1, which yields the same point, target and
    // lane index as the branch above, so the switch ends without a jump.
    mLaneSwitchTimer = mLaneSwitchTimer > ms ? mLaneSwitchTimer - ms : 0;
    const float k = 1.0f - static_cast<float>(mLaneSwitchTimer) / gRcCarsLaneSwitchDuration;
    const RcLanePos a1 = track->GetLanePos(mLanePos, mLookAhead);
    const RcLanePos a0 = track->GetLanePos(mPrevLanePos, mLookAhead);
    target = a0.mPos + (a1.mPos - a0.mPos) * k;
    target.y += kTargetRaise;
    lanePoint = mPrevLanePos.mPos + (mLanePos.mPos - mPrevLanePos.mPos) * k;
    dir = Direction(lanePoint, target);
    laneIndex = static_cast<float>(mPrevLanePos.mLane) +
                static_cast<float>(mLanePos.mLane - mPrevLanePos.mLane) * k;
  }
  hmVector3 pos = lanePoint - dir * info.mPosHorizDist;
  // Zero on the middle lane: with three lanes the offset is 1, 0 and -1. Position and target get
  // the same shift, so the view slides sideways without turning.
  const float offset = static_cast<float>(track->GetNumLanes() - 1) / 2.0f - laneIndex;
  const hmVector3 side = GetBasis().mRight * (offset * info.mLaneSkew);
  pos = pos + side;
  target = target + side;
  // A weight of 0 keeps the lane's height and 1 takes the car's: at 0.9, a target at 2.0 over a
  // car at 1.0 comes to 1.1, then a mTargetVertDist of -2.0 makes it -0.9.
  target.y += mTargetHeightWeight * (mCarPos.y - target.y) + info.mTargetVertDist;
  pos.y += mPosHeightWeight * (mCarPos.y - pos.y) + info.mPosVertDist;
  SetPos(pos);
  SetTarget(target);
  Camera::Update(ms);
}
