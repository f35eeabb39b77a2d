// The file device: loose files on the game disc and on the development host, and
// the file read thread that carries out one read at a time.
//
// The disc reads only whole 32-byte units into 32-byte aligned memory, so the read
// thread turns any read into such reads: straight into the destination where the
// destination and the file offset line up, through a bounce buffer elsewhere.
// Drive errors are waited out on the read thread; a read that still cannot be
// done (a fatal drive, a read that keeps failing, a short read) is reported to the
// file system as failed.
#pragma once

#include <cstdint>

#include "sdk/dvd/dvd.h"

struct HostFile;
struct MOUNT_def;

enum : uint8_t {
  HANDLE_NONE = 0,
  HANDLE_BIGENTRY = 1,  // an entry of a mounted archive
  HANDLE_DISC = 2,
  HANDLE_HOST = 3,
};

// A file handle; callers hold handles as pointers.
struct HANDLE_def {
  uint8_t kind;
  uint8_t inuse;
  char name[256];
  int size;
  int memsource[2];  // a memory source; stays 0 in this system
  union {
    DVDFileInfo dvd;  // HANDLE_DISC
    HostFile* host;   // HANDLE_HOST
    struct {
      MOUNT_def* mount;  // HANDLE_BIGENTRY: the archive and where the entry starts
      int offset;
    } entry;
  };
};

// Open modes: bit 0 set reads; the low three bits pick the host file's mode.
constexpr unsigned FILEMODE_READ = 1;    // "rb"
constexpr unsigned FILEMODE_UPDATE = 0;  // "r+b", an existing host file
constexpr unsigned FILEMODE_CREATE = 6;  // "w+b", a new host file

// The read thread's default stack, used unless the file system's options give one.
extern uint8_t ReadFileThreadStackMem[8192];

// Starts the read thread; killfiledev stops it.
void initfiledev();
void killfiledev();
// Where a finished read is reported (the file system installs it); ok is 1 when
// every byte asked for arrived.
void FILEDEV_setreaddone(void (*done)(int ok));

// Opens a disc or host file into handle; true on success. Names starting "hd:"
// (then an optional '\' or '/') and every open that does not read go to the host.
bool openfile(const char* name, unsigned int mode, HANDLE_def* handle);
bool closefile(HANDLE_def* handle);
int getfilesize(HANDLE_def* handle);
// Host files only: the bytes written, or -1.
int writefile(HANDLE_def* handle, const void* buffer, int offset, int length);
// Hands the read to the read thread and returns 1 at once; the result arrives
// through the read-done function. One read at a time.
int readfile(HANDLE_def* handle, void* buffer, int offset, int length);
// The disc library's completion of every read the read thread issues.
void AyncDVDCallback(int32_t result, DVDFileInfo* fileInfo);

// ---- the read splitter, visible for tests ------------------------------------
enum : int {
  READSTEP_SMALL = 1,   // under 32 bytes: one bounce read
  READSTEP_HEAD = 2,    // the unaligned head of the file offset
  READSTEP_DIRECT = 3,  // straight into the destination
  READSTEP_BOUNCE = 4,  // through the bounce buffer, up to 16 KB a piece
  READSTEP_DONE = 5,
};
constexpr uint32_t FILEDEV_BOUNCESIZE = 32768;
constexpr uint32_t FILEDEV_BOUNCEPIECE = 16384;

// The read in progress.
struct FILEDEV_READ {
  int step;
  uint8_t* dest;    // current destination and file offset
  uint32_t offset;
  uint32_t length;  // total
  uintptr_t destDown, destUp, destEnd, destEndDown;
  uint32_t offsetDown, offsetUp, offsetEnd, offsetEndDown;
  uint32_t m, mRest;  // offset AND 31, and 32 - m
  int reads;          // disc reads issued
  // The request as handed over.
  HANDLE_def* handle;
  uint8_t* reqDest;
  uint32_t reqOffset;
  uint32_t reqLength;
  // The disc read of the current step and what is copied out of the bounce
  // buffer when it arrives.
  uint32_t pieceOffset;
  uint32_t pieceLength;
  uint8_t* pieceInto;
  uint32_t copyFrom;
  uint32_t copyLength;
  uint8_t* bounce;  // 32-byte aligned, FILEDEV_BOUNCESIZE bytes
};

// Sets r up for a read of length bytes at offset into dest; bounce is the
// caller's aligned bounce buffer.
void FILEDEV_beginread(FILEDEV_READ* r, HANDLE_def* handle, void* dest, uint32_t offset,
                       uint32_t length, uint8_t* bounce);
// Chooses the next disc read (pieceOffset, pieceLength into pieceInto); false once
// the read is finished.
bool FILEDEV_nextpiece(FILEDEV_READ* r);
// The piece has arrived: copies what it carried out of the bounce buffer and
// advances.
void FILEDEV_piecearrived(FILEDEV_READ* r);
