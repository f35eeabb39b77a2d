// Thread queues: sleep until the next wake-up on the same queue.
#include <new>

#include "sdk/os/internal.h"

namespace {

osi::WaitList* List(OSThreadQueue* queue) {
  return std::launder(reinterpret_cast<osi::WaitList*>(queue->impl));
}
static_assert(sizeof(osi::WaitList) <= sizeof(OSThreadQueue::impl));

}  // namespace

void OSInitThreadQueue(OSThreadQueue* queue) {
  std::lock_guard<std::mutex> lk(osi::KernelLock());
  new (queue->impl) osi::WaitList{};
}

void OSSleepThread(OSThreadQueue* queue) {
  std::unique_lock<std::mutex> lk(osi::KernelLock());
  osi::Block(lk, List(queue));
}

void OSWakeupThread(OSThreadQueue* queue) {
  std::lock_guard<std::mutex> lk(osi::KernelLock());
  osi::WakeAll(List(queue));
}
