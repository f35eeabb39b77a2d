/*
 * Lets a script object fetch variables from the host and send its own members out as url-encoded
 * text. Scripts reach the native methods through objectMemberLookup, and the methods that work on
 * the object first check its kind with AsLoadVars. The host is reached through gVizoFuncs, where
 * an entry that is null is passed over. A reply is turned into text and parsed into members of the
 * target by ApplyReply. The loaded flag is cleared when a load starts and set once the host's call
 * has returned.
 */
#include "ui/player/VizoLoadVars.h"

#include <vector>

#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoUrlVariables.h"

VizoNativeFunction* VizoLoadVars::psMethods[VizoLoadVars::kMethodCount] = {};

namespace {

// The order is tied to the member numbers: numbers 1 to 5 use index number - 1, so 2 is send at
// index 1. Number 7, toString, breaks the pattern and uses index 5, since 6 is the loaded flag.
constexpr VizoNativeEntry kEntries[VizoLoadVars::kMethodCount] = {
    VizoLoadVars::sMethod_load,          VizoLoadVars::sMethod_send,           VizoLoadVars::sMethod_sendAndLoad,
    VizoLoadVars::sMethod_getBytesTotal, VizoLoadVars::sMethod_getBytesLoaded, VizoLoadVars::sMethod_toString,
};
constexpr int kBytesKindLoadVars = 3;

// A method can be called with some other object as self; the null returned here makes the callers
// answer undefined.
VizoLoadVars* AsLoadVars(VizoValue* v) {
  return (v != nullptr && v->IsDefined() && v->GetKind() == VizoValue::kLoadVars) ? static_cast<VizoLoadVars*>(v)
                                                                                  : nullptr;
}

VizoValue* NewString(const VornStringC& text) {
  VizoValue* s = VizoString::Create(text);
  return s != nullptr ? s : gpUndefinedValue;
}

// An argument that was not passed becomes empty text, so the host gets an empty string for an
// omitted target or method.
void TextOfArg(int index, int argc, VornStringC& out) {
  VizoValue* v = VizoNativeArg(index, argc);
  if (v != nullptr) {
    v->toString(out);
  } else {
    out.Clear();
  }
}

// The interpreter's variable loading: the reply's pairs become string members.
void ApplyReply(VizoValue* target, VizoValue* reply) {
  // A null or undefined reply leaves the target's members as they are.
  if (target == nullptr || reply == nullptr || !reply->IsDefined()) return;
  reply->AddRef();
  VornStringC text;
  reply->toString(text);
  VizoLoadUrlVariables(target, text.c_str(), text.GetLength());
  reply->Release();
}

}  // namespace

VizoLoadVars* VizoLoadVars::Construct(int) { return new VizoLoadVars(); }

VizoValue* VizoLoadVars::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = LoadVarsMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  switch (e->number) {
    case 6: return VizoBoolean::Get(mLoaded != 0);
    case 7: return VizoSharedMethod(psMethods[5], kEntries[5]);
    case 8: return VizoString::Create("application/x-www-form-urlencoded");
    default: return VizoSharedMethod(psMethods[e->number - 1], kEntries[e->number - 1]);
  }
}

void VizoLoadVars::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

void VizoLoadVars::RemoveVariables() {
  // Names are gathered first because unsetting members during the walk would change the table
  // under its iterator.
  std::vector<VornStringC> names;
  for (const VizoHashItem* it = mHash.GetFirstItem(); it != nullptr; it = mHash.GetNextItem(it)) {
    names.push_back(it->GetName());
  }
  for (const VornStringC& n : names) mHash.Unset(&n);
}

VizoValue* VizoLoadVars::sMethod_load(VizoValue* self, int argc) {
  VizoLoadVars* lv = AsLoadVars(self);
  if (lv == nullptr) return gpUndefinedValue;
  // Cleared before the argument check, so a call with the wrong count also leaves the object not
  // loaded.
  lv->mLoaded = 0;
  if (argc != 1) return VizoBoolean::spBooleanFalse;
  VornStringC url;
  TextOfArg(0, argc, url);
  // Old variables go before the reply is applied, or names absent from the reply would survive the
  // load.
  lv->RemoveVariables();
  if (gVizoFuncs.pLoadVariables != nullptr) ApplyReply(lv, gVizoFuncs.pLoadVariables(url.c_str()));
  lv->mLoaded = 1;
  return VizoBoolean::spBooleanTrue;
}

VizoValue* VizoLoadVars::sMethod_send(VizoValue* self, int argc) {
  VizoLoadVars* lv = AsLoadVars(self);
  if (lv == nullptr) return gpUndefinedValue;
  if (argc == 0 || argc > 3) return VizoBoolean::spBooleanFalse;
  VornStringC url, target, method, variables;
  TextOfArg(0, argc, url);
  TextOfArg(1, argc, target);
  TextOfArg(2, argc, method);
  lv->urlEncode(variables);
  if (gVizoFuncs.pSendVariables != nullptr) {
    gVizoFuncs.pSendVariables(url.c_str(), target.c_str(), method.c_str(), variables.c_str(), 0);
  }
  return VizoBoolean::spBooleanTrue;
}

// With no target object the reply lands on this object.
VizoValue* VizoLoadVars::sMethod_sendAndLoad(VizoValue* self, int argc) {
  VizoLoadVars* lv = AsLoadVars(self);
  if (lv == nullptr) return gpUndefinedValue;
  lv->mLoaded = 0;
  if (argc == 0 || argc > 3) return VizoBoolean::spBooleanFalse;
  VornStringC url, method, variables;
  TextOfArg(0, argc, url);
  VizoValue* target = argc >= 2 ? VizoNativeArg(1, argc) : lv;
  TextOfArg(2, argc, method);
  // The encoding must come before RemoveVariables below, which empties the very members being
  // sent.
  lv->urlEncode(variables);
  // The target is held across the host's calls, which may run anything.
  target->AddRef();
  if (gVizoFuncs.pSendVariables != nullptr) {
    gVizoFuncs.pSendVariables(url.c_str(), "", method.c_str(), variables.c_str(), 1);
  }
  lv->RemoveVariables();
  if (gVizoFuncs.pLoadVariablesNoAddress != nullptr) ApplyReply(target, gVizoFuncs.pLoadVariablesNoAddress());
  VizoReleaseToCaller(target);
  lv->mLoaded = 1;
  return VizoBoolean::spBooleanTrue;
}

VizoValue* VizoLoadVars::sMethod_getBytesTotal(VizoValue*, int) {
  // Without a host entry the count is 0. The number comes from the host and does not depend on the
  // object.
  const int n = gVizoFuncs.pBytesTotal != nullptr ? gVizoFuncs.pBytesTotal(nullptr, kBytesKindLoadVars) : 0;
  return VizoFloat::Create(static_cast<float>(n));
}

VizoValue* VizoLoadVars::sMethod_getBytesLoaded(VizoValue*, int) {
  const int n = gVizoFuncs.pBytesLoaded != nullptr ? gVizoFuncs.pBytesLoaded(nullptr, kBytesKindLoadVars) : 0;
  return VizoFloat::Create(static_cast<float>(n));
}

VizoValue* VizoLoadVars::sMethod_toString(VizoValue* self, int) {
  VizoLoadVars* lv = AsLoadVars(self);
  if (lv == nullptr) return gpUndefinedValue;
  VornStringC text;
  lv->urlEncode(text);
  return NewString(text);
}
