// The tetherball: a ball on a rope tied to the top of the pole. Not a physics
// body: it is an angle round the pole, an angular velocity, a rope radius and a
// height, each driven towards a desired value at fixed rates, with a toss
// flight for the serve and a held mode in which it follows the server's hand.
#pragma once

#include "engine/render/scene.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "minigames/court/tetherballtypes.h"

class Character;
class Placeable;
class bkDBCollection;
namespace Ren {
class CachedModel;
}
namespace VornGL {
class Model;
}

// The hit windows of a tunables collection, by distance zone: how far before
// and after the player a return and an acceleration may be struck (radians).
void ReadTetherballHitWindows(bkDBCollection* c, float returnPre[3], float returnPost[3], float accelPre[3],
                              float accelPost[3]);

// The ball's and the rope's shadow: a model drawn with the matrix it is given.
class TetherballShadowRenderEntity : public Ren::Entity {
 public:
  explicit TetherballShadowRenderEntity(VornGL::Model* model) : mModel(model) { hmSetIdentity(mMatrix); }
  void SetModelMatrix(const hmMatrix4& m) { mMatrix = m; }
  void Draw(Ren::SceneContext& context) override;

  VornGL::Model* mModel;
  hmMatrix4 mMatrix;
};

class Tetherball {
 public:
  // Heights of the two zones above the pole's base.
  static constexpr float kZoneHeights[2] = {0.5f, 0.9f};
  static constexpr float kGravity = 4.807f;
  static constexpr float kTossSpeed = 3.6f;
  static constexpr int kTossDelayMs = 400;
  static constexpr float kCatchBelow = 0.03f;
  static constexpr float kUnwindAcceleration = 8.0f;
  static constexpr float kSpinUpSpeed = 12.0f;
  static constexpr float kSpinDownSpeed = 6.0f;

  Tetherball();
  virtual ~Tetherball();
  Tetherball(const Tetherball&) = delete;
  Tetherball& operator=(const Tetherball&) = delete;

  // Models come from the minigame's archive when it is loaded; the speeds from
  // "mg_tetherball"/"tunables" at the difficulty type. A null pole stands at 0.
  void Initialize(AITetherballDifficultyType type, const hmVector3& ropeTop, float poleAngle, Placeable* pole);
  void Uninitialize();
  void Update(int ms);
  void Draw();

  void Hit(TetherballDirection d, float speed, float angle, MGTetherballHitType type);
  void Miss();
  void Serve(TetherballDirection d, float speed);
  void Toss();
  // A null hand holds the ball in front of the holder.
  void Grab(Character* holder, const hmMatrix4* hand);

  void SetAngularVelocity(float w);
  void SetRadius(float r);
  // Keeps the ball's linear speed: w and the thresholds follow the radius.
  void SetDesiredRadius(float r);
  void SetZone(TetherballZone z);
  void DropOneZone();
  void SpinUpPole();
  void SpinDownPole();

  bool CheckForPowerServe(unsigned ms) const;
  bool CheckForHighServe(unsigned ms) const;

  bool IsInitialized() const { return mInitialized; }
  float GetRadius() const { return mRadius; }
  float GetHeight() const { return mHeight; }
  float GetDesiredHeight() const { return mDesiredHeight; }
  float GetVerticalSpeed() const { return mVerticalSpeed; }
  float GetSpin() const { return mSpin; }
  float GetPoleBase() const { return mPoleBase; }
  bool IsHeld() const { return mHeld; }
  bool IsSpinningUp() const { return mSpinUp; }
  bool IsUnwinding() const { return mUnwind; }
  float GetPowerThreshold() const { return mPowerThreshold; }
  float GetMegaThreshold() const { return mMegaThreshold; }

  // Read directly by the game and its computer player.
  hmAngle mAngle;
  float mAngularVelocity = 0.0f;
  TetherballZone mZone = TB_ZONE_LOW;
  MGTetherballHitType mLastHitType = TB_HIT_NONE;
  TetherballDirection mLastHitterDirection = TB_DIRECTION_0;
  TetherballDirection mHitDirection = TB_DIRECTION_0;
  float mDesiredRadius = 0.0f;
  hmVector3 mRopeTop{0.0f, 0.0f, 0.0f};
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  bool mTossed = false;

  // The ball's speeds, from the database.
  float mBaseHitSpeed = 0.0f;
  float mPowerModifier = 0.0f;
  float mMegaModifier = 0.0f;
  float mAccelerateModifier = 0.0f;

 private:
  void StartUnwinding();
  void UpdateTrail();
  void DestroyTrail(GUID& id, int delayMs);
  void KeepTrail(GUID& id, const char* name);
  void RenderMatrix(const hmVector3& p, hmMatrix4& out) const;

  TetherballShadowRenderEntity* mBallShadow = nullptr;
  TetherballShadowRenderEntity* mRopeShadow = nullptr;
  Ren::CachedModel* mBallModel = nullptr;
  Ren::CachedModel* mBallShadowModel = nullptr;
  Ren::CachedModel* mRopeModel = nullptr;
  Ren::CachedModel* mRopeShadowModel = nullptr;
  int mBallSlots[3] = {-1, -1, -1};
  int mRopeSlots[3] = {-1, -1, -1};
  hmAngle mSpinAngle;
  bool mHeld = false;
  Character* mHolder = nullptr;
  const hmMatrix4* mHand = nullptr;
  float mVerticalSpeed = 0.0f;
  int mTossDelay = 0;
  float mPowerThreshold = 0.0f;
  float mMegaThreshold = 0.0f;
  float mSpin = 0.0f;
  float mRadius = 0.0f;
  float mHeight = 0.0f;
  float mDesiredHeight = 0.0f;
  hmMatrix4 mBallMatrix;
  hmMatrix4 mRopeMatrix;
  GUID mTrail = GUID_BAD;
  GUID mPlayerTrail = GUID_BAD;
  GUID mMegaTrail = GUID_BAD;
  bool mInitialized = false;
  float mPoleBase = 0.0f;
  bool mSpinUp = false;
  bool mUnwind = false;
  float mUnwindAcceleration = 0.0f;
};
