/*
 * Implements attribute lookup over collections, their parents and the fields of their class.
 * Collection::Create builds a table from a load record and links it to its class, vault and
 * parent. An Instance holds a reference to a collection, and its Get returns an Attribute that
 * pairs the node found with the collection owning it. Reads through Attribute are checked against
 * the loaded memory ranges. Release queues a collection with the database, while Delete undoes the
 * links and frees it.
 */
#include "core/attribcollection.h"

#include "core/attriballoc.h"
#include "core/attribclass.h"
#include "core/attribdatabase.h"
#include "core/attribloaddata.h"
#include "core/attribvault.h"
#include "foundation/system/printstr.h"
#include "sdk/mem/ptr32.h"

namespace Attrib {

namespace {

// The bytes a type handler may touch: the one handler type is RefSpec.
constexpr uint32_t kHandlerValueSize = sizeof(RefSpec);

// Checks in two stages: the fixed part must be in loaded memory before HeaderSize may read it, and
// then the full header is checked.
const Array* CheckedArray(const void* header) {
  if (header == nullptr || !IsLoadedRange(header, sizeof(Array))) return nullptr;
  const Array* a = static_cast<const Array*>(header);
  return IsLoadedRange(header, a->HeaderSize()) ? a : nullptr;
}

// Finds element i in one of two forms. With an element size of 12, element 2 lies 24 bytes past
// the header; with size 0 the header is followed by 4-byte big-endian words, so the word at byte 8
// holds the element's address.
const void* CheckedElement(const Array* a, uint32_t i, uint32_t width) {
  if (i >= a->mCount.get()) return nullptr;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(a) + a->HeaderSize();
  const uint32_t size = a->mElementSize.get();
  const void* p;
  if (size != 0) {
    p = base + static_cast<uintptr_t>(i) * size;
  } else {
    const uint8_t* word = base + static_cast<uintptr_t>(i) * 4;
    if (!IsLoadedRange(word, 4)) return nullptr;
    p = MEMHostFromWord<const void>(ReadBE32(word));
  }
  // A width of 0 still requires one readable byte.
  return IsLoadedRange(p, width ? width : 1) ? p : nullptr;
}

// Hands a value (element by element for an array) to its type's handler.
template <typename Fn> void ForEachHandlerValue(const void* value, bool isArray, Fn fn) {
  if (isArray) {
    const Array* a = CheckedArray(value);
    if (a == nullptr) return;
    for (uint32_t i = 0; i < a->mCount.get(); ++i)
      if (const void* e = CheckedElement(a, i, kHandlerValueSize)) fn(const_cast<void*>(e));
  } else if (value && IsLoadedRange(value, kHandlerValueSize)) {
    fn(const_cast<void*>(value));
  }
}

}  // namespace

// Checks the index but not the memory range, so the array must already be known to lie in loaded
// data. CheckedElement is the variant that checks both.
const void* Array::GetData(uint32_t i) const {
  if (i >= mCount.get()) return nullptr;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(this) + HeaderSize();
  const uint32_t size = mElementSize.get();
  if (size != 0) return base + static_cast<uintptr_t>(i) * size;
  return MEMHostFromWord<const void>(ReadBE32(base + static_cast<uintptr_t>(i) * 4));
}

// ---- Attribute

bool Attribute::Readable(const void* p, uint32_t width) const {
  if (p == nullptr) return false;
  // A by-value attribute sits inside the node itself, not in a loaded file, so its limit is the
  // size of mData.
  if (mNode->IsByValue() && p == &mNode->mData) return width <= sizeof(mNode->mData);
  return IsLoadedRange(p, width ? width : 1);
}

const Array* Attribute::GetArrayChecked() const {
  // Callers test mNode first. The array is looked up anew on each call, with a null layout if
  // there is no instance.
  const void* layout = mInstance ? mInstance->GetLayout() : nullptr;
  return CheckedArray(mNode->GetArray(layout, mCollection));
}

uint32_t Attribute::GetLength() const {
  if (mNode == nullptr) return 0;
  if (!mNode->IsArray()) return 1;
  const Array* a = GetArrayChecked();
  return a ? a->mCount.get() : 0;
}

// A plain value behaves like an array of one: index 0 gives the value, and any other index gives
// null.
const void* Attribute::GetElementPointer(uint32_t i, uint32_t width) const {
  if (mNode == nullptr) return nullptr;
  if (mNode->IsArray()) {
    const Array* a = GetArrayChecked();
    return a ? CheckedElement(a, i, width) : nullptr;
  }
  if (i != 0) return nullptr;
  return Readable(mValue, width) ? mValue : nullptr;
}

// ---- Collection

Collection* Collection::Create(const CollectionLoadData& record, Class* cls, Vault* vault) {
  Database* db = Database::sThis;
  if (db == nullptr || cls == nullptr) return nullptr;
  Collection* c = New<Collection>("Attrib::Collection");
  if (c == nullptr) return nullptr;
  // Only the low byte of the rotation word is used.
  if (!c->Init(record.mTableSize.get(), true, static_cast<uint8_t>(record.mRotation.get() & 0xFF))) {
    Attrib::Delete(c);
    return nullptr;
  }
  c->mKey = record.mKey.get();
  c->mClass = cls;
  c->mLayout = MEMHostFromWord<void>(record.mLayout.get());
  c->mVault = vault;
  c->AddRef();
  // On refusal no reference to the class or vault has been taken yet, so the table and the object
  // are all there is to undo.
  if (!cls->AddCollection(c)) {
    c->FreeTable();
    Attrib::Delete(c);
    return nullptr;
  }
  if (vault) vault->AddRef();
  cls->AddRef();

  const Key parentKey = record.mParent.get();
  if (parentKey != 0) {
    // The parent is looked up only here, so it must be in the same class before its children are
    // created. As c is already registered, a record naming itself as parent would find c, hence
    // the test below.
    Collection* parent = cls->GetCollection(parentKey);
    if (parent == c) parent = nullptr;  // a collection cannot inherit from itself
    if (parent) {
      c->mParent = parent;
      parent->AddRef();
    } else {
      PRINT_string("Attrib: collection %016llx: parent %016llx is not loaded\n",
                   static_cast<unsigned long long>(c->mKey), static_cast<unsigned long long>(parentKey));
    }
  }

  const be_u64* types = record.Types();
  const uint32_t numTypes = record.mNumTypes.get();
  const AttributeEntry* entries = record.Entries();
  for (uint32_t i = 0, n = record.mNumEntries.get(); i < n; ++i) {
    const AttributeEntry& e = entries[i];
    const uint32_t t = e.mTypeIndex.get();
    // A type index beyond the record's list becomes type key 0 and does not read past the list.
    const Key typeKey = t < numTypes ? types[t].get() : 0;
    // Values loaded from the files belong to the files: nothing of them is
    // ever handed back to the pools.
    const uint8_t flags = static_cast<uint8_t>(e.mFlags & ~(Node::kOwned | Node::kValid));
    c->Add(e.mKey.get(), typeKey, e.mData.get(), false, flags, true, 0);
  }

  // Each array of the collection's own table learns its element type.
  for (uint32_t i = 0; i < c->Capacity(); ++i) {
    const Node* node = c->NodeAt(i);
    if (!node->IsValid() || !node->IsArray()) continue;
    const Array* a = CheckedArray(node->GetArray(c->mLayout, c));
    if (a == nullptr) continue;
    be_u16& word = const_cast<Array*>(a)->mTypeIndex;
    // Replaces the low 15 bits and keeps the top bit, in the loaded data itself: 0x8003 with a
    // node type index of 5 becomes 0x8005.
    word = static_cast<uint16_t>((word.get() & 0x8000u) | (node->mTypeIndex & 0x7FFFu));
  }
  return c;
}

const uint8_t* Collection::StaticBase() const { return mClass ? mClass->StaticBase() : nullptr; }

// The nearest definition wins: the collection's own table, then each parent in turn, then the
// class's shared fields. Those need a layout block to hold their values, so they are skipped
// without one, and their owner is this collection even when parents exist.
const Node* Collection::GetNode(Key key, const Collection*& owner) const {
  for (const Collection* c = this; c != nullptr; c = c->mParent) {
    if (const Node* n = c->Find(key)) {
      owner = c;
      return n;
    }
  }
  if (mLayout != nullptr && mClass != nullptr) {
    if (const Node* n = mClass->Fields().Find(key)) {
      owner = this;
      return n;
    }
  }
  owner = nullptr;
  return nullptr;
}

Attribute Collection::Get(const Instance& instance, Key key) const {
  const Collection* owner = nullptr;
  const Node* node = GetNode(key, owner);
  if (node == nullptr) return Attribute();
  // Arrays carry no value pointer; Attribute finds them through GetArrayChecked when they are
  // read.
  const void* value = node->IsArray() ? nullptr : node->GetPointer(instance.GetLayout(), owner);
  return Attribute(&instance, owner, node, value);
}

// Starts a walk over the collection's own keys and then the class's fields; keys of parents are
// not visited. The flag tells NextKey which table the current key came from, so the caller must
// pass it back unchanged.
Key Collection::FirstKey(bool& inClassTable) const {
  inClassTable = false;
  if (const Key k = ScanForValidKey(*this, -1)) return k;
  inClassTable = true;
  return mClass ? ScanForValidKey(mClass->Fields(), -1) : 0;
}

Key Collection::NextKey(Key key, bool& inClassTable) const {
  if (!inClassTable) {
    const uint32_t i = FindIndex(key);
    // A key that is not in the table ends the walk.
    if (i >= Capacity()) return 0;
    if (const Key k = ScanForValidKey(*this, static_cast<int>(i))) return k;
    inClassTable = true;
    return mClass ? ScanForValidKey(mClass->Fields(), -1) : 0;
  }
  if (mClass == nullptr) return 0;
  const uint32_t i = mClass->Fields().FindIndex(key);
  if (i >= mClass->Fields().Capacity()) return 0;
  return ScanForValidKey(mClass->Fields(), static_cast<int>(i));
}

void Collection::Release() {
  // Without a database the count still drops, but nothing is queued.
  if (HashMap::Release() && Database::sThis) Database::sThis->Delete(this);
}

void Collection::Clear() {
  const Database* db = Database::sThis;
  for (uint32_t i = 0; i < Capacity(); ++i) {
    Node* node = mTable + i;
    if (!node->IsValid()) continue;
    const ITypeHandler* handler = db ? db->GetIndexedTypeDesc(node->mTypeIndex).mHandler : nullptr;
    const void* value = node->IsArray() ? node->GetArray(mLayout, this) : node->GetPointer(mLayout, this);
    // Handlers release what the values refer to before the memory of the values is freed.
    if (handler) ForEachHandlerValue(value, node->IsArray(), [&](void* v) { handler->Release(v); });
    // Only separately allocated values go back to the pool. Those stored in the node, the layout
    // or static data have no block of their own.
    if ((node->mFlags & Node::kOwned) != 0 && !node->IsByValue() && !node->IsLayout() && !node->IsStatic())
      bkAttribFree(const_cast<void*>(value));
    Remove(node, mLayout, this, false);
  }
}

void Collection::Clean() {
  const Database* db = Database::sThis;
  if (db == nullptr) return;
  for (uint32_t i = 0; i < Capacity(); ++i) {
    const Node* node = NodeAt(i);
    if (!node->IsValid()) continue;
    const ITypeHandler* handler = db->GetIndexedTypeDesc(node->mTypeIndex).mHandler;
    if (handler == nullptr) continue;
    const void* value = node->IsArray() ? node->GetArray(mLayout, this) : node->GetPointer(mLayout, this);
    ForEachHandlerValue(value, node->IsArray(), [&](void* v) { handler->Clean(v); });
  }
  if (mLayout == nullptr || mClass == nullptr) return;
  // Fields kept out of the class's table have no node to find them by, so they are reached through
  // the definitions. Static ones are passed over because the address below is an offset into the
  // layout.
  for (uint32_t i = 0; i < mClass->NumDefinitions(); ++i) {
    const FieldDef& d = mClass->Definitions()[i];
    if ((d.mFlags & FieldDef::kNotInTable) == 0 || (d.mFlags & FieldDef::kStatic) != 0) continue;
    const ITypeHandler* handler = db->GetTypeDesc(d.mType.get()).mHandler;
    if (handler == nullptr) continue;
    const void* value = static_cast<const uint8_t*>(mLayout) + d.mOffset.get();
    ForEachHandlerValue(value, (d.mFlags & FieldDef::kArray) != 0, [&](void* v) { handler->Clean(v); });
  }
}

// Undoes Create. The class must forget the collection before its reference is dropped, and Clear
// must run while the vault or layout block is still held, because it reads values from there.
void Collection::Delete() {
  Database* db = Database::sThis;
  if (db) db->Unqueue(this);
  Class* cls = mClass;
  Collection* parent = mParent;
  if (cls) cls->RemoveCollection(this);
  if (cls) cls->Release();
  if (parent) parent->Release();
  Clear();
  // With a vault the layout belongs to the loaded data, so only the reference is given up; without
  // one the block is the collection's own and is freed.
  if (mVault) mVault->Release();
  else bkAttribFree(mLayout);
  FreeTable();
  Attrib::Delete(this);
}

// ---- Instance

Instance::Instance(Collection* collection, uint32_t flags)
    : mCollection(collection),
      mLayout(collection ? collection->GetLayout() : nullptr),
      mFlags(flags),
      mNoVault(collection && collection->GetVault() == nullptr ? 1u : 0u) {
  // The reference keeps the collection, and with it the layout pointer cached above, alive as long
  // as the instance.
  if (mCollection) mCollection->AddRef();
}

Instance::~Instance() {
  if (mCollection) mCollection->Release();
}

Attribute Instance::Get(Key key) const {
  if (mCollection == nullptr) return Attribute();
  return mCollection->Get(*this, key);
}

}  // namespace Attrib
