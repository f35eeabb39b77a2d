// Recursive mutexes. A thread that ends while holding one releases it, as the
// console does.
#include <new>

#include "sdk/os/internal.h"

namespace {

struct MutexImpl {
  OSThreadHost* owner;
  int32_t count;
  osi::WaitList waiters;
  OSMutex* nextOwned;  // the owner's list of mutexes it holds
};
static_assert(sizeof(MutexImpl) <= sizeof(OSMutex::impl));

MutexImpl* Impl(OSMutex* m) { return std::launder(reinterpret_cast<MutexImpl*>(m->impl)); }

// Holding the kernel lock: takes the mutex, or once more, unless another thread holds it.
bool TryAcquire(OSMutex* m, OSThreadHost* self) {
  MutexImpl* impl = Impl(m);
  if (impl->owner == self) {
    ++impl->count;
    return true;
  }
  if (impl->owner) return false;
  impl->owner = self;
  impl->count = 1;
  impl->nextOwned = self->ownedMutexes;
  self->ownedMutexes = m;
  return true;
}

// Holding the kernel lock.
void Drop(OSMutex* m) {
  MutexImpl* impl = Impl(m);
  for (OSMutex** p = &impl->owner->ownedMutexes; *p; p = &Impl(*p)->nextOwned) {
    if (*p == m) {
      *p = impl->nextOwned;
      break;
    }
  }
  impl->owner = nullptr;
  impl->count = 0;
  impl->nextOwned = nullptr;
  osi::WakeAll(&impl->waiters);
}

}  // namespace

namespace osi {

void ReleaseOwnedMutexes(OSThreadHost* host) {
  while (host->ownedMutexes) Drop(host->ownedMutexes);
}

}  // namespace osi

void OSInitMutex(OSMutex* mutex) {
  osi::KernelHold lk;
  new (mutex->impl) MutexImpl{};
}

void OSLockMutex(OSMutex* mutex) {
  OSThreadHost* self = osi::Self();
  osi::KernelHold lk;
  while (!TryAcquire(mutex, self)) osi::Block(lk, &Impl(mutex)->waiters);
}

void OSUnlockMutex(OSMutex* mutex) {
  OSThreadHost* self = osi::Self();
  osi::KernelHold lk;
  MutexImpl* impl = Impl(mutex);
  if (impl->owner != self) {
    lk.unlock();
    OSReport("OSUnlockMutex: the calling thread does not hold the mutex\n");
    return;
  }
  if (--impl->count == 0) Drop(mutex);
}

BOOL OSTryLockMutex(OSMutex* mutex) {
  OSThreadHost* self = osi::Self();
  osi::KernelHold lk;
  return TryAcquire(mutex, self);
}

// Nothing of the host is behind a mutex; it only must not be held.
void OSHostDestroyMutex(OSMutex* mutex) {
  osi::KernelHold lk;
  if (Impl(mutex)->owner) OSReport("OSHostDestroyMutex: the mutex is still held\n");
}
