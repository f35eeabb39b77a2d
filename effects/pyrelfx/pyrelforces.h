// Constant forces that act on the particles of every loaded effect (wind,
// gravity), and the distance fog the particle renderer may apply.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cPyrelEffectDefinition;

struct sPyrelForce {
  cVector vector;
  uint32_t unused[3];
};

struct cPyrelForceEffect {
  uint32_t mWord0;
  uint32_t mCount;
  sPyrelForce* mForces;
  uint32_t mWord3;
  cPyrelForceEffect* mNext;
};

class cPyrelForceManager {
 public:
  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
    mAlloc = alloc;
    mCount = 0;
    mAttached = nullptr;
  }
  cPyrelForceEffect* EffectCreate(const char* name, unsigned int count);
  void EffectDestroy(cPyrelForceEffect* fe);
  void DefinitionAttach(cPyrelEffectDefinition* def);
  void DefinitionRemove(cPyrelEffectDefinition* def);
  // The sum of every attached force times dt; zero when dt is 0.
  int CollectForces(const cVector& pos, float dt, cVector& out) const;

  unsigned int mCount = 0;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelForceEffect* mAttached = nullptr;
  static cPyrelForceManager mSingleton;
};

class cPyrelForceParser {
 public:
  // One PYREL_FORCES section whose head was just read; null (position kept) when
  // it holds no FORCE section.
  static cPyrelForceEffect* TextLoad(const char* text, unsigned int len, unsigned int& pos, const char* name);
};

struct cPyrelFog {
  uint32_t mEnabled = 0;
  uint32_t mWord = 0;
  float mDensity = 0;  // table steps per unit of distance
  float mStart = 0;
  uint32_t mColours[256] = {};  // alpha is the fog amount, 128 full

  uint32_t GetFoggedRGBA(float distance, uint32_t rgba) const;

  static cPyrelFog mSingleton;
};
