/*
 * Blends keyframed screen treatments and renders the result for each render group. Plugins make
 * the parameter blocks; effects own descriptors, and each descriptor holds a list of keyframes
 * made by its plugin. Every frame the manager asks the descriptors of a group for their phase and
 * weight per binding, pushes the active ones on a shared stack, and the stack mixes them per
 * plugin by priority, camera distance and fade. The system must be initialised before any effect
 * is created or parsed, because effects, descriptors and behaviours all come from the allocator it
 * hands out.
 */
#include "effects/pyrelfx/pyrelpostpro.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <strings.h>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparts.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelPostProEffectManager cPyrelPostProEffectManager::mSingleton;
cPyrelPostProPluginManager cPyrelPostProPluginManager::mSingleton;
Vorn::Allocator::ITaggedAllocator* cPyrelPostProSystem::mAlloc = nullptr;

namespace {

#define OFF(type, field) uint32_t(offsetof(type, field))

// Yields null until the system has an allocator, which makes effect and descriptor creation fail
// quietly instead of crashing.
void* PostProAlloc(unsigned long size, const char* label) {
  Vorn::Allocator::ITaggedAllocator* a = cPyrelPostProSystem::mAlloc;
  return a ? PyrelTaggedAlloc(a, size, label) : nullptr;
}
void PostProFree(void* p) {
  if (p && cPyrelPostProSystem::mAlloc) cPyrelPostProSystem::mAlloc->Free(p, 0);
}

// ---- the treatments' keys ---------------------------------------------------------
#define MIP(i)                                                                                              \
  {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBloom, mips) + i * uint32_t(sizeof(sPyrelPostProMip)) +           \
                             OFF(sPyrelPostProMip, u0), #i "_U0", 0},                                       \
      {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBloom, mips) + i * uint32_t(sizeof(sPyrelPostProMip)) +       \
                                 OFF(sPyrelPostProMip, u1), #i "_U1", 0},                                   \
      {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBloom, mips) + i * uint32_t(sizeof(sPyrelPostProMip)) +       \
                                 OFF(sPyrelPostProMip, v0), #i "_V0", 0},                                   \
      {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBloom, mips) + i * uint32_t(sizeof(sPyrelPostProMip)) +       \
                                 OFF(sPyrelPostProMip, v1), #i "_V1", 0},                                   \
      {PYREL_MEMBER_RGBA, 0, OFF(sPyrelPostProBloom, mips) + i * uint32_t(sizeof(sPyrelPostProMip)) +       \
                                 OFF(sPyrelPostProMip, rgba), #i "_RGBA", 0}
// Bloom and gloom share one layout and one table.
sPyrelMemberToken gBloomTokens[] = {MIP(0), MIP(1), MIP(2), MIP(3),
                                    {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBloom, luminance), "LUMINANCE", 0},
                                    {0, 0, 0, nullptr, 0}};
#undef MIP
// The members low and high have no key, so text can't set them and a blend driven by this table
// would pass them over; the bulge has its own blend below that covers them.
sPyrelMemberToken gBulgeTokens[] = {{PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBulge, base), "BASE", 0},
                                    {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBulge, freq), "FREQ", 0},
                                    {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBulge, amp), "AMP", 0},
                                    {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProBulge, size), "SIZE", 0},
                                    {PYREL_MEMBER_S32, 0, OFF(sPyrelPostProBulge, radSteps), "RADSTEPS", 0},
                                    {PYREL_MEMBER_S32, 0, OFF(sPyrelPostProBulge, arcSteps), "ARCSTEPS", 0},
                                    {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gFastTintTokens[] = {{PYREL_MEMBER_RGBA, 0, OFF(sPyrelPostProFastTint, rgba), "RGBA", 0},
                                       {0, 0, 0, nullptr, 0}};
// The second column holds the address of the particle blend-mode table, so the tint accepts the
// same names as particle materials, though under the key BLENDMODE.
sPyrelMemberToken gFlexibleTintTokens[] = {
    {PYREL_MEMBER_RGBA, 0, OFF(sPyrelPostProFlexibleTint, rgba), "RGBA", 0},
    {PYREL_MEMBER_U32, reinterpret_cast<uintptr_t>(&PyrelBlendModeTable()), OFF(sPyrelPostProFlexibleTint, blendMode),
     "BLENDMODE", 0},
    {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gMotionBlurTokens[] = {
    {PYREL_MEMBER_FP32, 0, OFF(sPyrelPostProMotionBlur, blurriness), "BLURRINESS", 0}, {0, 0, 0, nullptr, 0}};

// Gives exactly a at t = 0 and b at t = 1, and does not clamp t. Linear(10, 20, 0.25) is 7.5 + 5 =
// 12.5.
float Linear(float a, float b, float t) { return a * (1 - t) + b * t; }

// How each treatment blends; the default blends every keyed member.
template <typename P>
struct Blend {
  static void Do(const cPyrelTokenTable& tokens, const P& a, const P& b, float t, P& out) {
    tokens.Lerp(&a, &b, t, &out);
  }
};
template <>
struct Blend<sPyrelPostProBulge> {
  static void Do(const cPyrelTokenTable&, const sPyrelPostProBulge& a, const sPyrelPostProBulge& b, float t,
                 sPyrelPostProBulge& out) {
    // The result is gathered in a local because out can be the same object as b, as when
    // BlendFadeBuild fades a block over itself.
    sPyrelPostProBulge r;
    r.base = Linear(a.base, b.base, t);
    // The frequency is taken whole from b, so it doesn't sweep through other values during a fade.
    r.freq = b.freq;
    r.amp = Linear(a.amp, b.amp, t);
    r.size = Linear(a.size, b.size, t);
    // Step counts are blended as floats and then truncated: 4 and 9 at t = 0.5 give 6.5, stored as
    // 6.
    r.radSteps = int32_t(Linear(float(a.radSteps), float(b.radSteps), t));
    r.arcSteps = int32_t(Linear(float(a.arcSteps), float(b.arcSteps), t));
    r.low = Linear(a.low, b.low, t);
    r.high = Linear(a.high, b.high, t);
    out = r;
  }
};
template <>
struct Blend<sPyrelPostProFastTint> {
  static void Do(const cPyrelTokenTable&, const sPyrelPostProFastTint& a, const sPyrelPostProFastTint& b, float t,
                 sPyrelPostProFastTint& out) {
    cColour8 c;
    c.Lerp(cColour8(a.rgba), cColour8(b.rgba), t);
    out.rgba = c.rgba;
  }
};
template <>
struct Blend<sPyrelPostProFlexibleTint> {
  static void Do(const cPyrelTokenTable&, const sPyrelPostProFlexibleTint& a, const sPyrelPostProFlexibleTint& b,
                 float t, sPyrelPostProFlexibleTint& out) {
    cColour8 c;
    c.Lerp(cColour8(a.rgba), cColour8(b.rgba), t);
    // A blend mode has no in-between value, so it switches at the midpoint: t = 0.49 keeps a's
    // mode, t = 0.5 takes b's. It is read before out is written, since out may be b.
    const uint32_t mode = t < 0.5f ? a.blendMode : b.blendMode;
    out.rgba = c.rgba;
    out.blendMode = mode;
  }
};

// One table exists per pair of template arguments. Bloom and gloom pass the same pair and so share
// a single table object.
template <typename P, sPyrelMemberToken* Tokens>
const cPyrelTokenTable& TableOf() {
  static const cPyrelTokenTable t(Tokens);
  return t;
}

// Wraps a plain parameter struct P as a behaviour. The casts from Params() are unchecked, so only
// behaviours with the same P, in practice those of one plugin, may be blended together.
template <typename P, sPyrelMemberToken* Tokens>
class tPostProBehaviour : public cPyrelPostProBehaviour {
 public:
  void Init() override { mParams = P(); }
  void Lerp(const cPyrelPostProBehaviour& a, const cPyrelPostProBehaviour* b, float t) override {
    const P& pa = *static_cast<const P*>(a.Params());
    // No second behaviour means a plain copy of a, whatever t is.
    if (!b) {
      mParams = pa;
      return;
    }
    Blend<P>::Do(TableOf<P, Tokens>(), pa, *static_cast<const P*>(b->Params()), t, mParams);
  }
  unsigned int GetSize() const override { return sizeof *this; }
  const cPyrelTokenTable& GetpTokenTable() const override { return TableOf<P, Tokens>(); }
  // Token offsets count from the start of P, so parsing and arithmetic must be given this pointer
  // and not the behaviour itself.
  void* Params() override { return &mParams; }
  P mParams;
};

// Mixable decides the path in cPyrelPostProRenderStack::Mix: true merges the active entries into
// one block, false renders them one after another.
template <typename P, sPyrelMemberToken* Tokens, bool Mixable>
class tPostProPlugin : public cPyrelPostProPlugin {
  using Beh = tPostProBehaviour<P, Tokens>;

 public:
  tPostProPlugin(const char* name, const char* label) : mName(name), mLabel(label) {}
  const cPyrelTokenTable& GetpTokenTable() const override { return TableOf<P, Tokens>(); }
  const char* GetpName() const override { return mName; }
  unsigned int GetBehaviourSize() const override { return sizeof(Beh); }
  cPyrelPostProBehaviour* BehaviourCreate() override {
    // Without an allocator the result is null, so a plugin can make behaviours only once it has
    // been registered.
    void* mem = mAlloc ? PyrelTaggedAlloc(mAlloc, GetBehaviourSize(), mLabel) : nullptr;
    if (!mem) return nullptr;
    Beh* b = new (mem) Beh();
    b->mNext = nullptr;
    b->Init();
    return b;
  }
  bool IsMixable() const override { return Mixable; }

 private:
  const char* mName;
  const char* mLabel;
};

// Gloom has the same type as bloom and differs only in name and label. Bulge and the flexible tint
// are the two that are not mixable.
tPostProPlugin<sPyrelPostProBloom, gBloomTokens, true> gBloom("BLOOM", "Pyrel::PostProPluginBloom::Beh::");
tPostProPlugin<sPyrelPostProBloom, gBloomTokens, true> gGloom("GLOOM", "Pyrel::PostProPluginGloom::Beh::");
tPostProPlugin<sPyrelPostProBulge, gBulgeTokens, false> gBulge("BULGE", "Pyrel::PostProPluginBulge::Beh::");
tPostProPlugin<sPyrelPostProFastTint, gFastTintTokens, true> gFastTint("FASTTINT",
                                                                       "Pyrel::PostProPluginFastTint::Beh::");
tPostProPlugin<sPyrelPostProFlexibleTint, gFlexibleTintTokens, false> gFlexibleTint(
    "FLEXIBLETINT", "Pyrel::PostProPluginFlexibleTint::Beh::");
tPostProPlugin<sPyrelPostProMotionBlur, gMotionBlurTokens, true> gMotionBlur(
    "MOTIONBLUR", "Pyrel::PyrelPostProPluginMotionBlur::Beh::");

using D = cPyrelPostProDescriptor;
sPyrelMemberToken gDescriptorTokens[] = {
    {PYREL_MEMBER_FP32, 0, OFF(D, mDuration), "DURATION", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mFadeInTime), "FADE_IN_TIME", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mFadeOutTime), "FADE_OUT_TIME", 0},
    {PYREL_MEMBER_FLAG, PP_DO_DISABLED, OFF(D, mFlags), "DO_DISABLED", 0},
    {PYREL_MEMBER_FLAG, PP_DO_INFINITE, OFF(D, mFlags), "DO_INFINITE", 0},
    {PYREL_MEMBER_FLAG, PP_DO_LOOPING, OFF(D, mFlags), "DO_LOOPING", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mLoopTime), "LOOP_TIME", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mPauseTime), "PAUSE_TIME", 0},
    {PYREL_MEMBER_S32, 0, OFF(D, mPriority), "PRIORITY", 0},
    {PYREL_MEMBER_U32, 0, OFF(D, mRenderGroup), "RENDER_GROUP", 0},
    {PYREL_MEMBER_STRING, 0, OFF(D, mLayerGroupName), "LAYERGROUPNAME", 0},
    {0, 0, 0, nullptr, 0}};
// Used both to fill a descriptor from text and to free its members, so the two stay in step when a
// row is added.
const cPyrelTokenTable& DescriptorTokens() {
  static const cPyrelTokenTable t(gDescriptorTokens);
  return t;
}

}  // namespace

cPyrelPostProPlugin& gPyrelPostProPluginBloom = gBloom;
cPyrelPostProPlugin& gPyrelPostProPluginBulge = gBulge;
cPyrelPostProPlugin& gPyrelPostProPluginFlexibleTint = gFlexibleTint;
cPyrelPostProPlugin& gPyrelPostProPluginGloom = gGloom;
cPyrelPostProPlugin& gPyrelPostProPluginMotionBlur = gMotionBlur;
cPyrelPostProPlugin& gPyrelPostProPluginFastTint = gFastTint;

// Records the call and the behaviour. Mix passes a plugin's accumulator, so the recorded block is
// overwritten by later mixes and goes away when the plugin is unregistered.
void cPyrelPostProBehaviour::Render(cPyrelPostProDescriptor*, cPyrelBindings*, float) {
  ++cPyrelPostProEffectManager::mSingleton.mRendered;
  cPyrelPostProEffectManager::mSingleton.mLastRendered = this;
}

void cPyrelPostProPlugin::BehaviourDestroy(cPyrelPostProBehaviour* b) {
  if (!b) return;
  b->DeInit();
  // The object was built by placement new, so its destructor is called by hand before the raw
  // memory goes back to the plugin's allocator.
  b->~cPyrelPostProBehaviour();
  if (mAlloc) mAlloc->Free(b, 0);
}

// ---- descriptors -------------------------------------------------------------------------
void cPyrelPostProDescriptor::Init(cPyrelPostProPlugin* p) {
  mDuration = mCleared = mFadeInTime = mFadeOutTime = 0;
  mFlags = 0;
  mLoopTime = mPauseTime = 0;
  mPriority = 0;
  mRenderGroup = 0;
  mLayerGroupName = nullptr;
  mWord = 0;
  mCurrent = mKeyframes = mFade = nullptr;
  mDefinition = nullptr;
  mPlugin = p;
  mNext = mGroupNext = nullptr;
  if (p) {
    // mFade is a separate behaviour outside the keyframe list, left at its initial values here. It
    // stays null when there is no plugin or no memory.
    mFade = p->BehaviourCreate();
    p->CustomDataInit(this);
  }
  mCurrent = mFade;
}

void cPyrelPostProDescriptor::DeInit() {
  if (mPlugin) {
    mPlugin->CustomDataDeInit(this);
    mPlugin->BehaviourDestroy(mFade);
    for (cPyrelPostProBehaviour* b = mKeyframes; b;) {
      // The link is read first because destroying b frees the memory that holds it.
      cPyrelPostProBehaviour* next = b->mNext;
      mPlugin->BehaviourDestroy(b);
      b = next;
    }
  }
  mFade = mKeyframes = mCurrent = nullptr;
  // Has to be the allocator that MemberBuild was given in TextLoad, since it takes back what was
  // allocated for the members.
  DescriptorTokens().MemberFree(this, cPyrelPostProSystem::mAlloc);
}

cPyrelPostProBehaviour* cPyrelPostProDescriptor::BehaviourAdd() {
  if (!mPlugin) return nullptr;
  cPyrelPostProBehaviour* b = mPlugin->BehaviourCreate();
  if (!b) return nullptr;
  // Appending keeps file order, which matters because the whole part of a position is an index
  // into this list.
  PyrelListAppend(&mKeyframes, b);
  return b;
}

void cPyrelPostProDescriptor::BehaviourRemove(cPyrelPostProBehaviour* b) {
  if (!PyrelListUnlink(&mKeyframes, b)) return;
  // mCurrent must not point at a destroyed keyframe, so it falls back to mFade. A behaviour that
  // isn't in this descriptor's list is left alone.
  if (mCurrent == b) mCurrent = mFade;
  if (mPlugin) mPlugin->BehaviourDestroy(b);
}

int cPyrelPostProDescriptor::Update(const cTime& now, cPyrelBindings* b, float& weight, int& phase) {
  weight = 0;
  phase = 0;
  // A disabled descriptor, a missing binding or a missing trigger counts as inactive; weight and
  // phase are already zeroed for the caller.
  if ((mFlags & PP_DO_DISABLED) || !b || !b->mTrigger) return 0;
  float fade = 0, time = 0;
  const int status = b->mTrigger->GetStatus(now, mFadeInTime, mDuration, mFadeOutTime, mPauseTime, mLoopTime,
                                            mFlags & PP_DO_INFINITE, fade, time);
  phase = status;
  // Status 2 means full weight and the keyframes. Statuses 1 and 3 use the trigger's fade held to
  // 0..1, so 1.2 becomes 1. Any other nonzero status is still returned, with weight 0. mCurrent
  // belongs to the descriptor and so reflects the last binding updated.
  if (status == 2) {
    weight = 1.0f;
    mCurrent = mKeyframes;
  } else {
    if (status == 1 || status == 3) weight = fade < 0 ? 0 : (fade > 1 ? 1 : fade);
    mCurrent = mFade;
  }
  return status;
}

void cPyrelPostProDescriptor::BlendFadeBuild(cPyrelPostProBehaviour* out, float position, float weight) const {
  if (!out || !mPlugin) return;
  // The whole part picks a keyframe and the fraction blends towards the next one: position 1.25
  // takes keyframe 1 with a quarter of keyframe 2. Zero or negative positions use keyframe 0
  // alone.
  const float whole = position > 0 ? std::floor(position) : 0.0f;
  const float f = position > 0 ? position - whole : 0.0f;
  cPyrelPostProBehaviour* k = mKeyframes;
  for (unsigned n = unsigned(whole); k && n > 0; --n) k = k->mNext;
  // Past the end of the list, or with no keyframes at all, out gets its initial values. With three
  // keyframes, position 2.7 still holds the last one and 3.0 lands here.
  if (!k) {
    out->Init();
    return;
  }
  const cPyrelPostProBehaviour* defaults = mPlugin->mDefault;
  if (f != 0 && k->mNext) {
    out->Lerp(*k, k->mNext, f);
    // Second pass: fades from the plugin's defaults to the keyframe blend just built, with out as
    // both source and target. Blends must therefore tolerate out being b.
    if (defaults) out->Lerp(*defaults, out, weight);
  } else if (defaults) {
    out->Lerp(*defaults, k, weight);
  } else {
    // With no defaults to fade from, the keyframe is copied and weight has no effect.
    out->Lerp(*k, nullptr, 0);
  }
}

// ---- effects ---------------------------------------------------------------------------------
void cPyrelPostProEffect::DeInit() { PyrelDescriptorsClear(&mFirst, mDescriptorCount, PostProFree); }

// An unknown plugin name gives null, and the parser then skips that descriptor's whole block.
cPyrelPostProDescriptor* cPyrelPostProEffect::DescriptorAdd(const char* pluginName) {
  return PyrelDescriptorAdd(&mFirst, mDescriptorCount, cPyrelPostProPluginManager::mSingleton, pluginName, PostProAlloc,
                            "Pyrel::PyrelPostProEffect::Descriptor::");
}

// Unlinks from this effect's list only. A descriptor that is still in a render group must leave it
// through DefinitionRemove first, or the group would point at freed memory.
void cPyrelPostProEffect::DescriptorRemove(cPyrelPostProDescriptor* d) { PyrelDescriptorRemove(&mFirst, mDescriptorCount, d, PostProFree); }

// ---- the render stack ------------------------------------------------------------------------
void cPyrelPostProRenderStack::Clear() {
  // Old entries need no wiping: Push overwrites a slot whole and resets its link.
  mCount = 0;
  for (auto*& c : mChains) c = nullptr;
}

void cPyrelPostProRenderStack::Push(const sPyrelPostProRenderStackEntry& e, unsigned int pluginId) {
  // A full stack drops further entries. Slots never move within the array, which lets the chains
  // point straight at them.
  if (mCount >= kEntries) return;
  sPyrelPostProRenderStackEntry& slot = mEntries[mCount++];
  slot = e;
  slot.next = nullptr;
  // An id outside the chain range uses up a slot but joins no chain, so Mix doesn't see it.
  if (pluginId >= kChains) return;
  sPyrelPostProRenderStackEntry** link = &mChains[pluginId];
  while (*link) link = &(*link)->next;  // the chain links through next, not mNext
  *link = &slot;
}

// Turns the distances of one priority level into shares that add up to 1, nearer entries getting
// more, and returns the next higher priority in use, or 0 if there is none. It works in place, so
// it may run only once per level on a chain. With priorities 0, 2 and 5 the calls return 2, 5 and
// 0.
int cPyrelPostProRenderStack::WeightingsAssign(sPyrelPostProRenderStackEntry* chain, int level) {
  float nearest = 0, farthest = 0, sum = 0;
  unsigned count = 0;
  int above = 0;
  bool haveAbove = false;
  for (sPyrelPostProRenderStackEntry* e = chain; e; e = e->next) {
    const int p = e->descriptor->mPriority;
    if (p > level && (!haveAbove || p < above)) {
      above = p;
      haveAbove = true;
    }
    if (p != level) continue;
    e->distance *= e->distance;
    if (count == 0 || e->distance < nearest) nearest = e->distance;
    if (count == 0 || e->distance > farthest) farthest = e->distance;
    ++count;
  }
  for (sPyrelPostProRenderStackEntry* e = chain; e; e = e->next)
    if (e->descriptor->mPriority == level) {
      // Mirrors the squared distances so that the nearest gets the largest value. Distances 1 and
      // 3 become 1 and 9, then 9 and 1, and after dividing by the sum 0.9 and 0.1.
      e->distance = nearest + farthest - e->distance;
      sum += e->distance;
    }
  // When all entries sit at the camera the sum is 0, so they share equally.
  for (sPyrelPostProRenderStackEntry* e = chain; e; e = e->next)
    if (e->descriptor->mPriority == level) e->distance = sum != 0 ? e->distance / sum : 1.0f / float(count);
  return haveAbove ? above : 0;
}

void cPyrelPostProRenderStack::Mix() {
  for (unsigned id = 0; id < kChains; ++id) {
    sPyrelPostProRenderStackEntry* chain = mChains[id];
    if (!chain) continue;
    cPyrelPostProPlugin* plugin = cPyrelPostProPluginManager::mSingleton.GetpPlugin(id);
    if (!plugin || !plugin->mAccumulator[0] || !plugin->mAccumulator[1] || !plugin->mWork) continue;
    // Each entry is built in the same accumulator and rendered at once, before the next one
    // overwrites it.
    if (!plugin->IsMixable()) {
      for (sPyrelPostProRenderStackEntry* e = chain; e; e = e->next) {
        e->descriptor->BlendFadeBuild(plugin->mAccumulator[0], e->position, e->weight);
        plugin->mAccumulator[0]->Render(e->descriptor, e->bindings, float(e->phase));
      }
      continue;
    }
    const cPyrelTokenTable& tokens = plugin->GetpTokenTable();
    cPyrelPostProBehaviour* prev = nullptr;
    sPyrelPostProRenderStackEntry* last = nullptr;
    unsigned built = 0, which = 0;
    // Levels are visited in rising order from 0, each laid over the result of the one below.
    for (int level = 0;;) {
      const int next = WeightingsAssign(chain, level);
      sPyrelPostProRenderStackEntry* first = nullptr;
      float maxWeight = 0;
      unsigned atLevel = 0;
      for (sPyrelPostProRenderStackEntry* e = chain; e; e = e->next)
        if (e->descriptor->mPriority == level) {
          if (!first) first = e;
          if (e->weight > maxWeight) maxWeight = e->weight;
          ++atLevel;
        }
      if (first) {
        cPyrelPostProBehaviour* acc = plugin->mAccumulator[which];
        // Only the first level built applies the fade weight here. Higher levels build their first
        // entry at full strength because maxWeight fades the whole level in below; using the
        // weight here too would apply it twice.
        first->descriptor->BlendFadeBuild(acc, first->position, built == 0 ? first->weight : 1.0f);
        if (atLevel > 1) {
          // Forms a weighted sum: the first entry is scaled by its share, then each further one is
          // built in mWork, scaled and added.
          tokens.Mul(acc->Params(), acc->Params(), first->distance);
          for (sPyrelPostProRenderStackEntry* e = first->next; e; e = e->next) {
            if (e->descriptor->mPriority != level) continue;
            e->descriptor->BlendFadeBuild(plugin->mWork, e->position, e->weight);
            tokens.Mul(plugin->mWork->Params(), plugin->mWork->Params(), e->distance);
            tokens.Add(acc->Params(), plugin->mWork->Params(), acc->Params());
          }
        }
        // At a maxWeight of 0.25 a numeric member ends up as 75% of the lower level's result and
        // 25% of this one.
        if (built > 0 && prev) acc->Lerp(*prev, acc, maxWeight);
        prev = acc;
        last = first;
        // Alternating the two accumulators keeps the lower level's result intact while the next is
        // built.
        which ^= 1u;
        ++built;
      }
      // WeightingsAssign returns 0 after the top level, which is never above the current level and
      // so ends the loop.
      if (next <= level) break;
      level = next;
    }
    // One render per plugin, with the descriptor, bindings and phase of the first entry on the
    // highest level.
    if (prev && last) prev->Render(last->descriptor, last->bindings, float(last->phase));
  }
}

// ---- managers ----------------------------------------------------------------------------------
void cPyrelPostProEffectManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  mAlloc = alloc;
  mEffects = nullptr;
  for (auto*& g : mGroups) g = nullptr;
  mStack.Clear();
  mRendered = 0;
  mLastRendered = nullptr;
}

cPyrelPostProEffect* cPyrelPostProEffectManager::EffectCreate(const char* name) {
  void* mem = PostProAlloc(sizeof(cPyrelPostProEffect), "Pyrel::PostProEffectManage::Effect::");
  if (!mem) return nullptr;
  // New effects go to the front of the list. A null name is hashed as an empty one, and duplicate
  // names are not checked.
  auto* e = new (mem) cPyrelPostProEffect{ELFHASH::BuildHash(name ? name : ""), 0, 0, 0, nullptr, mEffects};
  mEffects = e;
  return e;
}

// The effect's definition has to be detached first, because this doesn't take its descriptors out
// of the group lists.
void cPyrelPostProEffectManager::EffectDestroy(cPyrelPostProEffect* e) {
  if (!e) return;
  PyrelListUnlink(&mEffects, e);
  e->DeInit();
  PostProFree(e);
}

void cPyrelPostProEffectManager::DefinitionAttach(cPyrelEffectDefinition* def) {
  if (auto* e = def ? static_cast<cPyrelPostProEffect*>(def->mPostPro) : nullptr)
    PyrelGroupsAttach(e->mFirst, def, mGroups);
}

// Finds each list through mRenderGroup, so that field must not change between attach and remove.
void cPyrelPostProEffectManager::DefinitionRemove(cPyrelEffectDefinition* def) {
  if (auto* e = def ? static_cast<cPyrelPostProEffect*>(def->mPostPro) : nullptr)
    PyrelGroupsRemove(e->mFirst, mGroups);
}

void cPyrelPostProEffectManager::Render(const cTime& now, unsigned int firstGroup, unsigned int lastGroup,
                                        unsigned int world) {
  iParticleRender* render = cParticleRender::mSingleton.mRender;
  const cVector camera = render ? render->GetCameraMatrix().Trans() : cVector();
  // Keeps the index inside mGroups. If firstGroup is then above lastGroup, nothing is rendered.
  if (lastGroup > kGroups - 1) lastGroup = kGroups - 1;
  for (unsigned int g = firstGroup; g <= lastGroup; ++g) {
    mStack.Clear();
    for (cPyrelPostProDescriptor* d = mGroups[g]; d; d = d->mGroupNext) {
      if (!d->mDefinition) continue;
      for (cPyrelBindings* b = d->mDefinition->mBindings; b; b = b->mNext) {
        if (b->mWorld != world) continue;
        float weight = 0;
        int phase = 0;
        if (d->Update(now, b, weight, phase) == 0) continue;
        float distance = 0;
        if (b->mLocator) {
          // The locator is brought up to the current bridge time before its position is read; a
          // binding without a locator counts as distance 0.
          b->mLocator->BridgeUpdate(cParticleLocatorManager::mSingleton.mBridgeTime);
          distance = (b->mLocator->mCurrent.Trans() - camera).Length();
        }
        const float position = b->mScaler ? *b->mScaler : 0.0f;
        mStack.Push({d, b, position, weight, phase, distance, nullptr}, d->mPlugin ? d->mPlugin->mId : 16u);
      }
    }
    // Mixed before the next group clears the stack, so groups don't influence one another's
    // weights.
    mStack.Mix();
  }
}

// Ids are list positions and change whenever a plugin comes or goes. After AppInit the last one
// registered, the fast tint, has 0 and bloom has 5, which is also the order in which Mix visits
// them.
void cPyrelPostProPluginManager::IDsAssign() {
  unsigned id = 0;
  for (cPyrelPostProPlugin* p = mPlugins; p; p = p->mNext) p->mId = id++;
}

void cPyrelPostProPluginManager::PluginRegister(cPyrelPostProPlugin* p) {
  if (!p) return;
  // The allocator must arrive before the BehaviourCreate calls below. A plugin already in the list
  // must not be registered again, as that would make the list circular.
  p->AppInit(mAlloc);
  p->mNext = mPlugins;
  mPlugins = p;
  ++mCount;
  IDsAssign();
  p->mDefault = p->BehaviourCreate();
  p->mAccumulator[0] = p->BehaviourCreate();
  p->mAccumulator[1] = p->BehaviourCreate();
  p->mWork = p->BehaviourCreate();
}

void cPyrelPostProPluginManager::PluginUnRegister(cPyrelPostProPlugin* p) {
  if (!p) return;
  // The working behaviours are destroyed before AppDeInit, while the plugin can still give back
  // their memory.
  for (cPyrelPostProBehaviour** b : {&p->mDefault, &p->mAccumulator[0], &p->mAccumulator[1], &p->mWork}) {
    p->BehaviourDestroy(*b);
    *b = nullptr;
  }
  p->AppDeInit();
  if (PyrelListUnlink(&mPlugins, p)) --mCount;
  p->mNext = nullptr;
  IDsAssign();
}

cPyrelPostProPlugin* cPyrelPostProPluginManager::GetpPlugin(const char* name) const {
  if (!name) return nullptr;
  for (cPyrelPostProPlugin* p = mPlugins; p; p = p->mNext)
    if (strcasecmp(p->GetpName(), name) == 0) return p;
  return nullptr;
}

cPyrelPostProPlugin* cPyrelPostProPluginManager::GetpPlugin(unsigned int id) const {
  for (cPyrelPostProPlugin* p = mPlugins; p; p = p->mNext)
    if (p->mId == id) return p;
  return nullptr;
}

void cPyrelPostProSystem::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  // Set first, because effects and descriptors take their memory through it.
  mAlloc = alloc;
  cPyrelPostProEffectManager::mSingleton.AppInit(alloc);
  cPyrelPostProPluginManager& pm = cPyrelPostProPluginManager::mSingleton;
  pm.mAlloc = alloc;
  pm.mPlugins = nullptr;
  pm.mCount = 0;
  for (cPyrelPostProPlugin* p : {&gPyrelPostProPluginBloom, &gPyrelPostProPluginBulge,
                                 &gPyrelPostProPluginFlexibleTint, &gPyrelPostProPluginGloom,
                                 &gPyrelPostProPluginMotionBlur, &gPyrelPostProPluginFastTint})
    pm.PluginRegister(p);
}

// Only plugins are taken down here. Effects must be destroyed earlier, since their descriptors
// return behaviours through the plugin.
void cPyrelPostProSystem::AppDeInit() {
  cPyrelPostProPluginManager& pm = cPyrelPostProPluginManager::mSingleton;
  for (cPyrelPostProPlugin* p : {&gPyrelPostProPluginBloom, &gPyrelPostProPluginBulge,
                                 &gPyrelPostProPluginFlexibleTint, &gPyrelPostProPluginGloom,
                                 &gPyrelPostProPluginMotionBlur, &gPyrelPostProPluginFastTint})
    pm.PluginUnRegister(p);
  pm.mPlugins = nullptr;
  pm.mCount = 0;
}

// ---- the section parser --------------------------------------------------------------------------
cPyrelPostProEffect* cPyrelPostProParser::TextLoad(const char* text, unsigned int len, unsigned int& pos,
                                                   const char* name) {
  // If this fails, the section is still read: each descriptor is refused and its block skipped, so
  // pos moves on as usual.
  cPyrelPostProEffect* e = cPyrelPostProEffectManager::mSingleton.EffectCreate(name);
  cPyrelPostProDescriptor* d = nullptr;
  cPyrelPostProBehaviour* b = nullptr;
  // The fourth argument of a descriptor head names the plugin. d and b carry the object opened
  // last to the key callbacks, which run only after a head was accepted. Behaviour keys get no
  // allocator, as the treatment tables have no string rows.
  PyrelSectionRead(
      text, len, pos, "PYREL_POSTPRO_DESCRIPTOR", "PYREL_POSTPRO_BEHAVIOUR",
      [&](cPyrelArgsParser& args) { return e && (d = e->DescriptorAdd(args.Arg(4))) != nullptr; },
      [&] { return (b = d->BehaviourAdd()) != nullptr; },
      [&](cPyrelArgsParser& args) { DescriptorTokens().MemberBuild(args, d, cPyrelPostProSystem::mAlloc); },
      [&](cPyrelArgsParser& args) { b->GetpTokenTable().MemberBuild(args, b->Params(), nullptr); });
  return e;
}
