/*
 * Takes the program from power-on to its last frame and back down. MainThread runs the start-up
 * table, lets BootSequence choose the first state, then calls GameState::Update once a frame until
 * it returns false or the host's frame limit is reached; GameState and the shut-down table follow.
 * Steps hand results to each other through singletons and two globals, the embedded font and the
 * boot scene, so the order of each table is also its dependency order. Until the game state takes
 * over, frames come from the strap warning's own loop and from a loading task run by SYNCTASK_run.
 */
#include <cstring>

#include "animation/assettypes.h"
#include "audio/game/Audio.h"
#include "core/DipSwitch.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "core/ProductCode.h"
#include "core/db.h"
#include "core/strapwarn.h"
#include "devtools/highres.h"
#include "devtools/screencapture.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/base/inifilemanager.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/builtinfonts.h"
#include "foundation/system/filesys.h"
#include "foundation/system/fontdraw.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"
#include "graphics/runtime/assettypes.h"
#include "graphics/runtime/vornglfont.h"
#include "input/pad.h"
#include "movie/bkmovieplayer.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/framecount.h"
#include "sdk/host/options/options.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "sdk/sc/sc.h"
#include "sdk/vi/vi.h"
#include "world/charactersounds.h"

// Set by the "fonts" step and null again after the matching shut-down step.
FONT* gEmbeddedFont = nullptr;
Ren::Scene* gpBootDiscEjectLoadScene = nullptr;

namespace {

// Null runs the steps silently. It has to be set before InitAllModules for the start-up order to
// be seen.
StartupTraceFn gTrace = nullptr;

constexpr uint16_t kHomeButton = 0x8000;

// The game's render-engine hooks: the frame pacing asks for the state.
int CurrentStateForEngine() { return GameState::CurrentState(); }

void StepSystem() {
  OSInit();
  DVDInit();
  VIInit();
  SCInit();
  PADInit();
}
// Configures only the first phase's pools. The second phase waits until the file system is up, and
// shut-down undoes the two in reverse.
void StepMemPhase1() {
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
}
void StepCString() { CString::InitPool(); }
void StepDipSwitches() { UpdateDipSwitches(); }
// With --verbose the host gives the empty print device 2 an output on standard
// error and opens every channel, so a refused file can be seen.
void PrintToHost(PRINTCHANNEL, const char* text) { OSReport("%s", text); }
void StepThreadPrint() {
  THREAD_init();
  PRINT_init();
  if (HostGetOptions().verbose) {
    PRINTdevicelist[2] = PRINTDEVICEINFO{"host", &PrintToHost, 0};
    PRINT_setchannelstate(PRINT_CH_ALL, 1);
  }
  // Done with or without --verbose; only the verbose branch above gives the device an output.
  PRINT_setdevicestate(2, 1);
}
void StepTimer() { TIMER_init(100); }
void StepFileSystem() {
  FILESYSOPTS opts;
  std::memset(&opts, 0, sizeof opts);
  opts.size = static_cast<int>(sizeof opts);
  // The options are read back first, with the size field already filled in, so that setting them
  // again changes only the two memory hooks.
  FILESYS_getopts(&opts);
  opts.alloc = &HALXFile_MemAlloc;
  opts.free = &HALXFile_MemFree;
  FILESYS_setopts(&opts);
  FILESYS_init(48, 1800, 48);
}
void StepMemPhase2() { MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2); }
void StepPadLayer() {
  PAD_init();
  // Takes PAD_update off the periodic tasks. Whoever needs fresh input calls it directly, as the
  // strap warning's loop and the loading task do, so SYNCTASK_run does not poll the pads a second
  // time.
  SYNCTASK_del(static_cast<SYNCTASKFN>(&PAD_update));
}
void StepRenderEngine() {
  Ren::Engine* engine = Ren::Engine::Create();
  if (engine != nullptr) engine->Initialize();
  // The hooks are read, changed and written back, so any others already installed stay in place.
  Ren::EngineHooks hooks = Ren::Engine::GetHooks();
  hooks.currentState = &CurrentStateForEngine;
  hooks.homeMenuActive = &TRC::HomeMenuActive;
  Ren::Engine::SetHooks(hooks);
}
void StepFonts() {
  FONT_installdriver(&VornGL::VornGLdriver);
  FONT_installdriverextensions(&VornGL::VornGLdriverext);
  FONT_init();
  // This font comes from data built into the program, so text can be drawn before any file is
  // opened.
  gEmbeddedFont = FONT_create(gEmbeddedFontData);
}
void StepCoreHandlers() { TRC::InitCoreHandlers(); }
void StepDiscIni() {
  IniFileManager::Create();
  IniFileManager::Get()->LoadIniFile("disc.ini");
  // Called whatever became of the load: if the file is not in the registry, this sets the default
  // region, product code and lock.
  SetBootOptionsFromIni("disc.ini");
}
void StepFileAccess() {
  bkIO::Create();
  AssetManager::Create();
  // Models, skeletons and banks are built by the graphics and animation libraries.
  VornGL::InstallAssetTypes();
  VornGLAnim::InstallAssetTypes();
  TRC::InitHomeMenu();
  GameState::UpdateHomeMenuIconResetState();
}
// Runs a small frame loop of its own, because GameState::Update is not being called yet. A missing
// screen skips the step, and the host's frame limit ends the loop even if the warning has not
// finished.
void StepStrapWarning() {
  StrapWarningScreen* screen = StrapWarningScreen::Create();
  if (screen == nullptr) return;
  screen->Initialize();
  Ren::Engine* engine = Ren::Engine::GetInstance();
  uint32_t last = GameStateCycleCount();
  while (!screen->ScreenFinished() && !HostFrameLimitReached()) {
    PAD_update();
    SYNCTASK_run(0);
    if (engine != nullptr) engine->BeginFrame();
    const uint32_t now = GameStateCycleCount();
    // The fraction is dropped and not carried over, since last moves on to now: a frame of 16.7 ms
    // is passed on as 16.
    const int ms = static_cast<int>(static_cast<uint32_t>(GameStateCyclesToMs(last, now)));
    last = now;
    screen->Update(ms);
    if (engine != nullptr) engine->EndFrame();
    HostFrameDone();
  }
  SYNCTASK_run(0);
  // The last frames may still be drawing from the warning's images.
  if (engine != nullptr) engine->WaitForDrawsToComplete();
  screen->UnInitialize();
  StrapWarningScreen::Destroy();
}
// Makes the screen-space scene of 640 by 448 that shut-down destroys again. Without an engine the
// pointer stays null, which shut-down checks for.
void StepLoadScene() {
  SYNCTASK_run(0);
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine == nullptr) return;
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
  o.mX = 0.0f, o.mY = 0.0f, o.mWidth = 640.0f, o.mHeight = 448.0f;
  o.mNear = 1.0f, o.mFar = 10.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
  o.mNumLayers = 1;
  o.mBackgroundColour = VornGL::Colour(0u);
  o.mCameraSlot = 0;
  gpBootDiscEjectLoadScene = engine->CreateScene(o);
}
// Runs the tasks once straight away so that a loading frame can appear before the slower steps
// that follow. From here on SYNCTASK_run may draw a whole frame, so it must not be called between
// BeginFrame and EndFrame.
void StepLoadingTask() {
  TRC::DisableHomeMenu();
  SYNCTASK_add(&UpdateHomeMenuIconPrimitive, 0, 0);
  SYNCTASK_run(0);
}
void StepAsyncFile() { ASYNCFILE_init(32, 0); }
void StepDatabase() {
  bkIDatabase::Create();
  bkIDatabase::InitialiseDatabase();
}
void StepAudio() {
  // Character sounds are connected only if audio came up; otherwise their output is left as it
  // was.
  if (Audio::Instance()->Initialize()) SetCharacterSoundOutput(&CharacterSounds::sInstance);
}
void StepMoviePlayer() { BKMoviePlayer::Create(); }
void StepScreenShots() {
  HighResScreenShot::Init();
  HighResScreenShot::SetNumAcrossTiles(3);
  HighResScreenShot::SetNumDownTiles(3);
}

// A new step belongs after everything it uses. Fonts follow the render engine whose driver draws
// them, "disc.ini" follows the file system, and the strap warning needs the pads, the engine and
// the file access.
const StartupStep kStartupSteps[] = {
    {"system", &StepSystem},
    {"memory phase 1", &StepMemPhase1},
    {"CString", &StepCString},
    {"dip switches", &StepDipSwitches},
    {"threads and print", &StepThreadPrint},
    {"timer", &StepTimer},
    {"file system", &StepFileSystem},
    {"memory phase 2", &StepMemPhase2},
    {"pad layer", &StepPadLayer},
    {"render engine", &StepRenderEngine},
    {"fonts", &StepFonts},
    {"core handlers", &StepCoreHandlers},
    {"disc.ini", &StepDiscIni},
    {"file access", &StepFileAccess},
    {"strap warning", &StepStrapWarning},
    {"loading scene", &StepLoadScene},
    {"loading task", &StepLoadingTask},
    {"async files", &StepAsyncFile},
    {"database", &StepDatabase},
    {"audio", &StepAudio},
    {"movie player", &StepMoviePlayer},
    {"screenshots", &StepScreenShots},
};

void StepReleaseCapture() { gScreenCapture.Release(); }
void StepIniFiles() { IniFileManager::Destroy(); }
void StepDatabaseDown() { bkIDatabase::Destroy(); }
void StepAudioDown() {
  // Disconnected first, so that no character sound reaches audio that has been destroyed.
  SetCharacterSoundOutput(nullptr);
  Audio::Instance()->Destroy();
}
void StepMoviePlayerDown() { BKMoviePlayer::Destroy(); }
void StepFontsDown() {
  // The processor may still be reading the font's page and palette.
  if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->WaitForDrawsToComplete();
  FONT_destroy(gEmbeddedFont);
  gEmbeddedFont = nullptr;
  FONT_restore();
}
void StepRenderEngineDown() {
  Ren::Engine* engine = Ren::Engine::GetInstance();
  // The engine made this scene, so it goes before the engine does.
  if (engine != nullptr && gpBootDiscEjectLoadScene != nullptr) engine->DestroyScene(gpBootDiscEjectLoadScene);
  gpBootDiscEjectLoadScene = nullptr;
  Ren::Engine::Destroy();
}
void StepMemPhasesDown() {
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE2);
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE1);
}
void StepFilesDown() {
  ASYNCFILE_restore();
  FILESYS_restore();
  MEM_restore();
}

// Not a plain mirror of start-up. Fonts must go before the render engine, because their step waits
// on the engine for unfinished draws, and the file and memory layers come last.
const StartupStep kShutdownSteps[] = {
    {"release capture", &StepReleaseCapture},
    {"ini files", &StepIniFiles},
    {"database", &StepDatabaseDown},
    {"audio", &StepAudioDown},
    {"movie player", &StepMoviePlayerDown},
    {"fonts", &StepFontsDown},
    {"render engine", &StepRenderEngineDown},
    {"memory phases", &StepMemPhasesDown},
    {"files and memory", &StepFilesDown},
};

// N is deduced from the table, so adding a row needs no count changed. As the name is traced
// before the call, the last name seen is the step that hung or crashed.
template <int N>
void RunSteps(const StartupStep (&steps)[N]) {
  for (const StartupStep& s : steps) {
    if (gTrace != nullptr) gTrace(s.name);
    s.run();
  }
}

}  // namespace

void SetStartupTrace(StartupTraceFn fn) { gTrace = fn; }

const StartupStep* GetStartupSteps(int* count) {
  *count = static_cast<int>(sizeof kStartupSteps / sizeof kStartupSteps[0]);
  return kStartupSteps;
}

const StartupStep* GetShutdownSteps(int* count) {
  *count = static_cast<int>(sizeof kShutdownSteps / sizeof kShutdownSteps[0]);
  return kShutdownSteps;
}

// Splits flags into pool and type: 0x00020001 gives pool 2 and type 1. A size of zero or less, or
// a pool outside the range, yields null without reaching the memory manager.
void* HALXFile_MemAlloc(const char* label, int size, int flags) {
  const int pool = flags >> 16;
  const int type = flags & 0xFFFF;
  if (size <= 0 || pool < 0 || pool >= MemMgr::NUM_POOLS) return nullptr;
  return MemMgr::Alloc(static_cast<unsigned long>(size), static_cast<MemMgr::PoolType>(pool),
                       static_cast<MemMgr::AllocType>(type), label);
}

void HALXFile_MemFree(void* block) { MemMgr::Free(block); }

// Draws one complete loading frame per call. It polls the pads itself because PAD_update is no
// longer a periodic task, and it works without an engine or a home menu by skipping their parts.
int UpdateHomeMenuIconPrimitive(int, int) {
  PAD_update();
  Ren::Engine* engine = Ren::Engine::GetInstance();
  for (int c = 0; c < 4; ++c) {
    const _WiiPadStatus* pad = PAD_getdataptr(c);
    if (pad != nullptr && (pad->wpad.buttons & kHomeButton) != 0 && gpHomeBtnMgr != nullptr)
      gpHomeBtnMgr->StartUpHomeMenu(engine != nullptr && engine->IsWideScreen());
  }
  if (engine != nullptr) engine->BeginFrame();
  GameState::DrawEmbeddedFontString();
  // Updated inside the frame and after the text, so anything the menu draws lands on top of it.
  if (gpHomeBtnMgr != nullptr) gpHomeBtnMgr->Update();
  if (engine != nullptr) engine->EndFrame();
  return 0;
}

void InitAllModules() { RunSteps(kStartupSteps); }

void ShutdownAllModules() { RunSteps(kShutdownSteps); }

// Both branches enter the boot flow. The dip switch or skip also forces its sub-state to
// BOOTFLOW_RESET_FE, which is done after SetNewState so that entering the state cannot overwrite
// it.
void BootSequence(bool skip) {
  GameState::Init();
  if ((gDipSwitch & kDipSwitchBootFlow) != 0 || skip) {
    GameState::SetNewState(GameState::STATE_BOOTFLOW, "boot");
    GameState::SetBootFlowState(GameState::BOOTFLOW_RESET_FE, false, "boot");
  } else {
    GameState::SetNewState(GameState::STATE_BOOTFLOW, "boot");
  }
}

int MainThread(int, char**) {
  InitAllModules();
  BootSequence(false);
  // A run asked for a number of frames ends as if a state had returned false.
  while (!HostFrameLimitReached()) {
    const bool more = GameState::Update();
    // Reported before the result is tested, so the final frame is counted too.
    HostFrameDone();
    if (!more) break;
  }
  // The game state goes first, while the modules it uses are still up.
  GameState::Shutdown();
  ShutdownAllModules();
  return 0;
}
