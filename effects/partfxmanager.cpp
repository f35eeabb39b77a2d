/*
 * Loads the effect definitions, hands out slots for live effects and drives the library's update
 * and render passes. Initialize builds the allocator and renderer, starts the library on them and
 * reads the CSV; UnInitialize takes these down in the opposite order. Create pops a slot from a
 * stack of free ones and FreeSlot pushes it back, while the loops over live effects stop at
 * mHighWater. Update moves the one clock that every effect's times are measured on.
 */
#include "effects/partfxmanager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/base/csvparser.h"
#include "effects/particlerendervorngl.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"

PartFxManager* gPartFxManager = nullptr;
bool gPartFxRenderDisable = false;

PartFxManager::PartFxManager() = default;

PartFxManager::~PartFxManager() {
  // Normally UnInitialize ran first and these are gone.
  if (mpRenderer) {
    // Placement new on a MemMgr block means the destructor is run by hand and the block returned
    // to MemMgr; delete would hand it to the wrong heap.
    mpRenderer->~ParticleRenderVorngl();
    MemMgr::Free(mpRenderer);
  }
  DeleteAllocator();
}

void PartFxManager::DeleteAllocator() {
  if (!mpAllocator) return;
  Vorn::Allocator::ITaggedAllocator* a = mpAllocator;
  a->~ITaggedAllocator();
  MemMgr::Free(mpAllocator);
  mpAllocator = nullptr;
}

void PartFxManager::Initialize() {
  mDefCount = 0;
  mHighWater = 0;
  // Filled backwards so that the top entry, 127, holds slot 0 and fresh slots are handed out from
  // 0 upwards.
  for (int i = 0; i < kMaxPartFx; ++i) mFreeSlots[i] = uint16_t(kMaxPartFx - 1 - i);
  mFreeTop = kMaxPartFx - 1;
  mClock = 0;
  if (!mpAllocator) {
    void* block = MemMgr::Alloc(sizeof(PyrelAllocator), MemMgr::PYREL_POOL, MemMgr::ALLOC_BOTTOM, "Pyrel Allocator");
    if (block) mpAllocator = new (block) PyrelAllocator();
  }
  if (!mpRenderer) {
    void* block = MemMgr::Alloc(sizeof(ParticleRenderVorngl), MemMgr::PYREL_POOL, MemMgr::ALLOC_BOTTOM,
                                "Pyrel Particle Renderer");
    if (block) mpRenderer = new (block) ParticleRenderVorngl();
  }
  // The texture table is filled before any effect text is read, because TextureRegister finds a
  // material's image by searching it.
  if (mpRenderer) {
    mpRenderer->Initialize();
    mpRenderer->LoadAndRegisterAllTextures();
  }
  if (!cPyrelFX::Init(mpAllocator, mpRenderer, 256, 8192, 1024))
    PRINT_string("PartFxManager: the effects library could not start\n");
  LoadAllPartFxCSV();
  mInitialised = true;
}

void PartFxManager::UnInitialize() {
  // The library was started with the allocator and the renderer, so it stops before either is
  // destroyed.
  cPyrelFX::DeInit();
  if (mpRenderer) {
    mpRenderer->UnLoadAllTextures();
    mpRenderer->~ParticleRenderVorngl();
    MemMgr::Free(mpRenderer);
    mpRenderer = nullptr;
  }
  DeleteAllocator();
  mClock = 0;
  mInitialised = false;
}

void PartFxManager::LoadAllPartFxCSV() {
  int size = 0;
  char* csv = static_cast<char*>(FILE_loadsize("partfx.csv", &size, 0));
  if (!csv) {
    PRINT_string("PartFxManager: partfx.csv could not be loaded\n");
    return;
  }
  {
    // The inner scope ends the parser before MEM_free releases the buffer it was given.
    cCSVParser reader(csv, size);
    CString name;
    while (reader.NextRecord()) {
      if (mDefCount >= kMaxPartFxDefs) {
        PRINT_string("PartFxManager: partfx.csv names more than %d effects; the rest are left out\n",
                     kMaxPartFxDefs);
        break;
      }
      reader.GetStringField("NAME", name);
      PartFxDef& def = mDefs[mDefCount];
      // A longer name is cut to the 127 characters the table keeps.
      std::snprintf(def.mName, sizeof def.mName, "%s", name.c_str());
      def.mpEffectDef = nullptr;
      // The longest path fits these 160 bytes: 13 characters of folder, 127 of name, 4 of
      // extension and the terminator make 145.
      char path[PartFxDef::kNameSize + 32];
      std::snprintf(path, sizeof path, "data/effects/%s.lef", def.mName);
      int textSize = 0;
      void* text = bkIO::mInstance ? bkIO::mInstance->LoadFile(path, MemMgr::DEF_POOL, MemMgr::ALLOC_TOP,
                                                               &textSize, false)
                                   : nullptr;
      // A missing file reads as an empty text, which converts to an effect that draws nothing.
      if (text) {
        def.mpEffectDef = cPyrelFX::TextLoad(static_cast<const char*>(text), unsigned(textSize));
        MemMgr::Free(text);
      }
      if (!def.mpEffectDef) PRINT_string("PartFxManager: %s gives no effect\n", path);
      // An effect that failed to load keeps its row, so indexes still follow the order of the CSV
      // records.
      ++mDefCount;
    }
  }
  MEM_free(csv);
}

void PartFxManager::UnloadAllPartFx() {
  for (int i = 0; i < mDefCount; ++i)
    if (mDefs[i].mpEffectDef) {
      cPyrelFX::UnLoad(mDefs[i].mpEffectDef);
      mDefs[i].mpEffectDef = nullptr;
    }
  mDefCount = 0;
}

void PartFxManager::ReloadAllPartFx() {
  // Live effects run on the definitions about to be freed: they go first.
  for (int i = 0; i < mHighWater; ++i)
    if (mPartFx[i].mInUse) FreeSlot(i);
  UnloadAllPartFx();
  LoadAllPartFxCSV();
}

GUID PartFxManager::Create(PartFxDef* def, const hmVector3& pos, const hmVector3* dir) {
  if (!def || mFreeTop < 0) return GUID_BAD;
  const int slot = mFreeSlots[mFreeTop--];
  // The slot is already popped, so the first effect counts as 1 in use. Freed slots are reused
  // before fresh ones, so a fresh slot is taken only when the count reaches a new peak; every slot
  // handed out therefore lies below mHighWater.
  if (InUseCount() > mHighWater) mHighWater = InUseCount();
  const GUID id = mGuids.GetNewGuid(uint16_t(slot));
  if (dir)
    mPartFx[slot].Initialize(def, pos, *dir, id, mClock);
  else
    mPartFx[slot].Initialize(def, pos, id, mClock);
  return id;
}

GUID PartFxManager::CreatePartFx(const char* name, const hmVector3& pos) { return Create(GetPartFxDef(name), pos, nullptr); }
GUID PartFxManager::CreatePartFx(const char* name, const hmVector3& pos, const hmVector3& dir) {
  return Create(GetPartFxDef(name), pos, &dir);
}
GUID PartFxManager::CreatePartFx(int index, const hmVector3& pos) {
  return Create(index >= 0 && index < mDefCount ? &mDefs[index] : nullptr, pos, nullptr);
}
GUID PartFxManager::CreatePartFx(int index, const hmVector3& pos, const hmVector3& dir) {
  return Create(index >= 0 && index < mDefCount ? &mDefs[index] : nullptr, pos, &dir);
}

void PartFxManager::FreeSlot(int slot) {
  mPartFx[slot].UnInitialize();
  mPartFx[slot].mGuid = GUID_BAD;
  mFreeSlots[++mFreeTop] = uint16_t(slot);
}

void PartFxManager::DestroyPartFx(GUID id, int delayMs) {
  PartFx* fx = GetPartFx(id);
  if (!fx) return;
  if (delayMs != 0)
    fx->UnInitializeInMilliseconds(delayMs, false);
  else
    FreeSlot(id.GetSlot());
}

void PartFxManager::DisableAndDestroyPartFx(GUID id, int delayMs) {
  if (PartFx* fx = GetPartFx(id)) fx->UnInitializeInMilliseconds(delayMs, true);
}

// Both times count from the effect's last update. At clock 10000 with emitMs 500 and delayMs 2000,
// emission stops at the first update from 10500 on, the effect is marked at the first from 12000
// on, and the update after that frees it. The particles already out get the time between to fade.
void PartFxManager::DisableAndDestroyPartFx(GUID id, int emitMs, int delayMs) {
  PartFx* fx = GetPartFx(id);
  if (!fx) return;
  fx->EnableEmitters(true, emitMs);
  fx->UnInitializeInMilliseconds(delayMs, false);
}

// Slots are reused, so the whole GUID must match; an old handle whose slot now holds another
// effect gives null.
PartFx* PartFxManager::GetPartFx(GUID id) {
  const int slot = id.GetSlot();
  if (slot >= kMaxPartFx || !mPartFx[slot].mInUse || mPartFx[slot].mGuid != id) return nullptr;
  return &mPartFx[slot];
}

PartFxDef* PartFxManager::GetPartFxDef(const char* name) {
  const int i = GetPartFxDefIndex(name);
  return i < 0 ? nullptr : &mDefs[i];
}

int PartFxManager::GetPartFxDefIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < mDefCount; ++i)
    if (std::strcmp(mDefs[i].mName, name) == 0) return i;
  return -1;
}

// Each effect is stepped before the library, so a trigger closed at this clock value is already
// closed when the library advances to it. An effect marked in one call is freed in the next.
void PartFxManager::Update(int ms) {
  mClock += uint32_t(ms);
  for (int i = 0; i < mHighWater; ++i) {
    PartFx& fx = mPartFx[i];
    if (!fx.mInUse) continue;
    if (fx.mDestroyPending)
      FreeSlot(i);
    else
      fx.Update(int(mClock));
  }
  cPyrelFX::Update(cTime::FromMs(mClock), 0);
}

void PartFxManager::Draw(Ren::SceneContext& ctx) { DrawViewport(ctx.GetViewPortIndex(), ctx.GetViewPort()); }

void PartFxManager::DrawViewport(int viewport, const VornGL::ViewPort* vp) {
  if (gPartFxRenderDisable) return;
  // Effects this viewport must not show are moved to world 1 for the length of the pass, then all
  // go back to 0, so one viewport's choice does not carry over to the next viewport or update.
  for (int i = 0; i < mHighWater; ++i) {
    PartFx& fx = mPartFx[i];
    if (fx.mInUse) cPyrelFX::EffectSetWorldIndex(fx.mpInstance, fx.mEnabled && fx.IsEnabledInViewport(viewport) ? 0 : 1);
  }
  if (mpRenderer) mpRenderer->SetViewPort(vp);
  cPyrelFX::Render(cTime::FromMs(mClock), 0, 0, 63);
  if (mpRenderer) mpRenderer->SetViewPort(nullptr);
  for (int i = 0; i < mHighWater; ++i)
    if (mPartFx[i].mInUse) cPyrelFX::EffectSetWorldIndex(mPartFx[i].mpInstance, 0);
  gNumParticlesRendered = 0;
}
