// Drawing particles, platform-neutral: the per-frame update (visibility, then
// emission), and the render pass that enumerates each visible emitter's buckets
// into batches of evaluated particles for a renderer.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct sParticle;
struct cParticleMaterial;
class cParticleEmitter;
struct cPyrelLightBehaviour;

class iParticleRender {
 public:
  virtual void Render(sParticle* particles, cMatrix** matrices, unsigned int count, cParticleEmitter* emitter) = 0;
  virtual void MeshRegister(cParticleMaterial*, char*) {}
  virtual void MeshUnRegister(cParticleMaterial*) {}
  virtual void TextureRegister(cParticleMaterial* m, char* name) = 0;
  virtual void TextureUnRegister(cParticleMaterial* m) = 0;
  virtual void RenderGroupBegin(unsigned int) {}
  virtual void RenderGroupEnd(unsigned int) {}
  // A sphere of a LOD group is visible while nearer than the group's distance.
  virtual bool IsVisible(const cVector& position, float radius, unsigned int lodGroup);
  virtual cMatrix GetCameraMatrix() { return cMatrix::Identity(); }
  virtual unsigned int LightRegister(unsigned int) { return 0; }
  virtual void LightUnRegister(unsigned int, unsigned int) {}
  virtual void LightUpdate(unsigned int, unsigned int, cPyrelLightBehaviour*, const cMatrix&) {}

 protected:
  ~iParticleRender() = default;
};

class cParticleRender {
 public:
  virtual ~cParticleRender() = default;
  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc, iParticleRender* r);
  void Update(const cTime& now, unsigned int world);
  void Render(const cTime& now, unsigned int world);
  void EmitterRender(cParticleEmitter* e, const cTime& now);
  void EmitterCubeRender(cParticleEmitter* e, const cTime& now);
  void FogApply(sParticle* particles, cMatrix** matrices, unsigned int n);

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  iParticleRender* mRender = nullptr;
  unsigned int mPassCount = 0;
  cVector mCameraPos;
  cVector mCameraForward;
  float mLodDistance[8] = {};

  static cParticleRender mSingleton;
};

struct cParticleRenderMaterial {
  // Nothing without a renderer.
  static void Register(cParticleMaterial* m);
  static void UnRegister(cParticleMaterial* m);

  static iParticleRender* mSingleton;
};
