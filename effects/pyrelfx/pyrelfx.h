// The effects library's one entry: start and stop, effect texts in and out, and
// the locators, scalers and triggers the game moves.
//
// Minimal form of the facade: effect instances, update and render arrive with
// the particle runtime and its renderer.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cPyrelEffectDefinition;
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
