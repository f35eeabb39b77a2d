// The one owner of the game's loaded art and data assets: models, textures
// (shape files), skeletons, animation banks, marker sets, checkpoint sets and
// CSV texts. Every asset is known by a hash of its file name and loaded at
// most once; each load takes a reference and each free drops one, and at
// zero the asset goes. Assets come one file at a time (from the disc or from
// inside a named archive) or a whole archive at a time, with a record of
// what the archive brought so that all of it can be freed together.
//
// Models, skeletons and animation banks are built by the graphics and
// animation libraries, which sit above this one: they install how their files
// are linked and released through SetTypeOps. Until they do, those kinds are
// refused with a line on the print channel.
#pragma once

#include <cstdint>

#include "foundation/base/MemMgr.h"

namespace VornGL {
class Model;
class DynamicLoader;
}  // namespace VornGL
namespace VornGLAnim {
class Skeleton;
struct AnimBank;
class FnDefaultAnimBank;
}  // namespace VornGLAnim

enum AssetType : int {
  ASSET_NONE = -1,
  ASSET_MODEL = 0,         // ".o"
  ASSET_TEXTURE = 1,       // ".gsh"
  ASSET_SKELETON = 2,      // ".ske"
  ASSET_ANIMBANK = 3,      // ".anm"
  ASSET_MARKERSET = 4,     // ".mkr"
  ASSET_CHECKPOINTSET = 5, // ".cpt"
  ASSET_CSV = 6,           // ".csv"
  NUM_ASSET_TYPES = 7,
};

struct BaseAsset {
  static constexpr int kMaxName = 128;  // terminator included
  int32_t mRefCount;
  uint32_t mHash;
  char mName[kMaxName];
  bool mOwned;  // the data was copied into a pool here and goes with the asset
};

struct ModelAsset : BaseAsset {
  static constexpr int kMaxModels = 8;
  VornGL::Model* mModels[kMaxModels];
  int mNumModels;
  VornGL::DynamicLoader* mLoader;
  void* mData;
  int mSize;
};

struct TextureAsset : BaseAsset {
  void* mData;
  int mSize;
};

struct SkeletonAsset : BaseAsset {
  VornGLAnim::Skeleton* mSkeleton;
  VornGL::DynamicLoader* mLoader;
  void* mData;
  int mSize;
};

struct AnimBankAsset : BaseAsset {
  VornGLAnim::AnimBank* mBank;
  VornGLAnim::FnDefaultAnimBank* mFnAnimBank;
  VornGL::DynamicLoader* mLoader;
  void* mData;
  int mSize;
};

struct MarkerSetAsset : BaseAsset {
  static constexpr int kMaxMarkers = 32;
  static constexpr int kRecordSize = 76;
  uint8_t mKind[kMaxMarkers];
  int32_t mValue1[kMaxMarkers];
  int32_t mValue2[kMaxMarkers];
  float mMatrix[kMaxMarkers][4][4];  // row by row
  int mCount;                        // -1 while the entry is free
  void* mData;
};

struct CheckpointSetAsset : BaseAsset {
  static constexpr int kMaxLists = 5;
  static constexpr int kMaxPoints = 200;
  static constexpr int kRecordSize = 100;
  int mCount;  // records of the first section; -1 while the entry is free
  int mNumPoints[kMaxLists];
  float mPoints[kMaxLists][kMaxPoints][4];  // x, y, z; the fourth is not written
  int mNumLists;
  void* mData;
};

struct CSVAsset : BaseAsset {
  void* mData;
  int mSize;
};

class AssetManager {
 public:
  static constexpr int kNumModels = 512;
  static constexpr int kNumTextures = 128;
  static constexpr int kNumSkeletons = 16;
  static constexpr int kNumAnimBanks = 32;
  static constexpr int kNumMarkerSets = 32;
  static constexpr int kNumCheckpointSets = 32;
  static constexpr int kNumCSVs = 16;
  static constexpr int kNumBigFileRecords = 20;

  // How the library that builds a kind of asset turns a loaded file into its
  // objects, and takes them down again. load gets the entry (the typed struct
  // above, data and size already set) and fills the rest; false refuses the
  // file. release deletes what load made; the data itself stays the
  // manager's. setTextures is for models only.
  struct TypeOps {
    const char* provider;  // who installed them, for messages
    bool (*load)(BaseAsset* entry);
    void (*release)(BaseAsset* entry);
    void (*setTextures)(VornGL::Model* model, const char* textureFile);
  };

  static AssetManager* sAssetManagerInstance;
  static void Create();
  static void Destroy();

  // Models, textures, skeletons and animation banks only; a null load or
  // release puts back what was there before anything was installed.
  static void SetTypeOps(AssetType type, const TypeOps& ops);
  static const TypeOps& GetTypeOps(AssetType type);

  static uint32_t CalculateHash(const char* name);
  static uint32_t ExtToUINT32(const char* name);
  static AssetType GetAssetTypeFromFileName(const char* name);

  virtual ~AssetManager();

  // Loading one file. Each answers the loaded asset of that name hash or
  // loads it, takes a reference and writes the slot; null (slot -1) when the
  // file is missing or refused.
  VornGL::Model* LoadModel(const char* name, const char* archive, int* slot, int n);
  VornGL::Model* LoadModelTextured(const char* name, const char* archive, const char* textureFile, int* slot);
  void* LoadTexture(const char* name, const char* archive, int* slot, int* size);
  void* LoadTexture(const char* name, const char* archive, void* buffer, int bufferSize, int* slot);
  MarkerSetAsset* LoadMarkerSet(const char* name, const char* archive, int* slot);
  // The file whole in the default pool, RefPack data unpacked; null when it
  // is missing or empty.
  void* LoadFile(const char* name, const char* archive, int& size);

  // Looking up without loading: no reference is taken; null and slot -1 when
  // not loaded.
  VornGL::Model* GetLoadedModel(const char* name, int* slot, int n) { return CheckForModel(name, slot, n); }
  void* GetLoadedTexture(const char* name, int* slot) { return CheckForTexture(name, slot); }
  VornGLAnim::Skeleton* GetLoadedSkeleton(const char* name, int* slot) { return CheckForSkeleton(name, slot); }
  AnimBankAsset* GetLoadedAnimBank(const char* name, int* slot) { return CheckForAnimBank(name, slot); }
  MarkerSetAsset* GetLoadedMarkerSet(const char* name, int* slot) { return CheckForMarkerSet(name, slot); }
  CheckpointSetAsset* GetLoadedCheckpointSet(const char* name, int* slot) { return CheckForCheckpointSet(name, slot); }
  void* GetLoadedCSV(const char* name, int* size, int* slot) { return CheckForCSV(name, size, slot); }
  VornGL::Model* CheckForModel(const char* name, int* slot, int n);
  void* CheckForTexture(const char* name, int* slot);
  VornGLAnim::Skeleton* CheckForSkeleton(const char* name, int* slot);
  AnimBankAsset* CheckForAnimBank(const char* name, int* slot);
  MarkerSetAsset* CheckForMarkerSet(const char* name, int* slot);
  CheckpointSetAsset* CheckForCheckpointSet(const char* name, int* slot);
  void* CheckForCSV(const char* name, int* size, int* slot);
  // Model: the entry's model list; texture and CSV: the data; skeleton; bank,
  // marker-set and checkpoint-set entries.
  void* CheckForFile(const char* name, AssetType type, int* slot);

  // Each drops one reference of an asset in use; at zero it is released and
  // its slot handed out next. A slot not in use is ignored with a line.
  void FreeModel(int slot) { Free(ASSET_MODEL, slot); }
  void FreeTexture(int slot) { Free(ASSET_TEXTURE, slot); }
  void FreeSkeleton(int slot) { Free(ASSET_SKELETON, slot); }
  void FreeAnimBank(int slot) { Free(ASSET_ANIMBANK, slot); }
  void FreeMarkerSet(int slot) { Free(ASSET_MARKERSET, slot); }
  void FreeCheckpointSet(int slot) { Free(ASSET_CHECKPOINTSET, slot); }
  void FreeCSV(int slot) { Free(ASSET_CSV, slot); }
  void FreeAllModels() { FreeAll(ASSET_MODEL); }
  void FreeAllTextures() { FreeAll(ASSET_TEXTURE); }
  void FreeAllSkeletons() { FreeAll(ASSET_SKELETON); }
  void FreeAllAnimBanks() { FreeAll(ASSET_ANIMBANK); }
  void FreeAllMarkerSets() { FreeAll(ASSET_MARKERSET); }
  void FreeAllCheckpointSets() { FreeAll(ASSET_CHECKPOINTSET); }
  void FreeAllCSVs() { FreeAll(ASSET_CSV); }

  // Whole archives. Each answers the record slot (0-19), or -1 when no record
  // was asked for, none was free or the archive could not be read.
  int LoadEverythingInBigfile(const char* archive, bool keepRecord, MemMgr::PoolType pool);
  // The entries are used where they lie: the caller keeps the image alive and
  // writable for as long as its assets are loaded.
  int LoadEverythingInBigfileInPlace(const char* archive, void* image, int imageSize, bool keepRecord);
  void DeleteEverythingLoadedFromBigfile(int record);

  // Introspection for callers and tests.
  const BaseAsset* GetEntry(AssetType type, int slot) const;
  bool IsInUse(AssetType type, int slot) const;
  int GetHighWater(AssetType type) const;
  int GetRefCount(AssetType type, int slot) const;
  // The pairs {type, slot} of a record, null when the record slot is free.
  const int32_t* GetBigFileRecord(int record, int* count) const;

 private:
  struct BigFileRecord {
    int count;
    int32_t* list;  // count pairs {type, slot}
  };

  AssetManager();

  // The type's entries (first entry, entry size, capacity) and free stack;
  // false for no asset type.
  bool Describe(AssetType type, BaseAsset*& first, int& stride, int& capacity, uint16_t*& freeStack) const;
  BaseAsset* Entry(AssetType type, int slot);
  const BaseAsset* Entry(AssetType type, int slot) const;
  bool EntryInUse(AssetType type, const BaseAsset* e) const;
  // The slot of the loaded asset of that name's hash, or -1.
  int Find(AssetType type, const char* name) const;
  // Registers loaded data as an asset of the type; its slot, or -1 when the
  // table is full or the file is refused (the data is then not kept).
  int Process(AssetType type, void* data, int size, const char* name, bool owned);
  void Free(AssetType type, int slot);
  void FreeAll(AssetType type);
  void Release(AssetType type, int slot);
  int LoadEverythingInBigfileInternal(const char* archive, void* image, int imageSize, bool keepRecord, bool inPlace,
                                      MemMgr::PoolType pool);

  ModelAsset mModels[kNumModels];
  TextureAsset mTextures[kNumTextures];
  SkeletonAsset mSkeletons[kNumSkeletons];
  AnimBankAsset mAnimBanks[kNumAnimBanks];
  MarkerSetAsset mMarkerSets[kNumMarkerSets];
  CheckpointSetAsset mCheckpointSets[kNumCheckpointSets];
  CSVAsset mCSVs[kNumCSVs];
  // Per type: the free-slot stack (slots handed out 0, 1, 2, ...; a freed
  // slot next) and the high-water mark that bounds lookups.
  uint16_t mFreeModels[kNumModels];
  uint16_t mFreeTextures[kNumTextures];
  uint16_t mFreeSkeletons[kNumSkeletons];
  uint16_t mFreeAnimBanks[kNumAnimBanks];
  uint16_t mFreeMarkerSets[kNumMarkerSets];
  uint16_t mFreeCheckpointSets[kNumCheckpointSets];
  uint16_t mFreeCSVs[kNumCSVs];
  int mFreeTop[NUM_ASSET_TYPES];
  int mHighWater[NUM_ASSET_TYPES];
  BigFileRecord mBigFiles[kNumBigFileRecords];
};
