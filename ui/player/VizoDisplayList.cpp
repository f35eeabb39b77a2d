/*
 * Maintains the clips of one parent as a doubly linked list in ascending depth, with one reference
 * held for each linked clip. A timeline record passes through placeObject and placeObjectNCXForm
 * to instantiateCharacter, which finds, reuses or creates the clip before its colour, matrix and
 * actions are applied. Removal goes through removeObject, which also clears the parent's member
 * and defers clips that others still hold. For a timeline jump, mergeState compares the list with
 * a pseudo list of the wanted state and adds, updates or removes clips. Both lists must stay
 * sorted, as the searches and the merge rely on it.
 */
#include "ui/player/VizoDisplayList.h"

#include <cstring>
#include <new>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMovieTimeline.h"
#include "ui/player/VizoRenderTreeManager.h"

using namespace vizo_image;

VizoDisplayHooks gVizoDisplayHooks = {};

namespace {

// Depths above this belong to instances made by scripts.
constexpr int kScriptDepths = 0x3FFF;

// The render tree and then the display hook hear of every placement, move and
// removal.
void Told(void (*tree)(VizoCIH*), void (*hook)(VizoCIH*), VizoCIH* h) {
  tree(h);
  if (hook != nullptr) hook(h);
}
void ToldPlaced(VizoCIH* h) { Told(VizoRenderTreeItemInserted, gVizoDisplayHooks.placed, h); }
void ToldMoved(VizoCIH* h) { Told(VizoRenderTreeItemMoved, gVizoDisplayHooks.moved, h); }
void ToldRemoved(VizoCIH* h) { Told(VizoRenderTreeItemRemoved, gVizoDisplayHooks.removed, h); }

// An id outside the movie's character table gives null, and placeObject then leaves the record
// out.
const Character* CharacterOf(const Root* movie, int32_t id) {
  if (movie == nullptr || id < 0 || static_cast<uint32_t>(id) >= movie->characterCount) return nullptr;
  return At<Character>(At<be_u32>(movie->characters)[id]);
}

VizoMatrix MatrixOf(const vizo_image::Matrix& m) {
  return VizoMatrix{m.a, m.b, m.c, m.d, m.tx, m.ty};
}

// Members of the init object (all but __proto__ and prototype, which the
// table keeps apart) become members of the new clip.
void SetInitObjectMembers(VizoCIH* clip, VizoValue* init) {
  if (init == nullptr || !init->IsDefined() || !init->ContainsNativeHashVirtual()) return;
  VizoNativeHash* h = init->GetNativeHashVirtual();
  if (h == nullptr) return;
  for (VizoHashItem* it = h->GetFirstItem(); it != nullptr; it = h->GetNextItem(it)) {
    const VornStringC name = it->GetName();
    if (VizoNativeHash::IsPrototypeName(name) || VizoNativeHash::Is__Proto__Name(name)) continue;
    gVizoActionInterpreter.setVariable(clip, nullptr, name, it->GetValue(), true, false, true);
  }
}

VizoCXForm CXOf(const PackedCXForm& p) {
  VizoCXForm cx;
  cx.multiply.SetValue(static_cast<uint32_t>(p.mult));
  cx.add.SetValue(static_cast<uint32_t>(p.add));
  return cx;
}

}  // namespace

// ---- pseudo list

VizoPseudoDisplayList::~VizoPseudoDisplayList() {
  // Nodes are built by placement new in pool blocks, so each needs an explicit destructor call and
  // a Deallocate of the same size. The head moves on before its node is freed.
  while (mpFirst != nullptr) {
    VizoPseudoNode* n = mpFirst;
    mpFirst = n->next;
    n->~VizoPseudoNode();
    gpNonGCPoolManager->Deallocate(n, sizeof(VizoPseudoNode));
  }
}

VizoPseudoNode* VizoPseudoDisplayList::Find(int depth) const {
  // The ascending order lets the search stop at the first deeper node.
  for (VizoPseudoNode* n = mpFirst; n != nullptr && n->depth <= depth; n = n->next) {
    if (n->depth == depth) return n;
  }
  return nullptr;
}

// The new node goes behind those of equal depth, so Find keeps returning the earliest one. The
// list owns the node; null means there was no pool or no room in it.
VizoPseudoNode* VizoPseudoDisplayList::Insert(int depth) {
  void* block = gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(sizeof(VizoPseudoNode)) : nullptr;
  if (block == nullptr) return nullptr;
  auto* node = new (block) VizoPseudoNode();
  node->depth = depth;
  VizoPseudoNode** at = &mpFirst;
  while (*at != nullptr && (*at)->depth <= depth) at = &(*at)->next;
  node->next = *at;
  *at = node;
  return node;
}

void VizoPseudoDisplayList::RemoveDepth(int depth) {
  // Walks the links and not the nodes, so the head needs no special case. It does not stop at a
  // match, and therefore removes all nodes of that depth.
  for (VizoPseudoNode** at = &mpFirst; *at != nullptr;) {
    if ((*at)->depth != depth) {
      at = &(*at)->next;
      continue;
    }
    VizoPseudoNode* dead = *at;
    *at = dead->next;
    dead->~VizoPseudoNode();
    gpNonGCPoolManager->Deallocate(dead, sizeof(VizoPseudoNode));
  }
}

// ---- the list

void* VizoDisplayList::operator new(std::size_t size) noexcept {
  // Being noexcept, a null result makes the new expression yield null without running the
  // constructor.
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoDisplayList::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

VizoDisplayList::~VizoDisplayList() { clear(false); }

// A name match wins over the depth and may lie at another depth. Without one, previous is the last
// clip below the depth, which is where an insertion belongs. With clips at 1, 3 and 5, depth 3
// gives previous 1 and found 3, while depth 4 gives previous 3 and no clip found.
void VizoDisplayList::findInst(int depth, const char* name, VizoCIH** previous, VizoCIH** found) const {
  *previous = nullptr;
  *found = nullptr;
  if (name != nullptr && name[0] != 0) {
    VizoCIH* prev = nullptr;
    for (VizoCIH* c = mpFirst; c != nullptr; prev = c, c = c->mpNext) {
      if (c->IsDefined() && std::strcmp(c->GetName().c_str(), name) == 0) {
        *previous = prev;
        *found = c;
        return;
      }
    }
  }
  VizoCIH* c = mpFirst;
  for (; c != nullptr && c->GetDepth() < depth; c = c->mpNext) *previous = c;
  if (c != nullptr && c->GetDepth() == depth) *found = c;
}

VizoCIH* VizoDisplayList::At(int depth) const {
  VizoCIH* prev = nullptr;
  VizoCIH* found = nullptr;
  findInst(depth, nullptr, &prev, &found);
  return found;
}

// The handle must be unlinked, and previous must come from a depth search, or the order breaks.
// The list takes its own reference here.
void VizoDisplayList::insert(VizoCIH* previous, VizoCIH* handle) {
  handle->mpPrev = previous;
  if (previous == nullptr) {
    handle->mpNext = mpFirst;
    mpFirst = handle;
  } else {
    handle->mpNext = previous->mpNext;
    previous->mpNext = handle;
  }
  if (handle->mpNext != nullptr) handle->mpNext->mpPrev = handle;
  handle->AddRef();
  if (handle->mpInst != nullptr) ToldPlaced(handle);
}

void VizoDisplayList::insertAtDepth(int depth, VizoCIH* handle) {
  VizoCIH* prev = nullptr;
  VizoCIH* found = nullptr;
  findInst(depth, nullptr, &prev, &found);
  // The depth is set before linking so that listeners told of the placement see the new one. A
  // clip already at this depth stays, directly behind the new one.
  handle->SetDepth(depth);
  insert(prev, handle);
}

// Unlinks only: the list's reference is not released and nobody is told, so the caller must settle
// both. The head is compared because a clip without a predecessor may also be one that is not
// linked.
void VizoDisplayList::removeItem(VizoCIH* handle) {
  if (handle->mpPrev != nullptr) {
    handle->mpPrev->mpNext = handle->mpNext;
  } else if (mpFirst == handle) {
    mpFirst = handle->mpNext;
  }
  if (handle->mpNext != nullptr) handle->mpNext->mpPrev = handle->mpPrev;
  handle->mpPrev = nullptr;
  handle->mpNext = nullptr;
}

void VizoDisplayList::ChangeDepth(int depth, VizoCIH* handle) {
  // Unlinking comes first so that the search cannot return the clip itself as its neighbour. The
  // list's old reference keeps it alive meanwhile.
  removeItem(handle);
  VizoCIH* prev = nullptr;
  VizoCIH* found = nullptr;
  findInst(depth, nullptr, &prev, &found);
  handle->SetDepth(depth);
  insert(prev, handle);
  handle->Release();  // insert took a second reference
  ToldMoved(handle);
}

void VizoDisplayList::swapDepths(VizoCIH* a, VizoCIH* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const int da = a->GetDepth(), db = b->GetDepth();
  a->AddRef();
  b->AddRef();
  // Both clips leave before either search, so neither can be taken for the other's neighbour. With
  // a at 2, b at 7 and a third clip at 5, a is linked behind the third and b in front of it.
  removeItem(a);
  removeItem(b);
  // Both relinked at the other's depth; the list's own references move along.
  VizoCIH* prev = nullptr;
  VizoCIH* found = nullptr;
  findInst(db, nullptr, &prev, &found);
  a->SetDepth(db);
  insert(prev, a);
  findInst(da, nullptr, &prev, &found);
  b->SetDepth(da);
  insert(prev, b);
  // Two references each were taken: the held one and the insert's over the list's.
  a->Release();
  a->Release();
  b->Release();
  b->Release();
}

void VizoDisplayList::removeObject(VizoCIH* handle) {
  if (handle == nullptr || !handle->IsDefined()) return;
  if (VizoCIH* parent = handle->mpParent; parent != nullptr && !handle->GetName().IsEmpty()) {
    // The member is unset only while it still refers to this clip; a script may have stored
    // something else under the name.
    if (VizoNativeHash* h = parent->GetNativeHashVirtual(); h != nullptr && h->Lookup(&handle->mName) == handle)
      h->Unset(&handle->mName);
  }
  AddToDelayReleaseList(handle, true);
}

// The first reference keeps the clip alive while it is unlinked, reported and told to unload. Once
// the list's reference is gone, a count of 2 or more means somebody besides this function holds
// the clip, so it goes on the removal list. A clip held by the list alone counts 1, 2, 1 and then
// 0.
void VizoDisplayList::AddToDelayReleaseList(VizoCIH* handle, bool unload) {
  handle->AddRef();
  removeItem(handle);
  ToldRemoved(handle);
  handle->Remove(unload);
  handle->Release();  // the list's
  if (handle->GetRefCount() >= 2) VizoAnimationTarget::AddToRemList(handle);
  handle->Release();
}

void VizoDisplayList::removeClonedObject(const VizoCIH* handle) {
  if (handle != nullptr) removeObject(At(handle->GetDepth()));
}

void VizoDisplayList::removeAtDepth(int depth) { removeObject(At(depth)); }

void VizoDisplayList::clear(bool unload) {
  while (VizoCIH* c = mpFirst) {
    // Held through the pass because c is still compared and written after removeObject may have
    // dropped the list's reference.
    c->AddRef();
    removeObject(c);
    // removeObject does nothing for an undefined clip, so without this branch the head would stay
    // and the loop would not end.
    if (mpFirst == c) {
      // Not defined any more: unlinked without the removal's work.
      removeItem(c);
      c->Release();
    }
    if (unload) c->mRootCount = 0;
    c->Release();
  }
}

// With replace, the clip found by name or depth is removed and a new one made; otherwise a defined
// one is reused. Null means creation failed, and a replaced clip is gone by then.
VizoCIH* VizoDisplayList::instantiateCharacter(int depth, const Character* character, const char* name,
                                                VizoCIH* parent, bool replace, int clipDepth, bool* isNew) {
  VizoCIH* prev = nullptr;
  VizoCIH* found = nullptr;
  findInst(depth, name, &prev, &found);
  *isNew = true;
  VizoCIH* h = nullptr;
  if (found != nullptr) {
    if (replace) {
      removeObject(found);
    } else if (found->IsDefined()) {
      h = found;
      *isNew = false;
    }
  }
  if (h == nullptr) {
    h = VizoCIH::Create(character, parent);
    if (h == nullptr) return nullptr;
    if (name != nullptr) h->SetName(name);
    // Searched again by depth alone: the first result may come from a name match elsewhere, or its
    // neighbours may have changed with the removal.
    findInst(depth, nullptr, &prev, &found);
    h->SetDepth(depth);
    insert(prev, h);
  } else if (h->GetDepth() != depth) {
    ChangeDepth(depth, h);
  }
  if (*isNew) {
    const VizoCharacterInst* pi = parent != nullptr ? parent->GetInstance() : nullptr;
    // Records the parent's frame at creation, or -1 when the parent is no sprite. mergeState
    // compares it to tell whether a clip stems from the same placement.
    h->SetPlacementFrame(pi != nullptr && pi->IsSpriteInstBase() ? pi->mCurrentFrame : -1);
  } else if (h->mpInst != nullptr && h->mpInst->GetCharacter() != character && character != nullptr) {
    // A reused clip keeps its handle, and thus the references scripts hold, while its instance is
    // exchanged for one of the new character.
    h->SetCharacterInst(VizoCharacterInst::CreateCharacterInst(character), true);
  }
  if (name != nullptr) {
    h->SetName(name);
    VizoNativeHash* members = parent != nullptr ? parent->GetNativeHashVirtual() : nullptr;
    if (name[0] != 0 && members != nullptr) {
      // A clip already registered under this name keeps the member; an absent or other kind of
      // value is overwritten.
      VizoValue* old = members->Lookup(&h->mName);
      if (old == nullptr || old->GetKind() != VizoValue::kCIH) members->Set(&h->mName, h);
    }
  }
  if (*isNew && (h->IsSpriteBased() || h->IsButtonInst())) VizoAnimationTarget::AddNewInst(h);
  if (*isNew && h->mpInst != nullptr) {
    // A text field takes its bound variable's text; a button shows its up state.
    if (VizoCharacterTextInst* t = h->mpInst->GetTextInst()) {
      t->SetText(parent);
      t->Changed(VizoCharacterTextInst::kCreated | VizoCharacterTextInst::kMetrics);
    } else if (h->IsButtonInst()) {
      h->gotoState(1);
    }
  }
  if (*isNew && h->mpInst != nullptr) h->mpInst->GetRenderDataWritable().clipDepth = static_cast<int16_t>(clipDepth);
  return h;
}

// A given handle is updated in place; a null one goes through instantiateCharacter first. Null
// colour, matrix or actions leave the clip's present ones alone.
VizoCIH* VizoDisplayList::placeObject(VizoCIH* handle, int depth, const Character* character, const char* name,
                                      VizoCIH* parent, bool replace, int clipDepth, const VizoCXForm* cx,
                                      const VizoMatrix* matrix, const ClipActionList* actions, float ratio,
                                      bool* isNewOut, VizoValue* initObject) {
  bool isNew = false;
  if (handle == nullptr) {
    handle = instantiateCharacter(depth, character, name, parent, replace, clipDepth, &isNew);
    if (handle == nullptr) return nullptr;
  }
  VizoCharacterInst* inst = handle->mpInst;
  if (inst != nullptr) {
    VizoRenderData& r = inst->GetRenderDataWritable();
    if (cx != nullptr) r.cx = *cx;
    if (matrix != nullptr) r.matrix = *matrix;
    if (inst->GetKind() == VizoCharacterInst::kMorph) r.ratio = ratio;
    if (actions != nullptr && inst->IsSpriteInstBase()) {
      inst->mpClipActions = actions;
      const ClipAction* a = vizo_image::At<ClipAction>(actions->actions);
      // The conditions are gathered into one mask, which the test for initialize and construct
      // events below depends on.
      for (uint32_t i = 0; i < actions->count; ++i) inst->mEventFlags |= static_cast<uint32_t>(a[i].condition[0]);
    }
    // New clips were already reported by insert, so only existing ones are reported as moved.
    if (!isNew) ToldMoved(handle);
  }
  if (isNew && inst != nullptr && inst->IsSpriteInstBase() && (inst->mEventFlags & (VizoCIH::kEvInitialize | VizoCIH::kEvConstruct))) {
    // Initialize is queued ahead of construct, and both are queued even when just one of the two
    // flags is set.
    handle->queueClipEvents(VizoCIH::kEvInitialize, 0, false);
    handle->queueClipEvents(VizoCIH::kEvConstruct, 0, false);
  }
  if (isNew && handle->IsSpriteBased()) {
    // The members go in before the clip is joined to its class, so they are already present at
    // that step.
    SetInitObjectMembers(handle, initObject);
    handle->AssociateInstToClass();
  }
  if (isNewOut != nullptr) *isNewOut = isNew;
  return handle;
}

VizoCIH* VizoDisplayList::placeObjectNCXForm(VizoCIH* handle, int depth, const Character* character, const char* name,
                                             VizoCIH* parent, bool replace, int clipDepth, const PackedCXForm* cx,
                                             const VizoMatrix* matrix, const ClipActionList* actions, float ratio) {
  const VizoCXForm unpacked = cx != nullptr ? CXOf(*cx) : VizoCXForm::Unit();
  // A missing colour is passed on as null and not as the unit transform, so an update without one
  // keeps the clip's colour. The local copy is enough, since placeObject copies the value.
  return placeObject(handle, depth, character, name, parent, replace, clipDepth, cx != nullptr ? &unpacked : nullptr,
                     matrix, actions, ratio);
}

// Sprites, movies and buttons can contain other characters, so only they are checked. The walk
// starts at the parent itself: if A holds B and B places A, the second A is refused, which would
// otherwise go on nesting without end.
bool VizoDisplayList::PlacesInsideItself(const Character* c, const VizoCIH* parent) {
  if (c == nullptr || (c->kind != kSprite && c->kind != kMovie && c->kind != kButton)) return false;
  for (const VizoCIH* p = parent; p != nullptr; p = p->GetParent()) {
    const VizoCharacterInst* inst = p->GetInstance();
    if (inst != nullptr && inst->GetCharacter() == c) {
      if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("Vizo: a clip placed inside itself is left out\n");
      return true;
    }
  }
  return false;
}

VizoCIH* VizoDisplayList::placeObject(const PlaceObject* control, VizoCIH* parent) {
  const uint32_t flags = control->flags;
  const VizoCharacterInst* pi = parent != nullptr ? parent->GetInstance() : nullptr;
  const Root* movie = pi != nullptr ? pi->GetMovie() : nullptr;
  const PackedCXForm& cx = control->cx;
  const VizoMatrix m = MatrixOf(control->matrix);
  const char* name = (flags & 0x20) ? vizo_image::At<char>(control->name) : nullptr;
  const ClipActionList* actions = (flags & 0x80) ? vizo_image::At<ClipActionList>(control->clipActions) : nullptr;
  const int depth = control->depth;
  const bool hasCX = (flags & 0x08) != 0, hasMatrix = (flags & 0x04) != 0;
  VizoCIH* existing = At(depth);
  // A record that brings a character, or finds its depth empty, takes this path. Because replace
  // is false, a clip already there is reused and receives a new instance if its character differs.
  if ((flags & 0x02) || existing == nullptr) {
    const Character* c = CharacterOf(movie, control->character);
    if (c == nullptr || PlacesInsideItself(c, parent)) return nullptr;
    return placeObjectNCXForm(nullptr, depth, c, name, parent, false, control->clipDepth, hasCX ? &cx : nullptr,
                              hasMatrix ? &m : nullptr, actions, control->ratio);
  }
  // A detached clip ignores timeline updates, and so does a record without the move bit.
  if (!(flags & 0x01) || existing->IsDetached()) return existing;
  return placeObjectNCXForm(existing, depth, nullptr, nullptr, parent, false, 0, hasCX ? &cx : nullptr,
                            hasMatrix ? &m : nullptr, actions, control->ratio);
}

bool VizoDisplayList::tick() {
  bool dirty = false;
  for (VizoCIH* c = mpFirst; c != nullptr;) {
    // Read before the tick, because a clip that is removed during its own tick has its links
    // cleared.
    VizoCIH* next = c->mpNext;
    // A clip waiting for a movie stands still until it arrives.
    if ((c->IsSpriteBased() || c->IsButtonInst()) && c->GetLoadState() != VizoCIH::kLoadWaiting) dirty |= c->tick();
    c = next;
  }
  return dirty;
}

void VizoDisplayList::GetBoundingRect(const VizoMatrix& m, VizoRect* rect) const {
  for (const VizoCIH* c = mpFirst; c != nullptr; c = c->mpNext) {
    if (!c->IsDefined() || c->mpInst == nullptr) continue;
    if (c->mpInst->GetCharacter() == nullptr && !c->IsSpriteBased()) continue;
    if (c->mpInst->GetRenderData().clipDepth > 0) continue;  // masks do not count
    c->GetBoundingRect(m, rect);
  }
}

void VizoDisplayList::RegisterReferences(VizoValue* owner) {
  for (VizoCIH* c = mpFirst; c != nullptr; c = c->mpNext) {
    VizoValue* slot = c;
    VizoValue::ReportReference(owner, &slot, "VizoDisplayListState::DisplayListItem", 2);
  }
}

// ---- the merge of a jump

void VizoDisplayList::AddPseudo(const VizoPseudoNode& node, VizoCIH* parent) {
  // A node without data or character describes nothing that could be created.
  if (!node.hasData || node.character == nullptr || PlacesInsideItself(node.character, parent)) return;
  const VizoCharacterInst* pi = parent != nullptr ? parent->GetInstance() : nullptr;
  if (pi != nullptr && pi->GetMovie() != nullptr) {
    const int id = static_cast<int>(VizoCharacterAnimation::UnmapCharacter(pi->GetMovie(), node.character));
    // The character's init actions run before its clip is created.
    VizoMovie::ExecuteInitActions(pi->GetMovie(), parent, id);
  }
  const char* name = (node.flags & 0x20) ? vizo_image::At<char>(static_cast<const PlaceObject*>(node.control)->name) : nullptr;
  // replace is true here, so a clip still found under the name or at the depth is removed first.
  VizoCIH* h = placeObject(nullptr, node.depth, node.character, name, parent, true, node.clipDepth,
                           node.hasCX ? &node.cx : nullptr, node.hasMatrix ? &node.matrix : nullptr,
                           node.hasActions ? node.actions : nullptr, node.ratio);
  // instantiateCharacter noted the parent's current frame; the node's own frame replaces it so
  // that later merges compare against the frame of the placement.
  if (h != nullptr) h->SetPlacementFrame(node.frame);
}

void VizoDisplayList::Apply(VizoCIH* child, const VizoPseudoNode& node) {
  if (child->IsDetached() || child->mpInst == nullptr) return;
  VizoRenderData& r = child->mpInst->GetRenderDataWritable();
  // A node with a character but no colour stands for a fresh placement, so the colour returns to
  // unit. With neither, the clip keeps its colour.
  if (node.hasCX) {
    r.cx = node.cx;
  } else if (node.character != nullptr) {
    r.cx = VizoCXForm::Unit();
  }
  if (node.hasMatrix) r.matrix = node.matrix;
  ToldMoved(child);
}

// Walks both sorted lists in step. With clips at 1, 3 and 5 and nodes at 3 and 4, clip 1 is
// removed, 3 is merged, 4 is added and 5 is removed; keepExtra would spare 1 and 5.
void VizoDisplayList::mergeState(const VizoPseudoDisplayList& pseudo, VizoCIH* parent, bool keepExtra) {
  VizoCIH* child = mpFirst;
  const VizoPseudoNode* node = pseudo.First();
  while (child != nullptr) {
    // Saved now because removing the child clears its links.
    VizoCIH* next = child->mpNext;
    const int depth = child->GetDepth();
    if (depth > kScriptDepths) break;
    if (node == nullptr || depth < node->depth) {
      if (!keepExtra) removeObject(child);
      child = next;
      continue;
    }
    if (depth > node->depth) {
      // Only the node advances; the child is compared again with the next one.
      AddPseudo(*node, parent);
      node = node->next;
      continue;
    }
    // Equal depths.
    const bool dynamicSprite = child->mpInst != nullptr && child->mpInst->GetRenderData().IsCreatedDynamic();
    if (!dynamicSprite) {
      const bool root = child->IsAnimationInst();
      // A node without data means the depth is empty in the wanted state.
      if (!node->hasData) {
        removeObject(child);
      } else if (node->frame == child->GetPlacementFrame() || root) {
        // An equal frame means the same placement, so the clip is updated and keeps its state
        // unless the character differs. An animation instance is kept even then.
        const Character* mine = child->mpInst != nullptr ? child->mpInst->GetCharacter() : nullptr;
        if (node->character != nullptr && !root && node->character != mine) {
          removeObject(child);
          AddPseudo(*node, parent);
        } else {
          Apply(child, *node);
        }
      } else if (node->character != nullptr) {
        // Another frame together with a character is a separate placement, so the clip starts anew
        // even if the character is the same.
        removeObject(child);
        AddPseudo(*node, parent);
      } else {
        Apply(child, *node);
      }
    }
    child = next;
    node = node->next;
  }
  // The child is now null or the first clip at a script depth. Remaining nodes are added up to
  // that clip's depth, so script-made clips are not replaced by depth.
  for (; node != nullptr; node = node->next) {
    if (child != nullptr && node->depth >= child->GetDepth()) break;
    AddPseudo(*node, parent);
  }
}
