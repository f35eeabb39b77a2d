// Owns the cameras: one slot per viewport (0 to 3) and slot 4 for the free
// camera. It builds a camera by type and updates every active one each frame.
#pragma once

#include "engine/cameras/camera.h"

class BehindTheBackCamera;
class FixedCamera;
class FrameCamera;
class FreeCamera;
class PanCamera;
class SlerpPanCamera;

class CameraManager {
 public:
  static constexpr unsigned kNumSlots = 5;
  static constexpr unsigned kFreeCameraSlot = 4;
  static constexpr unsigned kMaxViewports = 4;

  // Makes the singleton (replacing any earlier one); null when pool 0 is full.
  static CameraManager* Create();
  // Deletes the singleton and its cameras.
  static void Destroy();
  static CameraManager* Get() { return sCameraManagerInstance; }

  CameraManager();
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // Records the type for the slot and builds its camera. Type 5, unknown types
  // and the minigame types without a registered builder leave the slot's
  // camera as it was.
  void Initialize(CameraType type, unsigned slot);
  void ReInitialize(CameraType type, unsigned slot);
  void UnInitialize(unsigned slot);

  Camera* GetCamera(unsigned slot) const { return slot < kNumSlots ? mCameras[slot] : nullptr; }
  int GetCameraType(unsigned slot) const { return slot < kNumSlots ? mCameraTypes[slot] : -1; }

  FixedCamera* GetFixedCamera(unsigned slot) const;
  FrameCamera* GetFrameCamera(unsigned slot) const;
  FreeCamera* GetFreeCamera(unsigned slot) const;
  BehindTheBackCamera* GetBehindTheBackCamera(unsigned slot) const;
  Camera* GetDartShootoutCamera(unsigned slot) const { return Typed(slot, CAMERA_DARTSHOOTOUT); }
  Camera* GetDodgeballCamera(unsigned slot) const { return Typed(slot, CAMERA_DODGEBALL); }
  Camera* GetFootieCamera(unsigned slot) const { return Typed(slot, CAMERA_FOOTIE); }
  Camera* GetPaperAirplaneCamera(unsigned slot) const { return Typed(slot, CAMERA_PAPERAIRPLANE); }
  Camera* GetRcChaseCamera(unsigned slot) const { return Typed(slot, CAMERA_RCCHASE); }
  Camera* GetWallballCamera(unsigned slot) const { return Typed(slot, CAMERA_WALLBALL); }
  PanCamera* GetPanCamera(unsigned slot) const;
  SlerpPanCamera* GetSlerpPanCamera(unsigned slot) const;

  // The camera the effects renderer aligns sprites to.
  Camera* GetCameraToAlignTo() const { return GetCamera(static_cast<unsigned>(mCameraToAlignTo)); }

  // UpdateInput then Update on slots 0 to viewports - 1, then on slot 4.
  void Update(int ms);

  // The factory alone: a new camera of the type, or null for a type that has
  // none here and no builder registered.
  static Camera* CreateCamera(CameraType type);

  // The minigame cameras (types 8 to 13) come from builders the minigames
  // register at start-up; null removes one. Other types are refused.
  using CameraBuilder = Camera* (*)();
  static void RegisterCameraBuilder(CameraType type, CameraBuilder builder);
  static constexpr int kNumCameraTypes = 16;

  Camera* mCameras[kNumSlots];
  int mCameraTypes[kNumSlots];
  int mNumActiveViewports = 1;

  static CameraManager* sCameraManagerInstance;
  static int mCameraDefaultNum;  // the slot that drives viewport 0
  static int mCameraToAlignTo;   // set by each scene draw to its viewport's slot
  static CameraBuilder sBuilders[kNumCameraTypes];

 private:
  Camera* Typed(unsigned slot, CameraType type) const;
};
