// The disc drive: files of the game disc, read asynchronously by priority.
//
// The disc is a folder on the host (--disc). DVDInit takes its table of contents
// once; names are then found without regard to case, one component at a time, and
// never outside that folder. Like the console's drive, reads move whole 32-byte
// units into 32-byte aligned memory; anything else is refused with a line on the
// report channel. Reads wait in one queue, lower priority value first and in
// order of arrival within a priority, and are carried out one at a time by the
// drive's worker thread, which runs each completion callback holding the
// interrupt lock (OSDisableInterrupts), as a disc interrupt would.
//
// Under the virtual clock a finished command stays busy, its callback waiting,
// until the game's side is idle (see sdk/os/clock.h): the main thread waits,
// yields or moves time on. So the point of the game's code at which a read is
// seen to finish, by its callback or by its state, does not depend on how fast
// the host read the file. A main thread that polls the state of a busy command
// yields first, so a loop that polls without ever waiting still sees its read
// finish (at the first poll, unless a drive fault or a delay holds the read in
// virtual time).
//
// Drive faults (no disc, wrong disc, retry, fatal), slow reads and read errors can
// be injected by tests: see sdk/dvd/dvd_test_hooks.h.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

// Drive states (DVDGetDriveStatus) and command-block states.
constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0;  // the drive is idle; a command block has finished
constexpr int32_t DVD_STATE_IDLE = DVD_STATE_END;
constexpr int32_t DVD_STATE_BUSY = 1;
constexpr int32_t DVD_STATE_WAITING = 2;
constexpr int32_t DVD_STATE_COVER_CLOSED = 3;
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_COVER_OPEN = 5;
constexpr int32_t DVD_STATE_WRONG_DISK = 6;
constexpr int32_t DVD_STATE_MOTOR_STOPPED = 7;
constexpr int32_t DVD_STATE_PAUSING = 8;
constexpr int32_t DVD_STATE_IGNORED = 9;
constexpr int32_t DVD_STATE_CANCELED = 10;
constexpr int32_t DVD_STATE_RETRY = 11;

// Results handed to callbacks; a read's result is otherwise the bytes it moved.
constexpr int32_t DVD_RESULT_GOOD = 0;
constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;
constexpr int32_t DVD_RESULT_IGNORED = -2;
constexpr int32_t DVD_RESULT_CANCELED = -3;

constexpr uint32_t DVD_COMMAND_NONE = 0;
constexpr uint32_t DVD_COMMAND_READ = 1;
constexpr uint32_t DVD_COMMAND_CHECK_DISK = 2;

struct DVDCommandBlock;
using DVDCBCallback = void (*)(int32_t result, DVDCommandBlock* block);

// One command for the drive. From the call that queues it until its callback has
// run, the block belongs to the drive and must stay where it is.
struct DVDCommandBlock {
  DVDCommandBlock* next;  // the drive's queue links
  DVDCommandBlock* prev;
  uint32_t command;       // DVD_COMMAND_*
  int32_t state;          // DVD_STATE_END, _BUSY (queued or in progress), _CANCELED, _FATAL_ERROR
  uint32_t offset;        // read: byte offset in the file
  uint32_t length;        // read: bytes asked for
  void* addr;             // read: destination
  uint32_t transferredSize;  // bytes moved
  int32_t priority;       // lower values are served first
  uint32_t hostFlags;     // the drive's own (cancel asked)
  DVDCBCallback callback; // the drive's completion of this block
  void* userData;         // the caller's
};

struct DVDFileInfo;
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);

// An open disc file. The command block comes first, so a file's reads queue as
// that block and the drive finds the file from it.
struct DVDFileInfo {
  DVDCommandBlock cb;
  uint32_t startAddr;    // where the file begins on the disc
  uint32_t length;       // the file's size in bytes
  DVDCallback callback;  // completion of the read in progress
  int32_t entrynum;      // the file's entry in the disc's table of contents
  int32_t hostFile;      // the host file's descriptor; -1 when closed
};

// Takes the disc folder's table of contents (from the options in force) and
// starts the drive's worker thread. Call after OSInit; calling again re-reads the
// folder. A missing folder leaves the drive reporting no disc.
void DVDInit();

// The entry a disc path names (a file or a folder), or -1 when there is none or the
// path would leave the disc.
int32_t DVDConvertPathToEntrynum(const char* path);
BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
// Cancels what the file has queued and releases the host file. Harmless on a file
// that is not open.
BOOL DVDClose(DVDFileInfo* fileInfo);

// Queues a read of length bytes from offset into addr; callback(result, fileInfo)
// follows on the worker thread with the bytes moved (or a DVD_RESULT_*). addr,
// length and offset must be multiples of 32 and length above 0; the read may run
// into the file's last partial unit (read as zeros) but not past it; the file may
// have only one command queued at a time. Otherwise FALSE, no callback.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t prio);
// The same, waiting for the read: the bytes moved or a DVD_RESULT_*. Under the
// virtual clock a read held by a drive fault waits until another thread moves
// the clock, so the game reads through the asynchronous form.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset,
                    int32_t prio);

// DVD_STATE_*: a drive fault when one is present, else BUSY while commands are
// queued or in progress, else END (idle).
int32_t DVDGetDriveStatus();
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);
int32_t DVDGetFileInfoStatus(const DVDFileInfo* fileInfo);

// Asks whether the disc in the drive is this game's disc; callback(result, block)
// follows on the worker thread with 1 when it is, 0 when there is none, the wrong
// one or the drive failed. Answered ahead of queued reads, drive faults or not.
// FALSE when the block already has a command queued.
BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);

// A queued command is taken out of the queue and its callback runs at once, on
// this thread, with DVD_RESULT_CANCELED. The command in progress finishes as
// cancelled on the worker thread without touching its memory after this returns.
// Returns 0, or -1 for a null block.
int32_t DVDCancel(DVDCommandBlock* block);

// With automatic fatal messaging on, a fatal drive error stops the program with
// a message (OSFatal). Off by default. Returns the previous setting.
BOOL DVDSetAutoFatalMessaging(BOOL enable);
