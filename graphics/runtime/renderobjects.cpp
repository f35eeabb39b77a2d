#include "graphics/runtime/renderobjects.h"

#include <cstdint>
#include <map>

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

}  // namespace

void AddRenderObject(const void* object, size_t bytes, RenderObjectKind kind) {
  if (object != nullptr) Objects()[reinterpret_cast<uintptr_t>(object)] = Extent{bytes, kind};
}

void RemoveRenderObject(const void* object) { Objects().erase(reinterpret_cast<uintptr_t>(object)); }

bool IsRenderObject(const void* p, size_t bytes, RenderObjectKind kind) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  auto& objects = Objects();
  auto it = objects.upper_bound(a);
  if (it == objects.begin()) return false;
  --it;
  const uintptr_t offset = a - it->first;
  return it->second.kind == kind && offset <= it->second.bytes && bytes <= it->second.bytes - offset;
}

}  // namespace VornGLInternal
