// Name resolution on a value, and the member text forms of name=value pairs.
#include <cstdlib>
#include <cstring>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoString.h"

namespace {

// The numbers ObjectIndex gives the reserved names. The levels fill two separate ranges, so a test
// for a level needs both: 6 to 15 for levels 0 to 9, and 21 to 35 for levels 10 to 24.
enum Keyword {
  kTarget = 1,
  kThisWord = 2,
  kRoot = 3,
  kKeyWord = 4,
  kMathWord = 5,
  kLevel0 = 6,
  kLevel9 = 15,
  kParent = 16,
  kExternWord = 17,
  kSuperWord = 18,
  kGlobalWord = 19,
  kMouseWord = 20,
  kLevel10 = 21,
  kLevel24 = 35,
  kStringWord = 36,
  kStageWord = 37,
  kAlternateInput = 38,
};

VizoNativeHash* TableOf(VizoValue* v) {
  return (v != nullptr && v->ContainsNativeHashVirtual()) ? v->GetNativeHashVirtual() : nullptr;
}

// In line: every preload of this asks, as often twice.
[[gnu::always_inline]] inline bool OnChainOf(VizoValue* link, VizoValue* of) {
  // Mind the order: link is looked for on the prototype chain of the second argument, and a null
  // on either side means no.
  return link != nullptr && of != nullptr && VizoOnProtoChain(of, link);
}

VizoCIH* AsClip(VizoValue* v) { return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr; }

// Chooses between self, the top context and the top call target. A defined call target wins when
// it is the context or on its prototype chain, then self when it is on that chain, else the
// context. With context o and chain P, Q, call target Q gives Q; an unrelated call target with
// self P gives P.
[[gnu::always_inline]] inline VizoValue* ResolveThis(VizoValue* self) {
  VizoValue* t = gVizoActionInterpreter.TopContext();
  if (t == nullptr || t == self) return self;
  VizoValue* s = gVizoActionInterpreter.TopCallTarget();
  if (s != nullptr && s->IsDefined()) {
    if (s == t) return t;
    if (OnChainOf(t, s)) return s;
  }
  if (OnChainOf(t, self)) return self;
  return t;
}

// A target that is not a clip falls back on the root of the running function, and then on level 0.
// The kind test guards the cast: only these three kinds are treated as script functions.
VizoValue* ResolveRoot(VizoValue* target) {
  VizoCIH* start = AsClip(target);
  if (start == nullptr) {
    VizoValue* running = gVizoActionInterpreter.mpRunningFunction;
    const int kind = running != nullptr ? running->GetKind() : 0;
    if (kind == VizoValue::kScriptFunction1 || kind == VizoValue::kScriptFunction2 ||
        kind == VizoValue::kByteCodeBlock) {
      start = AsClip(static_cast<VizoScriptFunctionBase*>(running)->GetRoot());
    }
  }
  return start != nullptr ? start->GetRootAnimation() : _VizoGetAnimationAtLevel(0);
}

// Chooses between the context's prototype p and p's own prototype, up. An object inheriting from
// MovieClip gives p, or up when its second-class flag is set; a context that is itself a prototype
// gives p. Where p has a super constructor, p is the answer unless the context is also the top
// call target. Then a clip gives p only while its constructor runs, and an object with a class
// gives up.
VizoValue* ResolveSuper(VizoValue* self) {
  VizoValue* t = gVizoActionInterpreter.TopContext();
  VizoNativeHash* th = TableOf(t);
  VizoValue* p = th != nullptr ? th->Get__Proto__() : nullptr;
  if (p == nullptr) return gpUndefinedValue;
  VizoNativeHash* ph = TableOf(p);
  if (t != self && !t->isCIH() && t->isMCInParentChain()) {
    // A value that is no VizoObject yields null here and takes the plain answer p.
    const VizoObject* object = dynamic_cast<const VizoObject*>(t);
    if (object != nullptr && object->GetSecondClassFlag() && ph != nullptr) return ph->Get__Proto__();
    return p;
  }
  if (t->isPrototype()) return p;
  // The isPrototype test must come first, as the cast is valid only for a prototype.
  if (p->isPrototype() && static_cast<VizoPrototype*>(p)->GetSuperConstructor() != nullptr) {
    if (gVizoActionInterpreter.GetCallTargetCount() > 0 && gVizoActionInterpreter.TopCallTarget() == t) {
      VizoValue* up = ph != nullptr ? ph->Get__Proto__() : nullptr;
      if (const VizoCIH* clip = AsClip(t)) return clip->GetRunningConstructor() ? p : up;
      if (t->GetHasClass() != 0) return up;
    }
    return p;
  }
  VizoValue* up = ph != nullptr ? ph->Get__Proto__() : nullptr;
  return up != nullptr ? up : gpUndefinedValue;
}

// Skips the six characters before the digits, so "_level12" gives 12. Call it only with a name
// already matched as a level, which is long enough for the skip.
VizoValue* Level(const VornStringC* name) { return _VizoGetAnimationAtLevel(std::atoi(name->c_str() + 6)); }

VizoValue* GlobalMember(VizoNativeHash* table, const VornStringC* name) {
  return table != nullptr ? table->Lookup(name) : nullptr;
}

}  // namespace

VizoValue* VizoValue::findThis() { return ResolveThis(this); }
VizoValue* VizoValue::findSuper() { return ResolveSuper(this); }

// Reserved names are matched first, so a member with such a name is not reached here. After them
// come the target's own members, its prototype chain, the extension object and last the globals.
// The words for this and super resolve from the value itself, while root and parent resolve from
// the scope when one is given.
VizoValue* VizoValue::findChild(const VornStringC* name, VizoValue* scope) {
  if (name == nullptr) return nullptr;
  VizoValue* target = scope != nullptr ? scope : this;
  if (const VizoMemberEntry* e = ObjectIndex::in_word_set(name->c_str(), name->GetLength())) {
    const int n = e->number;
    if ((n >= kLevel0 && n <= kLevel9) || (n >= kLevel10 && n <= kLevel24)) return Level(name);
    switch (n) {
      case kThisWord: return ResolveThis(this);
      case kRoot: return ResolveRoot(target);
      case kKeyWord: return gpGlobalKeyObject;
      case kMathWord: return gpGlobalMathObject;
      case kParent: {
        const VizoCIH* clip = AsClip(target);
        return clip != nullptr ? clip->GetParent() : nullptr;
      }
      case kExternWord: return gpExternValue;
      case kSuperWord: return ResolveSuper(this);
      case kGlobalWord: return gpGlobalGlobalObject;
      case kMouseWord: return gpGlobalMouseObject;
      case kStringWord: return gpGlobalStringObject;
      case kStageWord: return gpGlobalStageObject;
      default: return nullptr;  // _target, AlternateInput
    }
  }
  // Stands after the reserved names, which therefore resolve even on an undefined value.
  if (!target->IsDefined()) return nullptr;
  VizoValue* found = nullptr;
  if (VizoNativeHash* own = TableOf(target)) {
    found = own->Lookup(name);
    if (found == nullptr) {
      VizoWalkProtoChain(target, [&](VizoValue* p) {
        VizoNativeHash* h = TableOf(p);
        found = h != nullptr ? h->Lookup(name) : nullptr;
        // Returning true stops the walk, so the nearest prototype holding the name wins.
        return found != nullptr;
      });
    }
  }
  if (found != nullptr) return found;
  if (gpGlobalExtensionObject != nullptr) {
    if (VizoValue* v = GlobalMember(&gpGlobalExtensionObject->GetHash(), name)) return v;
  }
  // Passing the value itself as the scope keeps the search out of the globals; a null scope
  // searches the same members but goes on to them.
  if (scope != nullptr && scope == this) return nullptr;
  return gpGlobalGlobalObject != nullptr ? GlobalMember(&gpGlobalGlobalObject->GetHash(), name) : nullptr;
}

// Both prototypes are fetched from the globals by name at each call. The walk ends at MovieClip's
// prototype with true, or early at Object's with false; MovieClip's prototype itself also counts.
bool VizoValue::isMCInParentChain() const {
  if (gpGlobalGlobalObject == nullptr) return false;
  VizoNativeHash& globals = gpGlobalGlobalObject->GetHash();
  VizoNativeHash* mcTable = TableOf(globals.Lookup(&StringPool::saConstant[StringPool::kMovieclip]));
  VizoNativeHash* objTable = TableOf(globals.Lookup(&StringPool::saConstant[StringPool::kObject]));
  const VizoValue* m = mcTable != nullptr ? mcTable->GetPrototype() : nullptr;
  const VizoValue* o = objTable != nullptr ? objTable->GetPrototype() : nullptr;
  if (m == nullptr) return false;
  if (this == m) return true;
  bool isMC = false;
  VizoWalkProtoChain(const_cast<VizoValue*>(this), [&](VizoValue* p) {
    if (p == m) {
      isMC = true;
      return true;
    }
    return p == o;
  });
  return isMC;
}

namespace {

// name=value pairs of the members that pass, joined by "&".
template <typename Keep> void EncodeMembers(VizoValue* v, VornStringC& out, Keep keep) {
  // Cleared before the checks, so an undefined value or one without a table gives an empty text.
  out.Clear();
  VizoNativeHash* table = v->IsDefined() ? TableOf(v) : nullptr;
  if (table == nullptr) return;
  for (const VizoHashItem* it = table->GetFirstItem(); it != nullptr; it = table->GetNextItem(it)) {
    const VornStringC name = it->GetName();
    if (!keep(name, it->GetValue())) continue;
    VornStringC text;
    it->GetValue()->toString(text);
    out += name;
    out += "=";
    out += text;
    out += "&";
  }
  // Each pair adds its own separator, so "a=1&b=2&" becomes "a=1&b=2".
  out.EndWithRemove("&");
}

}  // namespace

void VizoValue::urlEncode(VornStringC& out) {
  EncodeMembers(this, out, [](const VornStringC& name, const VizoValue*) {
    return !VizoNativeHash::IsPrototypeName(name) && !VizoNativeHash::Is__Proto__Name(name);
  });
}

// Only the render-control members: names beginning "_", but not "__proto__",
// "_type" or a native function.
void VizoValue::urlEncodeCustomRender(VornStringC& out) {
  EncodeMembers(this, out, [](const VornStringC& name, const VizoValue* v) {
    if (name[0] != '_' || std::strcmp(name.c_str(), "__proto__") == 0 || std::strcmp(name.c_str(), "_type") == 0) {
      return false;
    }
    // The kind is read only from a defined value; an undefined member keeps its pair.
    return !(v->IsDefined() && v->GetKind() == kNativeFunction);
  });
}
