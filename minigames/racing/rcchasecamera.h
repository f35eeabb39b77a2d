// The camera behind a human player's car: it rides along the car's lane,
// follows the car's lane switches over 300 ms, and eases between the
// distances of its viewport's size and the safe distances that the track's
// camera markers ask for along awkward stretches.
#pragma once

#include "engine/cameras/camera.h"
#include "engine/render/scene.h"
#include "minigames/racing/rctrack.h"

struct RcChaseCameraInfo {
  float mPosHorizDist;
  float mPosVertDist;
  float mTargetVertDist;
  float mLaneSkew;
};

// The settings of the three screen splits, with built-in defaults that a
// track's "rccars_track%d" collection replaces; they stay for later races.
struct RcChaseCameraSplitSettings {
  float mPosHorizDist;
  float mPosVertDist;
  float mTargetVertDist;
  float mLookAhead;
  float mLaneSkew;
  float mSafePosHorizDist[RcTrack::kMaxLanes];
  float mSafePosVertDist[RcTrack::kMaxLanes];
  float mSafeTargetVertDist[RcTrack::kMaxLanes];
};
extern RcChaseCameraSplitSettings gRcChaseCameraSettings[3];  // full, half, quarter
extern float gRcChaseCameraDefaultTargetHeightWeight;
extern float gRcChaseCameraDefaultPosHeightWeight;

class RcCar;

// One human's viewport of the split frame.
struct RcViewportRow {
  float mX, mY, mWidth, mHeight;
  int mScreenSplit;  // 0 full, 1 half, 2 quarter
  float mPosHorizDist, mPosVertDist, mTargetVertDist;
};

class RcChaseCamera : public Camera {
 public:
  static constexpr int kBlendMs = 700;

  RcChaseCamera();

  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override;
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void SwitchLanes(bool toLower);
  void SetSafeInfo(int lane, const RcChaseCameraInfo* info);
  void EnableSafeCamera(int lane, bool enable, float weight, bool force);
  void UpdateCameraInfo(int ms);

  // Viewport i of a race of `humans` (1 to 4) human players.
  static const RcViewportRow& GetViewportRow(int humans, int i);
  static Ren::SceneOptions ViewportOptions(int humans, int i, bool widescreen);
  // The race's split: one viewport and chase camera per human, on its car.
  static void InitializeViewports(Ren::Scene* scene3D, Ren::Scene* sky, RcCar* const* cars, int humans,
                                  bool widescreen);
  // The settings by screen split, each frame; with init also the start views.
  static void InitializeCameras(int humans, bool init, bool multiplayerMode);

  // The camera manager's builder for type 12.
  static Camera* Build();
  static void Register();
  // Replaces the settings from the track's collection when it exists.
  static void ReadTrackSettings(int track);

  RcLanePos mLanePos;
  RcLanePos mPrevLanePos;
  int mLaneSwitchTimer = 0;
  hmVector3 mCarPos{0.0f, 0.0f, 0.0f};
  float mLookAhead = 1.0f;
  float mTargetHeightWeight = 0.0f;
  float mPosHeightWeight = 0.0f;
  bool mStartView = false;
  RcChaseCameraInfo mCurrentInfo;
  RcChaseCameraInfo mBlendFrom;
  RcChaseCameraInfo mBlendTo;
  int mBlendTimer = 0;
  int mSafeLane = 0;
  bool mSafeView = false;
  RcChaseCameraInfo mSplitInfo{1.1f, 0.6f, 0.3f, 0.0f};
  RcChaseCameraInfo mSafeInfos[RcTrack::kMaxLanes];
};
