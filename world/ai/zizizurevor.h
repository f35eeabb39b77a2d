// Minimal form of the AI system, to be replaced when the AI framework lands:
// the singleton exists and keeps the time it was given.
#pragma once

class ZizizurEvor {
 public:
  static ZizizurEvor* Create();
  static void Destroy();
  static ZizizurEvor* Get() { return sInstance; }
  void Update(int ms) { mElapsedMs += ms; }
  long long mElapsedMs = 0;

 private:
  static ZizizurEvor* sInstance;
};
