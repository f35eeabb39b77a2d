// Shows one full-screen picture with a fade from or to transparency, outside
// the game's normal frame: the strap-warning screen runs its own loop of frame
// begin, Update, Draw and frame end around it. It owns a private screen-space
// scene with one entity that draws the picture over the whole screen.
#pragma once

#include <cstdint>

#include "engine/render/fullscreeneffectsmanager.h"
#include "engine/render/scene.h"

namespace VornGL {
class TAR;
}  // namespace VornGL

class RenderTextureEntity : public Ren::Entity {
 public:
  RenderTextureEntity() = default;

  void StartFade(float from, float to, int ms);
  // Advances the fade, stopping at its end.
  void Update(int ms);
  // True before any fade, since nothing is then running.
  bool IsFadeFinished() const { return mFade.mElapsed == mFade.mDuration; }
  // 1 while not fading, else the fade's value.
  float GetAlpha() const;
  void Draw(Ren::SceneContext& context) override;

  VornGL::TAR* mpTexture = nullptr;  // the caller's
  Ren::LinearBlend mFade;
  bool mbFading = false;
};

class RenderTextureUtil {
 public:
  RenderTextureUtil();
  ~RenderTextureUtil();
  RenderTextureUtil(const RenderTextureUtil&) = delete;
  RenderTextureUtil& operator=(const RenderTextureUtil&) = delete;

  // Transparent to opaque over ms.
  void StartFadeIn(int ms);
  // Opaque to transparent over ms.
  void StartFadeOut(int ms);
  void Update(int ms);
  bool IsFadeFinished() const;
  // Clears the screen and draws the picture (the caller keeps it).
  void Draw(VornGL::TAR* picture);

  RenderTextureEntity* GetEntity() const { return mpEntity; }
  Ren::Scene* GetScene() const { return mpScene; }

 private:
  RenderTextureEntity* mpEntity;
  Ren::Scene* mpScene;
};
