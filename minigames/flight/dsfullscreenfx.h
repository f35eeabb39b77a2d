// The dart shootout's two screen effects: the bullet-time vignette, a ring
// of triangles between a small circle round the focal point and a large one
// round the player, clear inside and black outside, faded in over 100 ms and
// out over 300 ms; and the players' raised shields, drawn half transparent
// after the world and over everything.
#pragma once

#include <cstdint>

#include "engine/render/fullscreeneffectsmanager.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/colour.h"
#include "minigames/flight/dstypes.h"

namespace Ren {
class CachedModel;
}

// One vertex of the vignette's strip.
struct DSVignetteVertex {
  hmVector3 mPos;
  VornGL::Colour mColour;
};

class DSFullScreenFx {
 public:
  enum State : int { FADING_IN = 0, ON = 1, FADING_OUT = 2, DONE = 3 };
  static constexpr int kFadeInMs = 100;
  static constexpr int kFadeOutMs = 300;
  static constexpr int kPairs = 21;

  void Initialize(const hmVector3& focal);
  void UnInitialize() { mFinished = mInUse = false; }
  void SetFocalPoint(const hmVector3& p) { mFocalPoint = p; }
  void TransitionToEnd();
  void Update(int ms);
  void Render();
  // The 42 vertices of the strip, drawn from the player position with the
  // camera's right and up axes: the inner ring clear, the outer black.
  void BuildStrip(const hmVector3& player, const hmVector3& right, const hmVector3& up,
                  DSVignetteVertex out[2 * kPairs]) const;
  // The outer ring's alpha: 255 times the blend, its low eight bits.
  int GetAlpha() const;

  Ren::LinearBlend mBlend;
  int mState = FADING_IN;
  hmVector3 mFocalPoint{0.0f, 0.0f, 0.0f};
  GUID mGuid = GUID_BAD;
  bool mFinished = false;
  bool mInUse = false;
};

class DSFullScreenFxManager {
 public:
  static constexpr int kMaxEffects = 8;

  void Initialize();
  void UnInitialize();
  // GUID_BAD when all eight are in use.
  GUID AddEffect(const hmVector3& focal);
  DSFullScreenFx* GetEffect(GUID id);
  void EndEffect(GUID id);
  void Update(int ms);
  void Render();

  DSFullScreenFx mEffects[kMaxEffects];
  uint16_t mFreeStack[kMaxEffects] = {};
  int mTop = -1;
  uint16_t mSerial = 0;
  bool mInitialized = false;
};

class DSShieldEffect : public Ren::FullScreenEffect {
 public:
  DSShieldEffect();
  ~DSShieldEffect() override;
  DSShieldEffect(const DSShieldEffect&) = delete;
  DSShieldEffect& operator=(const DSShieldEffect&) = delete;

  void DrawPostWorld(Ren::SceneContext& context) override;

  void SetVisible(int player, bool visible) {
    if (player >= 0 && player < kDSMaxPlayers) mVisible[player] = visible;
  }
  void Set(int player, Ren::CachedModel* model, const hmMatrix4& matrix);
  bool IsVisible(int player) const { return player >= 0 && player < kDSMaxPlayers && mVisible[player]; }
  // The alpha scale each visible shield is drawn at.
  static constexpr int kShieldAlpha = 127;

  Ren::CachedModel* mModels[kDSMaxPlayers] = {};
  hmMatrix4 mMatrices[kDSMaxPlayers];
  bool mVisible[kDSMaxPlayers] = {};
};
