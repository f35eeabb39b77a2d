/*
 * Checks how CSV text becomes the table of animation states. Each test puts its own rows behind
 * the shared header, builds a graph against a bank of three animations, and reads the records back
 * by state. The bank's order supplies the animation indexes the records are compared with. These
 * graphs are local to a test, so each is freed there; TearDown releases only the one held in
 * graph_.
 */
#include "animstate_fixture.h"

namespace animstatetest {
namespace {

// The slopes are all 0 because nothing is played here: only the names, and the indexes they get
// from sorting, matter.
class StateGraphTest : public AnimStateTest {
 protected:
  void SetUp() override {
    AnimStateTest::SetUp();
    // Sorted by name: S_a 0, S_b 1, S_c 2.
    BuildBank({{"S_a", 4, 0.0f}, {"S_b", 4, 0.0f}, {"S_c", 4, 0.0f}});
  }
};

// A name must match in full and in case. Lower case, empty text and a trailing blank all give the
// same result as each other, 247, and not the nearest state.
TEST_F(StateGraphTest, NamesConvertExactly) {
  const struct {
    const char* text;
    int state;
  } cases[] = {
      {"ANIM_IDLE", 0},          {"ANIM_WALK", 1},       {"ANIM_EG_CELEB_05", 245},
      {"anim_idle", 247},        {"", 247},              {"ANIM_IDLE ", 247},
      {"ANIM_SK_BAG_REACH", 240}, {"ANIM_DB_IDLE", 105},
  };
  for (const auto& c : cases) EXPECT_EQ(Graph::ConvertStringToState(CString(c.text)), c.state) << c.text;
}

// The animations found are packed from slot 0: in "zz|b" the missing zz leaves no gap, so b, index
// 1 in the bank, is the first entry.
TEST_F(StateGraphTest, AssetTextGivesAtMostTwoAnimationsThatTheBankHolds) {
  const struct {
    const char* asset;
    int count;
    int first, second;
  } cases[] = {
      {"a|b|c", 2, 0, 1},  // the third is never read
      {"c|zz", 1, 2, -1},  // a piece the bank lacks is skipped
      {"zz|b", 1, 1, -1},
      {"b", 1, 1, -1},
  };
  for (const auto& c : cases) {
    Graph* g = MakeGraph(std::string(kHeader) + "ANIM_WALK," + c.asset + ",1,0.25,,0,0,0,0,0,,,,,,,\n");
    const Graph::AnimStateInfo* r = g->GetStateInfo(Graph::ANIM_WALK);
    EXPECT_TRUE(r->mDefined) << c.asset;
    EXPECT_EQ(r->mAnimCount, c.count) << c.asset;
    EXPECT_EQ(r->mAnimIndex[0], c.first) << c.asset;
    // With a single animation the -1 in the table is only a filler, so the second slot is not
    // compared.
    if (c.count == 2) {
      EXPECT_EQ(r->mAnimIndex[1], c.second) << c.asset;
    }
    EXPECT_STREQ(r->mAssetText.c_str(), c.asset);
    FreeGraph(g);
  }
}

TEST_F(StateGraphTest, RowFillsEveryField) {
  Graph* g = MakeGraph(std::string(kHeader) +
                       "ANIM_FIDGET,b,0,0.5,ANIM_WALK,2,3,1,1,1,ball,bat,bag,kick,4.5,,9\n"
                       "ANIM_ZZZ,a,1,0,,0,0,0,0,0,,,,,,,\n");
  const Graph::AnimStateInfo* r = g->GetStateInfo(Graph::ANIM_FIDGET);
  EXPECT_TRUE(r->mDefined);
  EXPECT_FALSE(r->mLooping);
  EXPECT_EQ(r->mBlendTime, 0.5f);
  EXPECT_EQ(r->mNextState, Graph::ANIM_WALK);
  EXPECT_EQ(r->mStartTime, 2.0f);
  EXPECT_EQ(r->mTruncateTime, 3.0f);
  EXPECT_TRUE(r->mReverse && r->mRandomStart && r->mFrameTime);
  EXPECT_STREQ(r->mLeftHandProp.c_str(), "ball");
  EXPECT_STREQ(r->mRightHandProp.c_str(), "bat");
  EXPECT_STREQ(r->mBodyProp.c_str(), "bag");
  EXPECT_TRUE(r->mEvents[0].mActive);
  EXPECT_STREQ(r->mEvents[0].mName.c_str(), "kick");
  EXPECT_EQ(r->mEvents[0].mTime, 4.5f);
  EXPECT_FALSE(r->mEvents[1].mActive);  // a time without a name is no event
  // The misspelled row defined nothing; unlisted states stay undefined.
  int defined = 0;
  for (int s = 0; s < Graph::kNumStates; ++s) defined += g->GetStateInfo(s)->mDefined ? 1 : 0;
  EXPECT_EQ(defined, 1);
  // ANIM_IDLE converts to 0, so a record that was merely zeroed would name idle as its successor.
  // Even an undefined record has to hold ANIM_NONE.
  EXPECT_EQ(g->GetStateInfo(Graph::ANIM_IDLE)->mNextState, Graph::ANIM_NONE);
  FreeGraph(g);
}

// The second walk row would change the looping flag, blend time and next state. Finding the first
// row's values afterwards shows that a row without a known animation is dropped whole, not applied
// in part.
TEST_F(StateGraphTest, RowWithoutAnimationInTheBankLeavesTheRecordAsItWas) {
  Graph* g = MakeGraph(std::string(kHeader) +
                       "ANIM_WALK,a|c,1,0.25,,0,0,0,0,0,,,,,,,\n"
                       "ANIM_WALK,zz|yy,0,0.75,ANIM_IDLE,0,0,0,0,0,,,,,,,\n"
                       "ANIM_RUN,zz,1,0,,0,0,0,0,0,,,,,,,\n");
  const Graph::AnimStateInfo* walk = g->GetStateInfo(Graph::ANIM_WALK);
  EXPECT_TRUE(walk->mDefined);
  EXPECT_EQ(walk->mAnimCount, 2);
  EXPECT_EQ(walk->mAnimIndex[1], 2);
  EXPECT_TRUE(walk->mLooping);
  EXPECT_EQ(walk->mBlendTime, 0.25f);
  EXPECT_FALSE(g->GetStateInfo(Graph::ANIM_RUN)->mDefined);
  FreeGraph(g);
}

TEST_F(StateGraphTest, FemaleGraphOverlaysTheMaleOne) {
  Graph* male = MakeGraph(std::string(kHeader) +
                          "ANIM_IDLE,a,1,0.2,,0,0,0,0,0,ball,,,blink,1,,\n"
                          "ANIM_WALK,a|b,1,0.3,,0,0,0,0,0,,bat,,step,0,stomp,0.5\n");
  Graph* female = MakeGraph(std::string(kHeader) + "ANIM_WALK,c,0,0.1,ANIM_IDLE,0,0,0,0,0,,,,,,,\n", male);

  const Graph::AnimStateInfo* idle = female->GetStateInfo(Graph::ANIM_IDLE);
  EXPECT_TRUE(idle->mDefined);
  EXPECT_EQ(idle->mAnimIndex[0], 0);
  EXPECT_EQ(idle->mBlendTime, 0.2f);
  EXPECT_STREQ(idle->mLeftHandProp.c_str(), "ball");
  EXPECT_STREQ(idle->mEvents[0].mName.c_str(), "blink");

  const Graph::AnimStateInfo* walk = female->GetStateInfo(Graph::ANIM_WALK);
  // A female row replaces the whole record. Its empty cells do not fall back to the male values,
  // so "bat", "step" and "stomp" are gone, and one animation stands where there were two.
  EXPECT_EQ(walk->mAnimCount, 1);
  EXPECT_EQ(walk->mAnimIndex[0], 2);
  EXPECT_FALSE(walk->mLooping);
  EXPECT_EQ(walk->mNextState, Graph::ANIM_IDLE);
  EXPECT_STREQ(walk->mRightHandProp.c_str(), "");
  EXPECT_FALSE(walk->mEvents[0].mActive);
  EXPECT_FALSE(walk->mEvents[1].mActive);

  // The male graph is not touched.
  EXPECT_EQ(male->GetStateInfo(Graph::ANIM_WALK)->mAnimCount, 2);
  EXPECT_STREQ(male->GetStateInfo(Graph::ANIM_WALK)->mEvents[1].mName.c_str(), "stomp");
  FreeGraph(female);
  FreeGraph(male);
}

}  // namespace
}  // namespace animstatetest
