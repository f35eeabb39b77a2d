/*
 * Keeps a marker's matrix and position in step with one bone of an animation player, starting from
 * a fixed offset.
 */
#include "engine/animstate/marker.h"

#include "engine/animstate/animationstate.h"

Marker::Marker() : mId(0), mBoneIndex(0), mPosition(0.0f, 0.0f, 0.0f), mActive(false) {
  hmSetIdentity(mOffsetMatrix);
  hmSetIdentity(mCurrentMatrix);
}

void Marker::Initialize(int id, int bone, const hmMatrix4& offset) {
  mId = id;
  mBoneIndex = bone;
  mOffsetMatrix = offset;
  mCurrentMatrix = offset;
  mActive = true;
}

void Marker::UnInitialize() { mActive = false; }

void Marker::Update(AnimationState* player) {
  const hmVector3 origin(0.0f, 0.0f, 0.0f);
  if (player == nullptr) {
    // Without a player the offset alone places the marker, and mCurrentMatrix keeps its last
    // value.
    hmMult(origin, mOffsetMatrix, mPosition);
    return;
  }
  hmMatrix4 bone;
  player->GetCurrentBonePos(mBoneIndex, bone);
  hmMult(mOffsetMatrix, bone, mCurrentMatrix);
  hmMult(origin, mCurrentMatrix, mPosition);
}
