/*
 * Manages the life of render records and the flag bits that say whether and how they show. Records
 * are copied by Clone, overwritten by the copy and move methods, and deleted through
 * ReleaseReference. Each owns at most one mask record, which goes when it is replaced, when the
 * owner is marked for deletion or when the owner is destroyed.
 */
#include "ui/player/VizoRenderData.h"

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoRenderTreeManager.h"

int VizoRenderData::sItemsAllocated = 0;

void* VizoRenderData::operator new(std::size_t size) noexcept {
  // Because this is noexcept, a null result makes the new expression yield null without running
  // the constructor; Clone tests for that.
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoRenderData::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

VizoRenderData::~VizoRenderData() {
  ReleaseReference(mpMaskItem);
  // The manager's root list must not keep a pointer to a record that is gone.
  if (mpRootOf != nullptr) mpRootOf->Forget(this);
  --sItemsAllocated;
}

VizoRenderData* VizoRenderData::Clone(int targetIndex, bool full) const {
  auto* copy = new VizoRenderData();
  if (copy == nullptr) return nullptr;
  copy->mpCharacter = mpCharacter;
  copy->matrix = matrix;
  copy->cx = cx;
  copy->ratio = ratio;
  copy->mTargetIndex = targetIndex;
  if (!full) {
    copy->depth = -1;
    copy->clipDepth = -1;
    copy->mFlags = kVisibleBit | (mFlags & kCreatedDynamicBit);
    return copy;
  }
  copy->depth = depth;
  copy->clipDepth = clipDepth;
  constexpr uint32_t kCopied =
      kVisibleBit | kIsMaskBit | kHasMaskBit | kDeletionMarkBit | kCreatedDynamicBit | kHiddenBySelfBit;
  // A tree-hidden original gives a copy with the pending bit instead, which GetIsHiddenByTree
  // reports just the same. The copy's mpMaskItem stays null whatever its has-mask bit says.
  copy->mFlags = (mFlags & kCopied) | ((mFlags & kHiddenByTreeBit) != 0 ? kHiddenByTreePendingBit : 0u);
  copy->mMaskMatrix = mMaskMatrix;
  copy->mbHasMaskMatrix = mbHasMaskMatrix;
  return copy;
}

void VizoRenderData::CopyRenderDataFrom(const VizoRenderData& other) {
  if (&other == this) return;
  matrix = other.matrix;
  cx = other.cx;
  clipDepth = other.clipDepth;
  SetBit(kVisibleBit, other.IsVisible());
}

void VizoRenderData::MoveRenderDataFrom(VizoRenderData& other) {
  if (&other == this) return;
  matrix = other.matrix;
  cx = other.cx;
  depth = other.depth;
  clipDepth = other.clipDepth;
  ratio = other.ratio;
  mFlags = other.mFlags;
  mMaskMatrix = other.mMaskMatrix;
  mbHasMaskMatrix = other.mbHasMaskMatrix;
  // The record's own mask goes before the other's is taken over, and the other's pointer is then
  // cleared so that only one owner deletes it. The character, target index and root list link are
  // not moved.
  ReleaseReference(mpMaskItem);
  mpMaskItem = other.mpMaskItem;
  other.mpMaskItem = nullptr;
  other.SetBit(kHasMaskBit, false);
}

void VizoRenderData::SetIsVisible(bool visible) {
  if (visible == IsVisible()) return;
  if (visible) {
    SetBit(kHiddenBySelfBit, false);
  } else if (!GetIsHiddenByTree()) {
    SetBit(kHiddenBySelfBit, true);
  }
  SetBit(kVisibleBit, visible);
}

void VizoRenderData::SetIsHiddenByTree(bool hidden) {
  SetBit(kHiddenByTreeBit, hidden);
  if (!hidden) SetBit(kHiddenByTreePendingBit, false);
}

void VizoRenderData::SetIsMask(bool isMask, const VizoMatrix* m) {
  const bool sameMatrix = m == nullptr ? !mbHasMaskMatrix
                                       : mbHasMaskMatrix && m->a == mMaskMatrix.a && m->b == mMaskMatrix.b &&
                                             m->c == mMaskMatrix.c && m->d == mMaskMatrix.d &&
                                             m->tx == mMaskMatrix.tx && m->ty == mMaskMatrix.ty;
  if (isMask == IsMask() && sameMatrix) return;
  if (!isMask || m == nullptr) {
    mbHasMaskMatrix = false;
    mMaskMatrix = VizoMatrix{1, 0, 0, 1, 0, 0};
  } else {
    mMaskMatrix = *m;
    mbHasMaskMatrix = true;
  }
  SetBit(kIsMaskBit, isMask);
}

void VizoRenderData::SetHasMask(bool hasMask, VizoRenderData* maskItem) {
  SetBit(kHasMaskBit, hasMask);
  // Passing the record already held must skip the release, which would delete it while it is still
  // in use.
  if (maskItem != mpMaskItem) {
    if (maskItem != nullptr) {
      maskItem->SetBit(kHiddenBySelfBit, false);
      // A new mask record is marked hidden by the tree while this record is showing; otherwise
      // both of its tree bits are cleared.
      if (IsVisible() && !GetIsHiddenByTree())
        maskItem->SetBit(kHiddenByTreeBit, true);
      else
        maskItem->SetIsHiddenByTree(false);
    }
    ReleaseReference(mpMaskItem);
    mpMaskItem = maskItem;
  }
  if (mpMaskItem == nullptr) SetBit(kHasMaskBit, false);
}

void VizoRenderData::Manager_SetDeletionMark(bool marked) {
  if (marked) {
    ReleaseReference(mpMaskItem);
    // Keeps the destructor from deleting the mask record a second time.
    mpMaskItem = nullptr;
  }
  SetBit(kDeletionMarkBit, marked);
}
