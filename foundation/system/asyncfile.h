// Whole-file loads over the file system, in the background (ASYNCFILE_) and
// blocking (FILE_).
//
// An asynchronous load is a chain of file operations (open, size, 32 KB reads,
// close), each started from the completion of the one before; the caller polls
// the request and then releases it to take the buffer. The blocking helpers each
// run as one atomic section at priority 100, so streaming reads of larger
// priority values wait while they load.
#pragma once

constexpr int sync_priority = 100;

// ---- asynchronous loads ------------------------------------------------------------
// Once; count at most 256. Returns 1, 0 when the table cannot be had.
int ASYNCFILE_init(int count, int memflags);
// Request ids, 0 when no record is free or nothing could be queued. The buffer is
// allocated ("ASYNCFILEBUF", memflags) once the size is known.
int ASYNCFILE_load(const char* name, int memflags);
// Into the caller's buffer, at most size bytes.
int ASYNCFILE_loadat(const char* name, void* buffer, int size);
// 1 finished, 0 running, -1 unknown.
int ASYNCFILE_getstatus(int id);
// Waits for the request, gives the buffer's start and the bytes loaded, frees the
// record and returns 1; -1 for an unknown or cancelled request. A file that could
// not be opened, or a read that failed, gives 0 bytes (and, for an allocating
// load, no buffer).
int ASYNCFILE_release(int id, void** buffer, int* size);
// 1 when cancelled; -1 for an unknown request, one already cancelled, or one that
// has finished and is being collected.
int ASYNCFILE_cancel(int id);
void ASYNCFILE_restore();

// ---- blocking helpers ------------------------------------------------------------------
bool FILE_exists(const char* name);
int FILE_size(const char* name);
int FILE_sizez(const char* name);
// A new block holding the file (size rounded up to 2048 when memflags has 0x40),
// labelled with the name; null when the file cannot be opened or read, or memory
// cannot be had (size then 0).
void* FILE_loadsize(const char* name, int* size, int memflags);
void* FILE_loadsizez(const char* name, int* size, int memflags);
// At most size bytes (no limit when size <= 0); the bytes read, 0 when the file
// cannot be opened or the read fails.
int FILE_loadat(const char* name, void* buffer, int size);
int FILE_loadatz(const char* name, void* buffer, int size);
// Creates the file on the development host; true when every byte was written.
bool FILE_save(const char* name, const void* buffer, int size);
