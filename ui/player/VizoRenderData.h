// The render record of one placed instance: what the drawing reads (placement,
// colour transform, depth, clip depth, morph ratio) and the bookkeeping of
// visibility and script masks in one flags word. The instance embeds its own;
// copies made by Clone come from the plain pool and are counted with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoMath.h"

class VizoBCRenderTreeManager;
namespace vizo_image {
struct Character;
}

class VizoRenderData {
 public:
  static constexpr uint32_t kVisibleBit = 1u << 31, kIsMaskBit = 1u << 30, kHasMaskBit = 1u << 29,
                            kDeletionMarkBit = 1u << 28, kCreatedDynamicBit = 1u << 27, kHiddenByTreeBit = 1u << 26,
                            kHiddenByTreePendingBit = 1u << 25, kHiddenBySelfBit = 1u << 24;

  VizoRenderData() { ++sItemsAllocated; }
  ~VizoRenderData();
  VizoRenderData(const VizoRenderData&) = delete;
  VizoRenderData& operator=(const VizoRenderData&) = delete;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  // A new record from the plain pool (null when it is exhausted): placement and
  // colour copied; depth and clip depth -1 and only the visible and created-by-
  // script bits, unless full, which also copies depth, clip depth, the visible,
  // mask, deletion and hidden-by-itself bits and the mask matrix, and marks the
  // copy pending hidden-by-tree when the original is hidden by the tree. The
  // mask record is never copied.
  VizoRenderData* Clone(int targetIndex, bool full) const;
  // Placement, colour transform, clip depth and visibility; the depth and the
  // mask state stay as they are.
  void CopyRenderDataFrom(const VizoRenderData& other);
  // Everything, depth and mask state included, for an instance taking another's
  // place; the other's mask record comes along and the other is left without one.
  void MoveRenderDataFrom(VizoRenderData& other);

  // The character the record draws (null for a level or an empty clip).
  const vizo_image::Character* GetCharacter() const { return mpCharacter; }
  void SetCharacter(const vizo_image::Character* character) { mpCharacter = character; }
  // The placement and the colour transform: the identity until written.
  const VizoMatrix& GetPositionMatrixConst() const { return matrix; }
  VizoMatrix& GetPositionMatrixWritable() { return matrix; }
  const VizoCXForm& GetColorMatrixConst() const { return cx; }
  VizoCXForm& GetColorMatrixWritable() { return cx; }
  // Records are not shared: taking a reference does nothing and releasing one
  // deletes a record made by Clone (a null record is ignored).
  static void AddReference(const VizoRenderData*) {}
  static void ReleaseReference(VizoRenderData* item) { delete item; }

  bool IsVisible() const { return (mFlags & kVisibleBit) != 0; }
  // Hiding by script marks the record hidden by itself unless the tree hides it already.
  void SetIsVisible(bool visible);
  bool GetIsHiddenByTree() const { return (mFlags & (kHiddenByTreeBit | kHiddenByTreePendingBit)) != 0; }
  void SetIsHiddenByTree(bool hidden);
  bool IsHiddenBySelf() const { return (mFlags & kHiddenBySelfBit) != 0; }

  bool IsMask() const { return (mFlags & kIsMaskBit) != 0; }
  // A mask keeps a copy of the world matrix it is drawn under (null: none).
  void SetIsMask(bool isMask, const VizoMatrix* matrix);
  const VizoMatrix* GetMaskMatrix() const { return mbHasMaskMatrix ? &mMaskMatrix : nullptr; }
  bool HasMask() const { return (mFlags & kHasMaskBit) != 0; }
  // The record that stands for this one's script mask is owned: a new one
  // replaces (and deletes) the old; none left clears the has-mask bit.
  void SetHasMask(bool hasMask, VizoRenderData* maskItem);
  const VizoRenderData* GetMaskItem() const { return mpMaskItem; }

  bool GetDeletionMark() const { return (mFlags & kDeletionMarkBit) != 0; }
  // Marking for deletion lets the mask record go.
  void Manager_SetDeletionMark(bool marked);
  bool IsCreatedDynamic() const { return (mFlags & kCreatedDynamicBit) != 0; }
  void SetCreatedDynamic(bool on) { SetBit(kCreatedDynamicBit, on); }
  uint32_t GetFlags() const { return mFlags; }
  int GetTargetIndex() const { return mTargetIndex; }

  // Live records, embedded and cloned.
  static int sItemsAllocated;

  VizoMatrix matrix = {1, 0, 0, 1, 0, 0};
  VizoCXForm cx = VizoCXForm::Unit();
  int16_t depth = 0;
  int16_t clipDepth = -1;  // -1: not a mask layer
  float ratio = 0;

 private:
  friend class VizoBCRenderTreeManager;
  void SetBit(uint32_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

  const vizo_image::Character* mpCharacter = nullptr;
  uint32_t mFlags = kVisibleBit;
  VizoMatrix mMaskMatrix = {1, 0, 0, 1, 0, 0};
  bool mbHasMaskMatrix = false;
  VizoRenderData* mpMaskItem = nullptr;  // owned
  int mTargetIndex = 0;
  // The render tree manager whose root list holds this record, if any.
  VizoBCRenderTreeManager* mpRootOf = nullptr;
};
