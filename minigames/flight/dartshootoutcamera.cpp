/*
 * Registers a builder for the shootout camera and lays a walking bob over the base camera's
 * motion. Each Update takes the last bob offset off position and target, steps it and adds it back
 * to both, so the view shifts without tilting and offsets do not pile up.
 */
#include "minigames/flight/dartshootoutcamera.h"

#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"
#include "minigames/flight/dscommon.h"

namespace {
Camera* Build() {
  return new ("Camera::DartShootoutCamera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DartShootoutCamera;
}
}  // namespace

void DartShootoutCamera::Register() { CameraManager::RegisterCameraBuilder(CAMERA_DARTSHOOTOUT, &Build); }

DartShootoutCamera::DartShootoutCamera() {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  Reset();
}

void DartShootoutCamera::Reset() {
  mWalkActive = false;
  mWalkTime = 0;
  mBobRising = false;
  mBobOffset = hmVector3(0.0f, 0.0f, 0.0f);
  mPaused = false;
}

void DartShootoutCamera::GenerateWalkEffect(int ms) {
  mWalkActive = true;
  mWalkTime = ms;
  mBobRising = true;
  mBobOffset = hmVector3(0.0f, 0.0f, 0.0f);
}

void DartShootoutCamera::Update(int ms) {
  // Also holds the base camera, so its shakes and transitions stand still.
  if (mPaused) return;
  Camera::Update(ms);
  if (mWalkActive) {
    hmVector3 pos = GetPos(false) - mBobOffset;
    hmVector3 target = GetTarget(false) - mBobOffset;
    float h = mBobOffset.y;
    if (mBobRising) {
      // Steps by call, not by time: 6 calls from 0 to 0.06, then 10 down to -0.04. The small
      // tolerance absorbs float rounding at the ends.
      h += kBobStep;
      if (h >= kBobTop - 1e-6f) {
        h = kBobTop;
        mBobRising = false;
      }
    } else {
      h -= kBobStep;
      if (h <= kBobBottom + 1e-6f) {
        h = kBobBottom;
        mBobRising = true;
      }
    }
    mBobOffset.y = h;
    SetPos(pos + mBobOffset);
    SetTarget(target + mBobOffset);
    mWalkTime -= ms;
    if (mWalkTime <= 0) mWalkActive = false;
  }
  mTotalRotation = CameraHeadingDegrees(GetPos(false), GetTarget(false));
}

hmMatrix4 DartShootoutCamera::CalculateCameraMatrix(const hmVector3& position, const hmVector3& target) const {
  hmVector3 pos, target2, up;
  // The bent up vectors are not used; the basis takes the plain Y axis.
  DSRenderingPosUp(position, pos, up);
  DSRenderingPosUp(target, target2, up);
  CameraBasis basis;
  Camera::SetBase(target2, pos, hmVector3(0.0f, 1.0f, 0.0f), basis);
  hmMatrix4 out;
  SetViewMatrix(pos, basis, out);
  return out;
}
