#include "graphics/runtime/renderobjects.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace VornGLInternal {

namespace {

struct Extent {
  size_t bytes;
  RenderObjectKind kind;
};

std::map<uintptr_t, Extent>& Objects() {
  static std::map<uintptr_t, Extent> objects;
  return objects;
}

// Files may be linked on another thread than the one drawing.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// The object p lies in, or null.
const std::pair<const uintptr_t, Extent>* Holding(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  auto& objects = Objects();
  auto it = objects.upper_bound(a);
  if (it == objects.begin()) return nullptr;
  --it;
  return a - it->first < it->second.bytes ? &*it : nullptr;
}

}  // namespace

void AddRenderObject(const void* object, size_t bytes, RenderObjectKind kind) {
  const std::lock_guard<std::mutex> hold(Lock());
  if (object != nullptr) Objects()[reinterpret_cast<uintptr_t>(object)] = Extent{bytes, kind};
}

void RemoveRenderObject(const void* object) {
  const std::lock_guard<std::mutex> hold(Lock());
  Objects().erase(reinterpret_cast<uintptr_t>(object));
}

bool IsRenderObject(const void* p, size_t bytes, RenderObjectKind kind) {
  const std::lock_guard<std::mutex> hold(Lock());
  const auto* o = Holding(p);
  if (o == nullptr || o->second.kind != kind) return false;
  return bytes <= o->second.bytes - (reinterpret_cast<uintptr_t>(p) - o->first);
}

int RenderObjectExtent(const void* p, size_t bytes) {
  const std::lock_guard<std::mutex> hold(Lock());
  const auto* o = Holding(p);
  if (o == nullptr) return 0;
  return bytes <= o->second.bytes - (reinterpret_cast<uintptr_t>(p) - o->first) ? 1 : -1;
}

}  // namespace VornGLInternal
