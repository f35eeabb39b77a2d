// Files on the development host: the folder given with --host-dir (default: the
// working directory), reached by the game's "hd:" names.
//
// Paths are relative to that folder, with '/' between components; a path that
// would leave it (absolute, empty, or with a ".." component) is refused. Reads and
// writes are positional, so one open file serves interleaved requests.
#pragma once

#include <cstdint>

struct HostFile;

// mode: "rb" reads an existing file, "r+b" opens an existing file for update,
// "w+b" creates or truncates one. Null when refused or when the host open fails.
HostFile* HostFileOpen(const char* path, const char* mode);
// True when the file was closed cleanly (everything written reached the host).
bool HostFileClose(HostFile* file);
// The size in bytes, -1 on error.
int64_t HostFileSize(HostFile* file);
// Bytes moved (fewer at the end of the file), -1 on error.
int32_t HostFileRead(HostFile* file, int64_t offset, void* buffer, int32_t length);
int32_t HostFileWrite(HostFile* file, int64_t offset, const void* buffer, int32_t length);
// Whether path names a place inside the host folder.
bool HostFileIsSafePath(const char* path);
