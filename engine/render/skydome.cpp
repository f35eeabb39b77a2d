#include "engine/render/skydome.h"

#include "foundation/base/MemMgr.h"

SkyDome* gSkyDome = nullptr;

void CreateSkyDome() {
  if (gSkyDome == nullptr) gSkyDome = new ("SkyDome", MemMgr::REN_POOL, MemMgr::ALLOC_BOTTOM) SkyDome();
}

void DestroySkyDome() {
  delete gSkyDome;
  gSkyDome = nullptr;
}
