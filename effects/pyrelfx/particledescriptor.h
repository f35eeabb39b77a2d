// One emitter's description: when it emits, its shape, its material, its
// behaviour keyframes and its child descriptors.
#pragma once

#include <cstdint>

struct cParticleBehaviour;
struct cParticleMaterial;
struct cPyrelEffectDefinition;

enum : uint32_t {
  PD_DO_REPEAT = 0x4,
  PD_CELL_RENDER_FLAG = 0x8,
  PD_DYNAMIC_PLACEMENT_FLAG = 0x10,
  PD_DO_IGNORE_ROT = 0x20,
  PD_DO_PREFORM = 0x400,
  PD_DISABLED_FLAG = 0x800,
};

enum : uint32_t { PD_SHAPE_SPRITE = 0, PD_SHAPE_QUAD, PD_SHAPE_BOX, PD_SHAPE_TILT, PD_SHAPE_AXIS, PD_SHAPE_MESH };

struct cParticleDescriptor {
  cPyrelEffectDefinition* mDefinition;  // the first word: the definition it belongs to
  float mPauseTime, mPauseTimeVariance;
  float mRepeatTime, mRepeatTimeVariance;
  float mEmitterLifeBase, mEmitterLifeVariance;
  uint32_t mEmitterLifeInfinite;
  uint32_t mFlags;
  uint32_t mLodGroup;
  uint32_t mRenderGroup;
  uint32_t mShape;
  float mLastBlend;
  uint32_t mBehaviourCount;
  cParticleBehaviour* mFirstBehaviour;
  cParticleBehaviour* mBlendScratch;
  cParticleBehaviour* mCurrentBehaviour;
  cParticleMaterial* mMaterial;
  char* mName;
  uint32_t mWord;
  cParticleDescriptor* mParent;
  cParticleDescriptor* mFirstChild;
  cParticleDescriptor* mNext;

  void Init();
  void DeInit();
  cParticleBehaviour* BehaviourAdd();
  void BehaviourRemove(cParticleBehaviour* b);
  void BehaviourMoveUp(cParticleBehaviour* b);
  void BehaviourMoveDown(cParticleBehaviour* b);
  cParticleDescriptor* DescriptorAdd();
  void DescriptorRemove(cParticleDescriptor* child);
  void DescriptorMoveUp(cParticleDescriptor* child);
  void DescriptorMoveDown(cParticleDescriptor* child);
  cParticleMaterial* MaterialAdd();
  void MaterialRemove();
  void MaterialRemove(cParticleMaterial* m);
  cParticleBehaviour* GetpBehaviour(unsigned int n) const;
  bool IsChildOf(const cParticleDescriptor* d) const;
  // −1 (unbounded) for an infinite emitter.
  float GetDurationMax() const;
  // The behaviour an emitter uses now, chosen and blended by its scaler's value
  // (null: no scaler).
  cParticleBehaviour* Blend(const float* scaler);
};

// Swaps item with its predecessor (up) or successor (down) in a list chained
// through the given next member; nothing at the ends.
template <typename T>
void PyrelListMove(T*& head, T* item, T* T::*next, bool up) {
  if (!item) return;
  T** link = &head;
  T** prevLink = nullptr;
  while (*link && *link != item) {
    prevLink = link;
    link = &((*link)->*next);
  }
  if (!*link) return;
  if (up) {
    if (!prevLink) return;
    T* prev = *prevLink;
    prev->*next = item->*next;
    item->*next = prev;
    *prevLink = item;
  } else {
    T* after = item->*next;
    if (!after) return;
    item->*next = after->*next;
    after->*next = item;
    *link = after;
  }
}
