/*
 * Answers member lookups for script objects and prototypes, manages the references they hold, and
 * keeps the table that ties names to constructors. An object's interface list lives in its member
 * table while the length lives in the top byte of its flags, so SetImplementedObjects writes both
 * together. Prototypes hold a counted reference to their super constructor, report it to the
 * collector and drop it on teardown. The registration function takes its arguments from the
 * interpreter's stack and fills a global table, made on first use and removed by
 * VizoDestroyRegistrationHash.
 */
#include "ui/player/VizoObject.h"

#include <cstring>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"

VizoNativeHash* gpObjRegistrationHash = nullptr;
VizoNativeFunction* gpObjRegistrationFunc = nullptr;

namespace {

constexpr const char* kInterfacesStored = "__INTERFACEs__";
constexpr const char* kInterfacesRead = "__INTERFACES__";

// A name shorter than the text cannot match: most names are ruled out without a compare.
bool Is(const VornStringC* name, const char* text) {
  return name != nullptr && name->GetLength() >= std::strlen(text) && std::strcmp(name->c_str(), text) == 0;
}

}  // namespace

VizoObject* VizoObject::Create(int kind, int buckets) { return new VizoObject(kind, buckets); }

VizoValue* VizoObject::objectMemberLookup(VizoValue*, const VornStringC* name) {
  // Null stands both for a name that is not known here and for a function object that has not been
  // set yet.
  return Is(name, "registerClass") ? gpObjRegistrationFunc : nullptr;
}

void VizoObject::SetImplementedObjects(VizoArray* list, int count) {
  const VornStringC name(kInterfacesStored);
  mHash.Set(&name, list);
  // The count has only the eight bits from kInterfaceCountShift up, so it is clamped: -1 is kept
  // as 0 and 300 as 255. The mask then clears the old count and leaves the lower flags alone.
  const uint32_t n = count < 0 ? 0 : (count > 255 ? 255 : static_cast<uint32_t>(count));
  mFlags = (mFlags & ~(0xFFu << kInterfaceCountShift)) | (n << kInterfaceCountShift);
}

VizoArray* VizoObject::GetImplementedObjects(int* count) {
  const int n = static_cast<int>(mFlags >> kInterfaceCountShift);
  if (count != nullptr) *count = n;
  if (n == 0) return nullptr;
  const VornStringC name(kInterfacesRead);
  VizoValue* v = mHash.Lookup(&name);
  return (v != nullptr && v->GetKind() == kArray) ? static_cast<VizoArray*>(v) : nullptr;
}

// True when v is on the prototype chain or, failing that, is one of the counted entries of this
// object's own list. Entries are compared by identity, and their own chains are not searched.
bool VizoObject::DoesImplementObject(const VizoValue* v) {
  if (v == nullptr) return false;
  if (VizoOnProtoChain(this, v)) return true;
  int count = 0;
  const VizoArray* list = GetImplementedObjects(&count);
  if (list == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    if (list->GetAt(i) == v) return true;
  }
  return false;
}

// --- prototypes ---

VizoPrototype* VizoPrototype::Create() { return new VizoPrototype(); }

VizoPrototype::VizoPrototype() : VizoValueWithHash(kPrototype, 8) { SetAllowDelayedDeletion(false); }

VizoValue* VizoPrototype::objectMemberLookup(VizoValue*, const VornStringC* name) {
  return Is(name, "__constructor__") ? mpSuperConstructor : nullptr;
}

int VizoPrototype::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (!Is(name, "__constructor__")) return 0;
  SetSuperConstructor(value);
  return 1;
}

// The new value gains its reference before the old one loses its own, so setting the same value
// again cannot free it in between.
void VizoPrototype::SetSuperConstructor(VizoValue* v) {
  if (v != nullptr) v->AddRef();
  VizoValue* old = mpSuperConstructor;
  mpSuperConstructor = v;
  if (old != nullptr) old->Release();
}

void VizoPrototype::RegisterReferences() {
  VizoValueWithHash::RegisterReferences();
  ReportReference(this, &mpSuperConstructor, "SuperConstructor", 0);
}

void VizoPrototype::DestroyGCPointers() {
  VizoValue* old = mpSuperConstructor;
  // Cleared before the release, so whatever the release sets off finds null here.
  mpSuperConstructor = nullptr;
  if (old != nullptr) old->Release();
  VizoValueWithHash::DestroyGCPointers();
}

// --- native functions ---

VizoNativeFunction* VizoNativeFunction::Create(VizoNativeEntry entry) { return new VizoNativeFunction(entry); }

VizoNativeFunction::VizoNativeFunction(VizoNativeEntry entry) : VizoObject(kNativeFunction, 8), mEntry(entry) {
  SetAllowDelayedDeletion(false);
}

VizoNativeFunction* VizoSharedMethod(VizoNativeFunction*& slot, VizoNativeEntry entry) {
  if (slot == nullptr) {
    slot = VizoNativeFunction::Create(entry);
    if (slot == nullptr) return nullptr;
    slot->setGCRoot(1);
    // This reference belongs to the slot; VizoCleanSharedMethod gives it back.
    slot->AddRef();
  }
  return slot;
}

void VizoCleanSharedMethod(VizoNativeFunction*& slot) {
  VizoNativeFunction* f = slot;
  slot = nullptr;
  if (f != nullptr) f->Release();
}

// --- class registration ---

VizoValue* _gObjRegistrationFunc(VizoValue*, int argumentCount) {
  if (argumentCount != 2) return VizoBoolean::spBooleanFalse;
  const VizoValue* name = gVizoActionInterpreter.stackPeek(0);
  VizoValue* constructor = gVizoActionInterpreter.stackPeek(1);
  if (name == nullptr || !name->IsDefined() || !name->isString() || constructor == nullptr) {
    return VizoBoolean::spBooleanFalse;
  }
  if (gpObjRegistrationHash == nullptr) gpObjRegistrationHash = VizoNativeHash::Create(8);
  if (gpObjRegistrationHash == nullptr) return VizoBoolean::spBooleanFalse;
  VornStringC text;
  name->toString(text);
  // A value of the undefined kind removes the name, and that also returns true.
  if (constructor->GetKind() == VizoValue::kUndefined) {
    gpObjRegistrationHash->Unset(&text);
  } else {
    gpObjRegistrationHash->Set(&text, constructor);
  }
  return VizoBoolean::spBooleanTrue;
}

void VizoDestroyRegistrationHash() {
  VizoNativeHash* table = gpObjRegistrationHash;
  // Cleared first, so a later registration starts a new table.
  gpObjRegistrationHash = nullptr;
  VizoNativeHash::Destroy(table);
}
