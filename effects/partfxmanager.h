// Minimal form of the particle-effect manager, to be replaced when the effects
// subsystem lands: a scene entity that holds no effects and draws nothing.
#pragma once

#include "engine/render/scene.h"

class PartFxManager : public Ren::Entity {
 public:
  PartFxManager() = default;
  ~PartFxManager() override = default;

  void Initialize() { mInitialised = true; }
  void UnInitialize() { mInitialised = false; }
  void Update(int ms) { mUpdatedMs += ms; }
  void ReloadAllPartFx() { ++mReloads; }
  void Draw(Ren::SceneContext&) override {}

  bool mInitialised = false;
  long long mUpdatedMs = 0;
  int mReloads = 0;
};

// Null until the boot flow's end creates it.
extern PartFxManager* gPartFxManager;
