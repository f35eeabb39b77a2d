// Full-screen effects, drawn over the whole view at one of three moments:
// after the world, before the UI movies, after them. The manager keeps up to
// four registered effects and three entities that stand in scene layers at
// those moments; each entity calls the matching drawing of every effect in
// registration order. The fade to colour is the game's general effect.
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

namespace VornGL {
class DrawImmediate;
}  // namespace VornGL

namespace Ren {

// Freshly initialised full-screen overlays blend over everything and leave
// depth alone.
void SetOverlayState(VornGL::DrawImmediate& drawer);

// A value blended from a start to an end over a duration in steps; the owner
// advances the elapsed count itself.
struct LinearBlend {
  float mStart = 0.0f;
  float mEnd = 0.0f;
  int32_t mElapsed = 0;
  int32_t mDuration = 0;

  void Start(float from, float to, int duration);
  float GetCurrentValue() const;
};

class FullScreenEffect {
 public:
  virtual ~FullScreenEffect() = default;
  virtual void DrawPostWorld(SceneContext&) {}
  virtual void DrawPreHUD(SceneContext&) {}
  virtual void DrawPostHUD(SceneContext&) {}
  virtual void Update(int /*ms*/) {}
};

class FullScreenEffectsManager {
 public:
  static constexpr int kMaxEffects = 4;
  enum EffectEntityType : int { POST_WORLD = 0, PRE_HUD = 1, POST_HUD = 2, NUM_ENTITY_TYPES = 3 };

  class FullScreenEffectsManagerEntity : public Entity {
   public:
    FullScreenEffectsManagerEntity() = default;
    void Draw(SceneContext& context) override;

    FullScreenEffectsManager* mpManager = nullptr;
    EffectEntityType mType = POST_WORLD;
  };

  // Null when pool 2 has no room. The game core then puts the post-world
  // entity into 3D layer 5 and the other two into 2D layers 0 and 2.
  static FullScreenEffectsManager* Create();
  static void Destroy();
  static FullScreenEffectsManager* GetInstance() { return sFSEffectInstance; }

  FullScreenEffectsManager();

  // A fifth effect is ignored.
  void AddEffect(FullScreenEffect* effect);
  // Keeps the order of the others.
  void RemoveEffect(FullScreenEffect* effect);
  int GetNumEffects() const { return mNumEffects; }
  FullScreenEffect* GetEffect(int i) const { return i >= 0 && i < mNumEffects ? mpEffects[i] : nullptr; }

  void Update(int ms);
  void DrawPostWorldCallback(SceneContext& context);
  void DrawPreHUDCallback(SceneContext& context);
  void DrawPostHUDCallback(SceneContext& context);

  Entity* GetEntity(EffectEntityType type) { return &mEntities[type]; }

  FullScreenEffect* mpEffects[kMaxEffects];
  int mNumEffects;
  FullScreenEffectsManagerEntity mEntities[NUM_ENTITY_TYPES];
  // True while a controller or dismiss dialog is open (the platform flows
  // write it): the post-HUD overlays then go below the UI so the dialog shows.
  bool mbDialogUp;

  static FullScreenEffectsManager* sFSEffectInstance;
};

// A coloured overlay whose opacity blends linearly between 0 and 1.
class FadeToColourEffect : public FullScreenEffect {
 public:
  FadeToColourEffect() = default;

  void SetFadeColour(const hmVector3& rgb);
  // Covers the screen over ms; 0 covers it at once.
  void StartFadeIn(int ms);
  // Uncovers the screen over ms; 0 at once.
  void StartFadeOut(int ms);
  bool IsFinished() const { return mBlend.mElapsed == mBlend.mDuration; }
  float GetAlpha() const { return mBlend.GetCurrentValue(); }

  void DrawPreHUD(SceneContext& context) override;
  void DrawPostHUD(SceneContext& context) override;
  void Update(int ms) override;

  bool mbPendingStart = false;
  float mPendingStart = 0.0f;
  float mPendingEnd = 0.0f;
  int32_t mPendingDuration = 0;
  LinearBlend mBlend;
  float mColour[3] = {0.0f, 0.0f, 0.0f};
  bool mbDrawBeforeUI = false;
  bool mbDrawAfterUI = true;

 private:
  void Start(float from, float to, int ms);
  void DrawOverlay(SceneContext& context) const;
};

// The corners of the full-screen quad as fractions of the viewport.
extern const float sFullScreenCoords[4][3];

}  // namespace Ren
