// One live effect of the particle-effect manager: an effect instance and the
// locator, scaler and trigger through which the game moves, scales and
// switches it.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

struct cPyrelEffectDefinition;
struct cPyrelEffectInstance;
struct cParticleLocator;
struct cParticleTrigger;

struct PartFxDef {
  static constexpr int kNameSize = 128;
  cPyrelEffectDefinition* mpEffectDef = nullptr;
  char mName[kNameSize] = {};
};

class PartFx {
 public:
  void Initialize(PartFxDef* def, const hmVector3& pos, GUID id, unsigned int time);
  void Initialize(PartFxDef* def, const hmVector3& pos, const hmVector3& dir, GUID id, unsigned int time);
  void UnInitialize();
  void UnInitializeInMilliseconds(int ms, bool disableEmitters);
  void Update(int now);
  void EnableEmitters(bool on);
  void EnableEmitters(bool on, int ms);
  void SetScale(float s);
  void SetPos(const hmVector3& pos);
  void SetDir(const hmVector3& dir);
  bool IsEnabledInViewport(int v) const { return v >= 0 && v < 32 && (mViewportMask >> v & 1u); }
  void EnableInViewport(int v) {
    if (v >= 0 && v < 32) mViewportMask |= 1u << v;
  }
  void DisableInViewport(int v) {
    if (v >= 0 && v < 32) mViewportMask &= ~(1u << v);
  }
  void SetViewport(int v) { mViewportMask = v >= 0 && v < 32 ? 1u << v : 0u; }
  // The locator's matrix: the basis rotation (with a direction) then the translation.
  cMatrix LocatorMatrix() const;
  // Side, up and forward for a direction; a vertical or zero direction keeps a
  // usable basis instead of dividing by zero.
  static void BuildBasis(const hmVector3& dir, cVector basis[3]);

  cPyrelEffectInstance* mpInstance = nullptr;
  cParticleLocator* mpLocator = nullptr;
  float* mpScaler = nullptr;
  cParticleTrigger* mpTrigger = nullptr;
  hmVector3 mPos{0, 0, 0};
  bool mHasDir = false;
  cVector mBasis[3];
  uint32_t mViewportMask = 0xFFFFFFFFu;
  bool mEnabled = true;  // cleared by game code to hide the effect everywhere
  uint32_t mCurrentTime = 0;
  int32_t mDestroyTime = -1;
  int32_t mEmitterStopTime = -1;
  bool mDestroyPending = false;
  GUID mGuid = GUID_BAD;
  bool mInUse = false;

 private:
  void Register(PartFxDef* def, GUID id, unsigned int time);
};
