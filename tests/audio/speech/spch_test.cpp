// The speech engine on databases and banks from the writer. Expected random
// draws come from the generator worked through by hand from its definition
// (six words added with carries, the top 16 bits scaled to the range).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "audio/engine/speech/spch.h"
#include "tools/spchdb/spchdb.h"

namespace {

using namespace Snd;
using namespace Tools::SpchDb;

std::vector<SPCHType_SampleRequestData> gRequests;
int Request(SPCHType_SampleRequestData* r) {
  gRequests.push_back(*r);
  return 0;
}
int gTick = 0;
int Tick() { return gTick; }

class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    gRequests.clear();
    gTick = 0;
    SPCH_SetMemCallbacks([](unsigned n) { return std::malloc(n); }, [](void* p) { std::free(p); });
  }
  void TearDown() override { SPCH_Deinit(); }

  void Start(unsigned game, int banks = 10) {
    ASSERT_EQ(SPCH_Init(Request, game, SPCH_GetSampleDataRate(22050, 16, SPCH_COMPRESSION_1)), 1);
    SPCH_GetExtVecs()->tick = Tick;
    table_.assign(size_t(SPCH_GetBankPtrMemSize(banks)) / 8 + 1, 0);
    SPCH_InitBankMem(banks, reinterpret_cast<char*>(table_.data()));
  }
  int AddDb(const DbDesc& d, unsigned channel = 0) {
    images_.push_back(Bytes(WriteEventDb(d)));
    return SPCH_AddEventDB(images_.back().data(), images_.back().size(), channel);
  }
  int AddBank(const BankDesc& b) {
    images_.push_back(Bytes(WriteBank(b)));
    return SPCH_AddBank(images_.back().data(), images_.back().size());
  }
  static std::vector<char> Bytes(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
  static uint32_t EventWord(uint16_t id) { return SPCH_MakeEventSpec(1, 0, id); }

  std::vector<uint64_t> table_;
  std::vector<std::vector<char>> images_;  // registered images stay put
};

// One event with one sentence of one unconstrained phrase over bank 5.
DbDesc OnePhrase(uint16_t id = 1, uint8_t inARow = 0) {
  DbDesc d;
  EventDesc e;
  e.id = id;
  e.inARow = inARow;
  e.sentences = {SentenceDesc{}};
  e.sentences[0].phrases = {PhraseDesc{5, 0, 0, {}}};
  d.events = {e};
  return d;
}
BankDesc Plain(uint16_t id, int samples, uint8_t ring = 0) {
  BankDesc b;
  b.id = id;
  b.ring = ring;
  for (int s = 0; s < samples; ++s) b.samples.push_back({uint16_t(s), {}});
  b.length = uint16_t(samples);
  return b;
}
int SampleOf(const SPCHType_SampleRequestData& r) { return r.byteOffset / 256; }  // unit 256, one unit each

TEST_F(Speech, GeneratorFirstDrawsAfterSeeding) {
  // Game 0: x = 0, 32 draws of range 10 are made while seeding; then the top
  // halves of the next values.
  Start(0);
  EXPECT_EQ(SPCHI_Rand(65536, -1), 15518);
  EXPECT_EQ(SPCHI_Rand(65536, -1), 36998);
  EXPECT_EQ(SPCHI_Rand(65536, -1), 29808);
  SPCH_Deinit();
  Start(12345);  // x = 12345 * 65537 = 809054265, 32 - 25 = 7 draws while seeding
  EXPECT_EQ(SPCHI_Rand(65536, -1), 54518);
  EXPECT_EQ(SPCHI_Rand(65536, -1), 34975);
}

TEST_F(Speech, KeyedDrawsAvoidRecentValuesOfTheirKey) {
  Start(3);
  // Range 2 looks back at one earlier value of the key: the draws alternate.
  int last = SPCHI_Rand(2, 4);
  for (int i = 0; i < 40; ++i) {
    const int v = SPCHI_Rand(2, 4);
    SPCHI_Rand(2, 5);  // another key does not count
    EXPECT_NE(v, last);
    last = v;
  }
  // Range 100 looks back at ten: no value comes back within eleven draws.
  std::vector<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int v = SPCHI_Rand(100, 9);
    const int from = std::max(0, int(seen.size()) - 10);
    EXPECT_EQ(std::find(seen.begin() + from, seen.end(), v), seen.end());
    seen.push_back(v);
  }
}

TEST_F(Speech, DemoEventGivesItsSampleRequests) {
  // Queueing draws the chance; the weights 1 and 4 give two ordering draws
  // (r = 3 of 5: the sentence with the name first, then the greeting); its
  // chance draw passes; the greeting has one fitting sample (male, value 1 in
  // byte 0; personality 2 in byte 1: sample 2, units of 1 KB at 4 x 2) and the
  // name is draw 0 of 3 in game 0's slice {0, 1, 2} (sample 0 at 40 units).
  struct Case {
    unsigned game;
    int nameOffset;
  } cases[] = {{0, 40 * 1024}, {1, 50 * 1024}};  // game 1: slice {3, 4, 5}, draw 2
  for (const Case& c : cases) {
    Start(c.game);
    ASSERT_EQ(AddDb(DemoDb()), 1);
    for (const BankDesc& b : DemoBanks()) ASSERT_GE(AddBank(b), 0);
    gRequests.clear();
    ASSERT_EQ(SPCH_AddEventV(int(EventWord(0x200D)), 2, 4, 2), 1);
    EXPECT_EQ(SPCH_Play(0), 2);
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[0].bankHandle, 0);
    EXPECT_EQ(gRequests[0].byteOffset, 8 * 1024);
    EXPECT_EQ(gRequests[0].byteSize, 4 * 1024);
    EXPECT_EQ(gRequests[0].eventSpec, EventWord(0x200D));
    EXPECT_EQ(gRequests[0].firstRequest, 0);
    EXPECT_EQ(gRequests[1].bankHandle, 1);
    EXPECT_EQ(gRequests[1].byteOffset, c.nameOffset);
    EXPECT_EQ(gRequests[1].byteSize, 2 * 1024);
    EXPECT_EQ(SPCH_Play(0), 0);  // nothing left queued
    SPCH_Deinit();
    images_.clear();
  }
}

TEST_F(Speech, RecentRingPrefersTheOldestWhenAllWereRecent) {
  // Four samples, a ring of 4: each choice avoids the samples in the ring, so
  // the first four plays are all different and from then on the only choice is
  // the one played longest ago.
  Start(11);
  ASSERT_EQ(AddDb(OnePhrase()), 1);
  ASSERT_GE(AddBank(Plain(5, 4, 4)), 0);
  std::vector<int> played;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(SPCH_AddEventV(int(EventWord(1)), 0), 1);
    ASSERT_EQ(SPCH_Play(0), 1);
    played.push_back(SampleOf(gRequests.back()));
  }
  std::vector<int> first(played.begin(), played.begin() + 4);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3}));
  for (size_t i = 4; i < played.size(); ++i) EXPECT_EQ(played[i], played[i - 4]) << i;
}

TEST_F(Speech, RecentRingWithARecentOnlyFit) {
  // A ring of 2 over two samples: three plays, where the third finds both in
  // the ring and takes the one played two choices ago.
  Start(5);
  ASSERT_EQ(AddDb(OnePhrase()), 1);
  ASSERT_GE(AddBank(Plain(5, 2, 2)), 0);
  for (int i = 0; i < 3; ++i) {
    SPCH_AddEventV(int(EventWord(1)), 0);
    SPCH_Play(0);
  }
  ASSERT_EQ(gRequests.size(), 3u);
  EXPECT_NE(SampleOf(gRequests[0]), SampleOf(gRequests[1]));
  EXPECT_EQ(SampleOf(gRequests[2]), SampleOf(gRequests[0]));
}

TEST_F(Speech, CycleSlicesPerGameNumber) {
  // Seven samples in three slices: 7 / 3 = 2 and 7 mod 3 = 1, so slice 0 is
  // 0..2, slice 1 starts at 1 + 1 x 2 = 3 and slice 2 at 1 + 2 x 2 = 5. Each
  // sample of the slice plays once, then the phrase finds nothing.
  struct Case {
    unsigned game;
    std::vector<int> slice;
  } cases[] = {{0, {0, 1, 2}}, {1, {3, 4}}, {2, {5, 6}}, {5, {5, 6}}};
  for (const Case& c : cases) {
    Start(c.game);
    ASSERT_EQ(AddDb(OnePhrase()), 1);
    BankDesc b = Plain(5, 7);
    b.cycled = true;
    b.cycleCount = 3;
    ASSERT_GE(AddBank(b), 0);
    gRequests.clear();
    for (size_t i = 0; i < c.slice.size() + 2; ++i) {
      SPCH_AddEventV(int(EventWord(1)), 0);
      SPCH_Play(0);
    }
    std::vector<int> got;
    for (const auto& r : gRequests) got.push_back(SampleOf(r));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.slice) << "game " << c.game;
    SPCH_Deinit();
    images_.clear();
  }
}

TEST_F(Speech, PlayInARowLimit) {
  // Limit 2: the event plays twice in a row, the third is refused and dropped;
  // after another event it may play again.
  Start(1);
  DbDesc d = OnePhrase(1, 2);
  d.events.push_back(OnePhrase(2).events[0]);
  ASSERT_EQ(AddDb(d), 1);
  ASSERT_GE(AddBank(Plain(5, 3)), 0);
  const struct {
    uint16_t id;
    int phrases;
  } steps[] = {{1, 1}, {1, 1}, {1, 0}, {2, 1}, {1, 1}, {1, 1}, {1, 0}};
  for (const auto& s : steps) {
    ASSERT_EQ(SPCH_AddEventV(int(EventWord(s.id)), 0), 1);
    EXPECT_EQ(SPCH_Play(0), s.phrases) << "event " << s.id;
    EXPECT_EQ(SPCH_QueuedCount(0), 0);
  }
}

TEST_F(Speech, SentenceWeightsAndChances) {
  // Weight codes 0x01 and 0x21 (1 and 4): the first-tried sentence follows
  // 1 : 4; a weight code of 0 comes after both, a chance of 0 never plays.
  Start(77);
  DbDesc d;
  EventDesc e;
  e.id = 1;
  for (uint16_t bank : {10, 11, 12, 13}) {
    SentenceDesc s;
    s.phrases = {PhraseDesc{bank, 0, 0, {}}};
    e.sentences.push_back(s);
  }
  e.sentences[0].weight = 0x01;
  e.sentences[1].weight = 0x21;
  e.sentences[2].weight = 0x00;
  e.sentences[3].weight = 0x1F;
  e.sentences[3].chance = 0;
  d.events = {e};
  ASSERT_EQ(AddDb(d), 1);
  std::vector<int> handle;
  for (uint16_t bank : {10, 11, 12, 13}) handle.push_back(AddBank(Plain(bank, 1)));
  std::map<int, int> count;
  for (int i = 0; i < 2000; ++i) {
    SPCH_AddEventV(int(EventWord(1)), 0);
    SPCH_Play(0);
  }
  for (const auto& r : gRequests) ++count[r.bankHandle];
  EXPECT_EQ(count[handle[2]] + count[handle[3]], 0);
  EXPECT_NEAR(double(count[handle[1]]) / count[handle[0]], 4.0, 0.6);
}

TEST_F(Speech, MatchSlotsTieTwoPhrases) {
  // The first phrase posts its sample's value into slot 0; the second must
  // carry the same value. Bank 1 values {3, 4}; bank 2 values {4, 5, 3}, so
  // sample 0 of bank 1 pairs with sample 2 of bank 2 and sample 1 with sample 0.
  Start(9);
  DbDesc d;
  EventDesc e;
  e.id = 1;
  SentenceDesc s;
  s.matchSlots = 1;
  s.phrases = {PhraseDesc{1, 0, 0, {{0xFFFFFFFFu, 0xFE, 0x80}}}, PhraseDesc{2, 0, 0, {{0xFFFFFFFFu, 0xFF, 0x80}}}};
  e.sentences = {s};
  d.events = {e};
  ASSERT_EQ(AddDb(d), 1);
  BankDesc a = Plain(1, 2), b = Plain(2, 3);
  a.params = b.params = 1;
  a.samples[0].params = {3};
  a.samples[1].params = {4};
  b.samples[0].params = {4};
  b.samples[1].params = {5};
  b.samples[2].params = {3};
  AddBank(a);
  AddBank(b);
  for (int i = 0; i < 20; ++i) {
    SPCH_AddEventV(int(EventWord(1)), 0);
    ASSERT_EQ(SPCH_Play(0), 2);
  }
  for (size_t i = 0; i < gRequests.size(); i += 2)
    EXPECT_EQ(SampleOf(gRequests[i + 1]), SampleOf(gRequests[i]) == 0 ? 2 : 0);
}

TEST_F(Speech, QueueRowsAndPriorities) {
  // Sixteen rows full and none expired: a new event takes the first row of its
  // channel whose priority is not higher, else it is not queued.
  Start(2);
  DbDesc d;
  for (uint16_t id : {1, 2, 3}) {
    EventDesc e = OnePhrase(id).events[0];
    e.priority = uint16_t(id * 10);
    d.events.push_back(e);
  }
  ASSERT_EQ(AddDb(d), 1);
  ASSERT_GE(AddBank(Plain(5, 1)), 0);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(SPCH_AddEventV(int(EventWord(2)), 0), 1);
  EXPECT_EQ(SPCH_AddEventV(int(EventWord(1)), 0), 0);  // priority 10 below every row
  EXPECT_EQ(SPCH_AddEventV(int(EventWord(3)), 0), 1);  // replaces a row of priority 20
  EXPECT_EQ(SPCH_QueuedCount(0), 16);
  // The highest priority plays and clears the older rows of the channel.
  EXPECT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(SPCH_QueuedCount(0), 0);
}

TEST_F(Speech, AFullQueueTakesAnExpiredRowFirst) {
  // Sixteen rows of a priority-20 event with time-out 5 on channel 1; 6 ticks
  // later a priority-10 event for channel 0 finds no free row and no row of its
  // channel, but an expired one.
  Start(2);
  DbDesc high = OnePhrase(2), low = OnePhrase(1);
  high.keyA = 1;
  high.events[0].priority = 20;
  high.events[0].timeout = 5;
  low.events[0].priority = 10;
  ASSERT_EQ(AddDb(high, 1), 1);
  ASSERT_EQ(AddDb(low, 0), 1);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(SPCH_AddEventV(int(SPCH_MakeEventSpec(1, 1, 2)), 0), 1);
  EXPECT_EQ(SPCH_AddEventV(int(EventWord(1)), 0), 0);  // nothing expired yet
  gTick = 6;
  EXPECT_EQ(SPCH_AddEventV(int(EventWord(1)), 0), 1);
  EXPECT_EQ(SPCH_QueuedCount(0), 1);
  EXPECT_EQ(SPCH_QueuedCount(1), 15);
}

TEST_F(Speech, ChanceAndTimeouts) {
  Start(4);
  DbDesc d = OnePhrase(1);
  d.events[0].chance = -1;  // the draw is never at most -1
  EventDesc late = OnePhrase(2).events[0];
  late.timeout = 5;
  d.events.push_back(late);
  ASSERT_EQ(AddDb(d), 1);
  ASSERT_GE(AddBank(Plain(5, 1)), 0);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(SPCH_AddEventV(int(EventWord(1)), 0), 0);
  ASSERT_EQ(SPCH_AddEventV(int(EventWord(2)), 0), 1);
  gTick = 5;  // 5 ticks later: not smaller than 5 - 0, still waiting
  EXPECT_EQ(SPCH_Choose(0), 1);
  EXPECT_EQ(SPCH_Play(0), 1);
  ASSERT_EQ(SPCH_AddEventV(int(EventWord(2)), 0), 1);
  gTick = 11;  // 6 ticks after it was queued at 5
  EXPECT_EQ(SPCH_Play(0), 0);
  EXPECT_EQ(SPCH_QueuedCount(0), 0);
}

TEST_F(Speech, BanksAndDatabasesRefused) {
  Start(0, 10);
  // Ten banks fit the table; the eleventh and a duplicate pair are refused.
  for (uint16_t id = 0; id < 10; ++id) EXPECT_EQ(AddBank(Plain(id, 1)), id);
  EXPECT_EQ(AddBank(Plain(20, 1)), -1);
  SPCH_FreeBank(3);
  EXPECT_EQ(AddBank(Plain(4, 1)), -1);  // (4, 0) is still there
  EXPECT_EQ(AddBank(Plain(3, 1)), 10);
  // Version 20 and a second database with the same keys are not registered.
  std::vector<char> db = Bytes(WriteEventDb(DemoDb()));
  db[1] = 20;
  EXPECT_EQ(SPCH_AddEventDB(db.data(), db.size(), 0), 0);
  EXPECT_EQ(AddDb(DemoDb()), 1);
  EXPECT_EQ(AddDb(DemoDb()), 0);
  EXPECT_EQ(AddDb(OnePhrase(), 8), 0);  // channel 8 does not exist
}

TEST_F(Speech, EveryTruncationIsRefused) {
  // The last record of each image ends at its end, so any shorter image cuts
  // something the checks must find.
  Start(0);
  const std::vector<uint8_t> db = WriteEventDb(DemoDb());
  for (size_t n = 0; n < db.size(); ++n) {
    std::vector<char> cut(db.begin(), db.begin() + long(n));
    EXPECT_EQ(SPCH_AddEventDB(cut.data(), cut.size(), 0), 0) << n;
  }
  for (const BankDesc& b : DemoBanks()) {
    const std::vector<uint8_t> h = WriteBank(b);
    for (size_t n = 0; n < h.size(); ++n) {
      std::vector<char> cut(h.begin(), h.begin() + long(n));
      EXPECT_EQ(SPCH_AddBank(cut.data(), cut.size()), -1) << n;
    }
  }
}

TEST_F(Speech, SubTicksNumberEventsOfOneTick) {
  // Two events added in one tick play the later first (same priority).
  Start(6);
  DbDesc d = OnePhrase(1);
  EventDesc keep = OnePhrase(2).events[0];
  keep.flags = 0x04;  // survives the clearing of older rows
  d.events.push_back(keep);
  d.events[0].sentences[0].phrases[0].bank = 6;
  ASSERT_EQ(AddDb(d), 1);
  const int b5 = AddBank(Plain(5, 1)), b6 = AddBank(Plain(6, 1));
  SPCH_AddEventV(int(EventWord(2)), 0);
  SPCH_AddEventV(int(EventWord(1)), 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(SPCH_Play(0), 1);
  ASSERT_EQ(gRequests.size(), 2u);
  EXPECT_EQ(gRequests[0].bankHandle, b6);
  EXPECT_EQ(gRequests[1].bankHandle, b5);
}

TEST_F(Speech, FollowListsAndEventsPlayedAtOnce) {
  // After event 1 (follow list {3}) the channel prefers event 3 over the
  // higher-priority event 2; event 4 plays as it is added, its first request
  // flagged.
  Start(8);
  DbDesc d;
  for (uint16_t id : {1, 2, 3, 4}) d.events.push_back(OnePhrase(id).events[0]);
  d.events[0].flags = 0x10;
  d.events[0].follow = {3};
  d.events[1].priority = 50;
  d.events[3].flags = 0x20;
  for (int e = 0; e < 4; ++e) d.events[size_t(e)].sentences[0].phrases[0].bank = uint16_t(10 + e);
  ASSERT_EQ(AddDb(d), 1);
  for (uint16_t bank : {10, 11, 12, 13}) ASSERT_EQ(AddBank(Plain(bank, 1)), bank - 10);
  SPCH_AddEventV(int(EventWord(1)), 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  SPCH_AddEventV(int(EventWord(2)), 0);
  SPCH_AddEventV(int(EventWord(3)), 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  ASSERT_EQ(gRequests.size(), 2u);
  EXPECT_EQ(gRequests[1].bankHandle, 2);  // event 3
  gRequests.clear();
  ASSERT_EQ(SPCH_AddEventV(int(EventWord(4)), 0), 1);
  ASSERT_EQ(gRequests.size(), 1u);
  EXPECT_EQ(gRequests[0].bankHandle, 3);
  EXPECT_EQ(gRequests[0].firstRequest, 1);
  EXPECT_EQ(SPCH_QueuedCount(0), 0);  // event 2 was cleared with the older rows of event 3's choice
}

TEST_F(Speech, ContextMasksAndSlots) {
  // Context kinds: bit 0 kind 1 (set while word 1 is not 0), bit 1 kind 2 (set
  // while word 2 is not -1). Sentences need masks 0, 1 and 3 exactly; the last
  // one's context word 0x4 also needs bit 2 in word 3, the word slot 0 names.
  Start(12);
  DbDesc d;
  EventDesc e;
  e.id = 1;
  e.params = 3;
  e.flags = 0x08;
  e.contextKinds = 0x1 | 0x2 << 2;
  e.contextSlots = {3};
  const uint16_t masks[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SentenceDesc s;
    s.contextMask = masks[i];
    if (i == 2) s.contextWords = {0x4};
    s.phrases = {PhraseDesc{uint16_t(20 + i), 0, 0, {}}};
    e.sentences.push_back(s);
  }
  d.events = {e};
  ASSERT_EQ(AddDb(d), 1);
  for (uint16_t bank : {20, 21, 22}) ASSERT_EQ(AddBank(Plain(bank, 1)), bank - 20);
  const struct {
    int w1, w2, w3;
    int handle;  // -1 nothing plays
  } cases[] = {{0, -1, 0, 0}, {5, -1, 0, 1}, {5, 3, 4, 2}, {5, 3, 8, -1}, {0, 3, 4, -1}};
  for (const auto& c : cases) {
    gRequests.clear();
    ASSERT_EQ(SPCH_AddEventV(int(EventWord(1)), 3, c.w1, c.w2, c.w3), 1);
    EXPECT_EQ(SPCH_Play(0), c.handle < 0 ? 0 : 1) << c.w1 << " " << c.w2 << " " << c.w3;
    if (c.handle >= 0) {
      ASSERT_EQ(gRequests.size(), 1u);
      EXPECT_EQ(gRequests[0].bankHandle, c.handle);
    }
  }
}

}  // namespace

namespace {

TEST(SpchEventWord, PacksIdKeyAAndKeyB) {
  struct Case {
    int keyB, keyA, id;
    uint32_t packed;
    const char* why;
  };
  const Case cases[] = {
      {1, 0, 0x200D, 0x200D0001u, "the speech manager's event 4"},
      {1, 0, 0x2004, 0x20040001u, "its event 0"},
      {0x12, 0x34, 0xABCD, 0xABCD3412u, "id high, key A, then key B lowest"},
      {0x1FF, 0x1FE, 0x12345, 0x2345FEFFu, "each field keeps its own bits"},
      {0, 0, 0xFFFF, 0xFFFF0000u, "the id that means none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Snd::SPCH_MakeEventSpec(c.keyB, c.keyA, c.id), c.packed) << c.why;
}

}  // namespace
