// A point attached to a bone of a playing skeleton, with an offset from the
// bone; the game reads it for effects, props and minigame logic.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"

class AnimationState;
struct MarkerSetAsset;

// A loaded marker set: per marker its bone index (value 1) and id (value 2)
// and its offset matrix.
using MarkerSetData = MarkerSetAsset;

class Marker {
 public:
  Marker();

  void Initialize(int id, int bone, const hmMatrix4& offset);
  void UnInitialize();
  // With a player, follows the bone's transform in the skeleton's space.
  void Update(AnimationState* player);

  int32_t mId;
  int32_t mBoneIndex;
  hmMatrix4 mOffsetMatrix;   // the marker relative to its bone
  hmMatrix4 mCurrentMatrix;  // the marker in the skeleton's space
  hmVector3 mPosition;       // the marker's origin in the skeleton's space
  bool mActive;
};
