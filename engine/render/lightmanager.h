// The second light singleton: updated every frame with the world lights, with
// nothing of its own to change.
#pragma once

namespace Ren {

class LightManager {
 public:
  // From the default pool; null when there is no room. One at a time.
  static LightManager* Create();
  static void Destroy();
  static LightManager* Get() { return sInstance; }
  void Update() {}

 private:
  static LightManager* sInstance;
};

}  // namespace Ren
