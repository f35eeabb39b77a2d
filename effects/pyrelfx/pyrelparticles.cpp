/*
 * Builds particle effects from text, keeps them in a list and connects their descriptors to
 * emitters. Effects live in a pool sized by AppInit, which must run before any is created, while
 * descriptors come from the manager's allocator. TextLoad creates an effect and passes each
 * descriptor block to DescriptorTextLoad, which recurses for child descriptors; both advance the
 * same read position. Once the text is read, disabled descriptors are pruned. Attaching bindings
 * then registers an emitter for each enabled descriptor in the effect's own list, and removing
 * them unregisters it.
 */
#include "effects/pyrelfx/pyrelparticles.h"

#include <new>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/particlesystem.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelParticleEffectManager cPyrelParticleEffectManager::mSingleton;
int gPyrelParticleEffectDesCount = 0;
Vorn::Allocator::ITaggedAllocator* cPyrelParticleParser::mAlloc = nullptr;
// Both factors are applied to each behaviour as its block closes, so they have to be set before
// the text is loaded.
float cPyrelParticleParser::mAlphaReScale = 1.0f;
float cPyrelParticleParser::mRGBReScale = 1.0f;

// Descriptors, behaviours, materials and waveforms come from the particle-effect
// manager's allocator.
Vorn::Allocator::ITaggedAllocator* ParticleObjectsAllocator() { return cPyrelParticleEffectManager::mSingleton.mAlloc; }
// ParticleObjectFree releases through whichever allocator is current, so change it only while no
// object from the previous one is alive.
void ParticleObjectsSetAllocator(Vorn::Allocator::ITaggedAllocator* alloc) {
  cPyrelParticleEffectManager::mSingleton.mAlloc = alloc;
}
void* ParticleObjectAlloc(unsigned long size, const char* tag) {
  return PyrelTaggedAlloc(ParticleObjectsAllocator(), size, tag);
}
void ParticleObjectFree(void* p) {
  // Null is accepted, and without an allocator nothing is released.
  if (p && ParticleObjectsAllocator()) ParticleObjectsAllocator()->Free(p, 0);
}

// ---- Particle effects -------------------------------------------------------

void cPyrelParticleEffect::Init(const char* name) {
  // Only the hash is stored, not the name itself.
  mNameHash = ELFHASH::BuildHash(name);
  mWord1 = mWord2 = 0;
  // The list is dropped without being freed, so an effect in use needs DeInit before another Init.
  mFirst = nullptr;
  mNext = nullptr;
}

void cPyrelParticleEffect::DeInit() {
  while (mFirst) DescriptorRemove(mFirst);
}

cParticleDescriptor* cPyrelParticleEffect::DescriptorAdd() {
  void* mem = ParticleObjectAlloc(sizeof(cParticleDescriptor), "Pyrel::Descriptor::");
  if (!mem) return nullptr;
  auto* d = new (mem) cParticleDescriptor();
  d->Init();
  // Appending keeps the descriptors in text order. Working on the address of the link makes an
  // empty list need no special case.
  cParticleDescriptor** tail = &mFirst;
  while (*tail) tail = &(*tail)->mNext;
  *tail = d;
  ++gPyrelParticleEffectDesCount;
  return d;
}

void cPyrelParticleEffect::DescriptorRemove(cParticleDescriptor* d) {
  if (!d) return;
  for (cParticleDescriptor** link = &mFirst; *link; link = &(*link)->mNext)
    if (*link == d) {
      *link = d->mNext;
      --gPyrelParticleEffectDesCount;
      break;
    }
  // Reached even when the descriptor was not found in this list: it is still torn down and freed,
  // and only the count stays unchanged.
  d->mNext = nullptr;
  d->DeInit();
  ParticleObjectFree(d);
}

void cPyrelParticleEffect::DescriptorMoveUp(cParticleDescriptor* d) {
  PyrelListMove(mFirst, d, &cParticleDescriptor::mNext, true);
}
void cPyrelParticleEffect::DescriptorMoveDown(cParticleDescriptor* d) {
  PyrelListMove(mFirst, d, &cParticleDescriptor::mNext, false);
}

float cPyrelParticleEffect::GetDurationMax() const {
  float longest = 0;
  for (const cParticleDescriptor* d = mFirst; d; d = d->mNext) {
    const float t = d->GetDurationMax();
    // A negative duration overrides the finite ones: 2, −1, 5 returns −1. An effect without
    // descriptors returns 0.
    if (t < 0) return t;
    longest = fmax2(longest, t);
  }
  return longest;
}

// ---- The manager -------------------------------------------------------------

bool cPyrelParticleEffectManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int max) {
  mAlloc = alloc;
  // Forgets the list without destroying its effects, so AppDeInit must come before a second call.
  mList = nullptr;
  return mPool.Init(alloc, sizeof(cPyrelParticleEffect), max);
}

// The effects occupy the pool's memory, so they are destroyed before the pool is closed.
void cPyrelParticleEffectManager::AppDeInit() {
  while (mList) EffectDestroy(mList);
  mPool.DeInit();
}

// Returns null when the pool yields no slot. New effects go to the front of the list, and equal
// names are not checked for.
cPyrelParticleEffect* cPyrelParticleEffectManager::EffectCreate(const char* name) {
  void* mem = mPool.Alloc();
  if (!mem) return nullptr;
  auto* pe = new (mem) cPyrelParticleEffect();
  pe->Init(name);
  pe->mNext = mList;
  mList = pe;
  return pe;
}

void cPyrelParticleEffectManager::EffectDestroy(cPyrelParticleEffect* pe) {
  if (!pe) return;
  for (cPyrelParticleEffect** link = &mList; *link; link = &(*link)->mNext)
    if (*link == pe) {
      *link = pe->mNext;
      break;
    }
  // The descriptors must go first, because their list head lies in the slot that is given back
  // next.
  pe->DeInit();
  mPool.DeAlloc(pe);
}

// Sets the back pointer on the effect's own descriptors only; children are not visited here.
void cPyrelParticleEffectManager::DefinitionAttach(cPyrelEffectDefinition* def) {
  if (!def || !def->mParticles) return;
  for (cParticleDescriptor* d = def->mParticles->mFirst; d; d = d->mNext) d->mDefinition = def;
}

void cPyrelParticleEffectManager::DefinitionRemove(cPyrelEffectDefinition* def) {
  if (!def || !def->mParticles) return;
  for (cParticleDescriptor* d = def->mParticles->mFirst; d; d = d->mNext)
    cParticleEmitterManager::mSingleton.UnRegisterDescriptor(d);
}

void cPyrelParticleEffectManager::BindingsAttach(cPyrelParticleEffect* pe, cPyrelBindings* b) {
  if (!pe) return;
  for (cParticleDescriptor* d = pe->mFirst; d; d = d->mNext) {
    if (d->mFlags & PD_DISABLED_FLAG) continue;
    // A descriptor for which no emitter is returned is passed over, and the remaining ones are
    // still attached.
    if (cParticleEmitter* e = cParticleEmitterManager::mSingleton.Register(d)) e->mBindings = b;
  }
}

void cPyrelParticleEffectManager::BindingsRemove(cPyrelParticleEffect* pe, cPyrelBindings* b, cPyrelBindings* next) {
  if (!pe) return;
  // Disabled descriptors are visited as well, so one that was disabled after attaching is still
  // unregistered.
  for (cParticleDescriptor* d = pe->mFirst; d; d = d->mNext) cParticleEmitterManager::mSingleton.UnRegister(d, b, next);
}

// ---- The parser --------------------------------------------------------------

namespace {
// Compared with keys from the section table, so the numbers must stay in step with it.
enum Section : uint32_t { kNull = 0, kDescriptor = 1, kBehaviour = 2, kMaterial = 3, kWaveform = 4 };

uint32_t SectionOf(const cPyrelArgsParser& args) { return PyrelParticleSectionTable().GetKey(args.Arg(1)); }

// Child descriptors nest by recursion; deeper nesting than any effect needs is
// refused so that a damaged text cannot exhaust the stack.
constexpr int kMaxDescriptorDepth = 32;
// Raised around each recursive call and lowered after it, so it is back at its old value when a
// child returns. A top-level descriptor loads at 0 and the deepest child at 32; one level further
// is skipped.
int gDescriptorDepth = 0;
}  // namespace

cPyrelParticleEffect* cPyrelParticleParser::TextLoad(const char* text, unsigned int len, unsigned int& pos,
                                                     const char* name) {
  // Counted from the start of the text, not from pos. The number falls by one per top-level
  // descriptor, so with three of them the first gets 3 and the last 1.
  unsigned int order = cPyrelArgsParser::GetChunkCount(text, 0, len, "DESCRIPTOR");
  cPyrelParticleEffect* pe = cPyrelParticleEffectManager::mSingleton.EffectCreate(name);
  cPyrelArgsParser args;
  if (!pe) {
    // Moves past the block even though nothing is created, so the caller can carry on with what
    // follows.
    pos = args.ChunkSkip(text, pos, len);
    return nullptr;
  }
  int depth = 0;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (args.IsChunkHeader()) {
      const uint32_t kind = SectionOf(args);
      if (kind == kDescriptor) {
        if (cParticleDescriptor* d = pe->DescriptorAdd()) DescriptorTextLoad(d, text, len, pos, order);
        else pos = args.ChunkSkip(text, pos, len);
        --order;
      } else if (kind == kNull) {
        pos = args.ChunkSkip(text, pos, len);
      }
      continue;
    }
    if (args.FirstIs('{')) {
      ++depth;
    } else if (args.FirstIs('}')) {
      // A descriptor's own closing brace is consumed by DescriptorTextLoad, so depth covers only
      // braces read by this loop.
      if (--depth <= 0) break;
    }
  }
  for (cParticleDescriptor* d = pe->mFirst; d;) {
    // Saved first, because d may be freed before the loop moves on.
    cParticleDescriptor* next = d->mNext;
    DescriptorRemoveDisabled(d);
    if (d->mFlags & PD_DISABLED_FLAG) pe->DescriptorRemove(d);
    d = next;
  }
  return pe;
}

void cPyrelParticleParser::DescriptorTextLoad(cParticleDescriptor* d, const char* text, unsigned int len,
                                              unsigned int& pos, unsigned int order) {
  // Tracks which block the current line belongs to. Child descriptors recurse, while behaviours,
  // materials and waveforms only switch the state, and a closing brace returns to the enclosing
  // one. If the text ends early, the open block never reaches its Build.
  enum State { kInDescriptor, kInBehaviour, kInMaterial, kInWaveform } state = kInDescriptor;
  cParticleBehaviour* beh = nullptr;
  cParticleMaterial* mat = nullptr;
  cParticleWaveForm* wave = nullptr;
  cPyrelArgsParser args;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (args.Empty()) continue;
    const bool close = args.FirstIs('}');
    switch (state) {
      case kInDescriptor:
        if (args.IsChunkHeader()) {
          const uint32_t kind = SectionOf(args);
          if (kind == kDescriptor) {
            cParticleDescriptor* child = nullptr;
            // child stays null here, so excessive depth and a failed allocation both end in the
            // skip below.
            if (gDescriptorDepth >= kMaxDescriptorDepth) PyrelParseWarning(args, "descriptors nested too deep");
            else child = d->DescriptorAdd();
            if (child) {
              ++gDescriptorDepth;
              DescriptorTextLoad(child, text, len, pos, order);
              --gDescriptorDepth;
            } else {
              pos = args.ChunkSkip(text, pos, len);
            }
          } else if (kind == kBehaviour) {
            if ((beh = d->BehaviourAdd())) state = kInBehaviour;
            else pos = args.ChunkSkip(text, pos, len);
          } else if (kind == kMaterial) {
            if ((mat = d->MaterialAdd())) state = kInMaterial;
            else pos = args.ChunkSkip(text, pos, len);
          }
        } else if (close) {
          return;
        } else {
          PyrelParticleDescriptorTokens().MemberBuild(args, d, mAlloc);
        }
        break;
      case kInBehaviour:
        if (close) {
          // Runs at the closing brace, when the block's values have been read; the colours are
          // rescaled before Build is called.
          beh->AlphaReScale(mAlphaReScale);
          beh->RGBReScale(mRGBReScale);
          beh->Build();
          state = kInDescriptor;
        } else if (args.IsChunkHeader()) {
          if (SectionOf(args) == kWaveform) {
            const int64_t channel = PyrelParticleBehWaveTable().Find(args.Arg(4));
            // Channel 0 is valid, so only a negative result counts as unknown. Its block is then
            // skipped whole, or its lines would be read as behaviour members.
            wave = channel >= 0 ? beh->WaveFormAdd(uint32_t(channel)) : nullptr;
            if (wave) state = kInWaveform;
            else pos = args.ChunkSkip(text, pos, len);
          }
        } else {
          PyrelParticleBehaviourTokens().MemberBuild(args, beh, nullptr);
        }
        break;
      case kInMaterial:
        if (close) {
          // Uses the render group as read so far, so a group given after the material in the text
          // does not affect it. Group 100 with order 3 gives 103. Children share the order of
          // their top-level descriptor.
          mat->mRenderOrder = d->mRenderGroup + order;
          mat->Build();
          state = kInDescriptor;
        } else {
          PyrelParticleMaterialTokens().MemberBuild(args, mat, mAlloc);
        }
        break;
      case kInWaveform:
        if (close) state = kInBehaviour;
        else PyrelParticleWaveTokens().MemberBuild(args, wave, nullptr);
        break;
    }
  }
}

// Prunes from the deepest level upwards. The descriptor passed in is not tested itself; that is
// left to the caller, as TextLoad does.
void cPyrelParticleParser::DescriptorRemoveDisabled(cParticleDescriptor* d) {
  for (cParticleDescriptor* child = d->mFirstChild; child;) {
    cParticleDescriptor* next = child->mNext;
    DescriptorRemoveDisabled(child);
    if (child->mFlags & PD_DISABLED_FLAG) d->DescriptorRemove(child);
    child = next;
  }
}
