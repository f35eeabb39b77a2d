/*
 * Connects the gesture library to the game's memory manager and file system and controls the
 * library's lifetime. Create builds the single BKZemba, whose constructor hands its own platform
 * member to the library before any gesture data is loaded; Destroy takes it down again. While the
 * library runs, its file calls go through the platform's small table of open files, where a bad
 * handle or a failed open yields 0.
 */
#include "input/bkzemba.h"

#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/filesys.h"
#include "input/gestures/sequenceeditor.h"
#include "input/gestures/serializer.h"
#include "input/gestures/zemba.h"

namespace {

constexpr int kFilePriority = 100;
constexpr int kReadFlags = 1;
constexpr int kWriteFlags = 6;

void* ZembaAlloc(unsigned long size) {
  return MemMgr::Alloc(size, MemMgr::ZEMBA_POOL, MemMgr::ALLOC_TOP, 32, 0, "BKZembaAlloc");
}

}  // namespace

BKZemba* BKZemba::sBKZembaInstance = nullptr;

// ---- platform -------------------------------------------------------------

void BKZembaPlatform::PlatformAssert(bool, const char*) {}

void* BKZembaPlatform::Alloc(unsigned long size) { return ZembaAlloc(size); }

void BKZembaPlatform::Free(void* block) { MemMgr::Free(block); }

HANDLE_def* BKZembaPlatform::Handle(int handle) const {
  // Handle 1 is mFiles[0] and handle 4 is mFiles[3]; 0, 5 or a closed slot give null, which the
  // callers check for.
  return handle >= 1 && handle <= kMaxOpenFiles ? mFiles[handle - 1] : nullptr;
}

int BKZembaPlatform::fopen(const char* path, OpenMode mode) {
  int slot = 0;
  while (slot < kMaxOpenFiles && mFiles[slot] != nullptr) ++slot;
  if (slot == kMaxOpenFiles || path == nullptr) return 0;
  const int flags = mode == OPEN_READ ? kReadFlags : (mode == OPEN_WRITE ? kWriteFlags : 0);
  HANDLE_def* h = nullptr;
  if (!FILESYS_opensync(path, flags, kFilePriority, &h) || h == nullptr) return 0;
  // The slot is taken only once the open has succeeded, so a failed open doesn't use one up.
  mFiles[slot] = h;
  return slot + 1;
}

int BKZembaPlatform::fsize(int handle) {
  HANDLE_def* h = Handle(handle);
  return h != nullptr ? FILESYS_sizesync(h, kFilePriority) : 0;
}

int BKZembaPlatform::fread(int handle, void* buffer, unsigned long size) {
  HANDLE_def* h = Handle(handle);
  return h != nullptr ? FILESYS_readsync(h, 0, buffer, int(size), kFilePriority) : 0;
}

void BKZembaPlatform::fclose(int handle) {
  HANDLE_def* h = Handle(handle);
  if (h == nullptr) return;
  FILESYS_closesync(h, kFilePriority);
  // Frees the slot for the next fopen and makes a second close of the same handle do nothing.
  mFiles[handle - 1] = nullptr;
}

int BKZembaPlatform::fwrite(int handle, void* buffer, unsigned long size) {
  HANDLE_def* h = Handle(handle);
  return h != nullptr ? FILESYS_writesync(h, 0, buffer, int(size), kFilePriority) : 0;
}

void* InputAllocator::Alloc(unsigned long size, const Vorn::TagValuePair&) { return ZembaAlloc(size); }

void InputAllocator::Free(void* block, unsigned long) { MemMgr::Free(block); }

// ---- start-up object ----------------------------------------------------

BKZemba::BKZemba() : mPlatformPtr(&mPlatform) {
  Vorn::Zemba::Initialize(mPlatformPtr);
  // Without the data file the library still gets an empty start: a default machine, provided that
  // an editor instance exists.
  if (FILE_exists(ZEMBAFILENAME)) {
    Vorn::Zemba::LoadFromFiles(ZEMBAFILENAME);
  } else if (Vorn::Zemba::SequenceEditor* editor = Vorn::Zemba::SequenceEditor::GetInstance()) {
    editor->MachineNew("DEFAULT_MACHINE");
  }
}

// This body runs before the members are destroyed, so mPlatform is still alive while the library
// shuts down.
BKZemba::~BKZemba() { Vorn::Zemba::Shutdown(); }

void BKZemba::Create() {
  if (sBKZembaInstance != nullptr) return;
  void* p = MemMgr::Alloc(sizeof(BKZemba), static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM,
                          "BKZemba");
  // If the allocation failed the instance stays null, and a later Create tries again.
  if (p != nullptr) sBKZembaInstance = new (p) BKZemba();
}

void BKZemba::Destroy() {
  if (sBKZembaInstance == nullptr) return;
  BKZemba* z = sBKZembaInstance;
  sBKZembaInstance = nullptr;
  // Matches the placement new in Create: the memory came from MemMgr, so destruction and release
  // are separate steps.
  z->~BKZemba();
  MemMgr::Free(z);
}
