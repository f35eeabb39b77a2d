/*
 * Checks that the sound-class wrappers bind to a subscribed description and limit their
 * constructor arguments. The fixture starts the Tivs system on a malloc heap; each test then calls
 * Subscribe, which writes a description from the Brisko_Krent tables, loads it into a block and
 * subscribes it. Only after that can CacheHandlesBrisko_Krent bind the program-wide handles that
 * the wrapper constructors use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio/engine/krentclasses.h"
#include "tools/soundclass/soundclass.h"

namespace {

struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  // The counts are constant because gHeap is a global: releasing it never frees it.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};
Heap gHeap;

// The description with every class and global but `leaveOut`.
struct Description : ::testing::Test {
  void Subscribe(const char* leaveOut = "") {
    soundclass::Description d;
    d.systemKey = Tivs::kBriskoKrentSystemKey;
    for (int i = 0; i < Tivs::kBriskoKrentClassCount; ++i)
      if (std::string(Tivs::kBriskoKrentClasses[i].name) != leaveOut)
        d.classes.push_back({Tivs::kBriskoKrentClasses[i].name, Tivs::kBriskoKrentClassKeys[i]});
    for (int i = 0; i < Tivs::kBriskoKrentGlobalCount; ++i)
      d.globals.push_back({Tivs::kBriskoKrentGlobalNames[i], Tivs::kBriskoKrentGlobalKeys[i], 0});
    bytes = soundclass::Write(d);
    ASSERT_TRUE(block.Load(bytes.data(), bytes.size()));
    Tivs::System::Subscribe(&block);
  }
  void SetUp() override {
    ASSERT_EQ(Tivs::System::SetAllocator(&gHeap), 0);
    ASSERT_EQ(Tivs::System::Init(), 0);
    // The handles are program-wide; each test's description is a fresh block.
    for (Tivs::ClassHandle* h : Tivs::kBriskoKrentClassHandles) *h = Tivs::ClassHandle{};
  }
  // Undoes the setup in reverse, while block is still alive as a member.
  void TearDown() override {
    Tivs::System::Unsubscribe(&block);
    Tivs::System::Restore();
  }
  // Declared before block, so destroyed after it: the written image stays in memory as long as
  // block exists.
  std::vector<uint8_t> bytes;
  Tivs::Block block;
};

// Members the constructor receives, echoed by a constructor client.
std::vector<int32_t> gReceived;
// The client's user data carries the number of words to copy, here 2, since the callback is given
// no size.
void Received(Tivs::Class*, Tivs::Parameter* p, void* user) {
  const auto* words = reinterpret_cast<const int32_t*>(p);
  gReceived.assign(words, words + reinterpret_cast<intptr_t>(user));
}

TEST_F(Description, EveryHandleBindsAndConstructorsClamp) {
  Subscribe();
  EXPECT_EQ(Tivs::kBriskoKrentClassCount, 74);
  EXPECT_EQ(Tivs::CacheHandlesBrisko_Krent(), 0);
  EXPECT_EQ(Tivs::UI_SfxId.itemKey, 0x04a5);
  EXPECT_EQ(Tivs::global_SFX_MasterId.itemKey, 0x075f);
  // Valid() gives 0 for a bound handle, so it can't be read as a boolean.
  EXPECT_EQ(Tivs::gMGSFX_RCCars_Engine_1Handle.Valid(), 0);

  Tivs::ClassConstructorClient client;
  client.callback = Received;
  client.userData = reinterpret_cast<void*>(intptr_t(2));
  ASSERT_EQ(Tivs::Class::SubscribeConstructorFast(&Tivs::gMGSFX_Dodgeball_ActionsHandle, &client), 0);
  {
    // 30 is limited to 23 and 70000 to 65535; below, -5 becomes 0 while 100 is in range and passes
    // unchanged.
    Tivs::MGSFX_Dodgeball_Actions a(30, 70000);
    EXPECT_EQ(gReceived, (std::vector<int32_t>{23, 65535}));
    Tivs::MGSFX_Dodgeball_Actions b(-5, 100);
    EXPECT_EQ(gReceived, (std::vector<int32_t>{0, 100}));
    EXPECT_NE(b.instance, nullptr);
    b.SetAzimuth(-1);  // stored only
    // The setter limits -1 to 0 too, but the constructor client isn't called again, so gReceived
    // keeps 100.
    EXPECT_EQ(b.members[1], 0);
    EXPECT_EQ(gReceived[1], 100);
  }
  Tivs::Class::UnsubscribeConstructorFast(&Tivs::gMGSFX_Dodgeball_ActionsHandle, &client);
  // Always-zero members take no argument: speed is the second argument of an engine.
  Tivs::MGSFX_RCCars_Engine_2 engine(100, 5000, 50, 80);
  EXPECT_EQ(engine.members[0], 100);
  EXPECT_EQ(engine.members[1], 1000);
  EXPECT_EQ(engine.members[2], 50);
  // Four arguments fill five members: 80 skips this one and lands in members[4].
  EXPECT_EQ(engine.members[3], 0);
  EXPECT_EQ(engine.members[4], 80);
}

// One missing class makes the caching call return nonzero, yet the other classes still bind, as
// UI_Sfx shows.
TEST_F(Description, AMissingClassLeavesItsHandleUnboundAndCreatesNothing) {
  Subscribe("Pause");
  EXPECT_NE(Tivs::CacheHandlesBrisko_Krent(), 0);
  Tivs::Pause pause;
  EXPECT_EQ(pause.instance, nullptr);  // and its destructor releases nothing
  Tivs::UI_Sfx sfx(3);
  EXPECT_NE(sfx.instance, nullptr);
}

}  // namespace
