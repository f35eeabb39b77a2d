// Per-type constructor and destructor tables of the asset linker. Each pool is
// two symbol pools keyed by type name; their values are indexes into the pool's
// own function table, since a 32-bit word cannot name code.
#pragma once

#include "graphics/runtime/sympool.h"

namespace VornGL {

class DynamicLoader;

// In-place construction of a typed object of a linked file.
using ConstructorFn = void (*)(void* object, DynamicLoader* loader, const char* name);
using DestructorFn = void (*)(void* object);
// Link-time creation of an object from the property string of a
// "RUNTIME_ALLOC::" symbol.
using RuntimeCreatorFn = void* (*)(const char* properties, DynamicLoader* loader, int& size,
                                   bool& needsDestroy, const char* symbolName);
using RuntimeDestructorFn = void (*)(void* object, int size);

template <typename Create, typename Destroy> class TypePool {
 public:
  static constexpr int kMaxTypes = 32;
  // False when the function table is full or no memory was left.
  bool AddType(const char* type, Create create, Destroy destroy);
  void RemoveType(const char* type);
  Create FindConstructor(const char* type) const;
  Destroy FindDestructor(const char* type) const;
  void FreeMemory();

 private:
  int FreeSlot() const;
  SymbolPool mConstructors;
  SymbolPool mDestructors;
  Create mCreate[kMaxTypes] = {};
  Destroy mDestroy[kMaxTypes] = {};
};

class ConstructorPool : public TypePool<ConstructorFn, DestructorFn> {};
class RuntimeAllocConstructorPool : public TypePool<RuntimeCreatorFn, RuntimeDestructorFn> {};

}  // namespace VornGL
