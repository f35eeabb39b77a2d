// The render tree manager of a player target: told by the display lists when
// instances are placed, moved and removed, it keeps the list of root records
// (levels: no parent and no previous sibling) and the records' deletion marks.
// The traversal walks the display lists directly and does not read the list.
#pragma once

class VizoCIH;
class VizoCharacterInst;
class VizoRenderData;
class VizoRenderItem;

class VizoBCRenderTreeManager {
 public:
  VizoBCRenderTreeManager() = default;
  ~VizoBCRenderTreeManager() { Render_Shutdown(); }
  VizoBCRenderTreeManager(const VizoBCRenderTreeManager&) = delete;
  VizoBCRenderTreeManager& operator=(const VizoBCRenderTreeManager&) = delete;

  // The drawing code for an instance kind (null for kinds that draw nothing).
  static const VizoRenderItem* Update_CreateItem(int instanceKind, int targetIndex);
  // Back in a list: the deletion mark goes, then as a move.
  void Update_ItemInserted(VizoCIH* handle, int targetIndex);
  // A record without parent and previous sibling joins the root list.
  void Update_ItemMoved(VizoCIH* handle, int targetIndex);
  // The records keep no links of their own.
  void Update_ItemNextSiblingChanged(VizoCIH*, int) {}
  void Update_ItemFirstChildChanged(VizoCIH*, int) {}
  // Out of its list: marked for deletion, which lets its mask record go.
  void Update_ItemRemoved(VizoRenderData* item, int targetIndex);
  // Appends the handle's record to the root list unless the list holds it.
  void Update_SetRootItem(VizoCIH* handle, int targetIndex);
  VizoRenderData* Update_GetTickItemWritable(VizoCharacterInst* instance, int targetIndex);
  void Update_ItemSetMaskState(VizoCIH*, int, bool) {}
  // Frees the root list's nodes.
  void Render_Shutdown();

  int GetRootItemCount() const;
  bool HoldsRootItem(const VizoRenderData* item) const;
  // A record that goes leaves the list.
  void Forget(const VizoRenderData* item);

 private:
  struct Node {
    VizoRenderData* item;
    Node* next;
  };
  Node* mpHead = nullptr;
};

// The current target's render tree told that an instance was placed, moved or
// removed; nothing without a target.
void VizoRenderTreeItemInserted(VizoCIH* handle);
void VizoRenderTreeItemMoved(VizoCIH* handle);
void VizoRenderTreeItemRemoved(VizoCIH* handle);
