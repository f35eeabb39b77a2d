/*
 * Builds and tears down the shared index tables: Initialize constructs all entries in one block
 * and publishes it last, and Shutdown destroys them and resets the table so it can be built again.
 * A limit of 0 or less counts as success, without a table.
 */
#include "ui/player/VizoNumber.h"

#include <new>

#include "ui/player/VeskaPoolManager.h"

template <typename Derived, int KindNumber, int SizeLimit> bool VizoIndexTable<Derived, KindNumber, SizeLimit>::Initialize() {
  if (sTable != nullptr) return true;
  const int n = gVizoInitParms.limits[SizeLimit];
  if (n <= 0) return true;
  Derived* table = static_cast<Derived*>(VizoNonGCAllocSaveSize(static_cast<uint32_t>(n) * sizeof(Derived)));
  if (table == nullptr) return false;
  for (int i = 0; i < n; ++i) ::new (static_cast<void*>(table + i)) Derived(i);
  sTable = table;
  sCount = n;
  return true;
}

template <typename Derived, int KindNumber, int SizeLimit> void VizoIndexTable<Derived, KindNumber, SizeLimit>::Shutdown() {
  if (sTable == nullptr) return;
  for (int i = 0; i < sCount; ++i) sTable[i].~Derived();
  VizoNonGCFreeSavedSize(sTable);
  sTable = nullptr;
  sCount = 0;
}

// The member bodies above are visible only here, so a further index table needs its own
// instantiation line to link.
template class VizoIndexTable<VizoLookup, VizoValue::kLookup, VizoInitParmsT::kLookupTableSize>;
template class VizoIndexTable<VizoRegister, VizoValue::kRegister, VizoInitParmsT::kRegisterBlockSize>;
