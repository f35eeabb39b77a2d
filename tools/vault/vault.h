// Attribute vault writer: turns a description of classes, collections and
// their attributes into the two database files, "db.vlt" (chunks "Vers",
// "DepN", "ExpN", "DatN" holding the records, "PtrN") and "db.bin" (the values,
// strings, arrays and layout blocks the records point into), exactly as the
// game loads them.
//
// The description is either built in code (VaultSpec) or read from text:
//
//   # comment
//   struct Structs::MGDS_TargetDef u32 u32 f32 f32       record type: its fields
//   class minigames [fields N] [rotate R] [collections N]
//   field int32 level                                    layout field of the class
//   field float[4] speeds                                layout array, capacity 4
//   field int32 tuning static                            static-data field
//   field Attrib::RefSpec owner hidden                   layout field not in the table
//   collection minigames base [: parent] [rotate R] [size N]
//   int32 level = 3                                      value of the last collection
//   string name = "Tetherball"                           (or a layout field's value)
//   int8[] bytes = 1 2 -3                                array
//   hmVector3[] spots @ptrs = (1 2 3) (4 5 6)            element-pointer array
//   Attrib::RefSpec opponent = character/kid_a           reference
//   Structs::BK_HighScore[] scores = {1 "hs_a" 500}      records
//   int32 speed @bin = 7                                 value kept in db.bin
//
// Built-in types: int8 uint8 int16 uint16 int32 uint32 float bool hmVector3
// hmVector4 string Attrib::RefSpec, and the record types of the game database.
// Record field kinds: s8 u8 s16 u16 s32 u32 f32 str. Plain values of up to four
// bytes are kept in the attribute's data word unless marked @bin; @wide gives
// an array the 16-byte header. A collection's layout block starts as a copy of
// its parent's, so children inherit layout values they do not set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools::vault {

struct Value {
  enum Kind { Number, Text, Tuple, Ref, Record } kind = Number;
  double number = 0;
  int64_t integer = 0;  // numbers keep their exact integer too
  std::string text;
  std::string refClass, refCollection;
  std::vector<Value> items;  // Tuple: vector components; Record: fields
};

struct FieldSpec {
  std::string type, name;
  bool array = false;
  uint32_t capacity = 0;
  bool isStatic = false;
  bool hidden = false;  // in the layout, not entered in the class's field table
};

struct ClassSpec {
  std::string name;
  std::vector<FieldSpec> fields;
  int fieldTableSize = -1;       // -1: the number of entered fields
  uint32_t fieldRotation = 0;
  int collectionTableSize = -1;  // -1: the grow size of the collection count
  int line = 0;
};

struct AttrSpec {
  std::string type, name;
  bool array = false;
  bool inBin = false;     // plain value kept in db.bin rather than the data word
  bool ptrArray = false;  // element size 0: the elements are pointers
  bool wideHeader = false;
  std::vector<Value> values;
  int line = 0;
};

struct CollectionSpec {
  std::string cls, name, parent;
  std::vector<AttrSpec> attrs;
  uint32_t rotation = 0;
  int tableSize = -1;  // -1: the grow size of the entry count
  int line = 0;
};

struct StructSpec {
  std::string name;
  std::vector<std::string> fields;  // s8 u8 s16 u16 s32 u32 f32 str
};

struct VaultSpec {
  uint64_t version = 1;
  std::vector<StructSpec> structs;
  std::vector<ClassSpec> classes;
  std::vector<CollectionSpec> collections;
};

struct VaultImages {
  std::vector<uint8_t> vlt;
  std::vector<uint8_t> bin;
};

// Where things landed in db.vlt, for tests that damage a vault on purpose.
struct VaultLayout {
  uint32_t depChunk = 0, expChunk = 0, datChunk = 0, ptrChunk = 0;
  uint32_t databaseRecord = 0;
  std::vector<uint32_t> classRecords, collectionRecords;  // in export order
};

// Adds the text's declarations to plan; false with "line N: ..." in error.
bool ParseVaultText(const std::string& text, VaultSpec* plan, std::string* error);
// Writes both files; false with a message when the description is inconsistent
// (unknown class, type or parent, a value that does not fit its type).
bool WriteVault(const VaultSpec& plan, VaultImages* out, std::string* error, VaultLayout* layout = nullptr);

}  // namespace brisko::tools::vault
