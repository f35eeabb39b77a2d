/*
 * Creates, edits and frees gropers, which are lists of passes, and the bind groups whose states
 * refer to gropers by name. Each record list is an array reallocated to its exact size, so a
 * pointer to a record goes stale when its list grows or shrinks. GroperAttach joins the two sides:
 * it loads the groper's textures, finds states with the same name hash and makes materials for the
 * group's sets. Without mpRenderer the records still work, but no textures or materials are made.
 */
#include "effects/pyrelfx/pyrelgropers.h"

#include <cstring>
#include <new>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelparts.h"
#include "effects/pyrelfx/pyreltext.h"

// Until this is set, records cannot be made, and while it is null FreeArray releases nothing, so
// it must stay set until the last record is gone.
Vorn::Allocator::ITaggedAllocator* GROPERS::mpAllocator = nullptr;
cGroperRenderer* GROPERS::mpRenderer = nullptr;
cGroper* GROPERS::mpGropers = nullptr;
cGroperBindGroup* GROPERS::mpBindGroups = nullptr;

namespace {

// Returns raw memory, so callers must run Init, memset or placement new before reading it. A count
// of 0 gives null, which looks the same as having no memory.
template <typename T>
T* AllocArray(unsigned int n, const char* label) {
  if (!GROPERS::mpAllocator || n == 0) return nullptr;
  return static_cast<T*>(PyrelTaggedAlloc(GROPERS::mpAllocator, sizeof(T) * n, label));
}
// The allocator is told the size, so n must be the count the array was made with. Counts may
// therefore change only after the free.
template <typename T>
void FreeArray(T* p, unsigned int n) {
  if (p && GROPERS::mpAllocator) GROPERS::mpAllocator->Free(p, sizeof(T) * n);
}

// The one list-editing family of every record array: grow by one with the new
// record last, shrink by one leaving out the given record, swap with a
// neighbour. The records are plain and copied bytewise.
template <typename T, typename Count>
T* ArrayAdd(T*& array, Count& count, const char* label) {
  // The old array stays whole until the new one exists, so a failure changes nothing.
  T* grown = AllocArray<T>(unsigned(count) + 1, label);
  if (!grown) return nullptr;
  if (count) std::memcpy(static_cast<void*>(grown), array, sizeof(T) * count);
  // Only the new record is initialised. The others move bytewise along with the pointers they own,
  // which is why the old array is freed without any DeInit.
  grown[count].Init();
  FreeArray(array, unsigned(count));
  array = grown;
  // With a count of 3, the new record is grown[3] and the count becomes 4.
  return &grown[count++];
}

// Gives the index of the record that rec points at, or -1. With 16-byte records and a count of 3,
// offset 32 gives 2, offset 40 fails the remainder test, and offset 48 gives 3, which is past the
// end.
int IndexOf(const void* array, const void* rec, unsigned size, unsigned count) {
  if (!array || !rec) return -1;
  const auto off = static_cast<const char*>(rec) - static_cast<const char*>(array);
  if (off < 0 || off % size != 0 || unsigned(off / size) >= count) return -1;
  return int(off / size);
}

// Takes out rec and closes the gap; last says how to clean up a record that was the only one.
// After a successful removal rec points into freed memory.
template <typename T, typename Count, typename Last>
void ArrayRemove(T*& array, Count& count, T* rec, const char* label, Last last) {
  const int at = IndexOf(array, rec, sizeof(T), unsigned(count));
  if (at < 0) return;
  if (count >= 2) {
    T* shrunk = AllocArray<T>(unsigned(count) - 1, label);
    if (!shrunk) return;  // out of memory: the array stays as it was
    // Comes after the allocation, so that a failure leaves the record usable.
    rec->DeInit();
    std::memcpy(static_cast<void*>(shrunk), array, sizeof(T) * at);
    // With a count of 4 and at = 1, one record is copied from before the gap and 4 - 1 - 1 = 2
    // from behind it.
    std::memcpy(static_cast<void*>(shrunk + at), array + at + 1, sizeof(T) * (count - at - 1));
    FreeArray(array, unsigned(count));
    array = shrunk;
  } else {
    last(*rec);
    FreeArray(array, unsigned(count));
    array = nullptr;
  }
  --count;
}

// Swaps contents and not addresses, so afterwards rec points at the neighbour's data. A move past
// either end does nothing.
template <typename T, typename Count>
void ArrayMove(T* array, Count count, T* rec, int by) {
  const int at = IndexOf(array, rec, sizeof(T), unsigned(count));
  const int to = at + by;
  // The test of at is needed by itself: a record that was not found gives -1, and with by = +1
  // that makes to 0, which would look valid.
  if (at < 0 || to < 0 || to >= int(count)) return;
  unsigned char tmp[sizeof(T)];
  std::memcpy(tmp, static_cast<void*>(&array[at]), sizeof(T));
  std::memcpy(static_cast<void*>(&array[at]), &array[to], sizeof(T));
  std::memcpy(static_cast<void*>(&array[to]), tmp, sizeof(T));
}

cParticleWaveForm* NewWaveForm() {
  cParticleWaveForm* w = AllocArray<cParticleWaveForm>(1, "groper waveform");
  if (w) new (w) cParticleWaveForm();
  return w;
}

}  // namespace

// Sets mWaveForm to null without freeing it, so this is for new records or ones that hold no wave
// form.
void cGroperUV::Init() {
  mWaveForm = nullptr;
  mMatrix = cMatrix::Identity();
  mBaseU = mBaseV = 0;
  mSpeedU = mSpeedV = 1.0f;
  mQuantiseU = mQuantiseV = 0;
  mType = 0;
}

// The old wave form goes first, so when memory is short the transform ends up with none.
cParticleWaveForm* cGroperUV::WaveFormAdd() {
  WaveFormRemove();
  return mWaveForm = NewWaveForm();
}

void cGroperUV::WaveFormRemove() {
  FreeArray(mWaveForm, 1);
  mWaveForm = nullptr;
}

// Clearing the bytes gives null pointers and zero counts; the members whose defaults differ are
// set after that. Nothing is freed, so a pass in use needs DeInit first.
void cGroperPass::Init() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mSettings = cGroperMaterialSettings();
  mDuration = 1.0f;
  mRGBA0 = mRGBA1 = cColour8(0x80808080u);
}

// mUVCount is needed both to clear the transforms and to free their array, so it is zeroed last.
void cGroperPass::DeInit() {
  GroperPassStringsFree(this);
  for (unsigned i = 0; i < kWaveForms; ++i) WaveFormRemove(i);
  for (unsigned i = 0; i < mUVCount; ++i) mUVs[i].DeInit();
  FreeArray(mUVs, mUVCount);
  mUVs = nullptr;
  mUVCount = 0;
}

// Splits the two packed colours into floats, lowest byte first, as a start and a range. A byte
// that goes from 0x40 to 0xC0 gives base 64 and range 128. It has to run again after either colour
// changes.
void cGroperPass::Build() {
  for (int i = 0; i < 4; ++i) {
    const float a = float(mRGBA0.rgba >> (8 * i) & 0xFFu), b = float(mRGBA1.rgba >> (8 * i) & 0xFFu);
    mBaseColour[i] = a;
    mColourRange[i] = b - a;
  }
}

cGroperUV* cGroperPass::UVsAlloc(unsigned int count) {
  for (unsigned i = 0; i < mUVCount; ++i) mUVs[i].DeInit();
  FreeArray(mUVs, mUVCount);
  // Zeroed before the allocation, so a failure leaves the pass with a null array and a matching
  // count.
  mUVCount = 0;
  // The count is a byte.
  if (count > 255) count = 255;
  mUVs = AllocArray<cGroperUV>(count, "groper transforms");
  if (!mUVs) return nullptr;
  for (unsigned i = 0; i < count; ++i) mUVs[i].Init();
  mUVCount = uint8_t(count);
  return mUVs;
}

cParticleWaveForm* cGroperPass::WaveFormAdd(unsigned int slot) {
  if (slot >= kWaveForms) return nullptr;
  WaveFormRemove(slot);
  return mWaveForms[slot] = NewWaveForm();
}

void cGroperPass::WaveFormRemove(unsigned int slot) {
  if (slot >= kWaveForms) return;
  FreeArray(mWaveForms[slot], 1);
  mWaveForms[slot] = nullptr;
}

cGroperUV* cGroperPass::UVAdd() {
  // One more would wrap the byte count round to 0.
  if (mUVCount == 255) return nullptr;
  return ArrayAdd(mUVs, mUVCount, "groper transforms");
}
void cGroperPass::UVRemove(cGroperUV* uv) {
  ArrayRemove(mUVs, mUVCount, uv, "groper transforms", [](cGroperUV& u) { u.DeInit(); });
}
void cGroperPass::UVMoveUp(cGroperUV* uv) { ArrayMove(mUVs, mUVCount, uv, -1); }
void cGroperPass::UVMoveDown(cGroperUV* uv) { ArrayMove(mUVs, mUVCount, uv, +1); }

// Adds up the counts as stored, even where one is above the slots a pass holds;
// GroperMaterialsLoad sizes its array by this sum.
unsigned int cGroper::GetTextureCount() const {
  unsigned n = 0;
  for (unsigned i = 0; i < mPassCount; ++i) n += mPasses[i].mTextureCount;
  return n;
}

cGroperPass* cGroper::PassAdd() { return ArrayAdd(mPasses, mPassCount, "groper passes"); }
void cGroper::PassRemove(cGroperPass* pass) {
  // The last pass is cleared for use again, not just let go.
  ArrayRemove(mPasses, mPassCount, pass, "groper passes", [](cGroperPass& p) {
    p.DeInit();
    p.Init();
  });
}
void cGroper::PassMoveUp(cGroperPass* pass) { ArrayMove(mPasses, mPassCount, pass, -1); }
void cGroper::PassMoveDown(cGroperPass* pass) { ArrayMove(mPasses, mPassCount, pass, +1); }

// Makes all or nothing: if the passes cannot be allocated, the groper is freed too. The result is
// on no list until GroperAttach.
cGroper* GROPERS::GroperCreate(unsigned int passCount) {
  cGroper* g = AllocArray<cGroper>(1, "groper");
  if (!g) return nullptr;
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  if (passCount) {
    g->mPasses = AllocArray<cGroperPass>(passCount, "groper passes");
    if (!g->mPasses) {
      FreeArray(g, 1);
      return nullptr;
    }
    for (unsigned i = 0; i < passCount; ++i) g->mPasses[i].Init();
    g->mPassCount = passCount;
  }
  return g;
}

// Detaching comes first, while the groper is still whole. The passes then release what they own
// before their array is freed.
void GROPERS::GroperDestroy(cGroper* g) {
  if (!g) return;
  GroperDetach(g);
  GroperStringsFree(g);
  for (unsigned i = 0; i < g->mPassCount; ++i) g->mPasses[i].DeInit();
  FreeArray(g->mPasses, g->mPassCount);
  FreeArray(g, 1);
}

// ---- Bind groups, bindings and states ------------------------------------------

namespace {

// Null gives null, so a caller has to look at text as well to recognise a failed copy.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(PyrelSmallAlloc::Alloc(unsigned(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The set must already be off its group's list. Each material list is freed by its stored count,
// so the tables go only after the lists.
void MaterialSetFree(cGroperMaterialSet* set) {
  for (uint32_t b = 0; b < set->mBindingCount; ++b) FreeArray(set->mMaterials[b], set->mMaterialCounts[b]);
  FreeArray(set->mMaterials, set->mBindingCount);
  FreeArray(set->mMaterialCounts, set->mBindingCount);
  PyrelSmallAlloc::DeAlloc(set->mName);
  FreeArray(set, 1);
}

// The materials of one binding of a set, replacing any made before; the
// per-binding tables grow to the group's present binding count.
void MaterialSetStore(cGroperMaterialSet* set, uint32_t binding, uint32_t bindingCount, uint32_t* materials,
                      uint32_t count) {
  // The function takes over materials, which is either stored or freed. Both tables grow together
  // to bindingCount, which must be above binding: a set with 1 entry in a group of 3 keeps entry 0
  // and gets 1 and 2 empty.
  if (binding >= set->mBindingCount) {
    auto* lists = AllocArray<uint32_t*>(bindingCount, "groper material lists");
    auto* counts = AllocArray<uint32_t>(bindingCount, "groper material counts");
    if (!lists || !counts) {
      FreeArray(lists, bindingCount);
      FreeArray(counts, bindingCount);
      FreeArray(materials, count);
      return;
    }
    for (uint32_t b = 0; b < bindingCount; ++b) {
      lists[b] = b < set->mBindingCount ? set->mMaterials[b] : nullptr;
      counts[b] = b < set->mBindingCount ? set->mMaterialCounts[b] : 0;
    }
    FreeArray(set->mMaterials, set->mBindingCount);
    FreeArray(set->mMaterialCounts, set->mBindingCount);
    set->mMaterials = lists;
    set->mMaterialCounts = counts;
    set->mBindingCount = bindingCount;
  }
  // The old list is freed with its old count before either is overwritten.
  FreeArray(set->mMaterials[binding], set->mMaterialCounts[binding]);
  set->mMaterials[binding] = materials;
  // A null list is stored with count 0, so pointer and count stay in step.
  set->mMaterialCounts[binding] = materials ? count : 0;
}

}  // namespace

void cGroperState::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// The groper is only referred to, so the pointer is dropped and nothing is destroyed.
void cGroperState::DeInit() {
  GroperStateStringsFree(this);
  mGroper = nullptr;
  mNameHash = 0;
}

bool cGroperState::SetGroperName(const char* name) {
  // Copied before the old name is freed, so a failure keeps the old name, and name may even point
  // at the state's present one.
  char* copy = CopyText(name);
  if (name && !copy) return false;
  PyrelSmallAlloc::DeAlloc(mGroperName);
  mGroperName = copy;
  mNameHash = copy ? ELFHASH::BuildHash(copy) : 0;
  // The groper found before belonged to the old name. With null here the next matching
  // GroperAttach can fill the state again.
  mGroper = nullptr;
  return true;
}

void cGroperBinding::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// The states are cleared one by one before their array goes, because freeing the array alone would
// lose the names they own.
void cGroperBinding::DeInit() {
  GroperBindingStringsFree(this);
  for (uint32_t i = 0; i < mStateCount; ++i) mStates[i].DeInit();
  FreeArray(mStates, mStateCount);
  mStates = nullptr;
  mStateCount = 0;
}

cGroperState* cGroperBinding::StateAdd() { return ArrayAdd(mStates, mStateCount, "groper states"); }
void cGroperBinding::StateRemove(cGroperState* state) {
  ArrayRemove(mStates, mStateCount, state, "groper states", [](cGroperState& st) { st.DeInit(); });
}
void cGroperBinding::StateMoveUp(cGroperState* state) { ArrayMove(mStates, mStateCount, state, -1); }
void cGroperBinding::StateMoveDown(cGroperState* state) { ArrayMove(mStates, mStateCount, state, +1); }

void cGroperBindGroup::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void cGroperBindGroup::DeInit() {
  GroperBindGroupStringsFree(this);
  for (uint32_t i = 0; i < mBindingCount; ++i) mBindings[i].DeInit();
  FreeArray(mBindings, mBindingCount);
  mBindings = nullptr;
  mBindingCount = 0;
  while (cGroperMaterialSet* set = mMaterialSets) {
    // The head moves on first, because mNext is freed along with the set.
    mMaterialSets = set->mNext;
    MaterialSetFree(set);
  }
}

cGroperBinding* cGroperBindGroup::BindAdd() { return ArrayAdd(mBindings, mBindingCount, "groper bindings"); }
void cGroperBindGroup::BindRemove(cGroperBinding* binding) {
  // Taken now because ArrayRemove frees the array that binding points into, while the material
  // sets below still need the position.
  const int at = IndexOf(mBindings, binding, sizeof(cGroperBinding), mBindingCount);
  if (at < 0) return;
  const uint32_t before = mBindingCount;
  ArrayRemove(mBindings, mBindingCount, binding, "groper bindings", [](cGroperBinding& b) { b.DeInit(); });
  if (mBindingCount == before) return;  // out of memory: nothing moved
  // The material lists follow their bindings.
  for (cGroperMaterialSet* set = mMaterialSets; set; set = set->mNext) {
    // A set's tables grow only when materials are stored, so they may be shorter than the list of
    // bindings.
    if (uint32_t(at) >= set->mBindingCount) continue;
    FreeArray(set->mMaterials[at], set->mMaterialCounts[at]);
    // With three entries and at = 1, list 1 has been freed, list 2 moves down to 1, and slot 2 is
    // cleared below.
    for (uint32_t b = uint32_t(at); b + 1 < set->mBindingCount; ++b) {
      set->mMaterials[b] = set->mMaterials[b + 1];
      set->mMaterialCounts[b] = set->mMaterialCounts[b + 1];
    }
    // Without this the last list would be held by two slots, or a freed one by the last slot, and
    // be freed twice. mBindingCount stays as it is because it is the size of the tables.
    set->mMaterials[set->mBindingCount - 1] = nullptr;
    set->mMaterialCounts[set->mBindingCount - 1] = 0;
  }
}
void cGroperBindGroup::BindMoveUp(cGroperBinding* binding) { ArrayMove(mBindings, mBindingCount, binding, -1); }
void cGroperBindGroup::BindMoveDown(cGroperBinding* binding) { ArrayMove(mBindings, mBindingCount, binding, +1); }

cGroperMaterialSet* cGroperBindGroup::MaterialSetAdd(const char* name, int word0, uint32_t word1, uint32_t word2,
                                                      float value) {
  cGroperMaterialSet* set = AllocArray<cGroperMaterialSet>(1, "groper material set");
  if (!set) return nullptr;
  // The tables start out null with mBindingCount 0, so the first MaterialSetStore makes them.
  std::memset(static_cast<void*>(set), 0, sizeof *set);
  set->mName = CopyText(name);
  if (name && !set->mName) {
    FreeArray(set, 1);
    return nullptr;
  }
  set->mWord0 = word0;
  set->mWord1 = word1;
  set->mWord2 = word2;
  set->mValue = value;
  set->mNext = mMaterialSets;
  mMaterialSets = set;
  return set;
}

// GroperAttach looks only at groups on this list, so a group has to exist before a groper is
// attached for its states to be filled then.
cGroperBindGroup* GROPERS::BindGroupCreate() {
  cGroperBindGroup* b = AllocArray<cGroperBindGroup>(1, "groper bind group");
  if (!b) return nullptr;
  b->Init();
  b->mNext = mpBindGroups;
  mpBindGroups = b;
  return b;
}

void GROPERS::BindGroupDestroy(cGroperBindGroup* b) {
  if (!b) return;
  PyrelListUnlink(&mpBindGroups, b);
  b->DeInit();
  FreeArray(b, 1);
}

// ---- Attaching, textures and materials -----------------------------------------

void GROPERS::GroperAttach(cGroper* g) {
  // The name, hash and passes must be filled in by now. g must not be on the list yet, because its
  // mNext is overwritten.
  if (!g) return;
  g->mNext = mpGropers;
  mpGropers = g;
  // Has to come before the materials, which read the texture pointers set here.
  GroperTexturesLoad(g);
  for (cGroperBindGroup* group = mpBindGroups; group; group = group->mNext) {
    void* base = group->mBaseTexture && mpRenderer && g->mPassCount
                     ? mpRenderer->TextureRegister(group->mBaseTexture, g->mPasses[0].mSettings)
                     : nullptr;
    for (uint32_t b = 0; b < group->mBindingCount; ++b) {
      cGroperBinding& binding = group->mBindings[b];
      for (uint32_t s = 0; s < binding.mStateCount; ++s) {
        cGroperState& state = binding.mStates[s];
        // A state that has a groper keeps it. The test of mName stops an unnamed groper with hash
        // 0 from matching a state without a name, whose hash is 0 too.
        if (state.mGroper || state.mNameHash != g->mNameHash || !g->mName) continue;
        state.mGroper = g;
        for (cGroperMaterialSet* set = group->mMaterialSets; set; set = set->mNext) {
          uint32_t* made =
              GroperMaterialsLoad(g, set->mName, set->mWord0, set->mWord1, set->mWord2, set->mValue, base);
          // The set later frees the list by this count, so it must equal the one used in
          // GroperMaterialsLoad; both take it from GetTextureCount.
          MaterialSetStore(set, b, group->mBindingCount, made, g->GetTextureCount());
        }
      }
    }
  }
}

void GROPERS::GroperTexturesLoad(cGroper* g) {
  if (!g) return;
  for (uint32_t p = 0; p < g->mPassCount; ++p) {
    cGroperPass& pass = g->mPasses[p];
    // The stored count may be above kTextures, so it is cut down before it is used to index the
    // slots.
    const unsigned slots = pass.mTextureCount < cGroperPass::kTextures ? pass.mTextureCount : cGroperPass::kTextures;
    for (unsigned t = 0; t < slots; ++t) {
      // A base slot takes the bind group's base texture when materials are made.
      if (pass.mBaseTextureFlags & (1u << t)) {
        pass.mTextures[t] = nullptr;
        continue;
      }
      pass.mTextures[t] = mpRenderer && pass.mTextureNames[t]
                              ? mpRenderer->TextureRegister(pass.mTextureNames[t], pass.mSettings)
                              : nullptr;
    }
  }
}

uint32_t* GROPERS::GroperMaterialsLoad(cGroper* g, const char* name, int word0, uint32_t word1, uint32_t word2,
                                       float value, void* baseTexture) {
  if (!g || !mpRenderer) return nullptr;
  // One word for each texture, pass after pass: passes with 2 and 3 textures give 5 words, and the
  // second pass starts at word 2. The caller owns the array, which is null when there are no
  // textures.
  const unsigned count = g->GetTextureCount();
  uint32_t* words = AllocArray<uint32_t>(count, "groper materials");
  if (!words) return nullptr;
  unsigned at = 0;
  for (uint32_t p = 0; p < g->mPassCount; ++p) {
    cGroperPass& pass = g->mPasses[p];
    for (unsigned t = 0; t < pass.mTextureCount && at < count; ++t, ++at) {
      // The memory is raw, so the word is cleared before MaterialCreate is given it.
      words[at] = 0;
      // Slots past the eight a pass holds have no texture of their own.
      void* texture = t >= cGroperPass::kTextures                ? nullptr
                      : (pass.mBaseTextureFlags & (1u << t)) != 0 ? baseTexture
                                                                 : pass.mTextures[t];
      mpRenderer->MaterialCreate(texture, pass.mSettings, name, word0, word1, word2, words[at], value);
    }
  }
  return words;
}
