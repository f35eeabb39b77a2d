// The event sounds' files and the queue that loads them one at a time: the
// sound-class description (subscribed to the registry, then its handles bound)
// and module banks (added to the event engine), plus the allocator through which
// the registry takes memory from the audio pool.
#pragma once

#include "audio/engine/bballlist.h"
#include "audio/engine/tivs.h"

class AuKrentFile {
 public:
  enum Kind : int { kPlain = 0, kEventSystem = 1, kModule = 2 };
  enum State : int { kIdle = -1, kQueued = 0, kLoading = 1, kLoaded = 2 };
  AuKrentFile() = default;
  AuKrentFile(const AuKrentFile&) = delete;
  AuKrentFile& operator=(const AuKrentFile&) = delete;
  virtual ~AuKrentFile();
  // Only a loaded record lets go of its data.
  virtual void Purge();

  int kind = kPlain;
  char* path = nullptr;
  char* streamPath = nullptr;
  bool asynchronous = false;
  int state = kIdle;
  void* data = nullptr;
  int size = 0;

 protected:
  void PurgeCommon();
};

class AuKrentEventSystemFile : public AuKrentFile {
 public:
  using Completion = int (*)();
  explicit AuKrentEventSystemFile(Completion completion);
  ~AuKrentEventSystemFile() override;
  void Purge() override;
  Completion completion;
  Tivs::Block block;  // the description read from data
  bool subscribed = false;
};

class AuKrentModule : public AuKrentFile {
 public:
  AuKrentModule();
  ~AuKrentModule() override;
  void Purge() override;
  int handle = -1;
};

// The memory function of background module-bank loads: a block of `size` bytes
// from the audio pool, 64-byte aligned, labelled with the current record's path
// and kept as its data.
void* AuKrentModuleBankMalloc(int size);

class AuKrentQueueLoader {
 public:
  static constexpr int kQueueCapacity = 20;
  static constexpr int kAsyncBufferSize = 98740;
  static AuKrentQueueLoader& Instance();
  bool Initialize();
  // False (nothing queued) before Initialize, for an empty name, a null record
  // or a full queue.
  bool Queue(const char* file, const char* streamFile, AuKrentFile* record, bool async);
  void Update(int ms);
  bool DoneLoading() const;
  void LoadAllFilesNow();

  static AuKrentFile* mCurrentFile;
  static int mCurrentAsyncHandle;

 private:
  AuKrentQueueLoader() = default;
  void LoadNow(AuKrentFile* record);
  bool initialised = false;
  BBallList<AuKrentFile*> queue{kQueueCapacity};
};

// Takes the registry's memory from the audio pool; lives until Destroy.
class AuAllocator : public Vorn::Allocator::IAllocator {
 public:
  static AuAllocator* Instance();
  static void Destroy();
  void* Alloc(unsigned long size, const Vorn::TagValuePair& tags) override;
  void Free(void* block, unsigned long size) override;
  int AddRef() override { return 0; }
  int Release() override { return 0; }

 private:
  static AuAllocator* mInstance;
};
