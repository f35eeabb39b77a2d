// Message queues: a ring over the caller's array, with threads waiting to send on
// a full queue or to receive from an empty one.
#include <new>

#include "sdk/os/internal.h"

namespace {

struct QueueImpl {
  osi::WaitList senders;
  osi::WaitList receivers;
};
static_assert(sizeof(QueueImpl) <= sizeof(OSMessageQueue::impl));

QueueImpl* Impl(OSMessageQueue* mq) {
  return std::launder(reinterpret_cast<QueueImpl*>(mq->impl));
}

// Holding the kernel lock: waits for room; false when the caller must not block.
bool WaitForRoom(std::unique_lock<std::mutex>& lk, OSMessageQueue* mq, int32_t flags) {
  while (mq->usedCount >= mq->msgCount) {
    if (!(flags & OS_MESSAGE_BLOCK)) return false;
    osi::Block(lk, &Impl(mq)->senders);
  }
  return true;
}

}  // namespace

void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, int32_t msgCount) {
  osi::KernelHold lk;
  mq->msgArray = msgArray;
  mq->msgCount = msgCount < 0 ? 0 : msgCount;
  mq->firstIndex = 0;
  mq->usedCount = 0;
  new (mq->impl) QueueImpl{};
}

BOOL OSSendMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags) {
  osi::KernelHold lk;
  if (!WaitForRoom(lk, mq, flags)) return 0;
  mq->msgArray[(mq->firstIndex + mq->usedCount) % mq->msgCount] = msg;
  ++mq->usedCount;
  osi::WakeAll(&Impl(mq)->receivers);
  return 1;
}

BOOL OSJamMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags) {
  osi::KernelHold lk;
  if (!WaitForRoom(lk, mq, flags)) return 0;
  mq->firstIndex = (mq->firstIndex + mq->msgCount - 1) % mq->msgCount;
  mq->msgArray[mq->firstIndex] = msg;
  ++mq->usedCount;
  osi::WakeAll(&Impl(mq)->receivers);
  return 1;
}

BOOL OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, int32_t flags) {
  osi::KernelHold lk;
  while (mq->usedCount == 0) {
    if (!(flags & OS_MESSAGE_BLOCK)) return 0;
    osi::Block(lk, &Impl(mq)->receivers);
  }
  if (msg) *msg = mq->msgArray[mq->firstIndex];
  mq->firstIndex = (mq->firstIndex + 1) % mq->msgCount;
  --mq->usedCount;
  osi::WakeAll(&Impl(mq)->senders);
  return 1;
}
