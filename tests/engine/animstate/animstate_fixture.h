// A small character type for the state graph and player: a two-bone skeleton
// (a root and a child one unit above it) and a bank of compound animations at
// 30 frames a second, each moving the child along x at its own slope, so the
// pose tells which animation plays and where.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "animation/AnimBank.h"
#include "engine/animstate/animationmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/animstate/animationstategraph.h"
#include "foundation/base/assetmanager.h"
#include "tests/animation/anim_fixture.h"
#include "tests/support/memreset.h"

namespace animstatetest {

namespace tw = brisko::tools::anim;
using Graph = AnimationStateGraph;

struct AnimSpec {
  std::string name;  // as the bank holds it ("S_...")
  int frames;
  float slope;  // child x per frame
};

class AnimStateTest : public animtest::AnimTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    animtest::AnimTest::SetUp();
    CString::InitPool();
  }
  void TearDown() override {
    if (graph_ != nullptr) {
      graph_->~AnimationStateGraph();
      MemMgr::Free(graph_);
    }
    animtest::AnimTest::TearDown();
  }

  // Child x of frame f is slope x f (4-bit deltas quantise it a little).
  // Moved bones' x follows the slope; every bone hangs off the root.
  void BuildBank(const std::vector<AnimSpec>& anims, int boneCount = 2, const std::vector<int>& moved = {1}) {
    tw::Blob b;
    std::vector<std::pair<std::string, uint32_t>> entries;
    const uint32_t rate = tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}});
    for (const AnimSpec& a : anims) {
      tw::DeltaFSpec t;
      t.binShift = 2;
      for (int bone : moved) t.channels.push_back(uint16_t(bone * 12 + 8));
      for (int f = 0; f < a.frames; ++f) {
        std::vector<float> frame;
        for (size_t m = 0; m < moved.size(); ++m) frame.insert(frame.end(), {a.slope * float(f), 1.0f, 0.0f});
        t.frames.push_back(frame);
      }
      const uint32_t chan = tw::WriteDeltaF(b, t);
      entries.push_back({a.name, tw::WriteCompound(b, uint16_t(a.frames), rate, {chan})});
    }
    bankData_ = LinkBank(b, tw::WriteBank(b, entries));
    fnBank_.Init(bankData_);

    std::vector<tw::BoneSpec> bones(static_cast<size_t>(boneCount));
    for (int b = 1; b < boneCount; ++b) {
      bones[size_t(b)].parent = 0;
      bones[size_t(b)].mirror = b;
      bones[size_t(b)].translation[1] = 1.0f;
    }
    tw::Blob s;
    const uint32_t at = tw::WriteSkeleton(s, bones, {});
    skeleton_ = MapAt<VornGLAnim::Skeleton>(Place(s), at);
  }

  Graph* MakeGraph(std::string csv, const Graph* base = nullptr) {
    csvText_.push_back(csv);
    std::string& text = csvText_.back();
    void* p = MemMgr::Alloc(sizeof(Graph), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "test graph");
    return base != nullptr ? new (p) Graph(base, text.data(), int(text.size()), &fnBank_)
                           : new (p) Graph(text.data(), int(text.size()), &fnBank_);
  }
  static void FreeGraph(Graph* g) {
    g->~AnimationStateGraph();
    MemMgr::Free(g);
  }

  // A player over a graph of the CSV rows.
  void StartPlayer(const std::string& csv) {
    graph_ = MakeGraph(csv);
    assets_.mBank = &fnBank_;
    assets_.mStateGraph = graph_;
    ASSERT_TRUE(player_.Initialize(&assets_, skeleton_));
  }
  float ChildX(int bone = 1) const { return player_.GetCurrentPose()[bone * 12 + 8]; }

  static constexpr const char* kHeader =
      "ANIM_STATE,ANIM_ASSET,ANIM_LOOPING,ANIM_BLEND_TIME,ANIM_NEXT_STATE,START_TIME,TRUNCATE_TIME,ANIM_REVERSE,"
      "RANDOM_START_TIME,USE_FRAMETIME,CS_L_PROP_BONE,CS_R_PROP_BONE,CS_BODY_PROP_BONE,EVENT_NAME1,EVENT_TIME1,"
      "EVENT_NAME2,EVENT_TIME2\n";

  VornGLAnim::AnimBank* bankData_ = nullptr;
  VornGLAnim::FnDefaultAnimBank fnBank_;
  VornGLAnim::Skeleton* skeleton_ = nullptr;
  std::vector<std::string> csvText_;
  Graph* graph_ = nullptr;
  AnimationAssets assets_;
  AnimationState player_;
};

}  // namespace animstatetest
