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
  osi::KernelHold lk;
  new (queue->impl) osi::WaitList{};
}

void OSSleepThread(OSThreadQueue* queue) {
  osi::KernelHold lk;
  osi::Block(lk, List(queue));
}

void OSWakeupThread(OSThreadQueue* queue) {
  osi::KernelHold lk;
  osi::WakeAll(List(queue));
}
