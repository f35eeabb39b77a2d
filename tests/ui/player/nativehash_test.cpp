/*
 * Exercises the member table behind script objects: names found whatever their case, prototype
 * slots kept out of iteration, reuse of an unset slot, growth, and the flags for clip event
 * members. Most tests work on a fresh table of eight slots through Set, Get and Items, so the slot
 * counts they expect follow from the names they add. The last test uses the tables of real objects
 * instead.
 */
#include "ui/player/VizoNativeHash.h"

#include <gtest/gtest.h>

#include <string>

#include "player_fixture.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoObject.h"

namespace {

class NativeHashTest : public PlayerTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the table and torn down after it, so the table never
    // outlives the player state its values come from.
    PlayerTest::SetUp();
    table = VizoNativeHash::Create(8);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    VizoNativeHash::Destroy(table);
    PlayerTest::TearDown();
  }
  void Set(const char* name, VizoValue* v) {
    const VornStringC n(name);
    table->Set(&n, v);
  }
  VizoValue* Get(const char* name) {
    const VornStringC n(name);
    return table->Lookup(&n);
  }
  // Counts by walking the iteration, so a member that can be looked up but is not visited, such as
  // a prototype, is left out of the number.
  int Items() {
    int n = 0;
    for (VizoHashItem* it = table->GetFirstItem(); it != nullptr; it = table->GetNextItem(it)) ++n;
    return n;
  }
  VizoNativeHash* table = nullptr;
};

TEST_F(NativeHashTest, PrototypeNamesUseTheirOwnSlotsInAnyCase) {
  VizoValue* p = VizoPrototype::Create();
  Set("ProtoType", p);
  EXPECT_EQ(table->GetPrototype(), p);
  EXPECT_EQ(Get("PROTOTYPE"), p);
  EXPECT_EQ(Items(), 0);  // never visited by iteration
  VizoValue* q = VizoObject::Create();
  Set("__PROTO__", q);
  EXPECT_EQ(table->Get__Proto__(), q);
  // Storing null empties a prototype slot, just as it unsets an ordinary member.
  Set("prototype", nullptr);
  EXPECT_EQ(table->GetPrototype(), nullptr);
}

// The second store differs only in case, so it replaces the value 1 with 2 and adds no item; the
// name shown by iteration stays that of the first store.
TEST_F(NativeHashTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  Set("score", VizoInteger::Create(1));
  Set("SCORE", VizoInteger::Create(2));
  EXPECT_EQ(Items(), 1);
  EXPECT_EQ(Get("Score")->toInteger(), 2);
  EXPECT_STREQ(table->GetFirstItem()->GetName().c_str(), "score");
  Set("", VizoInteger::Create(3));  // never stored
  EXPECT_EQ(Get(""), nullptr);
  EXPECT_EQ(Items(), 1);
}

TEST_F(NativeHashTest, AnUnsetSlotIsReusedWithinItsWindow) {
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) Set(n, VizoInteger::Create(1));
  EXPECT_EQ(table->GetSlotCount(), 8);
  Set("c", nullptr);
  EXPECT_EQ(Get("c"), nullptr);
  Set("z", VizoInteger::Create(9));  // the full table's one removed slot takes it
  EXPECT_EQ(table->GetSlotCount(), 8);
  EXPECT_EQ(Get("z")->toInteger(), 9);
}

// The ninth name does not fit in eight slots, so the table doubles and every earlier member has to
// be placed again.
TEST_F(NativeHashTest, GrowingFrom8To16SlotsKeepsEveryMember) {
  const char* names[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
  for (int i = 0; i < 9; ++i) Set(names[i], VizoInteger::Create(i));
  EXPECT_EQ(table->GetSlotCount(), 16);
  // All names are asserted before any is read, because the next loop uses what Get returns without
  // a null check.
  for (int i = 0; i < 9; ++i) ASSERT_NE(Get(names[i]), nullptr) << names[i];
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Get(names[i])->toInteger(), i);
  EXPECT_EQ(Items(), 9);
}

TEST_F(NativeHashTest, ManyMembersStayReadableAsTheTableGrows) {
  for (int i = 0; i < 300; ++i) {
    const std::string n = "member" + std::to_string(i);
    Set(n.c_str(), VizoInteger::Create(i));
  }
  // Every seventh name from 0 to 294 is read in upper case, which also proves case-blind lookup
  // after several growths; the item count below covers the rest.
  for (int i = 0; i < 300; i += 7) {
    const std::string n = "MEMBER" + std::to_string(i);
    ASSERT_NE(Get(n.c_str()), nullptr) << n;
    EXPECT_EQ(Get(n.c_str())->toInteger(), i);
  }
  EXPECT_EQ(Items(), 300);
  EndFrame();  // the table's references keep its values
  EXPECT_EQ(Get("member299")->toInteger(), 299);
}

// Setting onEnterFrame raises flag 0x2, while onSetFocus and onFoo leave the flags as they are.
// Passing true as the last argument takes the member's flag away again.
TEST_F(NativeHashTest, EventMembersKeepTheClipEventFlags) {
  VizoObject* o = VizoObject::Create();
  const VornStringC enter("onEnterFrame"), focus("onSetFocus"), plain("onFoo");
  VizoNativeHash::UpdateObjectMethods(o, &enter, false);
  EXPECT_EQ(o->GetHash().GetMethodFlags(), 0x2u);
  VizoNativeHash::UpdateObjectMethods(o, &focus, false);
  VizoNativeHash::UpdateObjectMethods(o, &plain, false);
  EXPECT_EQ(o->GetHash().GetMethodFlags(), 0x2u);
  VizoNativeHash::UpdateObjectMethods(o, &enter, true);
  EXPECT_EQ(o->GetHash().GetMethodFlags(), 0u);
  // The empty clip keeps no flags.
  VizoNativeHash::UpdateObjectMethods(gpUndefinedCIH, &enter, false);
  EXPECT_EQ(gpUndefinedCIH->GetHash().GetMethodFlags(), 0u);
}

}  // namespace
