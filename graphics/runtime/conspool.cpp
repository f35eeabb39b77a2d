/*
 * Files a type name's creating and destroying functions in one slot of a fixed table, and keeps
 * that slot's number in two symbol pools keyed by the name. Lookups run the other way, from name
 * to stored word to function pointer. The template bodies stand here and not in the header, so the
 * two instantiations at the end supply the code other sources link to.
 */
#include "graphics/runtime/conspool.h"

namespace VornGL {

template <typename Create, typename Destroy>
int TypePool<Create, Destroy>::FreeSlot() const {
  // A slot counts as taken when either pointer is set, so a type registered with just one of the
  // two functions keeps its slot.
  for (int i = 0; i < kMaxTypes; ++i)
    if (mCreate[i] == nullptr && mDestroy[i] == nullptr) return i;
  return -1;
}

template <typename Create, typename Destroy>
bool TypePool<Create, Destroy>::AddType(const char* type, Create create, Destroy destroy) {
  const int slot = FreeSlot();
  if (slot < 0) return false;
  // Slot numbers are stored plus one, so a stored word is never 0.
  const uint32_t word = static_cast<uint32_t>(slot) + 1;
  if (mConstructors.AddWord(type, word) == nullptr) return false;
  if (mDestructors.AddWord(type, word) == nullptr) {
    // Takes the first entry back, so a failed call leaves no constructor word for a slot that was
    // not filled.
    mConstructors.RemoveSymbol(type);
    return false;
  }
  mCreate[slot] = create;
  mDestroy[slot] = destroy;
  return true;
}

template <typename Create, typename Destroy>
void TypePool<Create, Destroy>::RemoveType(const char* type) {
  bool found = false;
  // Read before the removal, which would lose the slot number.
  const uint32_t word = mConstructors.SearchWord(type, found);
  mConstructors.RemoveSymbol(type);
  mDestructors.RemoveSymbol(type);
  // The slot is free once no other registration of the type still uses it.
  if (found && word >= 1 && word <= kMaxTypes) {
    bool stillUsed = false;
    const uint32_t other = mConstructors.SearchWord(type, stillUsed);
    if (!stillUsed || other != word) {
      mCreate[word - 1] = nullptr;
      mDestroy[word - 1] = nullptr;
    }
  }
}

template <typename Create, typename Destroy>
Create TypePool<Create, Destroy>::FindConstructor(const char* type) const {
  bool found = false;
  const uint32_t word = mConstructors.SearchWord(type, found);
  // Word 1 is slot 0 and word 32 is slot 31; an unknown name gives null.
  return found && word >= 1 && word <= kMaxTypes ? mCreate[word - 1] : nullptr;
}

template <typename Create, typename Destroy>
Destroy TypePool<Create, Destroy>::FindDestructor(const char* type) const {
  bool found = false;
  const uint32_t word = mDestructors.SearchWord(type, found);
  return found && word >= 1 && word <= kMaxTypes ? mDestroy[word - 1] : nullptr;
}

template <typename Create, typename Destroy>
void TypePool<Create, Destroy>::FreeMemory() {
  mConstructors.FreeMemory();
  mDestructors.FreeMemory();
  for (int i = 0; i < kMaxTypes; ++i) {
    mCreate[i] = nullptr;
    mDestroy[i] = nullptr;
  }
}

template class TypePool<ConstructorFn, DestructorFn>;
template class TypePool<RuntimeCreatorFn, RuntimeDestructorFn>;

}  // namespace VornGL
