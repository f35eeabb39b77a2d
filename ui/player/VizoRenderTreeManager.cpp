/*
 * Turns display-list changes into updates of the current target's root list and of the records'
 * deletion marks. The free functions find the target's manager and do nothing without a target. An
 * insertion clears the mark and then runs as a move; a move can only add to the list, and a
 * removal only sets the mark. The record's mpRootOf names the manager whose list holds it, so list
 * and back link have to change together.
 */
#include "ui/player/VizoRenderTreeManager.h"

#include "ui/player/VizoCIH.h"
#include "ui/player/VizoRenderData.h"
#include "ui/player/VizoRenderItems.h"
#include "ui/player/VizoTarget.h"

namespace {

// One target draws; its index is 0.
constexpr int kTargetIndex = 0;

VizoBCRenderTreeManager* Tree() {
  VizoTarget* t = VizoTarget::GetTarget();
  return t != nullptr ? &t->GetRenderTree() : nullptr;
}

}  // namespace

void VizoRenderTreeItemInserted(VizoCIH* handle) {
  if (VizoBCRenderTreeManager* tree = Tree()) tree->Update_ItemInserted(handle, kTargetIndex);
}
void VizoRenderTreeItemMoved(VizoCIH* handle) {
  if (VizoBCRenderTreeManager* tree = Tree()) tree->Update_ItemMoved(handle, kTargetIndex);
}
void VizoRenderTreeItemRemoved(VizoCIH* handle) {
  // The mark sits on the instance's record, so the handle must still have its instance when the
  // removal is reported; otherwise nothing is marked.
  VizoCharacterInst* inst = handle != nullptr ? handle->GetInstance() : nullptr;
  VizoBCRenderTreeManager* tree = Tree();
  if (tree != nullptr && inst != nullptr) tree->Update_ItemRemoved(&inst->GetRenderData(), kTargetIndex);
}

const VizoRenderItem* VizoBCRenderTreeManager::Update_CreateItem(int instanceKind, int) {
  return VizoRenderItem::Manager_CreateItem(instanceKind);
}

void VizoBCRenderTreeManager::Update_ItemInserted(VizoCIH* handle, int targetIndex) {
  VizoCharacterInst* inst = handle != nullptr ? handle->GetInstance() : nullptr;
  if (inst == nullptr) return;
  inst->GetRenderData().Manager_SetDeletionMark(false);
  Update_ItemMoved(handle, targetIndex);
}

void VizoBCRenderTreeManager::Update_ItemMoved(VizoCIH* handle, int targetIndex) {
  if (handle == nullptr || handle->GetInstance() == nullptr) return;
  if (handle->GetPrevSibling() == nullptr && handle->GetParent() == nullptr) Update_SetRootItem(handle, targetIndex);
}

void VizoBCRenderTreeManager::Update_ItemRemoved(VizoRenderData* item, int) {
  if (item != nullptr) item->Manager_SetDeletionMark(true);
}

// Any node holding the record already, not only the first: a level moved
// again and again would otherwise add a node each time.
void VizoBCRenderTreeManager::Update_SetRootItem(VizoCIH* handle, int) {
  VizoCharacterInst* inst = handle != nullptr ? handle->GetInstance() : nullptr;
  if (inst == nullptr) return;
  VizoRenderData* item = &inst->GetRenderData();
  if (HoldsRootItem(item)) return;
  // A record sits in one manager's list at a time.
  if (item->mpRootOf != nullptr) item->mpRootOf->Forget(item);
  // Walks the links rather than the nodes, so an empty list needs no case of its own: end then
  // still points at mpHead.
  Node** end = &mpHead;
  while (*end != nullptr) end = &(*end)->next;
  *end = new Node{item, nullptr};
  // Set last, because Forget on the former manager clears this same field.
  item->mpRootOf = this;
}

VizoRenderData* VizoBCRenderTreeManager::Update_GetTickItemWritable(VizoCharacterInst* instance, int) {
  return instance != nullptr ? &instance->GetRenderDataWritable() : nullptr;
}

void VizoBCRenderTreeManager::Render_Shutdown() {
  while (mpHead != nullptr) {
    Node* dead = mpHead;
    mpHead = dead->next;
    // The record outlives its node here, so its back link goes first; the destructor also comes
    // this way, and the link would otherwise name a manager that is gone.
    dead->item->mpRootOf = nullptr;
    delete dead;
  }
}

int VizoBCRenderTreeManager::GetRootItemCount() const {
  int n = 0;
  for (const Node* p = mpHead; p != nullptr; p = p->next) ++n;
  return n;
}

bool VizoBCRenderTreeManager::HoldsRootItem(const VizoRenderData* item) const {
  for (const Node* p = mpHead; p != nullptr; p = p->next) {
    if (p->item == item) return true;
  }
  return false;
}

void VizoBCRenderTreeManager::Forget(const VizoRenderData* item) {
  // p is the link that leads to the node, so the head is unlinked like any other. With A before B,
  // forgetting B stops at A's next and sets it to null.
  for (Node** p = &mpHead; *p != nullptr; p = &(*p)->next) {
    if ((*p)->item != item) continue;
    Node* dead = *p;
    *p = dead->next;
    dead->item->mpRootOf = nullptr;
    delete dead;
    // One match is enough, as Update_SetRootItem never adds a record twice.
    return;
  }
}
