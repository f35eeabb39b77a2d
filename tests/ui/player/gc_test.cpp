/*
 * Checks which values of the player's pool a collection frees, and how references move from one
 * value to another. The tests build small graphs with Link, which gives the holder a counted
 * reference, end a frame or call the collector, then walk the pool to see what is left. Counts
 * decide what outlasts a frame, so a test adds a reference or a link to what it needs later. The
 * collector goes by roots instead.
 */
#include "ui/player/VizoGC.h"

#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoObject.h"

namespace {

class GCTest : public PlayerTest {
 protected:
  static void Link(VizoObject* from, const char* name, VizoValue* to) {
    const VornStringC n(name);
    from->GetHash().Set(&n, to);
  }
  // Compares addresses and does not read through v, so it can be asked about a value that has
  // already been freed. Ask before creating more values, since a new one could take the old
  // address.
  static bool Alive(const VizoValue* v) {
    for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
         b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
      if (b == v) return true;
    }
    return false;
  }
  static bool AnyMarked() {
    for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
         b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
      if (static_cast<VizoValue*>(b)->GetGCMark()) return true;
    }
    return false;
  }
};

TEST_F(GCTest, ACycleIsFreedByTheCollectionAfterItIsRequested) {
  VizoObject* a = VizoObject::Create();
  VizoObject* b = VizoObject::Create();
  Link(a, "other", b);
  Link(b, "other", a);
  EndFrame();  // each holds the other: reference counting keeps both
  EXPECT_TRUE(Alive(a));
  EXPECT_TRUE(Alive(b));
  VizoPartialGarbageCollection();
  // The request is served within this frame end, which also takes the flag down again.
  EndFrame();
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(b));
  EXPECT_FALSE(gbGarbageCollectThisFrame);
}

TEST_F(GCTest, RootsKeepEverythingTheyReachAndNoMarkStays) {
  VizoObject* root = VizoObject::Create();
  root->setGCRoot(1);
  root->AddRef();  // so the end of the frame keeps it; the collector goes by the root
  VizoObject* child = VizoObject::Create();
  VizoObject* cycleA = VizoObject::Create();
  VizoObject* cycleB = VizoObject::Create();
  Link(root, "child", child);
  Link(child, "a", cycleA);
  Link(cycleA, "b", cycleB);
  Link(cycleB, "a", cycleA);
  VizoObject* loose = VizoObject::Create();
  loose->AddRef();  // counted, yet reached by nothing
  EndFrame();
  VizoGC::CleanUnreachable();
  EXPECT_TRUE(Alive(root));
  EXPECT_TRUE(Alive(child));
  EXPECT_TRUE(Alive(cycleA));
  EXPECT_TRUE(Alive(cycleB));
  EXPECT_FALSE(Alive(loose));
  EXPECT_TRUE(Alive(gpGlobalGlobalObject));
  EXPECT_TRUE(Alive(gpObjectPrototype));
  EXPECT_TRUE(Alive(gpUndefinedCIH));
  EXPECT_FALSE(AnyMarked());
  root->setGCRoot(0);
}

TEST_F(GCTest, ALongChainIsMarkedWithoutDeepRecursion) {
  VizoObject* head = VizoObject::Create();
  head->setGCRoot(1);
  head->AddRef();
  VizoObject* at = head;
  for (int i = 0; i < 20000; ++i) {
    VizoObject* next = VizoObject::Create();
    // Linked before the frame can end: from then on the chain holds the new object, which has no
    // count of its own.
    Link(at, "next", next);
    at = next;
    if (i % 200 == 0) EndFrame();
  }
  EndFrame();
  VizoGC::CleanUnreachable();
  // The last object is reached only through all 20000 links, so finding it shows the whole chain
  // was marked.
  EXPECT_TRUE(Alive(at));
  EXPECT_FALSE(AnyMarked());
  head->setGCRoot(0);
}

TEST_F(GCTest, ReplacingAValueLeavesOneReferencePerSwitchedSlot) {
  VizoObject* holder1 = VizoObject::Create();
  VizoObject* holder2 = VizoObject::Create();
  holder1->AddRef();
  holder2->AddRef();
  VizoObject* old = VizoObject::Create();
  old->AddRef();  // the caller's
  Link(holder1, "v", old);
  Link(holder2, "v", old);
  VizoObject* replacement = VizoObject::Create();
  replacement->AddRef();
  // One from AddRef and one from each of the two slots.
  EXPECT_EQ(old->GetRefCount(), 3);
  ReplaceReferences(old, replacement);
  const VornStringC v("v");
  EXPECT_EQ(holder1->GetHash().Lookup(&v), replacement);
  EXPECT_EQ(holder2->GetHash().Lookup(&v), replacement);
  EXPECT_EQ(replacement->GetRefCount(), 3);  // its own, plus one for each slot
  EXPECT_EQ(old->GetRefCount(), 1);
  // With null for the replacement the slots get the undefined value, and the count falls from 3
  // back to 1.
  ReplaceReferences(replacement, nullptr);
  EXPECT_EQ(holder1->GetHash().Lookup(&v), gpUndefinedValue);
  EXPECT_EQ(replacement->GetRefCount(), 1);
  old->Release();
  replacement->Release();
  holder1->Release();
  holder2->Release();
}

TEST_F(GCTest, AClipWithNoReplacementLeavesTheEmptyClipInClipSlots) {
  VizoCIH* parent = VizoCIH::Create("p", nullptr);
  parent->AddRef();
  VizoCIH* child = VizoCIH::Create("c", parent);
  child->AddRef();
  VizoObject* holder = VizoObject::Create();
  holder->AddRef();
  Link(holder, "clip", parent);
  ReplaceReferences(parent, nullptr);
  EXPECT_EQ(child->GetParent(), gpUndefinedCIH);   // a clip slot
  const VornStringC clip("clip");
  EXPECT_EQ(holder->GetHash().Lookup(&clip), gpUndefinedValue);  // an ordinary member
  // Both slots gave up their reference, so only the one from AddRef above is left.
  EXPECT_EQ(parent->GetRefCount(), 1);
  parent->Release();
  child->Release();
  holder->Release();
}

}  // namespace
