// A class of the attribute database: the table of its collections and the
// table of fields shared by all of them (values kept in each collection's
// layout block).
#pragma once

#include <cstdint>

#include "core/attriballoc.h"
#include "core/attribhash64.h"
#include "core/attribhashmap.h"

namespace Attrib {

class Collection;
class Vault;
struct ClassLoadData;
struct FieldDef;

class Class {
 public:
  struct TablePolicy {
    static uint32_t GrowRequest(uint32_t n) { return GrowTableSize(n); }
  };

  // Builds a class from its record (validated by the vault) with one
  // reference; it holds one reference to vault. Not yet in the database.
  static Class* Create(const ClassLoadData& record, Vault* vault);

  Key GetKey() const { return mKey; }
  Collection* GetCollection(Key key) const;
  Key GetFirstCollection() const { return mCollections.ScanForValidKey(-1); }
  // 0 after the last collection or when key is not in the class.
  Key GetNextCollection(Key key) const;
  bool AddCollection(Collection* c);
  bool RemoveCollection(Collection* c);

  void AddRef() { mFields.AddRef(); }
  // At one reference (or none) the class is queued for deletion.
  void Release();
  bool IsReferenced() const { return mFields.RefCount() != 0; }
  uint32_t RefCount() const { return mFields.RefCount(); }
  // Frees the class now (the database's garbage collection calls this).
  void Delete();
  void FreeLayout(void* block);

  const HashMap& Fields() const { return mFields; }
  const VecHashMap& Collections() const { return mCollections; }
  uint32_t LayoutSize() const { return mLayoutSize; }
  uint32_t NumDefinitions() const { return mNumDefs; }
  const FieldDef* Definitions() const { return mDefs; }
  Vault* GetVault() const { return mVault; }
  // No class of this game has a static-data descriptor, so there is no base.
  const uint8_t* StaticBase() const { return mStaticBase; }

 private:
  Class() = default;
  ~Class() = default;
  template <typename T, typename... A> friend T* New(const char*, A&&...);
  template <typename T> friend void Delete(T*);

  Key mKey = 0;
  HashMap mFields;  // its reference count is the class's
  VecHashMap mCollections{VecHashMap::kCollectionLimit};
  uint16_t mLayoutSize = 0;
  uint16_t mNumDefs = 0;
  const FieldDef* mDefs = nullptr;
  Vault* mVault = nullptr;
  const uint8_t* mStaticBase = nullptr;
};

}  // namespace Attrib
