// Minimal form of the spawn manager, to be replaced when the spawn regions
// land: it only counts the time the world gives it.
#pragma once

class SpawnManager {
 public:
  void Update(int ms) { mUpdatedMs += ms; }
  long long mUpdatedMs = 0;
};
