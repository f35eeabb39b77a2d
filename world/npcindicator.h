// The bubble above a kid who can be talked to: where that kid's minigame
// stands (locked, steps done, completed, sticker king) or which player a kid
// is. A camera-facing square in layer 2 of the world scene that bounces or
// pulses.
#pragma once

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

class TarManager;
namespace VornGL {
class DrawImmediate;
class TAR;
}

class NpcIndicator : public Ren::Entity {
 public:
  enum IndicatorState : int {
    STATE_NONE = 0,
    STATE_LOCKED = 1,
    STATE_PROGRESS4_0 = 2,  // 2 to 5: 0 to 3 steps done of 4
    STATE_PROGRESS3_0 = 6,  // 6 to 8: 0 to 2 steps done of 3
    STATE_COMPLETED = 9,
    STATE_KING = 10,
    STATE_PLAYER1 = 11,  // 11 to 14: players 1 to 4
    NUM_STATES = 15,
  };
  static constexpr float kHalfSize = 0.3f;
  static constexpr float kSquashHeight = 0.14f;
  static constexpr float kSquash = 0.07f;
  static constexpr float kPulse = 0.06f;
  static constexpr float kGravity = 1.2f;       // m/s^2
  static constexpr float kPulseRate = 130.0f;   // degrees a second

  explicit NpcIndicator(TarManager* textures = nullptr) : mTextures(textures) {}
  ~NpcIndicator() override;
  NpcIndicator(const NpcIndicator&) = delete;
  NpcIndicator& operator=(const NpcIndicator&) = delete;

  // The image each state shows; null for none.
  static const char* ImageName(int state);
  static bool IsBounceState(int state) { return (state >= 2 && state <= 8) || state == STATE_KING; }

  void SetState(int state);
  int GetState() const { return mState; }
  bool IsInBounceState() const { return IsBounceState(mState); }
  void Update(int ms);
  void Draw(Ren::SceneContext& context) override;
  void DrawImmediate(Ren::SceneContext& context);
  // Half width and half height of this frame's square.
  void GetHalfSize(float* w, float* h) const;

  int mState = STATE_NONE;
  VornGL::TAR* mTexture = nullptr;
  TarManager* mTextures;
  bool mVisible = true;
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  hmVector3 mRenderPosition{0.0f, 0.0f, 0.0f};
  float mBounceHeight = 0.0f;
  float mBounceSpeed = 0.0f;
  float mPulseAngle = 0.0f;
  // What the last draw used.
  float mDrawnHalfWidth = 0.0f, mDrawnHalfHeight = 0.0f;
  int mDraws = 0;
  // The drawer of the textured square, made at the first draw.
  VornGL::DrawImmediate* mDrawer = nullptr;
};
