// The camera base class: a logical view, its curved-world rendering view, the
// view matrices built from them, and the two effects every camera gets: a shake
// and a timed transition from an earlier view into this camera's own.
#pragma once

#include "foundation/math/mat4math.h"

enum CameraType : int {
  CAMERA_HINGE = 0,
  CAMERA_TOPDOWN = 1,
  CAMERA_FIXED = 2,
  CAMERA_FRAME = 3,
  CAMERA_FREE = 4,
  CAMERA_NONE = 5,
  CAMERA_ORBIT = 6,
  CAMERA_BEHINDTHEBACK = 7,
  CAMERA_DARTSHOOTOUT = 8,
  CAMERA_DODGEBALL = 9,
  CAMERA_FOOTIE = 10,
  CAMERA_PAPERAIRPLANE = 11,
  CAMERA_RCCHASE = 12,
  CAMERA_WALLBALL = 13,
  CAMERA_PAN = 14,
  CAMERA_SLERPPAN = 15,
};

struct CameraViewInfo {
  hmVector3 mPos;
  hmVector3 mTarget;
  hmVector3 mUp;
  hmVector3 mRenderPos;
  hmVector3 mRenderTarget;
  hmVector3 mRenderUp;
};

// Right, up and back (towards the eye) of one view, each of unit length.
struct CameraBasis {
  hmVector3 mRight;
  hmVector3 mUp;
  hmVector3 mBack;
};

using CameraTransitionDoneCallback = void (*)(void* arg);

class Camera {
 public:
  Camera();
  // Cameras own nothing, but the manager deletes them through this class.
  virtual ~Camera() = default;

  virtual float GetTotalCameraRotation() const = 0;  // degrees
  virtual void ZoomIn(int ms) = 0;
  virtual void ZoomOut(int ms) = 0;
  virtual void Move(int ms, float x, float y) = 0;
  virtual void Reorient() = 0;
  virtual void Reset() = 0;
  virtual void UpdateInput(int ms) = 0;
  virtual void Update(int ms);

  // The blended view while a transition runs and blended is asked for, else
  // the current view.
  const CameraViewInfo& GetCameraViewInfo(bool blended) const;
  const hmVector3& GetPos(bool blended) const;
  const hmVector3& GetTarget(bool blended) const;
  const hmVector3& GetUp(bool blended) const;
  const hmVector3& GetRenderPos(bool blended) const;
  const hmVector3& GetRenderTarget(bool blended) const;

  void SetPos(const hmVector3& pos);
  void SetTarget(const hmVector3& target);
  void SetUp(const hmVector3& up);
  // Keeps this rendering up through the next SetTarget (a rolled view).
  void SetRenderUp(const hmVector3& up);

  // When curved, the start view's rendering half is first rebuilt from its
  // logical position and target. The done callback is left as it was.
  void StartCameraSysTransition(const CameraViewInfo& start, int ms, bool curved);
  void AbortCameraSysTransition() { mTransitionRunning = false; }
  bool IsTransitionRunning() const { return mTransitionRunning; }
  void SetTransitionDoneCallback(CameraTransitionDoneCallback cb, void* arg) {
    mTransitionDoneCallback = cb;
    mTransitionDoneArg = arg;
  }

  void Shake(int ms, float magnitude);
  bool IsShaking() const { return mShakeRunning; }
  float GetShakeMagnitude() const { return mShakeMagnitude; }

  // The rendering view matrix goes to the 3D scene, the logical one (with its
  // translation cleared) to the sky scene.
  const hmMatrix4& GetViewMatrix() const { return mRenderViewMatrix; }
  const hmMatrix4& GetViewMatrixTranspose() const { return mRenderViewMatrixTranspose; }
  const hmMatrix4& GetViewMatrixInverse() const { return mRenderViewMatrixInverse; }
  const hmMatrix4& GetSkyMatrix() const { return mLogicalViewMatrix; }
  const CameraBasis& GetBasis() const { return mLogicalBasis; }
  const CameraBasis& GetRenderBasis() const { return mRenderBasis; }

  void UpdateViewMatrices(const CameraViewInfo& view);
  static void SetBase(const hmVector3& target, const hmVector3& pos, const hmVector3& up,
                      CameraBasis& out);
  void SetViewMatrix(const hmVector3& eye, const CameraBasis& basis, hmMatrix4& out) const;

  // Set by callers right after starting a transition; kept until overwritten.
  CameraTransitionDoneCallback mTransitionDoneCallback = nullptr;
  void* mTransitionDoneArg = nullptr;

 protected:
  CameraViewInfo mCurrentView;
  CameraViewInfo mBlendedView;
  CameraBasis mLogicalBasis;
  CameraBasis mRenderBasis;
  hmMatrix4 mRenderViewMatrix;
  hmMatrix4 mRenderViewMatrixTranspose;
  hmMatrix4 mRenderViewMatrixInverse;
  hmMatrix4 mLogicalViewMatrix;

  CameraViewInfo mTransitionStartView;
  float mTransitionElapsed = 0.0f;   // ms
  float mTransitionDuration = 0.0f;  // ms
  bool mTransitionRunning = false;

  bool mShakeRunning = false;
  int mShakeTimeLeft = 0;  // ms
  float mShakeMagnitude = 0.0f;
  int mShakeDuration = 0;  // ms
  float mShakeInitialMagnitude = 0.0f;

  bool mRenderUpOverride = false;

 private:
  void BlendTransition(float t);
};

// A camera its owner places: the player's camera operations do nothing, and
// it reports no rotation unless it says otherwise.
class PlacedCamera : public Camera {
 public:
  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
};

// Heading of (to - from) in the horizontal plane, in degrees in [0, 360).
float CameraHeadingDegrees(const hmVector3& from, const hmVector3& to);
// The general inverse of a 4x4 matrix; the identity for a (nearly) singular one.
void CameraMatrixInverse(const hmMatrix4& m, hmMatrix4& out);
