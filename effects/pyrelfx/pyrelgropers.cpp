#include "effects/pyrelfx/pyrelgropers.h"

#include <cstring>
#include <new>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelalloc.h"

Vorn::Allocator::ITaggedAllocator* GROPERS::mpAllocator = nullptr;
cGroper* GROPERS::mpGropers = nullptr;

namespace {

template <typename T>
T* AllocArray(unsigned int n, const char* label) {
  if (!GROPERS::mpAllocator || n == 0) return nullptr;
  return static_cast<T*>(PyrelTaggedAlloc(GROPERS::mpAllocator, sizeof(T) * n, label));
}
template <typename T>
void FreeArray(T* p, unsigned int n) {
  if (p && GROPERS::mpAllocator) GROPERS::mpAllocator->Free(p, sizeof(T) * n);
}

// The one list-editing family of every record array: grow by one with the new
// record last, shrink by one leaving out the given record, swap with a
// neighbour. The records are plain and copied bytewise.
template <typename T, typename Count>
T* ArrayAdd(T*& array, Count& count, const char* label) {
  T* grown = AllocArray<T>(unsigned(count) + 1, label);
  if (!grown) return nullptr;
  if (count) std::memcpy(static_cast<void*>(grown), array, sizeof(T) * count);
  grown[count].Init();
  FreeArray(array, unsigned(count));
  array = grown;
  return &grown[count++];
}

int IndexOf(const void* array, const void* rec, unsigned size, unsigned count) {
  if (!array || !rec) return -1;
  const auto off = static_cast<const char*>(rec) - static_cast<const char*>(array);
  if (off < 0 || off % size != 0 || unsigned(off / size) >= count) return -1;
  return int(off / size);
}

template <typename T, typename Count, typename Last>
void ArrayRemove(T*& array, Count& count, T* rec, const char* label, Last last) {
  const int at = IndexOf(array, rec, sizeof(T), unsigned(count));
  if (at < 0) return;
  if (count >= 2) {
    T* shrunk = AllocArray<T>(unsigned(count) - 1, label);
    if (!shrunk) return;  // out of memory: the array stays as it was
    rec->DeInit();
    std::memcpy(static_cast<void*>(shrunk), array, sizeof(T) * at);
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

template <typename T, typename Count>
void ArrayMove(T* array, Count count, T* rec, int by) {
  const int at = IndexOf(array, rec, sizeof(T), unsigned(count));
  const int to = at + by;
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

void cGroperUV::Init() {
  mWaveForm = nullptr;
  mMatrix = cMatrix::Identity();
  mBaseU = mBaseV = 0;
  mSpeedU = mSpeedV = 1.0f;
  mQuantiseU = mQuantiseV = 0;
  mType = 0;
}

cParticleWaveForm* cGroperUV::WaveFormAdd() {
  WaveFormRemove();
  return mWaveForm = NewWaveForm();
}

void cGroperUV::WaveFormRemove() {
  FreeArray(mWaveForm, 1);
  mWaveForm = nullptr;
}

void cGroperPass::Init() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  mSettings = cGroperMaterialSettings();
  mDuration = 1.0f;
  mRGBA0 = mRGBA1 = cColour8(0x80808080u);
}

void cGroperPass::DeInit() {
  GroperPassStringsFree(this);
  for (unsigned i = 0; i < kWaveForms; ++i) WaveFormRemove(i);
  for (unsigned i = 0; i < mUVCount; ++i) mUVs[i].DeInit();
  FreeArray(mUVs, mUVCount);
  mUVs = nullptr;
  mUVCount = 0;
}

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
  if (mUVCount == 255) return nullptr;
  return ArrayAdd(mUVs, mUVCount, "groper transforms");
}
void cGroperPass::UVRemove(cGroperUV* uv) {
  ArrayRemove(mUVs, mUVCount, uv, "groper transforms", [](cGroperUV& u) { u.DeInit(); });
}
void cGroperPass::UVMoveUp(cGroperUV* uv) { ArrayMove(mUVs, mUVCount, uv, -1); }
void cGroperPass::UVMoveDown(cGroperUV* uv) { ArrayMove(mUVs, mUVCount, uv, +1); }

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

void GROPERS::GroperDestroy(cGroper* g) {
  if (!g) return;
  GroperDetach(g);
  GroperStringsFree(g);
  for (unsigned i = 0; i < g->mPassCount; ++i) g->mPasses[i].DeInit();
  FreeArray(g->mPasses, g->mPassCount);
  FreeArray(g, 1);
}
