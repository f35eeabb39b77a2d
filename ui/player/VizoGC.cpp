/*
 * Finds and frees script values that nothing reaches, reference cycles included, and swaps
 * references to one value for references to another. Both jobs walk the same graph:
 * RegisterReferences reports slots to the callback in VizoValue::sReferenceRegistrationCb, so the
 * callback installed decides whether a walk marks or rewrites. A collection marks from the roots
 * and the global references, makes the unmarked values drop what they hold, and only then deletes
 * them. The work list and the replace pair are shared static state, so a pass must not start
 * inside another of its kind.
 */
#include "ui/player/VizoGC.h"

#include "ui/player/StringPool.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoStageInput.h"

bool gbGarbageCollectThisFrame = false;
VizoValue* VizoGC::gpRefernceValue = nullptr;
VizoValue* VizoGC::gpRefernceValueReplace = nullptr;
int VizoGC::pnRefCount = 0;

namespace {

// Values marked but not yet asked for their references. When the list is full a
// value stays marked and the overflow flag asks for a rescan of the marked values.
constexpr int kWorkCapacity = 4096;
VizoValue** gWork = nullptr;
int gWorkCount = 0;
int gWorkCapacity = 0;
bool gWorkOverflow = false;

VizoValue* AsValue(void* block) { return static_cast<VizoValue*>(block); }

// The mark is set before the value is queued, so cycles end: with A holding B and B holding A, the
// second visit to A returns at once.
void Mark(VizoValue* v) {
  if (v == nullptr || v->GetGCMark() || !v->IsGarbageCollected()) return;
  v->setGCMark(true);
  if (gWorkCount < gWorkCapacity) {
    gWork[gWorkCount++] = v;
  } else {
    gWorkOverflow = true;
  }
}

void MarkCb(VizoValue*, VizoValue** slot, const char*, int) { Mark(*slot); }

// RegisterReferences can queue more values through MarkCb while this runs, and the loop goes on
// until none wait. The explicit list keeps long chains of values from recursing through Mark.
void Drain() {
  while (gWorkCount > 0) gWork[--gWorkCount]->RegisterReferences();
}

void MarkAll() {
  gWorkCapacity = 0;
  gWork = static_cast<VizoValue**>(gpNonGCPoolManager->Allocate(kWorkCapacity * sizeof(VizoValue*)));
  // If the allocation fails the capacity stays 0: each newly marked value then raises the overflow
  // flag, and the rescans below do the tracing.
  if (gWork != nullptr) gWorkCapacity = kWorkCapacity;
  gWorkCount = 0;
  gWorkOverflow = false;
  const VizoValue::ReferenceRegistrationCb previous = VizoValue::sReferenceRegistrationCb;
  VizoValue::sReferenceRegistrationCb = MarkCb;
  for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
       b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
    VizoValue* v = AsValue(b);
    if (v->GetGCRoot() != 0) Mark(v);
    Drain();
  }
  VizoRegisterGlobalReferences();
  Drain();
  // With 4096 values waiting, the next one marked is not queued, so its references would be
  // missed. A rescan asks the marked values again, which adds nothing for those already followed.
  // The loop ends because only a newly marked value raises the flag.
  while (gWorkOverflow) {
    gWorkOverflow = false;
    for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
         b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
      if (AsValue(b)->GetGCMark()) {
        AsValue(b)->RegisterReferences();
        Drain();
      }
    }
  }
  VizoValue::sReferenceRegistrationCb = previous;
  if (gWork != nullptr) gpNonGCPoolManager->Deallocate(gWork, kWorkCapacity * sizeof(VizoValue*));
  gWork = nullptr;
  gWorkCapacity = 0;
}

// Every value drops what it holds; no count reaching 0 frees a collected value.
void TearDown(bool onlyUnmarked) {
  const bool suspended = VizoValue::sbSuspendRefcountDeletions;
  // Dying values may hold each other, so their blocks must all stay valid until each has let go;
  // deletion is a separate, later pass.
  VizoValue::sbSuspendRefcountDeletions = true;
  for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
       b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
    VizoValue* v = AsValue(b);
    if (onlyUnmarked && v->GetGCMark()) continue;
    v->PreDestroy();
    v->DestroyGCPointers();
  }
  VizoValue::sbSuspendRefcountDeletions = suspended;
}

void DeleteUnmarked(bool all) {
  for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;) {
    // Read before DeleteThis, after which b can no longer be used to step on.
    void* next = VizoValueGC_PoolManager::GetNextVizoValue(b);
    VizoValue* v = AsValue(b);
    if (all || !v->GetGCMark()) {
      v->DeleteThis();
    } else {
      // Mark skips marked values, so a mark left here would hide this value's references from the
      // next collection.
      v->setGCMark(false);
    }
    b = next;
  }
}

void ReleaseListed() {
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
}

void ClearRecycled() {
  ReleaseListed();
  VizoInteger::ClearPool();
  VizoFloat::ClearPool();
  StringPool::ClearTemporaryPool();
}

bool IsScriptFunction(const VizoValue* v) {
  const int k = v != nullptr ? v->GetKind() : 0;
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock;
}

void ReferenceReplaceCb(VizoValue* owner, VizoValue** slot, const char*, int kind) {
  VizoValue* old = VizoGC::gpRefernceValue;
  VizoValue* replacement = VizoGC::gpRefernceValueReplace;
  if (*slot != old || kind == 2) return;
  VizoValue* next = *slot;
  if (old->GetKind() == VizoValue::kCIH) {
    VizoCIH* clip = static_cast<VizoCIH*>(old);
    // The kind test comes first because the cast holds only for script functions.
    const bool homeFunction =
        IsScriptFunction(owner) && static_cast<VizoScriptFunctionBase*>(owner)->GetOwningClip() == old;
    if (replacement == nullptr) {
      if (homeFunction) {
        clip->DecZombieCount();
        next = gpUndefinedCIH;
      } else {
        // A slot of kind 1 gets the undefined clip, not the plain undefined value; a replacement
        // that is not a clip is treated alike below.
        next = kind == 1 ? static_cast<VizoValue*>(gpUndefinedCIH) : gpUndefinedValue;
      }
    } else if (!IsScriptFunction(owner)) {
      if (kind == 1 && !replacement->isCIH()) {
        next = gpUndefinedCIH;
      } else {
        replacement->AddRef();
        next = replacement;
        --VizoGC::pnRefCount;
      }
    } else if (homeFunction && !clip->IsZombie()) {
      // A zombie's own functions keep it: it waits for them.
      clip->DecZombieCount();
      if (replacement->isCIH()) {
        replacement->AddRef();
        next = replacement;
      } else {
        next = gpUndefinedCIH;
      }
    }
  } else if (replacement != nullptr) {
    replacement->AddRef();
    next = replacement;
  } else {
    next = gpUndefinedValue;
  }
  // A function with another owning clip reaches this with next still old when a replacement is
  // given, so its slot stays as it was.
  if (next != *slot) {
    *slot = next;
    old->Release();
  }
}

}  // namespace

void VizoGC::CleanUnreachable() {
  if (gpGCPoolManager == nullptr) return;
  VizoNativeHash::SlotsRewritten();
  ReleaseListed();
  MarkAll();
  TearDown(true);
  DeleteUnmarked(false);
  ClearRecycled();
}

void VizoGC::CleanAll() {
  if (gpGCPoolManager == nullptr) return;
  VizoNativeHash::SlotsRewritten();
  ReleaseListed();
  TearDown(false);
  // Releases deferred during the teardown must run while the blocks still exist.
  ReleaseListed();
  DeleteUnmarked(true);
  ClearRecycled();
}

void VizoPartialGarbageCollection() { gbGarbageCollectThisFrame = true; }

void VizoRegisterGlobalReferences() {
  if (gpObjRegistrationHash != nullptr) gpObjRegistrationHash->RegisterReferences(nullptr);
  // Queued work and the new and removed instances hold clips between action runs.
  VizoAnimationTarget::RegisterReferences(nullptr);
  VizoListenerSetsRegisterReferences();
  VizoAnimationTarget::StageInputRegisterReferences();
}

void ReplaceReferences(VizoValue* oldValue, VizoValue* replacement) {
  if (oldValue == nullptr) return;
  // Table slots are rewritten in place, past the tables' own stores.
  VizoNativeHash::SlotsRewritten();
  // The callback's signature has no place for the pair, so it travels in these statics.
  VizoGC::gpRefernceValue = oldValue;
  VizoGC::gpRefernceValueReplace = replacement;
  VizoGC::pnRefCount = oldValue->GetRefCount();
  const VizoValue::ReferenceRegistrationCb previous = VizoValue::sReferenceRegistrationCb;
  VizoValue::sReferenceRegistrationCb = ReferenceReplaceCb;
  VizoRegisterGlobalReferences();
  // With a count of 3, two slots let go leave 1, and the heap walk stops early.
  if (oldValue->GetRefCount() > 1) {
    for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
         b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
      if (VizoGC::pnRefCount <= 0) break;
      AsValue(b)->RegisterReferences();
      if (oldValue->GetRefCount() <= 1) break;
    }
  }
  VizoValue::sReferenceRegistrationCb = previous;
  VizoGC::gpRefernceValue = nullptr;
  VizoGC::gpRefernceValueReplace = nullptr;
  VizoGC::pnRefCount = 0;
}
