/*
 * Runs the game one frame at a time as a state machine and owns the three scenes it draws into.
 * Update measures the frame, calls the handler for sCurrentGameState from a table and then reads
 * the controllers. Two handlers run frame after frame, for the front end and the world; the
 * transition handlers do a whole load or unload in one call and then name the next state through
 * SetNewState. During such a call a SYNCTASK draws the loading frames. Init builds the scenes,
 * managers and hooks that the handlers rely on, and Shutdown takes them down and restores the
 * starting values.
 */
#include "core/GameState.h"

#include <cmath>

#include "core/Main.h"
#include "core/ProductCode.h"
#include "core/gameflow.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "core/db.h"
#include "devtools/bkdebugmenu.h"
#include "devtools/highres.h"
#include "devtools/screencapture.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "engine/render/lightmanager.h"
#include "engine/render/scene.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/skydome.h"
#include "engine/render/worldlightmanager.h"
#include "audio/game/Audio.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/trig.h"
#include "foundation/system/fontdraw.h"
#include "foundation/system/systask.h"
#include "foundation/system/timerthread.h"
#include "graphics/runtime/viewport.h"
#include "input/bkzemba.h"
#include "input/controller.h"
#include "input/pad.h"
#include "movie/bkmovieplayer.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "sdk/os/os.h"
#include "sdk/sc/sc.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/FERequirements.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"
#include "ui/frontend/qip.h"
#include "world/World.h"
#include "world/character.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/ai/zizizurevor.h"

bool gFrameCapEnabled = true;
// The longest step a frame may report while the cap is on: a 200 ms hitch counts as 60, so the
// world moves slower for a moment but doesn't jump.
uint32_t gCappedMillisecondsPerFrame = 60;
bool gSimFixedTime = false;
uint32_t gSimFixedTimeAmt = 16;
bool gSimPause = false;
bool gPartFxReloadEffects = false;


GameState::State GameState::sCurrentGameState = GameState::STATE_NONE;
float GameState::sfFrameMilliseconds = 0.0f;
uint32_t GameState::sElapsedTimeFrame = 0;
uint32_t GameState::sElapsedSinceLastRender = 0;
uint32_t GameState::sTotalElapsedTime = 0;
uint32_t GameState::sLastCycleCount = 0;
// Starts at the delay itself. HandleActions tests with <=, so the first call that adds time moves
// it past the limit, and the pause button works from the call after that.
uint32_t GameState::sStateTimeElapsed = GameState::kPauseDelayMs;
// A variable in spite of its prefix. Both ends of a transition clear it, and
// DrawEmbeddedFontString shows the loading text only while it is set.
bool GameState::kGameStateLoadingMessageDiskEjected = false;
bool GameState::sInitialized = false;
GameState::BootFlowState GameState::sBootFlowCurrentState = GameState::BOOTFLOW_NONE;
GameState::BootFlowState GameState::sBootFlowPreviousState = GameState::BOOTFLOW_NONE;
// The extents UpdateShadows hands to the world shadow view. The offset is about minus half the
// length: 6.67 / 2 is roughly 3.33.
float GameState::gShadowWorldWidth = 8.33f;
float GameState::gShadowWorldLength = 6.67f;
float GameState::gShadowWorldOffset = -3.33f;

// The factor 12 turns timer ticks into core clock cycles, the unit GameStateCyclesToMs divides by.
// The product wraps at 32 bits, which the subtraction there allows for.
uint32_t GameStateCycleCount() { return static_cast<uint32_t>(OSGetTick()) * 12u; }

float GameStateCyclesToMs(uint32_t from, uint32_t to) {
  // Unsigned subtraction stays right across one wrap of the counter: from 0xFFFFFF00 to 0x00000100
  // gives 0x200, or 512 cycles. A gap longer than a full wrap loses the whole turns.
  const uint32_t cycles = to - from;
  return 1000.0f * static_cast<float>(cycles) / static_cast<float>(OS_CORE_CLOCK);
}

// Repeats the initial values given above, so a change to one of them has to be made in both
// places. sInitialized is left alone, because ShutdownSubsystems clears it.
void GameState::ResetToPowerOn() {
  sCurrentGameState = STATE_NONE;
  sfFrameMilliseconds = 0.0f;
  sElapsedTimeFrame = sElapsedSinceLastRender = sTotalElapsedTime = sLastCycleCount = 0;
  sStateTimeElapsed = kPauseDelayMs;
  kGameStateLoadingMessageDiskEjected = false;
  sBootFlowCurrentState = sBootFlowPreviousState = BOOTFLOW_NONE;
  gFrameCapEnabled = true;
  gCappedMillisecondsPerFrame = 60;
  gSimFixedTime = false;
  gSimFixedTimeAmt = 16;
  gSimPause = false;
  ProfileHandlers::ResetToPowerOn();
}

namespace {

using StateFn = bool (*)(unsigned);
// Indexed directly by the State value, so the entries must stand in the order of the enum. A new
// state needs its handler at the matching place.
constexpr StateFn kStateFunctions[GameState::kNumStates] = {
    &GameState::STATEFN_UPDATE_BK2FE,  &GameState::STATEFN_UPDATE_FE2BK,    &GameState::STATEFN_UPDATE_Boot2FE,
    &GameState::STATEFN_UPDATE_FE2MP,  &GameState::STATEFN_UPDATE_MP2FE,    &GameState::STATEFN_UPDATE_FrontEnd,
    &GameState::STATEFN_UPDATE_Brisko, &GameState::STATEFN_UPDATE_BootFlow,
};

// May be null, so the helpers below test it before each use.
Ren::Engine* Engine() { return Ren::Engine::GetInstance(); }

void BeginFrame() {
  if (Ren::Engine* e = Engine()) e->BeginFrame();
}

void EndFrame() {
  if (Ren::Engine* e = Engine()) e->EndFrame();
}

void SetBackgroundBlack(Ren::Scene* scene) {
  if (scene == nullptr) return;
  if (VornGL::ViewPort* vp = scene->GetViewPort(0)) vp->SetBackgroundColour(VornGL::Colour(0u));
}

FEManager* FE() { return FEManager::GetInstance(); }

// The view and sky matrices of one camera into viewport v of the 3D and sky
// scenes; the sky keeps the camera's turn but not its position.
void ApplyCamera(const Camera* camera, int v) {
  if (camera == nullptr) return;
  if (s3dScene != nullptr) s3dScene->SetViewMatrix(camera->GetViewMatrix(), v);
  if (sSkyDomeScene != nullptr) {
    hmMatrix4 sky = camera->GetSkyMatrix();
    // Elements 12 to 14 hold the translation. Zeroing them in this local copy keeps the dome
    // centred on the viewer, however far the camera travels, and leaves the camera's own matrix
    // untouched.
    sky.m[12] = sky.m[13] = sky.m[14] = 0.0f;
    sSkyDomeScene->SetViewMatrix(sky, v);
  }
}

// Without a world, or without a current one inside it, the answer is false. Callers that need a
// world must test gWorld as well.
bool WorldPaused() { return gWorld != nullptr && gWorld->mCurrentWorld != nullptr && gWorld->mCurrentWorld->mPaused != 0; }

void UpdateControllers(int ms) {
  Controller::Update(ms);
}

// The transitions into the world pass 0 and those back to the front end pass -1.
void SetShadowMode(int mode) {
  if (Ren::ShadowManager* s = Ren::ShadowManager::Get()) s->mActiveViewMode = mode;
}

// The effects reload switch, then the effects' update (skipped while the
// current world is paused, when asked).
void UpdatePartFx(int ms, bool respectPause) {
  if (gPartFxReloadEffects) {
    if (gPartFxManager != nullptr) gPartFxManager->ReloadAllPartFx();
    // The switch works once per setting. It is cleared even when there is no effects manager, so a
    // request made too early is dropped and not kept for later.
    gPartFxReloadEffects = false;
  }
  if (gPartFxManager != nullptr && !(respectPause && WorldPaused())) gPartFxManager->Update(ms);
}

// The first debug-menu event of controller 0 this frame, with the switch on:
// opening and closing first, then accepting and leaving, then moving.
void ForwardDebugMenuEvent(const Controller* c0) {
  if (!gEnableDebugMenu || c0 == nullptr) return;
  static constexpr EActionEvent kOrder[] = {
      EVENT_DEBUGMENU_ON,   EVENT_DEBUGMENU_OFF,  EVENT_DEBUGMENU_ACCEPT, EVENT_DEBUGMENU_BACK,
      EVENT_DEBUGMENU_UP,   EVENT_DEBUGMENU_DOWN, EVENT_DEBUGMENU_LEFT,   EVENT_DEBUGMENU_RIGHT,
      EVENT_DEBUGMENU_LEFTREPEAT, EVENT_DEBUGMENU_RIGHTREPEAT};
  for (const EActionEvent e : kOrder) {
    // Returning at the first hit means one event per frame at most: if ON and UP fire together,
    // only ON is passed on, since it stands earlier in the list.
    if (c0->GetEventState(e).mFired != 0) {
      DebugMenuUpdate(e);
      return;
    }
  }
}

}  // namespace

bool GameState::Update() {
  SYNCTASK_run(0);
  // Leaves before the clock is read, so sLastCycleCount keeps its old value for as long as the
  // disc error lasts. The next normal frame then measures the whole gap, which the cap cuts to 60
  // ms for the state handler.
  if (gpTrcCorehandlers != nullptr && gpTrcCorehandlers->IsDiscErrorActive()) return true;

  const uint32_t cycles = GameStateCycleCount();
  sfFrameMilliseconds = GameStateCyclesToMs(sLastCycleCount, cycles);
  // The fraction is cut off and not carried over: 16.9 ms becomes 16.
  uint32_t ms = static_cast<uint32_t>(sfFrameMilliseconds);
  if (gFrameCapEnabled && ms > gCappedMillisecondsPerFrame) ms = gCappedMillisecondsPerFrame;
  // The order decides which switch wins. A fixed step replaces the capped time, and pausing the
  // simulation comes last, so it beats both and gives a step of 0.
  if (gSimFixedTime) ms = gSimFixedTimeAmt;
  if (gSimPause) ms = 0;
  sElapsedTimeFrame = ms;
  sElapsedSinceLastRender += ms;
  sTotalElapsedTime += ms;

  bool result = true;
  // A state outside the table runs no handler and the result stays true. A handler may change
  // sCurrentGameState while it runs; the new state's handler is first called by the next Update.
  if (sCurrentGameState >= 0 && sCurrentGameState < kNumStates)
    result = kStateFunctions[sCurrentGameState](sElapsedSinceLastRender);

  // Controllers are read after the handler, so input collected here is acted on in the next frame.
  // They get the real frame time and not the adjusted step, which keeps them running while the
  // simulation is paused. With the home menu open only the pads are polled.
  if (TRC::HomeMenuActive())
    PAD_update();
  else
    UpdateControllers(static_cast<int>(sfFrameMilliseconds));

  // Stores the time read before the handler ran, so the handler's own duration counts towards the
  // next frame.
  sLastCycleCount = cycles;
  sElapsedSinceLastRender = 0;
  return result;
}

// Only records the state and tells the audio; loading is left to the transition handlers.
// Audio::Instance() is used without a null test, so the audio must exist before the first change
// of state.
void GameState::SetNewState(const State& s, const char*) {
  sCurrentGameState = s;
  const bool inGame = s == STATE_FE2BK || s == STATE_FE2MP || s == STATE_MP2FE || s == STATE_BRISKO;
  Audio::Instance()->SetStartMode(inGame ? 1 : 0);
  // The transition states leave the audio mode as it was. It switches when the transition ends by
  // naming the front end or the world.
  if (s == STATE_FRONTEND) Audio::Instance()->SetAudioMode(0);
  if (s == STATE_BRISKO) Audio::Instance()->SetAudioMode(1);
}

// --- drawing helpers ----------------------------------------------------------

void GameState::DrawWorldScenes() {
  // Paints from back to front. The sky scene's layer 0 goes first and clears the colour, so a
  // later clear would wipe it out. World layers 0 to 3 follow, then 4 and 5, where the particle
  // effects and the post-world effect sit, and the sky scene's layer 1 comes last.
  if (sSkyDomeScene == nullptr || s3dScene == nullptr) return;
  for (int v = 0; v < sSkyDomeScene->GetNumActiveViewPorts(); ++v) {
    sSkyDomeScene->Draw(v, true, false, 0, -1, false);
    s3dScene->Draw(v, false, true, 0, 3, false);
    s3dScene->Draw(v, false, false, 4, 5, false);
    sSkyDomeScene->Draw(v, false, false, 1, -1, false);
  }
}

// Loading frames pass true, because nothing has been drawn beneath. The normal frames pass false,
// or the world just drawn would vanish behind the 2D scene.
void GameState::Draw2dScene(bool clearColour) {
  if (s2dScene == nullptr) return;
  for (int v = 0; v < s2dScene->GetNumActiveViewPorts(); ++v)
    s2dScene->Draw(v, clearColour, !clearColour, -1, -1, false);
}

// --- the world frame ------------------------------------------------------------

bool GameState::STATEFN_UPDATE_Brisko(unsigned ms) {
  const int ims = static_cast<int>(ms);
  const bool homeMenu = TRC::HomeMenuActive();
  const bool disconnected = TRC::ControllerDisconnected();
  // The simulation moves only with the home menu closed and a controller connected. In the other
  // cases the drawing below still runs, so the last world view stays on screen.
  if (!homeMenu && !disconnected) {
    if (FE() != nullptr) FE()->Update(ms);
    Audio::Instance()->Update(ims);
    BKZemba::Update(ims);
    HandleActions(ims);
    if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->Update(ims);
    if (gSkyDome != nullptr) gSkyDome->Update(ims);
    if (gWorld != nullptr) gWorld->Update(ims);
    UpdatePartFx(ims, true);
    bkIDatabase::Update(ims);
    if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->Update(ims);
    // Cameras move after the world, so they can follow where things stand in this frame. View 0
    // takes the camera numbered mCameraDefaultNum and the others take their own number: with two
    // views, view 1 shows camera 1.
    if (CameraManager* cm = CameraManager::Get()) {
      cm->Update(ims);
      for (int v = 0; v < cm->mNumActiveViewports; ++v) {
        const unsigned slot = v == 0 ? static_cast<unsigned>(CameraManager::mCameraDefaultNum) : static_cast<unsigned>(v);
        ApplyCamera(cm->GetCamera(slot), v);
      }
    }
  } else if (!homeMenu) {
    // Runs on each frame of the disconnection, so HandleControllerDisconnect is called again and
    // again until the controller returns.
    Qip::Update(ms);
    SetBackgroundBlack(s2dScene);
    if (gWorld != nullptr) gWorld->HandleControllerDisconnect();
  }

  // The capture opens and closes frames of its own, so it has to take the place of the normal
  // frame and return before BeginFrame.
  if (gbScreenShotCapture) {
    CaptureScreenShot();
    return true;
  }
  BeginFrame();
  // Shadows and lights are brought up to date before the scenes are drawn, and after the world
  // update, so the shadow view is centred on the player's new position.
  UpdateShadows();
  UpdateLights();
  DrawWorldScenes();
  Draw2dScene(false);
  // Comes after the scenes and before EndFrame, so anything it draws lies on top. It gets the
  // uncapped real time and so keeps going when the simulation step is 0.
  TRC::UpdateTRC(static_cast<int>(sfFrameMilliseconds));
  EndFrame();
  return true;
}

bool GameState::STATEFN_UPDATE_FrontEnd(unsigned ms) {
  const int ims = static_cast<int>(ms);
  const bool homeMenu = TRC::HomeMenuActive();
  const bool disconnected = TRC::ControllerDisconnected();
  BKMoviePlayer* movie = BKMoviePlayer::Get();
  if (!homeMenu && !disconnected) {
    Audio::Instance()->Update(ims);
    HandleSelections(ims);
    // The matrices are taken before UpdateCamera and the camera manager run below, so the picture
    // shows the camera as the previous frame left it.
    if (CameraManager* cm = CameraManager::Get()) ApplyCamera(cm->GetCamera(0), 0);
    if (FE() != nullptr && FE()->UpdateWorldForFE()) {
      // Passes false, so here the effects also run while the world is paused.
      UpdatePartFx(ims, false);
    }
    if (FE() != nullptr) {
      FE()->UpdateCamera(ims);
      FE()->Update(ms);
    }
    if (gSkyDome != nullptr) gSkyDome->Update(ims);
    if (gWorld != nullptr) gWorld->Update(ims);
    if (CameraManager* cm = CameraManager::Get()) cm->Update(ims);
  } else if (!homeMenu) {
    Qip::Update(ms);
    SetBackgroundBlack(s2dScene);
  }
  // Unlike in the world frame, the full-screen effects advance even with the home menu open or the
  // controller gone.
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->Update(ims);
  BeginFrame();

  // While a film plays it fills the frame in place of the scenes. The home menu is switched off on
  // each film frame, so every path that stops the film must switch it on again.
  if (movie != nullptr && movie->IsPlaying()) {
    MainMenuHandlers* menu = MainMenuHandlers::GetInstance();
    if (!movie->IsFinished()) {
      TRC::DisableHomeMenu();
      movie->Update();
      movie->Render();
      const Controller* c0 = Controller::Get(0);
      // Button A is tested as held, not as newly pressed. A disc error ends the film in the same
      // way.
      const bool skip = (c0 != nullptr && (c0->mHeldButtons & kHeldButtonA) != 0) || movie->HasDiscErrorOccured();
      if (skip) {
        // The last main menu selection tells which film this is and where to go next. With no
        // menu, or a selection other than 0 or 5, the skip is ignored and the film plays on.
        if (menu != nullptr && menu->GetLastSelection() == 0) {
          movie->Stop();
          if (FE() != nullptr) FE()->SetFEGameState(20);
          TRC::EnableHomeMenu();
        } else if (menu != nullptr && menu->GetLastSelection() == 5) {
          movie->Stop();
          MainMenuHandlers::MainMenu_OnCrossSellVideoComplete();
          TRC::EnableHomeMenu();
        }
      }
    } else {
      movie->Stop();
      // A film that runs to its end goes where a skipped one does. With no menu the selection is
      // -1, which matches neither case, but the film is still stopped and the home menu restored.
      const int selection = menu != nullptr ? menu->GetLastSelection() : -1;
      if (selection == 0 && FE() != nullptr) FE()->SetFEGameState(20);
      if (selection == 5) MainMenuHandlers::MainMenu_OnCrossSellVideoComplete();
      TRC::EnableHomeMenu();
    }
  } else {
    // Updates the manager directly instead of through UpdateShadows, because the front end has no
    // player for the shadow view to follow.
    if (Ren::ShadowManager* s = Ren::ShadowManager::Get()) s->Update();
    UpdateLights();
    DrawWorldScenes();
    Draw2dScene(false);
  }
  TRC::UpdateTRC(static_cast<int>(sfFrameMilliseconds));
  EndFrame();
  return true;
}

// --- the transition states ----------------------------------------------------

void GameState::BeginTransition(int (*task)(int, int)) {
  // The caller is about to load within a single call, during which the normal frame isn't drawn,
  // so the task given here supplies the frames. Each call needs an EndTransition with the same
  // function, since that is what SYNCTASK_del is given to remove it.
  TRC::DisableHomeMenu();
  kGameStateLoadingMessageDiskEjected = false;
  SYNCTASK_add(task, 0, 0);
  Ren::Engine::SetVSync(false);
}

// Undoes BeginTransition. The task goes before the home menu is allowed again, so the two are
// never active together.
void GameState::EndTransition(int (*task)(int, int)) {
  Ren::Engine::SetVSync(true);
  SYNCTASK_del(task);
  kGameStateLoadingMessageDiskEjected = false;
  TRC::EnableHomeMenu();
}

bool GameState::STATEFN_UPDATE_BK2FE(unsigned ms) {
  BeginTransition(&UpdateHomeMenuIcon);
  if (FE() != nullptr) {
    FE()->SetState(4);
    FE()->SetFEGameState(13);
    FE()->StartFadeOutEffect();
  }
  // Only empties the world. The object stays and the front end's frame goes on updating it.
  if (gWorld != nullptr) gWorld->UnInitialize(1);
  if (FE() != nullptr) FE()->SetState(1);
  Audio* audio = Audio::Instance();
  audio->UnloadData(AUDIODATA_WORLD);
  audio->StopAmbience();
  audio->LeaveArea();
  // This handler stands in for the frame's usual one, so it has to give the audio its update
  // itself.
  audio->Update(static_cast<int>(ms));
  SetShadowMode(-1);
  if (FE() != nullptr) FE()->ResetPanCamera();
  SetNewState(STATE_FRONTEND, "BK2FE");
  EndTransition(&UpdateHomeMenuIcon);
  return true;
}

bool GameState::STATEFN_UPDATE_FE2BK(unsigned) {
  BeginTransition(&UpdateHomeMenuIcon);
  if (FE() != nullptr) FE()->SetState(2);
  if (gWorld != nullptr) gWorld->Initialize(1);
  if (CameraManager* cm = CameraManager::Get()) cm->ReInitialize(CAMERA_HINGE, 0);
  // Named before the music starts, because SetNewState is what puts the audio into its world mode.
  // The handler for the new state runs in the next Update.
  SetNewState(STATE_BRISKO, "FE2BK");
  if (FE() != nullptr) {
    FE()->SetState(3);
    FE()->StartFadeOutEffect();
  }
  Audio* audio = Audio::Instance();
  audio->PlayMusic(AUDIOMUSIC_WORLD);
  audio->EnterArea();
  audio->StartAmbience();
  audio->LoadData(AUDIODATA_WORLD);
  SetShadowMode(0);
  // Done once play is about to begin, so that remotes nobody uses don't stay connected during the
  // game.
  Controller::DisconnectAllUnusedRemotes();
  EndTransition(&UpdateHomeMenuIcon);
  return true;
}

bool GameState::STATEFN_UPDATE_FE2MP(unsigned) {
  BeginTransition(&UpdateHomeMenuIcon);
  if (FE() != nullptr) {
    FE()->SetState(2);
    FE()->SetState(3);
  }
  SetShadowMode(0);
  // The multiplayer series supplies the game, the teams and the rules. If it or the world is
  // absent no minigame starts, yet the state still moves on to the world frame.
  MultiplayerMode* series = MultiplayerMode::mInstance;
  if (gWorld != nullptr && series != nullptr)
    gWorld->StartMinigame(series->GetMinigame(), 0, Enums::DIFFICULTY_EASY, series->GetTeams(), series->GetRules());
  SetNewState(STATE_BRISKO, "FE2MP");
  // Cleared at the start of each game, so the test in STATEFN_UPDATE_MP2FE sees only a request
  // made since then.
  if (series != nullptr) series->mBackToGameSelect = false;
  Controller::DisconnectAllUnusedRemotes();
  EndTransition(&UpdateHomeMenuIcon);
  return true;
}

bool GameState::STATEFN_UPDATE_MP2FE(unsigned ms) {
  BeginTransition(&UpdateHomeMenuIcon);
  MultiplayerMode* series = MultiplayerMode::mInstance;
  if (FE() != nullptr) {
    FE()->SetState(4);
    // An explicit wish to return to the game selection wins. Otherwise the number of players
    // decides: two go to front-end state 13, one goes to the game selection, as does a missing
    // series.
    if (series != nullptr && series->mBackToGameSelect)
      FE()->OpenVizoScreen("GameSelect");
    else if (series != nullptr && series->GetTeams().mNumPlayers > 1)
      FE()->SetFEGameState(13);
    else
      FE()->OpenVizoScreen("GameSelect");
    FE()->SetState(1);
  }
  Audio::Instance()->Update(static_cast<int>(ms));
  SetShadowMode(-1);
  if (FE() != nullptr) FE()->ResetPanCamera();
  SetNewState(STATE_FRONTEND, "MP2FE");
  // Has to follow the choice of screen above, which still reads the teams and the flag of this
  // series.
  if (series != nullptr) series->EndMultiplayerGame();
  EndTransition(&UpdateHomeMenuIcon);
  return true;
}

// Builds what the front end and the world need, in order of dependence: the pools change from
// phase 3 to phase 4 first, then come physics and AI, and only then the world. This is also where
// the front end gets the 3D scene.
bool GameState::STATEFN_UPDATE_Boot2FE(unsigned) {
  BeginTransition(&UpdateHomeMenuIconAndVizo);
  InitPostStrapScreen();
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE3);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE4);
  PhysicsMemory::Create();
  PhysicsManager::Create();
  ZizizurEvor::Create();
  if (FE() != nullptr) {
    FE()->SetState(1);
    FE()->mp3dScene = s3dScene;
  }
  WorldMan::Create();
  if (gWorld != nullptr) gWorld->Initialize(0);
  if (CameraManager* cm = CameraManager::Create()) {
    cm->Initialize(CAMERA_FREE, 4);
    // The front end looks through a fixed camera; STATEFN_UPDATE_FE2BK asks for the hinge camera
    // when play begins.
    cm->ReInitialize(CAMERA_FIXED, 0);
  }
  SetNewState(STATE_FRONTEND, "Boot2FE");
  EndTransition(&UpdateHomeMenuIconAndVizo);
  TRC::RegisterCoreController(0, true);
  return true;
}

namespace {

// What the front end's screens do beyond its own flow: leaving for the world,
// closing the sticker book, and the button it reads. The conversation overlay
// and the help pop-up answer through their own handler sets.
void FrontEndRequestsState(int state) { GameState::SetNewState(static_cast<GameState::State>(state), "front end"); }

// What the world asks of the game state: the loading-frame task through a
// load within one frame, and the front end after a multiplayer game.
void WorldLoadingFrames(bool on) {
  // The icon's state is reset while the task isn't registered: before adding it, so the first
  // loading frame starts afresh, and after deleting it, so no late frame can change it again.
  if (on) {
    GameState::UpdateHomeMenuIconResetState();
    SYNCTASK_add(&GameState::UpdateHomeMenuIcon, 0, 0);
  } else {
    SYNCTASK_del(&GameState::UpdateHomeMenuIcon);
    GameState::UpdateHomeMenuIconResetState();
  }
}

// Only names the state. The minigame's caller finishes its frame and the return to the front end
// happens in the next Update.
void MultiplayerGameEnded() { GameState::SetNewState(GameState::STATE_MP2FE, "EndMinigame"); }

}  // namespace

bool GameState::InitPostStrapScreen() {
  // The manager is built in memory from MemMgr, so it must be ended with an explicit destructor
  // call and MemMgr::Free, never with delete. If the allocation fails the pointer isn't set and
  // true is still returned, which is why users of gPartFxManager test it first.
  void* block = MemMgr::Alloc(sizeof(PartFxManager), MemMgr::PYREL_POOL, MemMgr::ALLOC_BOTTOM, "PartFxManager");
  if (block == nullptr) return true;
  gPartFxManager = new (block) PartFxManager();
  gPartFxManager->Initialize();
  if (s3dScene != nullptr) s3dScene->AddEntity(4, gPartFxManager);
  return true;
}

// --- the world frame's parts ------------------------------------------------------

void GameState::HandleActions(int ms) {
  Controller* c0 = Controller::Get(0);
  if (c0 == nullptr) return;
  const float stickX = c0->GetControllerAnalogScale(c0->mStick[0]);
  const float stickY = c0->GetControllerAnalogScale(c0->mStick[1]);
  // In a conversation nothing below runs: no camera control, no pause, no debug menu, and the
  // pause delay doesn't advance.
  if (c0->GetCurrentControllerState() == STATE_CONVERSATION) return;

  CameraManager* cm = CameraManager::Get();
  if (Camera* cam = cm != nullptr ? cm->GetCamera(0) : nullptr) {
    if (c0->GetEventState(EVENT_CAMERA_REORIENT).mFired != 0) cam->Reorient();
    if (c0->GetEventState(EVENT_CAMERA_RESET).mFired != 0) cam->Reset();
    // Zooming in wins if both zoom events fire in the same frame.
    if (c0->GetEventState(EVENT_CAMERA_ZOOMIN).mFired != 0)
      cam->ZoomIn(ms);
    else if (c0->GetEventState(EVENT_CAMERA_ZOOMOUT).mFired != 0)
      cam->ZoomOut(ms);
    if (c0->GetEventState(EVENT_CAMERA_MOVE).mFired != 0) cam->Move(ms, stickX, stickY);
  }

  // Pausing is held back until the time exceeds kPauseDelayMs. The call that crosses the limit
  // only adds its time, so the buttons are first looked at in the following call. Once past the
  // limit the counter stands still.
  if (sStateTimeElapsed <= kPauseDelayMs) {
    sStateTimeElapsed += static_cast<uint32_t>(ms);
  } else {
    // Opening a book needs a running world with no minigame going or pending, no microgame, and no
    // accessibility request waiting. The HUD must be back after a disc eject too, though without a
    // front end that test passes.
    const bool allowed = !WorldPaused() && gWorld != nullptr && !gWorld->mMinigameRunning &&
                         !gWorld->mMinigamePending && !gWorld->IsInMicrogame() &&
                         (FE() == nullptr || FE()->IsWorldHudLoadedAfterDiscEject()) &&
                         !AccessibilityManager::IsPending();
    CharacterProfile* profile = CharacterProfile::mInstance;
    if (c0->GetEventState(EVENT_PAUSE_ON).mFired != 0 && allowed && profile != nullptr) profile->OpenStickerBookCover();
    // The cover may have paused the world; the report card asks again.
    const bool stillAllowed = !WorldPaused() && allowed;
    if (c0->GetEventState(EVENT_REPORTCARD).mFired != 0 && stillAllowed && profile != nullptr) profile->OpenReportCard();
  }

  ForwardDebugMenuEvent(c0);
}

void GameState::HandleSelections(int) { ForwardDebugMenuEvent(Controller::Get(0)); }

void GameState::UpdateShadows() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  if (shadows == nullptr) return;
  const Character* player = gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr;
  CameraManager* cm = CameraManager::Get();
  const Camera* cam = cm != nullptr ? cm->GetCamera(0) : nullptr;
  if (player != nullptr && cam != nullptr) {
    Ren::ShadowViewOptions options;
    options.mFocusPoint = player->GetPosition();
    const hmVector3& back = cam->GetBasis().mBack;
    // The negated back vector points where the camera looks, so the long side of the shadow view
    // lies along the line of sight. A back of (0, 0, 1) gives an up direction of (0, 0, -1).
    options.mUpDirection = hmVector3(-back.x, -back.y, -back.z);
    options.mWidthExtent = gShadowWorldWidth;
    options.mLengthExtent = gShadowWorldLength;
    options.mLengthOffset = gShadowWorldOffset;
    shadows->SetViewport(Ren::ShadowManager::SHADOW_WORLD, options);
  }
  // Runs without a player or camera too; the shadow view then keeps the options set last.
  shadows->Update();
}

void GameState::UpdateLights() {
  if (Ren::WorldLightManager* w = Ren::WorldLightManager::Get()) w->Update();
  if (Ren::LightManager* l = Ren::LightManager::Get()) l->Update();
}

// Frame after frame of the world alone, each through the tile's projection,
// until every tile is written; nothing is updated in between. A viewport's
// clear loads its own projection again, so each pass clears first.
void GameState::CaptureScreenShot() {
  // Draws one scene from the given layer through the projection of the current tile. A missing
  // scene or viewport is skipped, and each BeginView is matched by an EndView.
  auto pass = [](Ren::Scene* scene, int firstLayer, VornGL::ClearFlags clear, bool sky) {
    VornGL::ViewPort* vp = scene != nullptr ? scene->GetViewPort(0) : nullptr;
    if (vp == nullptr) return;
    vp->BeginView();
    if (clear != 0) vp->ClearViewPort(clear);
    if (sky)
      HighResScreenShot::SetupView(vp);
    else
      gScreenCapture.MatrixTilePerspective(vp);
    scene->Draw(0, false, false, firstLayer, -1, true);
    vp->EndView();
  };
  // The whole picture is made inside one Update, at least one frame long. The time this takes
  // shows up in the next frame, where the cap limits the step.
  do {
    BeginFrame();
    UpdateLights();
    pass(sSkyDomeScene, 0, static_cast<VornGL::ClearFlags>(7), true);
    // Clears the depth only, because clearing the colour would remove the sky just drawn. The last
    // pass clears nothing for the same reason.
    pass(s3dScene, -1, VornGL::CLEAR_DEPTH, false);
    pass(sSkyDomeScene, 1, static_cast<VornGL::ClearFlags>(0), false);
    EndFrame();
  } while (!HighResScreenShot::IsCurrentFrameFinished());
}

// --- loading frames -------------------------------------------------------------

int GameState::UpdateHomeMenuIcon(int, int) {
  // Loading frames have no measured time, so a fixed 16 ms is used. The text is drawn after the 2D
  // scene, or that scene's colour clear would erase it.
  UpdateControllers(16);
  BeginFrame();
  Draw2dScene(true);
  DrawEmbeddedFontString();
  TRC::UpdateTRC(16);
  EndFrame();
  return 0;
}

// The boot variant also keeps Qip running and makes the background black, and it shows no loading
// text.
int GameState::UpdateHomeMenuIconAndVizo(int, int) {
  UpdateControllers(16);
  Qip::Update(16);
  SetBackgroundBlack(s2dScene);
  BeginFrame();
  Draw2dScene(true);
  TRC::UpdateTRC(16);
  EndFrame();
  return 0;
}

// Used when there is no string table to ask. Only the European build looks at the console
// language, with English for languages not listed. An unknown build gives null, and the caller
// then draws nothing.
const char16_t* GameState::FallbackLoadingText(int build, int language) {
  switch (build) {
    case BUILD_US: return u"Loading...";
    case BUILD_JP: return u"ロードしています...";
    case BUILD_EU:
      switch (language) {
        case SC_LANG_FRENCH: return u"Chargement...";
        case SC_LANG_ITALIAN: return u"Caricamento in corso...";
        case SC_LANG_GERMAN: return u"Lädt …";
        case SC_LANG_SPANISH: return u"Cargando...";
        default: return u"Loading...";
      }
    default: return nullptr;
  }
}

void GameState::DrawEmbeddedFontString() {
  if (!kGameStateLoadingMessageDiskEjected || gEmbeddedFont == nullptr) return;
  constexpr float kTwoPi = 6.28318530718f;
  // The brightness follows a sine wave that repeats every 240 ticks: t = 0 gives 127, t = 60 gives
  // 255 and t = 180 falls to about 0.
  const int t = TIMER_gettick() % 240;
  const int level = static_cast<int>(255.0f * 0.5f * (1.0f + std::sin(kTwoPi * static_cast<float>(t) / 240.0f)));

  const char16_t* text = nullptr;
  if (FE() != nullptr && FE()->mStringTable != nullptr)
    text = FE()->mStringTable->GetString("T_Loading");
  else
    text = FallbackLoadingText(gnCurrentBuild, SCGetLanguage());
  if (text == nullptr) return;

  Ren::Engine* e = Engine();
  const bool wide = e != nullptr && e->IsWideScreen();
  FONT* font = gEmbeddedFont;
  // On a wide screen the same 640 units are stretched to 16:9, so letters are narrowed by (4/3) /
  // (16/9) = 0.75 to keep their shape.
  font->xScale = wide ? 0.75f : 1.0f;
  font->yScale = 1.0f;
  font->filtering = 1;
  // Puts the level into the three upper bytes and leaves the lowest at 0xFF: level 127 becomes
  // 0x7F7F7FFF. The level never exceeds 255, so no byte spills into the next.
  font->colour = static_cast<uint32_t>(level) << 24 | static_cast<uint32_t>(level) << 16 |
                 static_cast<uint32_t>(level) << 8 | 0xFFu;
  // Before Init has made the 2D scene, and after it is destroyed, the boot scene serves instead.
  Ren::Scene* scene = s2dScene != nullptr ? s2dScene : gpBootDiscEjectLoadScene;
  VornGL::ViewPort* vp = scene != nullptr ? scene->GetViewPort(0) : nullptr;
  if (vp == nullptr) return;
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
  FONT_getrectw(font, text, &left, &top, &width, &height);
  vp->BeginView();
  // Centres the text on x = 320, the middle of the 640 units: a text 200 wide starts at 220.
  FONT_drawtextw(font, 320.0f - width * 0.5f, 375.0f, text);
  vp->EndView();
}

// --- start-up and shut-down of the game-state objects ------------------------------

namespace {

Ren::Scene* MakeScene(int type, float nearZ, float farZ, int layers, bool wide) {
  Ren::Engine* e = Engine();
  if (e == nullptr) return nullptr;
  Ren::SceneOptions o;
  o.mType = type;
  o.mX = 0.0f, o.mY = 0.0f, o.mWidth = 640.0f, o.mHeight = 448.0f;
  o.mNear = nearZ, o.mFar = farZ;
  // A wide screen gets a converted field of view along with the 16:9 aspect; otherwise 60 degrees
  // and 4:3 are used.
  o.mFieldOfView = wide ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  o.mAspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
  o.mNumLayers = layers;
  // 0.3, 0.54, 0.65, 1.0 each times 255, truncated.
  o.mBackgroundColour = VornGL::Colour(0x4C89A5FFu);
  o.mCameraSlot = 0;
  return e->CreateScene(o);
}

// Does nothing when either pointer is null, so Init can go on if a scene or manager could not be
// made.
void AddEntity(Ren::Scene* scene, int layer, Ren::Entity* entity) {
  if (scene != nullptr && entity != nullptr) scene->AddEntity(layer, entity);
}

void RemoveEntity(Ren::Scene* scene, int layer, Ren::Entity* entity) {
  if (scene != nullptr && entity != nullptr) scene->RemoveEntity(layer, entity);
}

// Takes the pointer by reference and clears it, so the drawing code and the check in Init see that
// the scene is gone.
void DestroyScene(Ren::Scene*& scene) {
  if (scene != nullptr && Engine() != nullptr) Engine()->DestroyScene(scene);
  scene = nullptr;
}

}  // namespace

bool GameState::Init() {
  // A second call without a Shutdown between changes nothing and returns false.
  if (sInitialized || s3dScene != nullptr) return false;
  Vorn::Math::SeedRandom(static_cast<uint32_t>(OSGetTick()));
  const bool wide = Engine() != nullptr && Engine()->IsWideScreen();
  // The layer counts must cover the entities added to each scene: the 3D scene uses layer 4 for
  // particles and 5 for the post-world effect, the sky scene 0 for the dome, and the 2D scene 0 to
  // 2 for the pre-HUD effect, the shadows and the post-HUD effect.
  s3dScene = MakeScene(Ren::SceneOptions::TYPE_PERSPECTIVE, 0.5f, 250.0f, 6, wide);
  sSkyDomeScene = MakeScene(Ren::SceneOptions::TYPE_PERSPECTIVE, 0.5f, 250.0f, 2, wide);
  s2dScene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1.0f, 10.0f, 3, wide);
  // Gives waiting tasks a turn between the long steps of the start-up.
  SYNCTASK_run(0);
  if (bkIO::mInstance != nullptr) bkIO::mInstance->AddBigFile("data/csvs.viv");
  Controller::Create(CONTROL_TYPE_WORLD);
  SYNCTASK_run(0);

  Ren::WorldLightManager::Create();
  Ren::LightManager::Create();
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Create()) {
    shadows->Initialize();
    AddEntity(s2dScene, 1, shadows);
  }
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::Create()) {
    AddEntity(s3dScene, 5, fx->GetEntity(Ren::FullScreenEffectsManager::POST_WORLD));
    AddEntity(s2dScene, 0, fx->GetEntity(Ren::FullScreenEffectsManager::PRE_HUD));
    AddEntity(s2dScene, 2, fx->GetEntity(Ren::FullScreenEffectsManager::POST_HUD));
  }
  CreateSkyDome();
  AddEntity(sSkyDomeScene, 0, gSkyDome);

  // Installed ahead of the front end and the TRC start-up, so a callback made while those start
  // already finds its target.
  InstallHooks();
  FEManager::sSetNewGameState = &FrontEndRequestsState;
  FEManager::Init(s2dScene);
  TRC::StartInitTRC();
  TRC::FinishInitTRC();
  BKZemba::Create();
  CharacterProfile::Create();
  MultiplayerMode::Create();
  DebugMenuInit(s2dScene);

  // Set only when everything above exists, because Shutdown uses it to decide whether there is
  // anything to take down.
  sInitialized = true;
  kGameStateLoadingMessageDiskEjected = false;
  SYNCTASK_del(&UpdateHomeMenuIconPrimitive);
  return true;
}

void GameState::Shutdown() {
  // Without a completed Init the teardown is skipped, but the values are still reset.
  if (sInitialized) ShutdownSubsystems();
  // The state machine, its clocks and the frame switches go back to their
  // power-on values, so an Init after this starts as the first one did.
  ResetToPowerOn();
}

void GameState::ShutdownSubsystems() {
  // The walkable world holds archives, collision and kids: it goes while the
  // scenes, the effects and the file system it points into still exist.
  WorldMan::Destroy();
  if (gPartFxManager != nullptr) {
    // Reverses InitPostStrapScreen. The manager leaves layer 4, the one it was added to, before
    // its memory is freed, or the scene would keep a dangling pointer.
    RemoveEntity(s3dScene, 4, gPartFxManager);
    gPartFxManager->UnInitialize();
    gPartFxManager->~PartFxManager();
    MemMgr::Free(gPartFxManager);
    gPartFxManager = nullptr;
  }
  // The front-end manager leaves the 2D scene and the effects' list itself.
  FEManager::Shutdown();
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
    // Each entity is taken from the same scene and layer that Init gave it, while the effects
    // manager still exists to name it.
    RemoveEntity(s3dScene, 5, fx->GetEntity(Ren::FullScreenEffectsManager::POST_WORLD));
    RemoveEntity(s2dScene, 0, fx->GetEntity(Ren::FullScreenEffectsManager::PRE_HUD));
    RemoveEntity(s2dScene, 2, fx->GetEntity(Ren::FullScreenEffectsManager::POST_HUD));
    Ren::FullScreenEffectsManager::Destroy();
  }
  DebugMenuShutdown();
  Controller::Destroy();
  // The entities the scenes still hold are not theirs to delete; take them out
  // first so no scene outlives what it points at.
  RemoveEntity(s2dScene, 1, Ren::ShadowManager::Get());
  RemoveEntity(sSkyDomeScene, 0, gSkyDome);
  DestroyScene(s3dScene);
  DestroyScene(sSkyDomeScene);
  DestroyScene(s2dScene);
  BKZemba::Destroy();
  // Brains still held by kids are not destroyed one by one: their memory goes
  // with the pools.
  ZizizurEvor::Destroy();
  Ren::WorldLightManager::Destroy();
  Ren::LightManager::Destroy();
  sInitialized = false;
  MultiplayerMode::Destroy();
  CharacterProfile::Destroy();
  // Comes last, so the hooks still work for whatever the subsystems call while they are being
  // destroyed.
  UninstallHooks();
}

// Connects modules through tables of functions, so the platform, world and front-end code can call
// each other without naming GameState. UninstallHooks must clear each table set here.
void GameState::InstallHooks() {
  TRCGameHooks trc;
  trc.bootCheckFinished = [] { SetBootFlowState(BOOTFLOW_BOOTCHECK_DONE, true, "boot check done"); };
  trc.setDiscEjectRecoverState = &UpdateHomeMenuIconSetDiscEjectRecoverState;
  TRC::SetGameHooks(trc);
  WorldHooks world;
  world.loadingFrames = &WorldLoadingFrames;
  world.multiplayerGameEnded = &MultiplayerGameEnded;
  WorldMan::SetHooks(world);
  // Passes the address of the shared GameFlow object, which the profile uses but doesn't own.
  CharacterProfile::SetFlow(&GameFlow::Get());
  FERequirementHooks fe;
  fe.doLoad = &TRC::DoLoad;
  fe.fileHeader = &TRC::GetFileHeaderDisplayName;
  fe.numFiles = &TRC::GetNumFiles;
  fe.openMsgDialog = &TRC::OpenMsgDialog;
  fe.openKeyboard = &TRC::OpenKeyboard;
  fe.keyboardOutput = &TRC::GetKeyboardOutput;
  fe.registerCoreController = &TRC::RegisterCoreController;
  fe.unregisterCoreController = &TRC::UnregisterCoreController;
  fe.isCoreControllerConnected = &TRC::IsCoreControllerConnected;
  FERequirements::SetHooks(fe);
}

void GameState::UninstallHooks() {
  // Default-built tables replace the installed ones, so none of the functions above stays
  // registered after a shutdown.
  TRC::SetGameHooks(TRCGameHooks{});
  WorldMan::SetHooks(WorldHooks{});
  CharacterProfile::SetFlow(nullptr);
  FERequirements::SetHooks(FERequirementHooks{});
}
