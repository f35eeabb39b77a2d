/*
 * Holds script work as counted entries in a ring and runs it at one point of the frame, and keeps
 * two lists of clips that wait for their first frame or for their end. FrameStep ticks the level
 * roots, then RunActions finishes removed clips, drains the ring, ticks new clips and finishes
 * what the scripts removed. A filled handle slot in the ring or a list owns one reference, and
 * RemoveCIHReferences lets the collector rewrite those slots. Until SetupStaticData has made the
 * lists, AddNewInst and AddToRemList keep nothing.
 */
#include "ui/player/VizoActionQueue.h"

#include <new>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoStageInput.h"

VizoActionQueueC::VizoActionQueueC(int capacity) {
  // One slot stays empty to tell a full ring from an empty one, so fewer than two slots could hold
  // nothing. On an early return mCapacity stays 0, which Full() reads as full, so the add methods
  // refuse.
  if (capacity < 2 || gpNonGCPoolManager == nullptr) return;
  void* block = gpNonGCPoolManager->Allocate(static_cast<uint32_t>(capacity * sizeof(Entry)));
  if (block == nullptr) return;
  mpEntries = static_cast<Entry*>(block);
  for (int i = 0; i < capacity; ++i) new (&mpEntries[i]) Entry();
  mCapacity = capacity;
}

VizoActionQueueC::~VizoActionQueueC() {
  // Queued references are released while the entries still exist; the pool block goes back after
  // that.
  ClearActions();
  if (mpEntries != nullptr) gpNonGCPoolManager->Deallocate(mpEntries, static_cast<uint32_t>(mCapacity * sizeof(Entry)));
}

void VizoActionQueueC::Free(Entry& e) {
  if (e.target != nullptr) e.target->Release();
  if (e.thisObject != nullptr) e.thisObject->Release();
  if (e.function != nullptr) e.function->Release();
  // Resetting the slot drops the released pointers, so a second Free of it does nothing.
  e = Entry();
}

// Returns false without taking a reference when it refuses. The target is counted until Free, but
// the block is a bare pointer and must stay valid until the entry has run.
bool VizoActionQueueC::AddActionBack(const uint8_t* block, VizoCIH* target, uint32_t input, int32_t check) {
  if (Full() || block == nullptr || target == nullptr) return false;
  Entry& e = mpEntries[mTail];
  e = Entry{kBlock, input, check, nullptr, block, nullptr, target, 0};
  target->AddRef();
  mTail = Next(mTail);
  return true;
}

bool VizoActionQueueC::AddActionFront(const uint8_t* block, VizoCIH* target, uint32_t input, int32_t check) {
  if (Full() || block == nullptr || target == nullptr) return false;
  // The head steps back and wraps: from 0 in a ring of 256 it goes to 255. Of several front adds,
  // the last one runs first.
  mHead = Prev(mHead);
  mpEntries[mHead] = Entry{kBlock, input, check, nullptr, block, nullptr, target, 0};
  target->AddRef();
  return true;
}

bool VizoActionQueueC::AddFunctionBack(VizoValue* thisObject, VizoValue* function, int argc, uint32_t input) {
  // A function is required, but thisObject may be null, and then no reference is taken for it.
  if (Full() || function == nullptr) return false;
  mpEntries[mTail] = Entry{kFunction, input, 0, thisObject, nullptr, function, nullptr, argc};
  if (thisObject != nullptr) thisObject->AddRef();
  function->AddRef();
  mTail = Next(mTail);
  return true;
}

bool VizoActionQueueC::AddFunctionFront(VizoValue* thisObject, VizoValue* function, int argc, uint32_t input) {
  if (Full() || function == nullptr) return false;
  mHead = Prev(mHead);
  mpEntries[mHead] = Entry{kFunction, input, 0, thisObject, nullptr, function, nullptr, argc};
  if (thisObject != nullptr) thisObject->AddRef();
  function->AddRef();
  return true;
}

// Removes the first queued block of this clip and stops there; function entries are passed over,
// even when their this object is the clip.
void VizoActionQueueC::RemoveActionFor(const VizoCIH* handle) {
  for (int i = mHead; i != mTail; i = Next(i)) {
    if (i == mCurrent || mpEntries[i].type != kBlock || mpEntries[i].target != handle) continue;
    Free(mpEntries[i]);
    // Close the gap: everything after it moves one place forward.
    for (int j = i; Next(j) != mTail; j = Next(j)) {
      // Plain copies move the references along without counting them. With head 2, tail 5 and the
      // match at 3, entry 4 moves to 3 and the tail becomes 4.
      mpEntries[j] = mpEntries[Next(j)];
      if (mCurrent == Next(j)) mCurrent = j;
    }
    mTail = Prev(mTail);
    // The vacated slot still has the pointers of the entry that moved; it is blanked, not freed,
    // because the references now belong to the copy.
    mpEntries[mTail] = Entry();
    return;
  }
}

void VizoActionQueueC::ClearActions() {
  for (int i = mHead; i != mTail; i = Next(i)) Free(mpEntries[i]);
  mHead = mTail = 0;
  mCurrent = -1;
}

// Adding the capacity keeps the difference positive after a wrap: head 250 and tail 4 in a ring of
// 256 give (4 - 250 + 256) % 256 = 10.
int VizoActionQueueC::GetDequeSize() const { return mCapacity == 0 ? 0 : (mTail - mHead + mCapacity) % mCapacity; }

// Index 0 is the entry that runs next; an index outside the queued range gives null.
const VizoActionQueueC::Entry* VizoActionQueueC::GetDequeLocation(int i) const {
  if (i < 0 || i >= GetDequeSize()) return nullptr;
  return &mpEntries[(mHead + i) % mCapacity];
}

void VizoActionQueueC::RegisterReferences(VizoValue* owner) {
  for (int i = mHead; i != mTail; i = Next(i)) {
    Entry& e = mpEntries[i];
    // The callback takes a VizoValue slot, so the target goes through a local and is written back,
    // as the callback may have replaced it.
    VizoValue* t = e.target;
    VizoValue::ReportReference(owner, &t, "VizoActionQueueC::target", 1);
    e.target = static_cast<VizoCIH*>(t);
    VizoValue::ReportReference(owner, &e.thisObject, "VizoActionQueueC::this", 1);
    VizoValue::ReportReference(owner, &e.function, "VizoActionQueueC::function", 1);
  }
}

namespace {
VizoValue* InstanceUnderPointer() { return VizoAnimationTarget::GetUnderPointer(); }
}  // namespace

VizoValue* (*VizoActionQueueC::spInstanceUnderPointer)() = InstanceUnderPointer;

namespace {

// A key word of the pointer (low bits 01, controller 1) with a state: a handler
// that takes arguments gets the input type (negated for the wheel, state 4)
// and, taking two or more, the instance under the pointer after it.
int PushPointerArguments(const VizoActionQueueC::Entry& e) {
  const uint32_t w = e.input;
  const uint32_t state = (w >> 10) & 0x7F;
  // Bits 0-1 hold the 01 mark, 2-9 the controller, 10-16 the state and 17 up the type. The word
  // 659461 is type 5, state 4, controller 1, so the handler gets -5.
  if ((w & 3u) != 1u || ((w >> 2) & 0xFF) != 1u || state == 0) return 0;
  const VizoValue* f = e.function;
  if (f == nullptr || (f->GetKind() != VizoValue::kScriptFunction1 && f->GetKind() != VizoValue::kScriptFunction2))
    return 0;
  const int wanted = static_cast<const VizoScriptFunctionBase*>(f)->GetNumArguments();
  if (wanted <= 0) return 0;
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  int pushed = 0;
  if (wanted >= 2) {
    VizoValue* under = VizoActionQueueC::spInstanceUnderPointer != nullptr ? VizoActionQueueC::spInstanceUnderPointer() : nullptr;
    // The second argument is pushed first, which leaves the input type on top of the stack as the
    // first argument.
    vm.stackPush(under != nullptr ? under : gpUndefinedValue);
    ++pushed;
  }
  const int type = static_cast<int>(w >> 17);
  VizoValue* t = VizoInteger::Create(state == 4 ? -type : type);
  vm.stackPush(t != nullptr ? t : gpUndefinedValue);
  return pushed + 1;
}

}  // namespace

void VizoActionQueueC::RunEntry(Entry& e) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  // The height at entry is remembered so that whatever the call leaves above it, such as a result,
  // is popped at the end.
  const int base = vm.GetStackCount();
  // Key reads the input of the event whose action runs.
  struct InputScope {
    uint32_t saved = gVizoCurrentInputWord;
    ~InputScope() { gVizoCurrentInputWord = saved; }
  } scope;
  gVizoCurrentInputWord = e.input;
  if (e.type == kBlock) {
    VizoCIH* t = e.target;
    const VizoCharacterInst* inst = t->GetInstance();
    // The target may have changed since it was queued. The kind test also turns away a slot that
    // RegisterReferences rewrote to another value.
    if (!t->IsDefined() || t->GetKind() != VizoValue::kCIH || inst == nullptr || t->IsLevelInst()) return;
    // A negative check ties the block to one frame: -5 runs only while the clip is on frame 5.
    // Zero and above run on any frame.
    if (e.check < 0 && e.check != -inst->mCurrentFrame) return;
    const int state = vm.PrepareForExecution();
    vm.runStream(e.block, t, -1, t->GetRootAnimation());
    vm.CleanupAfterExecution(state);
    // Clips the block placed get their first frame here, before the next entry runs.
    VizoAnimationTarget::TickNewInsts();
  } else if (e.type == kFunction) {
    const int saved = VizoScriptFunctionBase::PushStaticData();
    vm.callFunction(e.thisObject, e.function, PushPointerArguments(e));
    VizoScriptFunctionBase::PopStaticData(saved);
  }
  while (vm.GetStackCount() > base) vm.stackPop();
}

void VizoActionQueueC::Run() {
  // Head and tail are read again on each turn, so work queued by a running entry is run in this
  // same call.
  while (mCapacity != 0 && mHead != mTail) {
    mCurrent = mHead;
    // The entry leaves the ring before it runs, so that entries it queues at
    // the front run next and a removal never sees it.
    Entry e = mpEntries[mHead];
    mpEntries[mHead] = Entry();
    mHead = Next(mHead);
    mCurrent = -1;
    RunEntry(e);
    // The local copy held the references taken when the entry was added, which kept its objects
    // alive through the run.
    Free(e);
  }
  mHead = mTail = 0;
}

namespace VizoAnimationTarget {

namespace {

VizoActionQueueC* gpQueue = nullptr;
// Both lists have siMaxNewMovieClips slots from SetupStaticData on.
VizoCIH** gNewInsts = nullptr;
int gNewCount = 0;
VizoCIH** gRemList = nullptr;
int gRemCount = 0;

}  // namespace

int siMaxNewMovieClips = 0;

bool SetupStaticData(const VizoInitParmsT& initParams) {
  // A repeated set-up first lets go of the earlier lists and their handles.
  CleanupStaticData();
  const int n = initParams.limits[VizoInitParmsT::kNewClipsPerFrame];
  // A limit of zero or less succeeds without lists; a positive limit without a pool fails.
  if (n <= 0 || gpNonGCPoolManager == nullptr) return n <= 0;
  const uint32_t bytes = static_cast<uint32_t>(n) * sizeof(VizoCIH*);
  gNewInsts = static_cast<VizoCIH**>(gpNonGCPoolManager->Allocate(bytes));
  gRemList = static_cast<VizoCIH**>(gpNonGCPoolManager->Allocate(bytes));
  if (gNewInsts == nullptr || gRemList == nullptr) {
    CleanupStaticData();
    return false;
  }
  for (int i = 0; i < n; ++i) gNewInsts[i] = gRemList[i] = nullptr;
  // The limit is set once both lists exist and are blank. While it is 0, the add functions see a
  // full list and return.
  siMaxNewMovieClips = n;
  return true;
}

void CleanupStaticData() {
  // This comes first because it releases handles through the arrays that are freed below.
  Shutdown();
  const uint32_t bytes = static_cast<uint32_t>(siMaxNewMovieClips) * sizeof(VizoCIH*);
  if (gNewInsts != nullptr) gpNonGCPoolManager->Deallocate(gNewInsts, bytes);
  if (gRemList != nullptr) gpNonGCPoolManager->Deallocate(gRemList, bytes);
  gNewInsts = gRemList = nullptr;
  siMaxNewMovieClips = 0;
}

VizoActionQueueC& Queue() {
  if (gpQueue == nullptr) {
    void* block = gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(sizeof(VizoActionQueueC)) : nullptr;
    // A queue of capacity 0 stands in when the pool has no room: it refuses adds and runs nothing.
    // It is not stored in gpQueue, so the next call tries the pool again.
    static VizoActionQueueC none(0);
    if (block == nullptr) return none;
    gpQueue = new (block) VizoActionQueueC(256);
  }
  return *gpQueue;
}

void Shutdown() {
  for (int i = 0; i < gNewCount; ++i) {
    if (gNewInsts[i] != nullptr) gNewInsts[i]->Release();
    gNewInsts[i] = nullptr;
  }
  gNewCount = 0;
  CleanRemList();
  if (gpQueue != nullptr) {
    // The queue was built in place in a pool block, so its destructor is called by hand before the
    // block is returned.
    gpQueue->~VizoActionQueueC();
    gpNonGCPoolManager->Deallocate(gpQueue, sizeof(VizoActionQueueC));
    gpQueue = nullptr;
  }
}

void AddNewInst(VizoCIH* handle) {
  // A full list is ticked early to make room.
  if (gNewCount >= siMaxNewMovieClips) TickNewInsts();
  if (gNewCount >= siMaxNewMovieClips) return;
  handle->AddRef();
  gNewInsts[gNewCount++] = handle;
}

void ForgetNewInst(const VizoCIH* handle) {
  for (int i = 0; i < gNewCount; ++i) {
    if (gNewInsts[i] != handle) continue;
    // The slot is blanked and the list is not closed up, so a TickNewInsts loop in progress keeps
    // its place. The search goes on, since each slot holding the handle has its own reference.
    gNewInsts[i] = nullptr;
    const_cast<VizoCIH*>(handle)->Release();
  }
}

void TickNewInsts() {
  // Ticking a new clip can place more; those join the end and run here too.
  for (int i = 0; i < gNewCount; ++i) {
    VizoCIH* h = gNewInsts[i];
    if (h == nullptr) continue;
    VizoCharacterInst* inst = h->GetInstance();
    if (inst != nullptr && h->IsDefined()) {
      if (h->IsButtonInst() && inst->mButtonState == 0) {
        inst->mButtonState = 1;
      } else if (inst->IsSpriteInstBase() && inst->mCurrentFrame == -1) {
        h->tick();
      }
    }
    // The tick may have led to ForgetNewInst, which has then already released this slot's
    // reference; releasing again would drop one too many.
    if (gNewInsts[i] == h) {
      gNewInsts[i] = nullptr;
      h->Release();
    }
  }
  gNewCount = 0;
}

void AddToRemList(VizoCIH* handle) {
  // The flag keeps a clip to one slot, so it is not finished twice.
  if (handle == nullptr || handle->IsOnRemovalList()) return;
  if (gRemCount >= siMaxNewMovieClips) CleanRemList();
  // Without the lists (before start-up, after shut-down) a removed clip is left
  // to its holders.
  if (gRemCount >= siMaxNewMovieClips) return;
  handle->AddRef();
  handle->SetOnRemovalList(true);
  gRemList[gRemCount++] = handle;
}

void CleanRemList() {
  // Finishing one clip can remove more (its children): they join the end and
  // are finished in the same pass, and no slot is written while it is read.
  for (int i = 0; i < gRemCount; ++i) {
    VizoCIH* h = gRemList[i];
    // The slot is emptied first, and h carries the list's reference from here. A reference
    // replacement below therefore cannot rewrite it, and the final Release stays matched.
    gRemList[i] = nullptr;
    // A slot whose clip was replaced by another value holds no clip any more.
    if (h == nullptr || h->GetKind() != VizoValue::kCIH) {
      if (h != nullptr) h->Release();
      continue;
    }
    h->SetOnRemovalList(false);
    // A zombie keeps the list's reference while it waits for its functions.
    if (h->IsZombie()) continue;
    // One reference is the list's own, so two or more mean someone else still holds the clip. With
    // just one, the Release below is enough.
    if (h->GetRefCount() >= 2) {
      h->PreDestroy();
      h->DestroyGCPointers();
      // Scripts that still hold the clip read undefined from now on.
      if (h->GetRefCount() >= 2) ReplaceReferences(h, nullptr);
    }
    h->Release();
  }
  gRemCount = 0;
}

int RemListCount() { return gRemCount; }

void RunActions() {
  // Clips removed by the level ticks are finished before scripts run.
  CleanRemList();
  Queue().Run();
  TickNewInsts();
  // Entries still queued after the last tick are released without running, so the next frame step
  // starts with an empty ring.
  Queue().ClearActions();
  CleanRemList();
}

void FrameStep() {
  for (int level = 0; level < 25; ++level) {
    if (VizoCIH* root = _VizoGetAnimationAtLevel(level)) {
      // The extra reference keeps the root alive should its own tick remove it.
      root->AddRef();
      root->tick();
      root->Release();
    }
  }
  // Actions wait until all 25 levels have ticked, so scripts see every level already on its new
  // frame.
  RunActions();
}

void RegisterReferences(VizoValue* owner) { RemoveCIHReferences(owner); }

void RemoveCIHReferences(VizoValue* owner) {
  for (int i = 0; i < gNewCount; ++i) {
    VizoValue* v = gNewInsts[i];
    VizoValue::ReportReference(owner, &v, "VizoAnimationTarget::mapNewInsts", 1);
    // The slot takes back whatever the callback left, which may be null or a value that is no
    // clip; TickNewInsts skips the null ones.
    gNewInsts[i] = static_cast<VizoCIH*>(v);
  }
  if (gpQueue != nullptr) gpQueue->RegisterReferences(owner);
  for (int i = 0; i < gRemCount; ++i) {
    VizoValue* v = gRemList[i];
    VizoValue::ReportReference(owner, &v, "apDelayedReleaseList[i]", 0);
    // A replaced value can land here too, which is why CleanRemList tests the kind before treating
    // a slot as a clip.
    gRemList[i] = static_cast<VizoCIH*>(v);
  }
}

}  // namespace VizoAnimationTarget
