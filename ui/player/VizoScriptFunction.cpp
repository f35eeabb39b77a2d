/*
 * Builds the function values of movie scripts and keeps the state of the running call: an
 * activation record for named locals and a window of the shared register block. That state is
 * static, so setups and cleanups have to nest strictly. The record is made late, by the first
 * named argument or by a function defined inside the call, while register parameters go straight
 * into the block. Until InitializeStaticData has run, register writes are refused and reads give
 * undefined.
 */
#include "ui/player/VizoScriptFunction.h"

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"

// Null while the running call has no record. It holds one count, taken in CreateFrameStack and
// given back in ReleaseActivation.
VizoFrameStack* VizoScriptFunctionBase::spFrameStack = nullptr;
VizoValue** VizoScriptFunctionBase::spRegBlockBase = nullptr;
int VizoScriptFunctionBase::snRegisterBlockSize = 0;
int VizoScriptFunctionBase::snRegBlockCurrentFrameBase = 0;
// One past the highest slot written in the current frame, and so where the next frame begins: with
// base 4 and count 3, PushStaticData starts the new frame at 7.
int VizoScriptFunctionBase::snRegBlockCurrentFrameCount = 0;

namespace {

VizoValue* OrUndefined(VizoValue* v) { return v != nullptr ? v : gpUndefinedValue; }

// The empty clip passes too, so a caller that needs a live clip must still check the kind, as
// BindClip does.
VizoCIH* AsCIH(VizoValue* v) {
  return (v != nullptr && (v->GetKind() == VizoValue::kCIH || v->GetKind() == VizoValue::kCIHNone))
             ? static_cast<VizoCIH*>(v)
             : nullptr;
}

}  // namespace

// --- activation records ---

VizoFrameStack* VizoFrameStack::Create(int buckets, VizoFrameStack* parent) {
  return new VizoFrameStack(buckets, parent);
}

VizoFrameStack::VizoFrameStack(int buckets, VizoFrameStack* parent)
    : VizoValueWithHash(kFrameStack, buckets), mpParent(parent) {
  if (mpParent != nullptr) mpParent->AddRef();
}

void VizoFrameStack::RegisterReferences() {
  ReportReference(this, &mpParent, "ParentScope", 0);
  VizoValueWithHash::RegisterReferences();
}

void VizoFrameStack::DestroyGCPointers() {
  // The field is cleared before the release, so whatever the release sets off finds null here and
  // not a pointer whose count is already given back.
  VizoValue* parent = mpParent;
  mpParent = nullptr;
  if (parent != nullptr) parent->Release();
  VizoValueWithHash::DestroyGCPointers();
}

// --- functions ---

VizoScriptFunctionBase::VizoScriptFunctionBase(int kind, VizoScriptFunctionBase* parent, VizoValue* clip,
                                               bool withPrototype)
    : VizoObject(kind, 8) {
  if (parent != nullptr) {
    // Makes sure the running call has a record before it is captured as the scope. The parent must
    // therefore be the function now running; if no record could be made, the scope stays null.
    parent->CreatingNestedFunction();
    mpScope = spFrameStack;
    if (mpScope != nullptr) mpScope->AddRef();
  }
  BindClip(clip);
  if (withPrototype) {
    if (VizoPrototype* p = VizoPrototype::Create()) {
      mHash.SetPrototype(p);
      // Chains the new prototype to the object prototype, so lookups that miss in it go on there.
      p->GetHash().Set__Proto__(gpObjectPrototype);
    }
  }
}

// Used by Duplicate. The scope comes from the source and not from the running call, and the
// prototype is shared, so a change to it shows in both functions.
VizoScriptFunctionBase::VizoScriptFunctionBase(int kind, const VizoScriptFunctionBase& source, VizoValue* clip)
    : VizoObject(kind, 8), mpScope(source.mpScope) {
  if (mpScope != nullptr) mpScope->AddRef();
  BindClip(clip);
  VizoNativeHash& from = const_cast<VizoScriptFunctionBase&>(source).GetHash();
  mHash.SetPrototype(from.GetPrototype());
  mHash.Set__Proto__(from.Get__Proto__());
}

// The owning clip is never null: without one the function belongs to the empty clip.
void VizoScriptFunctionBase::BindClip(VizoValue* clip) {
  mpOwningClip = clip != nullptr ? clip : static_cast<VizoValue*>(gpUndefinedCIH);
  if (mpOwningClip != nullptr) mpOwningClip->AddRef();
  VizoCIH* c = AsCIH(mpOwningClip);
  // Only a live clip has a root of its own to ask for; the empty clip, or a value that is no clip,
  // gets level 0, which may be null.
  VizoCIH* root = (c != nullptr && c->GetKind() == kCIH) ? c->GetRootAnimation() : _VizoGetAnimationAtLevel(0);
  mpRoot = root;
  if (root != nullptr) {
    root->AddRef();
    // Paired with the DecZombieCount in DestroyGCPointers; the two must stay balanced.
    root->IncZombieCount();
  }
}

void VizoScriptFunctionBase::RegisterReferences() {
  VizoObject::RegisterReferences();
  ReportReference(this, &mpScope, "ParentScope", 0);
  ReportReference(this, &mpOwningClip, "CIH", 1);
  ReportReference(this, &mpRoot, "ParentAnim", 1);
}

void VizoScriptFunctionBase::DestroyGCPointers() {
  VizoValue* scope = mpScope;
  VizoValue* clip = mpOwningClip;
  VizoValue* root = mpRoot;
  mpScope = nullptr;
  mpOwningClip = nullptr;
  mpRoot = nullptr;
  if (scope != nullptr) scope->Release();
  if (clip != nullptr) clip->Release();
  // The zombie count is lowered while this function's reference still holds the root; after the
  // release the root may be gone.
  if (VizoCIH* r = AsCIH(root)) r->DecZombieCount();
  if (root != nullptr) root->Release();
  VizoObject::DestroyGCPointers();
}

void VizoScriptFunctionBase::CreateFrameStack() {
  // Sized from the table this function's previous call left behind, or 4 buckets on the first
  // call. The parent is the scope the function was defined in, not its caller's record.
  VizoFrameStack* f = VizoFrameStack::Create(mLocalTableSize != 0 ? mLocalTableSize : 4, GetScope());
  if (f == nullptr) return;
  spFrameStack = f;
  f->AddRef();
}

void VizoScriptFunctionBase::CreatingNestedFunction() {
  if (spFrameStack == nullptr) CreateFrameStack();
}

void VizoScriptFunctionBase::SetArgument(VizoValue*, int) {}

void VizoScriptFunctionBase::ReleaseActivation() {
  if (VizoFrameStack* f = spFrameStack) {
    // Read before the release, which may free the record. The mask fits the 16-bit field: 65536
    // slots would store 0, and the next call would start with 4 buckets again.
    mLocalTableSize = static_cast<uint16_t>(f->GetHash().GetSlotCount() & 0xFFFF);
    spFrameStack = nullptr;
    f->Release();
  }
}

// --- the register block ---

bool VizoScriptFunctionBase::InitializeStaticData(int registerBlockSize) {
  // A second call keeps the existing block and its size, whatever size it asks for.
  if (spRegBlockBase != nullptr) return true;
  if (registerBlockSize <= 0 || gpNonGCPoolManager == nullptr) return false;
  spRegBlockBase = static_cast<VizoValue**>(
      gpNonGCPoolManager->Allocate(static_cast<uint32_t>(registerBlockSize) * sizeof(VizoValue*)));
  if (spRegBlockBase == nullptr) return false;
  // A register read before it is written thus gives undefined; gpUndefinedValue has to exist by
  // now.
  for (int i = 0; i < registerBlockSize; ++i) spRegBlockBase[i] = gpUndefinedValue;
  snRegisterBlockSize = registerBlockSize;
  snRegBlockCurrentFrameBase = 0;
  snRegBlockCurrentFrameCount = 0;
  return true;
}

void VizoScriptFunctionBase::ShutdownStaticData() {
  if (spRegBlockBase == nullptr) return;
  // Lets go of the whole block, not just the current frame, while its memory and size are still
  // there.
  ReleaseFrame(0, snRegisterBlockSize);
  gpNonGCPoolManager->Deallocate(spRegBlockBase, static_cast<uint32_t>(snRegisterBlockSize) * sizeof(VizoValue*));
  spRegBlockBase = nullptr;
  snRegisterBlockSize = 0;
  snRegBlockCurrentFrameBase = 0;
  snRegBlockCurrentFrameCount = 0;
}

void VizoScriptFunctionBase::ReleaseFrame(int base, int count) {
  // Cuts the range at the block's end: base 10 and count 8 in a block of 16 release the 6 slots 10
  // to 15.
  const int end = base + count < snRegisterBlockSize ? base + count : snRegisterBlockSize;
  if (end > base) ReleaseSlots(spRegBlockBase + base, end - base);
}

VizoValue* VizoScriptFunctionBase::GetRegisterValue(int i) {
  VizoValue** slot = RegisterSlot(i);
  // A slot may hold an immediate integer, which callers of this method must not see; Materialize
  // gives a real value for it.
  return slot != nullptr ? VizoValue::Materialize(slot) : gpUndefinedValue;
}

VizoValue* VizoScriptFunctionBase::CountedForRegister(VizoValue* value) {
  value = OrUndefined(value);
  // This count belongs to the register and is dropped when the slot is overwritten or its frame
  // released.
  value->Retain();
  return value;
}

bool VizoScriptFunctionBase::SetRegisterValue(int i, VizoValue* value) { return SetRegisterSlot(i, value); }

// --- DefineFunction ---

void VizoScriptFunction1::SetArgument(VizoValue* value, int index) {
  // Arguments past the declared parameters are dropped, before a record is made for them.
  if (index < 0 || static_cast<uint32_t>(index) >= mpRecord->parameterCount || mpRecord->parameterNames == nullptr) return;
  if (spFrameStack == nullptr) CreateFrameStack();
  // Creation can fail, and the argument is then lost without an error.
  if (spFrameStack == nullptr) return;
  const VornStringC name(mpRecord->parameterNames[index]);
  spFrameStack->GetHash().Set(&name, OrUndefined(value));
}

// --- DefineFunction2 ---

void VizoScriptFunction2::Preload(VizoValue* thisObject) {
  // Runs once the new frame is pushed, so the writes land in it. Registers are handed out from 1
  // in the order of the tests below, and an unset flag leaves no gap: with this, root and global
  // asked for, they get 1, 2 and 3. Register 0 is left out because a parameter uses it to say it
  // has no register.
  const uint16_t flags = mpRecord->flags;
  int r = 1;
  if (flags & kPreloadThis) {
    SetRegisterValue(r++, OrUndefined(mpOwningClip != nullptr ? mpOwningClip->findThis() : nullptr));
  }
  // Most functions preload this alone.
  if ((flags & (kAnyPreload & ~kPreloadThis)) == 0) return;
  if (flags & kPreloadArguments) SetRegisterValue(r++, gpUndefinedValue);
  if (flags & kPreloadSuper) {
    VizoValue* super = thisObject != nullptr ? thisObject->findSuper() : nullptr;
    // The called object's super wins; the clip's is the fallback when that is missing or
    // undefined.
    if ((super == nullptr || !super->IsDefined()) && mpOwningClip != nullptr) super = mpOwningClip->findSuper();
    SetRegisterValue(r++, OrUndefined(super));
  }
  if (flags & kPreloadRoot) {
    const VornStringC root("_root");
    SetRegisterValue(r++, OrUndefined(mpOwningClip->findChild(&root)));
  }
  if (flags & kPreloadParent) {
    const VornStringC parent("_parent");
    SetRegisterValue(r++, OrUndefined(mpOwningClip->findChild(&parent)));
  }
  if (flags & kPreloadGlobal) SetRegisterValue(r++, OrUndefined(gpGlobalGlobalObject));
}

void VizoScriptFunction2::SetArgument(VizoValue* value, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= mpRecord->parameterCount || mpRecord->parameters == nullptr) return;
  const VizoFunction2Parameter& p = mpRecord->parameters[index];
  // A parameter with a register never touches the activation record, so a function whose
  // parameters all have one can run without it. A register outside the block drops the value.
  if (p.reg != 0) {
    SetRegisterValue(static_cast<int>(p.reg), value);
    return;
  }
  if (spFrameStack == nullptr) CreateFrameStack();
  if (spFrameStack == nullptr || p.name == nullptr) return;
  const VornStringC name(p.name);
  spFrameStack->GetHash().Set(&name, OrUndefined(value));
}


// --- code blocks ---

VizoScriptFunctionByteCodeBlock* VizoScriptFunctionByteCodeBlock::Create(const uint8_t* code, uint32_t size,
                                                                         VizoConstantPool pool, const char* name,
                                                                         VizoValue* clip,
                                                                         VizoScriptFunctionBase* parent) {
  return new VizoScriptFunctionByteCodeBlock(code, size, pool, name, clip, parent);
}

// Code, name and the pool's entries are kept as pointers and not copied, so they must outlive the
// block. A null name becomes an empty one, which keeps GetName from returning null. The block
// takes no arguments and gets no prototype.
VizoScriptFunctionByteCodeBlock::VizoScriptFunctionByteCodeBlock(const uint8_t* code, uint32_t size,
                                                                 VizoConstantPool pool, const char* name,
                                                                 VizoValue* clip, VizoScriptFunctionBase* parent)
    : VizoScriptFunctionBase(kByteCodeBlock, parent, clip, false),
      mpCode(code),
      mCodeSize(size),
      mpName(name != nullptr ? name : ""),
      mPool(pool) {}
