/*
 * Checks the fixed-pool list and the queued loader's bookkeeping; Update is never called, so no
 * queued file is loaded. The loader is one instance for the whole process, and the first loader
 * test expects it uninitialised, so nothing may initialise it earlier in the same run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/bballlist.h"
#include "audio/engine/krentloader.h"

namespace {

TEST(BBallList, KeepsInsertionOrderInAFixedPool) {
  BBallList<int*> list(3);
  int a = 1, b = 2, c = 3, d = 4;
  EXPECT_TRUE(list.push_back(&a));
  EXPECT_TRUE(list.push_back(&b));
  EXPECT_TRUE(list.push_back(&c));
  EXPECT_TRUE(list.full());
  EXPECT_FALSE(list.push_back(&d));  // refused, nothing changes
  std::vector<int> seen;
  for (int* p : list) seen.push_back(*p);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Erasing the middle gives the next older node; its node is reused.
  auto it = list.begin();
  ++it;
  // Iteration runs from oldest to newest, but erase steps back: removing 2 returns the node of 1,
  // not of 3. A loop that erases as it walks must allow for that.
  EXPECT_EQ(*list.erase(it), &a);
  EXPECT_EQ(list.size(), 2);
  EXPECT_TRUE(list.push_back(&d));
  seen.clear();
  for (int* p : list) seen.push_back(*p);
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(list.erase(list.begin()), list.end());  // the oldest has no older
}

TEST(QueueLoader, RefusesBeforeInitialiseAndBadRequests) {
  AuKrentQueueLoader& loader = AuKrentQueueLoader::Instance();
  AuKrentFile plain;
  // False here means not initialised, with nothing queued at all, so waiting on DoneLoading before
  // Initialize would not end.
  EXPECT_FALSE(loader.DoneLoading());
  EXPECT_FALSE(loader.Queue("a.abk", nullptr, &plain, false));
  EXPECT_TRUE(loader.Initialize());
  EXPECT_TRUE(loader.DoneLoading());
  EXPECT_FALSE(loader.Queue("", nullptr, &plain, false));
  EXPECT_FALSE(loader.Queue("a.abk", nullptr, nullptr, false));
  // A refused request leaves its record idle and the queue empty.
  EXPECT_EQ(plain.state, AuKrentFile::kIdle);
  EXPECT_TRUE(loader.DoneLoading());
  // A full queue refuses the next record instead of overrunning its pool.
  std::vector<AuKrentFile> records(AuKrentQueueLoader::kQueueCapacity + 1);
  // The same name is accepted for every record: duplicates are not merged, and each takes its own
  // place.
  for (int i = 0; i < AuKrentQueueLoader::kQueueCapacity; ++i)
    EXPECT_TRUE(loader.Queue("x", "s.ast", &records[size_t(i)], false));
  EXPECT_FALSE(loader.Queue("x", nullptr, &records.back(), false));
  EXPECT_STREQ(records[0].path, "data/audio/Krent/x");
  EXPECT_STREQ(records[0].streamPath, "data/audio/Krent/s.ast");
  EXPECT_EQ(records[0].state, AuKrentFile::kQueued);
  // Purging a queued record does nothing.
  records[0].Purge();
  EXPECT_EQ(records[0].state, AuKrentFile::kQueued);
  EXPECT_FALSE(loader.DoneLoading());
}

TEST(QueueLoader, RecordKindsAndTheAllocatorsCounts) {
  AuKrentModule module;
  AuKrentEventSystemFile description(nullptr);
  EXPECT_EQ(module.kind, AuKrentFile::kModule);
  // -1 marks a module with no bank added.
  EXPECT_EQ(module.handle, -1);
  EXPECT_EQ(description.kind, AuKrentFile::kEventSystem);
  module.Purge();  // idle: nothing
  EXPECT_EQ(module.state, AuKrentFile::kIdle);
  AuAllocator* a = AuAllocator::Instance();
  // Both calls return 0 and the instance outlives Release; Destroy is the call that ends it.
  EXPECT_EQ(a->AddRef(), 0);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(AuAllocator::Instance(), a);
  AuAllocator::Destroy();
}

}  // namespace
