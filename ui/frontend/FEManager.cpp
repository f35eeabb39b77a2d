/*
 * Runs the UI layer for the game and decides which handler sets exist. The constructor starts the
 * layer with the static callbacks defined at the end, which reach the manager through sInstance,
 * and sets the first language. SetState moves between modes by destroying the old mode's sets
 * before it creates the new one's, while Update and Draw drive the layer. Screen and overlay calls
 * write a local record and pass the request on to the root movie. Shutdown unhooks the fade and
 * the scene entity before it deletes the manager.
 */
#include "ui/frontend/FEManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/game/Audio.h"
#include "core/ProductCode.h"
#include "engine/render/engine.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/colour.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "sdk/os/os.h"
#include "sdk/sc/sc.h"
#include "ui/frontend/FEMinigameHud.h"
#include "ui/frontend/FEWorldHud.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/ConversationHandlers.h"
#include "ui/frontend/handlers/CreditScreenHandlers.h"
#include "ui/frontend/handlers/EndTourneyHandlers.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/LoadingScreenHandlers.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/handlers/PaperAirplaneHandlers.h"
#include "ui/frontend/handlers/PauseMenuHandlers.h"
#include "ui/frontend/handlers/PostGameHandlers.h"
#include "ui/frontend/handlers/PreGameHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"
#include "ui/frontend/handlers/ReportCardHandlers.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "ui/frontend/handlers/StickerStoreHandlers.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"
#include "ui/frontend/qip.h"
#include "ui/frontend/qiputil.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoRand.h"
#include "ui/player/VizoTextField.h"
#include "ui/player/VizoValueFactory.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"

FEManager* FEManager::sInstance = nullptr;
// The mode left last, -1 before any. Being static it outlives the manager, whose destructor also
// records the mode it leaves.
int FEManager::sPrevState = -1;
bool FEManager::gDisableVizoRender = false;
void (*FEManager::sSetNewGameState)(int) = nullptr;
int (*FEManager::sConsoleLanguageIndex)() = nullptr;
int (*FEManager::sOSLanguage)() = nullptr;

namespace {

// One Pump advances the UI by 10 rounds of 30 ms, 300 ms of its own time.
constexpr int kPumpRounds = 10;
constexpr unsigned kPumpMs = 30;
// Largest size in bytes that the allocation callbacks count as small.
constexpr unsigned kSmallBlock = 4096;
// Counts UTF-16 units with the terminator, so a missing key shows at most 127 characters.
constexpr int kMissingKeySize = 128;

// The base folder of the front end's movies.
const char gBaseDir[] = "data/fe/";

// Follows each UI update, so the background returns to colour value 0 whatever the update left
// there.
void ClearBackground(VornGL::ViewPort* viewport) {
  if (viewport != nullptr) viewport->SetBackgroundColour(VornGL::Colour(0u));
}

// Pushes and pops must pair up: entering the front-end mode pushes, leaving it pops.
void SetControllerStates(bool push) {
  for (int p = 0; p < 4; ++p) {
    Controller* c = Controller::Get(p);
    if (c == nullptr) continue;
    if (push)
      c->SetCurrentControllerState(STATE_FE);
    else
      c->PopState();
  }
}

// The handler sets of each mode, created in this order.
using SetFn = void (*)();
// Plain function pointers let each mode be a table of sets, walked by CreateSets and DestroySets.
struct SetCalls {
  SetFn create;
  SetFn destroy;
};
#define BRISKO_SET(Name) SetCalls{&Name::Create, &Name::Destroy}
constexpr SetCalls kGlobal = BRISKO_SET(GlobalHandlers);
constexpr SetCalls kLoading = BRISKO_SET(LoadingScreenHandlers);
constexpr SetCalls kMainMenu = BRISKO_SET(MainMenuHandlers);
constexpr SetCalls kCredits = BRISKO_SET(CreditScreenHandlers);
constexpr SetCalls kProfile = BRISKO_SET(ProfileHandlers);
constexpr SetCalls kMultiPlayer = BRISKO_SET(MultiPlayerHandlers);
constexpr SetCalls kEndTourney = BRISKO_SET(EndTourneyHandlers);
constexpr SetCalls kPaperAirplane = BRISKO_SET(PaperAirplaneHandlers);
constexpr SetCalls kPauseMenu = BRISKO_SET(PauseMenuHandlers);
constexpr SetCalls kPreGame = BRISKO_SET(PreGameHandlers);
constexpr SetCalls kPostGame = BRISKO_SET(PostGameHandlers);
constexpr SetCalls kStickerBook = BRISKO_SET(StickerBookHandlers);
constexpr SetCalls kStickerStore = BRISKO_SET(StickerStoreHandlers);
constexpr SetCalls kBossEndGame = BRISKO_SET(BossEndGameHandlers);
constexpr SetCalls kReportCard = BRISKO_SET(ReportCardHandlers);
constexpr SetCalls kMinigame = BRISKO_SET(MinigameHandlers);
constexpr SetCalls kConversation = BRISKO_SET(ConversationHandlers);
constexpr SetCalls kWorldHud = BRISKO_SET(WorldHudHandlers);
#undef BRISKO_SET

const SetCalls kBootSets[] = {kGlobal, kLoading};
const SetCalls kBootLeave[] = {kLoading, kGlobal};
// The global set is created first here and goes last, the opposite of its place in the world
// tables.
const SetCalls kFrontEndSets[] = {kGlobal, kMainMenu, kCredits, kProfile, kMultiPlayer};
const SetCalls kFrontEndLeave[] = {kMultiPlayer, kProfile, kCredits, kMainMenu, kGlobal};
const SetCalls kWorldSets[] = {kEndTourney,  kPaperAirplane, kPauseMenu, kPreGame,   kPostGame,
                               kStickerBook, kStickerStore,  kBossEndGame, kReportCard, kMinigame,
                               kConversation, kWorldHud,     kGlobal};
// Not quite the reverse of the creation: the post-game set goes after the pre-game one.
const SetCalls kWorldLeave[] = {kGlobal,       kWorldHud,     kConversation, kMinigame, kReportCard,
                                kBossEndGame,  kStickerStore, kStickerBook,  kPreGame,  kPostGame,
                                kPauseMenu,    kPaperAirplane, kEndTourney};
const SetCalls kLoadingSets[] = {kLoading};

// The length comes from the array's type, so a table can grow without a separate count.
template <size_t N>
void CreateSets(const SetCalls (&sets)[N]) {
  for (const SetCalls& s : sets) s.create();
}
template <size_t N>
void DestroySets(const SetCalls (&sets)[N]) {
  for (const SetCalls& s : sets) s.destroy();
}

// Keeps 31 characters and the terminator, and turns null into an empty name. Only the record is
// cut: the root movie gets the full name.
void CopyName(char* out, const char* name) { std::snprintf(out, FEManager::kMaxScreenName, "%s", name ? name : ""); }

}  // namespace

// --- creation and frame -------------------------------------------------------

void FEManager::Init(Ren::Scene* scene2d) {
  // This part runs once while a manager exists; the block after it runs on every call.
  if (sInstance == nullptr) {
    sInstance = new ("FEManager", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) FEManager(scene2d);
    if (sInstance != nullptr) {
      if (scene2d != nullptr) scene2d->AddEntity(1, sInstance);
      sInstance->mFade.SetFadeColour(hmVector3(0.0f, 0.0f, 0.0f));
      if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
        // The effects manager gets the address of a member, so it must be removed before the
        // manager is deleted. The flag tells Shutdown whether there is anything to remove.
        fx->AddEffect(&sInstance->mFade);
        sInstance->mFadeAdded = true;
      }
    }
    FEWorldHud::Install();
    FEMinigameHud::Install();
  }
  if (sInstance != nullptr) {
    sInstance->mKeepUIDrawn = false;
    sInstance->ResetPanCamera();
  }
}

void FEManager::Shutdown() {
  if (sInstance == nullptr) return;
  FEWorldHud::Uninstall();
  FEMinigameHud::Uninstall();
  if (sInstance->mFadeAdded)
    if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->RemoveEffect(&sInstance->mFade);
  if (sInstance->mp2dScene != nullptr) sInstance->mp2dScene->RemoveEntity(1, sInstance);
  // The pointer is cleared only after the delete, because the destructor may still pump the UI,
  // and callbacks made then read the instance.
  delete sInstance;
  sInstance = nullptr;
}

// sInstance is not yet set while this runs, so a callback made during the start sees no manager:
// wide screen reads as 0 and a string lookup returns its key.
FEManager::FEManager(Ren::Scene* scene2d) : mp2dScene(scene2d) {
  InitializeQip();
}

// The -2 passed to LeaveState matches no mode, so its equality test cannot skip the cleanup. The
// string table is deleted after that, since the pumping on the way out may still look strings up,
// and the fonts go before the layer.
FEManager::~FEManager() {
  ReleaseLineUp();
  // The sets hold verbs of the layer's broker: they go first.
  LeaveState(-2);
  // Only the manager's own table is deleted; one handed in by the game is merely forgotten.
  delete mpOwnStringTable;
  mpOwnStringTable = mStringTable = nullptr;
  if (mFontsLoaded) Qip::ShutdownFonts();
  if (Qip::IsInitialized()) Qip::Shutdown();
}

void FEManager::InitializeQip() {
  if (mp2dScene != nullptr) mpViewport = mp2dScene->GetViewPort(0);
  // Without a viewport the layer is not started, but the timer, the random seed and the language
  // below are still set up.
  if (mpViewport != nullptr) {
    Qip::InitInfo info;
    info.viewport = mpViewport;
    info.renderContext = mpViewport->GetRenderContext();
    info.filePrefix = gBaseDir;
    info.localizedString = &GetLocalizedString;
    info.allocate = &QipNew;
    info.free = &QipDelete;
    info.fontFree = &QipDelete;
    info.freeWithSize = &QipDeleteSized;
    info.fontAllocate = &QipNewAlign;
    info.assertFunc = &QipAssert;
    info.externVariableGet = &GetExternVariable;
    info.loadCompleted = &QipLoadCompleted;
    info.busyUpdate = &QipBusyUpdate;
    info.debugPrint = &QipVizoPrint;
    info.print = &QipVizoPrint;
    info.resumeRender = &QipOnResumeVizoRender;
    info.manageViewport = false;
    info.loadWaitUpdateMs = 60;
    info.loadWaitEndUpdates = 2;
    info.dynamicTextFonts = true;
    info.updateBeforeWait = false;
    info.gcPoolSize = info.gcPoolGrowth = info.plainPoolSize = info.plainPoolGrowth = 0x100000;
    VizoInitParmsT& p = info.playerParameters;
    p.limits[VizoInitParmsT::kPointerStackCapacity] = 256;
    p.limits[VizoInitParmsT::kValuesToReleaseCapacity] = 2048;
    p.limits[VizoInitParmsT::kRegisterBlockSize] = 1024;
    p.limits[VizoInitParmsT::kLookupTableSize] = 1024;
    p.flags[VizoInitParmsT::kPrintZombieReferences] = 1;
    Qip::Initialize(info);
  }
  VizoAuxVornGLHALX_TimerInit();
  // The cast keeps the low 32 bits of the clock, the part that changes fastest, and the unsigned
  // product may wrap.
  VizoSeedRand(static_cast<uint32_t>(OSGetTime()) * 12u);

  // The language of the region build; a build with no language of its own
  // (the Korean one) gets English, so that it has fonts and strings.
  int language = LANGUAGE_ENG_US;
  int grammar = 0;
  if (gnCurrentBuild == BUILD_JP) {
    language = LANGUAGE_JPN_JP;
    grammar = 1;
  } else if (gnCurrentBuild == BUILD_EU) {
    // The console's language counts only in the EU build, and one with no case here gives English.
    switch (SCGetLanguage()) {
      case SC_LANG_FRENCH: language = LANGUAGE_FRE_FR; break;
      case SC_LANG_GERMAN: language = LANGUAGE_GER_DE; break;
      case SC_LANG_SPANISH: language = LANGUAGE_SPA_ES; break;
      case SC_LANG_ITALIAN: language = LANGUAGE_ITA_IT; break;
      default: language = LANGUAGE_ENG_US; break;
    }
  }
  // mLanguage is still -1, so this first call also loads the fonts, which is why it follows the
  // layer's start.
  SetCurrentLanguage(language, grammar);

  const Ren::Engine* engine = Ren::Engine::GetInstance();
  mWideScreen = engine != nullptr && engine->IsWideScreen() ? 1 : 0;
  Qip::SetTextAspectRatio(mWideScreen);
  if (mpViewport != nullptr) Qip::SetTextOffset(0.0f, mpViewport->GetViewMatrix().m[3][1]);
}

void FEManager::Update(unsigned ms) {
  // In world mode a cleared flag stops the flow as well as the UI; in other modes the flag has no
  // effect.
  if (mMode == kModeWorld && !mKeepUIUpdated) return;
  Qip::Update(ms);
  ClearBackground(mpViewport);
  UpdateFlow(static_cast<int>(ms));
}

void FEManager::Draw(Ren::SceneContext&) {
  if (gDisableVizoRender || (mMode == kModeWorld && !mKeepUIDrawn)) return;
  Qip::Render(false);
}

// --- modes ----------------------------------------------------------------------

void FEManager::SetState(int mode) {
  // Going from world to front end destroys the world sets, pumps, creates the front-end sets and
  // leaves 3 as the previous mode. mMode changes only at the end of EnterState, so handlers called
  // on the way still read the old mode.
  if (mode == mMode) return;
  LeaveState(mode);
  EnterState(mode);
}

// Goes straight to the layer and not through Update, so the flow does not advance and the
// world-mode flag cannot block it.
void FEManager::Pump() {
  for (int i = 0; i < kPumpRounds; ++i) {
    Qip::Update(kPumpMs);
    ClearBackground(mpViewport);
  }
}

// Leaves mMode alone, so it must be followed by EnterState unless the manager is going away.
void FEManager::LeaveState(int mode) {
  if (mode == mMode) return;
  switch (mMode) {
    case kModeBoot: DestroySets(kBootLeave); break;
    case kModeFrontEnd:
      DestroySets(kFrontEndLeave);
      SetControllerStates(false);
      Pump();
      break;
    case kModeTransition: LoadingScreenHandlers::Destroy(); break;
    case kModeWorld:
      // The sets go before the pump, so the UI runs these rounds without the old mode's handlers.
      DestroySets(kWorldLeave);
      Pump();
      break;
    case kModeLoading: LoadingScreenHandlers::Destroy(); break;
    default: break;
  }
  sPrevState = mMode;
}

void FEManager::EnterState(int mode) {
  if (mode == mMode) return;
  switch (mode) {
    case kModeBoot:
      CreateSets(kBootSets);
      mKeepUIDrawn = mKeepUIUpdated = true;
      Pump();
      break;
    case kModeFrontEnd:
      CreateSets(kFrontEndSets);
      SetControllerStates(true);
      break;
    case kModeWorld:
      CreateSets(kWorldSets);
      // World mode is the one mode that tests these flags, so it starts with the UI drawn and
      // updated.
      mKeepUIDrawn = mKeepUIUpdated = true;
      Pump();
      break;
    case kModeLoading: CreateSets(kLoadingSets); break;
    default: break;
  }
  // Set last: EnterState compares against the old value, and would return at once if it were
  // changed earlier.
  mMode = mode;
}

// --- screen stack -------------------------------------------------------------------

void FEManager::CallRoot(const char* function, const char* argument) {
  // Null means a call without arguments, while an empty string still counts as one. That is why
  // the callers turn a null name into "".
  const char* arguments[1] = {argument};
  VizoCallFunction(function, nullptr, 0, "_root", argument != nullptr ? 1 : 0, argument != nullptr ? arguments : nullptr);
}

void FEManager::OpenVizoScreen(const char* name) {
  // Makes a screen opened in world mode visible even if the flags had been cleared.
  mKeepUIDrawn = mKeepUIUpdated = true;
  // The record holds eight names. A ninth is not recorded, though the root movie is still told to
  // open it.
  if (mNumScreens < kMaxScreens) CopyName(mScreens[mNumScreens++], name);
  CallRoot("OpenScreen", name != nullptr ? name : "");
}

void FEManager::CloseVizoScreen() {
  // The count stops at zero, but the root movie gets the call either way.
  if (mNumScreens > 0) --mNumScreens;
  CallRoot("CloseScreen", nullptr);
}

void FEManager::ReplaceVizoScreen(const char* name) {
  // On an empty record the replacement becomes the first screen, so that index 0 is valid below.
  if (mNumScreens == 0) ++mNumScreens;
  CopyName(mScreens[mNumScreens - 1], name);
  CallRoot("ReplaceScreen", name != nullptr ? name : "");
}

void FEManager::OpenVizoOverlay(const char* name) {
  CopyName(mOverlay, name);
  CallRoot("OpenOverlay", name != nullptr ? name : "");
}

void FEManager::CloseVizoOverlay() {
  mOverlay[0] = '\0';
  CallRoot("CloseOverlay", nullptr);
}

void FEManager::ClearScreenStack() {
  // Old names stay in the array but are out of reach once the count is zero. The overlay is kept
  // apart and is not touched.
  mNumScreens = 0;
  CallRoot("ClearScreenStack", nullptr);
}

void FEManager::EnableControllerInput() { CallRoot("Multiplayer_EnableInput", nullptr); }
void FEManager::DisableControllerInput() { CallRoot("Multiplayer_DisableInput", nullptr); }

// Points into the record, so a later open or replace can change the text behind it; copy it to
// keep it.
const char* FEManager::GetTopScreen() const { return mNumScreens > 0 ? mScreens[mNumScreens - 1] : nullptr; }

// --- services of the movies -----------------------------------------------------------

int FEManager::GetConsoleLanguageIndex() { return sConsoleLanguageIndex != nullptr ? sConsoleLanguageIndex() : 0; }

// An unknown or null name gets an empty string. The pointer variables answer with an array of four
// integers, one per controller, and the rest with strings.
VizoValue* FEManager::GetExternVariable(const char* name) {
  if (name == nullptr) return VizoValueFactory::CreateString("");
  if (std::strcmp(name, "in_vizo") == 0) return VizoValueFactory::CreateString("1");
  if (std::strcmp(name, "gPlatform") == 0) return VizoValueFactory::CreateString("WII");
  if (std::strcmp(name, "gDebugDefine") == 0) return VizoValueFactory::CreateString("0");
  if (std::strcmp(name, "gWideScreenDefine") == 0) {
    // Room for the longest int, "-2147483648", and its terminator.
    char text[12];
    std::snprintf(text, sizeof text, "%d", sInstance != nullptr ? sInstance->mWideScreen : 0);
    return VizoValueFactory::CreateString(text);
  }
  if (std::strcmp(name, "_xmouse") == 0) return GetDpdPositions(0);
  if (std::strcmp(name, "_ymouse") == 0) return GetDpdPositions(1);
  if (std::strcmp(name, "_rotation") == 0) return GetRotation();
  if (std::strcmp(name, "iOSLangId") == 0) {
    const char* digit = "0";
    // The digit is not simply the code less 1000: 1003 gives 4 and 1005 gives 3. An unset hook
    // counts as 1000 and gives 0.
    switch (sOSLanguage != nullptr ? sOSLanguage() : 1000) {
      case 1001: digit = "1"; break;
      case 1002: digit = "2"; break;
      case 1003: digit = "4"; break;
      case 1004: digit = "6"; break;
      case 1005: digit = "3"; break;
      case 1006: digit = "5"; break;
      default: break;
    }
    return VizoValueFactory::CreateString(digit);
  }
  return VizoValueFactory::CreateString("");
}

namespace {

VizoValue* IntegerArray(const int (&values)[4]) {
  VizoValue* items[4];
  for (int i = 0; i < 4; ++i) items[i] = VizoValueFactory::CreateInteger(values[i]);
  return reinterpret_cast<VizoValue*>(VizoValueFactory::CreateArray(4, items));
}

}  // namespace

// Takes each pointer from screen to movie coordinates with a matrix made from the view: reciprocal
// diagonal, negated y and z offsets, and no x offset. With scale 1 and a y offset of 10, a pointer
// at y 100 reads 90.
VizoValue* FEManager::GetDpdPositions(int axis) {
  MATRIX4 v{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // Without a manager or viewport the identity stays, and the pointer passes through unscaled.
  if (sInstance != nullptr && sInstance->mpViewport != nullptr) v = sInstance->mpViewport->GetViewMatrix();
  MATRIX4 m = v;
  // The diagonal entries must not be zero, since the quotients end up in a cast to int.
  m.m[0][0] = 1.0f / v.m[0][0];
  m.m[1][1] = 1.0f / v.m[1][1];
  m.m[2][2] = 1.0f / v.m[2][2];
  m.m[3][0] = 0.0f;
  m.m[3][1] = -v.m[3][1];
  m.m[3][2] = -v.m[3][2];
  // A missing controller reads as 0, the same as a pointer at the origin.
  int values[4] = {};
  for (int p = 0; p < 4; ++p) {
    const Controller* c = Controller::Get(p);
    if (c == nullptr) continue;
    const Controller::Point s = c->GetDPDMousePointInScreenCoordsRotationallyCorrected();
    const float x = s.x * m.m[0][0] + s.y * m.m[1][0] + m.m[3][0];
    const float y = s.x * m.m[0][1] + s.y * m.m[1][1] + m.m[3][1];
    // The cast cuts towards zero, so -3.7 becomes -3.
    values[p] = static_cast<int>(axis == 0 ? x : y);
  }
  return IntegerArray(values);
}

VizoValue* FEManager::GetRotation() {
  // The factor turns radians into degrees and the sign is flipped: 0.5 radians gives -28.6, stored
  // as -28.
  int values[4] = {};
  for (int p = 0; p < 4; ++p)
    if (const Controller* c = Controller::Get(p)) values[p] = static_cast<int>(c->GetMouseRotation() * 57.2957763671875f * -1.0f);
  return IntegerArray(values);
}

const char16_t* FEManager::GetLocalizedString(const char* key) {
  // One buffer serves every missing key, so the result lasts only until the next miss. A string
  // that was found belongs to the table and goes with it when the language changes.
  static char16_t missing[kMissingKeySize];
  if (key == nullptr) key = "";
  if (sInstance != nullptr && sInstance->mStringTable != nullptr)
    if (const char16_t* text = sInstance->mStringTable->GetString(key)) return text;
  // The key itself, widened and cut to the buffer.
  int i = 0;
  // Going through unsigned char widens byte 0xE9 to 0x00E9; a signed char would give 0xFFE9.
  for (; i < kMissingKeySize - 1 && key[i] != '\0'; ++i) missing[i] = static_cast<char16_t>(static_cast<unsigned char>(key[i]));
  missing[i] = 0;
  return missing;
}

void FEManager::ConvertUTF8TOUCS2(char16_t* out, const char* in, int max) {
  // Without a buffer or room for the terminator nothing is written. Null input still gives an
  // empty string.
  if (out == nullptr || max <= 0) return;
  if (in == nullptr) {
    out[0] = 0;
    return;
  }
  UTF8ToUCS2(in, static_cast<int>(std::strlen(in)), out, max);
}

void FEManager::ConvertUCS2TOUTF8(char* out, const char16_t* in, int max) {
  if (out == nullptr || max <= 0) return;
  if (in == nullptr) {
    out[0] = '\0';
    return;
  }
  Qip::ConvertUCS2TOUTF8(out, in, max);
}

void FEManager::SetCurrentLanguage(int language, int grammar) {
  if (language == mLanguage) return;
  // Fonts and grammar are set up only on the first call. Later language changes swap just the
  // string table, and their grammar argument has no effect.
  if (mLanguage == -1) {
    if (mFontsLoaded) Qip::ShutdownFonts();
    Qip::LoadFontTable("data\\fe\\FontTable.txt");
    Qip::LoadFontFiles("data\\fe\\HalxFonts.txt", "data\\fonts\\", ".gfn", 0);
    Qip::SetTextGrammar(grammar);
    Qip::FontInitInfo fonts;
    fonts.grammarRules = 1;
    fonts.autoScrollMargin = 0;
    fonts.autoScrollEndPause = 1;
    fonts.autoScrollSpeed = 10.0f;
    fonts.autoScrollEnabled = false;
    Qip::InitFonts(fonts);
    mFontsLoaded = true;
  }
  mLanguage = language;
  // The old table goes before the new one is built, so pointers to its strings must not be kept
  // across this call.
  delete mpOwnStringTable;
  mpOwnStringTable = new ("FEManager::Locale", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      Locale(LOCALEDB_DEFAULT, static_cast<eLanguageId>(language));
  // Also replaces a table the game had handed in, without deleting it.
  mStringTable = mpOwnStringTable;
  // Runs last, when lookups already go to the new table.
  VizoDeallocateAllStrings();
}

// --- fade and world HUD ------------------------------------------------------------------

void FEManager::StartFadeOutEffect() { mFade.StartFadeOut(static_cast<int>(kFadeMs)); }
bool FEManager::IsFadeEffectComplete() const { return mFade.IsFinished(); }

// Starts a wait: from here until the HUD is marked loaded, a disc eject is recorded.
void FEManager::WaitForWorldHud() { mWorldHudLoaded = mDiscEjected = false; }

// Ends the wait without touching the world's own eject flag, unlike SetWorldHudLoaded.
void FEManager::ClearWaitForWorldHud() {
  mWorldHudLoaded = true;
  mDiscEjected = false;
}

namespace {

BriskoWorld* WalkableWorld() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

}  // namespace

void FEManager::SetWorldHudLoaded() {
  BriskoWorld* world = WalkableWorld();
  // The world's flag is lowered only if the eject was recorded here during this wait; one raised
  // elsewhere stays.
  if (world != nullptr && world->mDiscEjected && mDiscEjected) world->mDiscEjected = false;
  mWorldHudLoaded = true;
  mDiscEjected = false;
}

void FEManager::SetDiscEjected() {
  // Once the HUD is loaded an eject is ignored here, and the world's flag is not raised either.
  if (mWorldHudLoaded) return;
  mDiscEjected = true;
  if (BriskoWorld* world = WalkableWorld()) world->mDiscEjected = true;
}

// False only while the HUD is still loading and an eject was seen. A wait without an eject already
// gives true.
bool FEManager::IsWorldHudLoadedAfterDiscEject() const { return mWorldHudLoaded || !mDiscEjected; }

// --- the layer's host callbacks ------------------------------------------------------------

void* FEManager::QipNew(size_t size, const char* tag) {
  // Small blocks and those tagged qipvizo come from the top of the pool, the others from the
  // bottom. 4096 bytes go to the top; 4097 go to the bottom unless tagged.
  const bool top = size <= kSmallBlock || (tag != nullptr && std::strcmp(tag, "qipvizo") == 0);
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::VIZOFE_POOL, top ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM,
                       "QipNew");
}

void* FEManager::QipNewAlign(size_t size, const char*, int) {
  // Size alone decides here; the tag is not looked at.
  const bool top = size <= kSmallBlock;
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::VIZOFE_POOL, top ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM,
                       64, 0, "QipNewAlign");
}

void FEManager::QipDelete(void* block) {
  if (block != nullptr) MemMgr::Free(block);
}
void FEManager::QipDeleteSized(void* block, unsigned) { QipDelete(block); }
void FEManager::QipAssert(const char*, const char*, int) {}

void FEManager::QipVizoPrint(const char* format, ...) {
  char text[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

void FEManager::QipLoadCompleted(const char* a, const char* b) {
  // A null name is replaced because printing null with %s is undefined.
  QipVizoPrint("<< Viewer >> Load Animation Completed:  '%s' '%s'\n", a != nullptr ? a : "", b != nullptr ? b : "");
}

void FEManager::QipBusyUpdate() {}
void FEManager::QipOnResumeVizoRender() {}
