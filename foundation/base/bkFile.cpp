/*
 * Loads whole files into a pool block or a caller's buffer, unpacking packed data on request, and
 * registers archives with the file system. An archive can also be held in memory: its image then
 * occupies one entry of a fixed table, and the entry count and size queries read that image
 * directly. Those queries answer -1 for a handle with no entry in the table. Create must run
 * before the shared instance is used.
 */
#include "foundation/base/bkFile.h"

#include <cstring>
#include <new>

#include "foundation/system/asyncfile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/printstr.h"
#include "foundation/system/refdecode.h"

namespace {

constexpr int kPriority = 100;

// Clamps a negative size to 0, since a direct cast of -1 to unsigned would ask for an enormous
// block.
unsigned long Bytes(int n) { return static_cast<unsigned long>(n < 0 ? 0 : n); }

// Reads the whole file into raw (fileSize bytes); false with a line when it fails.
bool ReadWhole(const char* name, void* raw, int fileSize) {
  // A short read counts as failure too, so callers never get a partly filled block.
  if (FILE_loadat(name, raw, fileSize) == fileSize) return true;
  PRINT_string("bkIO: could not read %s.\n", name);
  return false;
}

// Unpacks raw into out (outSize bytes, the size unpacksizez reported); false with a
// line when the packed data is damaged, so the block is never used.
bool Unpack(const char* name, const void* raw, int rawSize, void* out, int outSize) {
  if (unpackz(raw, rawSize, out, outSize) == outSize) return true;
  PRINT_string("bkIO: the packed data of %s is damaged.\n", name);
  return false;
}

}  // namespace

bkIO* bkIO::mInstance = nullptr;

void bkIO::Create() {
  // A second call keeps the existing instance.
  if (mInstance) return;
  mInstance = new ("bkIO", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) bkIO;
}

void* bkIO::LoadFile(const char* name, MemMgr::PoolType pool, MemMgr::AllocType type, int* size,
                     bool unpack) {
  if (size) *size = 0;
  const int fileSize = FILE_size(name);
  // An empty file is not treated as a failure: the result is whatever a zero-byte allocation
  // gives, with the size left at 0.
  if (fileSize == 0) return MemMgr::Alloc(0, pool, type, name);
  if (!unpack) {
    void* block = MemMgr::Alloc(Bytes(fileSize), pool, type, name);
    if (!block) return nullptr;
    if (!ReadWhole(name, block, fileSize)) {
      MemMgr::Free(block);
      return nullptr;
    }
    if (size) *size = fileSize;
    return block;
  }
  // The packed bytes are only needed until the end of the call, so they go to the top of the pool
  // whatever placement the caller chose for the result.
  void* raw = MemMgr::Alloc(Bytes(fileSize), pool, MemMgr::ALLOC_TOP, name);
  if (!raw) return nullptr;
  if (!ReadWhole(name, raw, fileSize)) {
    MemMgr::Free(raw);
    return nullptr;
  }
  const int unpacked = unpacksizez(raw, fileSize);
  // A reported size of 0 or less means the data is not packed. A 300-byte file reported as 1000
  // gets a 1000-byte block; reported as 0, it gets 300 bytes and a plain copy.
  const int blockSize = unpacked > 0 ? unpacked : fileSize;
  void* block = MemMgr::Alloc(Bytes(blockSize), pool, type, name);
  if (block) {
    if (unpacked <= 0) {
      std::memcpy(block, raw, size_t(fileSize));
    } else if (!Unpack(name, raw, fileSize, block, unpacked)) {
      MemMgr::Free(block);
      block = nullptr;
    }
  }
  MemMgr::Free(raw);
  if (block && size) *size = blockSize;
  return block;
}

void* bkIO::LoadFile(const char* name, void* buffer, int bufferSize, int* size, bool unpack) {
  if (size) *size = 0;
  if (!buffer || bufferSize <= 0) return nullptr;
  const int fileSize = FILE_size(name);
  // For an empty file the buffer comes back untouched, so the size of 0 is what tells the caller
  // nothing was written.
  if (fileSize == 0) return buffer;
  if (!unpack) {
    if (fileSize > bufferSize) {
      PRINT_string("bkIO: %s (%d bytes) does not fit a buffer of %d.\n", name, fileSize, bufferSize);
      return nullptr;
    }
    if (!ReadWhole(name, buffer, fileSize)) return nullptr;
    if (size) *size = fileSize;
    return buffer;
  }
  void* raw = MemMgr::Alloc(Bytes(fileSize), MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, name);
  if (!raw) return nullptr;
  void* result = nullptr;
  if (ReadWhole(name, raw, fileSize)) {
    const int unpacked = unpacksizez(raw, fileSize);
    const int need = unpacked > 0 ? unpacked : fileSize;
    // The unpacked size decides: a 300-byte file that unpacks to 1000 is refused for a buffer of
    // 800.
    if (need > bufferSize) {
      PRINT_string("bkIO: %s (%d bytes) does not fit a buffer of %d.\n", name, need, bufferSize);
    } else if (unpacked <= 0) {
      std::memcpy(buffer, raw, size_t(fileSize));
      result = buffer;
    } else if (Unpack(name, raw, fileSize, buffer, unpacked)) {
      result = buffer;
    }
    if (result && size) *size = need;
  }
  MemMgr::Free(raw);
  return result;
}

bool bkIO::FileExists(const char* name) { return FILE_exists(name); }

int bkIO::FileSize(const char* name) { return FILE_size(name); }

bkIO::Handle bkIO::AddBigFile(const char* name) {
  HANDLE_def* h = nullptr;
  if (!FILESYS_addbigsync(name, 0, kPriority, &h)) return 0;
  return reinterpret_cast<Handle>(h);
}

bkIO::Handle bkIO::AddBigFileMem(const char* name, MemMgr::PoolType pool, MemMgr::AllocType type) {
  BigFileInMem* slot = nullptr;
  for (BigFileInMem& s : mBigFiles) {
    if (s.mHandle == -1) {
      slot = &s;
      break;
    }
  }
  if (!slot) {
    PRINT_string("bkIO: already %d archives in memory; %s not added.\n", kMaxBigFilesInMem, name);
    return 0;
  }
  int size = 0;
  // Loaded without unpacking, so the image holds the file's bytes exactly as stored.
  void* data = LoadFile(name, pool, type, &size, false);
  if (!data || size == 0) {
    // An empty file can still yield a block, which must be given back here.
    if (data) MemMgr::Free(data);
    return 0;
  }
  HANDLE_def* h = nullptr;
  if (!FILESYS_addbigsync(name, (int(pool) << 16) + int(type), kPriority, &h)) {
    MemMgr::Free(data);
    return 0;
  }
  // The entry is filled only after both the load and the registration succeed, so a failure leaves
  // it free.
  slot->mName = name;
  slot->mData = data;
  slot->mSize = size;
  slot->mHandle = reinterpret_cast<Handle>(h);
  return slot->mHandle;
}

void bkIO::DelBigFile(Handle handle) {
  // The archive is unregistered before its image is freed. A handle from AddBigFile has no table
  // entry, so nothing more happens for it.
  FILESYS_delbigsync(reinterpret_cast<HANDLE_def*>(handle), kPriority);
  if (BigFileInMem* s = Slot(handle)) {
    MemMgr::Free(s->mData);
    s->mData = nullptr;
    s->mSize = 0;
    s->mName = "";
    s->mHandle = -1;
  }
}

int bkIO::GetBigFileEntryCount(Handle handle) {
  const BigFileInMem* s = Slot(handle);
  return s ? BIG_count(s->mData, s->mSize) : -1;
}

int bkIO::GetBigFileEntrySize(Handle handle, int index) {
  const BigFileInMem* s = Slot(handle);
  if (!s) return -1;
  int offset = 0, size = 0;
  if (!BIG_locateentryz(s->mData, s->mSize, nullptr, index, &offset, &size)) return 0;
  // An entry reaching past the image is not inspected for packing; its listed size is returned.
  if (!BIG_entryfits(offset, size, s->mSize)) return size;
  const int unpacked = unpacksizez(static_cast<const uint8_t*>(s->mData) + offset, size);
  return unpacked > size ? unpacked : size;
}

bkIO::BigFileInMem* bkIO::Slot(Handle handle) {
  // -1 marks free entries and would otherwise match one; 0 is the failed-add result.
  if (handle == -1 || handle == 0) return nullptr;
  for (BigFileInMem& s : mBigFiles)
    if (s.mHandle == handle) return &s;
  return nullptr;
}
