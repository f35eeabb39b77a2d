// Minimal form of the light manager, to be replaced when the lights land: it
// exists and counts its updates, and lights nothing.
#pragma once

namespace Ren {

class LightManager {
 public:
  static LightManager* Create();
  static void Destroy();
  static LightManager* Get() { return sInstance; }
  void Update() { ++mUpdates; }
  int mUpdates = 0;

 private:
  static LightManager* sInstance;
};

}  // namespace Ren
