// The bug hunt of the nature and fountain areas: at the game's icon the kid
// takes up a net and, within a time limit, must catch a number of flying bugs
// by swinging the remote; a swing sweeps the net through 120 degrees in front
// of the kid between 80 and 190 ms into it. The walkable world owns the
// manager, tells it the area and starts, updates, draws and shuts it down.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/court/microbug.h"
#include "minigames/court/microgamemodels.h"

class Character;
namespace Enums {
enum AreaType : int;
}
namespace Ren {
class CachedModel;
class SceneContext;
}
namespace Vorn::Zemba {
struct ZembaOutput;
}

extern const char* const kBugHuntCaughtBugEffectName;
extern const hmMatrix4 kMicroBugHuntNetTransform;

class MicroBugNetShadowRenderEntity : public MicroGameShadowRenderEntity {
 public:
  using MicroGameShadowRenderEntity::MicroGameShadowRenderEntity;
};

class MicroBugHuntManager {
 public:
  enum SwingType : int { SWING_STANDING = 0, SWING_RUNNING = 1, SWING_NONE = 2 };
  enum Result : int { RESULT_PLAYING = 0, RESULT_WON = 1, RESULT_LOST = 2, RESULT_BANNER_OVER = 3 };
  static constexpr float kBugHuntBugIconYSpeed = 135.0f;  // degrees per second
  static constexpr float kIconSpinSpeed = 3.0f;          // radians per second
  static constexpr float kSweepStart = -1.0471976f;
  static constexpr float kSweepEnd = 1.0471976f;
  static constexpr float kSweepSpeed = 2.0943952f / 0.11f;  // 120 degrees in 110 ms
  static constexpr int kArmFromMs = 80, kArmToMs = 190;
  static constexpr int kSwingMs = 600;
  static constexpr float kNetInner = 0.7f, kNetOuter = 1.2f;
  static constexpr int kBannerMs = 2000;
  static constexpr int kVoiceCooldownMs = 2000;
  static constexpr int kPauseReopenMs = 1200;
  static constexpr int kHandMarker = 15;
  static constexpr int kMarbleEvent = 1;

  MicroBugHuntManager() = default;
  virtual ~MicroBugHuntManager();
  MicroBugHuntManager(const MicroBugHuntManager&) = delete;
  MicroBugHuntManager& operator=(const MicroBugHuntManager&) = delete;

  void Initialize();
  void UnInitialize();
  void ChangeArea(Enums::AreaType area);
  void StartUp(Character* character);
  void ShutDown();
  void Restart();
  void Update(int ms);
  void Draw(Ren::SceneContext& context);

  static void SwipeRegularCallback(const Vorn::Zemba::ZembaOutput* output, void* manager);
  static void SwipeRegularReverseCallback(const Vorn::Zemba::ZembaOutput* output, void* manager);
  void SwipeRegularProcess(const Vorn::Zemba::ZembaOutput* output);

  // The pause menu's four buttons.
  virtual void OnPauseMenuLoaded() {}
  virtual void OnPauseContinue() { ClosePauseMenu(); }
  virtual void OnPauseQuit();
  virtual void OnPauseReset();

  // The net's sweep through one frame: the catch test from the angle of the
  // previous swing time to the angle of this one. Returns the bug caught, or -1.
  int UpdateSwingInfo(int ms);
  // The first bug (in manager order) caught by a sweep of the net about the
  // centre from one heading to another (radians), or -1.
  int DoSwingHitDetection(const hmVector3& centre, float from, float to, float inner, float outer);
  // The heading the sweep has reached at a swing time.
  float SweepAngle(int swingTime) const;

  bool IsRunning() const { return mRunning; }
  // An icon is up to start a game at.
  bool HasGame() const { return mHasData && !mRunning; }
  int GetCaught() const { return mBugManager != nullptr ? mBugsPlaced - mBugManager->GetCount() : 0; }

  Character* mCharacter = nullptr;
  int mHandMarker = -1;
  Ren::CachedModel* mNetModel = nullptr;
  MicroBugNetShadowRenderEntity* mNetShadow = nullptr;
  int mNetModelSlot = -1, mNetTextureSlot = -1;
  GUID mIdleEffect = GUID_BAD;
  int mArea = -1;
  int mTimeLimit = 0;      // s
  int mTimeRemaining = 0;  // ms
  hmVector3 mIconPosition{0.0f, 0.0f, 0.0f};
  int mMaxFlightTime = 0;
  float mWanderRadius = 0.0f;
  float mIconSpin = 0.0f;  // radians
  float mIconBob = 0.0f;   // degrees
  int mMarblesWon = 0;
  float mBugSize = 0.0f;
  hmVector3 mSavedPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mSavedFacing{0.0f, 0.0f, 1.0f};
  float mSweepSpeed = kSweepSpeed;
  float mSweepStart = kSweepStart, mSweepEnd = kSweepEnd;
  int mSwingType = SWING_NONE;
  int mSwingTime = 0;
  bool mAssetsLoaded = false, mRunning = false, mSwinging = false, mArmed = false;
  int mResult = RESULT_PLAYING;
  int mResultTime = 0;
  MicroBugManager* mBugManager = nullptr;
  int mBugsPlaced = 0;
  int mBugsForWin = 0;
  int mBugCount = 0;  // "bug_positions" of the area
  int mVoiceCooldown = 0;
  int mPauseReopenDelay = 0;
  bool mHasData = false;

 private:
  // Mode, timer and counter of the world HUD for a round that starts.
  void ShowHud() const;
  void HideResultBanner() const;
  void ReadAreaData();
  void AddBugs();
  void ShowIdleEffect(bool on);
  void OpenPauseMenu();
  void ClosePauseMenu();
  void EndSwing();
  void Caught(int bug);
  const char* AreaCollection() const;
};
