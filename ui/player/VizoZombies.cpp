// Zombies: a loaded movie unloaded while script functions defined in it live on
// stays, emptied, on the zombie list until the last such function goes.
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGC.h"

namespace {

bool gUpdatePending = false;

}  // namespace

void VizoCIH::DecZombieCount() {
  if (mRootCount <= 0) return;
  if (--mRootCount != 0 || !IsZombie()) return;
  // Inside a sweep the zombie may be half dismantled: it goes at the end of the frame.
  if (VizoValue::sbSuspendRefcountDeletions) {
    gUpdatePending = true;
    return;
  }
  VizoUpdateZombieVector(false);
}

void VizoCIH::Release() {
  if (IsZombie() && GetRefCount() == 1) return;
  VizoObject::Release();
}

VizoCIH* VizoCIH::ReplaceZombieChild(VizoCIH* fresh, VizoCIH* zombie) {
  VizoDisplayList* list = GetDisplayList();
  if (list == nullptr || fresh == nullptr || zombie == nullptr) return nullptr;
  fresh->mName = zombie->mName;
  if (fresh->mpInst != nullptr && zombie->mpInst != nullptr) {
    fresh->mpInst->CopyRenderDataFrom(*zombie->mpInst);
    fresh->SetDepth(zombie->GetDepth());
  }
  VizoCIH* previous = zombie->mpPrev;
  // The list's reference stays with the zombie: it is what keeps it while it waits.
  list->removeItem(zombie);
  list->insert(previous, fresh);
  if (VizoNativeHash* h = GetNativeHashVirtual(); h != nullptr && !fresh->mName.IsEmpty()) h->Set(&fresh->mName, fresh);
  return fresh;
}

void VizoUpdateZombieVector(bool force) {
  gUpdatePending = false;
  if (gpZombieVector == nullptr) return;
  for (int i = gpZombieVector->GetCount() - 1; i >= 0; --i) {
    VizoValue* v = gpZombieVector->At(i);
    if (v == nullptr || v->GetKind() != VizoValue::kCIH) continue;
    auto* zombie = static_cast<VizoCIH*>(v);
    if (!zombie->IsZombie() || (!force && zombie->GetZombieCount() != 0)) continue;
    gpZombieVector->RemoveAt(i);
    zombie->SetLoadState(VizoCIH::kLoadNormal);
    zombie->ClearReleaseAtEnd();
    if (VizoCharacterInst* inst = zombie->GetInstance()) {
      if (VizoFile* file = inst->GetFile(); file != nullptr && file->mState == VizoFile::kZombie)
        file->setState(VizoFile::kLinked);
    }
    if (zombie->GetGCRoot() > 0) zombie->decGCRoot();
    zombie->DestroyGCPointers();
    VizoPartialGarbageCollection();
  }
}

bool VizoZombieUpdatePending() { return gUpdatePending; }
