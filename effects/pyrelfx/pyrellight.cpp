/*
 * Runs the dynamic lights of effects, from their text to the renderer. An effect holds a list of
 * descriptors, each with timing, a light type and behaviours that give its look. Attaching
 * bindings to an effect makes a record with one entry per descriptor, and Render walks these
 * records, lets each descriptor work out its phase and colour from the bindings' trigger, and
 * registers, updates or unregisters the light. Entries match descriptors by list position, so an
 * effect's descriptors should be complete before bindings are attached. AppInit comes first,
 * because without an allocator nothing can be created.
 */
#include "effects/pyrelfx/pyrellight.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <strings.h>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparts.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelLightEffectManager cPyrelLightEffectManager::mSingleton;
Vorn::Allocator::ITaggedAllocator* cPyrelLightSystem::mAlloc = nullptr;

namespace {

#define OFF(type, field) uint32_t(offsetof(type, field))
#define NAMES(table) reinterpret_cast<uintptr_t>(&(table))

// Gives null before AppInit has set the allocator, so callers treat that case just like running
// out of memory.
void* LightAlloc(unsigned long size, const char* label) {
  Vorn::Allocator::ITaggedAllocator* a = cPyrelLightSystem::mAlloc;
  return a ? PyrelTaggedAlloc(a, size, label) : nullptr;
}
void LightFree(void* p) {
  if (p && cPyrelLightSystem::mAlloc) cPyrelLightSystem::mAlloc->Free(p, 0);
}

cKeyStringTable::Entry gWaveStrings[] = {{0, "NONE", 0}, {1, "NOISE", 0},   {2, "NOISE_SMOOTH", 0},
                                         {3, "SQUARE", 0}, {4, "SAW", 0},   {5, "SAW_INV", 0},
                                         {6, "SIN", 0},  {7, "TRIANGLE", 0}};
cKeyStringTable gWaveTable(sizeof gWaveStrings / sizeof gWaveStrings[0], gWaveStrings);
cKeyStringTable::Entry gTypeStrings[] = {
    {0, "none", 0}, {1, "AMBIENT", 0}, {2, "DIRECTIONAL", 0}, {3, "POINT", 0}, {4, "SPOTLIGHT", 0}};
cKeyStringTable gTypeTable(sizeof gTypeStrings / sizeof gTypeStrings[0], gTypeStrings);

using B = cPyrelLightBehaviour;
using W = cParticleWaveForm;
// The waveform is stored inside the behaviour, so its rows add this offset to the member's offset
// within the waveform. That lets one flat table fill both.
constexpr uint32_t kWave = OFF(B, mWave);
// TYPE here selects the waveform, while TYPE in the descriptor table selects the kind of light.
// mColour has no key, as Update computes it from RGBA0, RGBA1 and the wave.
sPyrelMemberToken gBehaviourTokens[] = {
    {PYREL_MEMBER_VECTOR, 0, OFF(B, mDir), "DIR", 0},
    {PYREL_MEMBER_VECTOR, 0, OFF(B, mPos), "POS", 0},
    {PYREL_MEMBER_U32, NAMES(gWaveTable), kWave + OFF(W, mType), "TYPE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mBase), "BASE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mPhase), "PHASE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mFreq), "FREQ", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mAmp), "AMP", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mClampMin), "CLAMP_MIN", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mClampMax), "CLAMP_MAX", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mBaseVariance), "BASE_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mPhaseVariance), "PHASE_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mFreqVariance), "FREQ_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mAmpVariance), "AMP_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mClampMinVariance), "CLAMPMIN_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, kWave + OFF(W, mClampMaxVariance), "CLAMPMAX_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(B, mSize), "SIZE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(B, mConeAngle), "CONEANGLE", 0},
    {PYREL_MEMBER_RGBA, 0, OFF(B, mRGBA0), "RGBA0", 0},
    {PYREL_MEMBER_RGBA, 0, OFF(B, mRGBA1), "RGBA1", 0},
    {0, 0, 0, nullptr, 0}};

using D = cPyrelLightDescriptor;
sPyrelMemberToken gDescriptorTokens[] = {
    {PYREL_MEMBER_FP32, 0, OFF(D, mDuration), "DURATION", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mFadeInTime), "FADE_IN_TIME", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mFadeOutTime), "FADE_OUT_TIME", 0},
    {PYREL_MEMBER_FLAG, PL_DO_INFINITE, OFF(D, mFlags), "DO_INFINITE", 0},
    {PYREL_MEMBER_FLAG, PL_DO_REPEAT, OFF(D, mFlags), "DO_REPEAT", 0},
    {PYREL_MEMBER_U32, NAMES(gTypeTable), OFF(D, mType), "TYPE", 0},
    {PYREL_MEMBER_S32, 0, OFF(D, mPriority), "PRIORITY", 0},
    {0, 0, 0, nullptr, 0}};

float Clamp01(float k) { return k < 0 ? 0 : (k > 1 ? 1 : k); }

}  // namespace

const cPyrelTokenTable& PyrelLightBehaviourTokens() {
  static const cPyrelTokenTable t(gBehaviourTokens);
  return t;
}
const cPyrelTokenTable& PyrelLightDescriptorTokens() {
  static const cPyrelTokenTable t(gDescriptorTokens);
  return t;
}

// These defaults, pointing down the Y axis at the origin with size 1, are also the far end of
// every fade, because Update blends from them. Changing one changes how lights fade.
void cPyrelLightBehaviour::Init() {
  mDir.Set(0, -1, 0);
  mPos.Zero();
  mWave.Init();
  mSize = 1.0f;
  mConeAngle = 0;
  mRGBA0 = mRGBA1 = mColour = cColour8();
  mNext = nullptr;
}

// x = 0 gives a and x = 1 gives b; x isn't clamped here, so the caller keeps it in range. mColour
// is left for Update to fill.
void cPyrelLightBehaviour::Lerp(const cPyrelLightBehaviour& a, const cPyrelLightBehaviour& b, float x) {
  mDir = a.mDir + (b.mDir - a.mDir) * x;
  mPos = a.mPos + (b.mPos - a.mPos) * x;
  mSize = a.mSize + (b.mSize - a.mSize) * x;
  mRGBA0.Lerp(a.mRGBA0, b.mRGBA0, x);
  mRGBA1.Lerp(a.mRGBA1, b.mRGBA1, x);
  mWave.Lerp(a.mWave, b.mWave, x);
}

void cPyrelLightDescriptor::Init() {
  mDuration = mFadeInTime = mFadeOutTime = 0;
  mFlags = 0;
  mType = PL_TYPE_NONE;
  mPriority = 0;
  // The renderer may get the blend behaviour of a descriptor without behaviours: give it the defaults.
  mBlend.Init();
  // Points into the descriptor itself, so a descriptor must not be copied or moved as plain bytes:
  // the copy would still point at the old one's blend.
  mCurrent = &mBlend;
  mBehaviours = nullptr;
  mWord = 0;
  mNext = nullptr;
}

void cPyrelLightDescriptor::DeInit() {
  for (cPyrelLightBehaviour* b = mBehaviours; b;) {
    cPyrelLightBehaviour* next = b->mNext;
    LightFree(b);
    b = next;
  }
  mBehaviours = nullptr;
  // Update may have left this on one of the behaviours just freed.
  mCurrent = &mBlend;
}

cPyrelLightBehaviour* cPyrelLightDescriptor::BehaviourAdd() {
  void* mem = LightAlloc(sizeof(cPyrelLightBehaviour), "cPyrelLightParser::BehaviourAdd:");
  if (!mem) return nullptr;
  auto* b = new (mem) cPyrelLightBehaviour();
  b->Init();
  // Appending keeps text order, which matters because Update takes its look from the head of the
  // list.
  PyrelListAppend(&mBehaviours, b);
  return b;
}

void cPyrelLightDescriptor::BehaviourRemove(cPyrelLightBehaviour* b) {
  // A behaviour that isn't on this descriptor's list is left alone and not freed.
  if (!PyrelListUnlink(&mBehaviours, b)) return;
  if (mCurrent == b) mCurrent = &mBlend;
  LightFree(b);
}

// Returns 0 for off, 1 for fading in, 2 for fully on and 3 for fading out. In phases 1 and 2, t
// counts from the trigger's start; in phase 3 it counts from the start of the fade-out. With a
// fade-in of 1, a duration of 3 and a fade-out of 2 seconds, time 0.5 gives phase 1, time 2 gives
// phase 2, time 5 gives phase 3 with t = 1, and time 6.5 gives 0.
int cPyrelLightDescriptor::IsActive(const cTime& now, const cPyrelBindings* b, float& t) const {
  t = 0;
  const cParticleTrigger* tr = b ? b->mTrigger : nullptr;
  if (!tr) return 0;
  const bool infinite = (mFlags & PL_DO_INFINITE) != 0;
  if (tr->mOn) {
    t = now.SecondsSince(tr->mStart);
    if (t < mFadeInTime) return 1;
    if (infinite) return 2;
    if (t > mFadeInTime + mDuration) {
      t -= mFadeInTime + mDuration;
      return t < mFadeOutTime ? 3 : 0;
    }
    return 2;
  }
  // From here on the trigger is off. A zero mLastOn is taken to mean that it has not been on, so
  // there is nothing to fade out.
  if (tr->mLastOn.t == 0) return 0;
  // A finite light that has already run its whole course must not fade again when its trigger goes
  // off late. With the times 1, 3 and 2, switching off 20 seconds after the start is past the
  // total of 6 and gives 0.
  if (!infinite && now.SecondsSince(tr->mStart) > mFadeInTime + mDuration + mFadeOutTime) return 0;
  t = now.SecondsSince(tr->mLastOff);
  return t < mFadeOutTime ? 3 : 0;
}

// Sets mCurrent and its colour for these bindings and returns the phase. A phase other than 0
// implies that the bindings and their trigger exist, so the code after the early return uses both
// unchecked.
int cPyrelLightDescriptor::Update(const cTime& now, cPyrelBindings* b) {
  float t = 0;
  const int phase = IsActive(now, b, t);
  mCurrent = &mBlend;
  if (!mBehaviours || phase == 0) return phase;
  if (phase == 2) {
    mCurrent = mBehaviours;
  } else {
    const float fade = phase == 1 ? mFadeInTime : mFadeOutTime;
    // k is the share of the real behaviour in the blend. Half a second into a 2-second fade it is
    // 0.25 fading in and 0.75 fading out. A fade time of zero gives 1, which avoids the division.
    const float k = Clamp01(fade > 0 ? (phase == 1 ? t / fade : 1 - t / fade) : 1.0f);
    cPyrelLightBehaviour defaults;
    defaults.Init();
    mBlend.Init();
    // The fade covers direction, position and size as well as the colours, so a light placed away
    // from the origin also moves during it.
    mBlend.Lerp(defaults, *mBehaviours, k);
  }
  cParticleRandomSeed seed;
  seed.s = b->mSeed;
  // The wave runs on the time since the trigger's start and not on t, so it doesn't jump when the
  // phase changes. The seed is taken afresh from the bindings on each call.
  const float w = mCurrent->mWave.Evaluate(now.SecondsSince(b->mTrigger->mStart), seed);
  // Descriptors are shared by all bindings of the effect, so this result holds only until the next
  // Update; Render passes it on at once.
  mCurrent->mColour.Lerp(mCurrent->mRGBA0, mCurrent->mRGBA1, w);
  return phase;
}

void cPyrelLightEffect::Init(const char* name) {
  mNameHash = ELFHASH::BuildHash(name ? name : "");
  mWord = mDescriptorCount = 0;
  mFirst = nullptr;
  mDefinition = nullptr;
  mNext = nullptr;
}

void cPyrelLightEffect::DeInit() {
  for (cPyrelLightDescriptor* d = mFirst; d;) {
    cPyrelLightDescriptor* next = d->mNext;
    d->DeInit();
    LightFree(d);
    d = next;
  }
  mFirst = nullptr;
  mDescriptorCount = 0;
}

cPyrelLightDescriptor* cPyrelLightEffect::DescriptorAdd() {
  void* mem = LightAlloc(sizeof(cPyrelLightDescriptor), "Pyrel::LightEffect::Description::");
  if (!mem) return nullptr;
  auto* d = new (mem) cPyrelLightDescriptor();
  d->Init();
  PyrelListAppend(&mFirst, d);
  // The count has to stay in step with the list, since BindingsAttach sizes its entries by it.
  ++mDescriptorCount;
  return d;
}

void cPyrelLightEffect::DescriptorRemove(cPyrelLightDescriptor* d) {
  if (!PyrelListUnlink(&mFirst, d)) return;
  d->DeInit();
  LightFree(d);
  --mDescriptorCount;
}

void cPyrelLightEffectManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  // The lists are reset without freeing anything, so this belongs before the first effect is
  // created.
  mAlloc = alloc;
  mEffects = nullptr;
  mRecords = nullptr;
}

cPyrelLightEffect* cPyrelLightEffectManager::EffectCreate(const char* name, cPyrelEffectDefinition* def) {
  void* mem = LightAlloc(sizeof(cPyrelLightEffect), "Pyrel::LightEffectManager::Effect::");
  if (!mem) return nullptr;
  auto* e = new (mem) cPyrelLightEffect();
  e->Init(name);
  e->mDefinition = def;
  // New effects go to the front, and no check is made for an effect of the same name.
  e->mNext = mEffects;
  mEffects = e;
  return e;
}

void cPyrelLightEffectManager::EffectDestroy(cPyrelLightEffect* e) {
  if (!e) return;
  PyrelListUnlink(&mEffects, e);
  // Records of instances still attached would point at freed descriptors.
  for (Record* r = mRecords; r;) {
    Record* next = r->next;
    if (r->effect == e) BindingsRemove(e, r->bindings);
    r = next;
  }
  // The records go first because BindingsRemove still reads each descriptor's type to unregister
  // its light.
  e->DeInit();
  LightFree(e);
}

// An effect without descriptors gets no record. If memory runs out the bindings simply stay
// unattached, and the caller isn't told.
void cPyrelLightEffectManager::BindingsAttach(cPyrelLightEffect* e, cPyrelBindings* b) {
  if (!e || !b || e->mDescriptorCount == 0) return;
  void* mem = LightAlloc(sizeof(Record), "Pyrel::LightEffectManager::Emitter::");
  if (!mem) return;
  void* entries = LightAlloc(sizeof(Entry) * e->mDescriptorCount, "Pyrel::LightEffectManager::EmitContainers::");
  if (!entries) {
    LightFree(mem);
    return;
  }
  // Zeroed flags mean that no light is registered yet; bit 0 is set once the entry's handle is
  // valid.
  std::memset(entries, 0, sizeof(Entry) * e->mDescriptorCount);
  auto* r = new (mem) Record{static_cast<Entry*>(entries), e, b, mRecords};
  mRecords = r;
}

// Walks by the address of the link, so a record can be unhooked without knowing the one before it.
// The walk goes on after a match, which also removes further records of the same pair. Without a
// renderer the records are freed but no light is unregistered.
void cPyrelLightEffectManager::BindingsRemove(cPyrelLightEffect* e, cPyrelBindings* b) {
  iParticleRender* render = cParticleRender::mSingleton.mRender;
  for (Record** link = &mRecords; *link;) {
    Record* r = *link;
    if (r->effect != e || r->bindings != b) {
      link = &r->next;
      continue;
    }
    unsigned i = 0;
    for (const cPyrelLightDescriptor* d = e->mFirst; d && i < e->mDescriptorCount; d = d->mNext, ++i)
      if ((r->entries[i].flags & 1u) && render) render->LightUnRegister(r->entries[i].handle, d->mType);
    *link = r->next;
    LightFree(r->entries);
    LightFree(r);
  }
}

// Handles only the records whose bindings are in the given world. A light is registered in the
// first frame its phase isn't 0, updated in each such frame, and unregistered when the phase
// returns to 0.
void cPyrelLightEffectManager::Render(const cTime& now, unsigned int, unsigned int, unsigned int world) {
  iParticleRender* render = cParticleRender::mSingleton.mRender;
  if (!render) return;
  for (Record* r = mRecords; r; r = r->next) {
    if (!r->bindings || r->bindings->mWorld != world) continue;
    unsigned i = 0;
    for (cPyrelLightDescriptor* d = r->effect->mFirst; d && i < r->effect->mDescriptorCount; d = d->mNext, ++i) {
      Entry& en = r->entries[i];
      if (d->Update(now, r->bindings) != 0) {
        if (!(en.flags & 1u)) {
          en.handle = render->LightRegister(d->mType);
          en.flags |= 1u;
        }
        cMatrix m = cMatrix::Identity();
        if (cParticleLocator* l = r->bindings->mLocator) {
          // The locator is brought up to the bridge time before its matrix is read; bindings
          // without a locator keep the identity matrix.
          l->BridgeUpdate(cParticleLocatorManager::mSingleton.mBridgeTime);
          m = l->mCurrent;
        }
        render->LightUpdate(en.handle, d->mType, d->mCurrent, m);
      } else if (en.flags & 1u) {
        render->LightUnRegister(en.handle, d->mType);
        // Clearing the bit lets a light that is triggered again register anew and get a fresh
        // handle.
        en.flags &= ~1u;
      }
    }
  }
}

void cPyrelLightSystem::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  mAlloc = alloc;
  cPyrelLightEffectManager::mSingleton.AppInit(alloc);
}

cPyrelLightEffect* cPyrelLightParser::TextLoad(const char* text, unsigned int len, unsigned int& pos,
                                               const char* name, cPyrelEffectDefinition* def) {
  // The effect is created before any section is read, so a text without descriptors still leaves
  // an empty one on the list. If creation fails, the descriptor callback returns false and the
  // result is null. d and b hold the newest descriptor and behaviour, and the key lines that
  // follow are written to them.
  cPyrelLightEffect* e = cPyrelLightEffectManager::mSingleton.EffectCreate(name, def);
  cPyrelLightDescriptor* d = nullptr;
  cPyrelLightBehaviour* b = nullptr;
  PyrelSectionRead(
      text, len, pos, "PYREL_LIGHT_DESCRIPTOR", "PYREL_LIGHT_BEHAVIOUR",
      [&](cPyrelArgsParser&) { return e && (d = e->DescriptorAdd()) != nullptr; },
      [&] { return (b = d->BehaviourAdd()) != nullptr; },
      [&](cPyrelArgsParser& args) { PyrelLightDescriptorTokens().MemberBuild(args, d, nullptr); },
      [&](cPyrelArgsParser& args) { PyrelLightBehaviourTokens().MemberBuild(args, b, nullptr); });
  return e;
}
