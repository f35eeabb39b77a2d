/*
 * Pushes an object's member names for a for-in, replaying a recorded list when table, stamp and
 * rewrite epoch all match and otherwise making the strings while recording them. Push fills the
 * list at mNext, and only a complete recording is stamped and moves mNext on, so the lists are
 * replaced in turn.
 */
#include "ui/player/VizoNameLists.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoString.h"

void VizoNameLists::Push(VizoActionInterpreter& vm, const VizoNativeHash& table) {
  for (const List& l : mLists) {
    if (l.table != &table || l.stamp != table.Stamp() || l.rewrites != gVizoRewriteEpoch) continue;
    for (int i = 0; i < l.count && !vm.Stopped(); ++i) vm.stackPush(l.names[i]);
    return;
  }
  List& l = mLists[mNext];
  Release(l);
  bool complete = true;
  const VizoHashItem* it = table.GetFirstItem();
  for (; it != nullptr && !vm.Stopped(); it = table.GetNextItem(it)) {
    const VornStringC name = it->GetName();
    if (VizoNativeHash::IsPrototypeName(name) || VizoNativeHash::Is__Proto__Name(name)) continue;
    VizoString* const s = VizoString::Create(name);
    if (s != nullptr && l.count < kMaxNames) {
      s->Retain();
      l.names[l.count++] = s;
    } else {
      complete = false;
    }
    vm.stackPush(s);
  }
  if (!complete || it != nullptr) {
    // A 33rd name, a string that could not be made or stopped scripts leave the recording partial;
    // replaying it would skip members, so it is dropped.
    Release(l);
    return;
  }
  l.table = &table;
  l.stamp = table.Stamp();
  l.rewrites = gVizoRewriteEpoch;
  mNext = (mNext + 1) % kLists;
  mAny = true;
}

void VizoNameLists::Release(List& list) {
  for (int i = 0; i < list.count; ++i) {
    list.names[i]->Drop();
    list.names[i] = nullptr;
  }
  list.count = 0;
  list.table = nullptr;
}

void VizoNameLists::ClearLists() {
  for (List& l : mLists) Release(l);
  mNext = 0;
  mAny = false;
}
