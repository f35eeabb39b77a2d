/*
 * Tests the player profile from its database defaults through conversations, minigame results,
 * boss games and purchases to grading, saving and loading. The fixture loads kDatabase, points the
 * game's globals at a small world of its own and creates the profile singleton last. A test picks
 * a slot, which makes its record the working copy, and changes reach the slot itself only with a
 * save. StartInitialConversation remembers the NPC spoken to, and EndMiniGame credits its result
 * to that NPC, so the first must come before the second.
 */
#include "core/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attrib_fixture.h"
#include "audio/game/Audio.h"
#include "core/GameState.h"
#include "core/ProductCode.h"
#include "core/gameflow.h"
#include "foundation/base/Locale.h"
#include "input/controller.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCUtility.h"
#include "tests/platform/trc_forget.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/conversation/conversationmanager.h"

namespace {

using attribtest::AttribTest;

// Four NPCs that get records (a minigame, no minigame reference at all, and a
// sticker kid with area conversations), one that only counts as high-fiveable,
// and the base that is skipped. Dares defined: 2 + 3 + 3 (a collection without
// a parent reads its absent dares as 0, and those count).
constexpr const char* kDatabase = R"(
class bestiary
collection bestiary base
bool highfiveable = false
collection bestiary kid_tether : base
Attrib::RefSpec minigame = minigames/mg_tetherball_easy
bool highfiveable = true
collection bestiary kid_dodge : base
Attrib::RefSpec minigame = minigames/mg_dodgeball_med
collection bestiary kid_plain : base
bool highfiveable = true
collection bestiary sticker_kid : base
Attrib::RefSpec minigame = minigames/base
int32 area_conversations = 1
collection bestiary bystander : base
Attrib::RefSpec minigame = minigames/base
bool highfiveable = true

class minigames
collection minigames base
int32 minigame_dare_1 = -1
int32 minigame_dare_2 = -1
int32 minigame_dare_3 = -1
collection minigames mg_tetherball_easy : base
int32 minigame_dare_1 = 4
int32 minigame_dare_2 = 5
int32 Sticker1 = 11
int32 Sticker2 = 12
int32 Sticker3 = 13
int32 marbles_won_game = 20
int32[] marbles_won_dares = 5 6 7
int32 minigame_id = 2
collection minigames mg_dodgeball_med : base
int32 minigame_dare_1 = 1
int32 minigame_dare_2 = 2
int32 minigame_dare_3 = 3
int32 marbles_won_game = 30
int32[] marbles_won_dares = 8 9 10
int32 minigame_id = 3
collection minigames mg_nodares

class marbles
collection marbles school_marbles
hmVector3[] positions = (0 0 0) (1 0 0)
collection marbles nature_marbles
hmVector3[] positions = (0 0 0) (1 0 0) (2 0 0)

class high_scores
collection high_scores scores
Structs::BK_HighScore[] score = {2 "T_HS_TETHER" 300} {3 "T_HS_DODGE" 4500} {12 "T_HS_TETHER" 9}

class abilities
collection abilities mg_dodgeball
Structs::BK_Ability[] ability = {0 30 101} {1 40 102} {2 50 103}
)";

constexpr int kTotalDares = 8;

std::u16string Text(const be_u16* field, int n = ProfileData::kNameLength) {
  // Stops at the first zero or at the end of the field, so a full field without a terminator is
  // not read past.
  std::u16string s;
  for (int i = 0; i < n && field[i] != 0; ++i) s += static_cast<char16_t>(field[i].get());
  return s;
}


// The world, its walkable part and the characters are members here and the game reaches them
// through gWorld, so the pointer is cleared in TearDown before they go.
class Profile : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    // Must be loaded before CharacterProfile::Create below, which fills the slots with the
    // defaults, high scores and NPC records found in it.
    ASSERT_TRUE(Load(Write(kDatabase)));
    // Two strings, reached by index: T_HS_TETHER gives "Tom" and T_HS_DODGE "Dominique". The
    // Locale gets raw pointers into both buffers, which are members so that they last as long as
    // it does.
    table_ = brisko::tools::WriteLocFile({{u"Tom", u"Dominique"}});
    index_ = brisko::tools::WriteStringIdx({{"T_HS_TETHER", 0}, {"T_HS_DODGE", 1}});
    strings_ = new Locale(table_.data(), uint32_t(table_.size()), index_.data(), uint32_t(index_.size()), false);
    FEManager::Init();
    FEManager::GetInstance()->mStringTable = strings_;
    world_.mCurrentWorld = &walkable_;
    world_.mBriskoWorld = &walkable_;
    walkable_.mCharacterManager = &characters_;
    gWorld = &world_;
    Controller::Create(CONTROL_TYPE_WORLD);
    trctest::ForgetLibrary();
    StickerBookHandlers::Create();
    // The beaten boss games are static state, and an earlier test may have left some set.
    BossEndGameHandlers::ClearAllBeatenGames();
    AccessibilityManager::Destroy();
    AccessibilityManager::Create();
    // Closing a pause screen sets this time back to zero; starting at the full delay lets a test
    // open one at once.
    GameState::sStateTimeElapsed = GameState::kPauseDelayMs;
    // The grade depends on the build, so each test starts from the same one.
    gnCurrentBuild = 4;
    CharacterProfile::sGauntletAvailable = false;
    CharacterProfile::SetFlow(&GameFlow::Get());
    ASSERT_TRUE(CharacterProfile::Create());
    p_ = CharacterProfile::mInstance;
  }
  void TearDown() override {
    StickerBookHandlers::Destroy();
    CharacterProfile::Destroy();
    // The flow is cleared only after the profile that was created with it is gone.
    CharacterProfile::SetFlow(nullptr);
    AccessibilityManager::Destroy();
    gWorld = nullptr;
    FEManager::Shutdown();
    // Deleted after the front end's shut-down, because the manager's mStringTable points at it.
    delete strings_;
    AttribTest::TearDown();
  }

  static uint64_t Key(const char* name) { return bkIDatabase::GetKey(name); }

  // A spawned NPC of the bestiary collection.
  Character* Spawn(const char* name, int type, int level, int dares) {
    const hmVector3 at(0, 0, 0);
    Character* c = characters_.SpawnCharacter(Key(name), &at, nullptr, 0, false, -1, -1);
    // An EXPECT, since gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_NE(c, nullptr) << name;
    // Written over whatever the spawn set, so the cases choose game, level and number of dares
    // freely. The tetherball kid can have three dares this way although its database entry defines
    // two.
    c->mState.mMinigameId = type;
    c->mState.mMinigameDifficulty = level;
    c->mState.mDareCount = dares;
    return c;
  }
  ProfileNPCRecord& Record(const char* name) {
    const int i = p_->GetNpcIndexByKey(Key(name));
    EXPECT_GE(i, 0) << name;
    // A missing key has already failed the test above; record 0 only serves to return a valid
    // reference.
    return p_->GetProfile()->mNPCs[i < 0 ? 0 : i];
  }

  std::vector<uint8_t> table_, index_;
  Locale* strings_ = nullptr;
  WorldMan world_;
  BriskoWorld walkable_;
  CharacterManager characters_;
  // Points at the singleton, not owned; it must be fetched again when a test destroys and
  // recreates the profile.
  CharacterProfile* p_ = nullptr;
};

TEST_F(Profile, NewProfileStartsWithTheDatabaseDefaults) {
  EXPECT_EQ(p_->GetCurrentSlot(), -1);
  for (int s = 0; s < CharacterProfile::kNumSlots; ++s) {
    const ProfileData& r = *p_->GetSlot(s);
    EXPECT_EQ(Text(r.mName), u"EMPTY");
    EXPECT_EQ(r.mCharacterId, -1);
    // Types 0 to 6 start locked at 0, and the last two start at 5, the highest level a sound
    // record may hold.
    const int unlock[9] = {0, 0, 0, 0, 0, 0, 0, 5, 5};
    for (int t = 0; t < 9; ++t) EXPECT_EQ(r.mUnlockLevel[t], uint32_t(unlock[t])) << "type " << t;
    EXPECT_EQ(r.mMarbles, 0);
    EXPECT_EQ(r.mHighFiveNPCs, 3u) << "kid_tether, kid_plain and bystander";
    // Two positions in school_marbles and three in nature_marbles.
    EXPECT_EQ(r.mNumHiddenMarbles, 5u);
    EXPECT_EQ(r.mHighScore[2], 300u);
    EXPECT_EQ(Text(r.mHighScoreName[2]), u"Tom");
    EXPECT_EQ(r.mHighScore[3], 4500u);
    EXPECT_EQ(Text(r.mHighScoreName[3]), u"Dominiq") << "a holder name is cut to its field";
    EXPECT_EQ(r.mHighScore[0], 0u);
    EXPECT_EQ(Text(r.mHighScoreName[0]), u"");
  }
  // No slot is current after Create, and the lookups below go through the current profile.
  p_->SetProfileSlot(0);
  struct Case {
    const char* npc;
    bool hasRecord;
  };
  const Case cases[] = {{"kid_tether", true}, {"kid_dodge", true}, {"kid_plain", true},
                        {"sticker_kid", true}, {"bystander", false}, {"base", false}};
  for (const Case& c : cases) EXPECT_EQ(p_->GetNpcIndexByKey(Key(c.npc)) >= 0, c.hasRecord) << c.npc;
  int used = 0;
  // A free record has key 0, so counting the other keys gives the NPCs that got one: the four
  // marked true above.
  for (const ProfileNPCRecord& r : p_->GetProfile()->mNPCs) used += r.mKey != 0;
  EXPECT_EQ(used, 4);
  EXPECT_EQ(CharacterProfile::GetTotalNumberDares(), kTotalDares);
}

TEST_F(Profile, StartNewProfileKeepsTheNameWhenAskedAndMakesTheSlotCurrent) {
  p_->SetProfileSlot(1);
  p_->SetProfileName(u"Alexandra");  // cut to seven characters
  p_->GetProfile()->mCharacterId = 6;
  p_->AddMarbles(40);
  // With true the name and the kid survive and the rest starts anew, so the 40 marbles are gone.
  p_->StartNewProfile(1, true);
  EXPECT_EQ(p_->GetCurrentSlot(), 1);
  EXPECT_EQ(Text(p_->GetSlot(1)->mName), u"Alexand");
  EXPECT_EQ(p_->GetSlot(1)->mCharacterId, 6);
  EXPECT_EQ(p_->GetTotalMarbleCount(), 0);
  p_->StartNewProfile(1, false);
  EXPECT_EQ(Text(p_->GetSlot(1)->mName), u"EMPTY");

  // Erasing clears only the name and the kid.
  p_->SetProfileName(u"Sam");
  p_->GetProfile()->mCharacterId = 2;
  p_->AddMarbles(7);
  // Puts the name, the kid and the seven marbles into the slot, so the erase has something to
  // clear and something to leave.
  p_->ManualSave(nullptr, false, false);
  p_->EraseProfile(1);
  EXPECT_EQ(Text(p_->GetProfile()->mName), u"EMPTY");
  EXPECT_EQ(p_->GetProfile()->mCharacterId, -1);
  EXPECT_EQ(p_->GetTotalMarbleCount(), 7);
}

// result: what the game ended with; the record before; what it earns.
TEST_F(Profile, MinigameResultsGiveCodesStickersMarblesAndDares) {
  struct Case {
    const char* why;
    int result;
    bool won;
    int dares;
    int unlockBefore;
    uint32_t code;
    uint32_t marbles;
    int daresAfter;
    int unlockAfter;
    int branch;  // started by the pop-up conversation, -1 none
  };
  // The code is 1 for a first win, 2 plus the dares done for a dare, 5 when no dare is left and 0
  // for a loss. The marbles are 20 for the first win and then 5, 6 or 7 by dare, and the branch is
  // the code plus 6. The unlock level becomes the larger of its old value and the kid's level 2 +
  // 1: 1 becomes 3, 4 stays 4.
  const Case cases[] = {
      {"first win raises the unlock level to level + 1", 1, false, 0, 1, 1, 20, 0, 3, 7},
      {"first win never lowers the unlock level", 1, false, 0, 4, 1, 20, 0, 4, 7},
      {"first dare", 1, true, 0, 3, 2, 5, 1, 3, 8},
      {"second dare", 1, true, 1, 3, 3, 6, 2, 3, 9},
      {"third dare", 1, true, 2, 3, 4, 7, 3, 3, 10},
      {"a win after every dare earns nothing", 1, true, 3, 3, 5, 0, 3, 3, 11},
      {"a loss changes nothing", 0, true, 1, 3, 0, 0, 1, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    p_->StartNewProfile(0, false);
    // Removes the kids of the case before, so that the indicator counts start at zero with new
    // characters.
    characters_.UnInitializeBE();
    walkable_.mPickUpPending = false;
    StickerBookHandlers::Destroy();
    StickerBookHandlers::Create();  // no reward, no page
    Character* kid = Spawn("kid_tether", Enums::MINIGAME_TETHERBALL, 2, 3);
    // Takes no part in the game; it is there to show that the result also refreshes NPCs other
    // than the player's opponent.
    Character* other = Spawn("kid_dodge", Enums::MINIGAME_DODGEBALL, 1, 3);
    ProfileNPCRecord& r = Record("kid_tether");
    r.mMet = 1;
    r.mWon = c.won;
    r.mDaresDone = c.dares;
    p_->GetProfile()->mUnlockLevel[Enums::MINIGAME_TETHERBALL] = c.unlockBefore;
    p_->StartInitialConversation(kid);
    // The opening conversation has already set a branch. Clearing it means that the branch checked
    // at the end comes from the result, and that a loss leaves -1.
    kid->mState.mLastBranch = -1;

    const int marblesBefore = p_->GetTotalMarbleCount();
    p_->EndMiniGame(c.result);
    EXPECT_EQ(p_->GetResult(), c.code);
    EXPECT_EQ(r.mWon, c.result == 1 || c.won);
    EXPECT_EQ(int(r.mDaresDone), c.daresAfter);
    EXPECT_EQ(int(p_->GetProfile()->mUnlockLevel[Enums::MINIGAME_TETHERBALL]), c.unlockAfter);
    EXPECT_EQ(other->mIndicatorUpdates, 1) << "every NPC updates its indicator";
    if (c.code == 1) {
      // The stickers go to the book, which opens; the conversation follows
      // when it closes.
      EXPECT_EQ(StickerBookHandlers::GetRewardKind(), 1);
      EXPECT_EQ(StickerBookHandlers::GetCurrentPage(), 2);
      EXPECT_EQ(StickerBookHandlers::GetRewardSticker(0), 11);
      EXPECT_EQ(StickerBookHandlers::GetRewardSticker(2), 13);
      EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerBookGame");
      EXPECT_EQ(p_->GetMarblesToAward(), c.marbles);
      // For a first win the conversation has to wait for the book, so its branch is set only by
      // this call.
      p_->CloseStickerBook();
      EXPECT_EQ(ConversationManager::Get()->GetConversationEndCallback(),
                &CharacterProfile::ConversationEndWonStickerCallback);
    } else if (c.code == 0) {
      EXPECT_TRUE(p_->IsPending());
      EXPECT_EQ(p_->GetNPCKey(), Key("kid_tether"));
      // After a loss the profile stays pending with the NPC's key until this check, which starts
      // no conversation but clears both. Codes 2 to 5 need no such call: EndMiniGame has finished
      // with them already.
      p_->CheckForPopUpConversation();
    }
    EXPECT_EQ(kid->mState.mLastBranch, c.branch);
    // The award reaches the world, which counts it into the profile and shows
    // it once the kid is free.
    EXPECT_EQ(p_->GetTotalMarbleCount() - marblesBefore, int(c.marbles));
    // Code 5 earns no marbles, so there is nothing to pick up and the flag stays down.
    EXPECT_EQ(walkable_.mPickUpPending, c.code >= 1 && c.code <= 4);
    EXPECT_FALSE(p_->IsPending());
    EXPECT_EQ(p_->GetNPCKey(), 0u);
  }
}

TEST_F(Profile, FirstContactBranches) {
  struct Case {
    const char* why;
    int level;
    int unlock;
    bool met, won;
    int dares, dareCount;
    int branch;
    bool metAfter;
  };
  // A kid is open when its level is not above the unlock level, except that level 4 needs only 3.
  // An open kid gives 1 when first met, 2 when met but not beaten, then 3 plus the dares done, so
  // 2 dares give 5. Once the dares done reach the kid's own count it gives 6, as with 1 of 1. A
  // locked kid gives 0 and does not count as met.
  const Case cases[] = {
      {"locked", 3, 2, false, false, 0, 3, 0, false},
      {"level 4 is open at unlock level 3", 4, 3, false, false, 0, 3, 1, true},
      {"level 4 is closed at unlock level 2", 4, 2, false, false, 0, 3, 0, false},
      {"met, not beaten", 1, 1, true, false, 0, 3, 2, true},
      {"next dare after 0", 1, 1, true, true, 0, 3, 3, true},
      {"next dare after 2", 1, 1, true, true, 2, 3, 5, true},
      {"all of its dares", 1, 1, true, true, 1, 1, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    p_->StartNewProfile(0, false);
    characters_.UnInitializeBE();
    Character* kid = Spawn("kid_tether", Enums::MINIGAME_TETHERBALL, c.level, c.dareCount);
    p_->GetProfile()->mUnlockLevel[Enums::MINIGAME_TETHERBALL] = c.unlock;
    ProfileNPCRecord& r = Record("kid_tether");
    r.mMet = c.met, r.mWon = c.won, r.mDaresDone = c.dares;
    p_->StartInitialConversation(kid);
    EXPECT_EQ(kid->mState.mLastBranch, c.branch);
    EXPECT_EQ(bool(r.mMet), c.metAfter);
    // The NPC is remembered in the locked case too.
    EXPECT_EQ(p_->GetNPCKey(), Key("kid_tether"));
    EXPECT_EQ(ConversationManager::Get()->GetConversationEndCallback(), &CharacterProfile::ConversationEndCallback);
  }
  // The special NPC: its first meeting once, then any of branches 1 to 6.
  Character* special = Spawn("sticker_kid", 0, 0, 0);
  // This flag, not the database entry, makes the kid special. The loop above last renewed the
  // profile and then touched only kid_tether, so this record is still unmet.
  special->mState.mStickerKid = true;
  p_->StartInitialConversation(special);
  EXPECT_EQ(special->mState.mLastBranch, 15);
  // The branch may differ from call to call, so only its range can be checked, over twenty calls.
  for (int i = 0; i < 20; ++i) {
    p_->StartInitialConversation(special);
    EXPECT_GE(special->mState.mLastBranch, 1);
    EXPECT_LE(special->mState.mLastBranch, 6);
  }
}

TEST_F(Profile, AnNpcWithoutARecordChangesNoOtherNpc) {
  p_->StartNewProfile(0, false);
  // With every game open, branch 0 below can only come from the missing record and not from a
  // lock.
  p_->UnlockAllGames();
  // A copy by value, compared byte for byte at the end to catch a write into any record of the
  // profile.
  const ProfileData before = *p_->GetProfile();
  Character* stranger = Spawn("nobody_in_the_bestiary", Enums::MINIGAME_TETHERBALL, 1, 3);
  p_->StartInitialConversation(stranger);
  EXPECT_EQ(stranger->mState.mLastBranch, 0) << "nothing to offer without a record";
  p_->EndMiniGame(1);
  EXPECT_EQ(p_->GetResult(), 0u);
  EXPECT_EQ(StickerBookHandlers::GetRewardKind(), 0);
  // An unknown key still gets a record that may be written to, but one outside the profile: a win
  // and three dares put there must not show up in the comparison. A known key gets its record in
  // place, as the last check shows.
  ProfileNPCRecord* scratch = p_->GetSavedNPCState(Key("nobody_in_the_bestiary"));
  scratch->mWon = 1;
  scratch->mDaresDone = 3;
  EXPECT_EQ(std::memcmp(&before, p_->GetProfile(), sizeof before), 0);
  EXPECT_EQ(p_->GetSavedNPCState(Key("kid_dodge")), &Record("kid_dodge"));
}

TEST_F(Profile, BossGamesOutsideTheSevenAreRefused) {
  // -1 and 7 lie directly on either side of the valid types 0 to 6. A refusal must leave no
  // pending game and no boss type behind.
  for (int type : {-1, 7, 8, 100}) {
    EXPECT_FALSE(p_->StartBossBattle(type)) << type;
    EXPECT_FALSE(world_.mMinigamePending);
    EXPECT_EQ(p_->GetBossMinigame(), -1);
  }
  ASSERT_TRUE(p_->StartBossBattle(Enums::MINIGAME_DODGEBALL));
  // The boss record is not in this database: its game reads as the first
  // code, and the start waits for the entry fade.
  EXPECT_TRUE(world_.mMinigamePending);
  EXPECT_EQ(world_.mPendingCode, MGID("DART"));
  // A boss game is started without a dare.
  EXPECT_EQ(world_.mPendingDare, -1);
  EXPECT_EQ(p_->GetBossMinigame(), Enums::MINIGAME_DODGEBALL);
}

TEST_F(Profile, BeatingEveryBossEndsTheGame) {
  Character* king = Spawn("kid_plain", 0, 1, 0);
  p_->SetProfileSlot(0);
  // Makes this kid the NPC the profile remembers, which is why the closing branch 14 arrives at
  // him after the last battle.
  p_->StartInitialConversation(king);
  // Called directly in place of a conversation running to its end; with 7 it turns boss mode on
  // and opens the game selection.
  CharacterProfile::ConversationEndCallback(7);
  EXPECT_TRUE(p_->IsBossMode());
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "BossGameSelect");
  // Each game has to be started before it is won, because EndMiniGame credits the win to the boss
  // game now running.
  for (int type = 0; type < CharacterProfile::kNumBossGames; ++type) {
    ASSERT_TRUE(p_->StartBossBattle(type));
    p_->EndMiniGame(1);
  }
  EXPECT_TRUE(BossEndGameHandlers::GetAreAllGamesBeaten());
  EXPECT_FALSE(Controller::Get(0)->IsFrontEndInputEnabled());
  // Winning the last game switches front-end input off, and it stays off until this call, which
  // also leaves boss mode and marks the endgame in the profile and the world.
  p_->QuitLastBossBattle();
  EXPECT_TRUE(Controller::Get(0)->IsFrontEndInputEnabled());
  EXPECT_FALSE(p_->IsBossMode());
  EXPECT_EQ(king->mState.mLastBranch, 14);
  EXPECT_TRUE(p_->GetProfile()->mEndgameReached);
  EXPECT_TRUE(walkable_.mEndgamePending);
}

TEST_F(Profile, SaveSummaryAndGrades) {
  // Each slot adds three fields, the character id, the name and the grade, so three new slots
  // repeat "-1,EMPTY,0".
  EXPECT_STREQ(p_->GetProfileFileName(), "-1,EMPTY,0,-1,EMPTY,0,-1,EMPTY,0");

  // Abilities 15 of 24 and no other stickers: 12.5 % complete.
  p_->SetProfileSlot(1);
  p_->SetProfileName(u"Zoë");
  p_->GetProfile()->mCharacterId = 3;
  for (int a = 0; a < 15; ++a) p_->GetProfile()->mAbilities[a] = 1;
  // The pages hold 8 + 7 = 15 stickers, the same number as the abilities, so none are left to
  // count as other stickers.
  p_->GetProfile()->mStickerPages[0].mCount = 8;
  p_->GetProfile()->mStickerPages[1].mCount = 7;
  EXPECT_NEAR(p_->GetCompletion(), 12.5f, 1e-4f);
  struct Case {
    int build;
    int grade;
  };
  // Builds 0 and 4 grade from 0 to 9 and builds 2 and 5 from 0 to 100. The completion of 12.5
  // percent reads as 1 on the first scale and 12 on the second.
  for (const Case& c : {Case{0, 1}, Case{4, 1}, Case{2, 12}, Case{5, 12}}) {
    gnCurrentBuild = c.build;
    EXPECT_EQ(p_->GetGrade(), c.grade) << "build " << c.build;
  }
  // Back to a build with the short scale; the 1 after the name in the summary below is its grade.
  gnCurrentBuild = 4;
  // Unsaved progress stays in the working copy while the summary is made.
  EXPECT_STREQ(p_->GetProfileFileName(), "-1,EMPTY,0,-1,EMPTY,0,-1,EMPTY,0");
  EXPECT_EQ(p_->GetTotalAbilityCount(), 15);
  // The second argument asks before overwriting, which is what puts the dialog on the stack. The
  // other tests pass false and are saved without a question.
  p_->ManualSave(nullptr, true, false);
  // The overwrite question waits for its answer with the summary and the block
  // handed over.
  EXPECT_EQ(gTRCmsgdialogStack.Count(), 1);
  // Only the middle entry changes, since slot 1 was the current one; by now the working copy has
  // been put into its slot.
  EXPECT_STREQ(TRC::gSaveFileName, "-1,EMPTY,0,3,Zoë,1,-1,EMPTY,0");
  EXPECT_EQ(TRC::gCurrentFileHandler, 0);
  EXPECT_EQ(std::memcmp(TRC::TempBuf, p_->GetSlots(), CharacterProfile::kSaveBodySize), 0);
}

// Complete: every ability, 24 stickers besides, every area, dare, hidden
// marble, high five, bug hunt, dribbling and free-throw game.
void Complete(ProfileData& r, int dares) {
  std::memset(r.mAbilities, 1, sizeof r.mAbilities);
  // Six pages of 8 make 48 stickers: the 24 abilities and the 24 others.
  for (int t = 0; t < 6; ++t) r.mStickerPages[t].mCount = 8;
  std::memset(r.mAreaVisited, 1, sizeof r.mAreaVisited);
  // The dares are spread one to a record, and the made-up keys are not zero, so the records count
  // as used. They replace the keys the database gave.
  for (int i = 0; i < dares; ++i) r.mNPCs[i].mKey = 1000 + i, r.mNPCs[i].mDaresDone = 1;
  // The flags lie in rows of 50, so marble 49 is [0][49] and marble 50 would be [1][0]. The five
  // marbles of kDatabase all fall into the first row.
  for (uint32_t i = 0; i < r.mNumHiddenMarbles; ++i) r.mHiddenMarbles[i / 50][i % 50] = 1;
  r.mHighFivesObtained = r.mHighFiveNPCs.get();
  r.mBugHuntNatureBeaten = r.mBugHuntParkBeaten = 1;
  std::memset(r.mDribblingBeaten, 1, sizeof r.mDribblingBeaten);
  std::memset(r.mFreeThrowBeaten, 1, sizeof r.mFreeThrowBeaten);
}

TEST_F(Profile, GradeAtTheEnds) {
  p_->SetProfileSlot(0);
  struct Case {
    int build;
    int nothing, everything;
  };
  // The same two profiles, one complete and one new, are read on both scales. Being complete gives
  // the top of each, 9 or 100, and a new profile gives 0 on both.
  const Case cases[] = {{0, 0, 9}, {4, 0, 9}, {2, 0, 100}};
  Complete(*p_->GetProfile(), kTotalDares);
  for (const Case& c : cases) {
    gnCurrentBuild = c.build;
    EXPECT_EQ(p_->GetGrade(), c.everything) << "build " << c.build;
  }
  p_->StartNewProfile(0, false);
  for (const Case& c : cases) {
    gnCurrentBuild = c.build;
    EXPECT_EQ(p_->GetGrade(), c.nothing) << "build " << c.build;
  }
}

// A database without dares, hidden marbles or high-five kids: those terms
// count nothing instead of dividing by zero.
TEST_F(Profile, GradeTermsWithNothingToDoCountNothing) {
  // The profile goes before the vaults it was filled from, and a new one is created only after the
  // other database is loaded, because the counts are taken from it at that point.
  CharacterProfile::Destroy();
  Attrib::ShutdownVaults();
  ASSERT_TRUE(Load(Write("class unrelated\ncollection unrelated a\nint32 x = 1\n")));
  ASSERT_TRUE(CharacterProfile::Create());
  p_ = CharacterProfile::mInstance;
  p_->SetProfileSlot(0);
  EXPECT_EQ(CharacterProfile::GetTotalNumberDares(), 0);
  // The new database also leaves the numbers of hidden marbles and high-five kids at 0, so the
  // loops over dares and marbles do not run and the high fives obtained are 0 as well.
  Complete(*p_->GetProfile(), 0);
  // The three terms with nothing to do make up the missing 30 points; they are neither granted nor
  // shared out among the others. On the short scale 70 percent of 9 is 6.3, which reads as 6.
  EXPECT_NEAR(p_->GetCompletion(), 70.0f, 1e-3f);
  gnCurrentBuild = 0;
  EXPECT_EQ(p_->GetGrade(), 6);
  gnCurrentBuild = 2;
  EXPECT_EQ(p_->GetGrade(), 70);
}

TEST_F(Profile, DamagedSavedRecordsStartAfreshAndThePlayerIsTold) {
  struct Case {
    const char* why;
    void (*damage)(ProfileData&);
  };
  // Each case damages one field of a sound record, so a refusal can be put down to that field.
  // Several values sit just past their limit, such as level 6 where 5 is the highest or 4 dares
  // where 3 are.
  const Case cases[] = {
      {"name without terminator", [](ProfileData& r) { for (auto& u : r.mName) u = 'A'; }},
      {"high-score name without terminator", [](ProfileData& r) { for (auto& u : r.mHighScoreName[4]) u = 'B'; }},
      {"unlock level above 5", [](ProfileData& r) { r.mUnlockLevel[2] = 6; }},
      {"more than three dares", [](ProfileData& r) { r.mNPCs[7].mDaresDone = 4; }},
      {"more than eight stickers on a page", [](ProfileData& r) { r.mStickerPages[5].mCount = 9; }},
      {"negative marbles", [](ProfileData& r) { r.mMarbles = -3; }},
      {"more hidden marbles than the world holds", [](ProfileData& r) { r.mNumHiddenMarbles = 201; }},
      {"character id below -1", [](ProfileData& r) { r.mCharacterId = -2; }},
      {"more high fives than records", [](ProfileData& r) { r.mHighFivesObtained = 101; }},
  };
  ProfileData good = *p_->GetSlot(0);
  good.mMarbles = 12;
  good.mCharacterId = 4;
  // Shows that the undamaged record is accepted, without which the refusals below would prove
  // nothing.
  ASSERT_TRUE(ProfileData::IsSound(good));
  ASSERT_TRUE(p_->LoadProfile(2, good));
  EXPECT_EQ(p_->GetSlot(2)->mMarbles, 12);
  for (const Case& c : cases) {
    ProfileData bad = good;
    c.damage(bad);
    EXPECT_FALSE(p_->LoadProfile(2, bad)) << c.why;
    // One message dialog tells of it.
    EXPECT_EQ(gTRCmsgdialogStack.Count(), 1) << c.why;
    // Empties the dialog stack, or the count would grow to 2 in the next case.
    gTRCmsgdialogStack = DialogStack();
    // A refused record is replaced by the defaults of a new profile: no marbles, no kid, and level
    // 5 for the last type.
    EXPECT_EQ(p_->GetSlot(2)->mMarbles, 0) << c.why;
    EXPECT_EQ(p_->GetSlot(2)->mCharacterId, -1) << c.why;
    EXPECT_EQ(p_->GetSlot(2)->mUnlockLevel[8], 5u) << c.why;
    // Puts the 12 marbles back, so the zeros expected in the next case cannot be left over from
    // this one.
    ASSERT_TRUE(p_->LoadProfile(2, good));
  }
}

TEST_F(Profile, AFailedSaveRestoresTheSlotOnlyWhenAsked) {
  for (bool restore : {true, false}) {
    p_->SetProfileSlot(1);
    p_->AddMarbles(5);
    p_->ManualSave(nullptr, false, false);
    p_->AddMarbles(10);
    // The first save left 5 in the slot and this one writes 15. With restore set, the earlier
    // content is kept until the outcome is known, and SaveFailed brings back the 5.
    p_->ManualSave(nullptr, false, restore);
    EXPECT_EQ(p_->GetSlot(1)->mMarbles, 15);
    p_->SaveFailed();
    EXPECT_EQ(p_->GetSlot(1)->mMarbles, restore ? 5 : 15);
    // Copies the slot back into the working copy, which until now still held 15 in both rounds.
    p_->RevertSaveFile();
    EXPECT_EQ(p_->GetTotalMarbleCount(), restore ? 5 : 15);
    // Sets the marbles to 0 again, so the second round starts from the same count as the first.
    p_->StartNewProfile(1, false);
  }
}

TEST_F(Profile, CountsAndFlags) {
  p_->SetProfileSlot(0);
  p_->AddMarbles(10);
  // Taking more than there is stops at 0 and does not give -15.
  p_->RemoveMarbles(25);
  EXPECT_EQ(p_->GetTotalMarbleCount(), 0);

  const int i = p_->GetNpcIndexByKey(Key("kid_plain"));
  EXPECT_TRUE(p_->MarkHighFiveObtained(i));
  // A second high five with the same kid is refused and not counted again.
  EXPECT_FALSE(p_->MarkHighFiveObtained(i));
  EXPECT_EQ(p_->GetProfile()->mHighFivesObtained, 1u);

  ProfileData& r = *p_->GetProfile();
  // 21 records with 3 dares make 63, and one more dare makes 64, just short of the 65 that open
  // the gauntlet. The static flag opens it whatever the count, so it is cleared again before 65 is
  // tried.
  for (int n = 0; n < 21; ++n) r.mNPCs[n].mDaresDone = 3;
  r.mNPCs[21].mDaresDone = 1;  // 64
  EXPECT_FALSE(p_->GetPlayerReadyForGauntlet());
  CharacterProfile::sGauntletAvailable = true;
  EXPECT_TRUE(p_->GetPlayerReadyForGauntlet());
  CharacterProfile::sGauntletAvailable = false;
  r.mNPCs[21].mDaresDone = 2;  // 65
  EXPECT_TRUE(p_->GetPlayerReadyForGauntlet());

  int owned[5], cost[5], sticker[5];
  // The result is the number of entries filled in, here the three rows of mg_dodgeball; the arrays
  // may be larger. A row holds the ability, its cost and its sticker, so {1 40 102} gives cost[1]
  // = 40.
  EXPECT_EQ(p_->GetGameAbilities(Enums::MINIGAME_DODGEBALL, owned, cost, sticker), 3);
  EXPECT_EQ(cost[1], 40);
  EXPECT_EQ(sticker[2], 103);
  EXPECT_EQ(owned[0], 0);
}

TEST_F(Profile, PauseScreensPauseAndRestoreTheGame) {
  p_->SetProfileSlot(0);
  p_->OpenStickerBookCover();
  EXPECT_TRUE(walkable_.mPaused);
  // Opening pushes a controller state on top of the world's, and closing must pop it again, or the
  // player would stay without world controls.
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 2);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), 0);
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerBookCover");
  p_->CloseStickerBookCover();
  EXPECT_FALSE(walkable_.mPaused);
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 1);
  EXPECT_EQ(GameState::sStateTimeElapsed, 0u) << "closing starts the pause-action delay";
  // The close has just set the time to 0; it is moved past the delay so that the store can open
  // straight away.
  GameState::sStateTimeElapsed = GameState::kPauseDelayMs;

  // Buying in the store shows the book, whose closing goes back to the store.
  p_->AddMarbles(100);
  p_->OpenStickerBookStore();
  // Buys ability 1, whose cost in the database is 40, so 100 marbles become 60. The sticker shown
  // is the 555 passed in, not the 102 of the ability's row.
  p_->BoughtSticker(Enums::MINIGAME_DODGEBALL, 555, 1);
  EXPECT_EQ(p_->GetTotalMarbleCount(), 60);
  EXPECT_TRUE(p_->HasAbility(1));
  EXPECT_EQ(StickerBookHandlers::GetRewardKind(), 2);
  EXPECT_EQ(StickerBookHandlers::GetRewardSticker(0), 555);
  EXPECT_EQ(StickerBookHandlers::GetRewardCost(), 40);
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerBookGame");
  // The same call that leads to a conversation after a won game returns to the store here, as the
  // book was opened by a purchase.
  p_->CloseStickerBook();
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerStoreGame");
  p_->CloseStickerBookStore();
  // The store's hint waits 45 world updates.
  ASSERT_NE(AccessibilityManager::mInstance, nullptr);
  EXPECT_EQ(AccessibilityManager::mInstance->GetCurrentType(), Enums::ACCESSIBILITY_STICKER_BOOK_STORE);
  EXPECT_TRUE(AccessibilityManager::mInstance->IsOpenPending());
  EXPECT_EQ(AccessibilityManager::mInstance->GetDelay(), 45);
  // The book was opened from within the store, yet one close of the store brings the depth back to
  // the world's single state.
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), 1);
  EXPECT_EQ(GameState::sStateTimeElapsed, 0u);
}

}  // namespace
