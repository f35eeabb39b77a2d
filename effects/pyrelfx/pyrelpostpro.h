// Post-processing parts of effects: full-screen treatments (bloom, gloom,
// bulge, tints, motion blur) that fade with their instances and are blended
// per treatment when several are active. Treatments are read, timed and
// mixed; their render hooks draw nothing on this platform.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelmaths.h"
#include "effects/pyrelfx/pyreltime.h"

namespace Vorn::Allocator {
class ITaggedAllocator;
}
class cPyrelTokenTable;
struct cPyrelBindings;
struct cPyrelEffectDefinition;
struct cPyrelPostProDescriptor;

// Holds one set of a treatment's values. A descriptor's keyframes, current and fade objects and a
// plugin's default, accumulators and work object all share this type. Lerp writes into the object
// it is called on, so the target must exist before a blend starts.
class cPyrelPostProBehaviour {
 public:
  virtual void Init() = 0;
  virtual void DeInit() {}
  // this = the blend of a and b; without b, a.
  virtual void Lerp(const cPyrelPostProBehaviour& a, const cPyrelPostProBehaviour* b, float t) = 0;
  virtual unsigned int GetSize() const = 0;
  // Empty here; counts what it was handed, for the pass's bookkeeping.
  virtual void Render(cPyrelPostProDescriptor* d, cPyrelBindings* b, float phase);
  virtual const cPyrelTokenTable& GetpTokenTable() const = 0;
  virtual ~cPyrelPostProBehaviour() = default;
  // The overload below forwards here after casting const away, so an override must hand out the
  // pointer without changing the object.
  virtual void* Params() = 0;
  const void* Params() const { return const_cast<cPyrelPostProBehaviour*>(this)->Params(); }

  // The link lives in the object itself, so a behaviour can sit in one list at a time.
  cPyrelPostProBehaviour* mNext = nullptr;
};

class cPyrelPostProPlugin {
 public:
  // An override has to call this version or set mAlloc itself, otherwise mAlloc stays null.
  virtual void AppInit(Vorn::Allocator::ITaggedAllocator* alloc) { mAlloc = alloc; }
  virtual void AppDeInit() {}
  virtual const cPyrelTokenTable& GetpTokenTable() const = 0;
  virtual const char* GetpName() const = 0;
  virtual unsigned int GetBehaviourSize() const = 0;
  virtual void CustomDataInit(cPyrelPostProDescriptor*) {}
  virtual void CustomDataDeInit(cPyrelPostProDescriptor*) {}
  virtual cPyrelPostProBehaviour* BehaviourCreate() = 0;
  // Takes back what BehaviourCreate returned; the two belong together, so an override of one
  // usually needs a matching override of the other.
  virtual void BehaviourDestroy(cPyrelPostProBehaviour* b);
  virtual bool IsMixable() const { return true; }
  virtual ~cPyrelPostProPlugin() = default;

  cPyrelPostProBehaviour* mDefault = nullptr;
  cPyrelPostProBehaviour* mAccumulator[2] = {};
  cPyrelPostProBehaviour* mWork = nullptr;
  unsigned int mId = 0;
  // Intrusive link: a plugin can be in one registration list at a time, and it must outlive its
  // stay there.
  cPyrelPostProPlugin* mNext = nullptr;
  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
};

// These references expose only the base interface, so code using this header reaches a treatment
// through its virtual methods and never needs its concrete class.
extern cPyrelPostProPlugin& gPyrelPostProPluginBloom;
extern cPyrelPostProPlugin& gPyrelPostProPluginBulge;
extern cPyrelPostProPlugin& gPyrelPostProPluginFlexibleTint;
extern cPyrelPostProPlugin& gPyrelPostProPluginGloom;
extern cPyrelPostProPlugin& gPyrelPostProPluginMotionBlur;
extern cPyrelPostProPlugin& gPyrelPostProPluginFastTint;

// The keyed members of each treatment.
struct sPyrelPostProMip {
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  uint32_t rgba = 0;
};
// Made only of 4-byte values: a mip takes 20 bytes, so the four take 80 and luminance sits at
// offset 80. Token tables address members by byte offset, so moving a member here shifts those
// after it.
struct sPyrelPostProBloom {
  sPyrelPostProMip mips[4];
  float luminance = 0;
};
struct sPyrelPostProBulge {
  float base = 0, freq = 0, amp = 0, size = 0;
  int32_t radSteps = 16, arcSteps = 16;
  float low = -1.0f, high = 1.0f;
};
struct sPyrelPostProFastTint {
  uint32_t rgba = 0x80808080u;
};
struct sPyrelPostProFlexibleTint {
  uint32_t rgba = 0;
  uint32_t blendMode = 0;
};
struct sPyrelPostProMotionBlur {
  float blurriness = 0;
};

// Separate bits of one word, so they combine: infinite with looping is 0x6. A new flag needs the
// next free bit, 0x8.
enum : uint32_t { PP_DO_DISABLED = 0x1, PP_DO_INFINITE = 0x2, PP_DO_LOOPING = 0x4 };

// No field has an initialiser, so a freshly allocated descriptor holds indeterminate values until
// they are set.
struct cPyrelPostProDescriptor {
  float mDuration;
  float mCleared;
  float mFadeInTime, mFadeOutTime;
  uint32_t mFlags;
  float mLoopTime, mPauseTime;
  int32_t mPriority;
  uint32_t mRenderGroup;
  char* mLayerGroupName;
  uint32_t mWord;
  cPyrelPostProBehaviour* mCurrent;
  cPyrelPostProBehaviour* mKeyframes;
  cPyrelPostProBehaviour* mFade;
  cPyrelEffectDefinition* mDefinition;
  cPyrelPostProPlugin* mPlugin;
  // Two separate links let a descriptor be in two lists at once; unlinking it from one leaves the
  // other still pointing at it.
  cPyrelPostProDescriptor* mNext;
  cPyrelPostProDescriptor* mGroupNext;

  void Init(cPyrelPostProPlugin* p);
  void DeInit();
  cPyrelPostProBehaviour* BehaviourAdd();
  void BehaviourRemove(cPyrelPostProBehaviour* b);
  // The trigger's status; weight is the fade (1 while fully on).
  int Update(const cTime& now, cPyrelBindings* b, float& weight, int& phase);
  // out = the keyframes at position, faded from the treatment's defaults by weight.
  void BlendFadeBuild(cPyrelPostProBehaviour* out, float position, float weight) const;
};

// As with the descriptor, nothing here is initialised by the declaration, including the head
// pointer and the count.
struct cPyrelPostProEffect {
  uint32_t mNameHash;
  uint32_t mWord;
  uint32_t mDescriptorCount;
  uint32_t mRenderGroup;
  cPyrelPostProDescriptor* mFirst;
  cPyrelPostProEffect* mNext;

  void DeInit();
  cPyrelPostProDescriptor* DescriptorAdd(const char* pluginName);
  void DescriptorRemove(cPyrelPostProDescriptor* d);
};

struct sPyrelPostProRenderStackEntry {
  cPyrelPostProDescriptor* descriptor;
  cPyrelBindings* bindings;
  float position;
  float weight;
  int phase;
  float distance;  // squared and turned into the weighting while mixing
  sPyrelPostProRenderStackEntry* next;
};

// Capacity is fixed: 32 entries in the array and 16 chain heads, so valid chain indices are 0 to
// 15. A default-constructed stack has a zero count and null chains, while the entries themselves
// stay uninitialised.
struct cPyrelPostProRenderStack {
  static constexpr unsigned int kEntries = 32;
  static constexpr unsigned int kChains = 16;
  unsigned int mCount = 0;
  sPyrelPostProRenderStackEntry mEntries[kEntries];
  sPyrelPostProRenderStackEntry* mChains[kChains] = {};

  void Clear();
  void Push(const sPyrelPostProRenderStackEntry& e, unsigned int pluginId);
  // The lowest priority above level in the chain, or 0 when none.
  static int WeightingsAssign(sPyrelPostProRenderStackEntry* chain, int level);
  void Mix();
};

class cPyrelPostProEffectManager {
 public:
  static constexpr unsigned int kGroups = 64;
  void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  cPyrelPostProEffect* EffectCreate(const char* name);
  void EffectDestroy(cPyrelPostProEffect* e);
  void DefinitionAttach(cPyrelEffectDefinition* def);
  void DefinitionRemove(cPyrelEffectDefinition* def);
  void Render(const cTime& now, unsigned int firstGroup, unsigned int lastGroup, unsigned int world);

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  cPyrelPostProEffect* mEffects = nullptr;
  // One list head for each render group, so a group number used as an index must be from 0 to 63.
  cPyrelPostProDescriptor* mGroups[kGroups] = {};
  // Held by value, so the entry storage is part of the manager and lasts as long as it does.
  cPyrelPostProRenderStack mStack;
  // What the treatments' hooks were last handed: their count and the last behaviour.
  unsigned int mRendered = 0;
  const cPyrelPostProBehaviour* mLastRendered = nullptr;
  static cPyrelPostProEffectManager mSingleton;
};

class cPyrelPostProPluginManager {
 public:
  void PluginRegister(cPyrelPostProPlugin* p);
  void PluginUnRegister(cPyrelPostProPlugin* p);
  cPyrelPostProPlugin* GetpPlugin(const char* name) const;
  cPyrelPostProPlugin* GetpPlugin(unsigned int id) const;

  Vorn::Allocator::ITaggedAllocator* mAlloc = nullptr;
  unsigned int mCount = 0;
  cPyrelPostProPlugin* mPlugins = nullptr;
  static cPyrelPostProPluginManager mSingleton;

 private:
  void IDsAssign();
};

class cPyrelPostProSystem {
 public:
  static void AppInit(Vorn::Allocator::ITaggedAllocator* alloc);
  static void AppDeInit();
  static Vorn::Allocator::ITaggedAllocator* mAlloc;
};

class cPyrelPostProParser {
 public:
  // pos is taken by reference, so the caller's own read position can be moved by the call.
  static cPyrelPostProEffect* TextLoad(const char* text, unsigned int len, unsigned int& pos, const char* name);
};
