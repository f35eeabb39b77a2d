/*
 * Gives a material its defaults, registers it with the renderer and releases its names. Init must
 * run first, because it nulls the pointers that DeInit later frees.
 */
#include "effects/pyrelfx/particlematerial.h"

#include <cstring>

#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/pyrelalloc.h"

void cParticleMaterial::Init() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mFlags = PM_ALPHA_TEST_ENABLE | PM_Z_TEST_ENABLE;
  mXFrames = mYFrames = 1;
  mFps = 15;
  mBlendMode = 1;
  mAlphaTestMode = 6;
  mZTestMode = 2;
}

void cParticleMaterial::Build() {
  if (mTextureName) cParticleRenderMaterial::Register(this);
  mFrameCount = uint32_t(mXFrames) * mYFrames;
  if (mFrameCount == 0) mFrameCount = 1;
  if (!(mFlags & PM_FLAG_MULTIFRAME)) mFlags &= ~PM_FLAG_INTERFRAMEBLEND;
}

void cParticleMaterial::DeInit() {
  // Has to precede the frees, because unregistering tests the name pointers to decide what to
  // release.
  cParticleRenderMaterial::UnRegister(this);
  PyrelSmallAlloc::DeAlloc(mTextureName);
  PyrelSmallAlloc::DeAlloc(mLayerGroupName);
  PyrelSmallAlloc::DeAlloc(mMeshName);
  mTextureName = mLayerGroupName = mMeshName = nullptr;
}
