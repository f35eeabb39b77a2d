/*
 * Builds cameras by type into five slots and updates the ones in use. The types of this layer are
 * constructed directly, while minigame types go through the static table sBuilders, so their
 * builders must be registered before such a type is asked for. Each slot pairs a camera pointer
 * with a recorded type, and the typed getters compare that type before they downcast. The manager
 * deletes what its slots hold, so camera pointers handed out last only until the slot is refilled
 * or emptied.
 */
#include "engine/cameras/cameramanager.h"

#include "engine/cameras/behindthebackcamera.h"
#include "engine/cameras/fixedcamera.h"
#include "engine/cameras/framecamera.h"
#include "engine/cameras/freecamera.h"
#include "engine/cameras/hingecamera.h"
#include "engine/cameras/orbitcamera.h"
#include "engine/cameras/pancamera.h"
#include "engine/cameras/slerppancamera.h"
#include "engine/cameras/topdowncamera.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"

CameraManager* CameraManager::sCameraManagerInstance = nullptr;
int CameraManager::mCameraDefaultNum = 0;
int CameraManager::mCameraToAlignTo = 0;
CameraManager::CameraBuilder CameraManager::sBuilders[CameraManager::kNumCameraTypes] = {};

namespace {

template <typename T>
Camera* NewCamera() {
  return new ("Camera::Camera", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) T;
}

}  // namespace

// The old manager and its cameras go first, so pointers taken from them are dead afterwards; the
// registered builders are static and stay.
CameraManager* CameraManager::Create() {
  Destroy();
  sCameraManagerInstance = new ("Camera::CameraManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CameraManager;
  return sCameraManagerInstance;
}

void CameraManager::Destroy() {
  delete sCameraManagerInstance;
  sCameraManagerInstance = nullptr;
}

CameraManager::CameraManager() {
  // Initialize deletes whatever its slot holds, so the pointers must be null before the first
  // call.
  for (unsigned i = 0; i < kNumSlots; ++i) {
    mCameras[i] = nullptr;
    mCameraTypes[i] = -1;
  }
  mNumActiveViewports = 1;
  Initialize(CAMERA_HINGE, 0);
}

CameraManager::~CameraManager() {
  for (unsigned i = 0; i < kNumSlots; ++i) UnInitialize(i);
}

Camera* CameraManager::CreateCamera(CameraType type) {
  switch (type) {
    case CAMERA_HINGE: return NewCamera<HingeCamera>();
    case CAMERA_TOPDOWN: return NewCamera<TopDownCamera>();
    case CAMERA_FIXED: return NewCamera<FixedCamera>();
    case CAMERA_FRAME: return NewCamera<FrameCamera>();
    case CAMERA_FREE: return NewCamera<FreeCamera>();
    case CAMERA_ORBIT: return NewCamera<OrbitCamera>();
    case CAMERA_BEHINDTHEBACK: return NewCamera<BehindTheBackCamera>();
    case CAMERA_PAN: return NewCamera<PanCamera>();
    case CAMERA_SLERPPAN: return NewCamera<SlerpPanCamera>();
    // The minigame cameras live with their minigames, above this layer.
    case CAMERA_DARTSHOOTOUT:
    case CAMERA_DODGEBALL:
    case CAMERA_FOOTIE:
    case CAMERA_PAPERAIRPLANE:
    case CAMERA_RCCHASE:
    case CAMERA_WALLBALL:
      return sBuilders[type] != nullptr ? sBuilders[type]() : nullptr;
    case CAMERA_NONE:
    default:
      return nullptr;
  }
}

void CameraManager::RegisterCameraBuilder(CameraType type, CameraBuilder builder) {
  // The range check also keeps the index inside sBuilders.
  if (type < CAMERA_DARTSHOOTOUT || type > CAMERA_WALLBALL) {
    PRINT_string("CameraManager: camera type %d is not a minigame's\n", static_cast<int>(type));
    return;
  }
  sBuilders[type] = builder;
}

void CameraManager::Initialize(CameraType type, unsigned slot) {
  if (slot >= kNumSlots) {
    PRINT_string("CameraManager: no camera slot %u\n", slot);
    return;
  }
  mCameraTypes[slot] = type;
  // Built before the old camera is deleted, so for a moment the pool must hold both; ReInitialize
  // frees the old one first.
  Camera* camera = CreateCamera(type);
  if (camera == nullptr) return;
  // A camera already in the slot would be lost for good: nothing else holds it.
  delete mCameras[slot];
  mCameras[slot] = camera;
}

// A type that builds nothing leaves the slot empty here, whereas Initialize alone would keep the
// old camera.
void CameraManager::ReInitialize(CameraType type, unsigned slot) {
  UnInitialize(slot);
  Initialize(type, slot);
}

// The recorded type is left in place, so GetCameraType still reports it for the emptied slot.
void CameraManager::UnInitialize(unsigned slot) {
  if (slot >= kNumSlots) return;
  delete mCameras[slot];
  mCameras[slot] = nullptr;
}

Camera* CameraManager::Typed(unsigned slot, CameraType type) const {
  if (slot >= kNumSlots || mCameraTypes[slot] != type) return nullptr;
  return mCameras[slot];
}

FixedCamera* CameraManager::GetFixedCamera(unsigned slot) const {
  return static_cast<FixedCamera*>(Typed(slot, CAMERA_FIXED));
}
FrameCamera* CameraManager::GetFrameCamera(unsigned slot) const {
  return static_cast<FrameCamera*>(Typed(slot, CAMERA_FRAME));
}
FreeCamera* CameraManager::GetFreeCamera(unsigned slot) const {
  return static_cast<FreeCamera*>(Typed(slot, CAMERA_FREE));
}
BehindTheBackCamera* CameraManager::GetBehindTheBackCamera(unsigned slot) const {
  return static_cast<BehindTheBackCamera*>(Typed(slot, CAMERA_BEHINDTHEBACK));
}
PanCamera* CameraManager::GetPanCamera(unsigned slot) const {
  return static_cast<PanCamera*>(Typed(slot, CAMERA_PAN));
}
SlerpPanCamera* CameraManager::GetSlerpPanCamera(unsigned slot) const {
  return static_cast<SlerpPanCamera*>(Typed(slot, CAMERA_SLERPPAN));
}

void CameraManager::Update(int ms) {
  int viewports = mNumActiveViewports;
  // With a count of 5 the loop would reach slot 4, which is updated again below.
  if (viewports > static_cast<int>(kMaxViewports)) viewports = kMaxViewports;
  for (int i = 0; i < viewports; ++i) {
    Camera* camera = mCameras[i];
    if (camera == nullptr) continue;
    // Input comes first because a camera may place its view there, as FrameCamera does, and Update
    // builds the matrices from it.
    camera->UpdateInput(ms);
    camera->Update(ms);
  }
  if (Camera* free = mCameras[kFreeCameraSlot]) {
    free->UpdateInput(ms);
    free->Update(ms);
  }
}
