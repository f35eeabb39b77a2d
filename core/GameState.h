// The top-level state machine and the frame loop: one call of Update is one
// frame (periodic tasks, frame time, the current state's frame function, the
// controllers). Five one-frame transition states load and unload
// synchronously between the front end, the walkable world and multiplayer
// games, keeping the screen alive with a loading-frame task. The boot flow's
// frame lives in bootflow.cpp.
#pragma once

#include <cstdint>

#include "engine/render/gamescenes.h"
#include "input/controllerenums.h"

namespace Ren {
class Scene;
}  // namespace Ren

// Frame switches (program variables; nothing reads them from a file).
extern bool gFrameCapEnabled;
extern uint32_t gCappedMillisecondsPerFrame;
extern bool gSimFixedTime;
extern uint32_t gSimFixedTimeAmt;
extern bool gSimPause;
extern bool gPartFxReloadEffects;
extern bool gbScreenShotCapture;
extern bool gEnableDebugCamera;
extern bool gEnableDebugMenu;

class GameState {
 public:
  enum State : int32_t {
    STATE_NONE = -1,
    STATE_BK2FE = 0,
    STATE_FE2BK = 1,
    STATE_BOOT2FE = 2,
    STATE_FE2MP = 3,
    STATE_MP2FE = 4,
    STATE_FRONTEND = 5,
    STATE_BRISKO = 6,
    STATE_BOOTFLOW = 7,
  };
  static constexpr int kNumStates = 8;

  enum BootFlowState : int32_t {
    BOOTFLOW_NONE = -1,
    BOOTFLOW_IDLE = 0,
    BOOTFLOW_RESET_FE = 1,
    BOOTFLOW_START_LOGO = 2,
    BOOTFLOW_START_INTRO = 3,
    BOOTFLOW_MOVIE_PLAYING = 4,
    BOOTFLOW_IDLE5 = 5,
    BOOTFLOW_IDLE6 = 6,
    BOOTFLOW_MOVIE_DONE = 7,
    BOOTFLOW_START_BOOTCHECK = 8,
    BOOTFLOW_WAIT_BOOTCHECK = 9,
    BOOTFLOW_BOOTCHECK_DONE = 10,
  };

  // Controller 0's action events the world frame reacts to.
  enum : int {
    EVENT_CAMERA_REORIENT = 7,
    EVENT_CAMERA_RESET = 8,
    EVENT_CAMERA_MOVE = 9,
    EVENT_CAMERA_ZOOMIN = 12,
    EVENT_CAMERA_ZOOMOUT = 13,
    EVENT_DEBUGMENU_FIRST = 149,
    EVENT_DEBUGMENU_LAST = 158,
    EVENT_PAUSE_ON = 175,
    EVENT_REPORTCARD = 177,
  };
  static constexpr int STATE_CONVERSATION = 9;
  static constexpr uint32_t kPauseDelayMs = 1200;
  static constexpr uint16_t kHeldButtonA = 1 << BTN_A;  // in Controller::mHeldButtons

  // One frame; what the state's frame function returned (true without a state).
  static bool Update();
  static void SetNewState(const State& s, const char* reason = nullptr);
  static State& CurrentState() { return sCurrentGameState; }
  static void StartPauseDelay() { sStateTimeElapsed = 0; }

  static bool Init();
  static void Shutdown();
  // The hooks the game state installs in the layers below it (the world's
  // loading frames and multiplayer exit, the profile's game flow); Init and
  // Shutdown call these.
  static void InstallHooks();
  static void UninstallHooks();
  static bool InitPostStrapScreen();

  // The loading-frame tasks (periodic tasks; always 0).
  static int UpdateHomeMenuIcon(int arg, int lateTicks);
  static int UpdateHomeMenuIconAndVizo(int arg, int lateTicks);
  static void DrawEmbeddedFontString();
  static void UpdateHomeMenuIconSetDiscEjectRecoverState(bool on) { kGameStateLoadingMessageDiskEjected = on; }
  static void UpdateHomeMenuIconResetState() { kGameStateLoadingMessageDiskEjected = false; }
  // The loading text for a build and language before the front end exists;
  // null when that build has none.
  static const char16_t* FallbackLoadingText(int build, int language);

  static void HandleActions(int ms);
  static void HandleSelections(int ms);
  static void UpdateShadows();
  static void UpdateLights();  // the world lights, then the light blocks
  static void CaptureScreenShot();

  static void SetBootFlowState(const BootFlowState& s, bool keepPrevious, const char* reason = nullptr);

  static bool STATEFN_UPDATE_BK2FE(unsigned ms);
  static bool STATEFN_UPDATE_FE2BK(unsigned ms);
  static bool STATEFN_UPDATE_Boot2FE(unsigned ms);
  static bool STATEFN_UPDATE_FE2MP(unsigned ms);
  static bool STATEFN_UPDATE_MP2FE(unsigned ms);
  static bool STATEFN_UPDATE_FrontEnd(unsigned ms);
  static bool STATEFN_UPDATE_Brisko(unsigned ms);
  static bool STATEFN_UPDATE_BootFlow(unsigned ms);


  static State sCurrentGameState;
  static float sfFrameMilliseconds;
  static uint32_t sElapsedTimeFrame;
  static uint32_t sElapsedSinceLastRender;
  static uint32_t sTotalElapsedTime;
  static uint32_t sLastCycleCount;
  static uint32_t sStateTimeElapsed;
  static bool kGameStateLoadingMessageDiskEjected;
  static bool sInitialized;
  static BootFlowState sBootFlowCurrentState;
  static BootFlowState sBootFlowPreviousState;

  static float gShadowWorldWidth;
  static float gShadowWorldLength;
  static float gShadowWorldOffset;

 private:
  static void ShutdownSubsystems();
  static void ResetToPowerOn();
  // Steps 1 and 4 of every transition frame.
  static void BeginTransition(int (*task)(int, int));
  static void EndTransition(int (*task)(int, int));
  static void DrawWorldScenes();
  static void Draw2dScene(bool clearColour);
};

// The processor's cycle count (the time base's low word times 12) and the
// whole or fractional milliseconds between two of them.
uint32_t GameStateCycleCount();
float GameStateCyclesToMs(uint32_t from, uint32_t to);
