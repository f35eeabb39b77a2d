// The attribute database: its classes, the types its values have, and the
// queues through which classes and collections are deleted.
//
// The export policies build it while the vault initialises (attribvault.h).
// Classes and collections are reference counted; one whose count falls to zero
// is queued and deleted by CollectGarbage, which the game runs once a frame.
// Everything runs on the main thread and lives in pool 0.
#pragma once

#include <cstdint>

#include "core/attriballoc.h"
#include "core/attribhash64.h"
#include "core/attribhashmap.h"
#include "sdk/mem/endian.h"

namespace Attrib {

class Class;
class Collection;
class Vault;
class ExportManager;

// What a value type needs beyond its bytes: only references hold a counted
// collection.
class ITypeHandler {
 public:
  virtual ~ITypeHandler() = default;
  virtual void Retain(void* value) const = 0;
  virtual void* Clone(const void* value) const = 0;
  virtual void Clean(void* value) const = 0;
  virtual void Release(void* value) const = 0;
};

struct TypeDesc {
  Key mKey = 0;
  const char* mName = "";
  uint32_t mSize = 0;
  uint32_t mIndex = 0;
  const ITypeHandler* mHandler = nullptr;

  static Key NameToType(const char* name) { return StringToTypeID(name); }
};

// The handler registered for a type key, or null.
const ITypeHandler* FindTypeHandler(Key typeKey);
// Key of "Attrib::RefSpec".
extern const Key kRefSpecType;

// A reference to a collection by class and collection key, as stored in the
// data file, with a counted pointer to the collection that nothing in this game
// sets. The pointer word comes from the file, so it is trusted only when it is
// the very collection its keys name.
struct RefSpec {
  be_u64 mClassKey;
  be_u64 mCollectionKey;
  be_u32 mCollection;
  uint8_t mPad[4];

  Key GetClassKey() const { return mClassKey.get(); }
  Key GetCollectionKey() const { return mCollectionKey.get(); }
  // The counted collection, or null when unset or not the one the keys name.
  Collection* GetCountedCollection() const;
  // Drops the counted collection's reference and clears the pointer.
  void Clean();
};
static_assert(sizeof(RefSpec) == 24);

// A reader's copy of a reference (what the reference getters make): copying
// takes a reference to the counted collection, destroying drops it.
class RefSpecCopy {
 public:
  explicit RefSpecCopy(const RefSpec& r);
  ~RefSpecCopy();
  RefSpecCopy(const RefSpecCopy&) = delete;
  RefSpecCopy& operator=(const RefSpecCopy&) = delete;
  Key GetClassKey() const { return mClassKey; }
  Key GetCollectionKey() const { return mCollectionKey; }

 private:
  Key mClassKey, mCollectionKey;
  Collection* mCollection;
};

// Set by the database export's deinitialisation: the database deletes itself
// at the end of the next garbage collection.
extern bool gDatabaseSelfDestruct;

// A growable list of objects waiting for deletion.
class PtrList {
 public:
  PtrList() = default;
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;
  ~PtrList() { Free(); }
  bool Contains(const void* p) const;
  bool Append(void* p);
  void Erase(const void* p);
  uint32_t Size() const { return mCount; }
  void* At(uint32_t i) const { return mItems[i]; }
  void Swap(PtrList& o);
  void Free();

 private:
  void** mItems = nullptr;
  uint32_t mCount = 0, mCapacity = 0;
};

class Database {
 public:
  static Database* sThis;
  // The process's export policies (database, classes, collections), sorted.
  static ExportManager& GetExportPolicies();

  // Builds the database from the type list of the database record: the class
  // table's initial size, then numTypes names (zero-terminated, one after
  // another) with their sizes. Null when memory runs out.
  static Database* Create(uint32_t classTableSize, uint32_t numTypes, const char* names, const be_u32* sizes);
  virtual ~Database();

  Class* GetClass(Key key) const;
  // The key of the class after key in table order (key 0: the first), 0 at
  // the end or when key is no class.
  Key GetNextClass(Key key) const;
  bool AddClass(Class* c);
  bool RemoveClass(Class* c);
  // The type of a key; the empty type (index 0) when unknown.
  const TypeDesc& GetTypeDesc(Key typeKey) const;
  const TypeDesc& GetIndexedTypeDesc(uint32_t index) const;
  uint32_t GetNumTypes() const { return mTypeCount; }

  // Queue for deletion, each object at most once.
  void Delete(Collection* c);
  void Delete(Class* c);
  // Forgets a queued collection that is being deleted by other means.
  void Unqueue(Collection* c) { mCollectionQueue.Erase(c); }
  void Unqueue(Class* c) { mClassQueue.Erase(c); }
  void CollectGarbage();

  const VecHashMap& Classes() const { return mClasses; }
  uint32_t QueuedCollections() const { return mCollectionQueue.Size(); }
  uint32_t QueuedClasses() const { return mClassQueue.Size(); }

 private:
  template <typename T, typename... A> friend T* New(const char*, A&&...);
  Database() = default;
  bool AddType(const char* name, uint32_t size);

  VecHashMap mClasses{VecHashMap::kClassLimit};
  uint32_t mNumTypesPlusOne = 0;
  TypeDesc* mDescs = nullptr;     // storage, index order
  uint32_t mTypeCount = 0;        // entries in mDescs
  TypeDesc** mTypeSet = nullptr;  // by key
  PtrList mCollectionQueue;
  PtrList mClassQueue;
};

}  // namespace Attrib
