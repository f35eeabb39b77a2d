/*
 * Turns the bytes of a loaded vault into database, class and collection objects, and takes them
 * down again. AddVault registers the bytes, lets Vault::Make parse the chunks, matches the
 * dependency ids against the vault and file tables, and calls Initialize, which patches pointers,
 * checks the records and hands them to the export policies. The policies meet through
 * Database::sThis, so a database record must come before its classes and a class before its
 * collections. Dependencies have to be registered before the vault that needs them. Holds on files
 * and other vaults are counts, given back through the garbage collector.
 */
#include "core/attribvault.h"

#include <cstring>

#include "core/attriballoc.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "core/attribloaddata.h"
#include "foundation/system/printstr.h"
#include "sdk/mem/ptr32.h"

namespace Attrib {

// Hashes of the record type names. Export entries carry the same values in mType, and both the
// policy lookup and CheckExports compare against them.
const Key gDatabaseType = StringToTypeID("Attrib::DatabaseLoadData");
const Key gClassType = StringToTypeID("Attrib::ClassLoadData");
const Key gCollectionType = StringToTypeID("Attrib::CollectionLoadData");

GarbageCollector gGarbageCollector;

namespace {

// ---- registries: small tables ordered by key

constexpr int kMaxFiles = 16;
// A vault takes a file record as well as a vault slot, so the file limit covers vault files and
// dependency files together.
constexpr int kMaxVaults = 8;

struct FileSlot {
  Key key;
  FileRecord record;
};
// Kept in ascending key order without gaps. Inserting or erasing shifts the later slots, so a
// FileRecord pointer must not be kept across either.
FileSlot gFiles[kMaxFiles];
int gNumFiles = 0;

struct VaultSlot {
  Key key;
  Vault* vault;
};
VaultSlot gVaults[kMaxVaults];
int gNumVaults = 0;

// Returns the first index whose key is not less than key, or n when there is none; that is also
// where a new key belongs. With keys 10, 20, 30 a search for 25 looks at 20, then at 30, and
// returns 2. Callers still have to compare the key found there.
template <typename Slot> int LowerBound(const Slot* slots, int n, Key key) {
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (slots[mid].key < key) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

FileRecord* FindFile(Key key) {
  const int i = LowerBound(gFiles, gNumFiles, key);
  return i < gNumFiles && gFiles[i].key == key ? &gFiles[i].record : nullptr;
}

// An existing key gives back its old record with memory and size ignored, so the first
// registration wins. Returns null only when the table is full. A new record starts with no holds
// and stores just the pointer, not a copy of the bytes.
FileRecord* InsertFile(Key key, void* memory, uint32_t size) {
  const int i = LowerBound(gFiles, gNumFiles, key);
  if (i < gNumFiles && gFiles[i].key == key) return &gFiles[i].record;
  if (gNumFiles == kMaxFiles) return nullptr;
  // Opens a gap at i: with 5 files and i = 2, slots 2 to 4 move up to 3 to 5. The full-table test
  // above keeps the last one inside the array.
  std::memmove(&gFiles[i + 1], &gFiles[i], (gNumFiles - i) * sizeof(FileSlot));
  gFiles[i] = FileSlot{key, FileRecord{0, memory, size}};
  ++gNumFiles;
  return &gFiles[i].record;
}

void EraseFile(Key key) {
  const int i = LowerBound(gFiles, gNumFiles, key);
  if (i >= gNumFiles || gFiles[i].key != key) return;
  std::memmove(&gFiles[i], &gFiles[i + 1], (gNumFiles - i - 1) * sizeof(FileSlot));
  --gNumFiles;
}

// Unlike InsertFile, a duplicate key is a failure here, the same as a full table.
bool InsertVault(Key key, Vault* v) {
  const int i = LowerBound(gVaults, gNumVaults, key);
  if (i < gNumVaults && gVaults[i].key == key) return false;
  if (gNumVaults == kMaxVaults) return false;
  std::memmove(&gVaults[i + 1], &gVaults[i], (gNumVaults - i) * sizeof(VaultSlot));
  gVaults[i] = VaultSlot{key, v};
  ++gNumVaults;
  return true;
}

// Searches by pointer because Destroy has no key at hand. Finding nothing is normal: a vault that
// failed while being made was never inserted.
void EraseVault(const Vault* v) {
  for (int i = 0; i < gNumVaults; ++i) {
    if (gVaults[i].vault != v) continue;
    std::memmove(&gVaults[i], &gVaults[i + 1], (gNumVaults - i - 1) * sizeof(VaultSlot));
    --gNumVaults;
    return;
  }
}

// Bytes from p to the end of the registered file that holds it, or 0 when no file does. For a file
// at 0x1000 of 0x100 bytes, 0x10F0 gives 0x10 and 0x1100 gives 0. A range measured this way cannot
// run from one file into another.
uint32_t LoadedExtent(const void* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  for (int i = 0; i < gNumFiles; ++i) {
    const uintptr_t lo = reinterpret_cast<uintptr_t>(gFiles[i].record.mMemory);
    const uintptr_t hi = lo + gFiles[i].record.mSize;
    if (a >= lo && a < hi) return static_cast<uint32_t>(hi - a);
  }
  return 0;
}

// Returns false so that a check can report and fail in one statement; Make adds a null through the
// comma operator. The number is a file offset for chunks, a table offset for fix-ups and an entry
// index for export records.
bool Refuse(const char* what, unsigned long long at) {
  PRINT_string("Attrib: vault refused: %s (at %llu)\n", what, at);
  return false;
}

// ---- export policies

template <typename Fn> void ForEachClassOf(const Vault& vault, Fn fn) {
  const Database* db = Database::sThis;
  if (db == nullptr) return;
  const VecHashMap& classes = db->Classes();
  for (uint32_t i = 0; i < classes.Capacity(); ++i) {
    Class* c = static_cast<Class*>(classes.ObjectAt(i));
    if (c && c->GetVault() == &vault) fn(c);
  }
}

// Visits the collections of all classes, whichever vault made them, so callers that mean one vault
// must test GetVault themselves.
template <typename Fn> void ForEachCollection(Fn fn) {
  const Database* db = Database::sThis;
  if (db == nullptr) return;
  const VecHashMap& classes = db->Classes();
  for (uint32_t i = 0; i < classes.Capacity(); ++i) {
    const Class* c = static_cast<const Class*>(classes.ObjectAt(i));
    if (c == nullptr) continue;
    for (uint32_t j = 0; j < c->Collections().Capacity(); ++j)
      if (Collection* col = static_cast<Collection*>(c->Collections().ObjectAt(j))) fn(col);
  }
}

// The one policy whose records get an export slot. Its Deinitialize is therefore reached from
// Vault::Deinitialize, while classes and collections do their teardown in PrepareToDeinitialize.
class DatabaseExportPolicy : public IExportPolicy {
 public:
  bool IsExported(Key) const override { return true; }
  void Initialize(Vault& vault, Key type, Key id, void* record, uint32_t) override {
    // There is one database at a time. A second record makes nothing, and the slot that Make
    // counted for it stays unused.
    if (Database::sThis != nullptr) {
      PRINT_string("Attrib: a second database export is ignored\n");
      return;
    }
    const DatabaseLoadData& r = *static_cast<const DatabaseLoadData*>(record);
    Database* db = Database::Create(r.mClassTableSize.get(), r.mNumTypes.get(),
                                    MEMHostFromWord<const char>(r.mTypeNames.get()),
                                    reinterpret_cast<const be_u32*>(&r + 1));
    if (db == nullptr) {
      PRINT_string("Attrib: out of memory for the database\n");
      return;
    }
    // Published at once, because the class and collection records that follow look the database up
    // here. The reference taken on the vault is given back in Deinitialize.
    Database::sThis = db;
    vault.AddRef();
    vault.Export(type, id, db, 0);
  }
  bool AnyReferences(const Vault&) const override { return false; }
  bool IsReferenced(const Vault& vault, Key, Key id) const override {
    const int i = vault.FindExportID(id);
    const Database* db = i >= 0 ? static_cast<const Database*>(vault.GetExportData(i)) : nullptr;
    // The database counts as in use for as long as a class is left in it; a cleared export reads
    // as null and gives false.
    return db && db->Classes().Count() != 0;
  }
  void PrepareToClean(Vault&) override {}
  void Clean(Vault&, Key, Key) override {}
  void PrepareToDeinitialize(Vault&) override {}
  void Deinitialize(Vault& vault, Key, Key id) override {
    if (Database::sThis) Database::sThis->CollectGarbage();
    // The export has to be cleared while the vault is still held, since the Release after it may
    // drop the last reference. The database object itself is not deleted here; only the flag is
    // raised.
    vault.ClearExport(id);
    vault.Release();
    gDatabaseSelfDestruct = true;
  }
};

class ClassExportPolicy : public IExportPolicy {
 public:
  bool IsExported(Key) const override { return false; }
  void Initialize(Vault& vault, Key, Key, void* record, uint32_t) override {
    Database* db = Database::sThis;
    const ClassLoadData& r = *static_cast<const ClassLoadData*>(record);
    // Without a database, or when the class already exists, the record is passed over, so the
    // first vault to define a class owns it.
    if (db == nullptr || db->GetClass(r.mKey.get()) != nullptr) return;
    Class* c = Class::Create(r, &vault);
    // A class the table did not take has no other owner and is deleted on the spot.
    if (c && !db->AddClass(c)) c->Delete();
  }
  bool AnyReferences(const Vault& vault) const override {
    bool any = false;
    // One reference is the one PrepareToDeinitialize gives back, so only a count of 2 or more
    // means use from elsewhere.
    ForEachClassOf(vault, [&](Class* c) { any = any || c->RefCount() >= 2; });
    return any;
  }
  bool IsReferenced(const Vault&, Key, Key) const override { return false; }
  void PrepareToClean(Vault&) override {}
  void Clean(Vault&, Key, Key) override {}
  void PrepareToDeinitialize(Vault& vault) override {
    ForEachClassOf(vault, [](Class* c) { c->Release(); });
  }
  void Deinitialize(Vault&, Key, Key) override {}
};

class CollectionExportPolicy : public IExportPolicy {
 public:
  bool IsExported(Key) const override { return false; }
  void Initialize(Vault& vault, Key, Key, void* record, uint32_t) override {
    Database* db = Database::sThis;
    const CollectionLoadData& r = *static_cast<const CollectionLoadData*>(record);
    Class* cls = db ? db->GetClass(r.mClass.get()) : nullptr;
    // A collection needs its class to exist already, either from an earlier entry of this vault or
    // from a vault loaded before. A key already present in the class keeps its first collection.
    if (cls == nullptr || cls->GetCollection(r.mKey.get()) != nullptr) return;
    Collection::Create(r, cls, &vault);
  }
  bool AnyReferences(const Vault& vault) const override {
    bool any = false;
    ForEachCollection([&](Collection* c) { any = any || (c->GetVault() == &vault && c->RefCount() >= 2); });
    return any;
  }
  bool IsReferenced(const Vault&, Key, Key) const override { return false; }
  void PrepareToClean(Vault& vault) override {
    ForEachCollection([&](Collection* c) {
      if (c->GetVault() == &vault) c->Clean();
    });
  }
  void Clean(Vault&, Key, Key) override {}
  void PrepareToDeinitialize(Vault& vault) override {
    // Two full passes: collections of all vaults are cleaned first, and only then are this vault's
    // released, so none is released while another has yet to be cleaned.
    ForEachCollection([](Collection* c) { c->Clean(); });
    ForEachCollection([&](Collection* c) {
      if (c->GetVault() == &vault) c->Release();
    });
  }
  void Deinitialize(Vault&, Key, Key) override {}
};

}  // namespace

// Built on the first call. The manager keeps plain pointers to the policies, which is why they are
// static too. Seal must come after the last addition because lookups are binary searches.
ExportManager& Database::GetExportPolicies() {
  static DatabaseExportPolicy database;
  static ClassExportPolicy cls;
  static CollectionExportPolicy collection;
  static ExportManager manager;
  static bool made = false;
  if (!made) {
    made = true;
    manager.AddExportPolicy(gDatabaseType, &database);
    manager.AddExportPolicy(gClassType, &cls);
    manager.AddExportPolicy(gCollectionType, &collection);
    manager.Seal();
  }
  return manager;
}

// ---- GarbageCollector

void GarbageCollector::ReleaseData(uint8_t kind, Key key, void* data, uint32_t) {
  switch (kind) {
    case DataBlock::kFile:
      // Only the count drops. The record and the bytes stay until ForgetFile removes the record,
      // and the memory is not freed here. A key without a record is ignored.
      if (FileRecord* r = FindFile(key))
        if (r->mRefCount) --r->mRefCount;
      break;
    case DataBlock::kVault:
      // This may be the last reference, in which case the other vault is torn down inside this
      // call.
      if (data) static_cast<Vault*>(data)->Release();
      break;
    case DataBlock::kPoolMemory:
      bkAttribFree(data);
      break;
    default:
      break;
  }
}

// ---- ExportManager

bool ExportManager::AddExportPolicy(Key type, IExportPolicy* policy) {
  if (mCount == kCapacity) return false;
  mEntries[mCount++] = Entry{type, policy};
  return true;
}

// Insertion sort by type. It changes policy indices, and Export stores such an index in a block's
// kind, so it has to run before any vault exports something.
void ExportManager::Seal() {
  for (int i = 1; i < mCount; ++i)
    for (int j = i; j > 0 && mEntries[j].mType < mEntries[j - 1].mType; --j) {
      const Entry t = mEntries[j];
      mEntries[j] = mEntries[j - 1];
      mEntries[j - 1] = t;
    }
}

// Index in the sorted table, or -1 for a type without a policy.
int ExportManager::GetExportPolicyIndex(Key type) const {
  int lo = 0, hi = mCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (mEntries[mid].mType < type) lo = mid + 1;
    else hi = mid;
  }
  return lo < mCount && mEntries[lo].mType == type ? lo : -1;
}

IExportPolicy* ExportManager::GetExportPolicy(Key type) const {
  const int i = GetExportPolicyIndex(type);
  return i >= 0 ? mEntries[i].mPolicy : nullptr;
}

IExportPolicy* ExportManager::GetExportPolicyByIndex(int i) const {
  return i >= 0 && i < mCount ? mEntries[i].mPolicy : nullptr;
}

Key ExportManager::GetExportPolicyTypeByIndex(int i) const { return i >= 0 && i < mCount ? mEntries[i].mType : 0; }

// Runs in the sorted order of the type keys, not in the order the policies were added.
void ExportManager::PrepareToDeinitialize(Vault& vault) {
  for (int i = 0; i < mCount; ++i) mEntries[i].mPolicy->PrepareToDeinitialize(vault);
}

// ---- Vault

Vault* Vault::Make(ExportManager& exports, void* memory, uint32_t size, IGarbageCollector& gc, Key) {
  // Parses and allocates only: no dependency is resolved, nothing is patched and no object is made
  // until Initialize. Null means refused or out of memory, and the caller keeps the bytes either
  // way.
  uint8_t* const base = static_cast<uint8_t*>(memory);
  if (base == nullptr || size == 0) return Refuse("empty vault", 0), nullptr;
  if (size > 0xFFFFFFu) return Refuse("vault larger than a data block holds", size), nullptr;
  uint64_t version = 0;
  const uint8_t *dep = nullptr, *exp = nullptr, *ptr = nullptr;
  uint32_t ptrSize = 0, numDeps = 0, numExp = 0;
  for (uint32_t pos = 0; pos < size;) {
    if (size - pos < sizeof(ChunkHeader)) return Refuse("truncated chunk header", pos), nullptr;
    const ChunkHeader& h = *reinterpret_cast<const ChunkHeader*>(base + pos);
    const uint32_t csize = h.mSize.get();
    // A size of at least one header makes the walk advance, and one no larger than the rest keeps
    // pos within the file, so the subtraction above cannot wrap.
    if (csize < sizeof(ChunkHeader) || csize > size - pos) return Refuse("chunk size out of the file", pos), nullptr;
    const uint8_t* c = base + pos;
    switch (h.mId.get()) {
      case kChunkVers:
        if (csize < 16) return Refuse("short Vers chunk", pos), nullptr;
        version = reinterpret_cast<const be_u64*>(c + 8)->get();
        break;
      case kChunkDepN:
        // Dividing the room avoids the overflow that multiplying a count from the file could
        // cause. A chunk of 40 bytes has (40 - 16) / 8 = 3 ids, so a count of 4 is refused. If a
        // chunk kind occurs twice, the last one is used.
        if (csize < 16 || (csize - 16) / 8 < ReadBE32(c + 12)) return Refuse("DepN count past its chunk", pos), nullptr;
        dep = c, numDeps = ReadBE32(c + 12);
        break;
      case kChunkExpN:
        if (csize < 16 || (csize - 16) / sizeof(ExportEntry) < ReadBE32(c + 12))
          return Refuse("ExpN count past its chunk", pos), nullptr;
        exp = c, numExp = ReadBE32(c + 12);
        break;
      case kChunkPtrN:
        ptr = c, ptrSize = csize;
        break;
      default:  // "DatN" and anything unknown
        break;
    }
    pos += csize;
  }
  if (numDeps == 0) return Refuse("no dependencies (the vault itself is dependency 0)", 0), nullptr;

  const ExportEntry* entries = exp ? reinterpret_cast<const ExportEntry*>(exp + 16) : nullptr;
  // Counts the entries that need a slot, so the block table gets its final size now. With 3
  // dependencies and one database record there are 4 blocks, and the database goes into block 3.
  uint32_t slots = 0;
  for (uint32_t i = 0; i < numExp; ++i) {
    const IExportPolicy* p = exports.GetExportPolicy(entries[i].mType.get());
    if (p && p->IsExported(entries[i].mId.get())) ++slots;
  }

  Vault* v = New<Vault>("Attrib::Vault");
  if (v == nullptr) return nullptr;
  const uint32_t blocks = numDeps + slots;
  v->mDataBlocks = static_cast<DataBlock*>(bkAttribAlloc(blocks * sizeof(DataBlock), "Attrib::DataBlocks"));
  v->mAssetIds = static_cast<Key*>(bkAttribAlloc(blocks * sizeof(Key), "Attrib::AssetIDs"));
  if (v->mDataBlocks == nullptr || v->mAssetIds == nullptr) {
    v->Destroy();
    return nullptr;
  }
  for (uint32_t i = 0; i < blocks; ++i) {
    v->mDataBlocks[i] = DataBlock();
    // The ids are copied out of the file, because they are still needed after Initialize has given
    // up its hold on it. Export slots get their id in Export.
    v->mAssetIds[i] = i < numDeps ? reinterpret_cast<const be_u64*>(dep + 16)[i].get() : 0;
  }
  v->mVersion = version;
  v->mExportManager = &exports;
  v->mGarbageCollector = &gc;
  v->mDepChunk = dep;
  v->mExpChunk = exp;
  v->mPtrChunk = ptr;
  v->mPtrChunkSize = ptrSize;
  v->mNumDependencies = numDeps;
  v->mVaultMemory = base;
  v->mVaultSize = size;
  v->mNumExportSlots = slots;
  v->mNumExpEntries = numExp;
  // Block 0 is the vault's own file, so fix-ups address it like any other dependency.
  v->mDataBlocks[0].Set(base, size, DataBlock::kFile);
  return v;
}

// True means the vault has been destroyed and the pointer is dead.
bool Vault::Release() {
  if (mRefCount > 0) --mRefCount;
  if (mRefCount != 0) return false;
  if (mInitialized && !mDeinitialized) Deinitialize();
  Destroy();
  return true;
}

// Frees the vault's own tables but does not give back its dependencies. Deinitialize must have
// done that before, or the caller itself, as AddVault does for a refused vault.
void Vault::Destroy() {
  EraseVault(this);
  bkAttribFree(mDataBlocks);
  bkAttribFree(mAssetIds);
  Attrib::Delete(this);
}

// Leaves out entry 0, the vault itself. Index i here and in the two methods below therefore means
// block i + 1. The list belongs to the vault and dies with it.
const Key* Vault::GetDependencyList(uint32_t& count) const {
  count = mNumDependencies ? mNumDependencies - 1 : 0;
  return mAssetIds + 1;
}

bool Vault::IsAssetDependency(uint32_t i) const { return i + 1 < mNumDependencies && mAssetIds[i + 1] != 0; }

// Stores the block without taking a reference; the caller has already counted it. An index past
// the list is ignored.
void Vault::ResolveDependency(uint32_t i, void* data, uint32_t size, uint8_t kind) {
  if (i + 1 < mNumDependencies) mDataBlocks[i + 1].Set(data, size, kind);
}

// Walks the fix-up table. Without apply it only checks that every word to
// patch and every address stored lies inside a loaded block, and that the
// table ends inside its chunk; no entry may patch the table itself.
bool Vault::ApplyFixups(bool apply) {
  if (mPtrChunk == nullptr) return true;
  const uint32_t blocks = DataBlockCount();
  const uint8_t* const ptrLo = mPtrChunk;
  const uint8_t* const ptrHi = mPtrChunk + mPtrChunkSize;
  const DataBlock* baseBlock = nullptr;
  // Entries start after the 8-byte chunk header. The table has to close with an end entry: a
  // 40-byte chunk has room for entries at 8 and 24, and reaching 40 without an end is refused.
  for (uint32_t at = 8;; at += sizeof(PtrRef)) {
    if (at > mPtrChunkSize || mPtrChunkSize - at < sizeof(PtrRef)) return Refuse("PtrN table runs past its chunk", at);
    const PtrRef& r = *reinterpret_cast<const PtrRef*>(mPtrChunk + at);
    const uint16_t kind = r.mKind.get();
    if (kind == PtrRef::kEnd || kind > PtrRef::kExport) return true;
    const uint32_t index = r.mIndex.get();
    if (kind == PtrRef::kSetBase) {
      // A block of kind kVault holds a Vault object and not file bytes, so it can be neither
      // patched nor pointed into.
      if (index >= blocks || mDataBlocks[index].mData == nullptr || mDataBlocks[index].Kind() == DataBlock::kVault)
        return Refuse("fix-up base is no loaded block", at);
      baseBlock = &mDataBlocks[index];
      continue;
    }
    if (baseBlock == nullptr) return Refuse("fix-up before any base", at);
    const uint32_t offset = r.mOffset.get();
    // The first test keeps the subtraction from wrapping. In a block of 100 bytes, offset 96 is
    // the last one with room for a 4-byte word.
    if (offset > baseBlock->Size() || baseBlock->Size() - offset < 4) return Refuse("fix-up word outside its block", at);
    uint8_t* word = static_cast<uint8_t*>(baseBlock->mData) + offset;
    // The table is read twice, once to check and once to apply. A patch landing in it could make
    // the second pass differ from the checked one.
    if (word + 4 > ptrLo && word < ptrHi) return Refuse("fix-up patches the fix-up table", at);
    // Stays null for a kNull entry and for an export that cannot be found; such a word is then
    // patched to zero, not refused.
    const void* target = nullptr;
    if (kind == PtrRef::kOffset) {
      const uint32_t operand = static_cast<uint32_t>(r.mData.get());
      if (index >= blocks || mDataBlocks[index].mData == nullptr || mDataBlocks[index].Kind() == DataBlock::kVault)
        return Refuse("fix-up into a missing data block", at);
      if (operand >= mDataBlocks[index].Size()) return Refuse("fix-up target outside its block", at);
      target = static_cast<const uint8_t*>(mDataBlocks[index].mData) + operand;
    } else if (kind == PtrRef::kExport) {
      if (index >= blocks) return Refuse("fix-up into a missing data block", at);
      const DataBlock& b = mDataBlocks[index];
      if (b.Kind() == DataBlock::kVault && b.mData) {
        const Vault* other = static_cast<const Vault*>(b.mData);
        const int e = other->FindExportID(r.mData.get());
        target = e >= 0 ? other->GetExportData(e) : nullptr;
      }
    }
    // The word has 32 bits, so the target must lie where a host address can be turned into such a
    // word. Null is let through.
    if (target && !MEMHostIsBankAddress(target)) return Refuse("fix-up target outside the memory banks", at);
    if (apply) WriteBE32(word, MEMHostToWord(target));
  }
}

// Runs after the fix-ups, since it follows patched pointers, and before the policies, which read
// the records without these checks. A refusal here means no object has been made yet.
bool Vault::CheckExports() const {
  if (mExpChunk == nullptr) return true;
  const ExportEntry* entries = reinterpret_cast<const ExportEntry*>(mExpChunk + 16);
  // The class records of this vault, for the layout sizes of its collections.
  auto layoutSizeOf = [&](Key classKey, bool& known) -> uint32_t {
    known = true;
    // A class already in the database takes precedence, as its policy would skip a second record.
    // Otherwise the size comes from this vault's own class records, whose classes do not exist
    // yet. When neither has it, known is false and the layout checks are left out.
    if (Database::sThis)
      if (const Class* c = Database::sThis->GetClass(classKey)) return c->LayoutSize();
    for (uint32_t i = 0; i < mNumExpEntries; ++i) {
      if (entries[i].mType.get() != gClassType || entries[i].mSize.get() < sizeof(ClassLoadData)) continue;
      const uint64_t off = entries[i].mOffset.get();
      if (off + sizeof(ClassLoadData) > mVaultSize) continue;
      const ClassLoadData& c = *reinterpret_cast<const ClassLoadData*>(mVaultMemory + off);
      if (c.mKey.get() == classKey) return c.mLayoutSize.get();
    }
    known = false;
    return 0;
  };
  for (uint32_t i = 0; i < mNumExpEntries; ++i) {
    const ExportEntry& e = entries[i];
    const Key type = e.mType.get();
    // Initialize passes over types without a policy too, so their records are not looked at.
    if (mExportManager->GetExportPolicy(type) == nullptr) continue;
    // Held in 64 bits so the sum cannot wrap: 0xFFFFFFF0 + 0x20 stays above the vault size, where
    // 32 bits would give 0x10.
    const uint64_t off = e.mOffset.get(), size = e.mSize.get();
    if (off + size > mVaultSize) return Refuse("export record outside the vault", i);
    const uint8_t* rec = mVaultMemory + off;
    if (type == gDatabaseType) {
      if (size < sizeof(DatabaseLoadData)) return Refuse("short database record", i);
      const DatabaseLoadData& d = *reinterpret_cast<const DatabaseLoadData*>(rec);
      const uint64_t t = d.mNumTypes.get();
      if (t >= 0xFFFF || sizeof(DatabaseLoadData) + 4 * t > size) return Refuse("database type list too long", i);
      if (d.mClassTableSize.get() > 0xFFFF) return Refuse("class table too large", i);
      const char* names = MEMHostFromWord<const char>(d.mTypeNames.get());
      const uint32_t extent = t ? LoadedExtent(names) : 0;
      // Steps from name to name and needs the terminator of each inside the same loaded file. For
      // "ab" and "c" stored in a row, at goes 0, 3, 5.
      for (uint64_t k = 0, at = 0; k < t; ++k) {
        const void* z = at < extent ? std::memchr(names + at, 0, extent - at) : nullptr;
        if (z == nullptr) return Refuse("type names outside the loaded files", i);
        at = static_cast<const char*>(z) - names + 1;
      }
    } else if (type == gClassType) {
      if (size < sizeof(ClassLoadData)) return Refuse("short class record", i);
      const ClassLoadData& c = *reinterpret_cast<const ClassLoadData*>(rec);
      const uint64_t n = c.mNumDefinitions.get();
      // The limit on n also keeps the product below within 32 bits: 65535 * 24 is 1572840.
      if (n > 0xFFFF || c.mLayoutSize.get() > 0xFFFF || c.mCollectionTableSize.get() > 0xFFFF)
        return Refuse("class record sizes out of range", i);
      const FieldDef* defs = MEMHostFromWord<const FieldDef>(c.mDefinitions.get());
      if (n && !IsLoadedRange(defs, static_cast<uint32_t>(n * sizeof(FieldDef))))
        return Refuse("field definitions outside the loaded files", i);
      for (uint64_t k = 0; k < n; ++k)
        if ((defs[k].mFlags & FieldDef::kInLayout) && defs[k].mOffset.get() >= c.mLayoutSize.get())
          return Refuse("layout field outside the layout block", i);
    } else if (type == gCollectionType) {
      if (size < sizeof(CollectionLoadData)) return Refuse("short collection record", i);
      const CollectionLoadData& c = *reinterpret_cast<const CollectionLoadData*>(rec);
      const uint64_t k = c.mNumTypes.get(), n = c.mNumEntries.get();
      // The types and entries follow the record directly. With 2 types and 3 entries it needs 48 +
      // 16 + 48 = 112 bytes.
      if (sizeof(CollectionLoadData) + 8 * k + sizeof(AttributeEntry) * n > size)
        return Refuse("collection entries past their record", i);
      if (c.mTableSize.get() > 0xFFFF || n > 0xFFFF) return Refuse("collection table too large", i);
      bool known = false;
      const uint32_t layoutSize = layoutSizeOf(c.mClass.get(), known);
      const uint8_t* layout = MEMHostFromWord<const uint8_t>(c.mLayout.get());
      if (layout && known && !IsLoadedRange(layout, layoutSize ? layoutSize : 1))
        return Refuse("layout block outside the loaded files", i);
      for (uint64_t j = 0; j < n; ++j) {
        const AttributeEntry& a = c.Entries()[j];
        const uint8_t f = a.mFlags;
        const uint32_t data = a.mData.get();
        // For a layout value the data word is an offset into the layout block, so it is compared
        // with the size and not followed as a pointer.
        if (f & Node::kLayout) {
          if (known && (layout == nullptr || data >= layoutSize)) return Refuse("layout value outside its block", i);
          continue;
        }
        // These data words are no addresses either. Of the rest, zero is a null pointer and is
        // accepted.
        if (f & (Node::kByValue | Node::kStatic)) continue;
        if (data == 0) continue;
        const void* p = MEMHostFromWord<const void>(data);
        if (!(f & Node::kArray)) {
          if (!IsLoadedRange(p, 1)) return Refuse("value outside the loaded files", i);
          continue;
        }
        // The header must be known to be loaded before its count and element size are read. An
        // element size of 0 counts as 4, so 3 such elements take 12 bytes after the header.
        if (!IsLoadedRange(p, sizeof(Array))) return Refuse("array outside the loaded files", i);
        const Array& arr = *static_cast<const Array*>(p);
        const uint64_t elem = arr.mElementSize.get() ? arr.mElementSize.get() : 4;
        const uint64_t bytes = arr.HeaderSize() + elem * arr.mCount.get();
        if (arr.mCount.get() > arr.mAlloc.get() || !IsLoadedRange(p, static_cast<uint32_t>(bytes)))
          return Refuse("array elements outside the loaded files", i);
      }
    }
  }
  return true;
}

bool Vault::Initialize() {
  if (mInitialized) return true;
  // The first pass writes nothing, so a bad table leaves the bytes as they were. The second walks
  // the same entries and blocks, which is why its result is not tested.
  if (!ApplyFixups(false)) return false;
  ApplyFixups(true);
  if (!CheckExports()) return false;
  const ExportEntry* entries = mExpChunk ? reinterpret_cast<const ExportEntry*>(mExpChunk + 16) : nullptr;
  // Entries are handed out in file order, which is what puts the database before classes and
  // classes before collections.
  for (uint32_t i = 0; i < mNumExpEntries; ++i) {
    const ExportEntry& e = entries[i];
    IExportPolicy* p = mExportManager->GetExportPolicy(e.mType.get());
    if (p) p->Initialize(*this, e.mType.get(), e.mId.get(), mVaultMemory + e.mOffset.get(), e.mSize.get());
  }
  const DataBlock b0 = mDataBlocks[0];
  // Gives back the hold AddVault took on the vault's own file. It is looked up by the first id of
  // the DepN chunk, so that id has to match the name the vault was added under.
  mGarbageCollector->ReleaseData(b0.Kind(), mAssetIds[0], b0.mData, b0.Size());
  mDataBlocks[0] = DataBlock();
  // These point into the file that is no longer held, so nothing may parse the chunks from here
  // on.
  mDepChunk = mExpChunk = mPtrChunk = nullptr;
  mInitialized = true;
  return true;
}

void Vault::Deinitialize() {
  if (!mInitialized || mDeinitialized) return;
  // The export teardown needs a reference still held. When Release calls this the count is already
  // 0, and only the garbage pass and the dependencies are left to do.
  if (mRefCount > 0) {
    mExportManager->PrepareToDeinitialize(*this);
    // Exports go in the reverse of the order they were made. The kind of an export block is a
    // policy index, not a storage kind as in the dependency blocks.
    for (uint32_t i = mNumExports; i-- > 0;) {
      const DataBlock& b = mDataBlocks[mNumDependencies + i];
      IExportPolicy* p = mExportManager->GetExportPolicyByIndex(b.Kind());
      if (p) p->Deinitialize(*this, mExportManager->GetExportPolicyTypeByIndex(b.Kind()), mAssetIds[mNumDependencies + i]);
    }
  }
  if (Database::sThis) Database::sThis->CollectGarbage();
  mDeinitialized = true;
  for (uint32_t i = 1; i < mNumDependencies; ++i) {
    const DataBlock b = mDataBlocks[i];
    // Emptied before the hold is given back, so this vault no longer points at a dependency that
    // may go away in the call.
    mDataBlocks[i] = DataBlock();
    mGarbageCollector->ReleaseData(b.Kind(), mAssetIds[i], b.mData, b.Size());
  }
}

// Fills the slots counted in Make from the front; false when they are used up.
bool Vault::Export(Key type, Key id, void* data, uint32_t size) {
  if (mNumExports >= mNumExportSlots) return false;
  const int policy = mExportManager->GetExportPolicyIndex(type);
  mDataBlocks[mNumDependencies + mNumExports].Set(data, size, static_cast<uint8_t>(policy < 0 ? 0 : policy));
  mAssetIds[mNumDependencies + mNumExports] = id;
  ++mNumExports;
  return true;
}

// Only the data goes. The id and the slot remain, so the indices of the other exports do not
// shift.
void Vault::ClearExport(Key id) {
  const int i = FindExportID(id);
  if (i >= 0) mDataBlocks[mNumDependencies + i].Set(nullptr, 0, mDataBlocks[mNumDependencies + i].Kind());
}

int Vault::FindExportID(Key id) const {
  for (uint32_t i = 0; i < mNumExports; ++i)
    if (mAssetIds[mNumDependencies + i] == id) return static_cast<int>(i);
  return -1;
}

void* Vault::GetExportData(int i) const {
  return i >= 0 && static_cast<uint32_t>(i) < mNumExports ? mDataBlocks[mNumDependencies + i].mData : nullptr;
}

// ---- registries

const FileRecord* FindFileRecord(Key key) { return FindFile(key); }

// Takes no reference for the caller.
Vault* FindVault(Key key) {
  const int i = LowerBound(gVaults, gNumVaults, key);
  return i < gNumVaults && gVaults[i].key == key ? gVaults[i].vault : nullptr;
}

// Returns 1 only for a new record; 0 stands for both an already registered name and a full table.
// The memory stays the caller's and must remain in place while the record exists.
int AddDepFile(const char* name, void* memory, uint32_t size) {
  const Key key = StringToAssetID(name);
  if (FindFile(key)) return 0;
  if (InsertFile(key, memory, size) == nullptr) {
    PRINT_string("Attrib: too many files for %s\n", name ? name : "");
    return 0;
  }
  return 1;
}

// Refuses while a vault still holds the file. On success only the record goes; the bytes are the
// caller's to free.
bool ForgetFile(const char* name) {
  const Key key = StringToAssetID(name);
  const FileRecord* r = FindFile(key);
  if (r == nullptr || r->mRefCount != 0) return false;
  EraseFile(key);
  return true;
}

Vault* AddVault(const char* name, void* memory, uint32_t size) {
  const Key key = StringToAssetID(name);
  // Adding a name again returns the existing vault, with memory and size ignored and no reference
  // added.
  if (Vault* v = FindVault(key)) return v;
  const bool hadRecord = FindFile(key) != nullptr;
  FileRecord* record = InsertFile(key, memory, size);
  if (record == nullptr) {
    PRINT_string("Attrib: too many files for %s\n", name ? name : "");
    return nullptr;
  }
  ++record->mRefCount;
  // Uses the bytes of the record, not the arguments, so a file registered earlier under this name
  // is the one parsed.
  Vault* v = Vault::Make(Database::GetExportPolicies(), record->mMemory, record->mSize, gGarbageCollector, key);
  if (v) {
    uint32_t count = 0;
    const Key* deps = v->GetDependencyList(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (deps[i] == 0) continue;
      // Vaults are tried first because a loaded vault can have a file record under the same key,
      // and only the Vault object can answer export fix-ups.
      if (Vault* dv = FindVault(deps[i])) {
        dv->AddRef();
        v->ResolveDependency(i, dv, 0, DataBlock::kVault);
      } else if (FileRecord* f = FindFile(deps[i])) {
        ++f->mRefCount;
        v->ResolveDependency(i, f->mMemory, f->mSize, DataBlock::kFile);
      } else {
        // A missing dependency is not an error in itself. Initialize refuses only if a fix-up uses
        // it as a base or needs an offset into it.
        v->ResolveDependency(i, nullptr, 0, DataBlock::kPoolMemory);
      }
    }
    if (!v->Initialize()) {
      // Refused: hand back what resolving took and make nothing.
      for (uint32_t i = 1; i < v->DependencyCount(); ++i) {
        const DataBlock& b = v->GetDataBlock(i);
        // deps points into the vault's own id table, so this has to happen before Destroy frees
        // it.
        gGarbageCollector.ReleaseData(b.Kind(), deps[i - 1], b.mData, b.Size());
      }
      v->Destroy();
      v = nullptr;
    }
  }
  if (v == nullptr || !InsertVault(key, v)) {
    if (v) {
      PRINT_string("Attrib: too many vaults for %s\n", name ? name : "");
      v->Deinitialize();
      v->Destroy();
    }
    // Only a record inserted by this call is erased; one that was there before keeps its place.
    if (hadRecord) {
      if (FileRecord* r = FindFile(key); r && r->mRefCount) --r->mRefCount;
    } else {
      EraseFile(key);
    }
    return nullptr;
  }
  return v;
}

// A size of 0 still needs p itself to lie in a loaded file.
bool IsLoadedRange(const void* p, uint32_t size) {
  const uint32_t extent = LoadedExtent(p);
  return extent != 0 && size <= extent;
}

// Turns a patched word into text, or null when it points outside the files or no terminator
// follows before the end of its file.
const char* LoadedText(uint32_t word) {
  const char* p = MEMHostFromWord<const char>(word);
  const uint32_t extent = LoadedExtent(p);
  return extent && std::memchr(p, 0, extent) ? p : nullptr;
}

void ShutdownVaults() {
  // The search starts over each time, because taking a vault down shifts the table and may remove
  // others with it.
  for (;;) {
    Vault* v = nullptr;
    for (int i = 0; i < gNumVaults && v == nullptr; ++i)
      if (gVaults[i].vault->IsInitialized()) v = gVaults[i].vault;
    if (v == nullptr) break;
    v->Deinitialize();
    // Now nothing but the making reference can remain; take the vault down.
    v->mRefCount = 1;
    // With the count set to 1 this is the last Release whatever references were left, and Destroy
    // takes the vault out of the table, which lets the loop move on.
    v->Release();
  }
  while (gNumVaults > 0) {
    Vault* v = gVaults[0].vault;
    v->mRefCount = 1;
    v->Release();
  }
  // Comes after the vaults, whose teardown still reaches the database through sThis.
  if (Database::sThis) Attrib::Delete(Database::sThis);
  Database::sThis = nullptr;
  gDatabaseSelfDestruct = false;
  // Forgets the records without freeing the bytes they point to.
  gNumFiles = 0;
}

}  // namespace Attrib
