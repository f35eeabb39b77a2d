/*
 * Exercises the bounded message queue, first from one thread with non-blocking calls, then with a
 * worker thread or an alarm at the other end. Messages are small integers wrapped by Msg and read
 * back by Val, so the received values show the order directly. The blocking tests use the virtual
 * clock fixture and compare OSGetTime and gRetraces with what the wait should have cost.
 */
#include <vector>

#include "os_test_support.h"

namespace {

using namespace ostest;

TEST(MessageQueue, SendAppendsJamGoesFirstAcrossTheWrap) {
  Queue q(4);
  std::vector<intptr_t> received;
  // Two rounds, so the second one runs across the end of the array.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(OSSendMessage(&q.mq, Msg(1), OS_MESSAGE_NOBLOCK));
    ASSERT_TRUE(OSSendMessage(&q.mq, Msg(2), OS_MESSAGE_NOBLOCK));
    // The jam takes the last free place but one, yet 0 comes out ahead of 1 and 2. The four
    // messages fill the queue exactly, so each round drains as 0, 1, 2, 3.
    ASSERT_TRUE(OSJamMessage(&q.mq, Msg(0), OS_MESSAGE_NOBLOCK));
    ASSERT_TRUE(OSSendMessage(&q.mq, Msg(3), OS_MESSAGE_NOBLOCK));
    OSMessage m;
    while (OSReceiveMessage(&q.mq, &m, OS_MESSAGE_NOBLOCK)) received.push_back(Val(m));
  }
  EXPECT_EQ(received, (std::vector<intptr_t>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(MessageQueue, NonBlockingCallsFailOnAFullOrEmptyQueue) {
  Queue q(2);
  OSMessage m = Msg(99);
  EXPECT_FALSE(OSReceiveMessage(&q.mq, &m, OS_MESSAGE_NOBLOCK));
  EXPECT_EQ(Val(m), 99) << "a failed receive leaves the message alone";
  EXPECT_TRUE(OSSendMessage(&q.mq, Msg(1), OS_MESSAGE_NOBLOCK));
  EXPECT_TRUE(OSSendMessage(&q.mq, Msg(2), OS_MESSAGE_NOBLOCK));
  EXPECT_FALSE(OSSendMessage(&q.mq, Msg(3), OS_MESSAGE_NOBLOCK));
  EXPECT_FALSE(OSJamMessage(&q.mq, Msg(3), OS_MESSAGE_NOBLOCK));
  EXPECT_EQ(q.mq.usedCount, 2);
  // A null receive still removes the oldest message, 1, which is why the next receive gives 2.
  EXPECT_TRUE(OSReceiveMessage(&q.mq, nullptr, OS_MESSAGE_NOBLOCK)) << "msg may be null";
  EXPECT_TRUE(OSReceiveMessage(&q.mq, &m, OS_MESSAGE_NOBLOCK));
  EXPECT_EQ(Val(m), 2);
}

using BlockingQueue = VirtualClock;

// Sends 1..5 into a queue of one message, blocking whenever it is full.
void* Producer(void* p) {
  auto* q = static_cast<Queue*>(p);
  for (intptr_t i = 1; i <= 5; ++i) OSSendMessage(&q->mq, Msg(i), OS_MESSAGE_BLOCK);
  return nullptr;
}

TEST_F(BlockingQueue, BlockedSenderAndReceiverHandOverWithoutTimeMoving) {
  Queue q(1);
  Worker w;
  ASSERT_TRUE(w.Start(Producer, &q));
  const OSTime t0 = OSGetTime();
  for (intptr_t i = 1; i <= 5; ++i) {
    OSMessage m;
    ASSERT_TRUE(OSReceiveMessage(&q.mq, &m, OS_MESSAGE_BLOCK));
    EXPECT_EQ(Val(m), i);
  }
  w.Join();
  // The producer always had work to do, so the main thread never had to advance.
  EXPECT_EQ(OSGetTime(), t0);
  EXPECT_EQ(gRetraces, 0);
}

// The alarm handler gets no pointer of the test's own, so it reaches the queue by name.
Queue gAlarmQueue{1};
void PostFromAlarm(OSAlarm*, OSContext*) { OSSendMessage(&gAlarmQueue.mq, Msg(7), OS_MESSAGE_NOBLOCK); }

TEST_F(BlockingQueue, MainThreadWaitingForAnAlarmAdvancesRetraceByRetrace) {
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  const OSTime t0 = OSGetTime();
  // The deadline lies five ticks past the second retrace. A waiting main thread moves time in
  // whole retraces, so the message is there after the third.
  OSSetAlarm(&alarm, 2 * kOSHostRetraceTicks + 5, PostFromAlarm);
  OSMessage m;
  ASSERT_TRUE(OSReceiveMessage(&gAlarmQueue.mq, &m, OS_MESSAGE_BLOCK));
  EXPECT_EQ(Val(m), 7);
  EXPECT_EQ(gRetraces, 3);
  EXPECT_EQ(OSGetTime() - t0, 3 * kOSHostRetraceTicks);
}

}  // namespace
