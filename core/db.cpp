/*
 * Loads the attribute database from its two files and hands out handles that read typed values
 * from its collections. A lookup goes from class to collection, then wraps the collection in a new
 * handle with its own Attrib::Instance. The handle's getters turn a name into a key, fetch the
 * bytes through Element and convert them from big-endian. Lookups give null until a database has
 * been opened, and each handle must go back through DestroyCollection.
 */
#include "core/db.h"

#include <cstdio>
#include <cstring>

#include "core/attriballoc.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "core/attribvault.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"

bkIDatabase* bkIDatabase::mInstance = nullptr;

using Attrib::Key;

// ---- bkDBCollection

const void* bkDBCollection::Element(Key key, int i, uint32_t width) const {
  // A negative index is refused here because the cast below would turn -1 into 4294967295. The
  // width passed on is the number of bytes the caller is going to read.
  if (mInstance == nullptr || i < 0) return nullptr;
  return mInstance->Get(key).GetElementPointer(static_cast<uint32_t>(i), width);
}

// Copies the record byte for byte with no swapping, so multi-byte fields keep the file's
// big-endian order and T must be trivially copyable. When the element is missing, out is left
// untouched.
template <typename T> bool bkDBCollection::CopyRecord(Key key, int i, T& out) const {
  const void* p = Element(key, i, sizeof(T));
  if (p == nullptr) return false;
  std::memcpy(&out, p, sizeof(T));
  return true;
}

const void* bkDBCollection::Get(const char* name) const { return Get(Attrib::StringToKey(name)); }
const void* bkDBCollection::Get(Key key) const { return Element(key, 0, 1); }

const char* bkDBCollection::GetString(const char* name) const { return GetString(Attrib::StringToKey(name)); }
// The element is a 32-bit word holding the address of the text, not the text itself. LoadedText
// checks that address before it is used. The result points into the loaded file, so the caller
// must not free it.
const char* bkDBCollection::GetString(Key key) const {
  const void* p = Element(key, 0, 4);
  return p ? Attrib::LoadedText(ReadBE32(p)) : nullptr;
}
const char* bkDBCollection::GetArrayString(const char* name, int i) const {
  const void* p = Element(Attrib::StringToKey(name), i, 4);
  return p ? Attrib::LoadedText(ReadBE32(p)) : nullptr;
}

int bkDBCollection::GetArrayCount(const char* name) const { return GetArrayCount(Attrib::StringToKey(name)); }
int bkDBCollection::GetArrayCount(Key key) const {
  return mInstance ? static_cast<int>(mInstance->Get(key).GetLength()) : 0;
}

// Defines a name and a key overload for each scalar type; Read is an expression over the local p.
// A missing element gives zero, which the caller cannot tell from a stored zero. For example,
// GetInt16FromArray on the bytes FF FE reads 0xFFFE and returns -2.
#define BK_DB_SCALAR(Name, Type, Read)                                                   \
  Type bkDBCollection::Name(const char* name, int i) const {                             \
    return Name(Attrib::StringToKey(name), i);                                           \
  }                                                                                      \
  Type bkDBCollection::Name(Key key, int i) const {                                      \
    const void* p = Element(key, i, sizeof(Type));                                       \
    return p ? static_cast<Type>(Read) : static_cast<Type>(0);                                    \
  }

BK_DB_SCALAR(GetInt8FromArray, signed char, *static_cast<const signed char*>(p))
BK_DB_SCALAR(GetUInt8FromArray, unsigned char, *static_cast<const unsigned char*>(p))
BK_DB_SCALAR(GetInt16FromArray, short, static_cast<const be_s16*>(p)->get())
BK_DB_SCALAR(GetUInt16FromArray, unsigned short, static_cast<const be_u16*>(p)->get())
BK_DB_SCALAR(GetInt32FromArray, int, static_cast<const be_s32*>(p)->get())
BK_DB_SCALAR(GetUInt32FromArray, unsigned int, static_cast<const be_u32*>(p)->get())
BK_DB_SCALAR(GetFloatFromArray, float, static_cast<const be_f32*>(p)->get())
BK_DB_SCALAR(GetBoolFromArray, bool, *static_cast<const unsigned char*>(p) != 0)
#undef BK_DB_SCALAR

bool bkDBCollection::GetVector3FromArray(const char* name, int i, hmVector3& out) const {
  return GetVector3FromArray(Attrib::StringToKey(name), i, out);
}
// Asks for all 12 bytes at once, so a vector is read whole or not at all, and out keeps its old
// value on failure. Each component is converted from big-endian as it is assigned.
bool bkDBCollection::GetVector3FromArray(Key key, int i, hmVector3& out) const {
  const be_f32* v = static_cast<const be_f32*>(Element(key, i, 12));
  if (v == nullptr) return false;
  out.x = v[0], out.y = v[1], out.z = v[2];
  return true;
}
bool bkDBCollection::GetVector4FromArray(const char* name, int i, hmVector4& out) const {
  return GetVector4FromArray(Attrib::StringToKey(name), i, out);
}
bool bkDBCollection::GetVector4FromArray(Key key, int i, hmVector4& out) const {
  const be_f32* v = static_cast<const be_f32*>(Element(key, i, 16));
  if (v == nullptr) return false;
  out.x = v[0], out.y = v[1], out.z = v[2], out.w = v[3];
  return true;
}

#define BK_DB_RECORD(Name, Type)                                                         \
  bool bkDBCollection::Name(const char* name, int i, Structs::Type& out) const {        \
    return CopyRecord(Attrib::StringToKey(name), i, out);                                \
  }                                                                                      \
  bool bkDBCollection::Name(Key key, int i, Structs::Type& out) const { return CopyRecord(key, i, out); }

BK_DB_RECORD(GetMGPA_PowerupFromArray, MGPA_Powerup)
BK_DB_RECORD(GetMGPA_ObstacleFromArray, MGPA_Obstacle)
BK_DB_RECORD(GetMGDS_TargetDefFromArray, MGDS_TargetDef)
BK_DB_RECORD(GetMGDS_SpawnPointFromArray, MGDS_SpawnPoint)
BK_DB_RECORD(GetMGDS_ScoreRecordFromArray, MGDS_ScoreRecord)
BK_DB_RECORD(GetBK_HighScore, BK_HighScore)
BK_DB_RECORD(GetBK_AbilityFromArray, BK_Ability)
BK_DB_RECORD(GetBK_AccessibilityPopupFromArray, BK_AccessibilityPopup)
#undef BK_DB_RECORD

Key bkDBCollection::GetRefClassFromArray(Key key, int i) const {
  // A missing reference gives key 0. A collection key of 0 is refused by
  // bkIDatabase::GetCollection, so both halves of a reference can be passed straight on without a
  // check.
  const void* p = Element(key, i, sizeof(Attrib::RefSpec));
  if (p == nullptr) return 0;
  const Attrib::RefSpecCopy copy(*static_cast<const Attrib::RefSpec*>(p));
  return copy.GetClassKey();
}

Key bkDBCollection::GetRefCollectionFromArray(Key key, int i) const {
  const void* p = Element(key, i, sizeof(Attrib::RefSpec));
  if (p == nullptr) return 0;
  const Attrib::RefSpecCopy copy(*static_cast<const Attrib::RefSpec*>(p));
  return copy.GetCollectionKey();
}

// ---- bkIDatabase

void bkIDatabase::Create() {
  if (mInstance == nullptr) mInstance = static_cast<bkIDatabase*>(bkAttribAlloc(1, "bkIDatabase"));
}

void bkIDatabase::Destroy() {
  // Frees only this object. Vaults and files already registered stay in place, since
  // Attrib::ShutdownVaults is what takes them down.
  bkAttribFree(mInstance);
  mInstance = nullptr;
}

bool bkIDatabase::InitialiseDatabase() { return OpenDatabase("data\\db\\", "db.vlt", "db.bin"); }

// On success both blocks stay allocated, because the database reads its values directly from them.
// On any failure both are freed here and false is returned.
bool bkIDatabase::OpenDatabase(const char* folder, const char* vaultName, const char* dataName) {
  if (bkIO::mInstance == nullptr) return false;
  void* blocks[2] = {nullptr, nullptr};
  int sizes[2] = {0, 0};
  const char* names[2] = {vaultName, dataName};
  for (int i = 0; i < 2; ++i) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", names[i] ? names[i] : "");
    blocks[i] = bkIO::mInstance->LoadFile(path, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &sizes[i], true);
    // An empty or negative size counts as a failed load, which also keeps a negative value from
    // becoming a huge unsigned size further down.
    if (blocks[i] == nullptr || sizes[i] <= 0) {
      PRINT_string("bkIDatabase: cannot load %s\n", path);
      for (void* b : blocks) bkAttribFree(b);
      return false;
    }
  }
  if (OpenDatabaseImages(vaultName, blocks[0], uint32_t(sizes[0]), dataName, blocks[1], uint32_t(sizes[1]))) return true;
  for (void* b : blocks) bkAttribFree(b);
  return false;
}

bool bkIDatabase::OpenDatabaseImages(const char* vaultName, void* vault, uint32_t vaultSize, const char* dataName,
                                     void* data, uint32_t dataSize) {
  if (vault == nullptr || data == nullptr) return false;
  // The data file is registered before the vault is made, because the vault's records point into
  // it. The flag is true only if this call added the file; one registered earlier may serve
  // another vault and must not be forgotten on failure.
  const bool registered = Attrib::AddDepFile(dataName, data, dataSize) == 1;
  if (Attrib::AddVault(vaultName, vault, vaultSize) != nullptr) return true;
  // The registry has to let go of the file before the caller frees its memory, or it would keep a
  // dangling pointer. On false, both blocks still belong to the caller.
  if (registered) Attrib::ForgetFile(dataName);
  return false;
}

void bkIDatabase::Update(int) {
  if (Attrib::Database::sThis) Attrib::Database::sThis->CollectGarbage();
}

Attrib::Class* bkIDatabase::GetClass(Key key) {
  return Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(key) : nullptr;
}

Attrib::Class* bkIDatabase::GetClass(const char* name) { return GetClass(GetKey(name)); }

bkDBCollection* bkIDatabase::GetCollection(const char* className, const char* collectionName) {
  return GetCollection(GetClass(className), GetKey(collectionName));
}

bkDBCollection* bkIDatabase::GetCollection(const char* className, Key collectionKey) {
  return GetCollection(GetClass(className), collectionKey);
}

bkDBCollection* bkIDatabase::GetCollection(Key classKey, Key collectionKey) {
  return GetCollection(GetClass(classKey), collectionKey);
}

bkDBCollection* bkIDatabase::GetCollection(Attrib::Class* cls, const char* collectionName) {
  return GetCollection(cls, GetKey(collectionName));
}

// The other overloads end here, and a null class is accepted so that they can pass on a failed
// lookup unchecked. Each call allocates a new handle, even for a collection that already has one.
bkDBCollection* bkIDatabase::GetCollection(Attrib::Class* cls, Key collectionKey) {
  if (cls == nullptr || collectionKey == 0) return nullptr;
  Attrib::Collection* c = cls->GetCollection(collectionKey);
  if (c == nullptr) return nullptr;
  void* mem = bkAttribAlloc(sizeof(bkDBCollection), "BK_DBCollection");
  if (mem == nullptr) return nullptr;
  bkDBCollection* h = new (mem) bkDBCollection();
  h->mCollection = c;
  h->mInstance = Attrib::New<Attrib::Instance>("Attrib::Instance", c, 0u);
  // The handle is useless without its instance, so it is destroyed and freed by hand, matching the
  // placement new above.
  if (h->mInstance == nullptr) {
    h->~bkDBCollection();
    bkAttribFree(h);
    return nullptr;
  }
  return h;
}

bool bkIDatabase::IsParent(Attrib::Class* cls, Key key, const char* parentName) {
  if (cls == nullptr) return false;
  const Attrib::Collection* c = cls->GetCollection(key);
  const Attrib::Collection* parent = c ? c->GetParent() : nullptr;
  // Only the direct parent counts, and it must be the one this class lists under parentName. The
  // null test matters: a collection without a parent would otherwise match an unknown name, null
  // against null.
  return parent != nullptr && parent == cls->GetCollection(GetKey(parentName));
}

void bkIDatabase::DestroyCollection(bkDBCollection* handle) {
  if (handle == nullptr) return;
  // What the handle owns goes first, while its members can still be read. The collection belongs
  // to its class and is left alone.
  bkAttribFree(handle->mIterator);
  Attrib::Delete(handle->mInstance);
  handle->~bkDBCollection();
  bkAttribFree(handle);
}
