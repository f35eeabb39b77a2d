/*
 * Keeps a tree of chunks beside the objects of an effect, each chunk pairing a type number with a
 * pointer to the object it stands for. Root chunks are chained in gTrees, and the order of a
 * chunk's children is the order they were added until they are moved. ChunkAdd, ChunkRemove and
 * ChunkSetPropertyValue change the objects between EffectStop and EffectStart, which climb the
 * tree to find the effect definition. Properties are reached by name through the token table of
 * the chunk's type, which gives a member's offset and kind.
 */
#include "effects/pyrelfx/pyrelchunk.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

// Indexed by ePyrelChunkType, and TypeOf returns the index of the match, so the order here must
// follow the enum.
const char* const gPyrelChunkTypeStrings[PYREL_CHUNKTYPE_COUNT] = {
    "unknown", "PYREL_EFFECT", "PYREL_GEOM", "PYREL_FORCES", "PYREL_PARTICLES", "PYREL_POSTPRO", "PYREL_LIGHTS",
    "PYREL_TRAILS", "DESCRIPTOR", "BEHAVIOUR", "MATERIAL", "WAVEFORM_ALPHA", "WAVEFORM_RGB", "WAVEFORM_X",
    "WAVEFORM_Y", "WAVEFORM_Z", "POSTPRO_BEHAVIOUR", "POSTPRO_DESCRIPTOR", "LIGHT_BEHAVIOUR", "LIGHT_DESCRIPTOR",
    "GROPER", "GROPER_PASS", "GROPER_UV", "GROPER_BINDGROUP", "GROPER_BINDING", "GROPER_STATE",
    "GROPER_WAVEFORM_ALPHA", "GROPER_WAVEFORM_ALPHATEST", "GROPER_WAVEFORM_MIPMAPBIAS", "GROPER_WAVEFORM_RGB",
    "GROPER_WAVEFORM_UV", "GEOM_DESCRIPTOR", "GEOM_BEHAVIOUR"};

namespace {
// The five wave types are consecutive, so type minus kWaveFirst is the slot in mWaveForm:
// WAVEFORM_X is 13 and gives 2.
constexpr uint32_t kWaveFirst = PYREL_CHUNKTYPE_WAVEFORM_ALPHA, kWaveLast = PYREL_CHUNKTYPE_WAVEFORM_ALPHA + 4;

cPyrelChunk* gTrees = nullptr;  // root chunks, chained through mNext

bool IsWave(uint32_t type) { return type >= kWaveFirst && type <= kWaveLast; }

// A null table means the type has no editable properties, which holds for the effect and particles
// chunks as well as for types that are never built.
const cPyrelTokenTable* TableOf(uint32_t type) {
  if (type == PYREL_CHUNKTYPE_DESCRIPTOR) return &PyrelParticleDescriptorTokens();
  if (type == PYREL_CHUNKTYPE_BEHAVIOUR) return &PyrelParticleBehaviourTokens();
  if (type == PYREL_CHUNKTYPE_MATERIAL) return &PyrelParticleMaterialTokens();
  if (IsWave(type)) return &PyrelParticleWaveTokens();
  return nullptr;
}

// Appends the chunk after its last sibling, or after the last root when there is no parent.
cPyrelChunk* NewChunk(uint32_t type, void* object, cPyrelChunk* parent) {
  void* mem = ParticleObjectAlloc(sizeof(cPyrelChunk), "Pyrel::Chunk::");
  if (!mem) return nullptr;
  auto* c = new (mem) cPyrelChunk{type, object, parent, nullptr, nullptr};
  cPyrelChunk** tail = parent ? &parent->mFirstChild : &gTrees;
  while (*tail) tail = &(*tail)->mNext;
  *tail = c;
  return c;
}

// Returns the pointer that points at c, be it the list head or a sibling's mNext, so that the
// caller can unlink c with one assignment. Null means c is not in the list it should be in.
cPyrelChunk** LinkOf(cPyrelChunk* c) {
  cPyrelChunk** link = c->mParent ? &c->mParent->mFirstChild : &gTrees;
  while (*link && *link != c) link = &(*link)->mNext;
  return *link ? link : nullptr;
}

// Frees the chunks below and including c, without touching their objects.
void ChunkGroupDeAlloc(cPyrelChunk* c) {
  while (c->mFirstChild) {
    cPyrelChunk* child = c->mFirstChild;
    // The child is taken off the list before it is freed, so the loop never reads mNext from freed
    // memory. The chunk c itself must already be unlinked by the caller.
    c->mFirstChild = child->mNext;
    ChunkGroupDeAlloc(child);
  }
  ParticleObjectFree(c);
}

// The cast is unchecked: call it just for chunks whose type is DESCRIPTOR.
cParticleDescriptor* Descriptor(cPyrelChunk* c) { return static_cast<cParticleDescriptor*>(c->mObject); }
}  // namespace

// Ignores case. Null and unlisted names give UNKNOWN, which ChunkAdd then refuses.
uint32_t cPyrelChunkManager::TypeOf(const char* typeName) {
  if (!typeName) return PYREL_CHUNKTYPE_UNKNOWN;
  for (uint32_t i = 1; i < PYREL_CHUNKTYPE_COUNT; ++i)
    if (strcasecmp(gPyrelChunkTypeStrings[i], typeName) == 0) return i;
  return PYREL_CHUNKTYPE_UNKNOWN;
}

// The search begins with the chunk itself, so an effect chunk finds itself.
cPyrelChunk* cPyrelChunkManager::ChunkFindUp(cPyrelChunk* chunk, uint32_t type) {
  for (; chunk; chunk = chunk->mParent)
    if (chunk->mType == type) return chunk;
  return nullptr;
}

// Does nothing for a chunk with no effect above it. Each stop in this code is paired with an
// EffectStart once the change is done.
void cPyrelChunkManager::EffectStop(cPyrelChunk* chunk) {
  if (cPyrelChunk* effect = ChunkFindUp(chunk, PYREL_CHUNKTYPE_EFFECT))
    cPyrelEffectManager::mSingleton.EffectDefinitionStop(static_cast<cPyrelEffectDefinition*>(effect->mObject));
}

void cPyrelChunkManager::EffectStart(cPyrelChunk* chunk) {
  if (cPyrelChunk* effect = ChunkFindUp(chunk, PYREL_CHUNKTYPE_EFFECT))
    cPyrelEffectManager::mSingleton.EffectDefinitionStart(static_cast<cPyrelEffectDefinition*>(effect->mObject));
}

cPyrelChunk* cPyrelChunkManager::ChunkAdd(cPyrelChunk* parent, const char* typeName, const char* name) {
  const uint32_t type = TypeOf(typeName);
  if (!parent) {
    // Only an effect can be a root, because every other kind needs a parent object to own it.
    if (type != PYREL_CHUNKTYPE_EFFECT) return nullptr;
    cPyrelEffectDefinition* def = cPyrelEffectManager::mSingleton.EffectDefinitionCreate(name);
    if (!def) return nullptr;
    cPyrelChunk* c = NewChunk(type, def, nullptr);
    // Without its chunk the new definition could not be reached through the tree, so it is
    // destroyed again.
    if (!c) cPyrelEffectManager::mSingleton.EffectDefinitionDestroy(def);
    return c;
  }
  void* object = nullptr;
  // The effect is stopped before the parent's object gains a part, and it is restarted below even
  // when nothing was added.
  EffectStop(parent);
  switch (parent->mType) {
    case PYREL_CHUNKTYPE_EFFECT: {
      auto* def = static_cast<cPyrelEffectDefinition*>(parent->mObject);
      // An effect holds one particle effect, so a second PYREL_PARTICLES under the same parent
      // yields null.
      if (type == PYREL_CHUNKTYPE_PARTICLES && !def->mParticles) {
        def->mParticles = cPyrelParticleEffectManager::mSingleton.EffectCreate(name);
        object = def->mParticles;
      }
      break;
    }
    case PYREL_CHUNKTYPE_PARTICLES:
      if (type == PYREL_CHUNKTYPE_DESCRIPTOR) {
        object = static_cast<cPyrelParticleEffect*>(parent->mObject)->DescriptorAdd();
        if (object) {
          // A descriptor directly under the particles chunk is given its definition here, taken
          // from the effect chunk above.
          cPyrelChunk* effect = ChunkFindUp(parent, PYREL_CHUNKTYPE_EFFECT);
          static_cast<cParticleDescriptor*>(object)->mDefinition =
              effect ? static_cast<cPyrelEffectDefinition*>(effect->mObject) : nullptr;
        }
      }
      break;
    case PYREL_CHUNKTYPE_DESCRIPTOR:
      if (type == PYREL_CHUNKTYPE_DESCRIPTOR) object = Descriptor(parent)->DescriptorAdd();
      else if (type == PYREL_CHUNKTYPE_BEHAVIOUR) object = Descriptor(parent)->BehaviourAdd();
      else if (type == PYREL_CHUNKTYPE_MATERIAL && !Descriptor(parent)->mMaterial)
        object = Descriptor(parent)->MaterialAdd();
      break;
    case PYREL_CHUNKTYPE_BEHAVIOUR:
      if (IsWave(type)) {
        auto* b = static_cast<cParticleBehaviour*>(parent->mObject);
        // One wave for each slot: WAVEFORM_RGB is type 12 and fills slot 1, and adding it again
        // yields null.
        if (!b->mWaveForm[type - kWaveFirst]) object = b->WaveFormAdd(type - kWaveFirst);
      }
      break;
    default:
      break;  // geometry, light, post-processing and material passes are not built
  }
  // The object stays null when the type does not fit under the parent or its slot is taken, and
  // then no chunk is made.
  cPyrelChunk* c = object ? NewChunk(type, object, parent) : nullptr;
  EffectStart(parent);
  return c;
}

void cPyrelChunkManager::ChunkRemove(cPyrelChunk* chunk) {
  if (!chunk) return;
  // Looked up before anything is changed, so a chunk that is not in its parent's list is left
  // alone with the effect still running.
  cPyrelChunk** link = LinkOf(chunk);
  if (!link) return;
  // Has to come while the chunk and its effect still exist, since the effect is found by climbing
  // from here.
  EffectStop(chunk);
  *link = chunk->mNext;
  cPyrelChunk* parent = chunk->mParent;
  void* o = chunk->mObject;
  // The object is removed through its owner, which is the parent's object, or the effect manager
  // for a root.
  switch (chunk->mType) {
    case PYREL_CHUNKTYPE_EFFECT:
      cPyrelEffectManager::mSingleton.EffectDefinitionDestroy(static_cast<cPyrelEffectDefinition*>(o));
      break;
    case PYREL_CHUNKTYPE_PARTICLES: {
      auto* def = static_cast<cPyrelEffectDefinition*>(parent->mObject);
      cPyrelParticleEffectManager::mSingleton.EffectDestroy(def->mParticles);
      def->mParticles = nullptr;
      break;
    }
    case PYREL_CHUNKTYPE_DESCRIPTOR:
      // A descriptor hangs either on the particle effect or on another descriptor, and each keeps
      // its own list.
      if (parent->mType == PYREL_CHUNKTYPE_PARTICLES)
        static_cast<cPyrelParticleEffect*>(parent->mObject)->DescriptorRemove(Descriptor(chunk));
      else
        Descriptor(parent)->DescriptorRemove(Descriptor(chunk));
      break;
    case PYREL_CHUNKTYPE_BEHAVIOUR:
      Descriptor(parent)->BehaviourRemove(static_cast<cParticleBehaviour*>(o));
      break;
    case PYREL_CHUNKTYPE_MATERIAL:
      Descriptor(parent)->MaterialRemove(static_cast<cParticleMaterial*>(o));
      break;
    default:
      if (IsWave(chunk->mType)) static_cast<cParticleBehaviour*>(parent->mObject)->WaveFormRemove(chunk->mType - kWaveFirst);
      break;
  }
  chunk->mNext = nullptr;
  // Frees the chunks of the whole branch but no objects, which were the business of the calls
  // above.
  ChunkGroupDeAlloc(chunk);
  // The restart goes through the parent because the chunk is gone. A removed root has taken its
  // effect with it, so there is nothing to start.
  if (parent) EffectStart(parent);
}

namespace {
void MoveChunk(cPyrelChunk* chunk, bool down) {
  // Roots have no sibling order to change and stay where they are.
  if (!chunk || !chunk->mParent) return;
  cPyrelChunk* parent = chunk->mParent;
  PyrelListMove(parent->mFirstChild, chunk, &cPyrelChunk::mNext, !down);
  // For descriptors and behaviours the object moves in its owner's list as well. Materials and
  // waves sit in single slots, so just their chunks move.
  if (chunk->mType == PYREL_CHUNKTYPE_DESCRIPTOR) {
    if (parent->mType == PYREL_CHUNKTYPE_PARTICLES) {
      auto* pe = static_cast<cPyrelParticleEffect*>(parent->mObject);
      down ? pe->DescriptorMoveDown(Descriptor(chunk)) : pe->DescriptorMoveUp(Descriptor(chunk));
    } else {
      down ? Descriptor(parent)->DescriptorMoveDown(Descriptor(chunk))
           : Descriptor(parent)->DescriptorMoveUp(Descriptor(chunk));
    }
  } else if (chunk->mType == PYREL_CHUNKTYPE_BEHAVIOUR) {
    auto* b = static_cast<cParticleBehaviour*>(chunk->mObject);
    down ? Descriptor(parent)->BehaviourMoveDown(b) : Descriptor(parent)->BehaviourMoveUp(b);
  }
}
}  // namespace

void cPyrelChunkManager::ChunkInc(cPyrelChunk* chunk) { MoveChunk(chunk, true); }
void cPyrelChunkManager::ChunkDec(cPyrelChunk* chunk) { MoveChunk(chunk, false); }

const void* cPyrelChunkManager::ChunkGetPropertyValue(cPyrelChunk* chunk, const char* name) {
  if (!chunk || !chunk->mObject) return nullptr;
  const cPyrelTokenTable* table = TableOf(chunk->mType);
  const sPyrelMemberToken* t = table ? table->GetpToken(name) : nullptr;
  if (!t) return nullptr;
  const uint8_t* at = static_cast<const uint8_t*>(chunk->mObject) + t->offset;
  if (t->type == PYREL_MEMBER_FLAG) {
    // Shared by all flag reads: the next one overwrites it, so the caller must use or copy the
    // value first. Other kinds return a pointer straight into the object.
    static uint32_t flag;
    uint32_t word;
    std::memcpy(&word, at, 4);
    // For a flag, extra is the bit mask inside the word, and the result is reduced to 1 or 0
    // whichever bit it is.
    flag = (word & uint32_t(t->extra)) ? 1u : 0u;
    return &flag;
  }
  return at;
}

bool cPyrelChunkManager::ChunkSetPropertyValue(cPyrelChunk* chunk, const char* name, const void* value) {
  if (!chunk || !chunk->mObject || !value) return false;
  const cPyrelTokenTable* table = TableOf(chunk->mType);
  const sPyrelMemberToken* t = table ? table->GetpToken(name) : nullptr;
  if (!t) return false;
  // Stopped only after the checks, so a wrong name or a null value does not disturb the running
  // effect.
  EffectStop(chunk);
  uint8_t* at = static_cast<uint8_t*>(chunk->mObject) + t->offset;
  if (t->type == PYREL_MEMBER_STRING) {
    const char* text = static_cast<const char*>(value);
    const std::size_t n = std::strlen(text);
    // PyrelSmallAlloc gives at most 252 bytes, so the longest text is 251 characters and its
    // terminator. With a longer one there is no copy and the old text stays.
    auto* copy = static_cast<char*>(PyrelSmallAlloc::Alloc(unsigned(n + 1)));
    if (copy) {
      std::memcpy(copy, text, n + 1);
      char* old;
      std::memcpy(&old, at, sizeof old);
      // The old text is released only once the copy exists. It must be null or come from
      // PyrelSmallAlloc, as DeAlloc aborts on a foreign pointer.
      PyrelSmallAlloc::DeAlloc(old);
      std::memcpy(at, &copy, sizeof copy);
    }
  } else if (t->type == PYREL_MEMBER_FLAG) {
    uint32_t word, on;
    std::memcpy(&word, at, 4);
    std::memcpy(&on, value, 4);
    // Just the masked bits change, because several flags can share one word.
    word = on ? (word | uint32_t(t->extra)) : (word & ~uint32_t(t->extra));
    std::memcpy(at, &word, 4);
  } else if (t->type < PYREL_MEMBER_TYPE_COUNT && t->type != PYREL_MEMBER_CALLBACK) {
    // The size comes from the member's type, so value must point to at least that many bytes.
    // Callback members are never written.
    std::memcpy(at, value, gPyrelMemberTypeSizes[t->type]);
  }
  // Build runs while the effect is still stopped, so the restart sees the object rebuilt with the
  // new value.
  if (chunk->mType == PYREL_CHUNKTYPE_BEHAVIOUR) static_cast<cParticleBehaviour*>(chunk->mObject)->Build();
  if (chunk->mType == PYREL_CHUNKTYPE_MATERIAL) static_cast<cParticleMaterial*>(chunk->mObject)->Build();
  EffectStart(chunk);
  return true;
}

const sPyrelMemberToken* cPyrelChunkManager::PropertyGetFirst(const cPyrelChunk* chunk) {
  const cPyrelTokenTable* table = chunk ? TableOf(chunk->mType) : nullptr;
  return table ? table->First() : nullptr;
}

const sPyrelMemberToken* cPyrelChunkManager::PropertyGetFirst(const char* typeName) {
  const cPyrelTokenTable* table = TableOf(TypeOf(typeName));
  return table ? table->First() : nullptr;
}

// Waves, materials and a null chunk have no duration of their own and give 0.
float cPyrelChunkManager::ChunkGetDuration(const cPyrelChunk* chunk) {
  if (!chunk || !chunk->mObject) return 0.0f;
  switch (chunk->mType) {
    case PYREL_CHUNKTYPE_EFFECT: return static_cast<const cPyrelEffectDefinition*>(chunk->mObject)->GetDurationMax();
    case PYREL_CHUNKTYPE_PARTICLES: return static_cast<const cPyrelParticleEffect*>(chunk->mObject)->GetDurationMax();
    case PYREL_CHUNKTYPE_DESCRIPTOR: return static_cast<const cParticleDescriptor*>(chunk->mObject)->GetDurationMax();
    case PYREL_CHUNKTYPE_BEHAVIOUR: return static_cast<const cParticleBehaviour*>(chunk->mObject)->GetDurationMax();
    default: return 0.0f;
  }
}

void cPyrelChunkManager::AppDeInit() {
  // A tree owns the definition it was started over.
  while (gTrees) {
    cPyrelChunk* root = gTrees;
    gTrees = root->mNext;
    // Read before the chunks are freed, because the root holds the pointer to its definition.
    void* def = root->mObject;
    ChunkGroupDeAlloc(root);
    cPyrelEffectManager::mSingleton.EffectDefinitionDestroy(static_cast<cPyrelEffectDefinition*>(def));
  }
}
