/*
 * Walks a host folder into a flat table of entries linked by index, then answers path lookups from
 * that table alone. Build resolves the root, adds it as entry 0 and hands the table to a Builder,
 * which recurses through the folders and appends as it goes. Find walks the stored child lists and
 * reads nothing from the host, so later changes in the folder stay unseen until Build runs again.
 */
#include "sdk/dvd/disc_index.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "sdk/os/os.h"

namespace dvd_host {
namespace {

// Folds ASCII letters only, whatever the locale; the bytes of other characters must match exactly.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

bool Resolve(const std::string& path, std::string& out) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return false;
  out = buf;
  return true;
}

// The separator check keeps a sibling out: with root "/disc", "/disc/a" passes but "/disc2/a" does
// not.
bool Inside(const std::string& root, const std::string& path) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

constexpr int kMaxDepth = 64;

struct Builder {
  std::string root;
  std::vector<DiscEntry>& entries;
  std::set<std::pair<dev_t, ino_t>> visited;  // a link to a folder above would loop
  uint64_t nextAddr = 0;

  void AddChildren(int32_t dirIndex, int depth) {
    // A copy, because the push_back below may move the entries while this folder is still being
    // read.
    const std::string dirPath = entries[size_t(dirIndex)].hostPath;
    DIR* d = opendir(dirPath.c_str());
    if (d == nullptr) {
      OSReport("DVD: cannot read the disc folder \"%s\"\n", dirPath.c_str());
      return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    // readdir promises no order; sorting makes entry numbers repeatable and decides which of two
    // clashing names stays: "A" sorts before "a".
    std::sort(names.begin(), names.end());

    for (const std::string& n : names) {
      const std::string full = dirPath + "/" + n;
      struct stat st;
      if (lstat(full.c_str(), &st) != 0) continue;
      std::string hostPath = full;
      if (S_ISLNK(st.st_mode)) {
        if (!Resolve(full, hostPath) || !Inside(root, hostPath)) {
          OSReport("DVD: \"%s\" points outside the disc folder; left out\n", full.c_str());
          continue;
        }
        // Replaces the link's own details, so the type, size and identity used below are the
        // target's.
        if (stat(hostPath.c_str(), &st) != 0) continue;
      }
      const bool isDir = S_ISDIR(st.st_mode);
      if (!isDir && !S_ISREG(st.st_mode)) continue;

      const std::string lower = Lower(n);
      bool clash = false;
      for (int32_t c : entries[size_t(dirIndex)].children) {
        if (entries[size_t(c)].lowerName == lower) clash = true;
      }
      if (clash) {
        OSReport("DVD: \"%s\" differs from another name only in case; left out\n", full.c_str());
        continue;
      }
      // A folder reachable by two paths is kept only where the walk meets it first, loop or not.
      if (isDir && (depth >= kMaxDepth || !visited.insert({st.st_dev, st.st_ino}).second)) {
        OSReport("DVD: \"%s\" loops back or lies too deep; left out\n", full.c_str());
        continue;
      }

      DiscEntry entry;
      entry.name = n;
      entry.lowerName = lower;
      entry.parent = dirIndex;
      entry.isDir = isDir;
      entry.hostPath = hostPath;
      if (!isDir) {
        entry.size = uint64_t(st.st_size);
        entry.startAddr = uint32_t(nextAddr);
        // Rounds up to whole 32 KiB units: 40000 bytes take 65536. An empty file takes none, so
        // the next file shares its address.
        nextAddr += (entry.size + 32767) / 32768 * 32768;
      }
      const int32_t index = int32_t(entries.size());
      entries.push_back(std::move(entry));
      entries[size_t(dirIndex)].children.push_back(index);
      if (isDir) AddChildren(index, depth + 1);
    }
  }
};

}  // namespace

bool DiscIndex::Build(const std::string& root) {
  entries_.clear();
  std::string real;
  struct stat st;
  if (root.empty() || !Resolve(root, real) || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  DiscEntry top;
  top.isDir = true;
  top.hostPath = real;
  entries_.push_back(std::move(top));
  Builder b{real, entries_, {}, 0};
  // Uses the stat result from the check above, so a link back to the root is refused.
  b.visited.insert({st.st_dev, st.st_ino});
  b.AddChildren(0, 0);
  return true;
}

int32_t DiscIndex::Find(const char* path) const {
  if (path == nullptr || entries_.empty()) return -1;
  int32_t cur = 0;
  const char* p = path;
  std::string part;
  while (*p != '\0') {
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    part.assign(p, end);
    p = (*end == '/') ? end + 1 : end;
    // Skipped before the folder check, so "a.bin/" still finds the file, while "a.bin/.." fails.
    if (part.empty() || part == ".") continue;
    const DiscEntry& dir = entries_[size_t(cur)];
    if (!dir.isDir) return -1;
    if (part == "..") {
      if (cur == 0) return -1;  // would leave the disc
      cur = dir.parent;
      continue;
    }
    const std::string lower = Lower(part);
    int32_t found = -1;
    for (int32_t c : dir.children) {
      if (entries_[size_t(c)].lowerName == lower) {
        found = c;
        break;
      }
    }
    if (found < 0) return -1;
    cur = found;
  }
  return cur;
}

// The pointer goes stale at the next Build.
const DiscEntry* DiscIndex::Entry(int32_t entrynum) const {
  if (entrynum < 0 || size_t(entrynum) >= entries_.size()) return nullptr;
  return &entries_[size_t(entrynum)];
}

}  // namespace dvd_host
