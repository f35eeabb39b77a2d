// The render records' bookkeeping: visibility against the hidden-by-tree bits,
// clones and copies, the owned mask record, and the render tree manager's root
// list and deletion marks as the display lists tell it of changes.
#include "tests/ui/player/clip_fixture.h"
#include "ui/player/VizoRenderData.h"
#include "ui/player/VizoRenderTreeManager.h"
#include "ui/player/VizoTarget.h"

namespace {

using RD = VizoRenderData;
constexpr uint32_t kSelf = RD::kHiddenBySelfBit, kTree = RD::kHiddenByTreeBit, kPending = RD::kHiddenByTreePendingBit;
constexpr uint32_t kHidden = kSelf | kTree | kPending;

class RenderRecordTest : public PlayerTest {};

// Hiding marks the record hidden by itself only when the tree does not hide it
// (bit 26, or 25 on a copy); showing clears that mark.
TEST_F(RenderRecordTest, VisibilityAgainstTheHiddenByTreeBits) {
  struct Case {
    const char* why;
    bool byTree, pending, hideFirst, visible;
    bool expectVisible;
    uint32_t expectHidden;
  } cases[] = {
      {"hiding a plain record", false, false, false, false, false, kSelf},
      {"showing it again", false, false, true, true, true, 0},
      {"hiding one the tree hides", true, false, false, false, false, kTree},
      {"hiding a copy pending hidden by tree", false, true, false, false, false, kPending},
      {"showing a visible record changes nothing", true, false, false, true, true, kTree},
  };
  for (const Case& c : cases) {
    RD source;
    if (c.pending) source.SetIsHiddenByTree(true);
    RD* r = source.Clone(0, true);
    ASSERT_NE(r, nullptr);
    if (!c.pending) r->SetIsHiddenByTree(c.byTree);
    if (c.hideFirst) r->SetIsVisible(false);
    r->SetIsVisible(c.visible);
    EXPECT_EQ(r->IsVisible(), c.expectVisible) << c.why;
    EXPECT_EQ(r->GetFlags() & kHidden, c.expectHidden) << c.why;
    delete r;
  }
  RD copy;
  copy.SetIsHiddenByTree(true);
  RD* pending = copy.Clone(0, true);
  ASSERT_NE(pending, nullptr);
  ASSERT_TRUE(pending->GetIsHiddenByTree());
  pending->SetIsHiddenByTree(false);
  EXPECT_EQ(pending->GetFlags() & kHidden, 0u) << "clearing takes the pending bit too";
  delete pending;
}

// One record with every bit set but visibility; a plain clone starts over, a
// full one copies the state and turns hidden-by-tree into pending. Neither
// takes the mask record.
TEST_F(RenderRecordTest, ClonesPlainAndFull) {
  const int before = RD::sItemsAllocated;
  {
    RD r;
    r.matrix = {2, 0, 0, 3, 10, 20};
    r.cx.multiply.SetValue(0x80FFFFFFu);
    r.depth = 7;
    r.clipDepth = 9;
    r.SetCreatedDynamic(true);
    r.SetIsVisible(false);
    r.SetIsHiddenByTree(true);
    const VizoMatrix maskAt = {1, 0, 0, 1, 5, 6};
    r.SetIsMask(true, &maskAt);
    r.Manager_SetDeletionMark(true);
    r.SetHasMask(true, new RD());
    ASSERT_EQ(r.GetFlags() & 0xFF000000u, 0x7D000000u) << "bits 30 29 28 27 26 24";
    EXPECT_EQ(RD::sItemsAllocated, before + 2);

    RD* plain = r.Clone(3, false);
    RD* full = r.Clone(3, true);
    ASSERT_TRUE(plain && full);
    EXPECT_EQ(RD::sItemsAllocated, before + 4);
    for (RD* c : {plain, full}) {
      EXPECT_EQ(c->matrix.d, 3.0f);
      EXPECT_EQ(c->matrix.ty, 20.0f);
      EXPECT_EQ(c->cx.multiply.GetUint32ARGB(), 0x80FFFFFFu);
      EXPECT_EQ(c->GetMaskItem(), nullptr);
      EXPECT_EQ(c->GetTargetIndex(), 3);
    }
    EXPECT_EQ(plain->depth, -1);
    EXPECT_EQ(plain->clipDepth, -1);
    EXPECT_EQ(plain->GetFlags() & 0xFF000000u, RD::kVisibleBit | RD::kCreatedDynamicBit);
    EXPECT_EQ(plain->GetMaskMatrix(), nullptr);
    EXPECT_EQ(full->depth, 7);
    EXPECT_EQ(full->clipDepth, 9);
    EXPECT_EQ(full->GetFlags() & 0xFF000000u, 0x7B000000u) << "bits 30 29 28 27 25 24";
    ASSERT_NE(full->GetMaskMatrix(), nullptr);
    EXPECT_EQ(full->GetMaskMatrix()->tx, 5.0f);
    EXPECT_EQ(full->GetMaskMatrix()->ty, 6.0f);
    delete plain;
    delete full;
  }
  EXPECT_EQ(RD::sItemsAllocated, before) << "the mask record went with its owner";
}

TEST_F(RenderRecordTest, CopyingRenderDataKeepsTheDepthAndTheMaskState) {
  RD from, to;
  from.matrix = {1, 0, 0, 1, 40, 50};
  from.depth = 8;
  from.clipDepth = 5;
  from.SetIsVisible(false);
  const VizoMatrix m = {2, 0, 0, 2, 0, 0};
  from.SetIsMask(true, &m);
  to.depth = 3;
  to.CopyRenderDataFrom(from);
  EXPECT_EQ(to.depth, 3);
  EXPECT_EQ(to.clipDepth, 5);
  EXPECT_FALSE(to.IsVisible());
  EXPECT_EQ(to.matrix.tx, 40.0f);
  EXPECT_FALSE(to.IsMask());
  EXPECT_EQ(to.GetMaskMatrix(), nullptr);
}

// A new mask record is shown by itself and hidden by the tree while the masked
// record is drawn; replacing or clearing it frees the old; the deletion mark
// frees it too.
TEST_F(RenderRecordTest, TheMaskRecordIsOwned) {
  const int before = RD::sItemsAllocated;
  {
    RD masked;
    auto* first = new RD();
    first->SetIsVisible(false);
    masked.SetHasMask(true, first);
    EXPECT_TRUE(masked.HasMask());
    EXPECT_EQ(first->GetFlags() & kHidden, kTree) << "self cleared, tree set";
    masked.SetIsVisible(false);
    auto* second = new RD();
    second->SetIsHiddenByTree(true);
    masked.SetHasMask(true, second);
    EXPECT_EQ(RD::sItemsAllocated, before + 2) << "the first went";
    EXPECT_EQ(second->GetFlags() & kHidden, 0u) << "a hidden masked record leaves its mask unhidden";
    masked.SetHasMask(true, nullptr);
    EXPECT_FALSE(masked.HasMask()) << "no mask record left";
    EXPECT_EQ(RD::sItemsAllocated, before + 1);
    masked.SetHasMask(true, new RD());
    masked.Manager_SetDeletionMark(true);
    EXPECT_TRUE(masked.GetDeletionMark());
    EXPECT_EQ(masked.GetMaskItem(), nullptr);
    EXPECT_EQ(RD::sItemsAllocated, before + 1);
    masked.Manager_SetDeletionMark(false);
    EXPECT_FALSE(masked.GetDeletionMark());
  }
  EXPECT_EQ(RD::sItemsAllocated, before);
}

class RenderTreeTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    target = new VizoTarget(nullptr);
    VizoTarget::SetTarget(target);
  }
  void TearDown() override {
    VizoSetAnimationAtLevel(1, nullptr);
    VizoSetAnimationAtLevel(0, nullptr);
    delete target;
    VizoTarget::SetTarget(nullptr);
    ClipTest::TearDown();
  }
  VizoBCRenderTreeManager& Tree() { return target->GetRenderTree(); }
  VizoTarget* target = nullptr;
};

// setMask: the masked clip keeps a full copy of the mask's record (a mask, with
// the world matrix of the masked clip's parents), never the mask's own.
TEST_F(RenderTreeTest, AScriptMaskLeavesACopyOfTheMasksRecord) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x26 name "p" matrix 1 0 0 1 30 40
  action asm "Stop"
character 1 sprite
frame
  place depth 1 char 2 flags 0x22 name "a"
  place depth 2 char 2 flags 0x22 name "m"
character 2 sprite
frame
)"));
  Step();
  VizoCIH* p = Child("p");
  ASSERT_NE(p, nullptr);
  const VornStringC an("a"), mn("m");
  VizoCIH* a = static_cast<VizoCIH*>(p->GetNativeHashVirtual()->Lookup(&an));
  VizoCIH* m = static_cast<VizoCIH*>(p->GetNativeHashVirtual()->Lookup(&mn));
  ASSERT_TRUE(a && m);
  const int before = RD::sItemsAllocated;
  a->SetMask(m);
  const RD* copy = a->GetInstance()->GetRenderData().GetMaskItem();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &m->GetInstance()->GetRenderData());
  EXPECT_TRUE(copy->IsMask());
  ASSERT_NE(copy->GetMaskMatrix(), nullptr);
  EXPECT_EQ(copy->GetMaskMatrix()->tx, 30.0f);
  EXPECT_EQ(copy->GetMaskMatrix()->ty, 40.0f);
  EXPECT_EQ(RD::sItemsAllocated, before + 1);
  // The masked clip leaves its list: marked for deletion, its copy freed.
  a->AddRef();
  p->GetDisplayList()->removeObject(a);
  EXPECT_EQ(RD::sItemsAllocated, before);
  EXPECT_FALSE(m->IsMask());
  a->Release();
}

// Levels are the root records, each held once however often it moves; a record
// that goes leaves the list; a removed clip's record carries the deletion mark,
// which going back into a list clears.
TEST_F(RenderTreeTest, TheRootListHoldsEachLevelOnce) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "a"
  place depth 2 char 1 flags 0x22 name "b"
frame
  remove 2
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  EXPECT_EQ(Tree().GetRootItemCount(), 1);
  EXPECT_TRUE(Tree().HoldsRootItem(&level->GetInstance()->GetRenderData()));
  for (int i = 0; i < 3; ++i) VizoRenderTreeItemMoved(level);
  EXPECT_EQ(Tree().GetRootItemCount(), 1);
  VizoCIH* one = VizoCIH::Create("_level1", nullptr);
  VizoSetAnimationAtLevel(1, one);
  EXPECT_EQ(Tree().GetRootItemCount(), 2);
  // The removal hook runs after the render tree was told.
  static bool marked;
  marked = false;
  gVizoDisplayHooks.removed = [](VizoCIH* h) { marked = h->GetInstance()->GetRenderData().GetDeletionMark(); };
  Step();
  EXPECT_TRUE(marked) << "b's record was marked when it left its list";
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  Tree().Update_ItemRemoved(&a->GetInstance()->GetRenderData(), 0);
  Tree().Update_ItemInserted(a, 0);
  EXPECT_FALSE(a->GetInstance()->GetRenderData().GetDeletionMark());
  EXPECT_EQ(Tree().GetRootItemCount(), 2) << "a has a parent";
  VizoSetAnimationAtLevel(1, nullptr);
  EndFrame();
  EXPECT_EQ(Tree().GetRootItemCount(), 1) << "level 1's record went";
  Tree().Render_Shutdown();
  EXPECT_EQ(Tree().GetRootItemCount(), 0);
}

}  // namespace
