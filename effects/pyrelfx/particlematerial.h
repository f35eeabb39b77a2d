// The look of a descriptor's particles: texture, frames and render states.
#pragma once

#include <cstdint>

enum : uint32_t {
  PM_FLAG_MULTIFRAME = 0x1,
  PM_FLAG_INTERFRAMEBLEND = 0x2,
  PM_ALPHA_TEST_ENABLE = 0x4,
  PM_Z_TEST_ENABLE = 0x10,
  PM_Z_WRITE_ENABLE = 0x20,
  PM_FLAG_LAYERGROUP = 0x80,
  PM_FLAG_WRAP_U = 0x100,
  PM_FLAG_WRAP_V = 0x200,
};

struct cParticleMaterial {
  uint32_t mFirst;
  void* mTexture;  // the renderer's registered texture
  uint32_t mWord2, mWord3;
  char* mTextureName;
  char* mMeshName;
  char* mLayerGroupName;
  uint32_t mFlags;
  uint32_t mWord8;
  int32_t mFrameBase, mFrameVariance;
  uint32_t mFrameCount;
  uint8_t mXFrames, mYFrames;
  uint8_t mFps;
  uint8_t mBlendMode;
  uint8_t mAlphaTestMode, mAlphaTestValue;
  uint8_t mZTestMode;
  uint32_t mLast;
  uint32_t mRenderOrder;  // the descriptor's render group plus the parse order

  void Init();
  // Registers the texture, counts the frames; inter-frame blending needs frames.
  void Build();
  void DeInit();
};
