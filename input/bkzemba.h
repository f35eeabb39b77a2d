// Minimal form of the gesture recogniser's start-up object, to be replaced when
// the recogniser lands: no gesture definitions are loaded yet.
#pragma once

class BKZemba {
 public:
  static void Create() { sCreated = true; }
  static void Destroy() { sCreated = false; }
  static bool IsCreated() { return sCreated; }
  // Does nothing, as in the finished recogniser.
  static void Update(int) {}

 private:
  static bool sCreated;
};
