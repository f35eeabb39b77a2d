/*
 * Checks the stream channel pool and the bank's player module against fake stream calls that write
 * what they are asked into one shared log, so nothing is really streamed. The fixture installs the
 * fakes first, then sets up two channels over one memory block, and puts the engine's own calls
 * back at the end. The tests take channels directly, call the player on a hand-built word list, or
 * run a parsed bank through timer updates. A starting player takes a channel, but its sound is
 * queued when the stream service task runs, so the order of updates and service calls decides what
 * the log holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentstream.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/tivs.h"
#include "tools/krentbank/krentbank.h"
#include "tools/soundclass/soundclass.h"

namespace {

// Stand-in stream calls that record what the pool asks of them.
struct Log {
  std::vector<std::string> calls;
  int freeRequests = 0;
  bool busy = true;
  int updatesDuringQueue = 0;
};
Log gLog;

Snd::KrentStreamOps FakeOps() {
  Snd::KrentStreamOps ops;
  static int next = 0;
  // The counter is static so that the lambda needs no capture; it restarts here so that each
  // test's streams are numbered from 0, which the expected "queue 0 ..." relies on.
  next = 0;
  ops.create = [](void*, int) { return next++; };
  ops.purge = [](int s) { gLog.calls.push_back("purge " + std::to_string(s)); };
  ops.queuefile = [](int s, const char* f, int offset, int hold) {
    // Timer updates are fired from inside the queue call, so they arrive while the service task is
    // still at work.
    for (int i = 0; i < gLog.updatesDuringQueue; ++i) Snd::SNDKRENTI_timerupdate(nullptr);
    gLog.calls.push_back("queue " + std::to_string(s) + " " + (f ? f : "-") + " " + std::to_string(offset) +
                         " " + std::to_string(hold));
    return 77;
  };
  // Each call uses up one: a count of 1 answers true once and false after that. It keeps falling
  // below zero, so a test sets it afresh before the service call it matters to.
  ops.freerequest = [](int) { return gLog.freeRequests-- > 0; };
  ops.busy = [](int) { return gLog.busy; };
  ops.input = [](int s, int option, int32_t v) {
    gLog.calls.push_back("input " + std::to_string(s) + " " + std::to_string(option) + " " + std::to_string(v));
  };
  ops.overhead = 100;
  return ops;
}

struct Streams : ::testing::Test {
  void SetUp() override {
    gLog = {};
    Snd::SNDKRENT_setstreamops(FakeOps());
    share = Snd::SNDKRENT_streaminit(memory.data(), int(memory.size()), 2);
  }
  void TearDown() override {
    // The channels were made by the fakes, so they are given back before the engine's own calls
    // are installed again.
    Snd::SNDKRENT_streamrestore();
    Snd::SNDKRENT_setstreamops(Snd::SNDKRENT_streamchannelops());
  }
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x32000);
  int share = 0;
};

TEST_F(Streams, MemoryIsSharedAndChannelsAreStolenByPriorityThenAge) {
  const int records = 2 * int(sizeof(Snd::SNDKRENTSTREAMCHANNEL));
  // Each channel gets half of what the two records leave, rounded down to a multiple of 4, less
  // the 100 bytes the fakes give as overhead.
  EXPECT_EQ(share, (((0x32000 - records) / 2) & ~3) - 100);
  // The clock is set by hand so that a is older than b; with equal priorities, only the age can
  // decide which one is stolen.
  Snd::sndvoices().ticks = 10;
  const int a = Snd::SNDKRENTI_streamgethandle(5);
  Snd::sndvoices().ticks = 20;
  const int b = Snd::SNDKRENTI_streamgethandle(5);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a & 0x7f, b & 0x7f);
  EXPECT_EQ(Snd::SNDKRENTI_streamgethandle(5), Snd::kErrNoVoice);  // equal priority is not stolen
  gLog.calls.clear();
  const int c = Snd::SNDKRENTI_streamgethandle(6);
  ASSERT_GE(c, 0);
  EXPECT_EQ(c & 0x7f, a & 0x7f);  // the older of the two
  // The low 7 bits name the channel and each new owner adds 128, so 1 would become 129, still
  // channel 1. This is how the old owner's handle stops resolving.
  EXPECT_EQ(c, a + 128);
  EXPECT_EQ(Snd::SNDKRENTI_streamgetchannelptr(a), nullptr);
  EXPECT_NE(Snd::SNDKRENTI_streamgetchannelptr(c), nullptr);
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"purge " + std::to_string(a & 0x7f)}));
  // Now the priority-5 channel is the only one below 6.
  const int d = Snd::SNDKRENTI_streamgethandle(6);
  EXPECT_EQ(d & 0x7f, b & 0x7f);
  EXPECT_EQ(Snd::SNDKRENTI_streamgethandle(6), Snd::kErrNoVoice);
}

// A kind-2 entry (start then loop) at priority 3, its sound at 1000, loop at 5000;
// one option input: volume 16384.
std::vector<int32_t> LoopPlayer() {
  // The second word packs the kind in its low byte and the priority above it: 2 | 3 << 8 is 770.
  // The player writes its handle, position and remaining time back into this same list.
  return {1, 2 | 3 << 8, 1000, 5000, 0, 0, 0, 1, 1, -1, 0, 0, 1, 2, 0, 16384, 0, 0};
}
// The entry count and one three-word entry come before the player's fixed words.
constexpr int kFixed = 4;
// The 3 skips the single option input (2, 0, 16384); a player with more inputs would have its
// position further on.
constexpr int kPosition = kFixed + KrentDef::kPlayerFixedWords + 3;

TEST_F(Streams, APlayerQueuesItsSoundThenRepeatsTheLoop) {
  std::vector<int32_t> w = LoopPlayer();
  KrentDef::ModuleState s{w.data(), int(w.size())};
  EXPECT_EQ(Snd::sndkrentfuncs[KrentDef::kPlayer](&s), 1);
  const int handle = w[kFixed + KrentDef::kPlayerHandle];
  ASSERT_GE(handle, 0);
  const int stream = Snd::SNDKRENTI_streamgetchannelptr(handle)->stream;
  const std::string st = std::to_string(stream);
  EXPECT_EQ(w[kPosition + 1], 0x7fffffff);  // remaining, before anything is queued
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"purge " + st, "input " + st + " 2 16384"}));
  gLog.calls.clear();
  // With no request free, the first sound is still queued but the loop is not.
  gLog.freeRequests = 0;
  Snd::SNDKRENTI_streamsystemtask();
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"queue " + st + " - 1000 1000"}));
  gLog.calls.clear();
  // One free request lets in exactly one pass of the loop.
  gLog.freeRequests = 1;
  Snd::SNDKRENTI_streamsystemtask();
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"queue " + st + " - 5000 0"}));
  // Stopped and started again in one update: the same channel under a new handle.
  w[kFixed + KrentDef::kPlayerStateInput] = 0;
  Snd::sndkrentfuncs[KrentDef::kPlayer](&s);
  w[kFixed + KrentDef::kPlayerStateInput] = 1;
  Snd::sndkrentfuncs[KrentDef::kPlayer](&s);
  const int again = w[kFixed + KrentDef::kPlayerHandle];
  EXPECT_EQ(again & 0x7f, handle & 0x7f);
  EXPECT_NE(again, handle);
  EXPECT_EQ(Snd::SNDKRENTI_streamgetchannelptr(handle), nullptr);
  // The stream finishing stops the player.
  Snd::SNDKRENTI_streamsystemtask();
  gLog.busy = false;
  EXPECT_EQ(Snd::sndkrentfuncs[KrentDef::kPlayer](&s), 0);
  EXPECT_EQ(w[kFixed + KrentDef::kPlayerHandle], 0);
  // Priority 1 is below the player's 3, so neither call could steal a channel the player still
  // held.
  EXPECT_GE(Snd::SNDKRENTI_streamgethandle(1), 0);  // both channels are free again
  EXPECT_GE(Snd::SNDKRENTI_streamgethandle(1), 0);
}

// Plain malloc and free; the fixed reference counts mean that releasing the global never destroys
// it.
struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};
Heap gHeap;

TEST_F(Streams, UpdatesArrivingDuringTheServiceRunAfterwards) {
  std::vector<uint8_t> heap(0x20000);
  ASSERT_TRUE(Snd::SNDMEMI_init(heap.data(), int(heap.size())));
  ASSERT_EQ(Tivs::System::SetAllocator(&gHeap), 0);
  ASSERT_EQ(Tivs::System::Init(), 0);
  soundclass::Description d;
  d.systemKey = 5;
  d.classes = {{"Tick", 1}};
  d.globals = {{"Count", 2, 0}};
  const std::vector<uint8_t> block = soundclass::Write(d);
  Tivs::Block registry;
  ASSERT_TRUE(registry.Load(block.data(), block.size()));
  Tivs::System::Subscribe(&registry);
  krentbank::Bank b;
  std::string error;
  // The counter steps once per update and is copied to Count, so Count tells how many updates have
  // run.
  ASSERT_TRUE(krentbank::Parse("import global Count 5 2\nclass Tick 5 1\n"
                               "module n counter 0 1000 0 1 1 -1\n"
                               "module out setglobal @Count 0 1000 -1 0\ninput out.4 n\n"
                               "module p player 1 1 0 0  0 0 0 0 0 -1 0 0 1\n",
                               &b, &error))
      << error;
  std::vector<uint8_t> file = krentbank::Write(b);
  const int bank = Snd::SNDKRENT_addmodulebank(file.data(), int(file.size()), "music.ast", 64, nullptr);
  ASSERT_GT(bank, 0);
  Tivs::ClassHandle h;
  const Tivs::InterfaceId id{"Tick", 5, 1};
  ASSERT_EQ(h.Set(&id), 0);
  Tivs::Class* tick = nullptr;
  ASSERT_EQ(Tivs::Class::CreateInstance(&h, nullptr, &tick), 0);
  Tivs::GlobalVariableHandle count;
  const Tivs::InterfaceId cid{"Count", 5, 2};
  ASSERT_EQ(count.Set(&cid), 0);
  Snd::SNDKRENTI_timerupdate(nullptr);  // the player takes a channel; count 1
  EXPECT_EQ(count.entry->value, 1u);
  gLog.calls.clear();
  gLog.updatesDuringQueue = 3;  // the audio thread ticks three times meanwhile
  Snd::SNDKRENTI_streamsystemtask();
  // One update before the service and three during it make 4: none was lost or run twice.
  EXPECT_EQ(count.entry->value, 4u);
  // The bank's name and value give the file and base offset.
  EXPECT_EQ(gLog.calls.front(), "queue 0 music.ast 64 0");
  Snd::SNDKRENT_removemodulebank(bank);
  tick->Release();
  Tivs::System::Unsubscribe(&registry);
  Tivs::System::Restore();
  Snd::SNDMEMI_restore();
}

}  // namespace
