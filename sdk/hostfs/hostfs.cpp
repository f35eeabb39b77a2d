/*
 * Serves positional reads and writes on files under the configured host folder through stdio
 * streams. HostFileOpen checks the mode and path before it touches the disk, then returns a
 * heap-allocated handle that HostFileClose frees. Size, read and write share the stream's single
 * position, so each holds the handle's lock from its first seek to its last step. Closing takes no
 * lock, so the caller must have finished every other call on the handle first.
 */
#include "sdk/hostfs/hostfs.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "sdk/host/options/options.h"

struct HostFile {
  FILE* stream;
  std::mutex lock;  // a seek and its transfer belong together
};

// Compares whole components, so "a/../b" is refused while "a/..b" passes.
bool HostFileIsSafePath(const char* path) {
  if (!path || !*path || path[0] == '/' || std::strchr(path, '\\')) return false;
  const char* p = path;
  while (*p) {
    const char* end = std::strchr(p, '/');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return false;
    if (!end) break;
    p = end + 1;
  }
  return true;
}

HostFile* HostFileOpen(const char* path, const char* mode) {
  if (!mode || (std::strcmp(mode, "rb") && std::strcmp(mode, "r+b") && std::strcmp(mode, "w+b")))
    return nullptr;
  if (!HostFileIsSafePath(path)) return nullptr;
  std::string full = HostGetOptions().hostDir;
  if (!full.empty() && full.back() != '/') full += '/';
  full += path;
  FILE* f = std::fopen(full.c_str(), mode);
  if (!f) return nullptr;
  // Every transfer is one positional request of its own; a stdio buffer would only
  // hide what the host file holds now.
  std::setvbuf(f, nullptr, _IONBF, 0);
  HostFile* file = new HostFile;
  file->stream = f;
  return file;
}

bool HostFileClose(HostFile* file) {
  if (!file) return false;
  const bool ok = std::fclose(file->stream) == 0;
  delete file;
  return ok;
}

int64_t HostFileSize(HostFile* file) {
  if (!file) return -1;
  std::lock_guard<std::mutex> g(file->lock);
  const long at = std::ftell(file->stream);
  if (at < 0 || std::fseek(file->stream, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file->stream);
  std::fseek(file->stream, at, SEEK_SET);
  return end;
}

int32_t HostFileRead(HostFile* file, int64_t offset, void* buffer, int32_t length) {
  if (!file || offset < 0 || length < 0 || (length && !buffer)) return -1;
  std::lock_guard<std::mutex> g(file->lock);
  if (std::fseek(file->stream, long(offset), SEEK_SET) != 0) return -1;
  const size_t n = std::fread(buffer, 1, size_t(length), file->stream);
  // A short count with no error flag is just the end of the file: 100 bytes asked for at offset 50
  // of an 80-byte file return 30.
  if (n < size_t(length) && std::ferror(file->stream)) {
    std::clearerr(file->stream);
    return -1;
  }
  return int32_t(n);
}

int32_t HostFileWrite(HostFile* file, int64_t offset, const void* buffer, int32_t length) {
  if (!file || offset < 0 || length < 0 || (length && !buffer)) return -1;
  std::lock_guard<std::mutex> g(file->lock);
  // C also requires a reposition between a read and a write on an update stream, and this seek
  // provides it.
  if (std::fseek(file->stream, long(offset), SEEK_SET) != 0) return -1;
  const size_t n = std::fwrite(buffer, 1, size_t(length), file->stream);
  if (n < size_t(length)) {
    std::clearerr(file->stream);
    // A partial write reports what was accepted; -1 means nothing was.
    return n ? int32_t(n) : -1;
  }
  return int32_t(n);
}
