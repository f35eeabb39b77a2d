// Minimal form of the UI player's integration layer, to be replaced when the
// front end lands: there is no UI player yet; the time it was advanced by is kept.
#pragma once

class Qip {
 public:
  static void Update(unsigned ms) { sElapsedMs += ms; }
  static long long sElapsedMs;
};
