// The file system: the system layer's one door to the game disc, the development
// host and the BIG archives mounted over them.
//
// Every request is an operation: the caller gets its id at once, the operation
// waits in a queue ordered by priority (smaller values first, equal ones in order
// of arrival), one operation at a time is carried out, and the caller polls,
// waits, or is called back. Reads go to the file read thread; everything else is
// done at once by the thread that starts the operation, so completion callbacks
// run on the read thread or on a requesting thread and must not block.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/system/filedev.h"
#include "foundation/system/mutex.h"

// Allocation hooks: flags carry a memory pool in the upper 16 bits and an
// allocation type in the lower 16 (0: pool 0, from the bottom).
using FILESYS_ALLOCFN = void* (*)(const char* label, int size, int flags);
using FILESYS_FREEFN = void (*)(void* p);

struct FILESYSOPTS {
  int size;  // of the record in bytes; at most sizeof(FILESYSOPTS) are copied
  FILESYS_ALLOCFN alloc;
  FILESYS_FREEFN free;
  void* stack;  // the read thread's stack base and size
  int stacksize;
  int streamreadsize;  // the chunk streamer's read size (32768)
};
extern FILESYSOPTS gFileSysOpts;

// Operation statuses.
constexpr int FILEOP_DONE = 1;
constexpr int FILEOP_PENDING = 0;
constexpr int FILEOP_CANCELLED = -1;
constexpr int FILEOP_FAILED = -2;
constexpr int FILEOP_INVALID = -3;

enum : uint8_t {
  FILECMD_FREE = 0,
  FILECMD_RESERVED = 1,
  FILECMD_OPEN = 2,
  FILECMD_CLOSE = 3,
  FILECMD_READ = 4,
  FILECMD_WRITE = 5,
  FILECMD_SIZE = 6,
  FILECMD_EXISTS = 8,
  FILECMD_ADDBIG = 9,
  FILECMD_DELBIG = 10,
};

// Error codes recorded when a request is made.
enum : int8_t {
  FILEERR_REFUSED = 1,
  FILEERR_ARCHIVEFILE = 3,  // close of a mounted archive's file
  FILEERR_NOARCHIVE = 4,    // the archive file could not be opened
  FILEERR_NOHANDLE = 6,
};

// Called with (operation id, status, user data) when an operation finishes.
using FILESYS_CALLBACK = void (*)(int op, int status, void* user);

struct FILEOPERATION_def {
  uint16_t serial;  // 1 to 65535
  uint8_t command;
  uint8_t index;
  uint8_t cancel;
  int8_t status;
  int8_t error;
  int priority;
  void* user;
  int argument;  // open mode, read or write offset, size found, exists result
  int length;
  void* buffer;
  HANDLE_def* handle;
  FILESYS_CALLBACK callback;
  FILEOPERATION_def* next;
};

// A mounted archive.
struct MOUNT_def {
  uint8_t* header;  // the whole header and directory
  void* membase;    // 0 in this system
  uint8_t syncclose;
  int headerread;   // header bytes read so far
  int memflags;
  HANDLE_def* handle;  // the archive's file
  FILEOPERATION_def* mountop;
  MOUNT_def* next;     // newest first
  int headersize;
};

struct FILEDEVICE_def {
  int numops;
  int numhandles;
  int threshold;  // 255 when no atomic section holds operations back
  int queued;
  int depth;      // completion callbacks running
  FILEOPERATION_def* active;
  FILEOPERATION_def* ops;
  HANDLE_def* handles;
  FILEOPERATION_def* head;
  MOUNT_def* mounted;
};
extern FILEDEVICE_def gFileDevice;
extern MUTEX FileMutex;

// ---- set-up --------------------------------------------------------------------
int FILESYS_getopts(FILESYSOPTS* opts);
int FILESYS_setopts(const FILESYSOPTS* opts);
// 0 counts take the defaults (24 handles, 10 operations); at most 256 operations.
int FILESYS_init(int handles, int second, int operations);
int FILESYS_initadr(int handles, int second, int operations, void* memory);
int FILESYS_overhead(int handles, int second, int operations);
void FILESYS_restore();

// ---- requests: each returns an operation id, 0 when no record is free ----------
int FILESYS_open(const char* name, int mode, int priority, void* user);
int FILESYS_exists(const char* name, int priority, void* user);
int FILESYS_close(HANDLE_def* handle, int priority, void* user);
int FILESYS_read(HANDLE_def* handle, int offset, void* buffer, int length, int priority, void* user);
int FILESYS_write(HANDLE_def* handle, int offset, const void* buffer, int length, int priority,
                  void* user);
int FILESYS_size(HANDLE_def* handle, int priority, void* user);
int FILESYS_addbig(const char* name, int memflags, int priority, void* user);
int FILESYS_delbig(HANDLE_def* handle, int priority, void* user);

// ---- operation control -----------------------------------------------------------
int FILESYS_opstatus(int op);
int FILESYS_waitop(int op);
// The result when the status is done (open and mount: the handle; close and
// unmount: 1; read and write: the length; size: the size; exists: 1), else 0.
// Frees the record. An operation still pending is not completed and gives 0.
intptr_t FILESYS_completeop(int op);
int FILESYS_callbackop(int op, FILESYS_CALLBACK fn);
int FILESYS_priorityop(int op, int priority);
// 1 when the operation was cancelled; closes, unmounts and mounts cannot be.
int FILESYS_cancelop(int op);
int FILESYS_atomic(int (*fn)(int priority, void* arg), int, int priority, void* arg);

// ---- blocking forms ----------------------------------------------------------------
bool FILESYS_opensync(const char* name, int mode, int priority, HANDLE_def** handle);
bool FILESYS_addbigsync(const char* name, int memflags, int priority, HANDLE_def** handle);
bool FILESYS_closesync(HANDLE_def* handle, int priority);
bool FILESYS_delbigsync(HANDLE_def* handle, int priority);
bool FILESYS_existssync(const char* name, int priority);
int FILESYS_sizesync(HANDLE_def* handle, int priority);
// In operations of at most 32768 bytes; stops at a short or failed piece and
// returns the bytes moved.
int FILESYS_readsync(HANDLE_def* handle, int offset, void* buffer, int size, int priority);
int FILESYS_writesync(HANDLE_def* handle, int offset, const void* buffer, int size, int priority);

// Waits until *flag is set, running the periodic tasks on the main thread and
// sleeping 10 ms elsewhere, as every blocking wait of the file layer does.
void FILESYS_waitflag(const std::atomic<int>* flag);
