/*
 * Slides the camera's target and position along z, each measured from its own centre but drawn to
 * the same clamped offset, and takes the heading from the result.
 */
#include "minigames/court/wallballcamera.h"

#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"

namespace {

Camera* MakeWallballCamera() {
  return new ("Camera::WallballCamera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) WallballCamera;
}

}  // namespace

void WallballCamera::Register() { CameraManager::RegisterCameraBuilder(CAMERA_WALLBALL, &MakeWallballCamera); }

WallballCamera::WallballCamera() { Reset(); }

void WallballCamera::Update(int ms) {
  const float d = hmfClamp(mDesiredOffset.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float a = hmfClamp(mRelativeTarget.z - mCenterTarget.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float b = hmfClamp(mRelativePos.z - mCenterPos.z, -kMaxOffset, kMaxOffset) / 10.0f;
  const float step = kStepPerMs * static_cast<float>(ms);
  hmVector3 target = mRelativeTarget;
  // The gap is already divided by ten, so the cap bites only on short frames: the widest step,
  // 0.09, fits once a frame lasts 18 ms.
  target.z += hmfClamp(d - a, -step, step);
  SetRelativeTarget(target);
  hmVector3 pos = mRelativePos;
  pos.z += hmfClamp(d - b, -step, step);
  SetRelativePos(pos);
  Camera::Update(ms);
  mTotalRotation = CameraHeadingDegrees(GetPos(false), GetTarget(false));
}
