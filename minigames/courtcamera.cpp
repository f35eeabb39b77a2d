/*
 * Keeps target and position in court axes and passes them through the court matrix to the base
 * camera. SetTransform applies the centre pair again, so a relative target or position set since
 * then is replaced by the centre values.
 */
#include "minigames/courtcamera.h"

CourtCamera::CourtCamera() {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  hmSetIdentity(mCourt);
  hmSetIdentity(mInverse);
}

void CourtCamera::SetTransform(const hmMatrix4& court) {
  mCourt = court;
  Vorn::Math::Matrix44InverseRotTrans(mCourt, mInverse);
  SetCenterTarget(mCenterTarget);
  SetCenterPos(mCenterPos);
}

void CourtCamera::SetCenterTarget(const hmVector3& v) {
  mCenterTarget = v;
  SetRelativeTarget(v);
}

void CourtCamera::SetCenterPos(const hmVector3& v) {
  mCenterPos = v;
  SetRelativePos(v);
}

void CourtCamera::SetRelativeTarget(const hmVector3& v) {
  mRelativeTarget = v;
  hmVector3 world;
  hmMult(v, mCourt, world);
  SetTarget(world);
}

void CourtCamera::SetRelativePos(const hmVector3& v) {
  mRelativePos = v;
  hmVector3 world;
  hmMult(v, mCourt, world);
  SetPos(world);
}
