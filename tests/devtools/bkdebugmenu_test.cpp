// The game's developer menu on a walkable world of a test: its tree and the
// switches' first values, the events it maps, the cheats' conditions and the
// 65 dare launchers against their table, over a database that holds every
// launcher's record but "mg_rccars_level4".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/bkdebugmenu.h"
#include "devtools/debugmenuwidgets.h"
#include "effects/partfxmanager.h"
#include "foundation/base/Locale.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "tests/world/briskoworld_fixture.h"
#include "world/aicharactercontrol.h"

namespace {

// Each record a level of its own (its place in this list, from 1), so a
// started game shows which record it came from.
const char* const kRecords[] = {
    "mg_dodgeball_easy",
    "mg_dodgeball_medium",
    "mg_dodgeball_hard",
    "mg_tetherball_easy",
    "mg_tetherball_medium",
    "mg_tetherball_hard",
    "mg_wallball_easy",
    "mg_wallball_medium",
    "mg_wallball_hard",
    "mg_paperairplanes_level1",
    "mg_paperairplanes_level2",
    "mg_paperairplanes_level4",
    "mg_paperairplanes_level3",
    "mg_footie_easy",
    "mg_footie_medium",
    "mg_footie_hard",
    "mg_dartshootout_easy",
    "mg_dartshootout_medium",
    "mg_dartshootout_hard",
    "mg_rccars_level1",
    "mg_rccars_level2",
    "mg_rccars_level3",
};

// Several rows share one record and differ only in the dare, as the three "Easy" rows of Dodgeball
// do: all start from "mg_dodgeball_easy", with dares 38, 41 and 44. The dare is therefore what
// tells launchers of the same record apart.
struct LauncherRow {
  const char* submenu;
  const char* label;
  const char* record;
  int dare;
};
// The table of launchers, row for row.
const LauncherRow kLaunchers[] = {
    {"Dodgeball", "Endurance Easy", "mg_dodgeball_easy", 38},
    {"Dodgeball", "Endurance Normal", "mg_dodgeball_medium", 39},
    {"Dodgeball", "Endurance Hard", "mg_dodgeball_hard", 40},
    {"Dodgeball", "Team Flurry Easy", "mg_dodgeball_easy", 41},
    {"Dodgeball", "Team Flurry Normal", "mg_dodgeball_medium", 42},
    {"Dodgeball", "Team Flurry Hard", "mg_dodgeball_hard", 43},
    {"Dodgeball", "Dodge Challenge Easy", "mg_dodgeball_easy", 44},
    {"Dodgeball", "Dodge Challenge Normal", "mg_dodgeball_medium", 45},
    {"Dodgeball", "Dodge Challenge Hard", "mg_dodgeball_hard", 46},
    {"Tetherball", "Speed Rounds Easy", "mg_tetherball_easy", 0},
    {"Tetherball", "Speed Rounds Normal", "mg_tetherball_medium", 1},
    {"Tetherball", "Speed Rounds Hard", "mg_tetherball_hard", 2},
    {"Tetherball", "Time Challenge Easy", "mg_tetherball_easy", 3},
    {"Tetherball", "Time Challenge Normal", "mg_tetherball_medium", 4},
    {"Tetherball", "Time Challenge Hard", "mg_tetherball_hard", 5},
    {"Tetherball", "Endurance Easy", "mg_tetherball_easy", 6},
    {"Tetherball", "Endurance Normal", "mg_tetherball_medium", 7},
    {"Tetherball", "Endurance Hard", "mg_tetherball_hard", 8},
    {"Wall Ball", "Power Down Easy", "mg_wallball_easy", 30},
    {"Wall Ball", "Power Down Normal", "mg_wallball_medium", 31},
    {"Wall Ball", "Solo Easy", "mg_wallball_easy", 32},
    {"Wall Ball", "Solo Normal", "mg_wallball_medium", 33},
    {"Wall Ball", "Solo Hard", "mg_wallball_hard", 34},
    {"Wall Ball", "Warp Speed Easy", "mg_wallball_easy", 35},
    {"Wall Ball", "Warp Speed Normal", "mg_wallball_medium", 36},
    {"Wall Ball", "Warp Speed Hard", "mg_wallball_hard", 37},
    {"Paper Airplanes", "Red Rings Level 1", "mg_paperairplanes_level1", 22},
    {"Paper Airplanes", "Red Rings Level 2", "mg_paperairplanes_level2", 23},
    {"Paper Airplanes", "Red Rings Level 4", "mg_paperairplanes_level4", 24},
    {"Paper Airplanes", "Green Rings Level 1", "mg_paperairplanes_level1", 28},
    {"Paper Airplanes", "Green Rings Level 3", "mg_paperairplanes_level3", 29},
    {"Paper Airplanes", "Points Level 1", "mg_paperairplanes_level1", 18},
    {"Paper Airplanes", "Points Level 2", "mg_paperairplanes_level2", 19},
    {"Paper Airplanes", "Points Level 3", "mg_paperairplanes_level3", 20},
    {"Paper Airplanes", "Points Level 4", "mg_paperairplanes_level4", 21},
    {"Paper Airplanes", "Blue Rings Level 2", "mg_paperairplanes_level2", 25},
    {"Paper Airplanes", "Blue Rings Level 3", "mg_paperairplanes_level3", 26},
    {"Paper Airplanes", "Blue Rings Level 4", "mg_paperairplanes_level4", 27},
    {"Kicks", "Shootout Easy", "mg_footie_easy", 47},
    {"Kicks", "Shootout Normal", "mg_footie_medium", 48},
    {"Kicks", "Shootout Hard", "mg_footie_hard", 49},
    {"Kicks", "Keeper Easy", "mg_footie_easy", 50},
    {"Kicks", "Keeper Normal", "mg_footie_medium", 51},
    {"Kicks", "Keeper Hard", "mg_footie_hard", 52},
    {"Dart Tag", "Health Easy", "mg_dartshootout_easy", 12},
    {"Dart Tag", "Health Normal", "mg_dartshootout_medium", 13},
    {"Dart Tag", "Health Hard", "mg_dartshootout_hard", 14},
    {"Dart Tag", "Time Easy", "mg_dartshootout_easy", 15},
    {"Dart Tag", "Time Normal", "mg_dartshootout_medium", 16},
    {"Dart Tag", "Time Hard", "mg_dartshootout_hard", 17},
    {"Dart Tag", "Points Easy", "mg_dartshootout_easy", 9},
    {"Dart Tag", "Points Normal", "mg_dartshootout_medium", 10},
    {"Dart Tag", "Points Hard", "mg_dartshootout_hard", 11},
    {"Slot Racer", "Sprint Easy", "mg_rccars_level1", 57},
    {"Slot Racer", "Sprint Normal", "mg_rccars_level2", 58},
    {"Slot Racer", "Sprint Hard", "mg_rccars_level3", 59},
    {"Slot Racer", "Sprint Hardest", "mg_rccars_level4", 60},
    {"Slot Racer", "Knockout Easy", "mg_rccars_level1", 53},
    {"Slot Racer", "Knockout Normal", "mg_rccars_level2", 54},
    {"Slot Racer", "Knockout Hard", "mg_rccars_level3", 55},
    {"Slot Racer", "Knockout Hardest", "mg_rccars_level4", 56},
    {"Slot Racer", "Speed Easy", "mg_rccars_level1", 61},
    {"Slot Racer", "Speed Normal", "mg_rccars_level2", 62},
    {"Slot Racer", "Speed Hard", "mg_rccars_level3", 63},
    {"Slot Racer", "Speed Hardest", "mg_rccars_level4", 64},
};

// Answers the place of a record in kRecords counted from 1, which is also the minigame_level that
// Database() writes for it: "mg_dodgeball_easy" gives 1, "mg_rccars_level3" gives 22. A name
// outside the list gives -1, and the launcher test takes that as a record the database lacks.
int LevelOf(const std::string& record) {
  for (size_t i = 0; i < std::size(kRecords); ++i)
    if (record == kRecords[i]) return static_cast<int>(i) + 1;
  return -1;
}

// What a row prints: its label, and a switch's value after it.
class TextRenderer : public IMenuRenderer {
 public:
  // Position and colour are dropped and only the text is kept, in the order printed. The method is
  // const in the interface, so the list it fills has to be mutable.
  void Print(int, int, unsigned, const char* text) const override { printed.push_back(text); }
  void RenderBackground(unsigned) const override {}
  // Every string measures 0 by 16, whatever its text. Both pointers are written without a check,
  // so a caller must pass two valid ones.
  void GetStringSize(const char*, int* width, int* height) const override { *width = 0, *height = 16; }
  mutable std::vector<std::string> printed;
};

// Renders a single row into a fresh TextRenderer, so nothing printed by an earlier row is mixed
// in. A switch gives two strings, its label and then "yes" or "no"; a submenu row gives one, its
// label in brackets.
std::vector<std::string> Shown(const MenuWidget* row) {
  TextRenderer r;
  row->Render(&r, 0, 0);
  return r.printed;
}

// Reads the labels straight from the widgets without rendering, so submenu names come without the
// brackets that Shown() would report.
std::vector<std::string> Labels(const DebugMenu* menu) {
  std::vector<std::string> labels;
  for (int i = 0; i < menu->GetRowCount(); ++i) labels.push_back(menu->GetWidget(i)->GetLabel());
  return labels;
}

// Looks only at the direct rows of the menu, and the cast passes over rows that are not submenus
// even if their label matches. It answers null when nothing matches, but it dereferences its own
// argument, so in a nested call the inner lookup must succeed.
DebugMenu* Submenu(const DebugMenu* menu, const char* label) {
  for (int i = 0; i < menu->GetRowCount(); ++i) {
    auto* row = dynamic_cast<SubmenuWidget*>(menu->GetWidget(i));
    if (row != nullptr && std::string(row->GetLabel()) == label) return row->GetSubmenu();
  }
  return nullptr;
}

// Builds the whole menu over a test world for each test. The world's pending fields show what a
// launcher did, and the menu's static members show where the events have led.
class GameMenuTest : public worldtest::WorldTest {
 protected:
  // Twelve gate passages (seven more, each with a gate that needs stickers)
  // and the launchers' records.
  std::string Database() const override {
    // The order of the text matters: a collection is written under the class header that comes
    // before it. The additions are therefore placed around the existing headers and not simply
    // joined at the end.
    std::string db = worldtest::kDatabase;
    std::string transitions, gates;
    for (int i = 0; i < 7; ++i) {
      const std::string n = std::to_string(i);
      // Each extra passage refers to the gate of the same number, so extra_3 is shut by
      // extra_gate_3. The two strings are gathered separately because they go to different places
      // in the database.
      transitions += "collection area_transition extra_" + n + " : base\nint32 area_start = 0\nint32 area_end = 1\n"
                     "Attrib::RefSpec gate = gates/extra_gate_" + n + "\n";
      gates += "collection gates extra_gate_" + n + " : base\nbool unlockable = true\nint32 stickers_required = 9\n";
    }
    // The passages go in just before the gates header, at the end of the class above it. If the
    // base text had no such header, find() would answer npos and insert() would throw.
    db.insert(db.find("class gates\n"), transitions);
    // Appended with no header of their own, the gates rely on the gates class being the last one
    // in the base text. They must also be added before the minigames header that follows.
    db += gates;
    db += "class minigames\ncollection minigames base\nint32 minigame_id = 0\n";
    // Each record inherits from base and adds only its level. As the loop runs over kRecords, a
    // name left out of that list has no collection at all.
    for (const char* record : kRecords)
      db += std::string("collection minigames ") + record + " : base\nint32 minigame_level = " +
            std::to_string(LevelOf(record)) + "\n";
    return db;
  }
  void SetUp() override {
    WorldTest::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so without this check
    // the lines below would go on to use a world that was not built.
    if (HasFatalFailure()) return;
    // These flags are globals and outlive a test, so they are put to known values before the menu
    // is built. The expected "yes" and "no" texts depend on them.
    gEnableAI = true;
    CharacterProfile::sGauntletAvailable = false;
    gPartFxRenderDisable = false;
    gLocaleToggleStringId = false;
    Profile()->GetProfile()->mAbilities[13] = 1;  // the tetherball's "Mega Serve"
    DebugMenuInit(nullptr);
    root_ = DebugMenu::sRootMenu;
    ASSERT_NE(root_, nullptr);
    // A failed assertion in SetUp() keeps the test body from running, so the tests can use these
    // three menus without checking them again.
    cheats_ = Submenu(root_, "Cheats");
    ASSERT_NE(cheats_, nullptr);
    startDare_ = Submenu(cheats_, "Start Dare");
    ASSERT_NE(startDare_, nullptr);
  }
  // Undoes SetUp() in reverse, the menu before the world it was built over. AI is switched on
  // again because a test may stop at a failed assertion while it is off.
  void TearDown() override {
    DebugMenuShutdown();
    gEnableAI = true;
    WorldTest::TearDown();
  }
  // Hands the events to the menu one at a time and in order, so a list such as ON, ACCEPT opens
  // the menu and then enters its selected row.
  static void Events(std::initializer_list<EActionEvent> events) {
    for (EActionEvent e : events) DebugMenuUpdate(e);
  }
  // The current menu's selected row, reached by DOWN from the first.
  static void Select(int row) {
    while (DebugMenu::sCurrentMenu->GetSelection() > 0) DebugMenuUpdate(EVENT_DEBUGMENU_UP);
    // The loop above has brought the selection to row 0, so the count of DOWN events equals the
    // row index. Row 0 needs none. The index is not checked against the menu's row count.
    for (int i = 0; i < row; ++i) DebugMenuUpdate(EVENT_DEBUGMENU_DOWN);
  }
  // Returns the world to having no game, which a launcher needs before it will start one. The
  // level goes to -1, which no record holds since they count from 1. The pending code and
  // difficulty are left as they are.
  void ClearPending() {
    world_.mMinigamePending = false;
    world_.mMinigameRunning = false;
    world_.mPendingLevel = -1;
    world_.mPendingDare = Enums::DARE_NONE;
  }

  // These point into the tree that DebugMenuInit() makes and DebugMenuShutdown() ends; the fixture
  // does not delete them.
  DebugMenu* root_ = nullptr;
  DebugMenu* cheats_ = nullptr;
  DebugMenu* startDare_ = nullptr;
};

// The order checked here is what the row numbers in the other tests rest on: in Cheats, row 1 ends
// a minigame, row 6 is the gauntlet switch, row 9 the effects, row 10 Start Dare and row 11 the
// multiplayer characters.
TEST_F(GameMenuTest, TheTreeHoldsItsRowsInOrder) {
  EXPECT_EQ(Labels(root_), (std::vector<std::string>{"Cheats", "High Resolution Screen Capture", "Locale"}));
  EXPECT_EQ(Labels(cheats_),
            (std::vector<std::string>{"Enable AI", "Exit and Win Current MiniGame", "Unlock All Gates",
                                      "Unlock All Mini Games", "Win all games and dares except 1",
                                      "Force Gauntlet Unlocked", "Win all gauntlet games except 1",
                                      "Add 50 Marbles", "Abilities", "Disable Effects", "Start Dare",
                                      "Unlock all MP Characters"}));
  // The brackets are added when the row is drawn and are not part of its label, which the check
  // above reads as plain "Cheats".
  EXPECT_EQ(Shown(root_->GetWidget(0)), (std::vector<std::string>{"[Cheats]"}));
  const DebugMenu* abilities = Submenu(cheats_, "Abilities");
  ASSERT_NE(abilities, nullptr);
  EXPECT_EQ(Labels(abilities),
            (std::vector<std::string>{"Unlock All Abilities", "Lock All Abilities", "Dart Shootout", "Dodgeball",
                                      "Footie", "Paper Airplanes", "Rc Cars", "Tetherball", "Wallball"}));
  EXPECT_EQ(Labels(Submenu(abilities, "Rc Cars")),
            (std::vector<std::string>{"Top Speed Boost", "Nitro Upgrade", "Boost Offline", "Zap Upgrade"}));
  EXPECT_EQ(Labels(Submenu(root_, "High Resolution Screen Capture")), (std::vector<std::string>{"Take a snapshot"}));
  // The two leading spaces belong to the label, so a lookup by this name has to include them.
  EXPECT_EQ(Labels(Submenu(root_, "Locale")), (std::vector<std::string>{"  Toggle String ID"}));
  EXPECT_EQ(Labels(startDare_), (std::vector<std::string>{"Dodgeball", "Tetherball", "Wall Ball", "Paper Airplanes",
                                                         "Kicks", "Dart Tag", "Slot Racer"}));
}

TEST_F(GameMenuTest, EnableAiStartsYesEveryOtherSwitchNoAndAbilitiesShowTheProfile) {
  // Each case names a switch by its menu and row. The menus are looked up as the table is built,
  // so a missing submenu appears here as a null pointer.
  const struct {
    const DebugMenu* menu;
    int row;
    const char* shown;
  } kCases[] = {
      {cheats_, 0, "yes"}, {cheats_, 5, "no"}, {cheats_, 6, "no"}, {cheats_, 9, "no"}, {cheats_, 11, "no"},
      {Submenu(root_, "Locale"), 0, "no"},
      {Submenu(Submenu(cheats_, "Abilities"), "Tetherball"), 0, "yes"},  // the profile owns it
      {Submenu(Submenu(cheats_, "Abilities"), "Tetherball"), 1, "no"},
      {Submenu(Submenu(cheats_, "Abilities"), "Paper Airplanes"), 2, "no"},
  };
  for (const auto& c : kCases) {
    // Checked before the row is read, because Submenu() answers null for a name it cannot find.
    ASSERT_NE(c.menu, nullptr);
    const std::vector<std::string> shown = Shown(c.menu->GetWidget(c.row));
    // Fatal on purpose: shown[1] below exists only if the row printed both a label and a value.
    ASSERT_EQ(shown.size(), 2u) << c.menu->GetName() << " " << c.row;
    EXPECT_EQ(shown[1], c.shown) << c.menu->GetName() << " " << shown[0];
  }
  // An ability switch writes the working profile's byte.
  DebugMenu* tetherball = Submenu(Submenu(cheats_, "Abilities"), "Tetherball");
  // The action goes directly to the widget, so the menu need not be open. Row 1 of Tetherball
  // stands for ability 14, next to ability 13 in row 0 that SetUp() granted.
  tetherball->GetWidget(1)->OnAction(MenuWidget::ACTION_RIGHT, false);
  EXPECT_TRUE(Profile()->HasAbility(14));
  Events({EVENT_DEBUGMENU_ON});
  // Sets the current menu by hand instead of walking to it through Cheats. Select() and the ACCEPT
  // after it then work on Abilities.
  DebugMenu::sCurrentMenu = Submenu(cheats_, "Abilities");
  Select(1);
  Events({EVENT_DEBUGMENU_ACCEPT});  // "Lock All Abilities"
  // Ability 13 was owned until now, so its loss shows that the row really cleared the profile.
  EXPECT_FALSE(Profile()->HasAbility(13));
  // The same widget showed "yes" earlier in the test, so a switch takes its value from the profile
  // each time it is drawn and keeps no copy from when the menu was built.
  EXPECT_EQ(Shown(tetherball->GetWidget(0))[1], "no");
}

TEST_F(GameMenuTest, OnOpensAtCheatsAndSwitchesMoveOnlyByLeftAndRight) {
  EXPECT_FALSE(DebugMenu::sActive);
  Events({EVENT_DEBUGMENU_ON});
  EXPECT_TRUE(DebugMenu::sActive);
  EXPECT_EQ(DebugMenu::sCurrentMenu, root_);
  EXPECT_EQ(root_->GetSelection(), 0);
  EXPECT_TRUE(root_->GetWidget(0)->IsFocused());
  Events({EVENT_DEBUGMENU_BACK});
  EXPECT_EQ(DebugMenu::sCurrentMenu, root_) << "BACK at the root does nothing";
  Events({EVENT_DEBUGMENU_ACCEPT});
  ASSERT_EQ(DebugMenu::sCurrentMenu, cheats_);
  // Cheats has just been entered and its first row, Enable AI, is selected, so this ACCEPT lands
  // on a switch and not on a submenu.
  Events({EVENT_DEBUGMENU_ACCEPT});
  EXPECT_TRUE(gEnableAI) << "ACCEPT neither flips a switch nor runs anything";
  Events({EVENT_DEBUGMENU_LEFTREPEAT, EVENT_DEBUGMENU_RIGHTREPEAT});
  EXPECT_TRUE(gEnableAI) << "the repeats change nothing";
  // The flag is still true at this point, so LEFT has something to change; RIGHT then brings it
  // back.
  Events({EVENT_DEBUGMENU_LEFT});
  EXPECT_FALSE(gEnableAI);
  Events({EVENT_DEBUGMENU_RIGHT});
  EXPECT_TRUE(gEnableAI);
  // Row 9 is "Disable Effects", whose "yes" means that effects are not drawn.
  Select(9);
  Events({EVENT_DEBUGMENU_RIGHT});
  EXPECT_TRUE(gPartFxRenderDisable);
  // Put back by hand, since TearDown() does not restore this global and it would stay set for
  // tests outside this fixture.
  gPartFxRenderDisable = false;
  // The two front-end switches are bound to the front end's own flags.
  Select(6);
  Events({EVENT_DEBUGMENU_RIGHT});
  EXPECT_TRUE(gGauntletWinAllGamesExcept1);
  Events({EVENT_DEBUGMENU_LEFT});
  EXPECT_FALSE(gGauntletWinAllGamesExcept1);
  Select(11);
  Events({EVENT_DEBUGMENU_RIGHT});
  EXPECT_TRUE(FEManager::gCheatUnlockAllMPCharacters);
  Events({EVENT_DEBUGMENU_LEFT});
  EXPECT_FALSE(FEManager::gCheatUnlockAllMPCharacters);
  Events({EVENT_DEBUGMENU_OFF});
  EXPECT_FALSE(DebugMenu::sActive);
  EXPECT_EQ(DebugMenu::sCurrentMenu, cheats_) << "closing keeps the place";
}

// Every menu keeps its own selection. The path is row 10 of Cheats, then row 5 of Start Dare.
TEST_F(GameMenuTest, BackInDartTagReturnsToStartDareWithDartTagSelected) {
  Events({EVENT_DEBUGMENU_ON, EVENT_DEBUGMENU_ACCEPT});
  Select(10);
  Events({EVENT_DEBUGMENU_ACCEPT});
  ASSERT_EQ(DebugMenu::sCurrentMenu, startDare_);
  Select(5);
  Events({EVENT_DEBUGMENU_ACCEPT});
  ASSERT_STREQ(DebugMenu::sCurrentMenu->GetName(), "Dart Tag");
  // The DOWN moves the selection inside Dart Tag first, so finding row 5 still selected in Start
  // Dare shows that the move did not reach the parent menu.
  Events({EVENT_DEBUGMENU_DOWN, EVENT_DEBUGMENU_BACK});
  EXPECT_EQ(DebugMenu::sCurrentMenu, startDare_);
  EXPECT_EQ(startDare_->GetSelection(), 5);
  EXPECT_STREQ(startDare_->GetWidget(5)->GetLabel(), "Dart Tag");
}

// Row 1 is "Exit and Win Current MiniGame". The menu staying active is the sign that the row found
// no game to end.
TEST_F(GameMenuTest, WinningWithNoMinigameLeavesTheMenuOpen) {
  Events({EVENT_DEBUGMENU_ON, EVENT_DEBUGMENU_ACCEPT});
  Select(1);
  Events({EVENT_DEBUGMENU_ACCEPT});
  EXPECT_TRUE(DebugMenu::sActive);
  EXPECT_FALSE(world_.mMinigameRunning);
  // A start that is only pending has no game to end yet.
  world_.mMinigamePending = true;
  Events({EVENT_DEBUGMENU_ACCEPT});
  EXPECT_TRUE(DebugMenu::sActive);
  EXPECT_TRUE(world_.mMinigamePending);
  ClearPending();
}

TEST_F(GameMenuTest, GatesUnlockOnlyInTheWalkableWorld) {
  // A gate that cannot be unlocked stands open from the start, and a passage
  // without a gate has nothing to unlock; the nine gates are shut.
  int bound = 0;
  // Adds 1 for each gate that has a transition key, so unused places in the array are not counted.
  for (const BriskoGate& gate : walkable_.mGates) bound += gate.GetTransitionKey() != 0;
  EXPECT_EQ(bound, BriskoWorld::kNumGates);
  // Counts only gates that can be unlocked, which leaves out those that stand open from the start
  // and would otherwise make the first count more than 0.
  auto openCount = [&] {
    int open = 0;
    for (const BriskoGate& gate : walkable_.mGates) open += gate.IsUnlockable() && gate.IsUnlocked();
    return open;
  };
  // The two refusals are tried before the call that works, because gates once opened would still
  // be counted and a later check for 0 would mean nothing.
  world_.mMinigamePending = true;
  UnlockAllGates();
  EXPECT_EQ(openCount(), 0) << "a minigame is pending";
  world_.mMinigamePending = false;
  world_.mMinigameRunning = true;
  UnlockAllGates();
  EXPECT_EQ(openCount(), 0) << "a minigame runs";
  world_.mMinigameRunning = false;
  UnlockAllGates();
  // Two from the base world and seven from Database() make 9.
  EXPECT_EQ(openCount(), 9) << "the gates of two of the world's passages and of the seven more";
}

TEST_F(GameMenuTest, EachLauncherStartsItsRecordsDareOnce) {
  ASSERT_EQ(std::size(kLaunchers), 65u);
  // Runs on across all submenus and is not reset for each one, so the menu tree must follow
  // kLaunchers row for row.
  int row = 0;
  std::vector<int> dares;
  for (int s = 0; s < startDare_->GetRowCount(); ++s) {
    // The cast is unchecked and relies on Start Dare holding nothing but submenu rows.
    const DebugMenu* submenu = static_cast<SubmenuWidget*>(startDare_->GetWidget(s))->GetSubmenu();
    for (int r = 0; r < submenu->GetRowCount(); ++r, ++row) {
      // Stops the test before a menu with more rows than the table could read past the end of
      // kLaunchers.
      ASSERT_LT(row, 65);
      const LauncherRow& want = kLaunchers[row];
      SCOPED_TRACE(std::string(want.submenu) + " / " + want.label);
      EXPECT_STREQ(submenu->GetName(), want.submenu);
      EXPECT_STREQ(submenu->GetWidget(r)->GetLabel(), want.label);
      // Needed on each pass, because the previous one ends with a minigame marked as running, and
      // that would make this launcher do nothing.
      ClearPending();
      submenu->GetWidget(r)->OnAction(MenuWidget::ACTION_SELECT, false);
      // True for the rows of "mg_rccars_level4", dares 60, 56 and 64. They must start nothing, and
      // they skip the repeat checks below.
      if (LevelOf(want.record) < 0) {
        EXPECT_FALSE(world_.mMinigamePending) << "its record is missing";
        continue;
      }
      EXPECT_TRUE(world_.mMinigamePending);
      EXPECT_EQ(world_.mPendingLevel, LevelOf(want.record));
      EXPECT_EQ(world_.mPendingDare, want.dare);
      dares.push_back(want.dare);
      // Pending, or running: a second launch starts nothing over it.
      world_.mPendingDare = Enums::DARE_NONE;
      submenu->GetWidget(r)->OnAction(MenuWidget::ACTION_SELECT, false);
      EXPECT_EQ(world_.mPendingDare, Enums::DARE_NONE);
      // Moves the world from pending to running, as if the game had begun. The launch that follows
      // must then leave the pending flag down.
      world_.mMinigamePending = false;
      world_.mMinigameRunning = true;
      submenu->GetWidget(r)->OnAction(MenuWidget::ACTION_SELECT, false);
      EXPECT_FALSE(world_.mMinigamePending);
    }
  }
  EXPECT_EQ(row, 65);
  // 65 launchers less the 3 without a record leave 62.
  EXPECT_EQ(dares.size(), 62u) << "all but the three of the missing record";
  ClearPending();
  // A missing record is not passed over in silence: its name has to appear in the text printed
  // during the run.
  EXPECT_NE(attribtest::Printed().find("mg_rccars_level4"), std::string::npos);
}

// Both rows use "mg_paperairplanes_level1", so everything taken from the record must agree, and
// only the dare, 18 against 22, may differ.
TEST_F(GameMenuTest, PointsAndRedRingsLevelOneDifferOnlyInTheDare) {
  const DebugMenu* planes = Submenu(startDare_, "Paper Airplanes");
  ASSERT_NE(planes, nullptr);
  ClearPending();
  planes->GetWidget(5)->OnAction(MenuWidget::ACTION_SELECT, false);  // "Points Level 1"
  // Copied out before ClearPending() sets the level back to -1. The record is tenth in kRecords,
  // so the level here is 10.
  const int level = world_.mPendingLevel;
  const MGID code = world_.mPendingCode;
  const Enums::MiniGameDifficultyLevel difficulty = world_.mPendingDifficulty;
  EXPECT_EQ(world_.mPendingDare, 18);
  ClearPending();
  planes->GetWidget(0)->OnAction(MenuWidget::ACTION_SELECT, false);  // "Red Rings Level 1"
  EXPECT_EQ(world_.mPendingDare, 22);
  EXPECT_EQ(world_.mPendingLevel, level);
  EXPECT_EQ(world_.mPendingCode, code);
  EXPECT_EQ(world_.mPendingDifficulty, difficulty);
  ClearPending();
}

}  // namespace

