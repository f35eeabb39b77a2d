// Minimal form of the physics memory, to be replaced when the physics layer
// lands: it only records that it was made.
#pragma once

class PhysicsMemory {
 public:
  static void Create() { sCreated = true; }
  static void Destroy() { sCreated = false; }
  static bool IsCreated() { return sCreated; }

 private:
  static bool sCreated;
};
