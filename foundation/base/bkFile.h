// bkIO: the game's one object for file access. Loads whole files into a chosen
// memory pool (unpacking RefPack data when asked), answers size and existence
// questions, and mounts BIG archives on disc, optionally also held whole in memory
// so their directories can be read directly. Everything blocks; on the main thread
// the periodic tasks keep running meanwhile.
#pragma once

#include <cstdint>

#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"

class bkIO {
 public:
  // An archive handle: the file system's handle of the archive's file; 0 none.
  using Handle = intptr_t;
  static constexpr int kMaxBigFilesInMem = 10;

  struct BigFileInMem {
    CString mName;
    void* mData = nullptr;
    int mSize = 0;
    Handle mHandle = -1;  // -1: the slot is free
  };

  static bkIO* mInstance;
  static void Create();

  // A new block holding the file (labelled with its name) from the given side of
  // the pool; with unpack, RefPack data is unpacked into a block of the unpacked
  // size. *size gets the bytes the block holds. A missing file gives size 0 and a
  // block with nothing loaded; data that cannot be read or unpacked gives null and
  // size 0.
  void* LoadFile(const char* name, MemMgr::PoolType pool, MemMgr::AllocType type, int* size,
                 bool unpack);
  // The same into the caller's buffer of bufferSize bytes: a file (or unpacked
  // data) that does not fit is refused with null and size 0.
  void* LoadFile(const char* name, void* buffer, int bufferSize, int* size, bool unpack);
  bool FileExists(const char* name);
  int FileSize(const char* name);

  // Mounts the archive on disc; its handle, 0 on failure.
  Handle AddBigFile(const char* name);
  // Also loads the whole archive into a block of the pool; at most ten at once
  // (an eleventh is refused with 0, nothing loaded or mounted).
  Handle AddBigFileMem(const char* name, MemMgr::PoolType pool, MemMgr::AllocType type);
  void DelBigFile(Handle handle);
  // For archives held in memory: -1 when no slot holds the handle.
  int GetBigFileEntryCount(Handle handle);
  // The larger of the entry's stored size and the size its data unpacks to.
  int GetBigFileEntrySize(Handle handle, int index);

  BigFileInMem mBigFiles[kMaxBigFilesInMem];

 private:
  BigFileInMem* Slot(Handle handle);
};
