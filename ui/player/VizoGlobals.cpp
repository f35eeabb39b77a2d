/*
 * Creates the values that live as long as the player, tears them down in two halves, and
 * implements member access on the global, extern and extension objects. Start-up makes the
 * undefined value first, then the global objects, then the constructors with their prototypes, and
 * last the callback functions. Names resolve through the extension object before the global
 * object's own table, so a registered extension hides a script variable of the same name. Shutdown
 * drops the counted objects first and force-deletes the uncounted ones in the second half.
 */
#include "ui/player/VizoGlobals.h"

#include "ui/player/StringPool.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoColor.h"
#include "ui/player/VizoDate.h"
#include "ui/player/VizoError.h"
#include "ui/player/VizoLoadVars.h"
#include "ui/player/VizoSound.h"
#include "ui/player/VizoXml.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

VizoNone* gpUndefinedValue = nullptr;
VizoCIHNone* gpUndefinedCIH = nullptr;
VizoExtern* gpExternValue = nullptr;
VizoObject* gpGlobalMathObject = nullptr;
VizoObject* gpGlobalKeyObject = nullptr;
VizoObject* gpGlobalMouseObject = nullptr;
VizoObject* gpGlobalStageObject = nullptr;
VizoGlobal* gpGlobalGlobalObject = nullptr;
VizoGlobalExtensionObject* gpGlobalExtensionObject = nullptr;
VizoString* gpGlobalStringObject = nullptr;
VizoPrototype* gpObjectPrototype = nullptr;
// The same object as gpObjectPrototype. Both are set during the kObject turn of start-up, without
// taking a reference.
VizoPrototype* gpGlobalObjectPrototype = nullptr;
VizoPrototype* gpGlobalMovieclipPrototype = nullptr;
VizoNativeFunction* gpCBsetInterval = nullptr;
VizoNativeFunction* gpCBclearInterval = nullptr;
VizoNativeFunction* gpCBisNaN = nullptr;
VizoNativeFunction* gpCBunescape = nullptr;
VizoNativeFunction* gpCBescape = nullptr;
VizoNativeFunction* gpCBboolean = nullptr;
VizoNativeFunction* gpASSetPropFlags = nullptr;

namespace {

// The constructors in _global, by predefined name, in their order.
constexpr int kConstructorNames[] = {
    StringPool::kObject,    StringPool::kArray, StringPool::kSound,    StringPool::kColor,
    StringPool::kDate,      StringPool::kTextformat, StringPool::kMovieclip, StringPool::kXML,
    StringPool::kLoadvars,  StringPool::kError, StringPool::kString,
};

// Pairs a global pointer with its native entry, so that start-up and shutdown walk one table and a
// new callback needs just one more row.
struct CallbackSlot {
  VizoNativeFunction** global;
  VizoNativeEntry entry;
};
const CallbackSlot kCallbacks[] = {
    {&gpCBsetInterval, cbCallMethod_setInterval}, {&gpCBclearInterval, cbCallMethod_clearInterval},
    {&gpCBisNaN, cbCallMethod_isNaN},             {&gpCBunescape, cbCallMethod_unescape},
    {&gpCBescape, cbCallMethod_escape},           {&gpCBboolean, cbCallMethod_boolean},
    {&gpASSetPropFlags, cbCallMethod_ASSetPropFlags},
};

// A global kept for the player's life: one collector root and one reference.
template <typename T> T* Keep(T* v) {
  // Null passes straight through, which lets the caller create several objects in a row and check
  // them together afterwards.
  if (v != nullptr) {
    v->setGCRoot(1);
    v->AddRef();
  }
  return v;
}

// Undoes Keep. The global is cleared before the object is taken apart, so code reached from the
// teardown finds null and not a half-destroyed object. DestroyGCPointers comes before Release
// because the object may be gone once its reference is given up.
template <typename T> void Drop(T*& v) {
  T* old = v;
  v = nullptr;
  if (old == nullptr) return;
  old->DestroyGCPointers();
  old->Release();
}

void ReleaseListed() {
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
}

// Reads the global object's own table directly, so an extension of the same name cannot stand in
// for the constructor. Null if the name is absent.
VizoValue* Constructor(int name) {
  return gpGlobalGlobalObject->GetHash().Lookup(&StringPool::saConstant[name]);
}

}  // namespace

VizoValue* _constructorObject(VizoValue*, int) { return gpUndefinedValue; }

// Runs in dependency order and stops at the first failure, returning false with everything made so
// far still in the globals for the shutdown functions to find.
bool VizoValueInitialize() {
  gpUndefinedValue = new VizoNone();
  if (gpUndefinedValue == nullptr) return false;
  gpUndefinedValue->setIsDefined(false);
  // AddRef and Release do nothing on this type, so the count stays at the maximum set here and
  // cannot drop to zero.
  gpUndefinedValue->setRefCount(VizoValue::kMaxRefCount);
  if (!VizoBoolean::Initialize() || !VizoLookup::Initialize() || !VizoRegister::Initialize()) return false;

  // The empty clip is a collector root too: nothing else keeps the collector from
  // freeing it while every cleared reference points at it.
  gpUndefinedCIH = VizoCIHNone::Create();
  if (gpUndefinedCIH == nullptr) return false;
  gpUndefinedCIH->setGCRoot(1);

  gpExternValue = new VizoExtern();
  if (gpExternValue == nullptr) return false;
  gpExternValue->setGCRoot(1);
  gpExternValue->setRefCount(VizoValue::kMaxRefCount);

  gpGlobalMathObject = Keep(new VizoMathObj());
  gpGlobalKeyObject = Keep(new VizoKey());
  gpGlobalMouseObject = Keep(new VizoMouse());
  gpGlobalStageObject = Keep(new VizoStage());
  gpGlobalGlobalObject = Keep(new VizoGlobal());
  gpGlobalExtensionObject = Keep(new VizoGlobalExtensionObject());
  gpGlobalStringObject = Keep(VizoString::Create(""));
  gpObjRegistrationHash = nullptr;
  // Keep has already taken a reference of its own on each object above, so emptying the list of
  // pending releases does not take the last one.
  ReleaseListed();
  if (!VizoListenerSetsCreate(gVizoInitParms.limits[VizoInitParmsT::kListenerSetCapacity])) return false;
  // One check covers all seven objects, and it must come before the loops below, which use the
  // global object without testing it.
  if (gpGlobalMathObject == nullptr || gpGlobalKeyObject == nullptr || gpGlobalMouseObject == nullptr ||
      gpGlobalStageObject == nullptr || gpGlobalGlobalObject == nullptr || gpGlobalExtensionObject == nullptr ||
      gpGlobalStringObject == nullptr) {
    return false;
  }

  // First pass: every constructor is entered in the global object before any prototype is made;
  // the second pass finds them again by name.
  for (int name : kConstructorNames) {
    VizoNativeFunction* f = VizoNativeFunction::Create(_constructorObject);
    if (f == nullptr) return false;
    gpGlobalGlobalObject->GetHash().Set(&StringPool::saConstant[name], f);
  }
  // kObject has to stay first in kConstructorNames: its turn sets gpObjectPrototype, which every
  // later turn links to as the parent of its constructor's table. With another name in front, that
  // one would be linked to null.
  for (int name : kConstructorNames) {
    VizoValue* constructor = Constructor(name);
    VizoPrototype* p = VizoPrototype::Create();
    if (constructor == nullptr || p == nullptr) return false;
    VizoNativeHash* table = constructor->GetNativeHashVirtual();
    table->SetPrototype(p);
    if (name == StringPool::kObject) {
      gpObjectPrototype = p;
      gpGlobalObjectPrototype = p;
    } else {
      table->Set__Proto__(gpObjectPrototype);
    }
    if (name == StringPool::kMovieclip) gpGlobalMovieclipPrototype = p;
    // Constructor and prototype are both marked as roots, so a collection keeps them even when no
    // script refers to them.
    constructor->setGCRoot(1);
    p->setGCRoot(1);
  }

  gpObjRegistrationFunc = Keep(VizoNativeFunction::Create(_gObjRegistrationFunc));
  ReleaseListed();
  if (gpObjRegistrationFunc == nullptr) return false;

  for (const CallbackSlot& c : kCallbacks) {
    *c.global = Keep(VizoNativeFunction::Create(c.entry));
    // A failure leaves the later slots null, which Drop accepts at shutdown.
    if (*c.global == nullptr) return false;
  }
  gVizoActionInterpreter.ClearState();
  ReleaseListed();
  return true;
}

// First half of shutdown; the argument is not used. The undefined value, the empty clip and the
// extern value are left in place for VizoValueShutdownRemaining, so values destroyed in between
// can still refer to them.
void VizoValueShutdown(int) {
  VizoDestroyRegistrationHash();
  VizoListenerSetsDestroy();
  Drop(gpGlobalExtensionObject);
  Drop(gpGlobalGlobalObject);
  Drop(gpGlobalMathObject);
  Drop(gpGlobalKeyObject);
  Drop(gpGlobalMouseObject);
  Drop(gpGlobalStageObject);
  Drop(gpGlobalStringObject);
  for (const CallbackSlot& c : kCallbacks) Drop(*c.global);
  Drop(gpObjRegistrationFunc);
  // The prototypes went with their constructors.
  gpObjectPrototype = nullptr;
  // These pointers hold no reference, so they are just cleared and not passed to Drop.
  gpGlobalObjectPrototype = nullptr;
  gpGlobalMovieclipPrototype = nullptr;
}

// Second half, to be run after the other values are gone. ForceDelete is needed for the undefined
// and extern values because their Release does nothing. Each pointer is cleared afterwards, so a
// repeated call skips them.
void VizoValueShutdownRemaining() {
  if (gpUndefinedValue != nullptr) gpUndefinedValue->ForceDelete();
  gpUndefinedValue = nullptr;
  gpUndefinedCIH = nullptr;  // freed with every other collected value
  VizoBoolean::Shutdown();
  VizoLookup::Shutdown();
  VizoRegister::Shutdown();
  if (gpExternValue != nullptr) gpExternValue->ForceDelete();
  gpExternValue = nullptr;
}

void CleanAllNativeFunctions() {
  VizoString::CleanNativeFunctions();
  VizoArray::CleanNativeFunctions();
  VizoMathObj::CleanNativeFunctions();
  VizoKey::CleanNativeFunctions();
  VizoMouse::CleanNativeFunctions();
  VizoLoadVars::CleanNativeFunctions();
  VizoError::CleanNativeFunctions();
  VizoDate::CleanNativeFunctions();
  VizoXmlNode::CleanNativeFunctions();
  VizoXml::CleanNativeFunctions();
  VizoScriptColour::CleanNativeFunctions();
  VizoSound::CleanNativeFunctions();
  VizoCIH::CleanNativeFunctions();
}

// --- the global objects ---

VizoValue* VizoGlobal::objectMemberLookup(VizoValue*, const VornStringC* name) {
  // An extension entry wins only if it holds a defined value; otherwise the search goes on in the
  // global object's own table.
  if (gpGlobalExtensionObject != nullptr) {
    VizoValue* v = gpGlobalExtensionObject->GetHash().Lookup(name);
    if (v != nullptr && v->IsDefined()) return v;
  }
  return mHash.Lookup(name);
}

int VizoGlobal::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  // A name present in the extension object cannot be overwritten by a script: the store is
  // dropped, yet reported as handled.
  if (gpGlobalExtensionObject != nullptr && gpGlobalExtensionObject->GetHash().Lookup(name) != nullptr) return 1;
  mHash.Set(name, value);
  return 1;
}

// Hands the value to the host as text and keeps no copy here. A null value is sent as empty text,
// and without a host callback or a name the store has no effect.
int VizoExtern::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (gVizoFuncs.pSetExternVariable != nullptr && name != nullptr) {
    VornStringC text;
    if (value != nullptr) value->toString(text);
    gVizoFuncs.pSetExternVariable(name->c_str(), text.c_str());
  }
  return 1;
}

// --- extension objects ---

namespace {
// The size the extension's record was allocated with, handed from operator new
// to the constructor (the player runs on one thread).
uint32_t gPendingExtSize = 0;
}  // namespace

// The size passed in is that of the most derived class, which the base constructor could not find
// out by itself. Being noexcept, a null result makes the new expression yield null without running
// the constructor.
void* VizoExtObject::operator new(std::size_t size) noexcept {
  gPendingExtSize = static_cast<uint32_t>(size);
  return VizoValueGC_PoolManager::AllocateVizoValueGC(static_cast<uint32_t>(size));
}

// The destructor is virtual, so the size given here is again the derived one and matches what was
// allocated.
void VizoExtObject::operator delete(void* p, std::size_t size) {
  VizoValueGC_PoolManager::DeallocateVizoValueGC(p, static_cast<uint32_t>(size));
}

// Takes over the size left by operator new, so extensions must be created with new; an object
// built any other way would record the size of an earlier allocation. mpHash can be null if its
// creation failed, which is why the methods test it.
VizoExtObject::VizoExtObject(int buckets)
    : VizoValueGC(kExtObject), mpHash(VizoNativeHash::Create(buckets)), mAllocationSize(gPendingExtSize) {
  SetAllowDelayedDeletion(false);
}

VizoExtObject::~VizoExtObject() { VizoNativeHash::Destroy(mpHash); }

// Writes to the table directly, without the check for an existing entry that objectMemberSet
// makes.
void VizoExtObject::SetFunction(const char* name, VizoNativeFunction* function) {
  if (mpHash == nullptr || name == nullptr) return;
  const VornStringC n(name);
  mpHash->Set(&n, function);
}

VizoValue* VizoExtObject::objectMemberLookup(VizoValue*, const VornStringC* name) {
  return mpHash != nullptr ? mpHash->Lookup(name) : nullptr;
}

// The first store to a name wins: later ones, and stores over a method set by SetFunction, are
// ignored but still return 1.
int VizoExtObject::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (mpHash != nullptr && mpHash->Lookup(name) == nullptr) mpHash->Set(name, value);
  return 1;
}

void VizoExtObject::RegisterReferences() {
  if (mpHash != nullptr) mpHash->RegisterReferences(this);
}

void VizoExtObject::DestroyGCPointers() {
  if (mpHash != nullptr) mpHash->DestroyGCPointers();
}

VizoNativeFunction* VizoExtObject::CreateNewVizoFunction(VizoNativeEntry entry) {
  return VizoNativeFunction::Create(entry);
}

// Gives extensions a single null test for both a missing and an undefined argument.
VizoValue* VizoExtObject::GetParam(int index) {
  VizoValue* v = gVizoActionInterpreter.stackPeek(index);
  return (v != nullptr && v->IsDefined()) ? v : nullptr;
}

// Does nothing unless the global extension object exists, so it has to run between
// VizoValueInitialize and VizoValueShutdown. The object is stored only after its Initialize
// returns, so scripts cannot reach it by name before then.
void VizoRegisterExtension(VizoExtObject* object) {
  if (object == nullptr || gpGlobalExtensionObject == nullptr) return;
  const VornStringC name(object->GetName());
  object->Initialize();
  gpGlobalExtensionObject->GetHash().Set(&name, object);
}
