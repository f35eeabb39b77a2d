/*
 * Draws models through two holders, a static model with an optional offset and an array of skinned
 * parts sharing one bone palette. CachedModel takes the offset from its model in SetScaleMatrix
 * and applies it in Draw. CachedAnimatedModel needs Initialize before SetModel, because that
 * allocates the parts. Models and bone matrices are only pointed at; the part array is owned and
 * freed here.
 */
#include "engine/render/cachedmodel.h"

#include <cstring>
#include <new>

#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"

namespace Ren {

namespace {

MATRIX4 AsMatrix4(const hmMatrix4& m) {
  MATRIX4 out;
  std::memcpy(&out, &m, sizeof out);
  return out;
}

}  // namespace

CachedModel::CachedModel() : mModel(nullptr), mVisible(true), mOffsetSet(false) { hmSetIdentity(mOffsetMatrix); }

void CachedModel::SetScaleMatrix() {
  if (mModel == nullptr) return;
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const COORD4 offset = mModel->GetOffset();
  const bool unitScale = scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f;
  if (unitScale && offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f) return;
  mOffsetMatrix = hmMatrix4(scale[0], 0, 0, 0, 0, scale[1], 0, 0, 0, 0, scale[2], 0, offset.x, offset.y, offset.z, 1);
  mOffsetSet = true;
}

void CachedModel::Draw(const hmMatrix4& world, bool useOffset) {
  if (!mVisible || mModel == nullptr) return;
  if (mOffsetSet && useOffset) {
    hmMatrix4 m;
    hmMult(mOffsetMatrix, world, m);
    mModel->Draw(AsMatrix4(m));
  } else {
    mModel->Draw(AsMatrix4(world));
  }
}

CachedAnimatedModel::~CachedAnimatedModel() { FreeParts(); }

void CachedAnimatedModel::FreeParts() {
  if (mParts != nullptr) {
    // The parts were built with placement new in a MemMgr block, so they are destroyed by hand
    // before the block is returned.
    for (int i = 0; i < mPartCount; ++i) mParts[i].~CachedListConfig();
    MemMgr::Free(mParts);
  }
  mParts = nullptr;
  mPartCount = 0;
}

void CachedAnimatedModel::Initialize(int number, int partCount, unsigned int*) {
  FreeParts();
  mNumber = number;
  if (partCount <= 0) return;
  void* p = MemMgr::Alloc(sizeof(CachedListConfig) * static_cast<unsigned long>(partCount), MemMgr::DEF_POOL,
                          MemMgr::ALLOC_BOTTOM, "Ren::CachedAnimatedModel::CachedListConfig");
  if (p == nullptr) {
    PRINT_string("Ren::CachedAnimatedModel: no room for %d parts\n", partCount);
    return;
  }
  mParts = static_cast<CachedListConfig*>(p);
  for (int i = 0; i < partCount; ++i) new (&mParts[i]) CachedListConfig;
  // Set only once the parts exist. After a failed allocation it stays 0, so SetModel refuses every
  // index and DrawAll draws nothing.
  mPartCount = partCount;
}

void CachedAnimatedModel::SetModel(VornGL::Model* model, int index) {
  if (index < 0 || index >= mPartCount) {
    PRINT_string("Ren::CachedAnimatedModel: part %d of %d\n", index, mPartCount);
    return;
  }
  mParts[index].mModel = model;
}

void CachedAnimatedModel::Draw(const hmMatrix4& world, int index) {
  if (index < 0 || index >= mPartCount || mParts[index].mModel == nullptr) return;
  // The palette reaches the model through this global, so it is set just before the draw and
  // cleared after it, and no later draw picks up these bones.
  gRenAnimMatrices = mBoneMatrices;
  mParts[index].mModel->Draw(AsMatrix4(world));
  gRenAnimMatrices = nullptr;
}

void CachedAnimatedModel::DrawAll(const hmMatrix4& world) {
  for (int i = 0; i < mPartCount; ++i) Draw(world, i);
}

}  // namespace Ren
