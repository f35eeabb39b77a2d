// The test disc's conversation archive as the manager loads it: every entry
// becomes a conversation, and the tether kid's first answer starts its game.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/core/attrib_fixture.h"
#include "world/conversation/conversation.h"
#include "world/conversation/conversationmanager.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR
class ConversationDisc : public attribtest::AttribTest {
 protected:
  void TearDown() override {
    ConversationManager::Destroy();
    AttribTest::TearDown();
  }
};

TEST_F(ConversationDisc, LoadsEveryConversationOfTheDisc) {
  std::ifstream in(BRISKO_TEST_DISC_DIR "/data/conversation/conversation.viv", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ConversationManager* m = ConversationManager::Get();
  ASSERT_EQ(m->LoadConversationArchive(ToPool(bytes), static_cast<int>(bytes.size())), 10);
  const Conversation* tether = m->FindConversation(ComputeHash32("kid_tether"));
  ASSERT_NE(tether, nullptr);
  ASSERT_EQ(tether->mNumRoots, 1);
  ASSERT_EQ(tether->mNumResponses, 3);
  const int first = tether->mRoots[0].GetChildId(0);
  ASSERT_EQ(first, 0);
  EXPECT_EQ(tether->mResponses[first].mAction, RESPONSE_START_MINIGAME);
  const Conversation* hello = m->FindConversation(ComputeHash32("kid_hello"));
  ASSERT_NE(hello, nullptr) << "the packed entry";
  EXPECT_EQ(hello->mResponses[0].mAction, RESPONSE_EXIT);
  // The walk's talker: a root for each branch up to the first win (7); the
  // first meeting offers the game first (then "No" and "DONE"), the first win
  // only says goodbye, and branch 3 (won, no dare done yet) offers the kid's
  // first dare first.
  const Conversation* walk = m->FindConversation(ComputeHash32("walk_talker"));
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->mNumRoots, 8);
  ASSERT_EQ(walk->mNumResponses, 4);
  EXPECT_EQ(walk->mRoots[1].GetNumChild(), 3);
  EXPECT_EQ(walk->mResponses[walk->mRoots[1].GetChildId(0)].mAction, RESPONSE_START_MINIGAME);
  ASSERT_EQ(walk->mRoots[3].GetNumChild(), 2);
  EXPECT_EQ(walk->mResponses[walk->mRoots[3].GetChildId(0)].mAction, RESPONSE_START_DARE1);
  EXPECT_EQ(walk->mResponses[walk->mRoots[3].GetChildId(1)].mAction, RESPONSE_EXIT_FAREWELL);
  ASSERT_EQ(walk->mRoots[7].GetNumChild(), 1);
  EXPECT_EQ(walk->mResponses[walk->mRoots[7].GetChildId(0)].mAction, RESPONSE_EXIT_FAREWELL);
  // The wallball kid: the first meeting offers the game first, the branch of
  // the first dare offers that dare first.
  const Conversation* wallball = m->FindConversation(ComputeHash32("walk_wallball"));
  ASSERT_NE(wallball, nullptr);
  ASSERT_EQ(wallball->mNumRoots, 8);
  EXPECT_EQ(wallball->mResponses[wallball->mRoots[1].GetChildId(0)].mAction, RESPONSE_START_MINIGAME);
  EXPECT_EQ(wallball->mResponses[wallball->mRoots[3].GetChildId(0)].mAction, RESPONSE_START_DARE1);
  // The race kid: every open branch offers the sprint (the first dare), the
  // knockout (the second) and the race, in that order.
  const Conversation* race = m->FindConversation(ComputeHash32("walk_race"));
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->mNumRoots, 8);
  for (int root = 1; root < 8; ++root) {
    ASSERT_EQ(race->mRoots[root].GetNumChild(), 3) << root;
    const int32_t kActions[3] = {RESPONSE_START_DARE1, RESPONSE_START_DARE2, RESPONSE_START_MINIGAME};
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(race->mResponses[race->mRoots[root].GetChildId(c)].mAction, kActions[c]) << root << " " << c;
  }
  // The paper-plane kid: the same branches.
  const Conversation* planes = m->FindConversation(ComputeHash32("walk_planes"));
  ASSERT_NE(planes, nullptr);
  ASSERT_EQ(planes->mNumRoots, 8);
  EXPECT_EQ(planes->mResponses[planes->mRoots[1].GetChildId(0)].mAction, RESPONSE_START_MINIGAME);
  EXPECT_EQ(planes->mResponses[planes->mRoots[3].GetChildId(0)].mAction, RESPONSE_START_DARE1);
  // The dodgeball kid: the same branches, its game and its dodge dare.
  const Conversation* dodge = m->FindConversation(ComputeHash32("walk_dodge"));
  ASSERT_NE(dodge, nullptr);
  ASSERT_EQ(dodge->mNumRoots, 8);
  EXPECT_EQ(dodge->mResponses[dodge->mRoots[1].GetChildId(0)].mAction, RESPONSE_START_MINIGAME);
  EXPECT_EQ(dodge->mResponses[dodge->mRoots[3].GetChildId(0)].mAction, RESPONSE_START_DARE1);
}
#endif

}  // namespace
