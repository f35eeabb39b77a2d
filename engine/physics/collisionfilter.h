// The collision filter over the game's 32 collision layers: a symmetric table
// of which layer pairs collide. A body's filter information is its layer alone.
#pragma once

#include <cstdint>

class CollisionFilter {
 public:
  static constexpr int kLayers = 32;
  static constexpr uint32_t kLayers1To31 = 0xFFFFFFFEu;

  // Every layer in `a` against every layer in `b`, both ways.
  void EnableCollisionsUsingBitfield(uint32_t a, uint32_t b);
  void DisableCollisionsUsingBitfield(uint32_t a, uint32_t b);
  void EnableCollisionsBetween(int a, int b);
  void DisableCollisionsBetween(int a, int b);
  bool IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const {
    return (mMask[infoA & 31] >> (infoB & 31) & 1u) != 0;
  }
  // The layers b for which IsCollisionEnabled(info, b), and those a for
  // which IsCollisionEnabled(a, info), one bit each.
  uint32_t LayersEnabledFrom(uint32_t info) const { return mMask[info & 31]; }
  uint32_t LayersEnabledTo(uint32_t info) const {
    uint32_t layers = 0;
    for (int a = 0; a < kLayers; ++a) layers |= (mMask[a] >> (info & 31) & 1u) << a;
    return layers;
  }
  // The game's layer matrix, built in its fixed order.
  void CreateCollisionFilter();

 private:
  uint32_t mMask[kLayers] = {};
};
