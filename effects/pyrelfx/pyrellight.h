// Light parts of effects: dynamic lights that an instance switches on, fades
// in and out and flickers between two colours. Lights are read, timed and
// evaluated and handed to the renderer, whose light operations do nothing on
// this platform.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
// Only pointers and references to the types declared here are used below, so declarations suffice;
// code that looks inside them needs their own headers.
class ITaggedAllocator;
}
class cPyrelTokenTable;
struct cPyrelBindings;
struct cPyrelEffectDefinition;

// These are separate bits and can be combined in one word. The light types that follow are plain
// numbers: PL_TYPE_POINT is 3, which equals 1 | 2, so a type must be compared whole and never
// tested with &.
enum : uint32_t { PL_DO_INFINITE = 0x1, PL_DO_REPEAT = 0x2 };
enum : uint32_t { PL_TYPE_NONE = 0, PL_TYPE_AMBIENT, PL_TYPE_DIRECTIONAL, PL_TYPE_POINT, PL_TYPE_SPOTLIGHT };

struct cPyrelLightBehaviour {
  cVector mDir;
  cVector mPos;
  cParticleWaveForm mWave;
  float mSize;
  float mConeAngle;
  cColour8 mRGBA0, mRGBA1;
  cColour8 mColour;  // from the last update
  cPyrelLightBehaviour* mNext;

  void Init();
  void Lerp(const cPyrelLightBehaviour& a, const cPyrelLightBehaviour& b, float x);
};

struct cPyrelLightDescriptor {
  float mDuration, mFadeInTime, mFadeOutTime;
  uint32_t mFlags;
  uint32_t mType;
  int32_t mPriority;
  cPyrelLightBehaviour* mCurrent;
  cPyrelLightBehaviour* mBehaviours;
  // Held by value, unlike the two pointers above it: its address is good only while the descriptor
  // lives, and a copied descriptor gets its own blend but shares what the pointers refer to.
  cPyrelLightBehaviour mBlend;
  uint32_t mWord;
  cPyrelLightDescriptor* mNext;

  void Init();
  void DeInit();
  cPyrelLightBehaviour* BehaviourAdd();
  void BehaviourRemove(cPyrelLightBehaviour* b);
  // 0 off, 1 fading in, 2 on, 3 fading out; t the seconds into that phase.
  int IsActive(const cTime& now, const cPyrelBindings* b, float& t) const;
  int Update(const cTime& now, cPyrelBindings* b);
};

struct cPyrelLightEffect {
  uint32_t mNameHash;
  uint32_t mWord;
  uint32_t mDescriptorCount;
  cPyrelLightDescriptor* mFirst;
  cPyrelEffectDefinition* mDefinition;
  cPyrelLightEffect* mNext;

  void Init(const char* name);
  void DeInit();
  cPyrelLightDescriptor* DescriptorAdd();
  void DescriptorRemove(cPyrelLightDescriptor* d);
};

class cPyrelLightEffectManager {
 public:
  struct Entry {
    uint32_t flags;  // bit 0: registered
    uint32_t handle;
  };
  // Ties one effect to one bindings object, the same pair that BindingsAttach and BindingsRemove
  // take. The entries pointer carries no length, so a loop over it must take its bound from
  // elsewhere.
  struct Record {
    Entry* entries;
    cPyrelLightEffect* effect;
    cPyrelBindings* bindings;
    Record* next;
  };

  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  cPyrelLightEffect* EffectCreate(const char* name, cPyrelEffectDefinition* def);
  void EffectDestroy(cPyrelLightEffect* e);
  void BindingsAttach(cPyrelLightEffect* e, cPyrelBindings* b);
  void BindingsRemove(cPyrelLightEffect* e, cPyrelBindings* b);
  void Render(const cTime& now, unsigned int firstGroup, unsigned int lastGroup, unsigned int world);

  // All three start null, so until they are set there is no allocator and both lists read as
  // empty.
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelLightEffect* mEffects = nullptr;
  Record* mRecords = nullptr;
  static cPyrelLightEffectManager mSingleton;
};

class cPyrelLightSystem {
 public:
  static void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  // A separate variable from the manager's mAlloc; assigning one leaves the other unchanged.
  static Vorn::Allocator::ITaggedAllocator* mAlloc;
};

class cPyrelLightParser {
 public:
  // pos is a reference, so the caller's read position can be moved by the call.
  static cPyrelLightEffect* TextLoad(const char* text, unsigned int len, unsigned int& pos, const char* name,
                                     cPyrelEffectDefinition* def);
};

const cPyrelTokenTable& PyrelLightBehaviourTokens();
const cPyrelTokenTable& PyrelLightDescriptorTokens();
