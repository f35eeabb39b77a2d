// Minimal form of the physics manager, to be replaced when the physics layer
// lands: no physics world exists yet.
#pragma once

class PhysicsManager {
 public:
  static void Create() { sCreated = true; }
  static void Destroy() { sCreated = false; }
  static bool IsCreated() { return sCreated; }

 private:
  static bool sCreated;
};
