/*
 * Builds the in-game debug menu, draws its text and carries out its actions. DebugMenuInit makes
 * the renderer and then the whole tree of actions, switches and submenus; DebugMenuUpdate turns
 * input events into menu moves, and the scene's entity draws the menu. Actions look up the world
 * and the profile when they are chosen, while the ability switches keep addresses taken when the
 * tree is built. The dare launchers and their menu rows both come from one macro list, so the two
 * cannot drift apart.
 */
#include "devtools/bkdebugmenu.h"

#include <cstdint>
#include <cstring>

#include "core/db.h"
#include "core/enums.h"
#include "core/profile.h"
#include "devtools/debugmenuwidgets.h"
#include "devtools/highres.h"
#include "effects/partfxmanager.h"
#include "engine/render/engine.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/builtinfonts.h"
#include "foundation/system/fontdraw.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/state.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/aicharactercontrol.h"

// --- drawing ---------------------------------------------------------------------

void DebugMenuRenderEntity::Draw(Ren::SceneContext&) { DebugMenuDraw(); }

// Adding mEntity to the scene is what gets the menu drawn: the scene calls the entity's Draw,
// which calls DebugMenuDraw. With no scene the font is still made, but nothing here draws the
// menu.
GameMenuRenderer::GameMenuRenderer(Ren::Scene* scene) : mScene(scene) {
  if (mScene != nullptr) mScene->AddEntity(kLayer, &mEntity);
  // The built-in font's file lies in the program image, where this console's
  // graphics processor cannot read its page: the menu draws from a copy of it
  // in the default pool, with a driver record of its own.
  mFontFile = MemMgr::Alloc(FONTstandfileSize, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "DebugMenu Font");
  if (mFontFile != nullptr) {
    std::memcpy(mFontFile, FONTstandfile, FONTstandfileSize);
    // The copy also takes over whatever driver pointer the built-in font holds at that moment, so
    // it is cleared before FONT_createsize sees the copy.
    static_cast<FONT*>(mFontFile)->driverState = nullptr;
    mFont = FONT_createsize(mFontFile, FONTstandfileSize);
  }
}

GameMenuRenderer::~GameMenuRenderer() {
  // mEntity is a member of this renderer, so the scene must let go of it before it dies. The font
  // goes before mFontFile because it reads from that memory.
  if (mScene != nullptr) mScene->RemoveEntity(kLayer, &mEntity);
  if (mFont != nullptr) FONT_destroy(mFont);
  MemMgr::Free(mFontFile);
}

// Draws the text five times: four passes in the outline colour, then one in the row's colour on
// top. For x = 100 the outline lands at 101 and 104 and the coloured text at 102, so the outline
// shows one unit on one side and two on the other; y works the same way. The coloured pass must
// come last or the outline would cover it.
void GameMenuRenderer::Print(int x, int y, unsigned int colour, const char* text) const {
  FONT* font = mFont;
  if (font == nullptr || text == nullptr) return;
  font->xScale = kScale;
  font->yScale = kScale;
  font->filtering = 0;  // each texel whole: the rows read in their own colours
  font->colour = kOutlineColour;
  static constexpr int kOutline[4][2] = {{4, 4}, {1, 1}, {1, 4}, {4, 1}};
  for (const auto& o : kOutline)
    FONT_drawtexta(font, static_cast<float>(x + o[0]), static_cast<float>(y + o[1]), text);
  font->colour = colour;
  FONT_drawtexta(font, static_cast<float>(x + 2), static_cast<float>(y + 2), text);
}

// No panel: the rows stand over the picture, drawn blended as text is.
void GameMenuRenderer::RenderBackground(unsigned int) const {
  // The state set here is what the rows drawn afterwards blend with, since Print sets no blending
  // of its own. The colour argument is ignored.
  if (Ren::Engine::GetInstance() == nullptr) return;
  VornGL::GeoPrimStateExtension state;
  state.SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state.SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  state.Use();
}

// Only the height means anything: the text is not measured and the width is reported as 0 for
// every string, so a layout must not rely on it. Either pointer may be null.
void GameMenuRenderer::GetStringSize(const char*, int* width, int* height) const {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = kRowHeight;
}

// --- actions ---------------------------------------------------------------------

namespace {

// Without a world this answers false, the same as for an idle world, so callers that go on to use
// gWorld test it themselves.
bool MinigameRunningOrPending() {
  return gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending);
}

CharacterProfile* Profile() { return CharacterProfile::mInstance; }

// Starts nothing over a running or pending minigame (a second game would be
// built over the first) nor from a missing record (the world manager would
// read it as the first game at level 0).
void StartDare(const char* record, int dare) {
  if (gWorld == nullptr || MinigameRunningOrPending()) return;
  // The collection is fetched only to learn whether the record exists and is given back before the
  // start; StartMinigame is handed the key, not the collection.
  const bkDBCollection::Key key = bkIDatabase::GetKey(record);
  bkDBCollection* collection = bkIDatabase::GetCollection("minigames", key);
  if (collection == nullptr) {
    PRINT_string("DebugMenu: no minigame record \"%s\"; the dare is not started\n", record);
    return;
  }
  bkIDatabase::DestroyCollection(collection);
  gWorld->StartMinigame(key, static_cast<Enums::MiniGameDareType>(dare));
}

}  // namespace

// A start that is only pending has no minigame to end yet: the action waits
// for the game to exist.
void WinCurrentMinigame() {
  if (gWorld == nullptr || !gWorld->mMinigameRunning || gWorld->GetActiveMinigame() == nullptr) return;
  gWorld->EndMinigame(true);
  // Closes the menu so that the end of the game is not played out behind it; the other actions
  // leave it open.
  DebugMenu::sActive = false;
}

void UnlockAllGates() {
  // Refused while a minigame runs or is about to, as in StartDare, and also when the world manager
  // has no BriskoWorld whose gates could be opened.
  if (gWorld == nullptr || MinigameRunningOrPending() || gWorld->mBriskoWorld == nullptr) return;
  gWorld->mBriskoWorld->Cheat_UnlockAllGates();
}

void UnlockAllMiniGames() {
  if (CharacterProfile* p = Profile()) p->UnlockAllGames();
}

void WinAllMinigamesAndDareExcept1() {
  if (CharacterProfile* p = Profile()) p->WinAllGamesExceptFor1();
}

void AddMarbles() {
  // Goes through the world's event and not the profile, so this needs a world where the ability
  // and unlock actions need a profile.
  if (gWorld != nullptr) gWorld->AddMarblesEvent(0, 50);
}

void UnlockAllAbilities() {
  if (CharacterProfile* p = Profile()) p->UnlockAllAbilities();
}

void LockAllAbilities() {
  if (CharacterProfile* p = Profile()) p->LockAllAbilities();
}

void HResScreenShot() {
  gbScreenShotCapture = true;
  HighResScreenShot::TakeHighResScreenShot();
}

// --- dare launchers --------------------------------------------------------------

// Submenu, row, launcher, record of the class "minigames", dare; every dare
// from 0 to 64 is launched by exactly one row.
#define DARE_LAUNCHERS(X) \
  X("Dodgeball", "Endurance Easy", StartDodgeballEnduranceEasy, "mg_dodgeball_easy", 38) \
  X("Dodgeball", "Endurance Normal", StartDodgeballEnduranceNormal, "mg_dodgeball_medium", 39) \
  X("Dodgeball", "Endurance Hard", StartDodgeballEnduranceHard, "mg_dodgeball_hard", 40) \
  X("Dodgeball", "Team Flurry Easy", StartDodgeballTeamFlurryEasy, "mg_dodgeball_easy", 41) \
  X("Dodgeball", "Team Flurry Normal", StartDodgeballTeamFlurryNormal, "mg_dodgeball_medium", 42) \
  X("Dodgeball", "Team Flurry Hard", StartDodgeballTeamFlurryHard, "mg_dodgeball_hard", 43) \
  X("Dodgeball", "Dodge Challenge Easy", StartDodgeballDodgeEasy, "mg_dodgeball_easy", 44) \
  X("Dodgeball", "Dodge Challenge Normal", StartDodgeballDodgeNormal, "mg_dodgeball_medium", 45) \
  X("Dodgeball", "Dodge Challenge Hard", StartDodgeballDodgeHard, "mg_dodgeball_hard", 46) \
  X("Tetherball", "Speed Rounds Easy", StartTetherballSpeedRoundsEasy, "mg_tetherball_easy", 0) \
  X("Tetherball", "Speed Rounds Normal", StartTetherballSpeedRoundsNormal, "mg_tetherball_medium", 1) \
  X("Tetherball", "Speed Rounds Hard", StartTetherballSpeedRoundsHard, "mg_tetherball_hard", 2) \
  X("Tetherball", "Time Challenge Easy", StartTetherballTimeEasy, "mg_tetherball_easy", 3) \
  X("Tetherball", "Time Challenge Normal", StartTetherballTimeNormal, "mg_tetherball_medium", 4) \
  X("Tetherball", "Time Challenge Hard", StartTetherballTimeHard, "mg_tetherball_hard", 5) \
  X("Tetherball", "Endurance Easy", StartTetherballEnduranceEasy, "mg_tetherball_easy", 6) \
  X("Tetherball", "Endurance Normal", StartTetherballEnduranceNormal, "mg_tetherball_medium", 7) \
  X("Tetherball", "Endurance Hard", StartTetherballEnduranceHard, "mg_tetherball_hard", 8) \
  X("Wall Ball", "Power Down Easy", StartWallballPowerDownEasy, "mg_wallball_easy", 30) \
  X("Wall Ball", "Power Down Normal", StartWallballPowerDownNormal, "mg_wallball_medium", 31) \
  X("Wall Ball", "Solo Easy", StartWallballSoloEasy, "mg_wallball_easy", 32) \
  X("Wall Ball", "Solo Normal", StartWallballSoloNormal, "mg_wallball_medium", 33) \
  X("Wall Ball", "Solo Hard", StartWallballSoloHard, "mg_wallball_hard", 34) \
  X("Wall Ball", "Warp Speed Easy", StartWallballWarpSpeedEasy, "mg_wallball_easy", 35) \
  X("Wall Ball", "Warp Speed Normal", StartWallballWarpSpeedNormal, "mg_wallball_medium", 36) \
  X("Wall Ball", "Warp Speed Hard", StartWallballWarpSpeedHard, "mg_wallball_hard", 37) \
  X("Paper Airplanes", "Red Rings Level 1", StartPaperAirplanesRedRingsLevel1, "mg_paperairplanes_level1", 22) \
  X("Paper Airplanes", "Red Rings Level 2", StartPaperAirplanesRedRingsLevel2, "mg_paperairplanes_level2", 23) \
  X("Paper Airplanes", "Red Rings Level 4", StartPaperAirplanesRedRingsLevel4, "mg_paperairplanes_level4", 24) \
  X("Paper Airplanes", "Green Rings Level 1", StartPaperAirplanesGreenRingsLevel1, "mg_paperairplanes_level1", 28) \
  X("Paper Airplanes", "Green Rings Level 3", StartPaperAirplanesGreenRingsLevel3, "mg_paperairplanes_level3", 29) \
  X("Paper Airplanes", "Points Level 1", StartPaperAirplanesPointsLevel1, "mg_paperairplanes_level1", 18) \
  X("Paper Airplanes", "Points Level 2", StartPaperAirplanesPointsLevel2, "mg_paperairplanes_level2", 19) \
  X("Paper Airplanes", "Points Level 3", StartPaperAirplanesPointsLevel3, "mg_paperairplanes_level3", 20) \
  X("Paper Airplanes", "Points Level 4", StartPaperAirplanesPointsLevel4, "mg_paperairplanes_level4", 21) \
  X("Paper Airplanes", "Blue Rings Level 2", StartPaperAirplanesBlueRingsLevel2, "mg_paperairplanes_level2", 25) \
  X("Paper Airplanes", "Blue Rings Level 3", StartPaperAirplanesBlueRingsLevel3, "mg_paperairplanes_level3", 26) \
  X("Paper Airplanes", "Blue Rings Level 4", StartPaperAirplanesBlueRingsLevel4, "mg_paperairplanes_level4", 27) \
  X("Kicks", "Shootout Easy", StartFootieShootoutEasy, "mg_footie_easy", 47) \
  X("Kicks", "Shootout Normal", StartFootieShootoutNormal, "mg_footie_medium", 48) \
  X("Kicks", "Shootout Hard", StartFootieShootoutHard, "mg_footie_hard", 49) \
  X("Kicks", "Keeper Easy", StartFootieKeeperEasy, "mg_footie_easy", 50) \
  X("Kicks", "Keeper Normal", StartFootieKeeperNormal, "mg_footie_medium", 51) \
  X("Kicks", "Keeper Hard", StartFootieKeeperHard, "mg_footie_hard", 52) \
  X("Dart Tag", "Health Easy", StartDartTagHealthEasy, "mg_dartshootout_easy", 12) \
  X("Dart Tag", "Health Normal", StartDartTagHealthNormal, "mg_dartshootout_medium", 13) \
  X("Dart Tag", "Health Hard", StartDartTagHealthHard, "mg_dartshootout_hard", 14) \
  X("Dart Tag", "Time Easy", StartDartTagTimeEasy, "mg_dartshootout_easy", 15) \
  X("Dart Tag", "Time Normal", StartDartTagTimeNormal, "mg_dartshootout_medium", 16) \
  X("Dart Tag", "Time Hard", StartDartTagTimeHard, "mg_dartshootout_hard", 17) \
  X("Dart Tag", "Points Easy", StartDartTagPointsEasy, "mg_dartshootout_easy", 9) \
  X("Dart Tag", "Points Normal", StartDartTagPointsNormal, "mg_dartshootout_medium", 10) \
  X("Dart Tag", "Points Hard", StartDartTagPointsHard, "mg_dartshootout_hard", 11) \
  X("Slot Racer", "Sprint Easy", StartSlotRacerSprintEasy, "mg_rccars_level1", 57) \
  X("Slot Racer", "Sprint Normal", StartSlotRacerSprintNormal, "mg_rccars_level2", 58) \
  X("Slot Racer", "Sprint Hard", StartSlotRacerSprintHard, "mg_rccars_level3", 59) \
  X("Slot Racer", "Sprint Hardest", StartSlotRacerSprintHardest, "mg_rccars_level4", 60) \
  X("Slot Racer", "Knockout Easy", StartSlotRacerKnockoutEasy, "mg_rccars_level1", 53) \
  X("Slot Racer", "Knockout Normal", StartSlotRacerKnockoutNormal, "mg_rccars_level2", 54) \
  X("Slot Racer", "Knockout Hard", StartSlotRacerKnockoutHard, "mg_rccars_level3", 55) \
  X("Slot Racer", "Knockout Hardest", StartSlotRacerKnockoutHardest, "mg_rccars_level4", 56) \
  X("Slot Racer", "Speed Easy", StartSlotRacerSpeedEasy, "mg_rccars_level1", 61) \
  X("Slot Racer", "Speed Normal", StartSlotRacerSpeedNormal, "mg_rccars_level2", 62) \
  X("Slot Racer", "Speed Hard", StartSlotRacerSpeedHard, "mg_rccars_level3", 63) \
  X("Slot Racer", "Speed Hardest", StartSlotRacerSpeedHardest, "mg_rccars_level4", 64)

namespace {
// Menu callbacks take no arguments, so each dare needs a function of its own with its record and
// number built in. The row for "Keeper Easy" becomes void StartFootieKeeperEasy() {
// StartDare("mg_footie_easy", 50); }. The submenu and label are not used in this pass.
#define DEFINE_LAUNCHER(submenu, label, name, record, dare) \
  void name() { StartDare(record, dare); }
DARE_LAUNCHERS(DEFINE_LAUNCHER)
#undef DEFINE_LAUNCHER
}  // namespace

// The second pass over the same list, giving 65 rows in list order. The array's size is fixed by
// kNumDareLaunchers, so adding or removing a dare means keeping that constant in step: too many
// rows do not compile, and too few leave empty ones at the end that BuildStartDare would still
// walk.
const DareLauncher kDareLaunchers[kNumDareLaunchers] = {
#define LAUNCHER_ROW(submenu, label, name, record, dare) {submenu, label, &name, record, dare},
    DARE_LAUNCHERS(LAUNCHER_ROW)
#undef LAUNCHER_ROW
};

// --- the tree --------------------------------------------------------------------

namespace {

// A switch over one ability-owned byte of the working profile (0 or 1), shown
// and flipped as a BoolWidget shows and flips a bool.
class AbilityWidget : public MenuWidget {
 public:
  AbilityWidget(const char* label, uint8_t* owned) : MenuWidget(label, 20, 0, nullptr), mOwned(owned) {}
  // Reads the byte afresh at each draw, so a change made to it elsewhere shows at once. A null
  // pointer reads as "no".
  void Render(const IMenuRenderer* renderer, int x, int y) const override {
    renderer->Print(x, y, mColour, mLabel);
    renderer->Print(x + mValueColumn, y, mColour, mOwned != nullptr && *mOwned != 0 ? "yes" : "no");
  }
  void OnAction(Actions action, bool repeat) override {
    // The base class is told that no press is a repeat; the test for held buttons is made here
    // instead, on the next line.
    MenuWidget::OnAction(action, false);
    if (repeat && !mAcceptsRepeats) return;
    // Left and right do the same thing, since there are only two values. Whatever is not 0 becomes
    // 0, and 0 becomes 1.
    if ((action == ACTION_LEFT || action == ACTION_RIGHT) && mOwned != nullptr) *mOwned = *mOwned != 0 ? 0 : 1;
  }

 private:
  // Points into the profile's mAbilities and is not owned by the widget. The address is taken
  // once, in BuildAbilities, so that ProfileData must stay where it is for as long as the menu is
  // in use.
  uint8_t* mOwned;
};

// The widget joins whichever menu is newest at the time, so its place in the tree depends on where
// the call stands between Create and EndNewestMenu, not on an argument.
void AddAction(const char* label, void (*callback)()) {
  DebugMenu::AddWidgetToNewestMenu(new ("DebugMenu::ActionWidget", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
                                       ActionWidget(label, callback));
}

// The widget works on the bool through its address. Each one passed in here is a global or a
// static member, so it outlives the menu.
void AddSwitch(const char* label, bool* value) {
  DebugMenu::AddWidgetToNewestMenu(new ("DebugMenu::BoolWidget", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
                                       BoolWidget(label, value));
}

struct AbilityRow {
  const char* label;
  // Index into ProfileData::mAbilities, so these numbers must follow the order of that array.
  int type;
};
struct AbilityMenu {
  const char* name;
  // Room for four rows. A game with three abilities ends in an empty row, whose null label makes
  // BuildAbilities pass over it.
  AbilityRow rows[4];
};
// Three games with four abilities and four games with three make 24 rows, which use each index
// from 0 to 23 exactly once. The games do not stand in index order: the first menu starts at 16.
constexpr AbilityMenu kAbilityMenus[] = {
    {"Dart Shootout", {{"Health Upgrade", 16}, {"Damage Upgrade", 17}, {"Larger Shield", 18}, {"Mega Shot", 19}}},
    {"Dodgeball", {{"Power Throw", 0}, {"Boost Offline", 1}, {"Mega Throw", 2}, {}}},
    {"Footie", {{"Power Kick", 10}, {"Power Block", 11}, {"Mega Kick", 12}, {}}},
    {"Paper Airplanes", {{"Glider Plane", 20}, {"Stealth Plane", 21}, {"Red Plane", 22}, {"Fighter Jet", 23}}},
    {"Rc Cars", {{"Top Speed Boost", 6}, {"Nitro Upgrade", 7}, {"Boost Offline", 8}, {"Zap Upgrade", 9}}},
    {"Tetherball", {{"Mega Serve", 13}, {"Mega Punch Upgrade", 14}, {"Power Glove", 15}, {}}},
    {"Wallball", {{"Mega Serve", 3}, {"Mega Hit", 4}, {"Power Hand", 5}, {}}},
};

void BuildAbilities(DebugMenu* cheats) {
  DebugMenu* abilities = DebugMenu::Create("Abilities", cheats);
  AddAction("Unlock All Abilities", &UnlockAllAbilities);
  AddAction("Lock All Abilities", &LockAllAbilities);
  // Looked up once, while the tree is built. If there is no profile yet, the rows are still made
  // but with null pointers: they read "no", cannot be flipped and do not pick up a profile that
  // appears later.
  ProfileData* profile = Profile() != nullptr ? Profile()->DEBUG_GetProfile() : nullptr;
  for (const AbilityMenu& menu : kAbilityMenus) {
    DebugMenu::Create(menu.name, abilities);
    for (const AbilityRow& row : menu.rows) {
      if (row.label == nullptr) continue;
      // "Mega Shot", for example, has type 19 and so switches mAbilities[19].
      uint8_t* owned = profile != nullptr ? &profile->mAbilities[row.type] : nullptr;
      DebugMenu::AddWidgetToNewestMenu(new ("DebugMenu::BoolWidget", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
                                           AbilityWidget(row.label, owned));
    }
    DebugMenu::EndNewestMenu();
  }
  // The call inside the loop closes one game's menu; this one closes Abilities itself, so that the
  // rows DebugMenuInit adds next go into Cheats again.
  DebugMenu::EndNewestMenu();
}

// Makes one submenu for each run of rows with the same submenu name. The rows of a game must
// therefore stand together in DARE_LAUNCHERS; a stray row further down would open a second menu of
// the same name.
void BuildStartDare(DebugMenu* cheats) {
  DebugMenu* startDare = DebugMenu::Create("Start Dare", cheats);
  const char* open = nullptr;
  for (const DareLauncher& launcher : kDareLaunchers) {
    // The first row opens a menu with none to close. After the nine Dodgeball rows, the tenth
    // names Tetherball, so Dodgeball is closed and Tetherball opened before its row is added.
    if (open == nullptr || std::strcmp(launcher.submenu, open) != 0) {
      if (open != nullptr) DebugMenu::EndNewestMenu();
      DebugMenu::Create(launcher.submenu, startDare);
      open = launcher.submenu;
    }
    AddAction(launcher.label, launcher.launch);
  }
  // The last game has no following row to close its menu, so it is closed here, and Start Dare
  // after it.
  if (open != nullptr) DebugMenu::EndNewestMenu();
  DebugMenu::EndNewestMenu();
}

}  // namespace

// The working profile should exist before this runs, because the ability switches take their
// addresses from it now. The world need not: each action that uses gWorld tests it when chosen.
void DebugMenuInit(Ren::Scene* scene) {
  GameMenuRenderer* renderer = new ("DebugMenu Renderer", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) GameMenuRenderer(scene);
  DebugMenu::sActive = false;
  DebugMenu::sRenderer = renderer;

  // The root comes first because the menus below name DebugMenu::sRootMenu as their parent. Each
  // Create under it is matched by an EndNewestMenu, either here or in the two Build functions; a
  // missing one would put later rows in the wrong menu.
  DebugMenu::Create("RootMenu", nullptr);
  DebugMenu* cheats = DebugMenu::Create("Cheats", DebugMenu::sRootMenu);
  AddSwitch("Enable AI", &gEnableAI);
  AddAction("Exit and Win Current MiniGame", &WinCurrentMinigame);
  AddAction("Unlock All Gates", &UnlockAllGates);
  AddAction("Unlock All Mini Games", &UnlockAllMiniGames);
  AddAction("Win all games and dares except 1", &WinAllMinigamesAndDareExcept1);
  AddSwitch("Force Gauntlet Unlocked", &CharacterProfile::sGauntletAvailable);
  AddSwitch("Win all gauntlet games except 1", &gGauntletWinAllGamesExcept1);
  AddAction("Add 50 Marbles", &AddMarbles);
  // Adds its submenu at this point in Cheats, so the order of calls here is the order in which the
  // entries are added.
  BuildAbilities(cheats);
  AddSwitch("Disable Effects", &gPartFxRenderDisable);
  BuildStartDare(cheats);
  AddSwitch("Unlock all MP Characters", &FEManager::gCheatUnlockAllMPCharacters);
  DebugMenu::EndNewestMenu();

  DebugMenu::Create("High Resolution Screen Capture", DebugMenu::sRootMenu);
  AddAction("Take a snapshot", &HResScreenShot);
  DebugMenu::EndNewestMenu();

  DebugMenu::Create("Locale", DebugMenu::sRootMenu);
  AddSwitch("  Toggle String ID", &gLocaleToggleStringId);
  DebugMenu::EndNewestMenu();
}

// Opening and closing also switch the front end's controller input off and on, so that presses
// meant for the menu do not move the screens behind it. Without a front end only the flag changes.
// The other events are passed on without a test of sActive.
void DebugMenuUpdate(EActionEvent event) {
  switch (event) {
    case EVENT_DEBUGMENU_ON:
      DebugMenu::sActive = true;
      if (FEManager* fe = FEManager::GetInstance()) fe->DisableControllerInput();
      break;
    case EVENT_DEBUGMENU_OFF:
      DebugMenu::sActive = false;
      if (FEManager* fe = FEManager::GetInstance()) fe->EnableControllerInput();
      break;
    case EVENT_DEBUGMENU_UP: DebugMenu::EventUp(); break;
    case EVENT_DEBUGMENU_DOWN: DebugMenu::EventDown(); break;
    case EVENT_DEBUGMENU_LEFT: DebugMenu::EventLeft(false); break;
    case EVENT_DEBUGMENU_RIGHT: DebugMenu::EventRight(false); break;
    case EVENT_DEBUGMENU_BACK: DebugMenu::EventCancel(); break;
    case EVENT_DEBUGMENU_ACCEPT: DebugMenu::EventSelect(); break;
    // A held button sends the same move with the repeat flag set, which lets a widget refuse it: a
    // switch that flipped on each repeat would end on an unpredictable value.
    case EVENT_DEBUGMENU_LEFTREPEAT: DebugMenu::EventLeft(true); break;
    case EVENT_DEBUGMENU_RIGHTREPEAT: DebugMenu::EventRight(true); break;
    default: break;
  }
}
