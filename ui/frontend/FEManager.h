// The front end's one manager: it starts the UI integration layer with the
// game's host callbacks, holds the front-end mode with the handler sets each
// mode makes, opens and closes screens through the root movie's screen stack,
// answers the movies' external variables, and updates and draws the UI player
// as an entity in layer 1 of the 2D scene.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/fullscreeneffectsmanager.h"
#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

class Locale;
class SelectableCharacter;
class TarManager;
class VizoValue;
namespace VornGL {
class ViewPort;
}

class FEManager : public Ren::Entity {
 public:
  static constexpr int kMaxScreens = 8;
  static constexpr int kMaxScreenName = 32;
  static constexpr unsigned kFadeMs = 700;

  // Modes (eFrontendState).
  static constexpr int kModeBoot = 0;
  static constexpr int kModeFrontEnd = 1;
  static constexpr int kModeTransition = 2;
  static constexpr int kModeWorld = 3;
  static constexpr int kModeLoading = 4;

  // Flow states (eFrontEndGameState).
  static constexpr int kFlowLeave = -1;
  static constexpr int kFlowBootIntro = 0;
  static constexpr int kFlowIntro = 1;
  static constexpr int kFlowTitle = 2;
  static constexpr int kFlowProfile = 3;
  static constexpr int kFlowReturnToSelectKid = 4;
  static constexpr int kFlowSelectKid = 5;
  static constexpr int kFlowFilter = 6;
  static constexpr int kFlowKidSelected = 9;
  static constexpr int kFlowKeyboard = 10;
  static constexpr int kFlowConfirmKid = 11;
  static constexpr int kFlowConfirmedKid = 12;
  static constexpr int kFlowMainMenu = 13;
  static constexpr int kFlowMPNumPlayers = 15;
  static constexpr int kFlowMPKidSelect = 16;
  static constexpr int kFlowMPKidsSelected = 17;
  static constexpr int kFlowRoundSelect = 18;
  static constexpr int kFlowGameSelect = 19;
  static constexpr int kFlowFadeToWorld = 20;

  static constexpr int kNumLineUpSlots = 16;
  static constexpr int kNumSPLineUpSlots = 8;
  static constexpr int kInputGuardMs = 1200;
  static constexpr int kIntroMs = 1000;
  static constexpr int kCelebrationLimitMs = 15000;
  static constexpr int kPanCameraMs = 1500;
  static constexpr float kMaxHitDepth = 2.0f;

  // Creates the manager once (pool 3) over the 2D scene, whose viewport 0 and
  // render context the UI draws into; without a scene the UI player is not
  // started and the screen calls only keep their record. Every call clears the
  // draw-UI flag.
  static void Init(Ren::Scene* scene2d = nullptr);
  static void Shutdown();
  // Null while none exists.
  static FEManager* GetInstance() { return sInstance; }

  ~FEManager() override;
  FEManager(const FEManager&) = delete;
  FEManager& operator=(const FEManager&) = delete;

  void Update(unsigned ms);
  void Draw(Ren::SceneContext& context) override;

  // Leaves the current mode and enters the new one; nothing when equal.
  void SetState(int mode);
  int GetState() const { return mMode; }
  static int GetPreviousState() { return sPrevState; }
  // Leaves the current flow state and enters the new one (nothing when equal).
  void SetFEGameState(int state);
  int GetFEGameState() const { return mFEGameState; }
  bool UpdateWorldForFE() const;
  void SetSelectionFilter(int filter) { mSelectionFilter = filter; }
  int GetSelectionFilter() const { return mSelectionFilter; }
  void ResetPanCamera();
  void UpdateCamera(int ms);
  void UnspawnAllSelectableCharacters();
  // The pointer of the controller against the kid's screen box; depth is the
  // box's mean depth when hit.
  bool MPCheckForHit(int kid, int controller, float& depth) const;
  static void TRCKeyboardResult(bool ok);
  SelectableCharacter* GetSelectableCharacter(int slot) const {
    return slot >= 0 && slot < kNumLineUpSlots ? mSelectableCharacters[slot] : nullptr;
  }
  const hmVector3& GetCameraPosition() const { return mCameraPosition; }
  const hmVector3& GetCameraTarget() const { return mCameraTarget; }
  const float* GetCameraAngles() const { return mCameraAngles; }
  bool IsReady() const { return mReady; }

  // The root movie's screen stack.
  void OpenVizoScreen(const char* name);
  void CloseVizoScreen();
  void ReplaceVizoScreen(const char* name);
  void OpenVizoOverlay(const char* name);
  void CloseVizoOverlay();
  void ClearScreenStack();
  void EnableControllerInput();
  void DisableControllerInput();
  // What the game asked the stack to show: the top screen (null for none), the
  // screen count and the overlay (empty for none). The root movie keeps the
  // real stack; this record is what the game's own bridges read.
  const char* GetTopScreen() const;
  int GetNumScreens() const { return mNumScreens; }
  const char* GetOverlay() const { return mOverlay; }

  // Host callbacks and services of the movies.
  static VizoValue* GetExternVariable(const char* name);
  // Pointer x (axis 0) or y (axis 1) of controllers 0-3 in movie coordinates.
  static VizoValue* GetDpdPositions(int axis);
  // Pointer rotation of controllers 0-3 in whole degrees.
  static VizoValue* GetRotation();
  static const char16_t* GetLocalizedString(const char* key);
  // max counts destination units, terminator included.
  static void ConvertUTF8TOUCS2(char16_t* out, const char* in, int max);
  static void ConvertUCS2TOUTF8(char* out, const char16_t* in, int max);
  void SetCurrentLanguage(int language, int grammar);
  int GetCurrentLanguage() const { return mLanguage; }
  bool AreFontsLoaded() const { return mFontsLoaded; }
  int GetWideScreen() const { return mWideScreen; }

  void StartFadeOutEffect();
  bool IsFadeEffectComplete() const;
  const Ren::FadeToColourEffect& GetFadeEffect() const { return mFade; }

  // The world HUD's loaded flag and the disc eject seen while it loaded.
  void WaitForWorldHud();
  void ClearWaitForWorldHud();
  void SetWorldHudLoaded();
  void SetDiscEjected();
  bool IsWorldHudLoaded() const { return mWorldHudLoaded; }
  bool IsWorldHudLoadedAfterDiscEject() const;

  // The integration layer's memory, print and notices.
  static void* QipNew(size_t size, const char* tag);
  static void* QipNewAlign(size_t size, const char* tag, int align);
  static void QipDelete(void* block);
  static void QipDeleteSized(void* block, unsigned size);
  static void QipAssert(const char* expression, const char* file, int line);
  static void QipVizoPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void QipLoadCompleted(const char* a, const char* b);
  static void QipBusyUpdate();
  static void QipOnResumeVizoRender();

  // The top-level game state the front end asks for (GameState::SetNewState,
  // installed by the game state, which lies above the front end).
  static void (*sSetNewGameState)(int state);
  static void SetNewGameState(int state) {
    if (sSetNewGameState != nullptr) sSetNewGameState(state);
  }

  // The console language as the platform requirement flows give it, installed
  // by them: the language index (0 English and Japanese, 1 French, 2 German,
  // 3 Spanish, 4 Italian, 5 Dutch) and the system code (1000 English to 1006
  // Dutch). Unset, both read as English.
  static int (*sConsoleLanguageIndex)();
  static int (*sOSLanguage)();
  static int GetConsoleLanguageIndex();

  // Stops the UI from being drawn (a debug switch; off).
  static bool gDisableVizoRender;

  // The UI flags: in world mode the UI is drawn and updated only while set.
  bool mKeepUIDrawn = false;
  bool mKeepUIUpdated = false;
  // The string table of the current language (the manager's own unless the
  // game hands it another, which stays the giver's).
  Locale* mStringTable = nullptr;
  Ren::Scene* mp3dScene = nullptr;  // the world scene the line-up draws into
  int mStateTimer = 0;
  int mChosenKids[4] = {-1, -1, -1, -1};
  // Unlocks every multiplayer kid (a debug switch; off).
  static bool gCheatUnlockAllMPCharacters;
  // Set when the chosen kid reaches the confirm spot.
  static bool gTriggerCelebration;

 private:
  explicit FEManager(Ren::Scene* scene2d);
  void InitializeQip();
  void LeaveState(int mode);
  void EnterState(int mode);
  void Pump();
  void CallRoot(const char* function, const char* argument);
  void SetBackgroundClear();

  // The flow (FEManagerFlow.cpp).
  void LeaveFEGameState(int state);
  void EnterFEGameState(int state);
  void UpdateFlow(int ms);
  void UpdateIntroBootFlow(int ms);
  void UpdateIntro(int ms);
  void UpdateReturnToSelectKid(int ms);
  void UpdateSelectAKid(int ms);
  void UpdateKidSelected(int ms);
  void UpdateKeyboard(int ms);
  void UpdateConfirmKid(int ms);
  void UpdateConfirmedKid(int ms);
  void UpdateMPNumPlayers(int ms);
  void UpdateMPSelectAKid(int ms);
  void UpdateMPCharactersSelected(int ms);
  void UpdateFadeToWorld(int ms);
  void SpawnSPLineUp();
  void SpawnMPLineUp();
  void WalkChosenKid(bool toConfirm);
  void SetLineUpShadowView();
  void EmptyLineUpSlots();
  // At shutdown: the line-up goes, its kids' characters only while the world
  // that owns them still exists.
  void ReleaseLineUp();
  void OpenIndicatorTextures();
  SelectableCharacter* Chosen() const;

  static FEManager* sInstance;
  static int sPrevState;

  Ren::Scene* mp2dScene = nullptr;
  VornGL::ViewPort* mpViewport = nullptr;
  Locale* mpOwnStringTable = nullptr;
  int mLanguage = -1;
  bool mFontsLoaded = false;
  int mWideScreen = 0;
  int mMode = -1;
  int mFEGameState = -1;
  int mSelectionFilter = 0;
  bool mWorldHudLoaded = true;
  bool mDiscEjected = false;
  Ren::FadeToColourEffect mFade;
  bool mFadeAdded = false;
  char mScreens[kMaxScreens][kMaxScreenName] = {};
  char mOverlay[kMaxScreenName] = {};
  int mNumScreens = 0;

  SelectableCharacter* mSelectableCharacters[kNumLineUpSlots] = {};
  bool mAdditionalCharacterSlots = false;
  bool mHelpTextShown = false;
  bool mReady = false;
  TarManager* mpIndicatorTextures = nullptr;
  hmVector3 mCameraPosition{26.13f, 1.97f, -32.22f};
  hmVector3 mCameraTarget{23.79f, 2.38f, -34.93f};
  float mCameraAngles[3] = {};
  bool mControllerConnected[4] = {};
  static bool sResetPanCamera;
};
