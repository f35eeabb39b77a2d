// A handle's frame: its timeline advances, the frame's controls reach its display
// list, its actions and clip events are queued, and it stays dirty while it or a
// descendant needs ticking. Jumps replay the timeline into a pseudo list.
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMovieTimeline.h"

using namespace vizo_image;

namespace {

// Member names of the clip events, by flag.
struct ClipEvent {
  uint32_t flag;
  const char* name;
};
// Each entry holds a single bit. queueClipEvents finds the name by equality, so a mask of several
// events matches none of them.
constexpr ClipEvent kClipEvents[] = {
    {0x2, "onEnterFrame"}, {0x400, "onPress"}, {0x800, "onRelease"}, {0x1000, "onReleaseOutside"},
    {0x10, "onMouseDown"}, {0x20, "onMouseUp"}, {0x8, "onMouseMove"}, {0x80, "onKeyUp"},
    {0x40, "onKeyDown"}, {0x1, "onLoad"}, {0x4, "onUnload"}, {0x100, "onData"},
    {0x2000, "onRollOver"}, {0x4000, "onRollOut"}, {0x8000, "onDragOver"}, {0x10000, "onDragOut"},
    {0x80000, "onMouseWheel"},
};

bool IsFunction(const VizoValue* v) {
  if (v == nullptr || !v->IsDefined()) return false;
  const int k = v->GetKind();
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock ||
         k == VizoValue::kNativeFunction;
}

}  // namespace

// Marks a handle for ticking or clears the mark. A request to set it on a handle without an
// instance, or on instance kinds 1, 2 and 10, ends in the clearing branch instead. Clearing never
// touches the ancestors.
void VizoCIH::SetDirtyState(bool dirty, bool propagate) {
  const int kind = GetInstanceKind();
  if (dirty && mpInst != nullptr && kind != 1 && kind != 2 && kind != 10 && GetKind() != kCIHNone) {
    SetFlag(kDirtyBit, true);
    if (!propagate) return;
    int n = 0;
    // The climb stops at the first dirty ancestor, on the rule that whatever is above it was
    // marked along with it. Ancestors need the mark because a clean clip does not tick its display
    // list.
    for (VizoCIH* c = mpParent; c != nullptr && !c->IsDirty() && n < 4096; c = c->mpParent, ++n)
      c->SetFlag(kDirtyBit, true);
    return;
  }
  SetFlag(kDirtyBit, false);
}

// Stopping leaves the dirty mark as it is; the next tick decides whether children or an
// enter-frame handler still need it.
void VizoCIH::SetIsPlaying(bool playing) {
  if (mpInst == nullptr) return;
  mpInst->mFlags = playing ? (mpInst->mFlags | VizoCharacterInst::kPlaying) : (mpInst->mFlags & ~VizoCharacterInst::kPlaying);
  if (playing) SetDirtyState(true, true);
}

// Runs one frame in a fixed order: advance, apply the frame's controls, queue its actions, queue
// clip events, tick the children, then settle the dirty mark. Returns whether the handle still
// needs ticking.
bool VizoCIH::tick() {
  if (mpInst == nullptr) return false;
  if (!IsDirty()) {
    ProcessCustomControls();
    return false;
  }
  VizoCharacterInst* inst = mpInst;
  // Steps below can remove the clip. The reference keeps the handle valid, and the repeated
  // comparison of mpInst with inst stops work on an instance that was replaced.
  AddRef();
  if (inst->IsSpriteInstBase()) {
    const Timeline* t = inst->GetTimeline();
    const int frames = inst->GetFrameCount();
    const bool first = (inst->mFlags & VizoCharacterInst::kFirstTick) != 0;
    const bool playing = (inst->mFlags & VizoCharacterInst::kPlaying) != 0;
    inst->mLastQueued = -1;
    bool apply = playing;
    if (playing) {
      // A clip created dynamically is advanced only while its frame is below 0; others step on
      // every playing tick.
      if (inst->mCurrentFrame < 0 || !inst->GetRenderData().IsCreatedDynamic()) ++inst->mCurrentFrame;
      // A clip with one frame would step from 0 to 1 for ever. It is put back without applying the
      // frame again, so its actions are not queued a second time.
      if (inst->mCurrentFrame == 1 && frames == 1) {
        inst->mCurrentFrame = 0;
        apply = false;
      } else if (inst->mCurrentFrame >= frames) {
        apply = false;
        if (frames > 0) {
          // Past the end the frame is set to the last one so that jumpToFrame sees a backward
          // jump: with 3 frames, 2 steps to 3, returns to 2 and rewinds to 0. The jump applies
          // controls and queues actions itself, hence apply is false.
          inst->mCurrentFrame = frames - 1;
          jumpToFrame(0);
        } else {
          inst->mCurrentFrame = 0;
        }
      }
    }
    if (apply && mpInst == inst) {
      VizoMovie::doFrameControls(t, inst->GetDisplayList(), this, inst->mCurrentFrame);
      // The frame is held negated while its actions are being queued and becomes positive once
      // they are in.
      inst->mLastQueued = -inst->mCurrentFrame;
      VizoMovie::queueFrameActions(t, this, inst->mCurrentFrame);
      inst->mLastQueued = inst->mCurrentFrame;
    }
    if (mpInst == inst) {
      // On its first tick a clip gets its load event and no enter-frame event, unless it is of
      // kind kMovie, which gets both.
      if (!first || inst->GetKind() == VizoCharacterInst::kMovie) {
        if (HasEvent(kEvEnterFrame)) queueClipEvents(kEvEnterFrame, 0, true);
      }
      if (first) {
        if (HasEvent(kEvLoad)) queueClipEvents(kEvLoad, 0, true);
        inst->mFlags &= ~VizoCharacterInst::kFirstTick;
      }
      const bool children = inst->GetDisplayList() != nullptr && inst->GetDisplayList()->tick();
      if (mpInst == inst) {
        // An enter-frame handler keeps the clip dirty, and a playing clip with several frames
        // keeps the mark it has. Any other clip stays dirty only as long as a child does.
        if (HasEvent(kEvEnterFrame)) {
          SetFlag(kDirtyBit, true);
        } else if (!(IsPlaying() && frames > 1)) {
          SetFlag(kDirtyBit, children);
        }
        ProcessCustomControls();
      }
    }
  } else if (inst->GetKind() == VizoCharacterInst::kButton || inst->GetKind() == VizoCharacterInst::kLevel) {
    // Buttons and levels advance no timeline here, so only their children can keep them dirty.
    const bool children = inst->GetDisplayList() != nullptr && inst->GetDisplayList()->tick();
    SetFlag(kDirtyBit, children);
  }
  // Read before Release, which may free the handle.
  const bool dirty = IsDirty();
  Release();
  return dirty;
}

// Moves to a frame counted from 0. A frame out of range, or the current one, is ignored, so a jump
// to the same frame does not queue its actions again.
void VizoCIH::jumpToFrame(int frame) {
  if (GetKind() == kCIHNone || mpInst == nullptr || !mpInst->IsSpriteInstBase()) return;
  VizoCharacterInst* inst = mpInst;
  const Timeline* t = inst->GetTimeline();
  const int frames = inst->GetFrameCount();
  const int current = inst->mCurrentFrame;
  if (frame < 0 || frame >= frames || frame == current) return;
  AddRef();
  if (frame == current + 1) {
    inst->mCurrentFrame = frame;
    VizoMovie::doFrameControls(t, inst->GetDisplayList(), this, frame);
  } else {
    const bool backwards = frame < current;
    VizoPseudoDisplayList pseudo(this);
    // Going back, or from a clip not yet started, the list is rebuilt from frame 0; going forward,
    // the replay begins at the current frame. From 5 to 2 it runs 0 to 2, and from 2 to 6 it runs
    // 2 to 6. The result is merged into the real list in one step.
    const int from = (backwards || current < 0 || (inst->mFlags & VizoCharacterInst::kFirstTick)) ? 0 : current;
    for (int f = from; f <= frame && f < frames; ++f) VizoMovie::DoTemporaryFrameControls(t, &pseudo, f);
    inst->mCurrentFrame = frame;
    if (VizoDisplayList* list = inst->GetDisplayList()) list->mergeState(pseudo, this, !backwards);
  }
  if (mpInst == inst) {
    inst->mLastQueued = inst->mCurrentFrame;
    VizoMovie::queueFrameActions(t, this, inst->mCurrentFrame);
  }
  Release();
}

// Shows the records of a button that belong to the given state. The new state is stored before the
// list is rebuilt, so a nested call with the same state returns at once.
void VizoCIH::gotoState(int state) {
  if (mpInst == nullptr || !IsButtonInst() || mpInst->mButtonState == state) return;
  const Character* c = mpInst->GetCharacter();
  VizoDisplayList* list = mpInst->GetDisplayList();
  mpInst->mButtonState = state;
  if (list == nullptr) return;
  AddRef();
  list->clear(false);
  const Button* b = (c != nullptr && c->kind == kButton) ? static_cast<const Button*>(c) : nullptr;
  const ButtonRecord* records = b != nullptr ? At<ButtonRecord>(b->records) : nullptr;
  const uint32_t count = records != nullptr ? static_cast<uint32_t>(b->recordCount) : 0u;
  // Placing an object can remove the button or change its list, so both are checked on each round.
  for (uint32_t i = 0; i < count && mpInst != nullptr && mpInst->GetDisplayList() == list; ++i) {
    const ButtonRecord& r = records[i];
    // The record's states are a bit set: a record with 3 is shown in state 1 and in state 2.
    if ((static_cast<uint32_t>(r.states) & static_cast<uint32_t>(state)) == 0) continue;
    const Character* shown = At<Character>(r.character);
    if (shown == nullptr || VizoDisplayList::PlacesInsideItself(shown, this)) continue;
    VizoFloatArrayCXForm f;
    // The four multipliers fill places 0 to 3 and the four offsets fill 4 to 7.
    for (int k = 0; k < 4; ++k) {
      f.values[k] = r.cx.mult[k];
      f.values[4 + k] = r.cx.add[k];
    }
    const VizoCXForm cx(&f);
    const VizoMatrix m{r.matrix.a, r.matrix.b, r.matrix.c, r.matrix.d, r.matrix.tx, r.matrix.ty};
    list->placeObject(nullptr, static_cast<int>(i), shown, nullptr, this, true, -1, &cx, &m, nullptr, 0);
  }
  Release();
}

bool VizoCIH::HasEvent(uint32_t flags) const {
  if (mpInst != nullptr && (mpInst->mEventFlags & flags) != 0) return true;
  // A field scrolls by the wheel while its flag is set.
  if ((flags & kEvMouseWheel) != 0 && mpInst != nullptr && mpInst->GetTextInst() != nullptr &&
      mpInst->GetTextInst()->mMouseWheel)
    return true;
  return HasEventMember(flags);
}

// Looks at the handle's own flags and those of its direct prototype only. FindAndSetEvents copies
// the bits for handlers found by name onto the handle, so that these are seen here as well.
bool VizoCIH::HasEventMember(uint32_t flags) const {
  if ((mHash.GetMethodFlags() & flags) != 0) return true;
  VizoValue* proto = mHash.Get__Proto__();
  VizoNativeHash* h = (proto != nullptr && proto->ContainsNativeHashVirtual()) ? proto->GetNativeHashVirtual() : nullptr;
  return h != nullptr && (h->GetMethodFlags() & flags) != 0;
}

// Queues the placed clip actions for one event and, if asked, the handler member of the same
// event. Returns true when something was queued or run.
bool VizoCIH::queueClipEvents(uint32_t event, uint32_t input, bool withMembers) {
  if (IsDynamicTextInst() || !HasEvent(event)) return false;
  bool queued = false;
  VizoActionQueueC& q = VizoAnimationTarget::Queue();
  if (mpInst != nullptr && mpInst->mpClipActions != nullptr) {
    const ClipActionList* list = mpInst->mpClipActions;
    const ClipAction* a = At<ClipAction>(list->actions);
    for (uint32_t i = 0; i < list->count; ++i) {
      const uint32_t flags = a[i].condition[0];
      if ((flags & event) == 0) continue;
      const uint8_t* code = At<uint8_t>(a[i].code);
      // These three run at once instead of waiting in the queue, and the first match ends the
      // call, so later clip actions and members are not reached.
      if (event == kEvUnload || event == kEvInitialize || event == kEvConstruct) {
        VizoMovie::RunCode(code, this);
        return true;
      }
      if (event == kEvEnterFrame) {
        queued |= q.AddActionFront(code, this, 0);
      } else if (event == kEvKeyPress) {
        // The key sits in the input word from bit 17 upwards: key 13 arrives as 13 << 17, or
        // 1703936.
        if (static_cast<uint32_t>(a[i].condition[1]) == (input >> 17)) queued |= q.AddActionFront(code, this, input);
      } else {
        queued |= q.AddActionBack(code, this, input);
      }
    }
  }
  if (withMembers && HasEventMember(event)) {
    const char* name = nullptr;
    for (const ClipEvent& e : kClipEvents) {
      if (e.flag == event) name = e.name;
    }
    if (name == nullptr) return queued;
    const VornStringC member(name);
    VizoValue* f = mHash.Lookup(&member);
    const bool back = event == 0x2000 || event == 0x4000;
    // A member stored on the handle itself hides an inherited one even when it is not a function;
    // findChild is asked only if the handle has no such entry.
    if (f != nullptr) {
      if (IsFunction(f)) queued |= back ? q.AddFunctionBack(this, f, 0, input) : q.AddFunctionFront(this, f, 0, input);
    } else {
      f = findChild(&member);
      if (IsFunction(f)) {
        queued |= (back || event == kEvLoad) ? q.AddFunctionBack(this, f, 0, input) : q.AddFunctionFront(this, f, 0, input);
      }
    }
  }
  return queued;
}

// Sets the flag bit for each handler that can be found by name but has no bit yet, such as one
// that did not pass through StoreEventMember. The result covers only input events discovered by
// this call, not bits that were already set.
bool VizoCIH::FindAndSetEvents() {
  bool input = false;
  for (const ClipEvent& e : kClipEvents) {
    if ((mHash.GetMethodFlags() & e.flag) != 0 || e.flag == kEvInitialize || e.flag == kEvConstruct) continue;
    const VornStringC member(e.name);
    const VizoValue* found = findChild(&member);
    if (found == nullptr || !found->IsDefined() || found->GetKind() == VizoValue::kUndefined) continue;
    mHash.SetMethodFlags(mHash.GetMethodFlags() | e.flag);
    if ((e.flag & kEvInputMask) != 0) input = true;
  }
  return input;
}

// Gives a placed clip the class registered under its export name, then runs the constructor on it.
// Dynamically created clips are left out.
void VizoCIH::AssociateInstToClass() {
  VizoCharacterInst* inst = mpInst;
  if (inst == nullptr || gpObjRegistrationHash == nullptr || inst->GetRenderData().IsCreatedDynamic()) return;
  if (!IsSpriteInst() && !IsAnimationInst()) return;
  const Root* movie = inst->GetMovie();
  if (movie == nullptr) return;
  const auto* table = At<be_u32>(movie->characters);
  const auto* exports = At<Export>(movie->exports);
  const char* name = nullptr;
  for (uint32_t k = 0; k < movie->exportCount && name == nullptr; ++k) {
    // The export table is searched backwards from character to name. An id may be negative, and
    // its absolute value is the index: -7 refers to character 7. The first matching export wins.
    const int32_t id = exports[k].id;
    const uint32_t real = static_cast<uint32_t>(id < 0 ? -id : id);
    if (real < movie->characterCount && At<Character>(table[real]) == inst->GetCharacter()) name = At<char>(exports[k].name);
  }
  if (name == nullptr) return;
  const VornStringC className(name);
  VizoValue* ctor = gpObjRegistrationHash->Lookup(&className);
  if (ctor == nullptr || !IsFunction(ctor)) return;
  ctor->AddRef();
  AddRef();
  VizoNativeHash* ch = ctor->ContainsNativeHashVirtual() ? ctor->GetNativeHashVirtual() : nullptr;
  VizoValue* proto = ch != nullptr ? ch->GetPrototype() : nullptr;
  // The prototype is set before the constructor runs, so the constructor can already reach the
  // class's methods.
  if (proto != nullptr && proto->IsDefined()) mHash.Set__Proto__(proto);
  // Unless the option forbids it, the clip ticks first, which lets the first frame place its
  // children before the constructor looks for them. The instance is compared again afterwards
  // because the tick may have removed it.
  if (!gVizoInitParms.flags[VizoInitParmsT::kTickOption]) tick();
  SetHasClass(1);
  if (mpInst == inst) {
    VizoActionInterpreter& vm = gVizoActionInterpreter;
    const int state = vm.PrepareForExecution();
    // The stack height is noted before the call and restored after it, which discards the
    // constructor's result and anything else left there.
    const int base = vm.GetStackCount();
    SetFlag(kRunningConstructorBit, true);
    vm.callFunction(this, ctor, 0);
    SetFlag(kRunningConstructorBit, false);
    while (vm.GetStackCount() > base) vm.stackPop();
    vm.CleanupAfterExecution(state);
    // The input pass gathers its clips by their events each time, so an input
    // event switched on here needs no further registration.
    FindAndSetEvents();
    if (HasEvent(kEvEnterFrame)) SetDirtyState(true, true);
  }
  Release();
  ctor->Release();
}
