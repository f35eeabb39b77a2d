/*
 * Serves the console's NAND file calls from a folder on the host. Absolute checks a console path
 * and Host maps it below that folder, so NANDInit has to run first to set the home and current
 * folders. File operations pass through Enter, which counts them and can inject a test fault. The
 * asynchronous forms do their work at once and only delay the callback through an alarm. Open
 * files sit in a slot table in the shared State, and quotas are measured by walking the host
 * folders.
 */
#include "sdk/nand/nand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/nand/nand_test_hooks.h"
#include "sdk/os/clock.h"

namespace fs = std::filesystem;

namespace {

// NANDInit empties this folder, so nothing stored in it outlasts a restart.
constexpr const char* kTmpDir = "/tmp";
// The product code the game itself assumes when the disc names none.
constexpr const char* kDefaultProduct = "RET000000";

// One slot of the open-file table. fd -1 marks it free, serial tells successive users of the same
// slot apart, and nandPath is kept so that a write can be checked against the home quota.
struct OpenFile {
  int fd = -1;
  uint32_t serial = 0;
  std::string nandPath;
};

// A one-shot test fault: skip matching calls pass first, then the next one is hit and the fault
// clears itself.
struct Fault {
  bool set = false;
  NANDTestCall kind = NANDTestCall::Any;
  int32_t skip = 0;
  int32_t code = 0;
};

// Ends the process partway through a write, after at most this many bytes of it have gone to the
// file.
struct KillInWrite {
  bool set = false;
  int32_t skip = 0;
  uint32_t bytes = 0;
};

// Everything the calls share. The home quotas cover the game's own data folder, the other two the
// whole NAND folder, home included. calls is indexed by kind, with the Any entry counting every
// call.
struct State {
  std::mutex lock;
  bool started = false;
  std::string home;     // "/title/CODE/data"
  std::string current;  // the current folder, a console path
  OpenFile open[NAND_MAX_OPEN];
  uint32_t nextSerial = 1;
  uint32_t homeBlocks = NAND_HOME_BLOCKS, homeEntries = NAND_HOME_ENTRIES;
  uint32_t blocks = NAND_SYSTEM_BLOCKS, entries = NAND_SYSTEM_ENTRIES;
  uint32_t calls[int(NANDTestCall::Count)] = {};
  Fault fail, kill;
  KillInWrite killInWrite;
  bool shortSet = false;
  int32_t shortSkip = 0;
  uint32_t shortBytes = 0;
};

State& S() {
  // Built on first use, so it is ready whatever the order in which static objects are constructed.
  static State s;
  return s;
}

std::string Root() {
  // Trailing slashes go because console paths are appended with their own leading slash.
  std::string r = HostGetOptions().nandDir;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// The product code from the disc's "disc.ini" ("productcode=..."), so each
// game's saves get a folder of their own.
std::string ProductCode() {
  // If the file cannot be opened, the loop ends at once and the default code is returned.
  std::ifstream in(HostGetOptions().discDir + "/disc.ini");
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // Blanks and letter case in the key are ignored, so "Product Code = x" matches too.
    key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t'; }), key.end());
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (key != "productcode") continue;
    std::string code;
    // Keeping letters and digits alone drops quotes, dashes and a trailing carriage return, and
    // makes the code usable as one folder name: "AB-12" becomes AB12. If nothing is left, the
    // search goes on with the next line.
    for (char c : line.substr(eq + 1))
      if (std::isalnum(static_cast<unsigned char>(c))) code.push_back(c);
    if (!code.empty()) return code.substr(0, 16);
  }
  return kDefaultProduct;
}

// The console path made absolute, or empty when it is refused.
std::string Absolute(const char* path) {
  // The limit leaves room for the terminator and applies to the path as given, before the current
  // folder is put in front.
  if (path == nullptr || *path == '\0' || std::strlen(path) >= size_t(NAND_MAX_PATH) || std::strchr(path, '\\'))
    return {};
  std::string full = path[0] == '/' ? std::string(path) : S().current + "/" + path;
  // Every component named, none "." or "..".
  size_t i = 1;
  // The root has no components, and the loop below would refuse it for its empty one.
  if (full == "/") return full;
  // The <= lets a trailing slash show up as an empty last component, so "/a/" is refused like
  // "/a//b". Refusing ".." keeps a path from climbing out of the NAND folder.
  while (i <= full.size()) {
    size_t end = full.find('/', i);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(i, end - i);
    if (part.empty() || part == "." || part == "..") return {};
    i = end + 1;
  }
  return full;
}

// Joins as strings on purpose: the path operator / would discard the root when its right side
// starts with a slash.
fs::path Host(const std::string& nandPath) { return fs::path(Root() + nandPath); }

// The slash after the prefix is required, so "/title/AB/database" does not count as inside
// "/title/AB/data". The folder is not inside itself.
bool Inside(const std::string& nandPath, const std::string& folder) {
  return nandPath.size() > folder.size() && nandPath.compare(0, folder.size(), folder) == 0 &&
         nandPath[folder.size()] == '/';
}

// Rounds up to whole blocks: 0 bytes take 0, 1 byte takes 1, and one byte more than a block takes
// 2.
uint32_t BlocksOf(uint64_t bytes) { return uint32_t((bytes + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE); }

struct Usage {
  uint64_t blocks = 0;
  uint64_t entries = 0;
};

// Counts everything below the folder but not the folder itself. Subfolders cost an entry and no
// blocks. A missing folder counts as empty, and an error during the walk ends the count where it
// stands.
Usage UsageOf(const fs::path& folder) {
  Usage u;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return u;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    ++u.entries;
    if (it->is_regular_file(ec)) u.blocks += BlocksOf(it->file_size(ec));
  }
  return u;
}

// Whether a path's file may grow from one size to another: 0, or the code.
int32_t CheckGrowth(const std::string& nandPath, uint64_t from, uint64_t to) {
  // Only newly needed blocks matter, so growth inside the last block, or no growth, passes without
  // walking the folders.
  const uint32_t more = BlocksOf(to) > BlocksOf(from) ? BlocksOf(to) - BlocksOf(from) : 0;
  if (more == 0) return NAND_RESULT_OK;
  State& s = S();
  if (UsageOf(Host("")).blocks + more > s.blocks) return NAND_RESULT_MAXBLOCKS;
  // A file in the home folder has to fit both quotas; any other file is held only to the system
  // one.
  if (Inside(nandPath, s.home) && UsageOf(Host(s.home)).blocks + more > s.homeBlocks) return NAND_RESULT_MAXBLOCKS;
  return NAND_RESULT_OK;
}

int32_t CheckNewEntry(const std::string& nandPath) {
  State& s = S();
  if (UsageOf(Host("")).entries + 1 > s.entries) return NAND_RESULT_MAXFILES;
  if (Inside(nandPath, s.home) && UsageOf(Host(s.home)).entries + 1 > s.homeEntries) return NAND_RESULT_MAXFILES;
  return NAND_RESULT_OK;
}

[[noreturn]] void PowerCut() {
  // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up, as with a real
  // loss of power. _exit makes sure that control does not return.
  kill(getpid(), SIGKILL);
  _exit(137);
}

// Counts the call and answers the code of a fault set for it (0 for none).
int32_t Enter(NANDTestCall kind) {
  State& s = S();
  ++s.calls[int(NANDTestCall::Any)];
  ++s.calls[int(kind)];
  // Calls of other kinds do not use up skip. With skip = 2, two matching calls pass and the third
  // is hit.
  auto due = [&](Fault& f) {
    if (!f.set || (f.kind != NANDTestCall::Any && f.kind != kind)) return false;
    if (f.skip-- > 0) return false;
    f.set = false;
    return true;
  };
  if (due(s.kill)) PowerCut();
  if (due(s.fail)) return s.fail.code;
  return NAND_RESULT_OK;
}

// Answers null for a handle that is out of range, closed or stale. The serial comparison catches
// an old NANDFileInfo whose slot has since gone to another file.
OpenFile* Lookup(const NANDFileInfo* info) {
  if (info == nullptr || info->slot < 0 || info->slot >= NAND_MAX_OPEN) return nullptr;
  OpenFile& f = S().open[info->slot];
  return f.fd >= 0 && f.serial == info->serial ? &f : nullptr;
}

void FlushFolder(const fs::path& folder) {
  // Syncing the folder itself makes a rename or removal in it durable. This is best effort: a
  // failure is not reported.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void Complete(OSAlarm* alarm, OSContext*) {
  auto* block = static_cast<NANDCommandBlock*>(OSGetAlarmUserData(alarm));
  const NANDCallback callback = block->callback;
  // busy is cleared before the callback runs, so that the callback can start its next command with
  // the same block.
  block->busy = 0;
  if (callback != nullptr) callback(block->result, block);
}

// Reports result through the block's callback one retrace from now.
int32_t Later(NANDCommandBlock* block, NANDCallback callback, int32_t result) {
  // The result is already known here and only its delivery waits. The block must stay alive until
  // the callback, and OK means accepted, not that the operation succeeded. All fields are filled
  // before the alarm is set, since Complete reads them.
  block->callback = callback;
  block->result = result;
  block->busy = 1;
  OSCreateAlarm(&block->alarm);
  OSSetAlarmUserData(&block->alarm, block);
  OSSetAlarm(&block->alarm, kOSHostRetraceTicks, Complete);
  return NAND_RESULT_OK;
}

// A null block counts as busy, so the asynchronous calls refuse it with the same code. The
// caller's block must have busy at 0 before its first use.
bool Busy(const NANDCommandBlock* block) { return block == nullptr || block->busy != 0; }

int32_t DoDelete(const char* path) {
  const std::string p = Absolute(path);
  if (p.empty() || p == "/") return NAND_RESULT_INVALID;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link with no target still counts as existing and
  // can be deleted.
  if (!fs::exists(fs::symlink_status(Host(p), ec))) return NAND_RESULT_NOEXISTS;
  // Takes a folder with everything in it.
  fs::remove_all(Host(p), ec);
  if (ec) return NAND_RESULT_ACCESS;
  FlushFolder(Host(p).parent_path());
  return NAND_RESULT_OK;
}

int32_t DoRead(NANDFileInfo* info, void* buffer, uint32_t length) {
  OpenFile* f = Lookup(info);
  if (f == nullptr || (length > 0 && buffer == nullptr)) return NAND_RESULT_INVALID;
  if (!(info->access & NAND_ACCESS_READ)) return NAND_RESULT_ACCESS;
  uint32_t done = 0;
  while (done < length) {
    // Reads at the handle's own position and leaves the descriptor's offset alone. A short count
    // is retried until length is reached or the file ends.
    const ssize_t n = ::pread(f->fd, static_cast<char*>(buffer) + done, length - done, off_t(info->position) + done);
    if (n < 0) return NAND_RESULT_UNKNOWN;
    if (n == 0) break;
    done += uint32_t(n);
  }
  // The position moves only on success; after an error it stays put even if part of the buffer was
  // filled.
  info->position += done;
  return int32_t(done);
}

int32_t DoWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
  State& s = S();
  OpenFile* f = Lookup(info);
  if (f == nullptr || (length > 0 && buffer == nullptr) || length > 0x7FFFFFFF) return NAND_RESULT_INVALID;
  if (!(info->access & NAND_ACCESS_WRITE)) return NAND_RESULT_ACCESS;
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return NAND_RESULT_UNKNOWN;
  // Writing over existing bytes needs no growth, so the end is the larger of the old size and the
  // write's end. 64-bit sums keep the addition from wrapping.
  const uint64_t end = std::max<uint64_t>(uint64_t(st.st_size), uint64_t(info->position) + length);
  // The whole length is checked before the first byte is written, so a refused write leaves the
  // file as it was.
  if (const int32_t q = CheckGrowth(f->nandPath, uint64_t(st.st_size), end); q != NAND_RESULT_OK) return q;
  uint32_t todo = length;
  // The test hook cuts this write short, and the caller sees a smaller count with no error.
  if (s.shortSet && s.shortSkip-- <= 0) {
    s.shortSet = false;
    todo = std::min(todo, s.shortBytes);
  }
  // -1 means no kill is due. Otherwise it is a byte count, capped at what this write would put out
  // anyway.
  int64_t killAt = -1;
  if (s.killInWrite.set && s.killInWrite.skip-- <= 0) {
    s.killInWrite.set = false;
    killAt = std::min(s.killInWrite.bytes, todo);
  }
  uint32_t done = 0;
  while (done < todo) {
    uint32_t piece = todo - done;
    if (killAt >= 0) piece = std::min<uint32_t>(piece, uint32_t(killAt) - done);
    if (piece == 0) break;
    const ssize_t n = ::pwrite(f->fd, static_cast<const char*>(buffer) + done, piece, off_t(info->position) + done);
    if (n <= 0) return NAND_RESULT_UNKNOWN;
    done += uint32_t(n);
  }
  if (killAt >= 0) PowerCut();
  info->position += done;
  return int32_t(done);
}

int32_t DoReadDir(const char* path, char* list, uint32_t* count) {
  if (count == nullptr) return NAND_RESULT_INVALID;
  const std::string p = Absolute(path);
  if (p.empty()) return NAND_RESULT_INVALID;
  std::error_code ec;
  if (!fs::is_directory(Host(p), ec)) return fs::exists(Host(p), ec) ? NAND_RESULT_INVALID : NAND_RESULT_NOEXISTS;
  std::vector<std::string> names;
  for (fs::directory_iterator it(Host(p), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // The host lists a folder in no fixed order; sorting makes the answer repeatable.
  std::sort(names.begin(), names.end());
  // Without a list the call only reports how many names there are, so a caller can size its buffer
  // first.
  if (list == nullptr) {
    *count = uint32_t(names.size());
    return NAND_RESULT_OK;
  }
  uint32_t written = 0;
  char* out = list;
  // On entry *count is the most names the list may take, on return the number written. Names are
  // packed end to end with their terminators, so "ab" and "c" fill five bytes. Longer names are
  // cut to NAND_MAX_NAME, and the caller's buffer must hold them all.
  for (const std::string& name : names) {
    if (written == *count) break;
    const size_t n = std::min(name.size(), size_t(NAND_MAX_NAME));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    out += n + 1;
    ++written;
  }
  *count = written;
  return NAND_RESULT_OK;
}

}  // namespace

int32_t NANDInit() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // The current folder starts at home, so relative paths reach the game's own saves.
  s.home = "/title/" + ProductCode() + "/data";
  s.current = s.home;
  // The settings' quotas; those it leaves alone stay as they are.
  const HostOptions& o = HostGetOptions();
  if (o.nandHomeBlocks != 0) s.homeBlocks = o.nandHomeBlocks;
  if (o.nandHomeEntries != 0) s.homeEntries = o.nandHomeEntries;
  if (o.nandBlocks != 0) s.blocks = o.nandBlocks;
  if (o.nandEntries != 0) s.entries = o.nandEntries;
  std::error_code ec;
  fs::remove_all(Host(kTmpDir), ec);
  // Reuses ec, so only the outcome of creating the folder decides, not that of clearing it.
  fs::create_directories(Host(kTmpDir), ec);
  if (ec) return NAND_RESULT_ACCESS;
  fs::create_directories(Host(s.home), ec);
  if (ec) return NAND_RESULT_ACCESS;
  // Set last, so after a failed first start the folder queries below still refuse.
  s.started = true;
  return NAND_RESULT_OK;
}

int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]) {
  if (path == nullptr || !S().started) return NAND_RESULT_INVALID;
  // Cuts the path to fit and still terminates it.
  std::snprintf(path, NAND_MAX_PATH, "%s", S().current.c_str());
  return NAND_RESULT_OK;
}

int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]) {
  if (path == nullptr || !S().started) return NAND_RESULT_INVALID;
  std::snprintf(path, NAND_MAX_PATH, "%s", S().home.c_str());
  return NAND_RESULT_OK;
}

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment) {
  if (banner == nullptr) return;
  std::memset(banner, 0, sizeof(*banner));
  std::memcpy(banner->head, "BKBN", 4);
  // Stores the flag with its high byte first: 0x01020304 becomes 01 02 03 04 at head[4] to
  // head[7].
  for (int i = 0; i < 4; ++i) banner->head[4 + i] = uint8_t(flag >> (24 - 8 * i));
  banner->head[9] = 0x03;  // one step per icon for the first
  auto text = [&](int at, const char16_t* t) {
    // Writes big-endian 16-bit units, at most 32 of them or 64 bytes, so the title ends where the
    // comment begins at 0x60. Shorter text is followed by the zeros set above; a full 32 units has
    // no terminator, and null leaves the field blank.
    for (int i = 0; t != nullptr && i < 32 && t[i] != 0; ++i) {
      banner->head[at + 2 * i] = uint8_t(t[i] >> 8);
      banner->head[at + 2 * i + 1] = uint8_t(t[i]);
    }
  };
  text(0x20, title);
  text(0x60, comment);
}

int32_t NANDCreate(const char* path, uint8_t, uint8_t) {
  if (const int32_t f = Enter(NANDTestCall::Create)) return f;
  const std::string p = Absolute(path);
  if (p.empty() || p == "/") return NAND_RESULT_INVALID;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(Host(p), ec))) return NAND_RESULT_EXISTS;
  // Parent folders are not created on the way; a missing one is an error.
  if (!fs::is_directory(Host(p).parent_path(), ec)) return NAND_RESULT_NOEXISTS;
  if (const int32_t q = CheckNewEntry(p)) return q;
  // O_EXCL makes the open itself fail if the name has appeared since the check above. The file
  // starts empty and is not left open.
  const int fd = ::open(Host(p).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  if (fd < 0) return NAND_RESULT_ACCESS;
  ::close(fd);
  return NAND_RESULT_OK;
}

int32_t NANDCreateDir(const char* path, uint8_t, uint8_t) {
  if (const int32_t f = Enter(NANDTestCall::Create)) return f;
  const std::string p = Absolute(path);
  if (p.empty() || p == "/") return NAND_RESULT_INVALID;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(Host(p), ec))) return NAND_RESULT_EXISTS;
  if (!fs::is_directory(Host(p).parent_path(), ec)) return NAND_RESULT_NOEXISTS;
  if (const int32_t q = CheckNewEntry(p)) return q;
  return fs::create_directory(Host(p), ec) ? NAND_RESULT_OK : NAND_RESULT_ACCESS;
}

int32_t NANDDelete(const char* path) {
  if (const int32_t f = Enter(NANDTestCall::Delete)) return f;
  return DoDelete(path);
}

int32_t NANDDeleteAsync(const char* path, NANDCallback callback, NANDCommandBlock* block) {
  if (Busy(block)) return NAND_RESULT_BUSY;
  const int32_t f = Enter(NANDTestCall::Delete);
  // The deletion, or the injected fault that replaces it, happens before this returns, so path
  // need not outlive the call. Its code reaches the caller only through the callback.
  return Later(block, callback, f != 0 ? f : DoDelete(path));
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access) {
  if (const int32_t f = Enter(NANDTestCall::Open)) return f;
  if (info == nullptr || access == 0 || access > NAND_ACCESS_RW) return NAND_RESULT_INVALID;
  // Marks the handle unusable early, so after a failure further down Lookup refuses it.
  info->slot = -1;
  const std::string p = Absolute(path);
  if (p.empty()) return NAND_RESULT_INVALID;
  std::error_code ec;
  if (!fs::exists(Host(p), ec)) return NAND_RESULT_NOEXISTS;
  if (!fs::is_regular_file(Host(p), ec)) return NAND_RESULT_INVALID;
  State& s = S();
  // Finding a free slot and filling it happen under one lock, so two threads cannot take the same
  // slot.
  std::lock_guard<std::mutex> g(s.lock);
  int slot = 0;
  while (slot < NAND_MAX_OPEN && s.open[slot].fd >= 0) ++slot;
  if (slot == NAND_MAX_OPEN) return NAND_RESULT_MAXFD;
  const int flags = access == NAND_ACCESS_READ ? O_RDONLY : access == NAND_ACCESS_WRITE ? O_WRONLY : O_RDWR;
  const int fd = ::open(Host(p).c_str(), flags);
  if (fd < 0) return NAND_RESULT_ACCESS;
  // A fresh serial for each open makes handles to the slot's earlier files invalid.
  s.open[slot] = {fd, s.nextSerial++, p};
  *info = {slot, s.open[slot].serial, access, 0};
  return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
  // A close that fails still gives the handle up, as it does on the console.
  const int32_t fault = Enter(NANDTestCall::Close);
  std::lock_guard<std::mutex> g(S().lock);
  OpenFile* f = Lookup(info);
  if (f == nullptr) return NAND_RESULT_INVALID;
  const bool wrote = info->access & NAND_ACCESS_WRITE;
  // The single & evaluates both sides, so the descriptor is closed even when fsync fails; && would
  // leak it. Handles without write access skip the sync.
  const bool ok = (!wrote || ::fsync(f->fd) == 0) & (::close(f->fd) == 0);
  *f = {};
  info->slot = -1;
  if (fault != NAND_RESULT_OK) return fault;
  return ok ? NAND_RESULT_OK : NAND_RESULT_UNKNOWN;
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) {
  if (const int32_t f = Enter(NANDTestCall::Read)) return f;
  return DoRead(info, buffer, length);
}

int32_t NANDReadAsync(NANDFileInfo* info, void* buffer, uint32_t length, NANDCallback callback,
                      NANDCommandBlock* block) {
  if (Busy(block)) return NAND_RESULT_BUSY;
  const int32_t f = Enter(NANDTestCall::Read);
  // The buffer is filled and the position moved before this returns, although the callback comes
  // later.
  return Later(block, callback, f != 0 ? f : DoRead(info, buffer, length));
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
  if (const int32_t f = Enter(NANDTestCall::Write)) return f;
  return DoWrite(info, buffer, length);
}

int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDCallback callback,
                       NANDCommandBlock* block) {
  if (Busy(block)) return NAND_RESULT_BUSY;
  const int32_t f = Enter(NANDTestCall::Write);
  // The data has been written by the time this returns, so the buffer can be reused without
  // waiting for the callback.
  return Later(block, callback, f != 0 ? f : DoWrite(info, buffer, length));
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
  if (const int32_t f = Enter(NANDTestCall::GetLength)) return f;
  OpenFile* f = Lookup(info);
  struct stat st {};
  if (f == nullptr || length == nullptr) return NAND_RESULT_INVALID;
  // Asks the open descriptor, so the length includes everything written so far through it.
  if (::fstat(f->fd, &st) != 0) return NAND_RESULT_UNKNOWN;
  *length = uint32_t(st.st_size);
  return NAND_RESULT_OK;
}

int32_t NANDGetStatus(const char* path, NANDStatus* status) {
  if (const int32_t f = Enter(NANDTestCall::GetStatus)) return f;
  const std::string p = Absolute(path);
  if (p.empty() || status == nullptr) return NAND_RESULT_INVALID;
  std::error_code ec;
  // The path only has to exist; the values filled in are the same for every file and folder.
  if (!fs::exists(Host(p), ec)) return NAND_RESULT_NOEXISTS;
  *status = {0, 0, 0, 0x34};
  return NAND_RESULT_OK;
}

int32_t NANDMove(const char* path, const char* destDir) {
  if (const int32_t f = Enter(NANDTestCall::Move)) return f;
  const std::string from = Absolute(path);
  const std::string dir = Absolute(destDir);
  if (from.empty() || dir.empty() || from == "/") return NAND_RESULT_INVALID;
  std::error_code ec;
  if (!fs::is_regular_file(Host(from), ec)) return fs::exists(Host(from), ec) ? NAND_RESULT_INVALID : NAND_RESULT_NOEXISTS;
  if (!fs::is_directory(Host(dir), ec)) return NAND_RESULT_NOEXISTS;
  // The file keeps its name: "/tmp/a.bin" moved to "/title/X/data" becomes "/title/X/data/a.bin".
  // The root is emptied first to avoid a double slash.
  const std::string to = (dir == "/" ? std::string() : dir) + from.substr(from.rfind('/'));
  if (to == from) return NAND_RESULT_OK;
  if (fs::is_directory(Host(to), ec)) return NAND_RESULT_EXISTS;
  // The space the file takes at its new place, less what it gives up at the old
  // one and what the file it replaces held there.
  const uint64_t size = fs::file_size(Host(from), ec);
  const bool replaces = fs::exists(Host(to), ec);
  const uint64_t old = replaces ? fs::file_size(Host(to), ec) : 0;
  State& s = S();
  // Only a file entering home from outside can raise its usage. The system quota needs no check,
  // since a move adds nothing to the whole.
  if (Inside(to, s.home) && !Inside(from, s.home)) {
    const Usage u = UsageOf(Host(s.home));
    if (!replaces && u.entries + 1 > s.homeEntries) return NAND_RESULT_MAXFILES;
    // A replaced file's blocks are credited: 5 blocks over a file of 3 need 2 more.
    const uint64_t more = BlocksOf(size) > BlocksOf(old) ? BlocksOf(size) - BlocksOf(old) : 0;
    if (u.blocks + more > s.homeBlocks) return NAND_RESULT_MAXBLOCKS;
  }
  {
    // The contents are synced before the rename, so that after a crash the new name does not refer
    // to data that was still unwritten.
    const int fd = ::open(Host(from).c_str(), O_RDONLY);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  // rename replaces an existing file in one step, so a reader finds either the old file or the new
  // one.
  if (std::rename(Host(from).c_str(), Host(to).c_str()) != 0) return NAND_RESULT_ACCESS;
  FlushFolder(Host(dir));
  FlushFolder(Host(from).parent_path());
  return NAND_RESULT_OK;
}

// Asks whether this many more blocks and entries would fit. Lack of room is not an error: the call
// returns OK and sets a bit in *answer for each quota exceeded, so callers must look at both.
int32_t NANDCheck(uint32_t blocks, uint32_t entries, uint32_t* answer) {
  if (const int32_t f = Enter(NANDTestCall::Check)) return f;
  if (answer == nullptr) return NAND_RESULT_INVALID;
  State& s = S();
  const Usage home = UsageOf(Host(s.home));
  const Usage all = UsageOf(Host(""));
  uint32_t a = 0;
  if (home.blocks + blocks > s.homeBlocks) a |= NAND_CHECK_HOME_NOBLOCKS;
  if (home.entries + entries > s.homeEntries) a |= NAND_CHECK_HOME_NOENTRIES;
  if (all.blocks + blocks > s.blocks) a |= NAND_CHECK_SYSTEM_NOBLOCKS;
  if (all.entries + entries > s.entries) a |= NAND_CHECK_SYSTEM_NOENTRIES;
  *answer = a;
  return NAND_RESULT_OK;
}

int32_t NANDReadDir(const char* path, char* list, uint32_t* count) {
  if (const int32_t f = Enter(NANDTestCall::ReadDir)) return f;
  return DoReadDir(path, list, count);
}

int32_t NANDReadDirAsync(const char* path, char* list, uint32_t* count, NANDCallback callback,
                         NANDCommandBlock* block) {
  if (Busy(block)) return NAND_RESULT_BUSY;
  const int32_t f = Enter(NANDTestCall::ReadDir);
  // list and *count are already filled when this returns; the callback only brings the result
  // code.
  return Later(block, callback, f != 0 ? f : DoReadDir(path, list, count));
}

// ---- test hooks --------------------------------------------------------------------

void NANDTestFailCall(NANDTestCall kind, int32_t skip, int32_t code) { S().fail = {true, kind, skip, code}; }

// After skip writes have passed their checks, the next one stops at bytes and reports the smaller
// count.
void NANDTestShortWrite(int32_t skip, uint32_t bytes) {
  S().shortSet = true;
  S().shortSkip = skip;
  S().shortBytes = bytes;
}

void NANDTestKillAtCall(NANDTestCall kind, int32_t skip) { S().kill = {true, kind, skip, 0}; }

void NANDTestKillInWrite(int32_t skip, uint32_t bytes) { S().killInWrite = {true, skip, bytes}; }

// Takes the numbers as they are; a 0 here means no room at all, unlike in the host options, where
// it means unchanged.
void NANDTestSetQuotas(uint32_t homeBlocks, uint32_t homeEntries, uint32_t blocks, uint32_t entries) {
  State& s = S();
  s.homeBlocks = homeBlocks;
  s.homeEntries = homeEntries;
  s.blocks = blocks;
  s.entries = entries;
}

uint32_t NANDTestCallCount(NANDTestCall kind) {
  return kind >= NANDTestCall::Any && kind < NANDTestCall::Count ? S().calls[int(kind)] : 0;
}

// Clears faults and counters and restores the built-in quotas, not those from the host options.
// Open files and folders stay. The short write's skip and size can keep old values, since shortSet
// guards them.
void NANDTestReset() {
  State& s = S();
  s.fail = {};
  s.kill = {};
  s.killInWrite = {};
  s.shortSet = false;
  std::fill(std::begin(s.calls), std::end(s.calls), 0u);
  NANDTestSetQuotas(NAND_HOME_BLOCKS, NAND_HOME_ENTRIES, NAND_SYSTEM_BLOCKS, NAND_SYSTEM_ENTRIES);
}
