#include "engine/cameras/topdowncamera.h"

TopDownCamera::TopDownCamera() {
  mOffset = hmVector3(0.0f, 14.0f, 0.4f);
  // The line of sight is vertical, so up lies in the ground plane.
  SetUp(hmVector3(1.0f, 0.0f, 0.0f));
  SetTarget(hmVector3(0.0f, 0.0f, 0.0f));
}

void TopDownCamera::SetTarget(hmVector3 target) {
  Camera::SetTarget(target);
  hmVector3 pos;
  hmAdd(target, mOffset, pos);
  SetPos(pos);
}

void TopDownCamera::Update(int ms) {
  hmVector3 pos;
  hmAdd(mCurrentView.mTarget, mOffset, pos);
  SetPos(pos);
  Camera::Update(ms);
}
