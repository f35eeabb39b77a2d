// Minimal form of the UI player's integration layer: it keeps the time it was
// advanced by and drives no movie.
#pragma once

class Qip {
 public:
  static void Update(unsigned ms) { sElapsedMs += ms; }
  static long long sElapsedMs;
};
