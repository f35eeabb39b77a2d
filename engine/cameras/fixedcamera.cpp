/*
 * Refreshes the heading from position to target after each base update.
 */
#include "engine/cameras/fixedcamera.h"

FixedCamera::FixedCamera() { SetUp(hmVector3(0.0f, 1.0f, 0.0f)); }

void FixedCamera::Update(int ms) {
  Camera::Update(ms);
  mHeading = CameraHeadingDegrees(mCurrentView.mPos, mCurrentView.mTarget);
}
