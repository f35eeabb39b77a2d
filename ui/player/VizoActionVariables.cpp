// Names: path parsing, the scope chain, reads and stores of variables, loaded
// variables, and the path names of clips.
#include <cstdio>
#include <cstring>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoGlobalFunctions.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

VizoNativeHash* TableOf(VizoValue* v) {
  return (v != nullptr && v->ContainsNativeHashVirtual()) ? v->GetNativeHashVirtual() : nullptr;
}
VizoCIH* AsClip(VizoValue* v) {
  return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
}
bool IsScriptFunction(const VizoValue* v) {
  if (v == nullptr) return false;
  const int k = v->GetKind();
  return k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 || k == VizoValue::kByteCodeBlock;
}
VizoScriptFunctionBase* Running(VizoValue* f) {
  return IsScriptFunction(f) ? static_cast<VizoScriptFunctionBase*>(f) : nullptr;
}

// NameScope, with the running function already known to be a script's.
VizoFrameStack* RunningScope(const VizoScriptFunctionBase* running) {
  return VizoScriptFunctionBase::spFrameStack != nullptr ? VizoScriptFunctionBase::spFrameStack : running->GetScope();
}

constexpr unsigned kSegmentMax = 255;

// A look-up's last resort, after the object's own members and children: the
// running function's clip, for an object that is no clip.
[[gnu::always_inline]] inline VizoValue* ClipVariable(VizoValue* running, VizoValue* object, const VornStringC& last,
                                                      const VornStringC& name, bool noPath) {
  if (!object->isCIH() && !noPath) {
    if (VizoScriptFunctionBase* f = Running(running)) {
      if (VizoNativeHash* h = TableOf(f->GetOwningClip())) {
        if (VizoValue* v = h->Lookup(&last)) return v;
      }
    }
  }
  if (gVizoFuncs.pVariableNotFound != nullptr) gVizoFuncs.pVariableNotFound(name.c_str());
  return gpUndefinedValue;
}

}  // namespace

bool VizoActionInterpreter::IsPath(const char* name) {
  for (; *name != 0; ++name) {
    if (*name == '.' || *name == '/' || *name == ':') return true;
  }
  return false;
}

int VizoActionInterpreter::getContext(VizoValue* start, VizoValue* with, const VornStringC& path, VizoValue** object,
                                      VornStringC* name) {
  const char* p = path.c_str();
  if (with == nullptr && !VizoActionInterpreter::IsPath(p)) {
    *object = start;
    *name = path;
    return 0;
  }
  int absolute = 0;
  VizoValue* current = start;
  if (*p == '/') {
    current = _VizoGetAnimationAtLevel(0);
    absolute = 1;
    ++p;
  }
  char segment[kSegmentMax + 1];
  unsigned n = 0;
  bool looked = false;
  auto lookUp = [&]() -> VizoValue* {
    segment[n] = 0;
    const VornStringC s(segment);
    VizoValue* scope = looked ? nullptr : with;
    looked = true;
    return current != nullptr ? current->findChild(&s, scope) : nullptr;
  };
  while (*p != 0) {
    const char c = *p;
    if (c == '.' && p[1] == '.') {
      if (n + 2 > kSegmentMax) break;
      segment[n++] = '.';
      segment[n++] = '.';
      p += 2;
      continue;
    }
    if (c == '.' && p[1] == 0) {
      *object = nullptr;
      name->Clear();
      return absolute;
    }
    if (c == '.') {
      VizoValue* found = lookUp();
      if (found == nullptr) {
        *object = nullptr;
        *name = VornStringC(segment);
        return absolute;
      }
      current = found;
      n = 0;
      ++p;
      continue;
    }
    if (c == ':') {
      VizoValue* found = lookUp();
      if (found != nullptr) {
        *object = found;
        *name = VornStringC(p + 1);
        return absolute;
      }
      n = 0;
      ++p;
      continue;
    }
    // A segment longer than the buffer designates nothing.
    if (n >= kSegmentMax) {
      *object = nullptr;
      name->Clear();
      return absolute;
    }
    segment[n++] = c;
    ++p;
  }
  segment[n] = 0;
  *object = (with != nullptr && !looked) ? with : current;
  *name = VornStringC(segment);
  return absolute;
}

VizoValue* VizoActionInterpreter::getVariable(VizoValue* target, VizoValue* with, const VornStringC& name,
                                              bool scopeChain, bool noPath) {
  for (;;) {
    if (target == nullptr || target == gpUndefinedCIH) return gpUndefinedValue;
    if (name.c_str()[0] == '$') {
      VizoValue* s = VizoString::Create(name);
      return s != nullptr ? s : gpUndefinedValue;
    }
    VizoValue* object = target;
    // A plain name is its own last segment: no copy of it is made.
    VornStringC split;
    const VornStringC* lastName = &name;
    int absolute = 0;
    if (!noPath && (with != nullptr || IsPath(name.c_str()))) {
      absolute = getContext(target, with, name, &object, &split);
      lastName = &split;
    }
    const VornStringC& last = *lastName;
    if (last.IsEmpty()) return object != nullptr ? object : gpUndefinedValue;
    if (absolute && object != nullptr) {
      if (VizoValue* v = object->findChild(&last, with)) return v;
    }
    if (scopeChain) {
      for (VizoFrameStack* f = NameScope(); f != nullptr; f = f->GetParentScope()) {
        if (VizoValue* v = f->GetHash().Lookup(&last)) return v;
      }
    }
    if (object == nullptr || !object->IsDefined()) {
      if (with != nullptr) {
        with = nullptr;
        continue;
      }
      return gpUndefinedValue;
    }
    if (VizoValue* v = object->objectMemberLookup(object, &last)) return v;
    if (VizoValue* v = object->findChild(&last, with)) return v;
    if (with != nullptr) {
      with = nullptr;
      continue;
    }
    return ClipVariable(mpRunningFunction, object, last, name, noPath);
  }
}

namespace {

// The table of a clip that answers no member by the name itself (no text field,
// no sprite member of the name) and takes no store of it as its own: a look-up
// there of a plain name past the scope chain ends at the table, and a store
// goes to it. Null for any other target.
[[gnu::always_inline]] inline VizoNativeHash* OwnClipTable(VizoValue* target, const VizoString& name) {
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  if ((target->HeaderWord() & kMask) != (VizoValue::kCIH | VizoValue::kDefined) || name.IsSpriteMemberName())
    return nullptr;
  VizoCIH* const clip = static_cast<VizoCIH*>(target);
  const VizoCharacterInst* inst = clip->GetInstance();
  return inst == nullptr || inst->GetTextInst() == nullptr ? &clip->GetHash() : nullptr;
}

}  // namespace

VizoValue* VizoActionInterpreter::getVariable(VizoValue* target, VizoValue* with, const VizoString& name) {
  const VornStringC& text = name.GetText();
  if (with != nullptr || !name.IsPlainMemberName()) return getVariable(target, with, text, true, false);
  if (target == nullptr || target == gpUndefinedCIH) return gpUndefinedValue;
  if (VizoValue* v = ScopeVariable(target, name)) return v;
  // The clip's own member, where the clip's own answer and the keywords cannot come first.
  if (const VizoNativeHash* h = OwnClipTable(target, name)) {
    if (const int at = h->FindLiveFrom(name.mSlotHint, text); at >= 0 && h->ValueAt(at) != nullptr) {
      name.mSlotHint = at;
      return h->ValueAt(at);
    }
  }
  // The rest of the general look-up for such a name.
  if (!target->IsDefined()) return gpUndefinedValue;
  if (VizoValue* v = target->objectMemberLookup(target, &text)) return v;
  if (VizoValue* v = target->findChild(&text, nullptr)) return v;
  return ClipVariable(mpRunningFunction, target, text, text, false);
}

namespace {

// ScopeVariable past its first try, from the innermost table on: null for a
// name that is not plain.
[[gnu::noinline]] VizoValue* ScopeChainVariable(VizoFrameStack* f, const VizoString& name) {
  if (!name.IsPlainMemberName()) return nullptr;
  const VornStringC& text = name.GetText();
  for (; f != nullptr; f = f->GetParentScope()) {
    const VizoNativeHash& h = f->GetHash();
    if (const int at = h.FindLiveFrom(name.mSlotHint, text); at >= 0) {
      if (VizoValue* v = h.ValueAt(at)) {
        name.mSlotHint = at;
        return v;
      }
    }
  }
  return nullptr;
}

}  // namespace

VizoValue* VizoActionInterpreter::ScopeVariable(VizoValue* target, const VizoString& name) {
  // What the general look-up does for a plain name: no '$', no path, no
  // dedicated slot, so the scope chain's tables are read at the slot itself.
  if (target == nullptr || target == gpUndefinedCIH) return nullptr;
  VizoFrameStack* const f = NameScope();
  if (f == nullptr) return nullptr;
  // The innermost table holding the name at its hint is where the walk would
  // end; the rest, and the name's class when it is not known yet, out of line.
  VizoValue* const v = f->GetHash().ValueAtHint(name.mSlotHint, name.GetText());
  if (v != nullptr && name.IsPlainMemberName()) return v;
  return ScopeChainVariable(f, name);
}

int VizoActionInterpreter::setVariable(VizoValue* target, VizoValue* with, const VornStringC& name, VizoValue* value,
                                       bool global, bool scopeChain, bool noPath, int* slotHint) {
  VizoValue* object = target;
  VornStringC split;
  const VornStringC* lastName = &name;
  if (!noPath && (with != nullptr || IsPath(name.c_str()))) {
    getContext(target, with, name, &object, &split);
    lastName = &split;
  }
  const VornStringC& last = *lastName;
  // A hint is for the whole name, not for a path's last part.
  if (lastName != &name) slotHint = nullptr;
  if (object == nullptr || last.IsEmpty()) return 0;
  if (const VizoCIH* clip = AsClip(object); clip != nullptr && clip->GetInstanceKind() == 1) return 0;
  if (object->IsDefined() && object->objectMemberSet(target, &last, value) != 0) return 1;
  VizoScriptFunctionBase* running = Running(mpRunningFunction);
  if (!global) {
    if (running != nullptr) {
      if (VizoScriptFunctionBase::spFrameStack == nullptr) running->CreateFrameStack();
      if (VizoFrameStack* f = VizoScriptFunctionBase::spFrameStack) f->GetHash().Set(&last, value);
      return 1;
    }
  } else if (scopeChain && running != nullptr) {
    // A store finds the local's slot once, as the look-up before it does; the
    // dedicated names and a removal take the table's own way.
    const bool inPlace = value != nullptr && !VizoNativeHash::IsPrototypeName(last) &&
                         !VizoNativeHash::Is__Proto__Name(last);
    for (VizoFrameStack* f = NameScope(); f != nullptr; f = f->GetParentScope()) {
      VizoNativeHash& h = f->GetHash();
      const int at = !inPlace ? -1 : slotHint != nullptr ? h.FindLiveFrom(*slotHint, last) : h.FindLive(last);
      if (at >= 0 && h.ValueAt(at) != nullptr) {
        if (slotHint != nullptr) *slotHint = at;
        h.SetAt(at, value);
        return 1;
      }
      if (!inPlace && h.Lookup(&last) != nullptr) {
        h.Set(&last, value);
        return 1;
      }
    }
  }
  VizoNativeHash* hash = TableOf(object);
  if (hash != nullptr) {
    if (object == with && value == nullptr && hash->Lookup(&last) == nullptr) {
      if (VizoNativeHash* t = TableOf(target)) hash = t;
    }
    hash->Set(&last, value);
    VizoNativeHash::UpdateObjectMethods(object, &last, value == nullptr || !value->IsDefined());
    if (object == gpGlobalObjectPrototype && IsScriptFunction(value)) {
      if (VizoNativeHash* fh = TableOf(value)) {
        if (VizoNativeHash* ph = TableOf(fh->GetPrototype())) ph->Set__Proto__(nullptr);
      }
    }
    return 1;
  }
  if (!object->isCIH()) {
    if (running != nullptr && !noPath) {
      if (VizoNativeHash* h = TableOf(running->GetOwningClip())) h->Set(&last, value);
    }
  } else if (VizoCIH* clip = AsClip(object); clip != nullptr && clip->IsButton()) {
    if (VizoNativeHash* h = TableOf(clip->GetParent())) h->Set(&last, value);
  }
  return 1;
}

namespace {

// Whether setVariable on the target goes past the target's own store to the
// scope chain for any value: a defined clip that no store of the name belongs to.
[[gnu::always_inline]] inline bool StoreReachesScope(VizoValue* target, const VizoString& name) {
  const VizoCIH* clip = AsClip(target);
  return clip != nullptr && clip->IsDefined() && clip->GetInstanceKind() != 1 &&
         !clip->MayTakeMemberStore(name.IsSpriteMemberName());
}

// Whether making a number record for the immediate would take one from its
// kind's free list, so that it cannot meet an exhausted pool.
bool RecordFree(const VizoValue* immediate) {
  return VizoValue::IsImmediateFloat(immediate) ? VizoFloat::spFirstFree != nullptr
                                                : VizoInteger::spFirstFree != nullptr;
}

// The scope chain's part of that store past its first try, from the innermost
// table on: false when no table holds the name.
[[gnu::noinline]] bool StoreInScopeChain(VizoFrameStack* f, const VizoString& name, VizoValue** slot) {
  for (; f != nullptr; f = f->GetParentScope()) {
    VizoNativeHash& h = f->GetHash();
    const int at = h.FindLiveFrom(name.mSlotHint, name.GetText());
    if (at >= 0 && h.ValueAt(at) != nullptr) {
      name.mSlotHint = at;
      h.StoreSlot(at, slot);
      return true;
    }
  }
  return false;
}

}  // namespace

int VizoActionInterpreter::setVariable(VizoValue* target, VizoValue* with, const VizoString& name, VizoValue** slot) {
  const VornStringC& text = name.GetText();
  // What the general store does for such a name up to the scope chain: no path to
  // follow, no store of the clip's own, the dedicated names excluded.
  VizoScriptFunctionBase* running = nullptr;
  if (with == nullptr && VizoValue::IsImmediate(*slot) && RecordFree(*slot) &&
      (running = Running(mpRunningFunction)) != nullptr && name.IsPlainMemberName() && StoreReachesScope(target, name)) {
    VizoFrameStack* const f = RunningScope(running);
    // The innermost table holding the name at its hint is where the walk would
    // end. That slot is live, so its number record takes the value in place
    // (as StoreSlot does) without the slot looked at again.
    if (f != nullptr) {
      VizoNativeHash& h = f->GetHash();
      if (VizoValue* const held = h.ValueAtHint(name.mSlotHint, text)) {
        if (!VizoOverwriteNumber(held, *slot)) h.SetAt(name.mSlotHint, VizoValue::Materialize(slot));
        return 1;
      }
    }
    if (StoreInScopeChain(f, name, slot)) return 1;
    // Past the scope chain the store goes to the clip's own table: a member
    // there is stored in place.
    if (VizoNativeHash* h = OwnClipTable(target, name)) {
      if (const int at = h->FindLiveFrom(name.mSlotHint, text); at >= 0) {
        name.mSlotHint = at;
        h->StoreSlot(at, slot);
        return 1;
      }
    }
  }
  return setVariable(target, with, text, VizoValue::Materialize(slot), true, true, false, &name.mSlotHint);
}

bool VizoActionInterpreter::StepScopeNumber(VizoValue* target, const VizoString& read, const VizoString& stored,
                                            int by, uint32_t count) {
  if (target == nullptr || target == gpUndefinedCIH || read.GetText().GetData() != stored.GetText().GetData())
    return false;
  VizoScriptFunctionBase* const running = Running(mpRunningFunction);
  if (running == nullptr || !read.IsPlainMemberName()) return false;
  // The table both the read and the store try first.
  VizoFrameStack* const f = RunningScope(running);
  if (f == nullptr) return false;
  VizoNativeHash& h = f->GetHash();
  const int at = read.mSlotHint;
  VizoSlotNumber a;
  const VizoValue* const held = h.ValueAtHint(at, read.GetText());
  if (held == nullptr || !VizoNumberOf(held, &a)) return false;
  VizoValue* stepped = vizo_code::StepImmediate(a, by);
  // setVariable's own way to the scope chain, which then ends at this slot.
  if (!RecordFree(stepped) || !StoreReachesScope(target, stored)) return false;
  mExecuted += count;
  stored.mSlotHint = at;
  if (!VizoOverwriteNumber(h.ValueAt(at), stepped)) {
    h.SetAt(at, VizoValue::Materialize(&stepped));
    VizoValue::DropSlot(stepped);
  }
  return true;
}

VizoValue* VizoActionInterpreter::getObject(VizoValue* start, VizoValue* with, const VornStringC& path) {
  if (path.IsEmpty()) return nullptr;
  VizoValue* object = nullptr;
  VornStringC last;
  getContext(start, with, path, &object, &last);
  if (object == nullptr) return nullptr;
  if (last.IsEmpty()) return TableOf(object) != nullptr ? object : nullptr;
  VizoValue* found = object->findChild(&last, with);
  return TableOf(found) != nullptr ? found : nullptr;
}

void VizoActionInterpreter::valueToObject(VizoValue* target, VizoValue* with, VizoValue* value, VizoValue** object) {
  if (value == nullptr) return;
  if (value->isCIH() || (value->IsDefined() && TableOf(value) != nullptr && !value->isString())) {
    *object = value;
    return;
  }
  if (value->IsDefined() && value->isString()) {
    VornStringC path;
    value->toString(path);
    *object = getObject(target, with, path);
  }
}

const char* VizoActionInterpreter::urlDecode(const char* text, VornStringC* name, VornStringC* value) {
  if (text == nullptr || *text == 0) return nullptr;
  const char* end = std::strchr(text, '&');
  if (end == nullptr) end = text + std::strlen(text);
  const char* eq = nullptr;
  for (const char* p = text; p < end; ++p) {
    if (*p == '=') eq = p;
  }
  if (eq == nullptr) return nullptr;
  const VornStringC rawName = VornStringC(text).Left(static_cast<int>(eq - text));
  const VornStringC rawValue = VornStringC(eq + 1).Left(static_cast<int>(end - eq - 1));
  VizoUnescape(rawName.c_str(), *name);
  VizoUnescape(rawValue.c_str(), *value);
  return *end == '&' ? end + 1 : end;
}

void VizoActionInterpreter::loadVariables(VizoValue* target, VizoValue* with, const char* url) {
  VizoValue* answer = nullptr;
  if (url != nullptr && *url != 0) {
    if (gVizoFuncs.pLoadVariables != nullptr) answer = gVizoFuncs.pLoadVariables(url);
  } else if (gVizoFuncs.pLoadVariablesNoAddress != nullptr) {
    answer = gVizoFuncs.pLoadVariablesNoAddress();
  }
  if (answer == nullptr) return;
  answer->AddRef();
  VornStringC text;
  answer->toString(text);
  const char* p = text.c_str();
  VornStringC name, value;
  while ((p = urlDecode(p, &name, &value)) != nullptr) {
    if (name.IsEmpty()) continue;
    setVariable(target, with, name, VizoString::Create(value), true, true, false);
  }
  answer->Release();
}

namespace {

int LevelOf(const VizoCIH* root) {
  for (int i = 0; i < 25; ++i) {
    if (_VizoGetAnimationAtLevel(i) == root) return i;
  }
  return 0;
}

// The chain from the level root down to the clip.
int ChainOf(VizoCIH* clip, VizoCIH** chain, int max) {
  int n = 0;
  for (VizoCIH* c = clip; c != nullptr && n < max; c = c->GetParent()) chain[n++] = c;
  return n;
}

}  // namespace

namespace {

// A clip without a name gets "instance" and its depth, and its parent knows it by it.
const VornStringC& PathName(VizoCIH* c) {
  if (c->GetName().IsEmpty() && c->GetParent() != nullptr) {
    VornStringC name;
    name.Format("instance%d", c->GetDepth());
    c->SetName(name.c_str());
    if (VizoNativeHash* h = c->GetParent()->GetNativeHashVirtual()) h->Set(&c->GetName(), c);
  }
  return c->GetName();
}

}  // namespace

void VizoActionInterpreter::getName(VizoValue* clip, VornStringC* text) {
  text->Clear();
  VizoCIH* c = AsClip(clip);
  if (c == nullptr) return;
  VizoCIH* chain[256];
  const int n = ChainOf(c, chain, 256);
  text->Format("_level%d", LevelOf(chain[n - 1]));
  for (int i = n - 2; i >= 0; --i) {
    *text += ".";
    *text += PathName(chain[i]);
  }
}

void VizoActionInterpreter::getName2(VizoValue* clip, VornStringC* text) {
  text->Clear();
  VizoCIH* c = AsClip(clip);
  if (c != nullptr) {
    VizoCIH* chain[256];
    const int n = ChainOf(c, chain, 256);
    const int level = LevelOf(chain[n - 1]);
    if (level != 0) text->Format("_level%d", level);
    for (int i = n - 2; i >= 0; --i) {
      *text += "/";
      *text += PathName(chain[i]);
    }
  }
  if (text->IsEmpty()) *text = "/";
}

bool VizoActionInterpreter::isFSCommand(const char* text) {
  return text != nullptr && std::strncmp(text, "FSCommand:", 10) == 0;
}
