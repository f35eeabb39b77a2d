#include "ui/player/VizoNumber.h"

#include <new>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoHost.h"

VizoFloat* VizoFloat::spFirstFree = nullptr;
VizoInteger* VizoInteger::spFirstFree = nullptr;
VizoLookup* VizoLookup::s_LookupArray = nullptr;
int VizoLookup::s_nMaxLookups = 0;
VizoRegister* VizoRegister::s_RegisterArray = nullptr;
int VizoRegister::s_nMaxRegisters = 0;

namespace {

// A recycled record goes back on the deferred-release list like a new one.
void Requeue(VizoValue* v) {
  if (gpValuesToRelease != nullptr && gpValuesToRelease->HasRoom()) {
    v->SetReleaseAtEnd();
    gpValuesToRelease->PushValue(v);
  }
}

}  // namespace

VizoFloat* VizoFloat::Create(float value) {
  if (VizoFloat* f = spFirstFree) {
    spFirstFree = f->mpNextFree;
    f->mpNextFree = nullptr;
    f->setRefCount(0);
    f->mValue = value;
    Requeue(f);
    return f;
  }
  return new VizoFloat(value);
}

void VizoFloat::ForceDelete() { DeleteThis(); }

void VizoFloat::DeleteThis() {
  mpNextFree = spFirstFree;
  spFirstFree = this;
}

void VizoFloat::ClearPool() {
  while (VizoFloat* f = spFirstFree) {
    spFirstFree = f->mpNextFree;
    f->DestroyGCPointers();
    f->DestroyRecord();
  }
}

VizoInteger* VizoInteger::Create(int value) {
  if (VizoInteger* n = spFirstFree) {
    spFirstFree = n->mpNextFree;
    n->mpNextFree = nullptr;
    n->setRefCount(0);
    n->mValue = value;
    Requeue(n);
    return n;
  }
  return new VizoInteger(value);
}

void VizoInteger::ForceDelete() { DeleteThis(); }

void VizoInteger::DeleteThis() {
  mpNextFree = spFirstFree;
  spFirstFree = this;
}

void VizoInteger::ClearPool() {
  while (VizoInteger* n = spFirstFree) {
    spFirstFree = n->mpNextFree;
    n->DestroyGCPointers();
    n->DestroyRecord();
  }
}

VizoIndexValue::VizoIndexValue(int kind, int index) : VizoValueNoGC(kind, CIHOnlyT{}), mIndex(index) {
  setRefCount(kMaxRefCount);
}

namespace {

template <typename T> T* BuildTable(int count) {
  if (count <= 0) return nullptr;
  T* table = static_cast<T*>(VizoNonGCAllocSaveSize(static_cast<uint32_t>(count) * sizeof(T)));
  if (table == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) ::new (static_cast<void*>(table + i)) T(i);
  return table;
}

template <typename T> void DestroyTable(T*& table, int& count) {
  if (table == nullptr) return;
  for (int i = 0; i < count; ++i) table[i].~T();
  VizoNonGCFreeSavedSize(table);
  table = nullptr;
  count = 0;
}

}  // namespace

bool VizoLookup::Initialize() {
  if (s_LookupArray != nullptr) return true;
  const int n = gVizoInitParms.limits[VizoInitParmsT::kLookupTableSize];
  s_LookupArray = BuildTable<VizoLookup>(n);
  s_nMaxLookups = s_LookupArray != nullptr ? n : 0;
  return s_LookupArray != nullptr || n <= 0;
}

VizoLookup* VizoLookup::Create(int index) {
  if (s_LookupArray == nullptr || index < 0 || index >= s_nMaxLookups) return nullptr;
  return &s_LookupArray[index];
}

void VizoLookup::Shutdown() { DestroyTable(s_LookupArray, s_nMaxLookups); }

bool VizoRegister::Initialize() {
  if (s_RegisterArray != nullptr) return true;
  const int n = gVizoInitParms.limits[VizoInitParmsT::kRegisterBlockSize];
  s_RegisterArray = BuildTable<VizoRegister>(n);
  s_nMaxRegisters = s_RegisterArray != nullptr ? n : 0;
  return s_RegisterArray != nullptr || n <= 0;
}

VizoRegister* VizoRegister::Create(int index) {
  if (s_RegisterArray == nullptr || index < 0 || index >= s_nMaxRegisters) return nullptr;
  return &s_RegisterArray[index];
}

void VizoRegister::Shutdown() { DestroyTable(s_RegisterArray, s_nMaxRegisters); }
