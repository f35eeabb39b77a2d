/*
 * Draws one picture across the screen through a small scene of its own. RenderTextureUtil builds
 * the scene and its entity, passes fades and time steps to the entity, and on Draw hands it the
 * picture before drawing the scene. The entity turns the state of its fade into the alpha of a
 * textured quad.
 */
#include "engine/render/rendertexture.h"

#include <new>

#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/halxmath.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/transform.h"

namespace {

// The central 640 by 448 rectangle of the 854 by 480 design frame.
const float sFullScreenCoords[4][3] = {{107, 16, -2}, {747, 16, -2}, {107, 464, -2}, {747, 464, -2}};
// Listed in the same corner order as the positions above, since Draw pairs them by index.
const float sTextureCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

Ren::SceneOptions PresenterOptions() {
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
  o.mX = 0.0f;
  o.mY = 0.0f;
  o.mWidth = 640.0f;
  o.mHeight = 448.0f;
  o.mNear = 1.0f;
  o.mFar = 10.0f;
  o.mFieldOfView = 60.0f;
  // This is not the wide aspect, so Scene::SetProjection shifts the view by (-107, -16, -5). The
  // quad's first corner (107, 16, -2) lands at (0, 0, -7) and its last at (640, 448, -7), between
  // the near distance 1 and the far distance 10.
  o.mAspect = 1.33333f;
  o.mNumLayers = 1;
  o.mBackgroundColour = VornGL::Colour(0u);
  o.mCameraSlot = 0;
  return o;
}

}  // namespace

// ---- RenderTextureEntity -----------------------------------------------------

void RenderTextureEntity::StartFade(float from, float to, int ms) {
  // The flag stays set when the fade ends, so a picture that has faded out remains hidden instead
  // of returning to full opacity.
  mbFading = true;
  mFade.Start(from, to, ms);
}

void RenderTextureEntity::Update(int ms) {
  if (mFade.mElapsed >= mFade.mDuration) return;
  mFade.mElapsed += ms;
  if (mFade.mElapsed > mFade.mDuration) mFade.mElapsed = mFade.mDuration;
}

// A zero-length fade is answered before the blend is asked, because GetCurrentValue returns the
// start while the elapsed count is 0.
float RenderTextureEntity::GetAlpha() const {
  if (!mbFading) return 1.0f;
  // A fade of no length shows its end at once.
  if (mFade.mDuration <= 0) return mFade.mEnd;
  return mFade.GetCurrentValue();
}

void RenderTextureEntity::Draw(Ren::SceneContext& /*context*/) {
  const float alpha = GetAlpha();
  if (!(alpha > 0.0f)) return;
  // The alpha is cut to a whole number from 0 to 255: 0.5 gives 127.
  const VornGL::Colour colour(static_cast<int>(static_cast<uint32_t>(alpha * 255.0f)), 255, 255, 255);

  VornGL::Transform identity;
  identity.BuildIdentity();
  VornGL::DrawTextured drawer;
  drawer.Init(4);
  drawer.SetTexture(mpTexture);
  Ren::SetOverlayState(drawer);
  drawer.SetModelMatrix(*identity.AsMatrix());
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i) {
    const COORD3 p(sFullScreenCoords[i][0], sFullScreenCoords[i][1], sFullScreenCoords[i][2]);
    const COORD2 uv{sTextureCoords[i][0], sTextureCoords[i][1]};
    drawer.AddVertex(p, colour, uv);
  }
  drawer.End();
}

// ---- RenderTextureUtil -------------------------------------------------------

RenderTextureUtil::RenderTextureUtil() : mpEntity(nullptr), mpScene(nullptr) {
  // Either the scene or the entity may end up null here, when there is no engine or no room in the
  // pool. The other methods check for that.
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine != nullptr) mpScene = engine->CreateScene(PresenterOptions());
  void* p = MemMgr::Alloc(sizeof(RenderTextureEntity), MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_TOP,
                          "RenderTextureUtil::mScene");
  if (p != nullptr) mpEntity = new (p) RenderTextureEntity;
  if (mpScene != nullptr && mpEntity != nullptr) mpScene->AddEntity(0, mpEntity);
}

RenderTextureUtil::~RenderTextureUtil() {
  if (mpEntity != nullptr) {
    // The entity has to leave the scene's list before its memory is freed, and the scene goes
    // last.
    if (mpScene != nullptr) mpScene->RemoveEntity(0, mpEntity);
    mpEntity->~RenderTextureEntity();
    MemMgr::Free(mpEntity);
    mpEntity = nullptr;
  }
  if (mpScene != nullptr) {
    if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->DestroyScene(mpScene);
    mpScene = nullptr;
  }
}

void RenderTextureUtil::StartFadeIn(int ms) {
  if (mpEntity != nullptr) mpEntity->StartFade(0.0f, 1.0f, ms);
}

void RenderTextureUtil::StartFadeOut(int ms) {
  if (mpEntity != nullptr) mpEntity->StartFade(1.0f, 0.0f, ms);
}

void RenderTextureUtil::Update(int ms) {
  if (mpEntity != nullptr) mpEntity->Update(ms);
}

// With no entity the fade counts as finished, so a loop waiting for its end does not wait forever.
bool RenderTextureUtil::IsFadeFinished() const { return mpEntity == nullptr || mpEntity->IsFadeFinished(); }

void RenderTextureUtil::Draw(VornGL::TAR* picture) {
  if (mpEntity == nullptr || mpScene == nullptr) return;
  mpEntity->mpTexture = picture;
  // Slot 0, colour and depth cleared, the whole range of layers, and the scene opens and closes
  // the view itself.
  mpScene->Draw(0, true, false, -1, -1, false);
}
