#include "minigames/court/wallballcamera.h"

#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"

namespace {

Camera* MakeWallballCamera() {
  return new ("Camera::WallballCamera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) WallballCamera;
}

}  // namespace

void WallballCamera::Register() { CameraManager::RegisterCameraBuilder(CAMERA_WALLBALL, &MakeWallballCamera); }

WallballCamera::WallballCamera() {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  hmSetIdentity(mCourt);
  hmSetIdentity(mInverse);
  Reset();
}

void WallballCamera::SetTransform(const hmMatrix4& court) {
  mCourt = court;
  Vorn::Math::Matrix44InverseRotTrans(mCourt, mInverse);
  SetCenterTarget(mCenterTarget);
  SetCenterPos(mCenterPos);
}

void WallballCamera::SetCenterTarget(const hmVector3& v) {
  mCenterTarget = v;
  SetRelativeTarget(v);
}

void WallballCamera::SetCenterPos(const hmVector3& v) {
  mCenterPos = v;
  SetRelativePos(v);
}

void WallballCamera::SetRelativeTarget(const hmVector3& v) {
  mRelativeTarget = v;
  hmVector3 world;
  hmMult(v, mCourt, world);
  SetTarget(world);
}

void WallballCamera::SetRelativePos(const hmVector3& v) {
  mRelativePos = v;
  hmVector3 world;
  hmMult(v, mCourt, world);
  SetPos(world);
}

void WallballCamera::Update(int ms) {
  const float d = hmfClamp(mDesiredOffset.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float a = hmfClamp(mRelativeTarget.z - mCenterTarget.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float b = hmfClamp(mRelativePos.z - mCenterPos.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float step = kStepPerMs * static_cast<float>(ms);
  hmVector3 target = mRelativeTarget;
  target.z += hmfClamp(d - a, -step, step);
  SetRelativeTarget(target);
  hmVector3 pos = mRelativePos;
  pos.z += hmfClamp(d - b, -step, step);
  SetRelativePos(pos);
  Camera::Update(ms);
  mTotalRotation = CameraHeadingDegrees(GetPos(false), GetTarget(false));
}
