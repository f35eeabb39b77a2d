/*
 * Lets scripts tint a clip through an object that holds a counted reference to it. Construction
 * resolves a path or takes a handle and keeps it only if it is of a usable kind; otherwise the
 * object exists without a target and its methods answer undefined. The methods read and write the
 * clip's own colour transform, so several objects on one clip see each other's changes. Setters
 * finish by calling the display hook, if one is installed, to report the clip as changed.
 */
#include "ui/player/VizoColor.h"

#include <string>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"

VizoNativeFunction* VizoScriptColour::psMethod_setRGB = nullptr;
VizoNativeFunction* VizoScriptColour::psMethod_getRGB = nullptr;
VizoNativeFunction* VizoScriptColour::psMethod_getTransform = nullptr;
VizoNativeFunction* VizoScriptColour::psMethod_setTransform = nullptr;

namespace {

constexpr int kInstanceDynamicText = 2;
constexpr int kInstanceSprite = 5;
constexpr int kInstanceSpriteOther = 16;

// Member names with their channel and word (false: multiply, true: add).
struct TransformMember {
  int name;
  int channel;
  bool add;
};
// Each value is an index into kMemberNames, so the enum and the name array must keep the same
// order.
enum { kRa, kGa, kBa, kAa, kRb, kGb, kBb, kAb };
constexpr const char* kMemberNames[8] = {"ra", "ga", "ba", "aa", "rb", "gb", "bb", "ab"};
constexpr TransformMember kMembers[8] = {
    {kRa, VizoColorHelper::kRed, false},  {kGa, VizoColorHelper::kGreen, false},
    {kBa, VizoColorHelper::kBlue, false}, {kAa, VizoColorHelper::kAlpha, false},
    {kRb, VizoColorHelper::kRed, true},   {kGb, VizoColorHelper::kGreen, true},
    {kBb, VizoColorHelper::kBlue, true},  {kAb, VizoColorHelper::kAlpha, true},
};

bool Named(const VornStringC* name, const char* text) {
  const VornStringC t(text);
  return name != nullptr && name->EqualNoCase(t);
}

// Only a Color has a target: any other this-object acts as a Color without one.
VizoCIH* TargetOf(VizoValue* self) {
  // The kind is checked before the cast because a script can call these methods on any object. A
  // handle that is no longer defined counts as no target.
  if (self == nullptr || !self->IsDefined() || self->GetKind() != VizoValue::kColor) return nullptr;
  VizoCIH* t = static_cast<VizoScriptColour*>(self)->GetTarget();
  return (t != nullptr && t->IsDefined()) ? t : nullptr;
}

// isCIH must come first, since the cast to read the instance kind is valid only for a clip handle.
bool UsableTarget(VizoValue* v) {
  if (v == nullptr || !v->isCIH(true)) return false;
  const int kind = static_cast<VizoCIH*>(v)->GetInstanceKind();
  return kind == kInstanceSprite || kind == kInstanceSpriteOther || kind == kInstanceDynamicText;
}

}  // namespace

VizoValue* VizoResolveTargetPath(const char* path) {
  if (path == nullptr) return nullptr;
  VizoValue* at = gVizoActionInterpreter.TopContext();
  // Without a running context the walk also starts at level 0, as it does for a leading slash.
  if (*path == '/' || at == nullptr) at = _VizoGetAnimationAtLevel(0);
  std::string part;
  for (const char* p = path;; ++p) {
    if (*p == '.' || *p == '/' || *p == 0) {
      // Empty parts are skipped, so "/a//b" visits a and then b. The final zero is treated as a
      // separator too, which lets the last name be looked up before the loop ends.
      if (!part.empty()) {
        if (at == nullptr) return nullptr;
        const VornStringC name(part.c_str());
        at = at->findChild(&name);
        part.clear();
      }
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return at;
}

// A text argument is resolved from the running script's clip and anything else is taken as the
// target itself. A path that leads nowhere gives a Color without a target, not a failure.
VizoScriptColour* VizoScriptColour::Construct(int argc) {
  VizoValue* target = nullptr;
  if (argc >= 1) {
    VizoValue* a = VizoNativeArg(0, argc);
    if (a->IsDefined() && a->GetKind() == kString) {
      VornStringC path;
      a->toString(path);
      target = VizoResolveTargetPath(path.c_str());
    } else {
      target = a;
    }
  }
  return new VizoScriptColour(target);
}

// The clip matters only when the first argument is text; in the other cases this behaves as
// Construct.
VizoScriptColour* VizoScriptColour::ConstructFrom(VizoValue* clip, int argc) {
  if (clip == nullptr || argc < 1) return Construct(argc);
  VizoValue* a = VizoNativeArg(0, argc);
  if (!a->IsDefined() || a->GetKind() != kString) return Construct(argc);
  VornStringC path;
  a->toString(path);
  return new VizoScriptColour(gVizoActionInterpreter.getObject(clip, nullptr, path));
}

// An unusable target is dropped without an error, and the reference is taken only for one that is
// kept.
VizoScriptColour::VizoScriptColour(VizoValue* target) : VizoObject(kColor, 8) {
  if (!UsableTarget(target)) return;
  mpTarget = static_cast<VizoCIH*>(target);
  mpTarget->AddRef();
}

VizoValue* VizoScriptColour::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (Named(name, "setRGB")) return VizoSharedMethod(psMethod_setRGB, sMethod_setRGB);
  if (Named(name, "getRGB")) return VizoSharedMethod(psMethod_getRGB, sMethod_getRGB);
  if (Named(name, "getTransform")) return VizoSharedMethod(psMethod_getTransform, sMethod_getTransform);
  if (Named(name, "setTransform")) return VizoSharedMethod(psMethod_setTransform, sMethod_setTransform);
  return nullptr;
}

void VizoScriptColour::RegisterReferences() {
  VizoObject::RegisterReferences();
  // The collector gets the address of a local copy and may change it, so the value is read back
  // and its type checked before it becomes the target again.
  VizoValue* target = mpTarget;
  ReportReference(this, &target, "CIH", 1);
  mpTarget = (target != nullptr && target->isCIH(true)) ? static_cast<VizoCIH*>(target) : nullptr;
}

void VizoScriptColour::DestroyGCPointers() {
  // The member is cleared before Release, so anything that runs during the release finds no target
  // here.
  VizoCIH* t = mpTarget;
  mpTarget = nullptr;
  if (t != nullptr) t->Release();
  VizoObject::DestroyGCPointers();
}

void VizoScriptColour::CleanNativeFunctions() {
  VizoCleanSharedMethod(psMethod_setRGB);
  VizoCleanSharedMethod(psMethod_getRGB);
  VizoCleanSharedMethod(psMethod_getTransform);
  VizoCleanSharedMethod(psMethod_setTransform);
}

VizoValue* VizoScriptColour::sMethod_setRGB(VizoValue* self, int argc) {
  VizoCIH* t = TargetOf(self);
  if (t == nullptr || argc < 1) return gpUndefinedValue;
  // Only the lower 24 bits count, so a value such as 0x12FF0000 sets plain red.
  const uint32_t rgb = static_cast<uint32_t>(VizoNativeArg(0, argc)->toInteger()) & 0xFFFFFFu;
  VizoCXForm& cx = t->GetWritableCXForm();
  cx.add.SetValue(0xFF000000u | rgb);
  // With the colour multipliers at 0 the clip's own colours vanish and only the added colour
  // shows. The alpha multiplier is kept, so transparency survives.
  for (int c : {VizoColorHelper::kRed, VizoColorHelper::kGreen, VizoColorHelper::kBlue}) cx.multiply.SetValue(c, 0);
  t->SetScriptControlled();
  if (gVizoDisplayHooks.moved != nullptr) gVizoDisplayHooks.moved(t);
  return gpUndefinedValue;
}

VizoValue* VizoScriptColour::sMethod_getRGB(VizoValue* self, int) {
  VizoCIH* t = TargetOf(self);
  if (t == nullptr) return gpUndefinedValue;
  // Reads the added colour only, the word that setRGB writes; a tint made by multipliers alone
  // does not show up here.
  return VizoInteger::Create(static_cast<int>(t->GetCXForm().add.GetUint32ARGB() & 0xFFFFFFu));
}

// Returns a new object with the eight channel values, so changing it has no effect on the clip
// until it is handed to setTransform.
VizoValue* VizoScriptColour::sMethod_getTransform(VizoValue* self, int argc) {
  VizoCIH* t = TargetOf(self);
  if (t == nullptr || argc != 0) return gpUndefinedValue;
  VizoObject* o = VizoObject::Create(kObject, 8);
  if (o == nullptr) return gpUndefinedValue;
  const VizoCXForm& cx = t->GetCXForm();
  for (const TransformMember& m : kMembers) {
    const VornStringC name(kMemberNames[m.name]);
    const VizoColorHelper& word = m.add ? cx.add : cx.multiply;
    VizoValue* v = VizoInteger::Create(word.GetValue(m.channel));
    if (v != nullptr) o->GetHash().Set(&name, v);
  }
  return o;
}

VizoValue* VizoScriptColour::sMethod_setTransform(VizoValue* self, int argc) {
  VizoCIH* t = TargetOf(self);
  VizoValue* from = VizoNativeArg(0, argc);
  if (t == nullptr || from == nullptr || !from->IsDefined() || from->GetKind() != kObject) return gpUndefinedValue;
  VizoNativeHash& table = static_cast<VizoObject*>(from)->GetHash();
  VizoCXForm& cx = t->GetWritableCXForm();
  for (const TransformMember& m : kMembers) {
    const VornStringC name(kMemberNames[m.name]);
    const VizoValue* v = table.Lookup(&name);
    // A name missing from the object leaves its channel as it was: passing only ra changes the red
    // multiplier and nothing else. Values are stored without conversion, in the same units
    // getTransform reports.
    if (v == nullptr) continue;
    (m.add ? cx.add : cx.multiply).SetValue(m.channel, v->toInteger());
  }
  if (gVizoDisplayHooks.moved != nullptr) gVizoDisplayHooks.moved(t);
  return gpUndefinedValue;
}
