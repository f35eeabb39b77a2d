// The footie camera: a side-line camera that stays on one side of the field,
// slides to the end of the team in possession, tilts up for a high ball,
// sways gently while play runs and shows the goal and the winners'
// celebration from set spots; and the marker on the ground under each
// human-controlled player.
#pragma once

#include "engine/cameras/camera.h"
#include "foundation/math/mat4math.h"

class MGFootie;
namespace VornGL {
class DrawTextured;
class TAR;
}

class FootieCamera : public Camera {
 public:
  enum ViewMode : int { VIEW_GAMEPLAY = 0, VIEW_GOAL_SCORED = 1, VIEW_GOAL_CELEBRATION = 2 };
  static constexpr float kHighBallHeight = 2.55f;

  FootieCamera();
  ~FootieCamera() override = default;

  float GetTotalCameraRotation() const override { return mTotalRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void Initialize(const hmMatrix4& field);
  static float GetFoV() { return 45.0f; }
  void TransitionToGameplay(int team);
  void TransitionToGoalScored(int team);
  void TransitionToGoalCelebration(int team);
  void TransitionToTeam(int team, int ms);
  void StartFootieCamTransition(const CameraViewInfo& from, int ms, bool recomputeRendering);
  void UpdateFootieCamTransition(int ms);
  void UpdatePitchForHighBall(int ms);
  void UpdateAmbientMovement(int ms);

  // The game whose possession and ball the camera follows; none outside footie.
  void SetMinigame(const MGFootie* game) { mGame = game; }
  int GetViewMode() const { return mViewMode; }
  int GetCameraTeam() const { return mCameraTeam; }
  void SetCameraTeam(int team) { mCameraTeam = team; }
  bool IsFootieTransitionRunning() const { return mFootieTransitionRunning; }
  float GetTransitionTime() const { return mTransitionTime; }
  float GetTransitionDuration() const { return mFootieTransitionDuration; }
  float GetPitchOffset() const { return mPitchOffset; }
  const hmVector3& GetBaseLocalPosition() const { return mBaseLocalPosition; }
  const CameraViewInfo& GetDestinationView() const { return mDestinationView; }
  const CameraViewInfo& GetStartView() const { return mStartView; }
  // The blend of start and destination after u of the transition, 0 to 1.
  static float BlendFactor(float u);

  bool mAmbientSway = false;

 private:
  hmVector3 Spot(const hmVector3& local) const;
  CameraViewInfo MakeView(const hmVector3& localPos, const hmVector3& localTarget) const;
  void RenderingOf(CameraViewInfo& view) const;

  const MGFootie* mGame = nullptr;
  int mViewMode = VIEW_GAMEPLAY;
  hmMatrix4 mField;
  hmMatrix4 mFieldInverse;
  float mTotalRotation = 0.0f;
  int mCameraTeam = 0;
  bool mFootieTransitionRunning = false;
  float mTransitionTime = 0.0f;
  float mFootieTransitionDuration = 0.0f;
  CameraViewInfo mStartView{};
  CameraViewInfo mDestinationView{};
  CameraViewInfo mBlended{};
  hmVector3 mBaseLocalPosition{-3.85f, 3.0f, 8.1f};
  float mAmbientTime = 0.0f;
  float mPitchOffset = 0.0f;
};

// The ground marker of one controller, under its player.
class FootiePowerMeter {
 public:
  static constexpr const char* kFootiePowerMeterFilenamePrefix = "footie_indicator_empty_";

  explicit FootiePowerMeter(int);
  virtual ~FootiePowerMeter();
  FootiePowerMeter(const FootiePowerMeter&) = delete;
  FootiePowerMeter& operator=(const FootiePowerMeter&) = delete;

  // The game's texture set; none outside footie.
  void SetMinigame(const MGFootie* game) { mGame = game; }
  void Initialize(const hmMatrix4* field, int playerIndex);
  void UnInitialize();
  void SetPlayerIndex(int index);
  void Update(int ms, const hmVector3& position, float angle);
  void Draw();
  void LoadPlayerIndicator();
  void DrawPlayerIndicator(const hmMatrix4* m);

  int GetPlayerIndex() const { return mPlayerIndex; }
  const VornGL::TAR* GetTexture() const { return mTexture; }
  const hmVector3& GetPosition() const { return mPosition; }
  float GetAngle() const { return mAngle; }

 private:
  const MGFootie* mGame = nullptr;
  bool mInitialized = false;
  int mPlayerIndex = -1;
  hmMatrix4 mField;
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mAngle = 0.0f;
  VornGL::TAR* mTexture = nullptr;
  VornGL::DrawTextured* mDrawer = nullptr;
};
