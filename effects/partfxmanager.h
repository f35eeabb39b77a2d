// The game's single entry to the effects library: every effect named in
// partfx.csv loaded once, up to 128 live effects created by name and known by
// GUID, advanced each frame, destroyed at once or after a delay, and drawn per
// viewport as layer 4 of the 3D scene.
#pragma once

#include <cstdint>

#include "effects/partfx.h"
#include "engine/render/scene.h"
#include "foundation/base/guidmanager.h"

class PyrelAllocator;
class ParticleRenderVorngl;

class PartFxManager : public Ren::Entity {
 public:
  static constexpr int kMaxPartFx = 128;
  static constexpr int kMaxPartFxDefs = 256;

  PartFxManager();
  ~PartFxManager() override;
  PartFxManager(const PartFxManager&) = delete;
  PartFxManager& operator=(const PartFxManager&) = delete;

  void Initialize();
  void UnInitialize();
  void LoadAllPartFxCSV();
  void UnloadAllPartFx();
  void ReloadAllPartFx();

  // GUID_BAD for an unknown name or index, or with every slot in use.
  GUID CreatePartFx(const char* name, const hmVector3& pos);
  GUID CreatePartFx(const char* name, const hmVector3& pos, const hmVector3& dir);
  GUID CreatePartFx(int index, const hmVector3& pos);
  GUID CreatePartFx(int index, const hmVector3& pos, const hmVector3& dir);
  void DestroyPartFx(GUID id, int delayMs);
  void DisableAndDestroyPartFx(GUID id, int delayMs);
  void DisableAndDestroyPartFx(GUID id, int emitMs, int delayMs);
  PartFx* GetPartFx(GUID id);
  PartFx* FindPartFx(GUID id) { return GetPartFx(id); }
  PartFxDef* GetPartFxDef(const char* name);
  int GetPartFxDefIndex(const char* name);

  void Update(int ms);
  void Draw(Ren::SceneContext& ctx) override;
  // The viewport-mask choice and the library's render pass without a scene.
  void DrawViewport(int viewport, const VornGL::ViewPort* vp);

  int GetDefCount() const { return mDefCount; }
  int GetHighWater() const { return mHighWater; }
  uint32_t GetClock() const { return mClock; }
  bool IsInitialised() const { return mInitialised; }
  ParticleRenderVorngl* GetRenderer() const { return mpRenderer; }
  int InUseCount() const { return kMaxPartFx - 1 - mFreeTop; }

 private:
  GUID Create(PartFxDef* def, const hmVector3& pos, const hmVector3* dir);
  void FreeSlot(int slot);
  void DeleteAllocator();

  PartFx mPartFx[kMaxPartFx];
  PartFxDef mDefs[kMaxPartFxDefs];
  uint16_t mFreeSlots[kMaxPartFx] = {};
  int32_t mFreeTop = -1;
  int mDefCount = 0;
  int mHighWater = 0;
  GUIDManager mGuids;
  uint32_t mClock = 0;
  PyrelAllocator* mpAllocator = nullptr;
  ParticleRenderVorngl* mpRenderer = nullptr;
  bool mInitialised = false;
};

// Null until the boot flow's end creates it.
extern PartFxManager* gPartFxManager;
// Debug switches: skip drawing; reload every effect once.
extern bool gPartFxRenderDisable;
