/*
 * Shows one picture, chosen by build and screen shape, through a presenter that fades it in and
 * out. Create makes the single screen, Initialize loads the picture and does not return until the
 * fade-in ends, Update then moves through showing, fading out and finished, and UnInitialize gives
 * back what Initialize took. Destroy frees only the screen object, so UnInitialize has to come
 * first.
 */
#include "core/strapwarn.h"

#include <cstdio>

#include "core/ProductCode.h"
#include "engine/render/engine.h"
#include "engine/render/rendertexture.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/tar.h"
#include "input/pad.h"
#include "sdk/host/options/framecount.h"
#include "sdk/mem/ptr32.h"

StrapWarningScreen* StrapWarningScreen::sStrapWarningInstance = nullptr;

namespace {

// The screen and its presenter come from pool 11 (host memory before the
// memory manager is up), so they go back the way they came.
template <class T>
void DeleteFromPool(T* p) {
  if (p == nullptr) return;
  p->~T();
  if (MEMHostIsBankAddress(p))
    MemMgr::Free(p);
  else
    ::operator delete(p);
}

}  // namespace

StrapWarningScreen* StrapWarningScreen::Create() {
  if (sStrapWarningInstance == nullptr)
    sStrapWarningInstance =
        new ("StrapWarningScreen", MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_TOP) StrapWarningScreen();
  return sStrapWarningInstance;
}

void StrapWarningScreen::Destroy() {
  DeleteFromPool(sStrapWarningInstance);
  sStrapWarningInstance = nullptr;
}

void StrapWarningScreen::BuildFileName(char* out, int size, int build, bool wide) {
  // The longest name, data/boot/strapwarn_standard_japanese.gsh, takes 41 characters and a
  // terminator, which fits the 64 of kMaxFileName.
  std::snprintf(out, static_cast<size_t>(size), "data/boot/strapwarn_%s%s", wide ? "wide_" : "standard_",
                build == BUILD_JP ? "japanese.gsh" : "english.gsh");
}

void StrapWarningScreen::Initialize() {
  Ren::Engine* engine = Ren::Engine::GetInstance();
  const bool wide = engine != nullptr && engine->IsWideScreen();
  mpPresenter = new ("StrapScreenRender", MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_TOP) RenderTextureUtil();

  char name[kMaxFileName];
  BuildFileName(name, sizeof name, gnCurrentBuild, wide);
  const int size = FILE_size(name);
  if (size > 0) {
    mpImageData = MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_TOP, 32, 0,
                                "Strap Warning file");
  }
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  if (mpImageData != nullptr && assets != nullptr) {
    int slot = -1;
    if (assets->LoadTexture(name, nullptr, mpImageData, size, &slot) != nullptr) mSlot = slot;
    SHAPE* image = mSlot >= 0 ? SHAPE_locate(mpImageData, kImageName) : nullptr;
    if (image != nullptr) mpTexture = new VornGL::TAR(image);
  }
  if (mpTexture == nullptr) PRINT_string(PRINT_CH_ALERT, "strap warning: no image \"%s\" in %s\n", kImageName, name);

  if (mpPresenter == nullptr || engine == nullptr) return;
  mpPresenter->StartFadeIn(kFadeInMs);
  // These frames do not add to mElapsed, so the one-second minimum counts from the first Update
  // after the fade-in.
  while (!mpPresenter->IsFadeFinished()) {
    engine->BeginFrame();
    mpPresenter->Update(kFadeInStepMs);
    mpPresenter->Draw(mpTexture);
    engine->EndFrame();
    HostFrameDone();
  }
}

void StrapWarningScreen::Update(int ms) {
  mElapsed += ms;
  if (mState == STATE_SHOWING) {
    bool leave = false;
    // Buttons are not looked at until the minimum has passed: at exactly 1000 ms a press is still
    // ignored, at 1016 it counts. Past 20000 ms the screen leaves without one.
    if (mElapsed > kMinimumMs) {
      const _WiiPadStatus* pad = PAD_getdataptr(0);
      if (pad != nullptr && (pad->wpad.buttons & kDismissButtons) != 0) leave = true;
      else if (mElapsed > kMaximumMs) leave = true;
    }
    if (leave) {
      if (mpPresenter != nullptr) mpPresenter->StartFadeOut(kFadeOutMs);
      mState = STATE_FADING_OUT;
    }
  } else if (mState == STATE_FADING_OUT) {
    // Tested before the presenter's step below, so the state turns finished on the call after the
    // one that ends the fade. Without a presenter there is no fade to wait for.
    if (mpPresenter == nullptr || mpPresenter->IsFadeFinished()) mState = STATE_FINISHED;
  }
  if (mpPresenter != nullptr) {
    mpPresenter->Update(ms);
    mpPresenter->Draw(mpTexture);
  }
}

void StrapWarningScreen::UnInitialize() {
  DeleteFromPool(mpPresenter);
  mpPresenter = nullptr;
  // The texture and its slot were made from the image memory, so both go before that memory is
  // freed.
  delete mpTexture;
  mpTexture = nullptr;
  if (mSlot >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->FreeTexture(mSlot);
  mSlot = -1;
  MemMgr::Free(mpImageData);
  mpImageData = nullptr;
}
