// The console's flash memory: a folder of the host (--nand DIR).
//
// Paths are the console's: absolute from the memory's root ("/tmp/banner.bin")
// or relative to the current folder, which NANDInit sets to the game's home
// folder "/title/CODE/data" (CODE: the product code of the disc's "disc.ini").
// A path with a "." or ".." component, an empty component or a backslash is
// refused, so nothing reaches outside the folder. "/tmp" is the temporary
// folder; NANDInit empties it, since whatever a crash left there belongs to no
// one.
//
// Space is counted in blocks of 16 KiB (a file takes its size rounded up) and
// entries (files and folders). The home folder and the whole memory have quotas
// (defaults below; NANDInit takes those the settings file's [nand] section
// sets, and tests set others). Creating a file past an entry quota fails with
// NAND_RESULT_MAXFILES, writing past a block quota with NAND_RESULT_MAXBLOCKS.
//
// Writes go to the host file as they are made: a crash in the middle of one can
// leave a short file. A file is replaced whole only by NANDMove, which renames
// over the old one after flushing the file and its folder, so that one step
// either has happened or has not. Save code writes the new file into "/tmp"
// and moves it home.
//
// Asynchronous calls do their work at once and call their callback one retrace
// later, holding the interrupt lock; a callback should only store the result.
// A command block carries one call at a time: a second call on a block whose
// callback has not run yet answers NAND_RESULT_BUSY.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;
constexpr int32_t NAND_RESULT_ALLOC_FAILED = -2;
constexpr int32_t NAND_RESULT_BUSY = -3;
constexpr int32_t NAND_RESULT_CORRUPT = -4;         // the memory itself is damaged
constexpr int32_t NAND_RESULT_ECC_CRIT = -5;        // a read that cannot be corrected
constexpr int32_t NAND_RESULT_EXISTS = -6;
constexpr int32_t NAND_RESULT_INVALID = -8;         // a bad argument or path
constexpr int32_t NAND_RESULT_MAXBLOCKS = -9;       // the block quota is used up
constexpr int32_t NAND_RESULT_MAXFD = -10;          // too many open files
constexpr int32_t NAND_RESULT_MAXFILES = -11;       // the entry quota is used up
constexpr int32_t NAND_RESULT_NOEXISTS = -12;
constexpr int32_t NAND_RESULT_NOTEMPTY = -13;
constexpr int32_t NAND_RESULT_AUTHENTICATION = -15;  // a file's data does not check
constexpr int32_t NAND_RESULT_UNKNOWN = -64;

constexpr uint32_t NAND_BLOCK_SIZE = 16384;
constexpr int NAND_MAX_PATH = 64;  // with the terminator
constexpr int NAND_MAX_NAME = 12;  // a name in a listing, without its terminator
constexpr int NAND_MAX_OPEN = 16;

constexpr uint8_t NAND_ACCESS_READ = 1;
constexpr uint8_t NAND_ACCESS_WRITE = 2;
constexpr uint8_t NAND_ACCESS_RW = 3;

// Bits of NANDCheck's answer.
constexpr uint32_t NAND_CHECK_HOME_NOBLOCKS = 0x1;
constexpr uint32_t NAND_CHECK_HOME_NOENTRIES = 0x2;
constexpr uint32_t NAND_CHECK_SYSTEM_NOBLOCKS = 0x4;
constexpr uint32_t NAND_CHECK_SYSTEM_NOENTRIES = 0x8;

// Default quotas.
constexpr uint32_t NAND_HOME_BLOCKS = 1024;
constexpr uint32_t NAND_HOME_ENTRIES = 32;
constexpr uint32_t NAND_SYSTEM_BLOCKS = 32768;
constexpr uint32_t NAND_SYSTEM_ENTRIES = 6144;

struct NANDFileInfo {
  int32_t slot;  // in the stand-in's table of open files; -1 closed
  uint32_t serial;
  uint8_t access;
  uint32_t position;
};

struct NANDCommandBlock;
using NANDCallback = void (*)(int32_t result, NANDCommandBlock* block);
struct NANDCommandBlock {
  void* userData;  // the caller's
  // Owned by the stand-in.
  OSAlarm alarm;
  NANDCallback callback;
  int32_t result;
  volatile int32_t busy;
};

struct NANDStatus {
  uint32_t ownerId;
  uint16_t groupId;
  uint8_t attribute;
  uint8_t permission;
};

// The save banner beside a game's saves: 0xA0 bytes of head, the banner image
// and one icon. The head: signature "BKBN", the flags (big-endian 32 bits at 4),
// the icon speed (big-endian 16 bits at 8: two bits per icon, the low two the
// first), then the title at 0x20 and the comment at 0x60, 32 UCS-2 characters
// each, big-endian.
constexpr uint32_t NAND_BANNER_SIZE = 0x72A0;
struct NANDBanner {
  uint8_t head[0xA0];
  uint8_t bannerTexture[0x6000];
  uint8_t iconTexture[0x1200];
};
static_assert(sizeof(NANDBanner) == NAND_BANNER_SIZE);

// Makes the folders (the home folder and an empty "/tmp") and sets the current
// folder. Again later: empties "/tmp" again.
int32_t NANDInit();
int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]);
int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]);
// The head filled, the images zero; the icon speed is set to one step per icon.
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment);

int32_t NANDCreate(const char* path, uint8_t permission, uint8_t attribute);
int32_t NANDCreateDir(const char* path, uint8_t permission, uint8_t attribute);
// A file, or a folder with everything in it.
int32_t NANDDelete(const char* path);
int32_t NANDDeleteAsync(const char* path, NANDCallback callback, NANDCommandBlock* block);
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
int32_t NANDClose(NANDFileInfo* info);
// Bytes moved from the file's position (which they advance), or a code.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDReadAsync(NANDFileInfo* info, void* buffer, uint32_t length, NANDCallback callback,
                      NANDCommandBlock* block);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDCallback callback,
                       NANDCommandBlock* block);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
int32_t NANDGetStatus(const char* path, NANDStatus* status);
// Moves a file into the folder destDir under its own name, replacing a file of
// that name there in one step.
int32_t NANDMove(const char* path, const char* destDir);
// Whether blocks and entries more would fit: answer 0, or the bits above for
// each quota they would pass.
int32_t NANDCheck(uint32_t blocks, uint32_t entries, uint32_t* answer);
// The entries of a folder, sorted by name. Without a list, *count becomes their
// number. With one, *count says how many names it has room for (13 bytes each:
// the name and its terminator, one after the other) and becomes how many were
// written.
int32_t NANDReadDir(const char* path, char* list, uint32_t* count);
int32_t NANDReadDirAsync(const char* path, char* list, uint32_t* count, NANDCallback callback,
                         NANDCommandBlock* block);
