// The records of the vault file ("db.vlt"), laid over the loaded bytes.
// Everything is big-endian; pointer fields are 32-bit words that the vault's
// fix-ups patch with addresses inside the loaded files.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"

namespace Attrib {

struct ChunkHeader {
  be_u32 mId;
  be_u32 mSize;  // header included
};

constexpr uint32_t kChunkVers = 0x56657273;  // "Vers"
constexpr uint32_t kChunkDepN = 0x4465704E;  // "DepN"
constexpr uint32_t kChunkDatN = 0x4461744E;  // "DatN"
constexpr uint32_t kChunkExpN = 0x4578704E;  // "ExpN"
constexpr uint32_t kChunkPtrN = 0x5074724E;  // "PtrN"

struct ExportEntry {
  be_u64 mId;
  be_u64 mType;
  be_u32 mSize;
  be_u32 mOffset;  // from the start of the vault file
};
static_assert(sizeof(ExportEntry) == 24);

struct PtrRef {
  enum : uint16_t { kEnd = 0, kNull = 1, kSetBase = 2, kOffset = 3, kExport = 4 };
  be_u32 mOffset;  // of the word to patch, from the current base
  be_u16 mKind;
  be_u16 mIndex;   // data block
  be_u64 mData;    // kind 3: low 32 bits are an offset; kind 4: an export id
};
static_assert(sizeof(PtrRef) == 16);

struct DatabaseLoadData {
  be_u32 mClassTableSize;
  be_u32 mDefaultDataSize;  // read and not used
  be_u32 mNumTypes;
  be_u32 mTypeNames;        // pointer: mNumTypes zero-terminated names
  // followed by mNumTypes be_u32 sizes
};
static_assert(sizeof(DatabaseLoadData) == 16);

struct FieldDef {
  enum : uint8_t { kArray = 0x01, kInLayout = 0x02, kNotInTable = 0x08, kStatic = 0x10 };
  be_u64 mKey;
  be_u64 mType;
  be_u16 mOffset;  // into the layout block or the static data
  uint8_t mUnused[4];
  uint8_t mFlags;
  uint8_t mUnused2;
};
static_assert(sizeof(FieldDef) == 24);

struct ClassLoadData {
  be_u64 mKey;
  be_u32 mCollectionTableSize;
  be_u32 mNumDefinitions;
  be_u32 mDefinitions;  // pointer
  be_u32 mStaticSize;
  be_u32 mStaticData;   // pointer
  be_u32 mLayoutSize;
  be_u16 mFieldRotation;
  be_u16 mFieldTableSize;
};
static_assert(sizeof(ClassLoadData) == 36);

struct AttributeEntry {
  be_u64 mKey;
  be_u32 mData;       // a patched pointer, an offset, or the value itself
  be_u16 mTypeIndex;  // into the collection's type keys
  uint8_t mFlags;     // the attribute-node flags
  uint8_t mUnused;
};
static_assert(sizeof(AttributeEntry) == 16);

struct CollectionLoadData {
  be_u64 mKey;
  be_u64 mClass;
  be_u64 mParent;  // 0: none
  be_u32 mTableSize;
  be_u32 mRotation;  // low byte used
  be_u32 mNumEntries;
  be_u16 mUnused;
  be_u16 mNumTypes;
  be_u32 mLayout;  // pointer, null when the class has none
  be_u32 mUnused2;
  // followed by mNumTypes be_u64 type keys, then mNumEntries AttributeEntry
  const be_u64* Types() const { return reinterpret_cast<const be_u64*>(this + 1); }
  const AttributeEntry* Entries() const {
    return reinterpret_cast<const AttributeEntry*>(Types() + mNumTypes.get());
  }
};
static_assert(sizeof(CollectionLoadData) == 48);

}  // namespace Attrib
