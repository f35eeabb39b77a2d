/*
 * Keeps the table of attribute classes, the descriptions of their value types and the queues
 * through which unreferenced objects are deleted. Type descriptions stay in the order they were
 * added, for access by index, while a second array of pointers sorted by key serves the binary
 * searches. Delete only queues an object; CollectGarbage later deletes those still without
 * references, pass after pass until both queues are empty. References held inside values are
 * counted through a type handler, which resolves them by key through sThis.
 */
#include "core/attribdatabase.h"

#include <cstring>

#include "core/attriballoc.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "foundation/base/MemMgr.h"
#include "sdk/mem/ptr32.h"

// A request for zero bytes still asks the pool for one, and a null tag is replaced by a default
// name.
void* bkAttribAlloc(std::size_t size, const char* tag) {
  return MemMgr::Alloc(size ? size : 1, MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, tag ? tag : "Attrib::UnnamedAlloc");
}

void bkAttribFree(void* p) {
  if (p != nullptr) MemMgr::Free(p);
}

namespace Attrib {

Database* Database::sThis = nullptr;
bool gDatabaseSelfDestruct = false;
const Key kRefSpecType = 0x97C5113DE9BD1AD6ull;

namespace {

bool gCollecting = false;

class RefSpecTypeHandler : public ITypeHandler {
 public:
  void Retain(void*) const override {}
  // The copy owns a reference of its own, taken only when the source's pointer word matches its
  // keys; otherwise the copy's word is zero. A later Clean of the copy gives that reference back.
  void* Clone(const void* value) const override {
    const RefSpec& src = *static_cast<const RefSpec*>(value);
    RefSpec* copy = static_cast<RefSpec*>(bkAttribAlloc(sizeof(RefSpec), "Attrib::RefSpec"));
    if (copy == nullptr) return nullptr;
    copy->mClassKey = src.mClassKey.get();
    copy->mCollectionKey = src.mCollectionKey.get();
    Collection* c = src.GetCountedCollection();
    if (c) c->AddRef();
    copy->mCollection = MEMHostToWord(c);
    return copy;
  }
  // Clean and Release both drop only the counted collection; neither frees the memory of the value
  // itself.
  void Clean(void* value) const override { static_cast<RefSpec*>(value)->Clean(); }
  void Release(void* value) const override { static_cast<RefSpec*>(value)->Clean(); }
};

const RefSpecTypeHandler gRefSpecHandler;

// Sorted so the implicit-tree search below finds every key.
const Key kTypeHandlerIds[] = {kRefSpecType};
// Entry i handles the type at kTypeHandlerIds[i], so both arrays and the count must change
// together.
const ITypeHandler* const kTypeHandlers[] = {&gRefSpecHandler};
constexpr int kNumTypeHandlers = 1;

}  // namespace

// Walks from p to 2p+1 when the key is not greater and to 2p+2 when it is, remembering the last
// entry that was not smaller. That entry is only a candidate, hence the equality test at the end.
const ITypeHandler* FindTypeHandler(Key typeKey) {
  int best = -1;
  for (int p = 0; p < kNumTypeHandlers;) {
    if (typeKey <= kTypeHandlerIds[p]) {
      best = p;
      p = 2 * p + 1;
    } else {
      p = 2 * p + 2;
    }
  }
  return best >= 0 && kTypeHandlerIds[best] == typeKey ? kTypeHandlers[best] : nullptr;
}

// ---- RefSpec

Collection* RefSpec::GetCountedCollection() const {
  const uint32_t word = mCollection.get();
  if (word == 0 || Database::sThis == nullptr) return nullptr;
  const Class* cls = Database::sThis->GetClass(mClassKey.get());
  Collection* c = cls ? cls->GetCollection(mCollectionKey.get()) : nullptr;
  // The stored word is never turned into a pointer. It is only compared with the low 32 bits of
  // the collection the keys lead to, so a stale or made-up word gives null.
  return c && static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c)) == word ? c : nullptr;
}

void RefSpec::Clean() {
  if (mCollection.get() == 0) return;
  Collection* c = GetCountedCollection();
  if (c) c->Release();
  // Cleared even when the word did not resolve; a second Clean then returns at once and cannot
  // drop the reference twice.
  mCollection = 0u;
}

RefSpecCopy::RefSpecCopy(const RefSpec& r)
    : mClassKey(r.GetClassKey()), mCollectionKey(r.GetCollectionKey()), mCollection(r.GetCountedCollection()) {
  // The pointer is kept, so the destructor releases the same collection without looking up the
  // keys again.
  if (mCollection) mCollection->AddRef();
}

RefSpecCopy::~RefSpecCopy() {
  if (mCollection) mCollection->Release();
}

// ---- PtrList

bool PtrList::Contains(const void* p) const {
  for (uint32_t i = 0; i < mCount; ++i)
    if (mItems[i] == p) return true;
  return false;
}

bool PtrList::Append(void* p) {
  if (mCount == mCapacity) {
    // Capacity runs 8, 16, 32 and so on. When the allocation fails the old array and its contents
    // stay as they were.
    const uint32_t cap = mCapacity ? mCapacity * 2 : 8;
    void** items = static_cast<void**>(bkAttribAlloc(cap * sizeof(void*), "Attrib::DeleteQueue"));
    if (items == nullptr) return false;
    if (mCount) std::memcpy(items, mItems, mCount * sizeof(void*));
    bkAttribFree(mItems);
    mItems = items;
    mCapacity = cap;
  }
  mItems[mCount++] = p;
  return true;
}

// Closes the gaps in place and keeps the order of the remaining items, which CollectGarbage relies
// on to work from the front. An absent pointer changes nothing.
void PtrList::Erase(const void* p) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < mCount; ++i)
    if (mItems[i] != p) mItems[j++] = mItems[i];
  mCount = j;
}

void PtrList::Swap(PtrList& o) {
  void** items = mItems;
  const uint32_t count = mCount, cap = mCapacity;
  mItems = o.mItems, mCount = o.mCount, mCapacity = o.mCapacity;
  o.mItems = items, o.mCount = count, o.mCapacity = cap;
}

void PtrList::Free() {
  bkAttribFree(mItems);
  mItems = nullptr;
  mCount = mCapacity = 0;
}

// ---- Database

Database* Database::Create(uint32_t classTableSize, uint32_t numTypes, const char* names, const be_u32* sizes) {
  Database* db = New<Database>("Attrib::Database");
  if (db == nullptr) return nullptr;
  // One more than the file's types, because index 0 is the empty type that failed lookups return.
  db->mNumTypesPlusOne = numTypes + 1;
  db->mDescs = static_cast<TypeDesc*>(bkAttribAlloc(db->mNumTypesPlusOne * sizeof(TypeDesc), "Attrib::TypeDescPtrVec"));
  db->mTypeSet = static_cast<TypeDesc**>(bkAttribAlloc(db->mNumTypesPlusOne * sizeof(TypeDesc*), "Attrib::TypeTable"));
  if (db->mDescs == nullptr || db->mTypeSet == nullptr || !db->mClasses.Init(classTableSize)) {
    // The destructor copes with this half-built state: the array pointers start as null, and the
    // class loop is skipped because sThis is not this object.
    Attrib::Delete(db);
    return nullptr;
  }
  for (uint32_t i = 0; i < db->mNumTypesPlusOne; ++i) new (&db->mDescs[i]) TypeDesc();
  db->mTypeSet[0] = &db->mDescs[0];
  db->mTypeCount = 1;
  const char* name = names;
  for (uint32_t i = 0; i < numTypes; ++i) {
    db->AddType(name, sizes[i].get());
    // Steps over the terminator to the next name. The descriptions keep pointers into this text,
    // so it must outlive the database.
    name += std::strlen(name) + 1;
  }
  return db;
}

// Finds the first entry whose key is not smaller, then opens a gap there. With keys 0, 5 and 9 in
// the set, adding 7 gives lo = 2 and shifts one pointer. The description itself goes at the end of
// mDescs and never moves, so its index and address stay valid. A known key or a full array is
// refused.
bool Database::AddType(const char* name, uint32_t size) {
  const Key key = StringToTypeID(name);
  uint32_t lo = 0, hi = mTypeCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (mTypeSet[mid]->mKey < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo < mTypeCount && mTypeSet[lo]->mKey == key) return false;
  if (mTypeCount >= mNumTypesPlusOne) return false;
  TypeDesc& d = mDescs[mTypeCount];
  d.mKey = key;
  d.mName = name;
  d.mSize = size;
  d.mIndex = mTypeCount;
  d.mHandler = FindTypeHandler(key);
  std::memmove(&mTypeSet[lo + 1], &mTypeSet[lo], (mTypeCount - lo) * sizeof(TypeDesc*));
  mTypeSet[lo] = &d;
  ++mTypeCount;
  return true;
}

Database::~Database() {
  // Classes still here when the database goes (their references were never
  // given back) are freed with it, collections and all.
  while (mClasses.Count() != 0 && sThis == this) {
    const uint16_t before = mClasses.Count();
    Class* c = GetClass(mClasses.ScanForValidKey(-1));
    if (c == nullptr) break;
    c->Delete();
    // Stops when deleting a class did not shrink the table, which would otherwise loop forever.
    if (mClasses.Count() >= before) break;
  }
  // The queues go only after the loop, as deleting classes can still touch them.
  mCollectionQueue.Free();
  mClassQueue.Free();
  mClasses.FreeTable();
  bkAttribFree(mDescs);
  bkAttribFree(mTypeSet);
  if (sThis == this) sThis = nullptr;
}

Class* Database::GetClass(Key key) const { return static_cast<Class*>(mClasses.Find(key)); }

Key Database::GetNextClass(Key key) const {
  if (key == 0) return mClasses.ScanForValidKey(-1);
  const uint32_t i = mClasses.FindIndex(key);
  // FindIndex answers with the capacity when the key is absent.
  if (i >= mClasses.Capacity()) return 0;
  return mClasses.ScanForValidKey(static_cast<int>(i));
}

bool Database::AddClass(Class* c) {
  if (c == nullptr || !mClasses.InternalAdd(c->GetKey(), c)) return false;
  // The class is already in the table here, so a rebuild that fails only leaves longer searches
  // and the add still counts as done.
  if (mClasses.WorstSearchLength() > VecHashMap::kClassLimit) mClasses.RebuildTable(ATTRIB_GROWTABLE(mClasses.Capacity()));
  return true;
}

bool Database::RemoveClass(Class* c) {
  // Compares the object as well as the key, so a class cannot take out another one registered
  // under the same key.
  if (c == nullptr || GetClass(c->GetKey()) != c) return false;
  return mClasses.Remove(c->GetKey());
}

const TypeDesc& Database::GetTypeDesc(Key typeKey) const {
  uint32_t lo = 0, hi = mTypeCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (mTypeSet[mid]->mKey < typeKey) lo = mid + 1;
    else hi = mid;
  }
  return lo < mTypeCount && mTypeSet[lo]->mKey == typeKey ? *mTypeSet[lo] : mDescs[0];
}

const TypeDesc& Database::GetIndexedTypeDesc(uint32_t index) const {
  return index < mTypeCount ? mDescs[index] : mDescs[0];
}

void Database::Delete(Collection* c) {
  if (c && !mCollectionQueue.Contains(c)) mCollectionQueue.Append(c);
}

void Database::Delete(Class* c) {
  if (c && !mClassQueue.Contains(c)) mClassQueue.Append(c);
}

void Database::CollectGarbage() {
  // A vault released during a pass collects again; the outer pass finishes the job.
  if (gCollecting) return;
  gCollecting = true;
  while (mCollectionQueue.Size() != 0 || mClassQueue.Size() != 0) {
    // Only what was queued when the pass began; what deleting queues waits
    // for the next pass. Deleting an object also takes it off the queues.
    for (uint32_t n = mCollectionQueue.Size(); n > 0 && mCollectionQueue.Size() != 0; --n) {
      Collection* c = static_cast<Collection*>(mCollectionQueue.At(0));
      mCollectionQueue.Erase(c);
      // Something may have taken a new reference since the object was queued. It then just leaves
      // the queue and lives on until it is queued again.
      if (c->RefCount() == 0) c->Delete();
    }
    for (uint32_t n = mClassQueue.Size(); n > 0 && mClassQueue.Size() != 0; --n) {
      Class* c = static_cast<Class*>(mClassQueue.At(0));
      mClassQueue.Erase(c);
      if (!c->IsReferenced()) c->Delete();
    }
  }
  gCollecting = false;
  if (gDatabaseSelfDestruct) {
    // The flag is global and outlives this object, so it is cleared before the delete; otherwise a
    // later collection would act on it again. Nothing may use the database after this call.
    gDatabaseSelfDestruct = false;
    Attrib::Delete(this);  // clears sThis once its classes are gone
  }
}

}  // namespace Attrib
