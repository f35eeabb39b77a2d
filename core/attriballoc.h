// Memory of the attribute database: everything it makes lives in pool 0.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Zeroed memory from pool 0; null when the pool is exhausted or not up. A null
// tag becomes "Attrib::UnnamedAlloc".
void* bkAttribAlloc(std::size_t size, const char* tag);
void bkAttribFree(void* p);

namespace Attrib {

// Constructs a T in pool 0 (null when the pool is exhausted).
template <typename T, typename... Args> T* New(const char* tag, Args&&... args) {
  void* p = bkAttribAlloc(sizeof(T), tag);
  return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T> void Delete(T* p) {
  if (p == nullptr) return;
  p->~T();
  bkAttribFree(p);
}

}  // namespace Attrib
