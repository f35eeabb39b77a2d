// Minimal form of the world light manager, to be replaced when the lights land: it
// exists and counts its updates, and lights nothing.
#pragma once

namespace Ren {

class WorldLightManager {
 public:
  static WorldLightManager* Create();
  static void Destroy();
  static WorldLightManager* Get() { return sInstance; }
  void Update() { ++mUpdates; }
  int mUpdates = 0;

 private:
  static WorldLightManager* sInstance;
};

}  // namespace Ren
