#include "engine/render/skydome.h"

SkyDome* gSkyDome = nullptr;

void CreateSkyDome() {
  if (gSkyDome == nullptr) gSkyDome = new SkyDome();
}

void DestroySkyDome() {
  delete gSkyDome;
  gSkyDome = nullptr;
}
