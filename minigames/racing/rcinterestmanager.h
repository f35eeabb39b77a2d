// Short shots of race events for the players: with one human the small
// picture-in-picture window in the upper right corner follows the car that
// zapped the player, the car the player zapped, a car caught by thumbtacks or
// a car given the firecracker, growing out of its centre and shrinking away;
// in every race a HUD overlay names the other car of the event.
#pragma once

#include "engine/render/scene.h"

enum RcInterestPriority : int {
  RC_INTEREST_ZAP_BY_ZAPPER = 0,
  RC_INTEREST_ZAP_BY_ZAPPED = 1,
  RC_INTEREST_TACKS_BY_OWNER = 2,
  RC_INTEREST_TACKS_BY_VICTIM = 3,
  RC_INTEREST_FIRECRACKER = 4,
  RC_INTEREST_FREE = 5,
};

struct RcInterest {
  int mPlayer;
  int mSource;
  int mTarget;
  int mTime;
  RcInterestPriority mPriority;
};

class RcInterestManager : public Ren::Entity {
 public:
  static constexpr int kNumSlots = 16;
  static constexpr int kCameraSlot = 1;  // the window's camera and viewport
  static constexpr float kMinScale = 0.1f;
  static constexpr float kScalePerSecond = 12.0f;

  RcInterestManager() = default;
  ~RcInterestManager() override;
  RcInterestManager(const RcInterestManager&) = delete;
  RcInterestManager& operator=(const RcInterestManager&) = delete;

  // The sky scene takes the window's viewport too; null when none.
  void Initialize(Ren::Scene* scene2D, Ren::Scene* scene3D, int humanCount, Ren::Scene* sky = nullptr,
                  bool widescreen = false);
  void UnInitialize();
  void Reset();
  void ResetInterest(int slot);
  void InitializeInterestCam();
  // Dropped when all slots are in use.
  void AddInterest(int player, int source, int target, int ms, RcInterestPriority priority);
  void Update(int ms);
  void ShowInterestCam(int slot, int ms);
  void AddInterestHud(int slot);
  void RemoveInterestHud(int player);
  void Draw(Ren::SceneContext& context) override;

  // The window's viewport at a scale.
  static Ren::SceneOptions WindowOptions(float scale, bool widescreen);

  const RcInterest& GetInterest(int slot) const { return mInterests[slot]; }
  float GetScale() const { return mScale; }
  bool IsPictureInPicture() const { return mPictureInPicture; }
  bool IsActive() const { return mActive; }

 private:
  RcInterest mInterests[kNumSlots] = {};
  int mHumans = 0;
  bool mPictureInPicture = false;
  float mScale = 0.0f;
  Ren::Scene* mScene2D = nullptr;
  Ren::Scene* mScene3D = nullptr;
  Ren::Scene* mSky = nullptr;
  bool mWidescreen = false;
  bool mActive = false;
};
