// A collection of the attribute database and the handles through which its
// values are read.
//
// A lookup searches the collection's own table, then its parent's and so on up
// the chain, then (when the collection has a layout block) its class's fields.
// Values are never copied: lookups give addresses inside the loaded files,
// checked against what was loaded before anything is read there.
#pragma once

#include <cstdint>

#include "core/attriballoc.h"
#include "core/attribhash64.h"
#include "core/attribhashmap.h"
#include "sdk/mem/endian.h"

namespace Attrib {

class Class;
class Instance;
class Vault;
struct CollectionLoadData;

// The header of an array value; the elements follow it (16 bytes after its
// start instead of 8 when bit 15 of the type word is set).
struct Array {
  be_u16 mAlloc;
  be_u16 mCount;
  be_u16 mElementSize;  // 0: each element is a 4-byte pointer to its value
  be_u16 mTypeIndex;    // bits 0-14 the element type, bit 15 the wide header

  uint32_t HeaderSize() const { return (mTypeIndex.get() & 0x8000u) ? 16u : 8u; }
  // The address of element i, or null past the count. Unchecked: callers use
  // Attribute::GetElementPointer, which checks it against the loaded data.
  const void* GetData(uint32_t i) const;
};
static_assert(sizeof(Array) == 8);

// What a lookup found: the owner of the node and, for a plain value, its address.
class Attribute {
 public:
  Attribute() = default;
  Attribute(const Instance* instance, const Collection* owner, const Node* node, const void* value)
      : mInstance(instance), mCollection(owner), mNode(node), mValue(value) {}

  bool IsValid() const { return mNode != nullptr; }
  // 0 without a node, the count of an array, else 1.
  uint32_t GetLength() const;
  // The address of element i when width bytes can be read there, else null:
  // past an array's count, any i but 0 of a plain value, no node, or an address
  // outside the loaded data.
  const void* GetElementPointer(uint32_t i, uint32_t width = 1) const;
  const Node* GetNode() const { return mNode; }
  const Collection* GetCollection() const { return mCollection; }

 private:
  const Array* GetArrayChecked() const;
  bool Readable(const void* p, uint32_t width) const;

  const Instance* mInstance = nullptr;
  const Collection* mCollection = nullptr;
  const Node* mNode = nullptr;
  const void* mValue = nullptr;
};

class Collection : public HashMap {
 public:
  // Builds a collection from its record (validated by the vault): one
  // reference to itself; one each to vault, cls and the parent. Adds it to cls.
  static Collection* Create(const CollectionLoadData& record, Class* cls, Vault* vault);

  // The node of key and the collection whose table holds it (the collection
  // itself for a class field), or null.
  const Node* GetNode(Key key, const Collection*& owner) const;
  Attribute Get(const Instance& instance, Key key) const;
  // The collection's own keys in slot order, then its class's fields.
  Key FirstKey(bool& inClassTable) const;
  Key NextKey(Key key, bool& inClassTable) const;

  // At one reference (or none) the collection is queued for deletion.
  void Release();
  // Empties every node, releasing handler values and freeing owned ones.
  void Clear();
  // Hands every value whose type has a handler to its Clean.
  void Clean();
  // Frees the collection now (the database's garbage collection calls this).
  void Delete();
  // Forgets the class and the parent, for a class that deletes its collections.
  void Detach() {
    mClass = nullptr;
    mParent = nullptr;
  }

  Key GetKey() const { return mKey; }
  Collection* GetParent() const { return mParent; }
  Class* GetClass() const { return mClass; }
  const void* GetLayout() const { return mLayout; }
  Vault* GetVault() const { return mVault; }
  const uint8_t* StaticBase() const;

 private:
  Collection() = default;
  ~Collection() = default;
  template <typename T, typename... A> friend T* New(const char*, A&&...);
  template <typename T> friend void Delete(T*);

  Collection* mParent = nullptr;
  Key mKey = 0;
  Class* mClass = nullptr;
  void* mLayout = nullptr;
  Vault* mVault = nullptr;
};

inline Collection* GetCollectionParent(const Collection* c) { return c ? c->GetParent() : nullptr; }

// A read handle on a collection; it holds one reference while it lives.
class Instance {
 public:
  Instance(Collection* collection, uint32_t flags);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // An empty attribute when there is no collection or the key is absent.
  Attribute Get(Key key) const;
  Collection* GetCollection() const { return mCollection; }
  const void* GetLayout() const { return mLayout; }

 private:
  Collection* mCollection;
  const void* mLayout;
  uint32_t mFlags;
  uint32_t mNoVault;
};

// Walks a collection's keys as FirstKey and NextKey give them.
class AttributeIterator {
 public:
  explicit AttributeIterator(const Collection* c) : mCollection(c), mKey(c ? c->FirstKey(mInClass) : 0) {}
  Key Current() const { return mKey; }
  bool Valid() const { return mKey != 0; }
  void Next() { mKey = mCollection->NextKey(mKey, mInClass); }

 private:
  const Collection* mCollection;
  bool mInClass = false;
  Key mKey;
};

}  // namespace Attrib
