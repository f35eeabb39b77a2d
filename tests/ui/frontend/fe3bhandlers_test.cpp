// The multiplayer set-up with its rule options, the sticker book and the
// sticker store through the layer's broker, over a small database: what each
// request answers and what each command changes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/base/Locale.h"
#include "tests/ui/frontend/fe3b_fixture.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "ui/frontend/handlers/StickerStoreHandlers.h"
#include "ui/frontend/handlers/WideFill.h"

namespace {

using fe3btest::Fe3bTest;

TEST_F(Fe3bTest, MultiplayerSetUp) {
  FrontEnd();
  // Which games each player count sees.
  const struct {
    // The expected answer has nine flags. Two players get nine ones, while for three or four
    // players entries 0, 2 and 6 are 0.
    int players;
    const char* hide;
  } hides[] = {{2, "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1\x7f" "1"},
               {3, "0\x7f" "1\x7f" "0\x7f" "1\x7f" "1\x7f" "1\x7f" "0\x7f" "1\x7f" "1"},
               {4, "0\x7f" "1\x7f" "0\x7f" "1\x7f" "1\x7f" "1\x7f" "0\x7f" "1\x7f" "1"}};
  for (const auto& h : hides) {
    EXPECT_TRUE(Send(("MultiPlayer_SetNumberPlayers?iNumberPlayers=" + std::to_string(h.players)).c_str()));
    // Choosing the number of players moves the flow to state 16, whichever count was sent.
    EXPECT_EQ(fe_->GetFEGameState(), 16);
    EXPECT_EQ(Field(Ask("MultiPlayer_SelectGameOnLoad"), "aiHideMinigame"), h.hide) << h.players;
  }
  // Four players in footie, teams 1, 1, 2, 2.
  EXPECT_TRUE(Send("MultiPlayer_SetPlayerAvatars?aiPlayerAvatarIds=3\x7f" "5\x7f" "7\x7f" "9"));
  // Type 4 is footie: the default rules read below hold the database's 8 goals at index 2.
  EXPECT_TRUE(Send("MultiPlayer_SetMinigame?iMiniGameType=4"));
  EXPECT_TRUE(Send("MultiPlayer_SetRulesType?iMultiPlayerRulesType=0"));
  EXPECT_EQ(states_, "") << "a team game waits for its teams";
  EXPECT_EQ(MultiPlayerHandlers::GetDefaultRules()[2], 8);
  EXPECT_TRUE(Send("MultiPlayer_SetTeams?aiTeams=1\x7f" "1\x7f" "2\x7f" "2"));
  // Checked before the text is cut, since size() - 2 on a shorter string would wrap round to a
  // huge position.
  ASSERT_GE(states_.size(), 2u);
  EXPECT_EQ(states_.substr(states_.size() - 2), "3 ") << "into the multiplayer game";
  const Teams& t = MultiPlayerHandlers::GetTeamInfo();
  const char* kids[] = {"k3", "k5", "k7", "k9"};
  // Team and slot expected for each player. Teams are numbered from 1 in the command and from 0
  // here, so player 2, the first one of team 2, sits at {1, 0}.
  const int at[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  bool taken[10] = {};
  for (int p = 0; p < 4; ++p) {
    // A player's control value is 2 plus the player number, so the four players hold 2 to 5.
    EXPECT_EQ(t.Member(at[p][0], at[p][1]).mControl, 2 + p) << p;
    EXPECT_EQ(t.Member(at[p][0], at[p][1]).mKey, bkIDatabase::GetKey(kids[p])) << p;
  }
  // Each of the eight members is matched against the ten kids. A kid met a second time fails at
  // once, and so the kids that fill up the teams must differ from the players' own and from each
  // other.
  for (int i = 0; i < 10; ++i)
    for (int m = 0; m < 8; ++m)
      if (t.mMembers[m].mKey == bkIDatabase::GetKey(("k" + std::to_string(i)).c_str())) {
        EXPECT_FALSE(taken[i]) << "kid " << i << " twice";
        taken[i] = true;
      }
  // Slots 2 and 3 of both teams belong to no player and carry control 6.
  for (int team = 0; team < 2; ++team)
    for (int slot = 2; slot < 4; ++slot) EXPECT_EQ(t.Member(team, slot).mControl, 6);
  // Eight different kids for two teams of four: a member whose key matched none of the ten would
  // leave the sum short.
  int used = 0;
  for (bool b : taken) used += b;
  EXPECT_EQ(used, 8);

  // Missing elements are refused.
  states_.clear();
  // Two teams for four players. The command itself is still handled, so Send answers true, but no
  // game state is asked for.
  EXPECT_TRUE(Send("MultiPlayer_SetTeams?aiTeams=1\x7f" "2"));
  EXPECT_EQ(states_, "");
  // Quick play: one player with the profile's kid.
  p_->GetProfile()->mCharacterId = 6;
  fe_->SetFEGameState(13);
  MultiPlayerHandlers::SetForQuickPlay();
  EXPECT_EQ(Field(Ask("MultiPlayer_SetUpOnLoad"), "iNumPlayers"), "1");
  EXPECT_EQ(MultiPlayerHandlers::GetPlayerAvatarId(0), 6);
}

TEST_F(Fe3bTest, CustomRulesLaunchAGameWithoutTeamsInFixedSlots) {
  FrontEnd();
  Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=2");
  // The kids are 4 and 2, not in rising order, so swapped players would show in the keys below.
  Send("MultiPlayer_SetPlayerAvatars?aiPlayerAvatarIds=4\x7f" "2");
  Send("MultiPlayer_SetMinigame?iMiniGameType=2");
  // Rules type 1 is the custom set. The game then waits for its rules, as the team game above
  // waited for its teams.
  Send("MultiPlayer_SetRulesType?iMultiPlayerRulesType=1");
  states_.clear();
  Send("MultiPlayer_SetGameRules?aiRules=0\x7f" "1\x7f" "5\x7f" "0");  // one short of tetherball's five
  EXPECT_EQ(states_, "");
  // The fifth value completes the list, and the game starts without any teams having been sent.
  Send("MultiPlayer_SetGameRules?aiRules=0\x7f" "1\x7f" "5\x7f" "0\x7f" "3");
  ASSERT_GE(states_.size(), 2u);
  EXPECT_EQ(states_.substr(states_.size() - 2), "3 ");
  const Teams& t = MultiPlayerHandlers::GetTeamInfo();
  // Without teams, player 0 takes the first slot of team 0 and player 1 the first slot of team 1.
  // The slot next to player 0 has control 6, as the places without a player have in footie.
  EXPECT_EQ(t.Member(0, 0).mKey, bkIDatabase::GetKey("k4"));
  EXPECT_EQ(t.Member(0, 0).mControl, 2);
  EXPECT_EQ(t.Member(1, 0).mKey, bkIDatabase::GetKey("k2"));
  EXPECT_EQ(t.Member(1, 0).mControl, 3);
  EXPECT_EQ(t.Member(0, 1).mControl, 6);
}

TEST_F(Fe3bTest, PlayerSetupExitGoesBackByTheFlowState) {
  FrontEnd();
  // The root movie logs the calls made to it. The number beside a name is how many arguments it
  // writes, and an array counts as one.
  ShowTracingRoot({{"SetNextButtonVisibility", 1}, {"MultiPlayer_RegisterController", 1}});
  Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=2");
  // A flow state before the exit, a piece of the log it must produce and the state afterwards.
  // States 9 and 17 step back to 4 and 16, while the other three keep their state.
  const struct {
    int flow;
    std::string calls;
    int flowAfter;
  } cases[] = {
      {9, "SetNextButtonVisibility(0) ", 4},
      {10, "", 10},
      {17, "SetNextButtonVisibility(0) SetCursorVisibility(0,1) SetCursorVisibility(1,1) ", 16},  // player, then shown
      {13, "CloseScreen() ", 13},
      {5, "ReplaceScreen(Profile) ", 5},
  };
  for (const auto& c : cases) {
    fe_->SetFEGameState(c.flow);
    // The log keeps growing over the cases, so its length is noted here and only what came after
    // is compared.
    const std::string before = Log();
    EXPECT_TRUE(Send("PlayerSetup_Exit"));
    Qip::Update(30);
    const std::string calls = Log().substr(before.size());
    // An empty expectation needs its own exact comparison, because searching for an empty string
    // succeeds in any log.
    if (c.calls.empty())
      EXPECT_EQ(calls, "") << c.flow;
    else
      EXPECT_NE(calls.find(c.calls), std::string::npos) << c.flow << ": " << calls;
    EXPECT_EQ(fe_->GetFEGameState(), c.flowAfter) << c.flow;
  }
  const std::string before = Log();
  // Controllers 0 and 2 are active. The four flags reach the movie as one array argument, 1 0 1 0.
  const bool active[4] = {true, false, true, false};
  MultiPlayerHandlers::ResetNumActiveControllers(active);
  Qip::Update(30);
  EXPECT_EQ(Log().substr(before.size()), "MultiPlayer_RegisterController(1\x7f" "0\x7f" "1\x7f" "0) ");
}

TEST_F(Fe3bTest, ACharacterListOfThirtyIsRefused) {
  FrontEnd();
  // The fixture's database is closed before another is opened under the same names. Its blocks
  // stay in blocks_ until the tear-down frees them.
  Attrib::ShutdownVaults();
  // Thirty kids, k0 to k29, against the ten of the fixture's list. This database holds no other
  // class.
  std::string list = "class character_select\ncollection character_select character\nstring[] characterlist =";
  for (int i = 0; i < 30; ++i) list += " \"k" + std::to_string(i) + "\"";
  images_ = attribtest::WriteText(list + "\n");
  ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", Copy(images_.vlt), uint32_t(images_.vlt.size()), "db.bin",
                                              Copy(images_.bin), uint32_t(images_.bin.size())));
  Send("MultiPlayer_SetNumberPlayers?iNumberPlayers=1");
  Send("MultiPlayer_SetPlayerAvatars?aiPlayerAvatarIds=0");
  Send("MultiPlayer_SetMinigame?iMiniGameType=2");
  // Tetherball has no team step to wait for, so a launch would have shown in states_ by now.
  Send("MultiPlayer_SetRulesType?iMultiPlayerRulesType=0");
  EXPECT_EQ(states_, "");
}

TEST_F(Fe3bTest, RuleOptions) {
  FrontEnd();
  // Visited areas decide which locations are open, and with this single one visited the locked
  // flags below come out mixed.
  p_->SetAreaVisited(Enums::AREA_NATURE, true);  // the woods; not the stadium nor the park
  const struct {
    // A rule of -1 stands for the screen's load request, which carries the number of rules. Other
    // values ask for that one rule.
    int players, type, rule;
    const char* field;
    // The default option is a position in the list of values, not the value. RC cars offer 0, 1, 2
    // and 4 for a default difficulty of 4, which is position 3. Tetherball offers 3 and 5 rounds
    // for a default of 5, which is position 1.
    std::string want;
  } cases[] = {
      {1, 0, -1, "iNumberRules", "5"},
      {2, 0, -1, "iNumberRules", "3"},
      {1, 0, 0, "iNumberOptions", "3"},
      {1, 0, 0, "aiOptionsValue", "0\x7f" "2\x7f" "3"},
      {1, 0, 0, "aiLocked", "0\x7f" "0\x7f" "1"},
      {1, 0, 0, "iDefaultOption", "2"},
      {1, 1, 0, "aiLocked", "0\x7f" "1\x7f" "0\x7f" "1"},
      {1, 2, 4, "aiOptionsValue", "3\x7f" "5"},
      {1, 2, 4, "iNumberOptions", "2"},
      {1, 2, 4, "iDefaultOption", "1"},
      {1, 1, 1, "aiOptionsValue", "0\x7f" "1\x7f" "2\x7f" "4"},
      {1, 1, 1, "aiLocked", "0\x7f" "0\x7f" "0\x7f" "0"},
      {1, 1, 1, "iDefaultOption", "3"},
      {1, 2, 2, "iDefaultOption", "2"},  // 7 rotations: 5, 6, 7
  };
  for (const auto& c : cases) {
    // Players, game and rules type are sent anew for every case, since the answer depends on them:
    // game 0 has five rules for one player but three for two.
    Send(("MultiPlayer_SetNumberPlayers?iNumberPlayers=" + std::to_string(c.players)).c_str());
    Send(("MultiPlayer_SetMinigame?iMiniGameType=" + std::to_string(c.type)).c_str());
    Send("MultiPlayer_SetRulesType?iMultiPlayerRulesType=1");
    const std::string reply = c.rule < 0 ? Ask("MultiPlayer_GameRulesOnLoad")
                                         : Ask(("MultiPlayer_GetGameRule?iRule=" + std::to_string(c.rule)).c_str());
    EXPECT_EQ(Field(reply, c.field), c.want) << c.type << " " << c.rule << " " << c.field;
  }
  Send("MultiPlayer_SetMinigame?iMiniGameType=1");
  // The four rules are 0 to 3, so 4 is the first one past the end. The whole answer is empty, not
  // just one field.
  EXPECT_EQ(Ask("MultiPlayer_GetGameRule?iRule=4"), "") << "RC cars have four rules";
}

TEST_F(Fe3bTest, StickerBook) {
  StickerBookHandlers* book = StickerBookHandlers::GetInstance();
  ASSERT_NE(book, nullptr);
  // The game's type followed by three stickers, 4, 7 and 9, which come back below as the numbers
  // at the end of the names.
  book->WonSticker(2, 4, 7, 9);
  EXPECT_EQ(Ask("StickerBook_RewardLoad"), "iReward=1&iMinigameType=2");
  // The reward flag is spent by the first request, while the game type stays.
  EXPECT_EQ(Ask("StickerBook_RewardLoad"), "iReward=0&iMinigameType=2");
  const std::string won = Ask("StickerBook_RewardGetStickers");
  EXPECT_EQ(Field(won, "astrStickerNames"),
            "T_StickerName_Tetherball4\x7fT_StickerName_Tetherball7\x7fT_StickerName_Tetherball9");
  // Won stickers carry no price, and -1 stands in its place.
  EXPECT_EQ(Field(won, "aStrPriceList"), "-1\x7f-1\x7f-1");
  // A bought sticker keeps its price: 12 and 150 come back as the id and as "x 150".
  book->GotNewSticker(6, 12, 150);
  const std::string bought = Ask("StickerBook_GetSticker");
  EXPECT_EQ(Field(bought, "iStickerID"), "12");
  EXPECT_EQ(Field(bought, "strStickerName"), "T_StickerName_WallBall12");
  EXPECT_EQ(Field(bought, "strPrice"), "x 150");
  // An empty page still lists its abilities (wallball 3 to 5; only 3 and 4 have records).
  const std::string empty = Ask("StickerBook_LayoutLoad?iMinigameType=6");
  EXPECT_EQ(Field(empty, "iNumStickers"), "0");
  EXPECT_EQ(Field(empty, "aiStickerID"), "");
  // Abilities 3 and 4 have the stickers 12 and 13 in the database. Ability 5 has no record and
  // gives -1, which goes into its name as it stands.
  EXPECT_EQ(Field(empty, "astrAbilityStringId"),
            "T_StickerName_WallBall12\x7fT_StickerName_WallBall13\x7fT_StickerName_WallBall-1");
  EXPECT_EQ(Field(empty, "aiAbilityLocked"), "1\x7f" "1\x7f" "1");
  // Nine stickers: the first eight are kept.
  std::string save = "StickerBook_LayoutSave?iNumStickers=9";
  // The four arrays get the same values, 1 to 9, so the ninth would be easy to spot had it been
  // kept.
  for (const char* a : {"aiStickerID", "aiStickerPositionX", "aiStickerPositionY", "aiStickerOrientation"}) {
    save += std::string("&") + a + "=";
    for (int i = 0; i < 9; ++i) save += (i ? "\x7f" : "") + std::to_string(i + 1);
  }
  EXPECT_TRUE(Send(save.c_str()));
  // The count is cut to 8 along with the arrays. The save went to page 6 because the layout
  // request before it had opened that page.
  EXPECT_EQ(p_->GetStickerBookPage(6)->mCount.get(), 8u);
  EXPECT_EQ(Field(Ask("StickerBook_LayoutLoad?iMinigameType=6"), "aiStickerPositionX"),
            "1\x7f" "2\x7f" "3\x7f" "4\x7f" "5\x7f" "6\x7f" "7\x7f" "8");
  // The exit with an unknown choice does nothing.
  flow_.calls.clear();
  Send("StickerBook_Exit?iSelected=2");
  EXPECT_EQ(flow_.calls, "");
  // The unknown choice also leaves the page open, so the current one is still 6.
  EXPECT_EQ(StickerBookHandlers::GetCurrentPage(), 6);
  // The final sticker.
  p_->GetProfile()->mCharacterId = 3;
  book->GotFinalSticker();
  const std::string final = Ask("StickerBook_LayoutLoad?iMinigameType=7");
  EXPECT_EQ(Field(final, "iNumStickers"), "1");
  // The final sticker arrives already placed at 280,10, with no layout saved for page 7.
  EXPECT_EQ(Field(final, "aiStickerPositionX") + "," + Field(final, "aiStickerPositionY"), "280,10");
  // The way to the cover is closed while the final sticker is being given. After the exit below,
  // the same page answers 1 again.
  EXPECT_EQ(Field(final, "iCoverButtonEnabled"), "0");
  EXPECT_EQ(Field(final, "astrAbilityStringId"), "(absent)");
  Send("StickerBook_Exit?iSelected=0");
  EXPECT_EQ(flow_.calls, "closebook ");
  EXPECT_EQ(Field(Ask("StickerBook_LayoutLoad?iMinigameType=7"), "iCoverButtonEnabled"), "1");
}

// The final-sticker page (7) and free throw's (8) have no ability stickers and
// price every sticker at -1 (type 0); with no page (10, after leaving one) a
// layout writes nothing.
TEST_F(Fe3bTest, PagesWithoutAbilitiesAndNoPage) {
  for (int type : {7, 8}) {
    SCOPED_TRACE(type);
    ProfileStickerPage* page = p_->GetStickerBookPage(type);
    ASSERT_NE(page, nullptr);
    // The sticker is put on the page directly, so that the layout has something to price without a
    // purchase or a save.
    page->mCount = 1;
    page->mEntries[0][0] = 201;  // a tetherball ability's sticker id, priced 40 on its own page
    const std::string layout = Ask(("StickerBook_LayoutLoad?iMinigameType=" + std::to_string(type)).c_str());
    EXPECT_EQ(Field(layout, "iNumStickers"), "1");
    // The price is -1 and not the 40 that sticker 201 costs on tetherball's page: it depends on
    // the page, not on the sticker id alone.
    EXPECT_EQ(Field(layout, "astrPriceList"), "-1");
    EXPECT_EQ(Field(layout, "aiStickerTypes"), "0");
    EXPECT_EQ(Field(layout, "astrAbilityStringId"), "(absent)");
    EXPECT_EQ(Field(layout, "aiAbilityLocked"), "(absent)");
  }
  Send("StickerBook_Exit?iSelected=0");
  // The save that follows means nothing unless the exit really left the book without a page, hence
  // the hard assertion.
  ASSERT_EQ(StickerBookHandlers::GetCurrentPage(), StickerBookHandlers::kNoPage);
  Send("StickerBook_LayoutSave?iNumStickers=1&aiStickerID=5&aiStickerPositionX=1&aiStickerPositionY=2&aiStickerOrientation=0");
  // Pages 7 and 8 still hold the one sticker planted above, and the others must be empty. A save
  // that had landed on one of those would leave a count of 1 there.
  for (int type = 0; type < StickerBookHandlers::kNumPages; ++type)
    EXPECT_EQ(p_->GetStickerBookPage(type)->mCount.get(), type >= 7 ? 1u : 0u) << type;
}

TEST_F(Fe3bTest, CoverTitleBySuffixAndLanguage) {
  // A name ending in s: the same name gets title 01 in language 0 and title 00 in language 1.
  p_->SetProfileName(u"Chris");
  const struct {
    int language;
    const char* want;
  } cases[] = {{0, "T_StickerBookCoverTitle01"}, {1, "T_StickerBookCoverTitle00"}};
  for (const auto& c : cases) {
    fe_->SetCurrentLanguage(c.language, 0);
    EXPECT_EQ(Field(Ask("StickerBookCover_LoadLayout"), "iPlayerName"), c.want) << c.language;
  }
}

TEST_F(Fe3bTest, CoverSaves) {
  flow_.calls.clear();
  // Quitting after the save hangs on the callback. A good save closes the cover and asks for game
  // state 0.
  Send("StickerBookCover_OnSave?iQuitAfterSave=1");
  EXPECT_EQ(flow_.calls, "save?+callback closecover ");
  EXPECT_EQ(states_, "0 ");
  flow_.calls.clear();
  states_.clear();
  // Without quitting, the save is asked for with no callback, so nothing closes and no state
  // follows.
  Send("StickerBookCover_OnSave?iQuitAfterSave=0");
  EXPECT_EQ(flow_.calls, "save? ");
  EXPECT_EQ(states_, "");
  // Refused at the question: the slot is as it was.
  const int before = p_->GetSlot(0)->mMarbles;
  // Twenty-five marbles that were not saved. The slot's count is read before them and must be the
  // same after the refusal.
  p_->AddMarbles(25);
  flow_.saveOk = false;
  flow_.calls.clear();
  Send("StickerBookCover_OnSave?iQuitAfterSave=1");
  // The callback got false and did not close the cover: no "closecover " follows.
  EXPECT_EQ(flow_.calls, "save?+callback ");
  EXPECT_EQ(p_->GetSlot(0)->mMarbles, before);
  EXPECT_EQ(states_, "");
}

TEST_F(Fe3bTest, StickerStore) {
  // With ability 14 owned, the middle one of the three iSticker flags below is 1.
  p_->GetProfile()->mAbilities[14] = 1;  // the second tetherball ability
  Send("StickerStore_SetMinigame?iMinigameType=2");
  const std::string page = Ask("StickerStorePage_OnLoad");
  EXPECT_EQ(Field(page, "iStickerTotal"), "3");
  EXPECT_EQ(Field(page, "iSticker"), "0\x7f" "1\x7f" "0");
  EXPECT_EQ(Field(page, "iStickerPrice"), "40\x7f" "150\x7f" "80");
  EXPECT_EQ(Field(page, "aiStickerId"), "201\x7f" "202\x7f" "203");
  // Adding the difference brings the total to exactly 100, whatever the new profile started with.
  p_->AddMarbles(100 - p_->GetTotalMarbleCount());
  Send("StickerStorePage_OnBuy?iSticker=202");
  const std::string confirm = Ask("PurchaseConfirm_OnLoad");
  EXPECT_EQ(Field(confirm, "iPrice"), "150");
  // 100 marbles less the price of 150. The screen is given the negative remainder as it is, not
  // cut to 0.
  EXPECT_EQ(Field(confirm, "iAfterMarble"), "-50");
  flow_.calls.clear();
  // Answer 0 is the no: the flow is not asked, and the chosen sticker falls back to -1.
  Send("PurchaseConfirm_Answer?iAnswer=0");
  EXPECT_EQ(flow_.calls, "");
  EXPECT_EQ(StickerStoreHandlers::GetChosenSticker(), -1);
  // An id the page lacks gives a price of 0, and even a yes to it buys nothing.
  Send("StickerStorePage_OnBuy?iSticker=999");  // not on the page
  EXPECT_EQ(Field(Ask("PurchaseConfirm_OnLoad"), "iPrice"), "0");
  Send("PurchaseConfirm_Answer?iAnswer=1");
  EXPECT_EQ(flow_.calls, "");
  Send("StickerStorePage_OnBuy?iSticker=202");
  Send("PurchaseConfirm_Answer?iAnswer=1");
  // The three numbers are the game type, the sticker id and the sticker's place on the page, where
  // 202 is the second and so has index 1.
  EXPECT_EQ(flow_.calls, "bought2,202,1 ");
  // The flow takes 150 from 100 marbles, and the total stops at 0 instead of going below it.
  EXPECT_EQ(p_->GetTotalMarbleCount(), 0);
  flow_.calls.clear();
  Send("StickerStorePage_OnClick?iSelected=1");
  EXPECT_EQ(flow_.calls, "");
}

TEST_F(Fe3bTest, TheConfirmationOrdersNameAndPriceByRegion) {
  // The text with two places stands in for the real question, so the answer shows directly which
  // of name and price came first.
  std::vector<uint8_t> table = brisko::tools::WriteLocFile({{u"Mega", u"[%s|%s]"}});
  std::vector<uint8_t> index =
      brisko::tools::WriteStringIdx({{"T_StickerName_Tetherball202", 0}, {"M_StickerPurchaseConfirmation", 1}});
  Locale strings(table.data(), uint32_t(table.size()), index.data(), uint32_t(index.size()), false);
  Locale* own = fe_->mStringTable;
  fe_->mStringTable = &strings;
  Send("StickerStore_SetMinigame?iMinigameType=2");
  // Sent for what it sets up, and the answer is not looked at.
  Ask("StickerStorePage_OnLoad");
  Send("StickerStorePage_OnBuy?iSticker=202");
  const struct {
    int build;
    const char* want;
  } cases[] = {{BUILD_US, "[Mega|150]"}, {BUILD_JP, "[150|Mega]"}, {BUILD_EU, "[Mega|150]"}, {BUILD_KR, "[Mega|150]"}};
  for (const auto& c : cases) {
    // The sticker is chosen once, and only the build changes between the answers. The Japanese
    // build puts the price first and the other three put the name first.
    gnCurrentBuild = c.build;
    EXPECT_EQ(Field(Ask("PurchaseConfirm_OnLoad"), "strStickerPurchaseText"), c.want) << c.build;
  }
  // The local table goes out of scope with this function, so the manager must have its own back
  // before then.
  fe_->mStringTable = own;
}

TEST(WideFill, FillsEachConversionWithTheNextText) {
  char16_t out[32];
  // The texts are used up in order, and the letter of the conversion makes no difference: %d takes
  // the text "150" just as %s would. A third conversion finds no text left and writes nothing, and
  // %% becomes one percent sign without taking a text.
  const char16_t* texts[] = {u"Ace", u"150"};
  const struct {
    const char16_t* format;
    std::u16string want;
  } cases[] = {{u"Buy %s for %d?", u"Buy Ace for 150?"}, {u"%ls|%i|%s", u"Ace|150|"}, {u"100%%", u"100%"}};
  for (const auto& c : cases) {
    FillWideFormat(out, 32, c.format, texts, 2);
    EXPECT_EQ(std::u16string(out), c.want);
  }
  // Room for four characters includes the closing zero, so "Ace" fills it and nothing of "150"
  // gets in.
  FillWideFormat(out, 4, u"%s%s", texts, 2);
  EXPECT_EQ(std::u16string(out), u"Ace");
}

}  // namespace
