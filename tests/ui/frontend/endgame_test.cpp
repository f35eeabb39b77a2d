// The world mode's smaller screens through the layer's broker: the boss
// end-game screen's beaten games and its commands, the end of a tournament,
// and the conversation overlay's speaker name and its requests outside a
// conversation.
#include <gtest/gtest.h>

#include <string>

#include "core/multiplayermode.h"
#include "core/profile.h"
#include "core/profileflow.h"
#include "foundation/base/Locale.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/ConversationHandlers.h"
#include "world/conversation/conversationmanager.h"
#include "world/worldhud.h"

namespace {

using fetest::ScreenTest;
using fetest::ScreenTestGame;
using B = BossEndGameHandlers;

// The profile's flow as the boss screen drives it: what it was asked.
class BossFlow : public ProfileFlow {
 public:
  void StartInitialConversation(CharacterProfile&, Character*) override {}
  void StartAreaIntroConversation(CharacterProfile&, Character*) override {}
  void EndMiniGame(CharacterProfile&, int) override {}
  void CheckForPopUpConversation(CharacterProfile&) override {}
  void CheckForGateUnlocks(CharacterProfile&) override {}
  void ConversationEnded(CharacterProfile&, int) override {}
  void ConversationEndedWonSticker(CharacterProfile&, int) override {}
  void OpenStickerBook(CharacterProfile&) override {}
  void CloseStickerBook(CharacterProfile&) override {}
  void OpenStickerBookCover(CharacterProfile&) override {}
  void CloseStickerBookCover(CharacterProfile&) override {}
  void OpenStickerBookCoverFromPage(CharacterProfile&) override {}
  void OpenReportCard(CharacterProfile&) override {}
  void CloseReportCard(CharacterProfile&) override {}
  void OpenStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStorePage(CharacterProfile&) override {}
  void BoughtSticker(CharacterProfile&, int, int, int) override {}
  void ShowFinalSticker(CharacterProfile&) override {}
  // The battle type is appended with a closing space, so a run of requests reads as one ordered
  // string such as "start6 quit ". The answer true tells the caller that the battle began.
  bool StartBossBattle(CharacterProfile&, int minigameType) override { calls += "start" + std::to_string(minigameType) + " "; return true; }
  void QuitLastBossBattle(CharacterProfile&) override { calls += "quit "; }
  void OpenBossEndGameScreen(CharacterProfile&, int) override {}
  void CloseBossEndGameScreen(CharacterProfile&) override {}
  void Save(const char*, char*, void (*)(bool), bool) override {}
  void ShowDamagedProfileMessage(int) override {}
  const Locale* Strings() override { return nullptr; }
  // Requests in the order they came. The overrides that append nothing leave no trace here, so an
  // empty string proves only that no battle was started and none was quit.
  std::string calls;
};

// The beaten games, the last beaten game and the gauntlet flag are reached without an object and
// so outlive a test. The tear-down puts them back, and without it the next test would start with
// this one's bosses beaten.
class EndGameTest : public ScreenTest {
 protected:
  void TearDown() override {
    // The flag has to go before the clear on the next line: a clear made while it is set leaves
    // games 0 to 5 beaten, as the first test shows.
    gGauntletWinAllGamesExcept1 = false;
    B::ClearAllBeatenGames();
    B::SetLastBeatenGame(-1);
    // This runs after each test of the class, although one alone creates the mode.
    MultiplayerMode::Destroy();
    ScreenTest::TearDown();
  }
};

TEST_F(EndGameTest, TheBossScreenShowsTheBeatenGames) {
  B::ClearAllBeatenGames();
  // Games 0, 2 and 5 become ones at those places of the seven-element answer: 1 0 1 0 0 1 0.
  for (int g : {0, 2, 5}) B::SetBeatenGame(g, true);
  B::SetLastBeatenGame(5);
  // Elements are parted by the byte 0x7f. The literals break after it because a hex escape
  // swallows every hex digit that follows, so "\x7f0" would be read as one oversized character.
  EXPECT_EQ(Ask("EndGame_OnLoad"),
            "iLastBeatenMinigame=5&iAllGamesFinished=0&iQuitButtonEnabled=1&aiBeatenMinigames="
            "1\x7f" "0\x7f" "1\x7f" "0\x7f" "0\x7f" "1\x7f" "0");
  // The two numbers just outside the range, one on each side. The same answer as before shows that
  // neither changed a neighbouring flag or the last beaten game.
  B::SetBeatenGame(-1, true);
  B::SetBeatenGame(7, true);
  EXPECT_EQ(Ask("EndGame_OnLoad"),
            "iLastBeatenMinigame=5&iAllGamesFinished=0&iQuitButtonEnabled=1&aiBeatenMinigames="
            "1\x7f" "0\x7f" "1\x7f" "0\x7f" "0\x7f" "1\x7f" "0")
      << "no game outside 0 to 6";
  // With the seventh game the finished flag turns to 1 and the quit button's to 0. The last beaten
  // game stays 5, since marking a game does not move it.
  for (int g = 0; g < 7; ++g) B::SetBeatenGame(g, true);
  EXPECT_TRUE(B::GetAreAllGamesBeaten());
  EXPECT_EQ(Ask("EndGame_OnLoad"),
            "iLastBeatenMinigame=5&iAllGamesFinished=1&iQuitButtonEnabled=0&aiBeatenMinigames="
            "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1");

  // The flag takes effect through the clear that follows, so the order of the two lines matters.
  // Afterwards games 0 to 5 count as beaten and 6 does not.
  gGauntletWinAllGamesExcept1 = true;
  B::ClearAllBeatenGames();
  for (int g = 0; g < 6; ++g) EXPECT_TRUE(B::IsGameBeaten(g)) << g;
  EXPECT_FALSE(B::IsGameBeaten(6)) << "the wallball boss is left";
  // Turning the flag off is followed by another clear, after which game 0 is unbeaten again.
  gGauntletWinAllGamesExcept1 = false;
  B::ClearAllBeatenGames();
  EXPECT_FALSE(B::IsGameBeaten(0));
}

TEST_F(EndGameTest, TheBossCommandsGoToTheProfilesFlow) {
  // The flow lives on this function's stack while the profile class keeps a pointer to it. The
  // profile is therefore destroyed and the pointer reset before the function ends.
  BossFlow flow;
  CharacterProfile::SetFlow(&flow);
  ASSERT_TRUE(CharacterProfile::Create());
  CharacterProfile* profile = CharacterProfile::mInstance;
  profile->SetProfileSlot(0);
  // Four commands that must not reach the flow: an answer of 0, no answer at all, and stickers 9
  // and -1, which lie outside the bosses 0 to 6.
  Send("EndGame_QuitResponse?iResponse=0");
  Send("EndGame_QuitResponse");
  Send("EndGame_OnStickerSelect?iMinigame=9");
  Send("EndGame_OnStickerSelect?iMinigame=-1");
  EXPECT_EQ(flow.calls, "") << "a zero answer, no answer and no boss game do nothing";
  // 6 is the highest boss number, so this checks the upper edge of the accepted range.
  Send("EndGame_OnStickerSelect?iMinigame=6");
  Send("EndGame_QuitResponse?iResponse=1");
  EXPECT_EQ(flow.calls, "start6 quit ");
  // A request is planted so that its clearing by the next command can be seen. Left at 0, the
  // check below would pass whatever the command did.
  profile->mStickerStoreRequest = 1;
  // Finishing goes through the same flow call as quitting, which is why a second "quit " joins the
  // log.
  Send("EndGame_OnFinished");
  EXPECT_EQ(flow.calls, "start6 quit quit ");
  EXPECT_EQ(profile->mStickerStoreRequest, 0u);
  CharacterProfile::Destroy();
  CharacterProfile::SetFlow(nullptr);
}

TEST_F(EndGameTest, TheTournamentsEndNamesTheWinnerAndEndsThePostGame) {
  // Asked before the mode exists: both ids come back as -1 instead of a player.
  EXPECT_EQ(Ask("EndTourney_OnLoad"), "iWinningPlayerId=-1&iWinningPlayerAvatarId=-1") << "no series";
  ASSERT_TRUE(MultiplayerMode::Create());
  Teams teams;
  teams.mNumPlayers = 2;
  MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  MultiplayerMode::mInstance->StartPointSeries(1);
  // Player 1 leads with 50 points against 0, and the two places beyond the two players hold -1.
  MultiplayerMode::mInstance->AddRoundResults(0, 50, -1, -1);
  // The winner's avatar is looked up by player id in the chosen kids, so a 7 at index 1 must come
  // back beside winner 1.
  fe_->mChosenKids[1] = 7;
  EXPECT_EQ(Ask("EndTourney_OnLoad"), "iWinningPlayerId=1&iWinningPlayerAvatarId=7");
  ScreenTestGame* game = Run("TBLL");
  Send("EndTourney_OnButtonClick");
  EXPECT_EQ(game->mPostGameChoice, 1);
}

// The test disc's boss screen: A challenges the chosen boss, the pad's right
// moves over the seven stickers to the quit button, shown while a boss is left.
TEST_F(EndGameTest, TheBossScreenChallengesABossOrQuits) {
  BossFlow flow;
  CharacterProfile::SetFlow(&flow);
  ASSERT_TRUE(CharacterProfile::Create());
  CharacterProfile::mInstance->SetProfileSlot(0);
  for (int g : {0, 2, 5}) B::SetBeatenGame(g, true);
  ShowDiscScreen("endgame/EndGame", "EndGame");
  // Key 2 is the pad's right and key 120 is A. One step from the first sticker reaches boss 1,
  // hence "start1 ".
  Key(2);
  Key(120);
  EXPECT_EQ(flow.calls, "start1 ");
  // From sticker 1, five steps reach sticker 6 and the sixth the quit button. The three left over
  // must not carry the focus off it.
  for (int i = 0; i < 9; ++i) Key(2);
  Key(120);
  EXPECT_EQ(flow.calls, "start1 quit ") << "past the seventh sticker the quit button";

  // The flags are set before the screen is shown again, so that its load request already answers
  // without a quit button.
  for (int g = 0; g < 7; ++g) B::SetBeatenGame(g, true);
  flow.calls.clear();
  ShowDiscScreen("endgame/EndGame", "EndGame");
  // Six steps lead from the first sticker to the seventh. The other three have nowhere to go, so A
  // still challenges boss 6.
  for (int i = 0; i < 9; ++i) Key(2);
  Key(120);
  EXPECT_EQ(flow.calls, "start6 ") << "all beaten: no quit button to move to";
  CharacterProfile::Destroy();
  CharacterProfile::SetFlow(nullptr);
}

// The test disc's tournament screen: A ends the game's post-game phase.
TEST_F(EndGameTest, TheTournamentScreenEndsThePostGameOnA) {
  ScreenTestGame* game = Run("TBLL");
  ShowDiscScreen("endtourney/EndTourney", "EndTourney");
  // Still -1 after the screen came up: showing it makes no choice, and the 1 below comes from the
  // key.
  EXPECT_EQ(game->mPostGameChoice, -1);
  Key(120);
  EXPECT_EQ(game->mPostGameChoice, 1);
}

TEST_F(EndGameTest, TheConversationOverlayNamesTheSpeakerByKey) {
  const std::vector<uint8_t> table = brisko::tools::WriteLocFile({{u"Tess", u"Otto"}});
  // Each key is paired with the position of its text, 0 for Tess and 1 for Otto. The second key is
  // exactly thirty-one characters long, the most that a speaker's key keeps.
  const std::vector<uint8_t> index =
      brisko::tools::WriteStringIdx({{"N_KID_TESS", 0}, {"N_KID_0123456789012345678901234", 1}});
  Locale strings(const_cast<uint8_t*>(table.data()), uint32_t(table.size()), const_cast<uint8_t*>(index.data()),
                 uint32_t(index.size()), false);
  // The manager's own table is remembered and put back at the end, because the local one goes out
  // of scope with this function and would leave a dangling pointer.
  Locale* own = fe_->mStringTable;
  fe_->mStringTable = &strings;

  EXPECT_EQ(Ask("Conversation_GetName"), "iCharacterName=") << "no speaker yet";
  WorldHud::Get().SetConversationSpeaker("N_KID_TESS");
  EXPECT_EQ(Ask("Conversation_GetName"), "iCharacterName=Tess");
  WorldHud::Get().SetConversationSpeaker("N_KID_NOBODY");
  EXPECT_EQ(Ask("Conversation_GetName"), "iCharacterName=") << "a key the table lacks gives no name";
  // Forty characters keep thirty-one, which is the second key.
  WorldHud::Get().SetConversationSpeaker("N_KID_0123456789012345678901234567890123");
  // The cut is checked on the stored key first, then through the name it finds, so a wrong length
  // shows up here and not merely as an empty name.
  EXPECT_STREQ(ConversationHandlers::GetInstance()->GetLV()->GetNameId(), "N_KID_0123456789012345678901234");
  EXPECT_EQ(Ask("Conversation_GetName"), "iCharacterName=Otto");

  // Outside a conversation: no line, no answers, and a choice that moves nothing.
  ConversationManager::Create();
  EXPECT_EQ(Ask("Conversation_GetDialogueText"), "iDialogueText=");
  EXPECT_EQ(Ask("Conversation_GetResponses"), "iResponse=");
  // With no conversation running the selection still reports a next node, and the command after it
  // is still taken.
  EXPECT_EQ(Ask("Conversation_OnPlayerSelect?iIndexSelected=0"), "iHasNextNode=1");
  EXPECT_TRUE(Send("ConversationOnButtonNext"));
  ConversationManager::Destroy();
  fe_->mStringTable = own;
}

}  // namespace
