// Looks past a pivot along a heading from behind it. Changes of rotation,
// heights and distance are soft: each starts fast enough to cover the change in
// a given time and decelerates into its goal.
#pragma once

#include "engine/cameras/camera.h"

class BehindTheBackCamera : public PlacedCamera {
 public:
  BehindTheBackCamera();

  void ZoomIn(int ms) override;
  void ZoomOut(int ms) override;
  void Move(int ms, float x, float y) override;
  void Update(int ms) override;

  void SetStartPos(const hmVector3* pivot) { mStartPos = *pivot; }
  void SetPositionOffset(const hmVector3* offset) { mPositionOffset = *offset; }
  void SetTargetOffset(const hmVector3* offset) { mTargetOffset = *offset; }
  void SetBackwardsOffset(float offset);
  // n is the time in ms the change should take.
  void SetDesiredPositionOffset(const hmVector3* v, unsigned n);
  void SetDesiredTargetOffset(const hmVector3* v, unsigned n);
  void SetDesiredRotationAboutTarget(float angle, unsigned n);
  void SetDir(const hmVector3* dir);

  float GetRotation() const { return mRotation; }
  float GetRotationSpeed() const { return mRotationSpeed; }
  float GetRotationDeceleration() const { return mRotationDeceleration; }
  bool IsRotationTransitionRunning() const { return mRotationTransition; }
  float GetHeading() const { return mHeading; }
  float GetZoom() const { return mZoom; }
  const hmVector3& GetPositionOffset() const { return mPositionOffset; }
  float GetPositionOffsetSpeed() const { return mPositionOffsetSpeed; }
  float GetTargetOffsetSpeed() const { return mTargetOffsetSpeed; }

  // One soft step of value towards goal over ms; public for the minigames that
  // drive values of their own the same way.
  static void SoftTransition(float& value, float goal, float& speed, float& deceleration, int ms);

  // How far ahead of the pivot, along the heading, the target lies (0: at the
  // pivot); set by the camera's owner. The camera stays where it is, so a
  // target farther ahead flattens the view's tilt.
  float mLookAheadDistance = 0.0f;

 private:
  hmVector3 mPositionOffset;
  hmVector3 mDesiredPositionOffset;
  float mPositionOffsetSpeed = 0.0f;
  float mPositionOffsetDeceleration = 0.0f;
  hmVector3 mTargetOffset;
  hmVector3 mDesiredTargetOffset;
  float mTargetOffsetSpeed = 0.0f;
  float mTargetOffsetDeceleration = 0.0f;
  float mRotation = 0.0f;
  float mDesiredRotation = 0.0f;
  float mRotationSpeed = 0.0f;
  float mRotationDeceleration = 0.0f;
  bool mRotationTransition = false;
  float mHeading = 0.0f;
  float mZoom = 0.0f;
  float mBackwardsOffset = 1.4f;
  float mDesiredBackwardsOffset = 1.4f;
  float mBackwardsOffsetSpeed = 0.0f;
  float mBackwardsOffsetDeceleration = 0.0f;
  hmVector3 mStartPos;
};
