/*
 * Checks the registry that connects a game to sound modules through named functions, classes and
 * global variables. An image built from a description is loaded into a Block, the Block is
 * subscribed to the system, and handles then look up its entries by name, system key and item key.
 * Clients hang on the entries or on class instances and are called back with a parameter. Handles
 * carry a serial number, so one whose block has left the registry is found to be stale. Counting
 * allocators show that memory taken on the way is given back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "audio/engine/tivs.h"
#include "tools/soundclass/soundclass.h"

namespace {

// Counts what is outstanding, so a test sees every block come back.
class CountingAllocator : public Vorn::Allocator::IAllocator {
 public:
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override {
    void* p = std::malloc(size);
    live[p] = size;
    return p;
  }
  void Free(void* block, unsigned long) override {
    live.erase(block);
    std::free(block);
  }
  // The fixture owns this object, so references are not counted and Release never deletes it.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  std::map<void*, unsigned long> live;
};

class CountingCore : public Vorn::Allocator::ICoreAllocator {
 public:
  void* Alloc(unsigned long size, const char*, unsigned int) override {
    ++outstanding;
    return std::malloc(size);
  }
  void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int,
              unsigned int) override {
    // Forwards to the shorter overload, so a block is counted once whichever one is called.
    return Alloc(size, name, flags);
  }
  void Free(void* block, unsigned long) override {
    --outstanding;
    std::free(block);
  }
  int outstanding = 0;
};

// Keeps an image together with the Block loaded from it; bytes is declared first, so it is built
// before the Block and destroyed after it.
struct Loaded {
  explicit Loaded(const soundclass::Description& d) : bytes(soundclass::Write(d)) {
    ok = block.Load(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> bytes;
  Tivs::Block block;
  bool ok = false;
};

// The allocator must be set before Init. TearDown restores the system first and only then looks
// for blocks that were not given back.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Tivs::System::SetAllocator(&allocator), 0);
    ASSERT_EQ(Tivs::System::Init(), 0);
  }
  void TearDown() override {
    Tivs::System::Restore();
    EXPECT_TRUE(allocator.live.empty());
  }
  CountingAllocator allocator;
};

// The item keys and the starting value 100 used here are what the lookups and checks below rely
// on; only the system key differs between images.
soundclass::Description Music(uint16_t systemKey) {
  soundclass::Description d;
  d.systemKey = systemKey;
  d.functions = {{"Stop", 2}, {"Play", 3}};
  d.classes = {{"Emitter", 5}};
  d.globals = {{"Volume", 7, 100}};
  return d;
}

TEST_F(Registry, ResolvesByItemKeyAndNameOwnSystemFirstThenAnyBlockNewestFirst) {
  Loaded a(Music(1)), b(Music(2));
  ASSERT_TRUE(a.ok && b.ok);
  Tivs::System::Subscribe(&a.block);
  Tivs::System::Subscribe(&b.block);
  struct Case {
    // Name, system key, item key.
    Tivs::InterfaceId id;
    int result;
    Tivs::FunctionEntry* entry;
    const char* why;
  } cases[] = {
      {{"Play", 1, 3}, 0, &a.block.functions[1], "own system found in the first pass"},
      {{"Play", 2, 3}, 0, &b.block.functions[1], "own system, the newer block"},
      {{"Play", 9, 3}, 0, &b.block.functions[1], "other system: second pass, newest first"},
      {{"Play", 1, 2}, -5, nullptr, "item key of another name"},
      {{"Pla", 1, 3}, -5, nullptr, "a prefix is not the name"},
  };
  for (const Case& c : cases) {
    Tivs::FunctionHandle h;
    EXPECT_EQ(h.Set(&c.id), c.result) << c.why;
    EXPECT_EQ(h.entry, c.entry) << c.why;
    // The item key fills the top half and the entry's unique id the bottom half, so for Play the
    // serial is 0x30000 plus the id; a failed Set leaves -3.
    EXPECT_EQ(h.serial, c.entry ? int32_t(3 << 16 | c.entry->uniqueId) : -3) << c.why;
  }
  // The blocks are locals of the test, so they leave the registry before they are destroyed.
  Tivs::System::Unsubscribe(&b.block);
  Tivs::System::Unsubscribe(&a.block);
}

TEST_F(Registry, UnsubscribedHandlesGoStaleUntilSetAgain) {
  Loaded a(Music(1));
  Tivs::System::Subscribe(&a.block);
  const Tivs::InterfaceId id{"Emitter", 1, 5};
  Tivs::ClassHandle h;
  EXPECT_EQ(h.Valid(), -3);  // never set
  ASSERT_EQ(h.Set(&id), 0);
  EXPECT_EQ(h.Valid(), 0);
  Tivs::System::Unsubscribe(&a.block);
  EXPECT_EQ(a.block.classes[0].Serial(), -1);
  // The serial in the handle no longer matches the entry's, which became -1 when the block left;
  // after this check the handle points at no entry.
  EXPECT_EQ(h.Valid(), -3);
  EXPECT_EQ(h.entry, nullptr);
  EXPECT_EQ(h.Set(&id), -5);
  Tivs::System::Subscribe(&a.block);
  EXPECT_EQ(h.Set(&id), 0);
  EXPECT_EQ(h.Valid(), 0);
  Tivs::System::Unsubscribe(&a.block);
}

TEST_F(Registry, ItemKeysWithTheTopBitSetStayUsable) {
  soundclass::Description d;
  d.functions = {{"Fade", 0x9000}};
  Loaded a(d);
  Tivs::System::Subscribe(&a.block);
  Tivs::FunctionHandle h;
  // 0x9000 shifted into the top half makes a negative 32-bit number, so a negative serial alone
  // cannot mean an unset handle.
  const Tivs::InterfaceId id{"Fade", 0, 0x9000};
  ASSERT_EQ(h.Set(&id), 0);
  EXPECT_LT(h.serial, 0);  // 0x9000 in the top half
  EXPECT_EQ(h.Valid(), 0);
  // The answer is -4, no subscribers, and not -3, so the handle itself was accepted.
  EXPECT_EQ(Tivs::Function::CallFast(&h, nullptr), -4);
  Tivs::System::Unsubscribe(&a.block);
  EXPECT_EQ(h.Valid(), -3);
}

TEST_F(Registry, UniqueIdsRunOneTo32767AndWrap) {
  uint16_t id = Tivs::GenerateUniqueKeyId();
  // The counter may start anywhere because other tests use ids too; 40000 steps are more than a
  // full round of 32767, so the limit only stops a counter that never gets there.
  for (int i = 0; i < 40000 && id != 32767; ++i) {
    ASSERT_GE(id, 1);
    id = Tivs::GenerateUniqueKeyId();
  }
  ASSERT_EQ(id, 32767);
  // Zero is skipped when the counter wraps.
  EXPECT_EQ(Tivs::GenerateUniqueKeyId(), 1);
  EXPECT_EQ(Tivs::GenerateUniqueKeyId(), 2);
}

TEST_F(Registry, AllocatorCannotChangeOnceInited) {
  // SetUp has already called Init, and even the same allocator is then refused.
  EXPECT_EQ(Tivs::System::SetAllocator(&allocator), -7);
}

struct Calls {
  std::vector<int> order;
};
// The parameter is an opaque pointer handed on from the caller; these tests always pass the
// address of an int, so it is read back as one.
void Record(Tivs::Parameter* p, void* user) {
  static_cast<Calls*>(user)->order.push_back(*reinterpret_cast<int*>(p));
}

TEST_F(Registry, FunctionCallsReachEverySubscriberNewestFirst) {
  Loaded a(Music(1));
  Tivs::System::Subscribe(&a.block);
  Tivs::FunctionHandle h;
  const Tivs::InterfaceId id{"Play", 1, 3};
  ASSERT_EQ(h.Set(&id), 0);
  int value = 42;
  // With no client on the function the call reports -4.
  EXPECT_EQ(Tivs::Function::Call(&h, &value), -4);
  Calls first, second;
  Tivs::FunctionClient c1, c2;
  c1.callback = c2.callback = Record;
  c1.userData = &first;
  c2.userData = &second;
  ASSERT_EQ(Tivs::Function::Subscribe(&h, &c1), 0);
  ASSERT_EQ(Tivs::Function::Subscribe(&h, &c2), 0);
  EXPECT_EQ(Tivs::Function::Call(&h, &value), 0);
  EXPECT_EQ(first.order, std::vector<int>{42});
  EXPECT_EQ(second.order, std::vector<int>{42});
  Tivs::Function::UnsubscribeFast(&h, &c2);
  EXPECT_EQ(Tivs::Function::Call(&h, &value), 0);
  // The removed client still has its single call, while the remaining one has heard both.
  EXPECT_EQ(second.order.size(), 1u);
  EXPECT_EQ(first.order.size(), 2u);
  Tivs::System::Unsubscribe(&a.block);
}

TEST_F(Registry, GlobalVariableSubscribersHearTheCurrentValueThenOnlyChanges) {
  Loaded a(Music(1));
  Tivs::System::Subscribe(&a.block);
  Tivs::GlobalVariableHandle h;
  const Tivs::InterfaceId id{"Volume", 1, 7};
  ASSERT_EQ(h.Set(&id), 0);
  Calls heard;
  Tivs::GlobalVariableClient c;
  c.callback = Record;
  c.userData = &heard;
  // Subscribing calls the client at once with the present value, 100.
  ASSERT_EQ(Tivs::GlobalVariable::SubscribeFast(&h, &c), 0);
  const int same = 100, other = 7;
  EXPECT_EQ(Tivs::GlobalVariable::Set(&h, &same), 0);
  EXPECT_EQ(Tivs::GlobalVariable::Set(&h, &other), 0);
  EXPECT_EQ(Tivs::GlobalVariable::Set(&h, &other), 0);
  // The 100 comes from subscribing; setting 100 again is silent, 7 is heard once and the second 7
  // is silent.
  EXPECT_EQ(heard.order, (std::vector<int>{100, 7}));
  Tivs::GlobalVariable::UnsubscribeFast(&h, &c);
  Tivs::System::Unsubscribe(&a.block);
}

// Plays the part of a sound module: it holds the client nodes it hangs on an instance and records
// what reaches it.
struct Module {
  Tivs::FunctionClient memberData;
  Tivs::ClassDestructorClient destructor;
  std::vector<int> heard;
  int destroyed = 0;
};
void OnMemberData(Tivs::Parameter* p, void* user) {
  static_cast<Module*>(user)->heard.push_back(*reinterpret_cast<int*>(p));
}
void OnDestroy(Tivs::Class*, void* user) { ++static_cast<Module*>(user)->destroyed; }
// Runs inside CreateInstance. Each of the two subscriptions takes a reference, which keeps the
// instance alive after the game has released it.
void OnConstruct(Tivs::Class* instance, Tivs::Parameter*, void* user) {
  auto* m = static_cast<Module*>(user);
  m->memberData.callback = OnMemberData;
  m->memberData.userData = m;
  m->destructor.callback = OnDestroy;
  m->destructor.userData = m;
  instance->SubscribeMemberDataFast(&m->memberData);
  instance->SubscribeDestructorFast(&m->destructor);
}

TEST_F(Registry, InstanceLivesUntilGameAndEveryModuleHaveLetGo) {
  Loaded a(Music(1));
  Tivs::System::Subscribe(&a.block);
  Tivs::ClassHandle h;
  const Tivs::InterfaceId id{"Emitter", 1, 5};
  ASSERT_EQ(h.Set(&id), 0);
  Module module;
  Tivs::ClassConstructorClient ctor;
  ctor.callback = OnConstruct;
  ctor.userData = &module;
  ASSERT_EQ(Tivs::Class::SubscribeConstructorFast(&h, &ctor), 0);
  // Taken after the subscriptions, so the difference later on is the instance alone.
  const size_t before = allocator.live.size();
  Tivs::Class* instance = nullptr;
  int first = 5;
  ASSERT_EQ(Tivs::Class::CreateInstance(&h, &first, &instance), 0);
  ASSERT_NE(instance, nullptr);
  int refs = 0;
  instance->GetRefCount(&refs);
  EXPECT_EQ(refs, 3);  // the game, the member-data client and the destructor client
  EXPECT_EQ(module.heard, std::vector<int>{5});  // constructor's own subscription heard it
  int second = 6;
  instance->SetMemberData(&second);
  EXPECT_EQ(module.heard, (std::vector<int>{5, 6}));

  // Drops the count from 3 to 2 and tells the destructor client, but the memory stays because the
  // module still holds two references.
  instance->Release();
  EXPECT_EQ(module.destroyed, 1);
  instance->GetRefCount(&refs);
  EXPECT_EQ(refs, 2);
  instance->UnsubscribeDestructorFast(&module.destructor);
  EXPECT_EQ(allocator.live.size(), before + 1);
  // This takes the count from 1 to 0 and frees the instance, so the pointer must not be used after
  // it.
  instance->UnsubscribeMemberDataFast(&module.memberData);
  EXPECT_EQ(allocator.live.size(), before);  // freed with the last reference
  Tivs::System::Unsubscribe(&a.block);
}

TEST_F(Registry, StaleClassHandleCreatesNothing) {
  Tivs::ClassHandle h;
  // Starts out as a non-null pointer, so the null checked below must have been written by the
  // failed call.
  Tivs::Class* instance = reinterpret_cast<Tivs::Class*>(&h);
  EXPECT_EQ(Tivs::Class::CreateInstance(&h, nullptr, &instance), -3);
  EXPECT_EQ(instance, nullptr);
}

TEST(TivsCore, ACoreAllocatorAloneGetsAnAdaptorThatRestoreReleases) {
  CountingCore core;
  ASSERT_EQ(Tivs::System::SetCoreAllocator(&core), 0);
  ASSERT_EQ(Tivs::System::Init(), 0);
  // The one block is the adaptor, which Init takes from the core allocator itself.
  EXPECT_EQ(core.outstanding, 1);
  void* p = Tivs::System::Alloc(16);
  EXPECT_EQ(core.outstanding, 2);
  Tivs::System::Free(p);
  Tivs::System::Restore();
  // Restore gives the adaptor back, so it has to run while core still exists.
  EXPECT_EQ(core.outstanding, 0);
}

TEST(TivsBlock, BrokenImagesAreRefused) {
  const std::vector<uint8_t> good = soundclass::Write(Music(1));
  // A 40-byte header, three entries of 12 bytes for the two functions and the class, 16 bytes for
  // the global, then the four names with their terminators: 117 bytes in all.
  ASSERT_EQ(good.size(), 40u + 12 * 3 + 16 + 5 + 5 + 8 + 7);
  // The tables end at byte 92, so keeping 91 cuts the last entry short; the name offset case
  // writes 0xff into the first function's offset, which puts it beyond the 117 bytes.
  struct Case {
    const char* why;
    size_t keep;              // bytes of the image kept
    size_t at;                // byte to overwrite, or 0 for none
    uint8_t byte;
  } cases[] = {
      {"shorter than the header", 39, 0, 0},
      {"tables overrun the block", 40 + 12 * 3 + 15, 0, 0},
      {"name offset past the end", good.size(), 40 + 4 + 3, 0xff},
      {"last name not terminated", good.size() - 1, 0, 0},
      {"class count too large", good.size(), 13, 0x40},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + long(c.keep));
    if (c.at) bad[c.at] = c.byte;
    Tivs::Block block;
    EXPECT_FALSE(block.Load(bad.data(), bad.size())) << c.why;
    // A refused image leaves no entries behind in the block.
    EXPECT_TRUE(block.functions.empty() && block.classes.empty()) << c.why;
  }
  Tivs::Block block;
  // The undamaged image loads, so the refusals above come from the damage alone.
  ASSERT_TRUE(block.Load(good.data(), good.size()));
  EXPECT_EQ(block.systemKey, 1);
  EXPECT_EQ(block.globals[0].name, "Volume");
  EXPECT_EQ(block.globals[0].value, 100u);
  EXPECT_EQ(block.classes[0].itemKey, 5);
}

}  // namespace
