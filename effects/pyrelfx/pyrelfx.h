// The effects library's one entry: start and stop, effect texts in and out,
// effect instances and the locators, scalers and triggers the game moves, the
// frame's update and each render pass.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cPyrelEffectDefinition;
struct cPyrelEffectInstance;
struct cParticleLocator;
struct cParticleTrigger;
class iParticleRender;

class cPyrelFX {
 public:
  // False when a pool could not be had; the library then stays off.
  static bool Init(Vorn::Allocator::ITaggedAllocator* alloc, iParticleRender* render, unsigned int maxEffects,
                   unsigned int maxParticles, unsigned int maxMatrices);
  static void DeInit();
  // Old texts (below version 3.0) are converted first. Null when the text holds
  // no effect.
  static cPyrelEffectDefinition* TextLoad(const char* text, unsigned int len);
  static void UnLoad(cPyrelEffectDefinition* def);
  // Null without a definition, locator, scaler or trigger, or with every
  // instance in use.
  static cPyrelEffectInstance* EffectCreate(cPyrelEffectDefinition* def, cParticleLocator* locator, float* scaler,
                                            cParticleTrigger* trigger, unsigned int world);
  static void EffectDestroy(cPyrelEffectInstance* instance);
  static void EffectSetWorldIndex(cPyrelEffectInstance* instance, unsigned int world);
  static void Update(const cTime& t, unsigned int flags);
  static void Render(const cTime& t, unsigned int world, unsigned int firstGroup, unsigned int lastGroup);

  static cParticleLocator* LocatorRegister(const char* name);
  static void LocatorUnRegister(cParticleLocator* l);
  static void LocatorUpdate(cParticleLocator* l, const cMatrix& m, const cTime& t);
  static float* ScalerRegister(const char* name);
  static void ScalerUnRegister(float* s);
  static void ScalerUpdate(float* s, float value, const cTime& t);
  static cParticleTrigger* TriggerRegister(const char* name);
  static void TriggerUnRegister(cParticleTrigger* t);
  static void TriggerUpdate(cParticleTrigger* t, unsigned int on, const cTime& time);

  static bool mEnabledFlag;
};
