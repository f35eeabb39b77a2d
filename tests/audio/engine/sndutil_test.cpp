/*
 * Checks three small helpers of the engine: the doubly linked list, the table of service clients
 * and the growing buffer. The list works on nodes owned by the caller, the service calls its
 * clients in the order they were added, and the buffer takes its memory from the engine heap, so
 * that test sets up a heap first. First and Second record their place in a shared call counter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/engine/sndlink.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndutil.h"

namespace {

TEST(SndLink, PushPopAndRemoveKeepHeadTailAndCount) {
  Snd::SNDLINKLIST list;
  Snd::SNDLINKNODE a, b, c;
  Snd::SNDLINKI_init(&list);
  // Popping an empty list gives null.
  EXPECT_EQ(Snd::SNDLINKI_pop(&list), nullptr);
  Snd::SNDLINKI_push(&list, &b);      // b
  Snd::SNDLINKI_push(&list, &a);      // a b
  Snd::SNDLINKI_pushtail(&list, &c);  // a b c
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.head, &a);
  EXPECT_EQ(list.tail, &c);
  Snd::SNDLINKI_remove(&list, &c);  // the tail
  EXPECT_EQ(list.tail, &b);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(Snd::SNDLINKI_pop(&list), &a);
  EXPECT_EQ(list.head, &b);
  EXPECT_EQ(b.prev, nullptr);
  Snd::SNDLINKI_remove(&list, &b);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
}

int gOrder = 0;
int gFirst = 0, gSecond = 0;
void First() { gFirst = ++gOrder; }
void Second() { gSecond = ++gOrder; }

TEST(SndService, ClientsRunInOrderAndLeaveClosingTheGap) {
  EXPECT_EQ(Snd::iSNDserveraddclient(First), 0);
  EXPECT_EQ(Snd::iSNDserveraddclient(Second), 1);
  Snd::SNDSYS_service();
  EXPECT_EQ(gFirst, 1);
  EXPECT_EQ(gSecond, 2);
  // Second moves down to index 0, so the next client added gets index 1.
  Snd::iSNDserverremoveclient(First);
  Snd::SNDSYS_service();
  EXPECT_EQ(gFirst, 1);
  // Only Second ran this time, taking the counter from 2 to 3.
  EXPECT_EQ(gSecond, 3);
  // The same function may be added repeatedly, and each entry takes an index of its own: five of
  // First beside Second fill the table.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Snd::iSNDserveraddclient(First), i);
  EXPECT_EQ(Snd::iSNDserveraddclient(First), -1);  // six at most
  for (int i = 0; i < 5; ++i) Snd::iSNDserverremoveclient(First);
  Snd::iSNDserverremoveclient(Second);
}

TEST(SndUtil, ReallocBufDoublesAndKeepsTheContents) {
  alignas(16) static uint8_t heap[2048];
  ASSERT_TRUE(Snd::SNDMEMI_init(heap, sizeof heap));
  void* buffer = nullptr;
  int capacity = 0;
  ASSERT_TRUE(Snd::Util::ReallocBuf(&buffer, &capacity, 3, 4));
  EXPECT_EQ(capacity, 3);  // from nothing: the need itself
  static_cast<int32_t*>(buffer)[2] = 77;
  ASSERT_TRUE(Snd::Util::ReallocBuf(&buffer, &capacity, 10, 4));
  EXPECT_EQ(capacity, 12);  // 3, 6, 12
  EXPECT_EQ(static_cast<int32_t*>(buffer)[2], 77);
  EXPECT_EQ(Snd::SNDMEMI_header()->count, -1);  // the old buffer went back
  void* kept = buffer;
  // 400000 bytes cannot come from a 2048-byte heap; the failed call leaves both the buffer and its
  // capacity as they were.
  EXPECT_FALSE(Snd::Util::ReallocBuf(&buffer, &capacity, 100000, 4));
  EXPECT_EQ(buffer, kept);
  EXPECT_EQ(capacity, 12);
  Snd::SNDMEMI_free(buffer);
  Snd::SNDMEMI_restore();
}

}  // namespace
