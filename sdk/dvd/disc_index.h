// The disc folder's table of contents, built once when the drive starts.
//
// Entry 0 is the disc's root; the others follow in depth-first order, the
// children of a folder sorted by their host names. Names are found without regard
// to case, one path component at a time, and only inside this table, so no name
// can reach a host file outside the disc folder: ".." above the root is refused,
// and a symbolic link is kept only when what it points to lies inside the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvd_host {

struct DiscEntry {
  std::string name;       // as on the host
  std::string lowerName;  // for matching
  int32_t parent = 0;
  bool isDir = false;
  std::vector<int32_t> children;
  std::string hostPath;   // resolved host path, free of symbolic links
  uint64_t size = 0;
  uint32_t startAddr = 0;  // as if the files lay in index order, each at a 32 KiB boundary
};

class DiscIndex {
 public:
  // Replaces the table with the folder's contents; false (and an empty table)
  // when the folder cannot be read.
  bool Build(const std::string& root);
  // The entry a disc path names (files and folders), or -1. A leading '/' starts
  // at the root like any other path; "." stays, ".." goes up but never above the
  // root; empty components are skipped.
  int32_t Find(const char* path) const;
  const DiscEntry* Entry(int32_t entrynum) const;
  bool Present() const { return !entries_.empty(); }
  size_t Count() const { return entries_.size(); }

 private:
  std::vector<DiscEntry> entries_;
};

}  // namespace dvd_host
