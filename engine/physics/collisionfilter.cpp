/*
 * Builds the table of colliding layer pairs by editing one 32-bit mask per layer. Each edit is
 * written into the masks of both sides, so the table stays symmetric whichever layer is asked
 * about first.
 */
#include "engine/physics/collisionfilter.h"

#include <initializer_list>

void CollisionFilter::EnableCollisionsUsingBitfield(uint32_t a, uint32_t b) {
  for (int i = 0; i < kLayers; ++i) {
    if (a >> i & 1u) mMask[i] |= b;
    if (b >> i & 1u) mMask[i] |= a;
  }
}

void CollisionFilter::DisableCollisionsUsingBitfield(uint32_t a, uint32_t b) {
  for (int i = 0; i < kLayers; ++i) {
    if (a >> i & 1u) mMask[i] &= ~b;
    if (b >> i & 1u) mMask[i] &= ~a;
  }
}

void CollisionFilter::EnableCollisionsBetween(int a, int b) {
  EnableCollisionsUsingBitfield(1u << (a & 31), 1u << (b & 31));
}

void CollisionFilter::DisableCollisionsBetween(int a, int b) {
  DisableCollisionsUsingBitfield(1u << (a & 31), 1u << (b & 31));
}

void CollisionFilter::CreateCollisionFilter() {
  for (uint32_t& m : mMask) m = 0;
  EnableCollisionsUsingBitfield(kLayers1To31, kLayers1To31);
  // Stripping these layers first makes the pairs below their whole list, even against themselves:
  // layer 8 ends up meeting only 8, and layer 4 only 1, 2, 5 and 19. Pairs added before the strip
  // would be lost.
  for (int layer : {16, 17, 18, 21, 4, 19, 5, 20, 15, 8, 22})
    DisableCollisionsUsingBitfield(1u << layer, kLayers1To31);
  static const int kPairs[][2] = {{16, 1}, {17, 2}, {18, 3}, {21, 6}, {4, 5}, {4, 1}, {4, 2},
                                  {19, 4}, {5, 4}, {5, 1}, {5, 2}, {20, 5}, {20, 1}, {20, 2},
                                  {15, 2}, {15, 1}, {8, 8}, {22, 2}, {22, 1}, {22, 22}};
  for (const auto& p : kPairs) EnableCollisionsBetween(p[0], p[1]);
  // The footie ball passes through characters.
  DisableCollisionsBetween(6, 3);
}
