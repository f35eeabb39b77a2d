// The input queue, key events for the input set, the focused button with its
// movement by direction, and the actions of buttons.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoKey.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoStageInputState.h"

using namespace vizo_image;

namespace VizoAnimationTarget {

const uint32_t gNullInput = 0;

namespace {
// The button places the records of its new state.
void ShowButtonState(VizoCIH* button, int state) { button->gotoState(state); }
}  // namespace

void (*gpGotoStateHook)(VizoCIH* button, int state) = ShowButtonState;

namespace {

VizoStageInputState gState;
// Grid searches follow member tables, which scripts can make circular.
constexpr int kMaxSearchDepth = 64;
constexpr int kMaxTreeDepth = 64;

struct InputFlag {
  uint32_t flag;
  const char* handler;
  int state;
};
constexpr InputFlag kInputFlags[] = {
    {0x800, "onRelease", 1},  {0x400, "onPress", 0},    {0x1000, "onReleaseOutside", 1}, {0x2000, "onRollOver", 1},
    {0x4000, "onRollOut", 1}, {0x8000, "onDragOver", 0}, {0x10000, "onDragOut", 0},
};

bool IsFunctionValue(const VizoValue* v) {
  if (v == nullptr || !v->IsDefined()) return false;
  const int k = v->GetKind();
  return k == VizoValue::kNativeFunction || k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 ||
         k == VizoValue::kByteCodeBlock;
}

bool IsButtonOrSprite(const VizoValue* v) {
  if (v == nullptr || v->GetKind() != VizoValue::kCIH || !v->IsDefined()) return false;
  const auto* h = static_cast<const VizoCIH*>(v);
  return h->IsButtonInst() || h->IsSpriteInst();
}

// Fields that joined the mouse listeners for the wheel take pointer input too.
bool IsWheelField(const VizoCIH* h) {
  const VizoCharacterTextInst* t = h->GetInstance()->GetTextInst();
  return t != nullptr && t->mMouseWheel && gpMouseListeners != nullptr &&
         gpMouseListeners->has(const_cast<VizoCIH*>(h));
}

// Adds a live clip before its children, so parents precede their descendants in the sets. A handle
// that is not live is left out, but its children are still visited. Nesting deeper than
// kMaxTreeDepth is not visited.
void Gather(VizoCIH* h, int depth) {
  if (h == nullptr || depth > kMaxTreeDepth) return;
  if (IsLive(h)) {
    if (h->IsButtonInst()) gState.buttonSet.Add(h);
    if (h->IsSpriteBased() && h->HasEvent(VizoCIH::kEvInputMask)) gState.inputSet.Add(h);
    if (IsWheelField(h)) gState.inputSet.Add(h);
  }
  for (VizoCIH* c = h->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) Gather(c, depth + 1);
}

bool IsDirection(int type) { return type == kTypeLeft || type == kTypeRight || type == kTypeUp || type == kTypeDown; }

const char* DirectionMember(int type) {
  switch (type) {
    case kTypeLeft: return "_left";
    case kTypeRight: return "_right";
    case kTypeUp: return "_up";
    case kTypeDown: return "_down";
    default: return nullptr;
  }
}

bool HasGridName(const VizoCIH* h) {
  int c, r;
  return h != nullptr && GetCharacterGridPosition(h->GetName().c_str(), &c, &r);
}

// Key and button input to the input set; true when a button's key-press action
// took the input.
bool ProcessInputSet(int type, int state, uint32_t word, int controller, bool first) {
  if (first) FindUnderPointer();
  // The low two bits tell the word types apart: 01 from PackInput, 00 from PackPointer.
  const bool key = (word & 3u) == 1u;
  bool keyPressTaken = false;
  for (int i = 0; i < gState.inputSet.count; ++i) {
    VizoCIH* m = gState.inputSet.items[i];
    if (!IsLive(m) || IsInputMasked(m)) continue;
    if (controller != kPointerController) {
      if (key && state == kStateDown) {
        m->queueClipEvents(0x40, word, true);
        // 0x40 is queued for each live, unmasked clip, but the key-press event stops at the first
        // clip that takes it; types 500 and 600 do not raise it.
        if (type != 500 && type != 600 && !keyPressTaken) keyPressTaken = m->queueClipEvents(VizoCIH::kEvKeyPress, word, true);
      } else if (key && state == kStateUp) {
        m->queueClipEvents(0x80, word, true);
      }
    } else {
      QueuePointerClipEvents(m, state, word);
    }
  }
  // A key press no clip took goes to the first button action for that key. Key
  // code 0 is no key: the actions without a key press never match it.
  if (state == kStateDown && key && type != 0 && gState.buttonSet.count > 0 && !keyPressTaken) {
    for (int i = 0; i < gState.buttonSet.count; ++i) {
      VizoCIH* b = gState.buttonSet.items[i];
      if (!IsLive(b) || IsInputMasked(b)) continue;
      const auto* c = static_cast<const Button*>(b->GetInstance()->GetCharacter());
      if (c == nullptr || c->kind != kButton) continue;
      const ButtonAction* a = At<ButtonAction>(c->actions);
      for (uint32_t k = 0; k < c->actionCount; ++k) {
        // Bits 9 to 15 of a condition hold the key code: 0x1A00 >> 9 gives 13, so that action
        // answers type 13. Types above 127 match nothing. The code is queued for the button's
        // parent.
        if (((static_cast<uint32_t>(a[k].condition) >> 9) & 0x7F) != static_cast<uint32_t>(type)) continue;
        Queue().AddActionBack(At<uint8_t>(a[k].code), b->GetParent(), gNullInput);
        return true;
      }
    }
  }
  ProcessMouseState(controller == kPointerController && state == kStateDown,
                    controller == kPointerController && state == kStateUp, word);
  if (controller == kPointerController) ProcessButtonState();
  return false;
}

// The value a direction member names: a path, a function's answer or a clip.
bool HandleFocusButton(int type, int state, VizoCIH** candidate) {
  *candidate = nullptr;
  // Returns true when a handler function dealt with the direction itself, that is, answered with
  // no clip; automatic movement is then skipped. False with a candidate asks for that clip, and
  // false without one leaves the choice to HandleAutoNav.
  VizoCIH* focus = gState.focus;
  const char* member = DirectionMember(type);
  if (focus == nullptr || state != kStateDown || member == nullptr) return false;
  VizoCIH* parent = focus->GetParent();
  VizoNativeHash* hash = parent != nullptr ? parent->GetNativeHashVirtual() : nullptr;
  if (hash == nullptr) return false;
  const VornStringC name(member);
  VizoValue* v = hash->Lookup(&name);
  if (v == nullptr) return false;
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  // A text is taken as a path and looked up from the focus's parent, so the member may hold the
  // name of a sibling.
  if (v->isString() && v->IsDefined()) {
    VornStringC path;
    v->toString(path);
    v = vm.getVariable(parent, nullptr, path);
    if (v == nullptr) return false;
  }
  v->AddRef();
  if (IsFunctionValue(v)) {
    const int state2 = vm.PrepareForExecution();
    const int base = vm.GetStackCount();
    VizoValue* r = vm.callFunction(parent, v, 0);
    // Counted before the stack is popped back to base, since the stack may hold the last count on
    // the answer.
    if (r != nullptr) r->AddRef();
    while (vm.GetStackCount() > base) vm.stackPop();
    vm.CleanupAfterExecution(state2);
    v->Release();
    v = r;
    if (v == nullptr) return true;
    if (v->GetKind() != VizoValue::kCIH) {
      v->Release();
      return true;
    }
  }
  if (IsButtonOrSprite(v) && !IsInputMasked(static_cast<VizoCIH*>(v))) *candidate = static_cast<VizoCIH*>(v);
  // The candidate stays counted for the caller.
  if (*candidate == nullptr) v->Release();
  return false;
}

void MoveFocus(VizoCIH* candidate) {
  VizoCIH* focus = gState.focus;
  // The old button goes to state 1 with its roll-out (0x2) before the new one goes to state 2 with
  // its roll-over (0x1). The extra count keeps the old button alive when the focus slot lets go of
  // it.
  focus->AddRef();
  SetButtonState(focus, 1);
  SetButtonState(candidate, 2);
  DoButtonActions(focus, 0x2);
  DoButtonActions(candidate, 0x1);
  SetFocusButton(candidate);
  focus->Release();
}

void HandleAutoNav(VizoCIH* candidate, int type, int state) {
  if (IsDirection(type)) {
    if (state != kStateDown || gState.selectHeld) return;
    // The grid search needs a starting cell; if this call had to choose a new focus, the move
    // below starts from that one.
    SetValidFocusButton();
    VizoCIH* focus = gState.focus;
    if (focus == nullptr) return;
    if (candidate == nullptr) candidate = GetBestButton(type, focus->GetParent(), focus);
    // A sprite is not given the focus itself; the search goes on inside it for its first grid
    // button.
    if (candidate != nullptr && candidate->IsSpriteInst()) candidate = GetBestButton(type, candidate, nullptr);
    if (candidate != nullptr) MoveFocus(candidate);
    return;
  }
  if (type != kTypeSelect) return;
  VizoCIH* focus = gState.focus;
  if (focus == nullptr) {
    // The key is tracked even without a focus, so that a repeated down, after a button has gained
    // the focus, is not taken for a new press.
    gState.selectHeld = state != kStateUp;
    return;
  }
  focus->AddRef();
  if (state == kStateDown && !gState.selectHeld) {
    gState.selectHeld = true;
    SetButtonState(focus, 4);
    DoButtonActions(focus, 0x4);
  } else if (state == kStateUp && gState.selectHeld) {
    gState.selectHeld = false;
    // State 2 instead of 4 means something changed the button during the press. It gets a release
    // outside (0x40) and then, back in state 2, a roll-over (0x1), or a release (0x8) if its
    // parent is the dragged clip. The ordinary case is state 2 with a release.
    if (GetButtonState(focus) == 2) {
      SetButtonState(focus, 1);
      DoButtonActions(focus, 0x40);
      SetButtonState(focus, 2);
      DoButtonActions(focus, gVizoDrag.clip == focus->GetParent() ? 0x8 : 0x1);
    } else {
      SetButtonState(focus, 2);
      DoButtonActions(focus, 0x8);
    }
  }
  focus->Release();
}

// Searches one container's members, then goes down or up. A winning sprite is entered and its
// first grid member taken; if a container yields nothing, the search repeats in its parent with
// the container as the current cell. That second rule also carries the search past a sprite with
// nothing usable in it. The depth counts both kinds of step and ends the search beyond
// kMaxSearchDepth.
VizoCIH* BestButton(int type, VizoCIH* container, VizoCIH* current, int depth) {
  if (container == nullptr || depth > kMaxSearchDepth) return nullptr;
  int cc = 0, cr = 0;
  if (current != nullptr) GetCharacterGridPosition(current->GetName().c_str(), &cc, &cr);
  VizoNativeHash* hash = container->GetNativeHashVirtual();
  VizoCIH* winner = nullptr;
  float best = 1e9f;
  for (VizoHashItem* it = hash != nullptr ? hash->GetFirstItem() : nullptr; it != nullptr; it = hash->GetNextItem(it)) {
    VizoValue* v = it->GetValue();
    if (v == current || !IsButtonOrSprite(v)) continue;
    auto* h = static_cast<VizoCIH*>(v);
    int col, row;
    if (!GetCharacterGridPosition(it->GetName().c_str(), &col, &row) || IsInputMasked(h)) continue;
    if (current == nullptr) {
      winner = h;
      break;
    }
    const int dc = col - cc, dr = row - cr;
    // Each step off the axis costs as much as ten along it. From column 2, row 2 going right, a
    // cell at 5,2 scores 3 and one at 3,3 scores 11, so the aligned one wins. Equal scores keep
    // the member met first.
    float score;
    if (type == kTypeUp && dr < 0) {
      score = 10.0f * std::abs(dc) + std::abs(dr);
    } else if (type == kTypeDown && dr > 0) {
      score = 10.0f * std::abs(dc) + std::abs(dr);
    } else if (type == kTypeLeft && dc < 0) {
      score = 10.0f * std::abs(dr) + std::abs(dc);
    } else if (type == kTypeRight && dc > 0) {
      score = 10.0f * std::abs(dr) + std::abs(dc);
    } else {
      continue;
    }
    if (score < best) {
      best = score;
      winner = h;
    }
  }
  if (winner != nullptr) return winner->IsSpriteInst() ? BestButton(type, winner, nullptr, depth + 1) : winner;
  return BestButton(type, container->GetParent(), container, depth + 1);
}

}  // namespace

// --- sets and slots ---

void VizoHandleList::Add(VizoCIH* h) {
  if (count >= capacity || count >= kMax) return;
  h->AddRef();
  items[count++] = h;
}

void VizoHandleList::Clear() {
  const int n = count;
  count = 0;
  for (int i = 0; i < n; ++i) {
    if (items[i] != nullptr) items[i]->Release();
  }
}

VizoStageInputState& State() { return gState; }

namespace {

// Emptied in place: a pass may be walking the list (every walk skips what is
// not live, so an empty slot too).
void DropFrom(VizoHandleList& list, const VizoCIH* handle) {
  for (int i = 0; i < list.count; ++i) {
    if (list.items[i] != handle) continue;
    VizoCIH* h = list.items[i];
    list.items[i] = nullptr;
    h->Release();
  }
}

}  // namespace

// The caller has to hold its own count: the slots and sets give theirs up here, and the handle is
// still used for the listener lists afterwards.
void RemoveFromStage(const VizoCIH* handle) {
  if (handle == nullptr) return;
  for (VizoCIH** slot : {&gState.pressed, &gState.rolled, &gState.underPointer}) {
    if (*slot == handle) SetSlot(slot, nullptr);
  }
  DropFrom(gState.inputSet, handle);
  DropFrom(gState.buttonSet, handle);
  auto* v = const_cast<VizoCIH*>(handle);
  if (gpKeyListeners != nullptr) gpKeyListeners->remove(v);
  if (gpMouseListeners != nullptr) gpMouseListeners->remove(v);
  RemoveFromBIL(handle);
}

void SetMouseWheelMember(VizoCIH* field, bool enabled) {
  if (gpMouseListeners == nullptr || field == nullptr) return;
  if (!enabled) {
    gpMouseListeners->remove(field);
  } else if (!gpMouseListeners->has(field)) {
    gpMouseListeners->add(field);
  }
}

void SetSlot(VizoCIH** slot, VizoCIH* h) {
  if (*slot == h) return;
  // The new handle is counted first and the slot written before the old one is released, so code
  // that runs during the release does not meet a stale pointer in the slot.
  if (h != nullptr) h->AddRef();
  VizoCIH* old = *slot;
  *slot = h;
  if (old != nullptr) old->Release();
}

bool IsLive(const VizoCIH* h) {
  return h != nullptr && h->GetKind() == VizoValue::kCIH && h->IsDefined() && h->GetInstance() != nullptr;
}

void BuildSets() {
  // Does nothing while the sets stand. ProcessVizoInput and SetValidFocusButton note setsBuilt
  // beforehand and release only sets they built themselves, so a nested call leaves an outer
  // walk's sets in place.
  if (gState.setsBuilt) return;
  gState.setsBuilt = true;
  for (int level = 0; level < 25; ++level) Gather(_VizoGetAnimationAtLevel(level), 0);
}

void ReleaseSets() {
  gState.inputSet.Clear();
  gState.buttonSet.Clear();
  gState.setsBuilt = false;
}

void StageInputInitialize(const VizoInitParmsT& p) {
  StageInputShutdown();
  // Clamps each limit to its fixed maximum: -5 becomes 0, and a value above the maximum becomes
  // the maximum. With a capacity of 0 the queue or set takes nothing.
  auto limit = [](int v, int max) { return v < 0 ? 0 : (v > max ? max : v); };
  gState.inputCapacity = limit(p.limits[VizoInitParmsT::kInputQueueEntries], VizoStageInputState::kMaxInputs);
  gState.bilCapacity = limit(p.limits[VizoInitParmsT::kButtonInstanceListEntries], VizoStageInputState::kMaxBIL);
  gState.inputSet.capacity = limit(p.limits[VizoInitParmsT::kInputSetCapacity], VizoHandleList::kMax);
  gState.buttonSet.capacity = limit(p.limits[VizoInitParmsT::kButtonSetCapacity], VizoHandleList::kMax);
}

void StageInputShutdown() {
  ReleaseSets();
  ClearBIL();
  gState.inputCount = 0;
  gState.selectHeld = false;
  SetSlot(&gState.mask, nullptr);
  SetSlot(&gState.focus, nullptr);
  SetSlot(&gState.pressed, nullptr);
  SetSlot(&gState.rolled, nullptr);
  SetSlot(&gState.underPointer, nullptr);
}

void StageInputRegisterReferences() {
  auto report = [](VizoCIH** slot, const char* label) {
    VizoValue* v = *slot;
    // ReportReference may put another value into v. The slot then takes it over only if it is a
    // defined clip, and is otherwise left null.
    VizoValue::ReportReference(nullptr, &v, label, 1);
    // A replacement by the placeholder clip empties the slot.
    if (v != *slot) {
      *slot = nullptr;
      if (v == nullptr || v->GetKind() != VizoValue::kCIH || !v->IsDefined()) return;
      *slot = static_cast<VizoCIH*>(v);
    }
  };
  report(&gState.focus, "VizoAnimationTarget::mpFocusButton");
  report(&gState.mask, "VizoAnimationTarget::mpInputMask");
  report(&gState.pressed, "VizoAnimationTarget::mpPressed");
  report(&gState.rolled, "VizoAnimationTarget::mpRolledOver");
  report(&gState.underPointer, "VizoAnimationTarget::mpUnderPointer");
  for (int i = 0; i < gState.bilCount; ++i) report(&gState.bil[i].handle, "VizoAnimationTarget::saButtonInstanceList[i].pCIH");
}

// --- input words ---

uint32_t PackInput(int type, int state, int controller) {
  // Bits 0 and 1 are 01, then come 8 bits of controller, 7 of state and 15 of type. Type 37, state
  // 1, controller 0 gives 37 * 131072 + 1024 + 1 = 4850689. Larger values lose their upper bits.
  return 1u | ((static_cast<uint32_t>(controller) & 0xFFu) << 2) | ((static_cast<uint32_t>(state) & 0x7Fu) << 10) |
         ((static_cast<uint32_t>(type) & 0x7FFFu) << 17);
}

uint32_t PackPointer(int x, int y) {
  // The low two bits stay 0 to mark a pointer word. x 100, y 50 gives 100 * 131072 + 50 * 4 =
  // 13107400. Only 15 bits of each survive, so -1 reads back as 32767.
  return ((static_cast<uint32_t>(y) & 0x7FFFu) << 2) | ((static_cast<uint32_t>(x) & 0x7FFFu) << 17);
}

bool AddInput(uint32_t word) {
  if (gState.inputCount >= gState.inputCapacity) return false;
  // Only a repeat of the newest word is dropped; down, up, down of one key all stay in.
  if (gState.inputCount > 0 && gState.inputs[gState.inputCount - 1] == word) return false;
  gState.inputs[gState.inputCount++] = word;
  return true;
}

bool AddInput(int type, int state, int controller) { return AddInput(PackInput(type, state, controller)); }

int GetInputCount() { return gState.inputCount; }
void ClearInputs() { gState.inputCount = 0; }

void ProcessInputs() {
  MoveDraggedClip();
  if (gState.inputCount == 0) return;
  // The pass works on a copy with the queue already emptied, so a word added meanwhile is kept for
  // the next call and does not disturb this one.
  uint32_t words[VizoStageInputState::kMaxInputs];
  const int n = gState.inputCount;
  std::memcpy(words, gState.inputs, sizeof(uint32_t) * static_cast<size_t>(n));
  gState.inputCount = 0;
  ReleaseSets();
  BuildSets();
  for (int i = 0; i < n; ++i) ProcessVizoInput(words[i], i == 0);
  ReleaseSets();
}

void ProcessVizoInput(uint32_t word, bool first) {
  int type, state, controller;
  if ((word & 3u) == 1u) {
    type = static_cast<int>(word >> 17);
    state = static_cast<int>((word >> 10) & 0x7Fu);
    controller = static_cast<int>((word >> 2) & 0xFFu);
  } else {
    type = kTypePointer;
    state = kStateMove;
    controller = kPointerController;
    gVizoMouseX = static_cast<float>(word >> 17);
    gVizoMouseY = static_cast<float>((word >> 2) & 0x7FFFu);
  }
  const bool built = gState.setsBuilt;
  BuildSets();
  if (ProcessInputSet(type, state, word, controller, first)) {
    if (!built) ReleaseSets();
    return;
  }
  ProcessListenerEvents(type, state, word, controller);
  VizoCIH* candidate = nullptr;
  // True ends the matter; otherwise the candidate, or null, goes to the automatic movement. The
  // count that HandleFocusButton left on the candidate is given back only after that use.
  if (!HandleFocusButton(type, state, &candidate)) HandleAutoNav(candidate, type, state);
  if (candidate != nullptr) candidate->Release();
  if (!built) ReleaseSets();
}

// --- focus ---

VizoCIH* GetFocusButton() { return gState.focus; }
void SetFocusButton(VizoCIH* handle) { SetSlot(&gState.focus, handle); }
void SetInputMask(VizoCIH* handle) { SetSlot(&gState.mask, handle); }

// The mask names the one subtree that may take input: the mask clip and its descendants are let
// through, other clips are masked. Without a mask nothing is. A clip whose chain does not meet the
// mask within 4096 steps also counts as masked, which ends the walk if the chain is circular.
bool IsInputMasked(const VizoCIH* handle) {
  if (gState.mask == nullptr) return false;
  int n = 0;
  for (const VizoCIH* h = handle; h != nullptr && n < 4096; h = h->GetParent(), ++n)
    if (h == gState.mask) return false;
  return true;
}

// Reads the name from its end: digits for the row, an underscore, digits for the column. item4_7
// is column 4, row 7, and btn_7 fails because no digits stand before the underscore. On failure
// neither output is written.
bool GetCharacterGridPosition(const char* name, int* column, int* row) {
  if (name == nullptr) return false;
  const int len = static_cast<int>(std::strlen(name));
  int i = len;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  const int rowStart = i;
  if (rowStart == len || i == 0 || name[i - 1] != '_') return false;
  --i;
  const int colEnd = i;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  if (i == colEnd) return false;
  // Digits beyond what an int holds stop counting.
  auto number = [&](int from, int to) {
    int v = 0;
    // The largest value multiplied is 99999999, giving at most 999999999, which fits an int.
    for (int k = from; k < to; ++k) v = v < 100000000 ? v * 10 + (name[k] - '0') : v;
    return v;
  };
  *column = number(i, colEnd);
  *row = number(rowStart, len);
  return true;
}

VizoCIH* GetBestButton(int type, VizoCIH* container, VizoCIH* current) { return BestButton(type, container, current, 0); }

// Keeps a focus that has a grid name. Otherwise the old one rolls out and the first live, unmasked
// button with a grid name takes over; if there is none, the focus stays empty.
void SetValidFocusButton() {
  if (HasGridName(gState.focus)) return;
  if (VizoCIH* focus = gState.focus) {
    focus->AddRef();
    SetButtonState(focus, 1);
    DoButtonActions(focus, 0x2);
    SetFocusButton(nullptr);
    focus->Release();
  }
  const bool built = gState.setsBuilt;
  BuildSets();
  for (int i = 0; i < gState.buttonSet.count; ++i) {
    VizoCIH* b = gState.buttonSet.items[i];
    if (!IsLive(b) || b->GetName().GetLength() == 0 || !HasGridName(b) || IsInputMasked(b)) continue;
    SetFocusButton(b);
    SetButtonState(b, 2);
    DoButtonActions(b, 0x1);
    break;
  }
  if (!built) ReleaseSets();
}

void SetButtonState(VizoCIH* button, int state) {
  if (!IsLive(button)) return;
  // The hook runs before mButtonState is written, so GetButtonState still gives the old state
  // inside it.
  if (gpGotoStateHook != nullptr) gpGotoStateHook(button, state);
  button->GetInstance()->mButtonState = state;
}

int GetButtonState(const VizoCIH* button) { return IsLive(button) ? button->GetInstance()->mButtonState : 0; }

// For example 0x9 is 0x1 and 0x8, which gives 0x2000 | 0x800 = 0x2800, onRollOver and onRelease in
// kInputFlags. Bits above 0x40 add nothing.
uint32_t ActionConditionFlagToActionEventFlags(uint32_t conditions) {
  constexpr uint32_t kMap[][2] = {{0x1, 0x2000}, {0x2, 0x4000}, {0x4, 0x400},  {0x8, 0x800},
                                  {0x10, 0x10000}, {0x20, 0x8000}, {0x40, 0x1000}};
  uint32_t flags = 0;
  for (const auto& m : kMap)
    if (conditions & m[0]) flags |= m[1];
  return flags;
}

// Turns conditions into effects in this order: matching byte code of the button, queued for its
// parent; handler functions, queued on the handle itself; and sounds, started at once. Only a
// kButton character has the first and last; other clips get just the handlers.
void DoButtonActions(VizoCIH* handle, uint32_t conditions) {
  if (!IsLive(handle)) return;
  const auto* b = static_cast<const Button*>(handle->GetInstance()->GetCharacter());
  if (b != nullptr && b->kind != kButton) b = nullptr;
  if (b != nullptr && handle->GetParent() != nullptr) {
    const ButtonAction* a = At<ButtonAction>(b->actions);
    // The mask 0xFF keeps the key code in bits 9 to 15 out of the comparison.
    for (uint32_t k = 0; k < b->actionCount; ++k)
      if ((static_cast<uint32_t>(a[k].condition) & conditions & 0xFFu) != 0)
        Queue().AddActionBack(At<uint8_t>(a[k].code), handle->GetParent(), gNullInput);
  }
  const uint32_t flags = ActionConditionFlagToActionEventFlags(conditions);
  if (handle->HasEventMember(flags)) {
    for (const InputFlag& e : kInputFlags) {
      if ((flags & e.flag) == 0) continue;
      const VornStringC name(e.handler);
      VizoValue* f = handle->findChild(&name);
      if (IsFunctionValue(f)) Queue().AddFunctionFront(handle, f, 0, PackInput(0, e.state, kPointerController));
    }
  }
  const ButtonSounds* sounds = b != nullptr ? At<ButtonSounds>(b->sounds) : nullptr;
  if (sounds != nullptr && gVizoFuncs.pStartSound != nullptr) {
    // The four sound ids stand in the order roll out, roll over, press, release.
    constexpr uint32_t kSoundFor[4] = {0x2, 0x1, 0x4, 0x8};
    for (int i = 0; i < 4; ++i) {
      if ((conditions & kSoundFor[i]) == 0) continue;
      // Link has replaced each id by the address of its record, so At works on it; 0 means no
      // sound.
      const auto* s = At<Sound>(sounds->id[i]);
      if (s != nullptr && s->kind == kSound) gVizoFuncs.pStartSound(VizoHostHandles::Get(s->sound), nullptr);
    }
  }
}

}  // namespace VizoAnimationTarget
