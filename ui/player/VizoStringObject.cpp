/*
 * Wraps one string value in a script object: the wrapper owns one reference to it, and a member
 * lookup asks the string first and turns to the object's own members only when that gives null.
 */
#include "ui/player/VizoStringObject.h"

#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoString.h"

VizoStringObject* VizoStringObject::Construct(int argc) {
  VizoStringObject* o = new VizoStringObject();
  if (o == nullptr) return nullptr;
  VornStringC text;
  // Any other argument count leaves the text empty.
  if (argc == 1) VizoNativeArg(0, argc)->toString(text);
  o->setString(VizoString::Create(text));
  return o;
}

VizoStringObject::~VizoStringObject() { setString(nullptr); }

void VizoStringObject::setString(VizoString* s) {
  // Adding the new reference before releasing the old one keeps the string alive when both are the
  // same.
  if (s != nullptr) s->AddRef();
  VizoString* old = mpString;
  mpString = s;
  if (old != nullptr) old->Release();
}

VizoValue* VizoStringObject::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (mpString != nullptr) {
    VizoValue* v = mpString->objectMemberLookup(target, name);
    if (v != nullptr) return v;
  }
  return VizoObject::objectMemberLookup(target, name);
}
