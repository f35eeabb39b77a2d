#include "graphics/runtime/renderobjects.h"

#include <atomic>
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

// Bumped under the lock by every change to the objects, so that a drawing
// thread's remembered answers are dropped as soon as one may be out of date.
std::atomic<uint64_t>& Generation() {
  static std::atomic<uint64_t> generation{1};
  return generation;
}

// One answer of the map for one address: the object it lies in, or none.
struct Answer {
  uint64_t generation = 0;
  uintptr_t address = 0;
  uintptr_t base = 0;
  Extent extent{0, RenderObjectKind::kState};
  bool held = false;
};

// A drawing thread checks the same addresses draw after draw and frame after
// frame; the answers it found last answer them again without the lock and the
// map walk, until an object changes.
struct Recent {
  static constexpr unsigned kSlots = 256;
  Answer answers[kSlots];
};

thread_local Recent tRecent;

// The object address a lies in, found in the map; the caller holds the lock.
Answer Find(uintptr_t a) {
  auto& objects = Objects();
  Answer found;
  found.address = a;
  auto it = objects.upper_bound(a);
  if (it == objects.begin()) return found;
  --it;
  if (a - it->first < it->second.bytes) {
    found.base = it->first;
    found.extent = it->second;
    found.held = true;
  }
  return found;
}

// The answer for p: a remembered one while no object changed, else the map's.
Answer Holding(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  Recent& r = tRecent;
  const uint64_t generation = Generation().load(std::memory_order_acquire);
  Answer& slot = r.answers[((a >> 4) ^ (a >> 12)) % Recent::kSlots];
  if (slot.generation == generation && slot.address == a) return slot;
  const std::lock_guard<std::mutex> hold(Lock());
  slot = Find(a);
  // Stamped with the count read before the walk: a change since drops it.
  slot.generation = generation;
  return slot;
}

void Changed() { Generation().fetch_add(1, std::memory_order_release); }

}  // namespace

void AddRenderObject(const void* object, size_t bytes, RenderObjectKind kind) {
  const std::lock_guard<std::mutex> hold(Lock());
  if (object != nullptr) Objects()[reinterpret_cast<uintptr_t>(object)] = Extent{bytes, kind};
  Changed();
}

void RemoveRenderObject(const void* object) {
  const std::lock_guard<std::mutex> hold(Lock());
  Objects().erase(reinterpret_cast<uintptr_t>(object));
  Changed();
}

bool IsRenderObject(const void* p, size_t bytes, RenderObjectKind kind) {
  const Answer o = Holding(p);
  if (!o.held || o.extent.kind != kind) return false;
  return bytes <= o.extent.bytes - (reinterpret_cast<uintptr_t>(p) - o.base);
}

int RenderObjectExtent(const void* p, size_t bytes) {
  const Answer o = Holding(p);
  if (!o.held) return 0;
  return bytes <= o.extent.bytes - (reinterpret_cast<uintptr_t>(p) - o.base) ? 1 : -1;
}

}  // namespace VornGLInternal
