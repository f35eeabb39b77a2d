/*
 * Backs the script Error object with two texts, its message and its name, which scripts read and
 * write through the member hooks. Its toString method is one shared native function, handed out on
 * lookup and given back by CleanNativeFunctions.
 */
#include "ui/player/VizoError.h"

#include <cstring>

#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoString.h"

VizoNativeFunction* VizoError::psMethod_toString = nullptr;

namespace {
bool Is(const VornStringC* name, const char* text) { return name != nullptr && std::strcmp(name->c_str(), text) == 0; }
}  // namespace

VizoError* VizoError::Construct(int argc) {
  VizoError* e = new VizoError();
  // Only a call with exactly one argument sets the message; with none or several it stays "Error".
  if (e != nullptr && argc == 1) VizoNativeArg(0, argc)->toString(e->mMessage);
  return e;
}

VizoValue* VizoError::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (Is(name, "message")) return VizoString::Create(mMessage);
  if (Is(name, "name")) return VizoString::Create(mName);
  if (Is(name, "toString")) return VizoSharedMethod(psMethod_toString, sMethod_toString);
  return nullptr;
}

int VizoError::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  // Other names, toString among them, return 0 and leave both texts alone.
  VornStringC* field = Is(name, "message") ? &mMessage : (Is(name, "name") ? &mName : nullptr);
  if (field == nullptr) return 0;
  VornStringC text;
  if (value != nullptr) value->toString(text);
  // A private copy: the value's text block is not shared.
  field->Duplicate(text);
  return 1;
}

void VizoError::CleanNativeFunctions() { VizoCleanSharedMethod(psMethod_toString); }

VizoValue* VizoError::sMethod_toString(VizoValue* self, int) {
  if (self == nullptr || !self->IsDefined() || self->GetKind() != kError) return gpUndefinedValue;
  VornStringC text;
  self->urlEncode(text);
  // An exhausted pool gives undefined here, not null.
  VizoValue* s = VizoString::Create(text);
  return s != nullptr ? s : gpUndefinedValue;
}
