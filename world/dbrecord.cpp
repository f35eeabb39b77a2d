/*
 * Fetches a collection by class and name on construction and destroys it with the object; the
 * value readers take element 0 of the named array, while ArrayString passes its index on.
 */
#include "world/dbrecord.h"

#include "core/db.h"
#include "foundation/math/mat4math.h"

DBRecord::DBRecord(const char* cls, const char* name) : mRecord(bkIDatabase::GetCollection(cls, name)) {}

DBRecord::~DBRecord() {
  if (mRecord != nullptr) bkIDatabase::DestroyCollection(mRecord);
}

hmVector3 DBRecord::Vector(const char* name) const {
  hmVector3 v(0.0f, 0.0f, 0.0f);
  if (mRecord != nullptr) mRecord->GetVector3FromArray(name, 0, v);
  return v;
}

int DBRecord::Int(const char* name) const { return mRecord != nullptr ? mRecord->GetInt32FromArray(name, 0) : 0; }

const char* DBRecord::ArrayString(const char* name, int i) const {
  return mRecord != nullptr ? mRecord->GetArrayString(name, i) : nullptr;
}
