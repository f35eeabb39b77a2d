// Minimal form of the sky dome, to be replaced when the sky lands: an entity of
// the sky scene that draws nothing and keeps the cloud turn's time.
#pragma once

#include "engine/render/scene.h"

class SkyDome : public Ren::Entity {
 public:
  SkyDome() = default;
  void Update(int ms) { mElapsedMs += ms; }
  void Draw(Ren::SceneContext&) override {}
  long long mElapsedMs = 0;
};

extern SkyDome* gSkyDome;
// Makes gSkyDome (once).
void CreateSkyDome();
void DestroySkyDome();
