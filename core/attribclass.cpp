/*
 * Builds, searches and tears down a class of the attribute database. Create fills the field table
 * from a load record, and collections then register themselves through AddCollection. The
 * reference count lives in the field table; Release only queues the class with the database, and
 * Delete does the actual freeing.
 */
#include "core/attribclass.h"

#include "core/attriballoc.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "core/attribloaddata.h"
#include "core/attribvault.h"
#include "sdk/mem/ptr32.h"

namespace Attrib {

Class* Class::Create(const ClassLoadData& record, Vault* vault) {
  Class* c = New<Class>("Attrib::Class");
  if (c == nullptr) return nullptr;
  c->mKey = record.mKey.get();
  // This is the one reference the new class starts with.
  c->mFields.AddRef();
  const uint32_t fieldSize = record.mFieldTableSize.get();
  const uint32_t collectionSize = record.mCollectionTableSize.get();
  if (!c->mFields.Init(fieldSize, false, static_cast<uint8_t>(record.mFieldRotation.get())) ||
      (collectionSize != 0 && !c->mCollections.Init(collectionSize))) {
    Attrib::Delete(c);
    return nullptr;
  }
  c->mLayoutSize = static_cast<uint16_t>(record.mLayoutSize.get());
  c->mNumDefs = static_cast<uint16_t>(record.mNumDefinitions.get());
  c->mDefs = MEMHostFromWord<const FieldDef>(record.mDefinitions.get());
  c->mVault = vault;
  if (vault) vault->AddRef();
  for (uint32_t i = 0; i < c->mNumDefs; ++i) {
    const FieldDef& d = c->mDefs[i];
    const uint8_t f = d.mFlags;
    // Only layout or static fields enter the shared table, and kNotInTable keeps even those out.
    if ((f & (FieldDef::kInLayout | FieldDef::kStatic)) == 0 || (f & FieldDef::kNotInTable) != 0) continue;
    // A definition with both bits set counts as a layout field.
    uint8_t flags = (f & FieldDef::kInLayout) ? Node::kLayout : Node::kStatic;
    if (f & FieldDef::kArray) flags |= Node::kArray;
    c->mFields.Add(d.mKey.get(), d.mType.get(), d.mOffset.get(), false, flags, false, 0);
  }
  return c;
}

Collection* Class::GetCollection(Key key) const { return static_cast<Collection*>(mCollections.Find(key)); }

Key Class::GetNextCollection(Key key) const {
  const uint32_t i = mCollections.FindIndex(key);
  // An index at or past the capacity means the key was not found. Zero doubles as the end mark.
  if (i >= mCollections.Capacity()) return 0;
  return mCollections.ScanForValidKey(static_cast<int>(i));
}

bool Class::AddCollection(Collection* c) {
  if (c == nullptr || !mCollections.InternalAdd(c->GetKey(), c)) return false;
  // Long probe sequences, not a fill count, trigger the larger table.
  if (mCollections.WorstSearchLength() > VecHashMap::kCollectionLimit)
    mCollections.RebuildTable(TablePolicy::GrowRequest(mCollections.Capacity()));
  return true;
}

bool Class::RemoveCollection(Collection* c) {
  // Compares the object as well as the key, so a different collection registered under the same
  // key is not removed by mistake.
  if (c == nullptr || GetCollection(c->GetKey()) != c) return false;
  return mCollections.Remove(c->GetKey());
}

void Class::Release() {
  if (mFields.Release() && Database::sThis) Database::sThis->Delete(this);
}

void Class::FreeLayout(void* block) { bkAttribFree(block); }

void Class::Delete() {
  Database* db = Database::sThis;
  mFields.FreeTable();
  Vault* vault = mVault;
  mVault = nullptr;
  if (db) db->RemoveClass(this);
  // Collections still here go with the class. They are cut loose first, so
  // none of them releases the class or a parent that is already gone.
  for (uint32_t i = 0; i < mCollections.Capacity(); ++i) {
    Collection* c = static_cast<Collection*>(mCollections.ObjectAt(i));
    if (c) c->Detach();
  }
  for (uint32_t i = 0; i < mCollections.Capacity(); ++i) {
    Collection* c = static_cast<Collection*>(mCollections.ObjectAt(i));
    // The collections no longer know the class, so Delete does not call back into RemoveCollection
    // and the table holds still under this loop. Its slots dangle until FreeTable.
    if (c) c->Delete();
  }
  mCollections.FreeTable();
  // Leaves no queued pointer to memory that is about to be freed.
  if (db) db->Unqueue(this);
  if (vault) vault->Release();
  Attrib::Delete(this);
}

}  // namespace Attrib
