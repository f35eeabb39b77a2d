// Vault files: the load-in-place image ("db.vlt") that makes the attribute
// database, and the data file ("db.bin") its records point into.
//
// A vault is a list of chunks: its dependencies ("DepN"), the typed records it
// exports ("ExpN") and the fix-ups ("PtrN") that patch 32-bit words inside the
// loaded files with addresses. Both files stay in memory, big-endian, for the
// life of the program; values are read where they lie.
//
// Everything in a vault is checked against the loaded bytes before any of it
// is used. A vault that fails a check is refused with a line on the print
// channel and makes nothing, so every read of the database gives the neutral
// value rather than reading outside the files.
#pragma once

#include <cstdint>

#include "core/attribhash64.h"

namespace Attrib {

class Vault;
class ExportManager;
class IGarbageCollector;

// Type keys of the three exported record types.
extern const Key gDatabaseType;    // "Attrib::DatabaseLoadData"
extern const Key gClassType;       // "Attrib::ClassLoadData"
extern const Key gCollectionType;  // "Attrib::CollectionLoadData"

// A data block: memory a vault points into or made, with its kind in the
// high byte of the size word.
struct DataBlock {
  enum : uint8_t { kEmpty = 0, kFile = 1, kVault = 2, kPoolMemory = 3 };
  void* mData = nullptr;
  uint32_t mSizeAndKind = 0;
  uint32_t Size() const { return mSizeAndKind & 0xFFFFFFu; }
  uint8_t Kind() const { return static_cast<uint8_t>(mSizeAndKind >> 24); }
  void Set(void* data, uint32_t size, uint8_t kind) {
    mData = data;
    mSizeAndKind = (size & 0xFFFFFFu) | (uint32_t(kind) << 24);
  }
};

class IExportPolicy {
 public:
  virtual ~IExportPolicy() = default;
  virtual bool IsExported(Key id) const = 0;
  virtual void Initialize(Vault& vault, Key type, Key id, void* record, uint32_t size) = 0;
  virtual bool AnyReferences(const Vault& vault) const = 0;
  virtual bool IsReferenced(const Vault& vault, Key type, Key id) const = 0;
  virtual void PrepareToClean(Vault& vault) = 0;
  virtual void Clean(Vault& vault, Key type, Key id) = 0;
  virtual void PrepareToDeinitialize(Vault& vault) = 0;
  virtual void Deinitialize(Vault& vault, Key type, Key id) = 0;
};

class IGarbageCollector {
 public:
  virtual ~IGarbageCollector() = default;
  virtual void ReleaseData(uint8_t kind, Key key, void* data, uint32_t size) = 0;
};

// Kind 1: the file record loses a reference (its memory stays); kind 2: the
// vault is released; kind 3: pool memory is freed.
class GarbageCollector : public IGarbageCollector {
 public:
  void ReleaseData(uint8_t kind, Key key, void* data, uint32_t size) override;
};
extern GarbageCollector gGarbageCollector;

class ExportManager {
 public:
  static constexpr int kCapacity = 3;
  bool AddExportPolicy(Key type, IExportPolicy* policy);
  void Seal();  // sorts by type key
  IExportPolicy* GetExportPolicy(Key type) const;
  int GetExportPolicyIndex(Key type) const;
  IExportPolicy* GetExportPolicyByIndex(int i) const;
  Key GetExportPolicyTypeByIndex(int i) const;
  int Count() const { return mCount; }
  void PrepareToDeinitialize(Vault& vault);

 private:
  struct Entry {
    Key mType;
    IExportPolicy* mPolicy;
  };
  Entry mEntries[kCapacity] = {};
  int mCount = 0;
};

class Vault {
 public:
  // Walks, checks and resolves a vault image; null (with a printed reason)
  // when the image is malformed. The image is patched in place by Initialize.
  static Vault* Make(ExportManager& exports, void* memory, uint32_t size, IGarbageCollector& gc, Key key);

  void AddRef() { ++mRefCount; }
  // True when the last reference went and the vault was destroyed.
  bool Release();
  uint32_t RefCount() const { return mRefCount; }

  const Key* GetDependencyList(uint32_t& count) const;
  bool IsAssetDependency(uint32_t i) const;
  void ResolveDependency(uint32_t i, void* data, uint32_t size, uint8_t kind);
  // Applies the fix-ups and hands every export to its policy. False (and
  // nothing exported) when a fix-up or a record does not fit the loaded data.
  bool Initialize();
  // Lets every policy take back what it made, while references remain.
  void Deinitialize();
  bool Export(Key type, Key id, void* data, uint32_t size);
  void ClearExport(Key id);
  int FindExportID(Key id) const;
  void* GetExportData(int i) const;

  uint64_t Version() const { return mVersion; }
  uint32_t DependencyCount() const { return mNumDependencies; }
  uint32_t DataBlockCount() const { return mNumDependencies + mNumExportSlots; }
  const DataBlock& GetDataBlock(uint32_t i) const { return mDataBlocks[i]; }
  ExportManager& GetExportManager() const { return *mExportManager; }
  bool IsInitialized() const { return mInitialized; }
  // The vault image itself, for record checks.
  const uint8_t* Memory() const { return mVaultMemory; }
  uint32_t MemorySize() const { return mVaultSize; }

 private:
  friend Vault* AddVault(const char*, void*, uint32_t);
  friend void ShutdownVaults();
  Vault() = default;
  ~Vault() = default;
  template <typename T, typename... A> friend T* New(const char*, A&&...);
  template <typename T> friend void Delete(T*);
  bool ApplyFixups(bool apply);
  bool CheckExports() const;
  void Destroy();

  uint64_t mVersion = 0;
  uint32_t mRefCount = 1;
  ExportManager* mExportManager = nullptr;
  IGarbageCollector* mGarbageCollector = nullptr;
  const uint8_t* mDepChunk = nullptr;
  const uint8_t* mExpChunk = nullptr;
  const uint8_t* mPtrChunk = nullptr;
  uint32_t mPtrChunkSize = 0;
  DataBlock* mDataBlocks = nullptr;
  Key* mAssetIds = nullptr;
  uint32_t mNumDependencies = 0;
  uint8_t* mVaultMemory = nullptr;
  uint32_t mVaultSize = 0;
  uint32_t mNumExports = 0;      // exports made
  uint32_t mNumExportSlots = 0;  // reserved
  uint32_t mNumExpEntries = 0;   // of "ExpN"
  bool mInitialized = false;
  bool mDeinitialized = false;
};

// Registries of the process: loaded files by asset key, and vaults made from them.
struct FileRecord {
  uint32_t mRefCount;
  void* mMemory;
  uint32_t mSize;
};
const FileRecord* FindFileRecord(Key key);
Vault* FindVault(Key key);

// Registers a dependency file under the key of name with no references; 1, or
// 0 (registering nothing) when the key is registered already.
int AddDepFile(const char* name, void* memory, uint32_t size);
// Forgets a registered file that no vault holds; false when one does.
bool ForgetFile(const char* name);
// Makes (or returns the existing) vault of name from its loaded image; null
// when the image is refused.
Vault* AddVault(const char* name, void* memory, uint32_t size);

// True when [p, p + size) lies inside one file the registry holds.
bool IsLoadedRange(const void* p, uint32_t size);
// The text at word when it is a zero-terminated string inside the loaded
// files, else null.
const char* LoadedText(uint32_t word);

// Takes every vault down and forgets every file, leaving the database empty,
// for tools and tests that load more than one database in a process. The
// files' memory stays with whoever loaded it.
void ShutdownVaults();

}  // namespace Attrib
