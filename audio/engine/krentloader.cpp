/*
 * Moves queued records from disk into the audio pool and hands the finished data to the registry
 * or the event engine. Queue builds the paths and appends a record. Update works on the record in
 * mCurrentFile, taking it from kQueued to kLoaded, by way of kLoading when the read runs in the
 * background, and takes the next one only after that. A failed load also ends in kLoaded, so the
 * state alone does not tell success. Initialize must run before Queue and Update, and a record
 * must outlive its time in the queue, which holds bare pointers.
 */
#include "audio/engine/krentloader.h"

#include <cstdio>
#include <cstring>

#include "audio/engine/krentbank.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/systask.h"
#include "sdk/os/os.h"

namespace {

constexpr const char* kAudioFolder = "data/audio/Krent/";

// The caller owns the new[] string; PurgeCommon releases both paths with delete[].
char* Join(const char* folder, const char* file) {
  const size_t n = std::strlen(folder) + std::strlen(file) + 1;
  char* s = new char[n];
  std::snprintf(s, n, "%s%s", folder, file);
  return s;
}

// A size of zero or less still requests one byte. The path labels the block, so it must be set
// before this is called.
void* LoadBuffer(const AuKrentFile* record, int size) {
  return MemMgr::Alloc(unsigned(size > 0 ? size : 1), MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, 64, 0,
                       record->path);
}

// Returns the block it is given instead of a copy, so the record's data has to stay in place while
// the bank is registered.
void* InPlace(void* image, int, int) { return image; }

}  // namespace

// The block a background module-bank load reads into: the current record's data.
void* AuKrentModuleBankMalloc(int size) {
  // The callback receives only a size, so mCurrentFile is its one way to the record and must stay
  // set while the bank loads.
  AuKrentFile* r = AuKrentQueueLoader::mCurrentFile;
  if (r == nullptr) return nullptr;
  r->data = LoadBuffer(r, size);
  r->size = r->data != nullptr ? size : 0;
  return r->data;
}

AuKrentFile* AuKrentQueueLoader::mCurrentFile = nullptr;
int AuKrentQueueLoader::mCurrentAsyncHandle = -1;
AuAllocator* AuAllocator::mInstance = nullptr;

AuKrentFile::~AuKrentFile() { PurgeCommon(); }

// A queued or loading record is left alone, because the loader still uses its paths and a read may
// still be filling its block.
void AuKrentFile::Purge() {
  if (state == kLoaded) PurgeCommon();
}

// Leaves the record idle and its pointers null, so running it again from the base destructor after
// a derived Purge does nothing more.
void AuKrentFile::PurgeCommon() {
  if (data != nullptr) MemMgr::Free(data);
  data = nullptr;
  size = 0;
  delete[] path;
  delete[] streamPath;
  path = streamPath = nullptr;
  asynchronous = false;
  state = kIdle;
}

AuKrentEventSystemFile::AuKrentEventSystemFile(Completion c) : completion(c) { kind = kEventSystem; }
// The call reaches this class's own Purge while block still exists; the base destructor runs
// afterwards.
AuKrentEventSystemFile::~AuKrentEventSystemFile() { Purge(); }

// Unsubscribes before the data that the block was read from is freed. The completion is dropped
// too, so a record queued again after a purge is subscribed without one.
void AuKrentEventSystemFile::Purge() {
  if (state != kLoaded) return;
  if (subscribed) Tivs::System::Unsubscribe(&block);
  subscribed = false;
  completion = nullptr;
  PurgeCommon();
}

AuKrentModule::AuKrentModule() { kind = kModule; }
AuKrentModule::~AuKrentModule() { Purge(); }

void AuKrentModule::Purge() {
  if (state != kLoaded) return;
  // The engine lets go of the bank before its memory is freed; -1 means that no bank was added.
  if (handle != -1) Snd::SNDKRENT_removemodulebank(handle);
  handle = -1;
  PurgeCommon();
}

AuKrentQueueLoader& AuKrentQueueLoader::Instance() {
  static AuKrentQueueLoader* loader = new AuKrentQueueLoader;  // lives to the program's end
  return *loader;
}

bool AuKrentQueueLoader::Initialize() {
  initialised = true;
  return true;
}

// Expects an idle record, since the paths are assigned without freeing earlier ones. A refusal
// leaves the record untouched.
bool AuKrentQueueLoader::Queue(const char* file, const char* streamFile, AuKrentFile* record, bool async) {
  if (!initialised || file == nullptr || *file == 0 || record == nullptr || queue.full()) return false;
  record->path = Join(kAudioFolder, file);
  record->streamPath = streamFile != nullptr ? Join(kAudioFolder, streamFile) : nullptr;
  record->asynchronous = async;
  queue.push_back(record);
  record->state = AuKrentFile::kQueued;
  return true;
}

// A description is subscribed only when its block reads whole.
static void Subscribe(AuKrentEventSystemFile* f) {
  if (f->data != nullptr && f->block.Load(f->data, size_t(f->size))) {
    Tivs::System::Subscribe(&f->block);
    f->subscribed = true;
    // Runs last because binding handles needs the description to be in the registry already.
    if (f->completion) f->completion();
  }
}

// Blocks until the file is read. The casts rely on kind, which each derived constructor sets.
void AuKrentQueueLoader::LoadNow(AuKrentFile* r) {
  r->size = FILE_size(r->path);
  r->data = LoadBuffer(r, r->size);
  if (r->data != nullptr && r->size > 0) FILE_loadat(r->path, r->data, r->size);
  if (r->kind == AuKrentFile::kEventSystem) {
    Subscribe(static_cast<AuKrentEventSystemFile*>(r));
  } else if (r->kind == AuKrentFile::kModule) {
    static_cast<AuKrentModule*>(r)->handle =
        Snd::SNDKRENT_addmodulebank(r->data, r->size, r->streamPath, 0, InPlace);
  }
  r->state = AuKrentFile::kLoaded;
}

void AuKrentQueueLoader::Update(int) {
  if (!initialised) return;
  if (mCurrentFile == nullptr && !queue.empty()) {
    mCurrentFile = *queue.begin();
    queue.erase(queue.begin());
  }
  AuKrentFile* r = mCurrentFile;
  if (r == nullptr) return;
  if (r->state == AuKrentFile::kQueued) {
    if (!r->asynchronous) {
      LoadNow(r);
    } else if (r->kind == AuKrentFile::kModule) {
      // The engine reads the file whole into the record's own block, so no
      // shared staging buffer is needed.
      const int handle = Snd::SNDKRENT_asyncloadmodulebank(r->path, 0, r->streamPath, 0, nullptr, 0,
                                                          AuKrentModuleBankMalloc);
      static_cast<AuKrentModule*>(r)->handle = handle < 0 ? -1 : handle;
      r->state = AuKrentFile::kLoading;
      if (handle < 0) {
        OSReport("audio loader: %s could not be read\n", r->path);
        r->state = AuKrentFile::kLoaded;  // a failed load ends the record instead of the loader
      }
    } else {
      r->size = FILE_size(r->path);
      r->data = LoadBuffer(r, r->size);
      mCurrentAsyncHandle = r->data != nullptr ? ASYNCFILE_loadat(r->path, r->data, r->size) : -1;
      r->state = AuKrentFile::kLoading;
      if (mCurrentAsyncHandle < 0) {
        OSReport("audio loader: %s could not be read\n", r->path);
        r->state = AuKrentFile::kLoaded;  // a failed read ends the record instead of the loader
      }
    }
  } else if (r->state == AuKrentFile::kLoading && r->kind == AuKrentFile::kModule) {
    // Zero means still running, a negative value means failure, and anything else means the bank
    // is ready under the handle kept at the start.
    const int done = Snd::SNDKRENT_asyncloadmodulebankdone();
    if (done != 0) {
      if (done < 0) {
        OSReport("audio loader: %s failed to load\n", r->path);
        static_cast<AuKrentModule*>(r)->handle = -1;
      }
      r->state = AuKrentFile::kLoaded;
    }
  } else if (r->state == AuKrentFile::kLoading && mCurrentAsyncHandle != -1) {
    int status = ASYNCFILE_getstatus(mCurrentAsyncHandle);
    if (status != 0) {
      // Collecting the request gives its record back to the loader's table
      // (left taken, the table would run out after a few loads) and says how
      // much arrived: a short read is a failed one.
      int got = 0;
      // For a 5000-byte file of which 4096 arrived, status becomes -1 and the description is not
      // subscribed.
      if (status == 1 && (ASYNCFILE_release(mCurrentAsyncHandle, nullptr, &got) != 1 || got != r->size)) status = -1;
      if (status == 1 && r->kind == AuKrentFile::kEventSystem) Subscribe(static_cast<AuKrentEventSystemFile*>(r));
      if (status != 1) OSReport("audio loader: %s failed to load\n", r->path);
      mCurrentAsyncHandle = -1;
      r->state = AuKrentFile::kLoaded;
    }
  }
  // Reached in the same call for a synchronous file or a failed start, so the next Update can take
  // the next record.
  if (r->state == AuKrentFile::kLoaded) mCurrentFile = nullptr;
}

bool AuKrentQueueLoader::DoneLoading() const { return initialised && queue.empty() && mCurrentFile == nullptr; }

// Needs Initialize first: until then DoneLoading stays false and Update returns at once, so the
// loop would not end.
void AuKrentQueueLoader::LoadAllFilesNow() {
  // The background reads finish on other threads; yielding lets them.
  while (!DoneLoading()) {
    Update(0);
    SYNCTASK_run(0);
    OSYieldThread();
  }
}

AuAllocator* AuAllocator::Instance() {
  if (mInstance == nullptr) mInstance = new AuAllocator;
  return mInstance;
}

// A later Instance call creates a fresh allocator.
void AuAllocator::Destroy() {
  delete mInstance;
  mInstance = nullptr;
}

void* AuAllocator::Alloc(unsigned long size, const Vorn::TagValuePair&) {
  // Takes from the top of the pool while LoadBuffer takes from the bottom, which keeps registry
  // blocks and file blocks apart.
  return MemMgr::Alloc(size, MemMgr::AUD_POOL, MemMgr::ALLOC_TOP, "Audio::AuAllocator allocation");
}

void AuAllocator::Free(void* block, unsigned long) { MemMgr::Free(block); }
