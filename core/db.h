// The game's entry to the attribute database: opening it at start-up, keys of
// names, classes, and collection handles with typed getters.
//
// Every getter reads element i of an attribute (0 for a plain value) looked up
// through the collection, its parents and its class's layout fields. Nothing
// fails loudly: a missing class, collection, attribute or element reads as
// null, 0, 0.0 or false, and records and vectors are left untouched.
#pragma once

#include <cstdint>

#include "core/attribhash64.h"
#include "core/dbstructs.h"

struct hmVector3;
struct hmVector4;
class bkDBIterator;

namespace Attrib {
class Class;
class Collection;
class Instance;
class Attribute;
}  // namespace Attrib

class bkDBCollection {
 public:
  using Key = Attrib::Key;

  const void* Get(const char* name) const;
  const void* Get(Key key) const;
  const char* GetString(const char* name) const;
  const char* GetString(Key key) const;
  const char* GetArrayString(const char* name, int i) const;
  int GetArrayCount(const char* name) const;
  int GetArrayCount(Key key) const;

  signed char GetInt8FromArray(const char* name, int i) const;
  signed char GetInt8FromArray(Key key, int i) const;
  short GetInt16FromArray(const char* name, int i) const;
  short GetInt16FromArray(Key key, int i) const;
  unsigned char GetUInt8FromArray(const char* name, int i) const;
  unsigned char GetUInt8FromArray(Key key, int i) const;
  unsigned short GetUInt16FromArray(const char* name, int i) const;
  unsigned short GetUInt16FromArray(Key key, int i) const;
  int GetInt32FromArray(const char* name, int i) const;
  int GetInt32FromArray(Key key, int i) const;
  unsigned int GetUInt32FromArray(const char* name, int i) const;
  unsigned int GetUInt32FromArray(Key key, int i) const;
  float GetFloatFromArray(const char* name, int i) const;
  float GetFloatFromArray(Key key, int i) const;
  bool GetBoolFromArray(const char* name, int i) const;
  bool GetBoolFromArray(Key key, int i) const;
  bool GetVector3FromArray(const char* name, int i, hmVector3& out) const;
  bool GetVector3FromArray(Key key, int i, hmVector3& out) const;
  bool GetVector4FromArray(const char* name, int i, hmVector4& out) const;
  bool GetVector4FromArray(Key key, int i, hmVector4& out) const;

  bool GetMGPA_PowerupFromArray(const char* name, int i, Structs::MGPA_Powerup& out) const;
  bool GetMGPA_PowerupFromArray(Key key, int i, Structs::MGPA_Powerup& out) const;
  bool GetMGPA_ObstacleFromArray(const char* name, int i, Structs::MGPA_Obstacle& out) const;
  bool GetMGPA_ObstacleFromArray(Key key, int i, Structs::MGPA_Obstacle& out) const;
  bool GetMGDS_TargetDefFromArray(const char* name, int i, Structs::MGDS_TargetDef& out) const;
  bool GetMGDS_TargetDefFromArray(Key key, int i, Structs::MGDS_TargetDef& out) const;
  bool GetMGDS_SpawnPointFromArray(const char* name, int i, Structs::MGDS_SpawnPoint& out) const;
  bool GetMGDS_SpawnPointFromArray(Key key, int i, Structs::MGDS_SpawnPoint& out) const;
  bool GetMGDS_ScoreRecordFromArray(const char* name, int i, Structs::MGDS_ScoreRecord& out) const;
  bool GetMGDS_ScoreRecordFromArray(Key key, int i, Structs::MGDS_ScoreRecord& out) const;
  bool GetBK_HighScore(const char* name, int i, Structs::BK_HighScore& out) const;
  bool GetBK_HighScore(Key key, int i, Structs::BK_HighScore& out) const;
  bool GetBK_AbilityFromArray(const char* name, int i, Structs::BK_Ability& out) const;
  bool GetBK_AbilityFromArray(Key key, int i, Structs::BK_Ability& out) const;
  bool GetBK_AccessibilityPopupFromArray(const char* name, int i, Structs::BK_AccessibilityPopup& out) const;
  bool GetBK_AccessibilityPopupFromArray(Key key, int i, Structs::BK_AccessibilityPopup& out) const;

  Key GetRefClassFromArray(Key key, int i) const;
  Key GetRefCollectionFromArray(Key key, int i) const;

  Attrib::Collection* GetCollection() const { return mCollection; }

 private:
  friend class bkIDatabase;
  bkDBCollection() = default;
  ~bkDBCollection() = default;
  // Element i of key when width bytes of it can be read, else null.
  const void* Element(Key key, int i, uint32_t width) const;
  template <typename T> bool CopyRecord(Key key, int i, T& out) const;

  Attrib::Collection* mCollection = nullptr;
  Attrib::Instance* mInstance = nullptr;
  bkDBIterator* mIterator = nullptr;  // unused by this game
};

class bkIDatabase {
 public:
  using Key = Attrib::Key;

  static bkIDatabase* mInstance;

  static void Create();
  // Frees only this object; the database and its files stay.
  static void Destroy();
  // Opens "data\db\" "db.vlt" and "db.bin"; false when a file is missing or
  // the vault is refused.
  static bool InitialiseDatabase();
  // Loads both files whole into pool 0 and makes the database from them.
  static bool OpenDatabase(const char* folder, const char* vaultName, const char* dataName);
  // The same over files already loaded into pool 0 (they stay allocated).
  static bool OpenDatabaseImages(const char* vaultName, void* vault, uint32_t vaultSize, const char* dataName,
                                 void* data, uint32_t dataSize);
  // The database's garbage collection, once a frame.
  static void Update(int);

  static Key GetKey(const char* name) { return Attrib::StringToKey(name); }
  static Attrib::Class* GetClass(Key key);
  static Attrib::Class* GetClass(const char* name);
  // A new handle, or null when the class is absent, the collection key is 0
  // or the class has no such collection.
  static bkDBCollection* GetCollection(const char* className, const char* collectionName);
  static bkDBCollection* GetCollection(const char* className, Key collectionKey);
  static bkDBCollection* GetCollection(Key classKey, Key collectionKey);
  static bkDBCollection* GetCollection(Attrib::Class* cls, Key collectionKey);
  static bkDBCollection* GetCollection(Attrib::Class* cls, const char* collectionName);
  // Whether the collection of key has a parent that is the class's collection
  // named parentName.
  static bool IsParent(Attrib::Class* cls, Key key, const char* parentName);
  static void DestroyCollection(bkDBCollection* handle);
};
