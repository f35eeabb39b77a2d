// The front end's own flow inside mode 1: intro, title, profiles, the kid
// line-ups in the world with the pointer hit tests, naming and confirming the
// kid, the main menu and the fade into the world, and the camera over them.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/fixedcamera.h"
#include "engine/cameras/pancamera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/tarmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/FERequirements.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/selectablecharacter.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"

// Runs the front end as a state machine over mFEGameState. SetFEGameState leaves the old state,
// then enters the new one, while UpdateFlow passes the frame time to the current state's update,
// which decides when to move on. The states share the line-up slots, the chosen slot indices and
// mStateTimer, which serves as input guard, time limit or fade clock depending on the state. Kids
// are spawned when a line-up state is entered and stay through the choosing and confirming states
// until a leave or enter step removes them. UpdateCamera reads the same state separately to place
// the camera.
bool FEManager::gCheatUnlockAllMPCharacters = false;
// Set by SelectCharacterCallBack when the chosen kid's walk ends, and cleared by
// UpdateKidSelected, which then starts the celebration and gives control back.
bool FEManager::gTriggerCelebration = false;
// Raised while a line-up camera is in use, so that the next menu state starts a fresh pan instead
// of cutting straight to its resting view.
bool FEManager::sResetPanCamera = false;

namespace {

const hmVector3 kFECameraPosition(26.13f, 1.97f, -32.22f);
const hmVector3 kFECameraTarget(23.79f, 2.38f, -34.93f);
// Degrees per second for the three camera angles: at 18 the first completes a turn in 20 seconds,
// at 6 the other two take 60.
const hmVector3 kFECameraDeltaPos(18.0f, 6.0f, 6.0f);
const hmVector3 kFECameraRange(0.4f, 0.2f, 0.2f);
// Sway around the menu's resting view. The zero leaves x still, while y moves by up to 0.5 and z
// by up to 1.8 either way.
const hmVector3 kFECameraRange2(0.0f, 0.5f, 1.8f);
const hmVector3 kFECameraMainMenuDestPosition(28.02f, 2.51f, -55.57f);
const hmVector3 kFECameraMainMenuDestTarget(10.32f, 6.0f, -52.5f);
const hmVector3 kSelectAKidCameraPosition(13.38f, 2.4f, -55.63f);
const hmVector3 kSelectAKidCameraTarget(13.36f, 0.77f, -59.3898f);
const hmVector3 kMPSelectAKidCameraPosition(13.36f, 3.44f, -55.31f);
const hmVector3 kMPSelectAKidCameraTarget(13.37f, 0.16f, -60.4897f);
// Indexed by line-up slot, in rows of three, two and three. OnGround replaces the heights when a
// physics manager exists; without one they are used as written.
const hmVector3 kSPSelectCharacterPos[FEManager::kNumSPLineUpSlots] = {
    {12.2299f, 0.91f, -59.5899f}, {13.27f, 0.91f, -59.5899f}, {14.26f, 0.91f, -59.5899f}, {12.79f, 0.31f, -58.93f},
    {13.70f, 0.31f, -58.93f},     {12.31f, 0.15f, -58.4f},    {13.31f, 0.15f, -58.4f},    {14.26f, 0.15f, -58.4f}};
constexpr float kSPDefaultRotation = 0.08f;
constexpr float kGroundRange = 50.0f;
constexpr float kGroundLift = 0.1f;
constexpr int kNoIdle = AnimationStateGraph::ANIM_NONE;
constexpr int kLeanWallIdle = AnimationStateGraph::ANIM_AI_LEANWALL_LOOP;
constexpr int kFrontEndSoundVolume = 100;
constexpr int kMaxKeyboardText = 64;
constexpr int kNameLength = 7;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The four multiplayer kids that lean on the wall: their hit-box offsets and
// whether they are ever locked.
struct LeaningKid {
  const char* key;
  float offsetX;
  // When false the kid stays selectable whatever its "unlockLinks" entry says; when true that
  // entry decides.
  bool lockable;
};
constexpr LeaningKid kLeaningKids[] = {
    {"g_jimmy", 0.09f, true}, {"g_raz", -0.09f, true}, {"g_skater", -0.09f, false}, {"g_kalia", 0.09f, false}};

// The world can be missing at either level, so callers of this and the two helpers below must cope
// with null.
World* CurrentWorld() { return gWorld != nullptr ? gWorld->mCurrentWorld : nullptr; }
CharacterManager* Characters() { return CurrentWorld() != nullptr ? CurrentWorld()->mCharacterManager : nullptr; }
PhysicsManager* Physics() { return CurrentWorld() != nullptr ? CurrentWorld()->mPhysicsManager : nullptr; }

void SetCharacterCollisions(bool on) {
  if (PhysicsManager* physics = Physics()) {
    if (on)
      physics->EnableCharacterCharacterCollisions();
    else
      physics->DisableCharacterCharacterCollisions();
  }
}

// The spot with its height taken from the ground below, lifted a little.
hmVector3 OnGround(const hmVector3& spot) {
  hmVector3 p = spot;
  if (const PhysicsManager* physics = Physics()) p.y = physics->GetGroundHeight(&spot, kGroundRange) + kGroundLift;
  return p;
}

void PlayFrontEndSound(int sound) {
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(sound), 0, kFrontEndSoundVolume);
}

void PlayFrontEndMusic() {
  if (Audio* audio = Audio::Instance()) audio->PlayMusic(AUDIOMUSIC_FRONTEND);
}

// A controller that is missing counts as not having fired, so callers may ask about any channel
// without checking it first.
bool Fired(int controller, int event) {
  const Controller* c = Controller::Get(controller);
  return c != nullptr && c->GetEventState(event).mFired != 0;
}

void SetShadowMode(int mode) {
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get())
    shadows->mActiveViewMode = mode;
}

// The kid of the line-up slot's database key (an empty key spawns nothing).
Character* SpawnKid(const char* key, const hmVector3& at) {
  CharacterManager* characters = Characters();
  if (characters == nullptr || key == nullptr || key[0] == '\0') return nullptr;
  return characters->SpawnCharacter(bkIDatabase::GetKey(key), &at, nullptr, 0, false, -1, 0);
}

// Whether the multiplayer slot's kid may be chosen, by its "unlockLinks" entry.
bool IsAvailable(const char* link) {
  // The order of the tests matters: the cheat and an empty or "0" link open the kid even without a
  // profile, while any other link needs one. "FINAL" asks for the finished endgame; anything else
  // is taken as the key of an NPC that must have been won against.
  if (FEManager::gCheatUnlockAllMPCharacters) return true;
  if (link == nullptr || link[0] == '\0' || (link[0] == '0' && link[1] == '\0')) return true;
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (profile == nullptr) return false;
  if (std::string_view(link) == "FINAL") return profile->GetProfile()->mEndgameReached != 0;
  const ProfileNPCRecord* npc = profile->GetSavedNPCState(bkIDatabase::GetKey(link));
  return npc != nullptr && npc->mWon != 0;
}

// Only raises a flag, so the celebration itself starts in UpdateKidSelected, after the kids have
// been updated there, and not in the middle of the walk code.
void SelectCharacterCallBack(void*) { FEManager::gTriggerCelebration = true; }

}  // namespace

// --- states -----------------------------------------------------------------------------

void FEManager::SetFEGameState(int state) {
  // Asking for the current state does nothing, so its enter work is not repeated. Leave runs
  // before enter because both need the old state in mFEGameState, and because enter may set up
  // again what leave has just ended, such as the kid's AI walk.
  if (state == mFEGameState) return;
  LeaveFEGameState(state);
  EnterFEGameState(state);
}

bool FEManager::UpdateWorldForFE() const {
  const int s = mFEGameState;
  // These are raw flow state numbers, so renumbering the states means changing these ranges as
  // well.
  return (s >= 4 && s <= 9) || s == 11 || s == 12 || (s >= 16 && s <= 18);
}

SelectableCharacter* FEManager::Chosen() const { return GetSelectableCharacter(mChosenKids[0]); }

void FEManager::LeaveFEGameState(int state) {
  if (state == mFEGameState) return;
  // Switches on the state being left; the parameter is the destination. Many cases clean up only
  // for certain destinations, because the next state may still need the kids.
  switch (mFEGameState) {
    case kFlowSelectKid:
      // Only backing out to the profile drops the line-up. Going on to the selected kid keeps it,
      // and also keeps the character collisions off, until kFlowConfirmedKid turns them on again.
      if (state == kFlowProfile) {
        UnspawnAllSelectableCharacters();
        SetCharacterCollisions(true);
      }
      break;
    case kFlowKidSelected:
      // Ends the walk to the confirm spot. When the destination is kFlowReturnToSelectKid, the
      // enter step that follows turns AI control on again with the way home.
      if (SelectableCharacter* kid = Chosen()) kid->SetAIControl(false);
      if (state == kFlowKeyboard) {
        DisableControllerInput();
        GlobalHandlers::SetCursorVisibility(0, 0);
      }
      break;
    case kFlowKeyboard: EnableControllerInput(); break;
    case kFlowConfirmKid:
      if (state == kFlowKidSelected)
        if (SelectableCharacter* kid = Chosen()) kid->UnInitialize();
      break;
    case kFlowConfirmedKid: UnspawnAllSelectableCharacters(); break;
    case kFlowMPKidSelect:
      if (state == kFlowMPNumPlayers) UnspawnAllSelectableCharacters();
      break;
    case kFlowMPKidsSelected:
      MultiPlayerHandlers::SetNextButtonVisibility(false);
      // Going back to kFlowMPKidSelect matches neither test, so the kids stay spawned and
      // SpawnMPLineUp merely reinitializes them.
      if (state == kFlowRoundSelect) UnspawnAllSelectableCharacters();
      if (state == kFlowMPNumPlayers) {
        GlobalHandlers::SetCursorVisibility(1, 0);
        UnspawnAllSelectableCharacters();
      }
      break;
    default: break;
  }
}

void FEManager::EnterFEGameState(int state) {
  if (state == mFEGameState) return;
  // Kept for the cases below that act differently by where the flow came from; mFEGameState itself
  // changes only after the switch.
  const int from = mFEGameState;
  switch (state) {
    case kFlowLeave:
      UnspawnAllSelectableCharacters();
      // The front end's screens go with it; the world opens its own.
      ClearScreenStack();
      SetNewGameState(1);
      break;
    case kFlowBootIntro:
    case kFlowIntro: mStateTimer = 0; break;
    case kFlowTitle:
      PlayFrontEndMusic();
      ReplaceVizoScreen("Title");
      break;
    case kFlowProfile:
      // Only the ways back from the kid states swap the screen here; from elsewhere the screen
      // stack is left as it is.
      if (from == kFlowSelectKid || from == kFlowKidSelected || from == kFlowConfirmKid) ReplaceVizoScreen("Profile");
      break;
    case kFlowReturnToSelectKid:
      WalkChosenKid(false);
      // Serves as a time limit on the walk home, see UpdateReturnToSelectKid.
      mStateTimer = 0;
      break;
    case kFlowSelectKid: SpawnSPLineUp(); break;
    case kFlowKidSelected:
      mStateTimer = 0;
      // Coming back from the keyboard the kid already stands at the confirm spot, so mReady and
      // its place are kept. From any other state, input is off until the walk's callback has been
      // handled, and the kids not chosen are uninitialized.
      if (from != kFlowKeyboard) {
        mReady = false;
        DisableControllerInput();
        for (int i = 0; i < kNumLineUpSlots; ++i)
          if (mSelectableCharacters[i] != nullptr && i != mChosenKids[0]) mSelectableCharacters[i]->UnInitialize();
        WalkChosenKid(true);
      }
      break;
    case kFlowKeyboard: {
      DisableControllerInput();
      const SelectableCharacter* kid = Chosen();
      const char16_t* name = GetLocalizedString(kid != nullptr ? kid->GetNameStringId().c_str() : "");
      // Copied: the next lookup may reuse the buffer of a missing key.
      char16_t initial[kMaxKeyboardText];
      int n = 0;
      // Stops at 63 characters so that the terminator still fits in the 64-element buffer; a
      // longer name is cut.
      for (; name[n] != 0 && n < kMaxKeyboardText - 1; ++n) initial[n] = name[n];
      initial[n] = 0;
      FERequirements::OpenKeyboard(kNameLength, &TRCKeyboardResult, GetLocalizedString("T_NameKid"), initial);
      break;
    }
    case kFlowConfirmKid:
      ReplaceVizoScreen("ConfirmKid");
      mStateTimer = 0;
      break;
    case kFlowConfirmedKid:
      ClearScreenStack();
      CloseVizoScreen();
      if (SelectableCharacter* kid = Chosen()) {
        kid->Celebrate(CELEBRATION_GENERIC);
        kid->TriggerCelebrationEffects();
      }
      mStateTimer = 0;
      // Undoes what SpawnSPLineUp switched off, now that the walking between line-up and confirm
      // spot is over.
      SetCharacterCollisions(true);
      break;
    case kFlowMainMenu:
      // Those two states return to a menu that is still open beneath them, so opening it again
      // would stack a second one.
      if (from != kFlowMPNumPlayers && from != kFlowGameSelect) {
        // The root's stack is emptied first so that the menu is its only screen.
        ClearScreenStack();
        OpenVizoScreen("MainMenu");
      }
      // Channel 0 is left registered, so the first controller can still work the menu; the other
      // three have to register again for the next multiplayer game.
      for (int channel = 1; channel < 4; ++channel) FERequirements::UnregisterCoreController(channel);
      if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::mInstance->mControllersRegistered = false;
      EmptyLineUpSlots();
      PlayFrontEndMusic();
      break;
    case kFlowMPNumPlayers:
      // Takes the starting picture that UpdateMPNumPlayers compares against, so controllers
      // already connected do not sound as newly connected.
      for (int p = 0; p < 4; ++p) mControllerConnected[p] = FERequirements::IsCoreControllerConnected(p);
      break;
    case kFlowMPKidSelect:
      SpawnMPLineUp();
      mHelpTextShown = false;
      mStateTimer = 0;
      break;
    case kFlowMPKidsSelected:
      mStateTimer = 0;
      MultiPlayerHandlers::SetNextButtonVisibility(true);
      MultiPlayerHandlers::CharacterSelect_SetHelpTextVisibility(0);
      GlobalHandlers::SetCursorVisibility(1, 0);
      break;
    case kFlowGameSelect: PlayFrontEndMusic(); break;
    case kFlowFadeToWorld:
      mStateTimer = 0;
      StartFadeOutEffect();
      if (Audio* audio = Audio::Instance()) audio->StopMusic();
      break;
    default: break;
  }
  // Stored last, so code called from the cases above still sees the old state. A state change made
  // from inside one of them would be overwritten here.
  mFEGameState = state;
}

void FEManager::UpdateFlow(int ms) {
  // In other modes the flow stands still: timers do not advance and controller events are not
  // looked at.
  if (mMode != kModeFrontEnd) return;
  switch (mFEGameState) {
    case kFlowBootIntro: UpdateIntroBootFlow(ms); break;
    case kFlowIntro: UpdateIntro(ms); break;
    case kFlowReturnToSelectKid: UpdateReturnToSelectKid(ms); break;
    case kFlowSelectKid: UpdateSelectAKid(ms); break;
    case kFlowKidSelected: UpdateKidSelected(ms); break;
    case kFlowKeyboard: UpdateKeyboard(ms); break;
    case kFlowConfirmKid: UpdateConfirmKid(ms); break;
    case kFlowConfirmedKid: UpdateConfirmedKid(ms); break;
    case kFlowMPNumPlayers: UpdateMPNumPlayers(ms); break;
    case kFlowMPKidSelect: UpdateMPSelectAKid(ms); break;
    case kFlowMPKidsSelected: UpdateMPCharactersSelected(ms); break;
    case kFlowFadeToWorld: UpdateFadeToWorld(ms); break;
    default: break;
  }
}

void FEManager::UpdateIntroBootFlow(int ms) {
  mStateTimer += ms;
  // The boot intro goes on to the title, whereas UpdateIntro, with the same length, returns to the
  // main menu.
  if (mStateTimer >= kIntroMs) SetFEGameState(kFlowTitle);
}

void FEManager::UpdateIntro(int ms) {
  mStateTimer += ms;
  if (mStateTimer >= kIntroMs) SetFEGameState(kFlowMainMenu);
}

// The effects run after the front end in a frame, so the fade's end would be
// seen a frame late: its 700 ms are also counted here, and a fade that no
// effects manager runs cannot hold the front end.
void FEManager::UpdateFadeToWorld(int ms) {
  mStateTimer += ms;
  // Whichever comes first ends the wait: the effect reporting completion or the timer reaching
  // kFadeMs.
  if (!IsFadeEffectComplete() && mStateTimer < static_cast<int>(kFadeMs)) return;
  PlayFrontEndSound(0);
  SetFEGameState(kFlowLeave);
}

// --- the single-player line-up ---------------------------------------------------------------

void FEManager::OpenIndicatorTextures() {
  // One set is shared by the kids of a line-up and kept across repeated calls;
  // UnspawnAllSelectableCharacters frees it after the kids that were given it.
  if (mpIndicatorTextures != nullptr) return;
  mpIndicatorTextures = new ("FEManager::Player Indicator Tar Manager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TarManager;
  if (mpIndicatorTextures != nullptr) {
    CString file("data/world/world-misc.gsh");
    mpIndicatorTextures->Initialize(file);
  }
}

void FEManager::SpawnSPLineUp() {
  // Stays off while the chosen kid walks between its slot and the confirm spot, and is restored on
  // leaving for the profile or on entering kFlowConfirmedKid.
  SetCharacterCollisions(false);
  bkDBCollection* list = bkIDatabase::GetCollection("character_select", "character");
  OpenIndicatorTextures();
  SetShadowMode(Ren::ShadowManager::SHADOW_VIEW_2);
  for (int i = 0; i < kNumSPLineUpSlots; ++i) {
    SelectableCharacter*& slot = mSelectableCharacters[i];
    // An empty slot is filled from the database; a filled one means the player came back, so the
    // kid is reused. If slot 3 had been chosen, the other kids are reinitialized while kid 3 is
    // only unselected.
    if (slot == nullptr) {
      const hmVector3 spot = OnGround(kSPSelectCharacterPos[i]);
      Character* character = SpawnKid(list != nullptr ? list->GetArrayString("characterlist", i) : nullptr, spot);
      // A kid that cannot be spawned leaves its slot empty; the line-up goes on.
      if (character == nullptr) continue;
      slot = new ("FrontEnd::SelectableCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) SelectableCharacter;
      if (slot == nullptr) continue;
      slot->SetDefaultPos(SELECT_CHARACTER_SP, &spot);
      slot->SetDefaultRot(SELECT_CHARACTER_SP, kSPDefaultRotation);
      slot->Initialize(character, SELECT_CHARACTER_SP, mpIndicatorTextures, mp3dScene, false,
                       static_cast<SelectableCharacter::AnimStates>(kNoIdle));
    } else if (i != mChosenKids[0]) {
      slot->ReInitialize(SELECT_CHARACTER_SP);
      slot->UnSelect();
    } else {
      // The kid that walked back stays where it stands, but is no longer
      // chosen: left selected it could be neither hovered nor chosen again.
      slot->UnSelect();
    }
  }
  if (list != nullptr) bkIDatabase::DestroyCollection(list);
  // Must follow the loop, which still needs the old choice to tell the returning kid from the
  // others.
  for (int& kid : mChosenKids) kid = -1;
  ReplaceVizoScreen("PlayerSetup");
  // Starts the input guard of UpdateSelectAKid again.
  mStateTimer = 0;
}

bool FEManager::MPCheckForHit(int kid, int controller, float& depth) const {
  // Used by both line-ups; the single-player one passes controller 0. On a miss depth is left
  // untouched, so callers may read it only after a true result.
  const SelectableCharacter* k = GetSelectableCharacter(kid);
  const Controller* c = Controller::Get(controller);
  if (k == nullptr || c == nullptr || mpViewport == nullptr) return false;
  const Controller::Point s = c->GetDPDMousePointInScreenCoordsRotationallyCorrected();
  // The 2D scene's view moves the movie frame into the picture (in 4:3 by
  // -107 across): the point goes through it as the drawn kids did, or the
  // pointer would have to aim beside the kid it hovers.
  const MATRIX4& m = mpViewport->GetViewProjectionMatrix();
  const float in[4] = {s.x, s.y, -1.5f, 1.0f};
  float out[2];
  // Multiplies the point as a row vector, so the offset comes from row 3. With a view that only
  // shifts x by -107, a pointer at 300 is tested at 193. Only x and y are needed for the box test.
  for (int col = 0; col < 2; ++col) out[col] = in[0] * m.m[0][col] + in[1] * m.m[1][col] + in[2] * m.m[2][col] + in[3] * m.m[3][col];
  const hmVector3& lo = k->GetScreenBoxMin();
  const hmVector3& hi = k->GetScreenBoxMax();
  if (out[0] < lo.x || out[0] > hi.x || out[1] < lo.y || out[1] > hi.y) return false;
  // The middle of the box stands for the kid's distance: bounds of 2 and 4 give 3. Callers keep
  // the smallest value, so the nearer of two overlapping kids wins.
  depth = 0.5f * (lo.z + hi.z);
  return true;
}

void FEManager::SetLineUpShadowView() {
  Ren::ShadowManager* shadows = Ren::ShadowManager::Get();
  const CameraManager* cameras = CameraManager::Get();
  const Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
  if (shadows == nullptr || camera == nullptr) return;
  Ren::ShadowViewOptions options;
  // Both line-ups use the multiplayer target as focus; the single-player camera looks at nearly
  // the same x, about 1.1 units away in z.
  options.mFocusPoint = kMPSelectAKidCameraTarget;
  const hmVector3& back = camera->GetRenderBasis().mBack;
  // The camera's forward axis is the negated back axis; the light looks the other way.
  options.mUpDirection = hmVector3(back.x, back.y, back.z);
  options.mWidthExtent = 2.5f;
  options.mLengthExtent = 2.5f;
  options.mColourGBA.z = 0.45f;
  shadows->SetViewport(Ren::ShadowManager::SHADOW_VIEW_2, options);
}

void FEManager::UpdateSelectAKid(int ms) {
  for (SelectableCharacter* kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    kid->SetHeadTrackingTarget(kSelectAKidCameraPosition);
    kid->Update(ms);
  }
  // The kids animate at once, but pointer and buttons are ignored until the guard time has passed,
  // so the press that opened this state cannot also choose a kid. The frame that completes the
  // guard still returns.
  if (mStateTimer < kInputGuardMs) {
    mStateTimer += ms;
    return;
  }
  int hovered = -1;
  float best = kMaxHitDepth;
  for (int i = 0; i < kNumLineUpSlots; ++i) {
    float depth = 0.0f;
    if (mSelectableCharacters[i] != nullptr && MPCheckForHit(i, 0, depth) && depth < best) {
      best = depth;
      hovered = i;
    }
  }
  bool chose = false;
  // A kid must be under the pointer in the very frame the select event fires.
  if (hovered >= 0 && Fired(0, EVENT_SELECTKID_SELECT) && !mSelectableCharacters[hovered]->IsSelected() &&
      mChosenKids[0] != hovered) {
    mChosenKids[0] = hovered;
    mSelectableCharacters[hovered]->Select(0);
    // The state change waits until the highlights and the shadow view are updated, because
    // entering kFlowKidSelected uninitializes the other kids.
    chose = true;
  }
  for (int i = 0; i < kNumLineUpSlots; ++i) {
    SelectableCharacter* kid = mSelectableCharacters[i];
    if (kid == nullptr || kid->IsSelected()) continue;
    // The argument is a mask with one bit per player, so 1 means player 0 and 0 clears the
    // highlight.
    kid->Highlight(i == hovered ? 1 : 0);
  }
  SetLineUpShadowView();
  if (chose)
    SetFEGameState(kFlowKidSelected);
  else if (Fired(0, EVENT_SELECTKID_CANCEL))
    SetFEGameState(kFlowProfile);
}

void FEManager::WalkChosenKid(bool toConfirm) {
  SelectableCharacter* kid = Chosen();
  if (kid == nullptr) return;
  if (toConfirm) {
    const hmVector3 spot = OnGround(gConfirmAKidPosition);
    kid->SetAIControl(true, &spot, kSPDefaultRotation, &SelectCharacterCallBack);
  } else {
    // The slot array can be larger than the single-player table, so an index beyond the table
    // falls back to the first spot rather than reading past its end.
    const hmVector3 spot = OnGround(kSPSelectCharacterPos[mChosenKids[0] < kNumSPLineUpSlots ? mChosenKids[0] : 0]);
    // No callback for the way home: UpdateReturnToSelectKid polls the kid's position instead.
    kid->SetAIControl(true, &spot, kSPDefaultRotation, nullptr);
  }
}

void FEManager::UpdateKidSelected(int ms) {
  for (int i = 0; i < kNumLineUpSlots; ++i) {
    SelectableCharacter* kid = mSelectableCharacters[i];
    if (kid == nullptr) continue;
    // Only the chosen kid looks at the camera, and only once it has arrived; during the walk its
    // head tracking is off.
    const bool looks = i == mChosenKids[0] && kid->IsAtConfirmAKidPosition();
    kid->SetHeadTrackingEnabled(looks);
    if (looks) kid->SetHeadTrackingTarget(kSelectAKidCameraPosition);
    kid->Update(ms);
  }
  if (gTriggerCelebration) {
    // Cleared at once so that one arrival gives one celebration. From here on the next button
    // shows, input works again and cancel is accepted.
    gTriggerCelebration = false;
    if (SelectableCharacter* kid = Chosen()) kid->Celebrate(CELEBRATION_OWN);
    MultiPlayerHandlers::SetNextButtonVisibility(true);
    mReady = true;
    EnableControllerInput();
  }
  if (mReady && Fired(0, EVENT_SELECTKID_CANCEL)) SetFEGameState(kFlowReturnToSelectKid);
}

void FEManager::UpdateKeyboard(int ms) {
  for (int i = 0; i < kNumLineUpSlots; ++i) {
    SelectableCharacter* kid = mSelectableCharacters[i];
    if (kid == nullptr) continue;
    const bool looks = i == mChosenKids[0] && kid->IsAtConfirmAKidPosition();
    kid->SetHeadTrackingEnabled(looks);
    if (looks) kid->SetHeadTrackingTarget(kSelectAKidCameraPosition);
    kid->Update(ms);
  }
  // mReady carries over from kFlowKidSelected, since entering the keyboard does not reset it.
  if (mReady && Fired(0, EVENT_SELECTKID_CANCEL)) SetFEGameState(kFlowReturnToSelectKid);
}

// A static callback without an object, so it finds the front end through sInstance and drops the
// result when that is gone.
void FEManager::TRCKeyboardResult(bool ok) {
  FEManager* fe = sInstance;
  if (fe == nullptr) return;
  if (ok) {
    fe->SetFEGameState(kFlowConfirmKid);
  } else {
    fe->SetFEGameState(kFlowKidSelected);
    // The cursor was hidden on the way to the keyboard, and the enter step for a return from it
    // does not show it again.
    GlobalHandlers::SetCursorVisibility(1, 0);
  }
}

void FEManager::UpdateReturnToSelectKid(int ms) {
  SelectableCharacter* chosen = Chosen();
  for (SelectableCharacter* kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    const bool home = kid == chosen && kid->IsAtSelectLocation(SELECT_CHARACTER_SP);
    kid->SetHeadTrackingEnabled(home);
    if (home) kid->SetHeadTrackingTarget(kSelectAKidCameraPosition);
    kid->Update(ms);
  }
  mStateTimer += ms;
  // The flow moves on when the kid is home, when there is no kid, or when the time limit runs out,
  // so a blocked walk cannot hold the player here. SpawnSPLineUp then revives the rest of the
  // line-up.
  if (mStateTimer >= kInputGuardMs || chosen == nullptr || chosen->IsAtSelectLocation(SELECT_CHARACTER_SP))
    SetFEGameState(kFlowSelectKid);
}

void FEManager::UpdateConfirmKid(int ms) {
  SelectableCharacter* chosen = Chosen();
  for (SelectableCharacter* kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    kid->SetHeadTrackingEnabled(kid == chosen);
    if (kid == chosen) kid->SetHeadTrackingTarget(kSelectAKidCameraPosition);
    kid->Update(ms);
  }
  mStateTimer += ms;
}

void FEManager::UpdateConfirmedKid(int ms) {
  bool done = true;
  // Single player fills only the first entry; the others are -1 from SpawnSPLineUp and do not hold
  // up the result.
  for (int kid : mChosenKids) {
    SelectableCharacter* k = GetSelectableCharacter(kid);
    // A kid that is not there has nothing left to celebrate.
    if (k != nullptr && !k->IsCelebrateAnimCompleted()) done = false;
  }
  // The time limit covers an animation that never reports its end. The return is needed because
  // leaving this state deletes the kids that the loop below would update.
  if (done || mStateTimer >= kCelebrationLimitMs) {
    SetFEGameState(kFlowMainMenu);
    return;
  }
  for (SelectableCharacter* kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    kid->SetHeadTrackingEnabled(false);
    kid->Update(ms);
  }
  mStateTimer += ms;
}

// --- the multiplayer line-up -----------------------------------------------------------------

void FEManager::UpdateMPNumPlayers(int) {
  bool changed = false;
  for (int p = 0; p < 4; ++p) {
    const bool connected = FERequirements::IsCoreControllerConnected(p);
    // Works on changes only: connecting plays the sounds, while disconnecting is silent but still
    // leads to the reset of the active controllers below.
    if (connected == mControllerConnected[p]) continue;
    mControllerConnected[p] = connected;
    changed = true;
    if (connected) {
      PlayFrontEndSound(13);
      if (Audio* audio = Audio::Instance()) audio->PlaySFX(p, static_cast<AUDIOWIIMOTESFX>(0), 4096);
    }
  }
  if (changed) MultiPlayerHandlers::ResetNumActiveControllers(mControllerConnected);
}

void FEManager::SpawnMPLineUp() {
  bkDBCollection* list = bkIDatabase::GetCollection("character_select", "character");
  bkDBCollection* places = bkIDatabase::GetCollection("character_select", "multi_player");
  // The flag keeps the extra slots from being allocated twice; they must exist before the spawning
  // below and are given back in UnspawnAllSelectableCharacters.
  if (!mAdditionalCharacterSlots) {
    if (CharacterManager* characters = Characters()) {
      characters->AllocateAdditionalCharacterSlots();
      mAdditionalCharacterSlots = true;
    }
  }
  OpenIndicatorTextures();
  SetShadowMode(Ren::ShadowManager::SHADOW_VIEW_2);
  for (int i = 0; i < kNumLineUpSlots; ++i) {
    SelectableCharacter*& slot = mSelectableCharacters[i];
    if (slot != nullptr) {
      // Kids left from an earlier visit, as after a cancel in kFlowMPKidsSelected, are reused
      // where they are, with no new spawn or lock test.
      slot->ReInitialize(SELECT_CHARACTER_MP);
      continue;
    }
    const char* key = list != nullptr ? list->GetArrayString("characterlist", i) : nullptr;
    // The database holds x, y, z and, in w, the rotation. Unlike the single-player spots, these
    // heights are not corrected to the ground.
    hmVector4 place(0.0f, 0.0f, 0.0f, 0.0f);
    if (places != nullptr) places->GetVector4FromArray("positions", i, place);
    const hmVector3 spot(place.x, place.y, place.z);
    Character* character = SpawnKid(key, spot);
    if (character == nullptr) continue;
    slot = new ("FrontEnd::SelectableCharacter", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) SelectableCharacter;
    if (slot == nullptr) continue;
    slot->SetDefaultPos(SELECT_CHARACTER_MP, &spot);
    slot->SetDefaultRot(SELECT_CHARACTER_MP, place.w);
    const bool available = IsAvailable(list != nullptr ? list->GetArrayString("unlockLinks", i) : nullptr);
    bool locked = !available;
    int idle = kNoIdle;
    for (const LeaningKid& lean : kLeaningKids) {
      if (key == nullptr || std::string_view(key) != lean.key) continue;
      idle = kLeanWallIdle;
      // Replaces the general result for the wall kids: with an unmet link "g_raz" is locked, but
      // "g_skater" stays open.
      locked = lean.lockable && !available;
      slot->SetHBOffset(hmVector3(lean.offsetX, 0.0f, 0.0f));
    }
    slot->Initialize(character, SELECT_CHARACTER_MP, mpIndicatorTextures, mp3dScene, locked,
                     static_cast<SelectableCharacter::AnimStates>(idle));
  }
  if (list != nullptr) bkIDatabase::DestroyCollection(list);
  if (places != nullptr) bkIDatabase::DestroyCollection(places);
  // Entering the line-up starts the choice over for every player, even when the kids themselves
  // were kept.
  for (int& kid : mChosenKids) kid = -1;
  mHelpTextShown = false;
  mStateTimer = 0;
}

void FEManager::UpdateMPSelectAKid(int ms) {
  for (SelectableCharacter* kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    kid->SetHeadTrackingTarget(kMPSelectAKidCameraPosition);
    kid->Update(ms);
  }
  if (mStateTimer < kInputGuardMs) {
    mStateTimer += ms;
    return;
  }
  const int players = MultiPlayerHandlers::GetNumPlayers();
  // Holds the choices of earlier frames first and gains those made in the loop below, so two
  // players pressing in the same frame cannot get the same kid; the lower player number wins.
  bool taken[kNumLineUpSlots] = {};
  int hover[kNumLineUpSlots] = {};
  for (int p = 0; p < players && p < 4; ++p)
    if (mChosenKids[p] >= 0 && mChosenKids[p] < kNumLineUpSlots) taken[mChosenKids[p]] = true;
  bool cancel = false;
  bool choseNow[4] = {};
  for (int p = 0; p < players && p < 4; ++p) {
    // Any player's cancel counts for the whole group, and once seen it stops the players after it
    // from choosing.
    if (Fired(p, EVENT_SELECTKID_CANCEL)) cancel = true;
    if (cancel || mChosenKids[p] >= 0) continue;
    int hovered = -1;
    float best = kMaxHitDepth;
    for (int i = 0; i < kNumLineUpSlots; ++i) {
      float depth = 0.0f;
      if (mSelectableCharacters[i] != nullptr && MPCheckForHit(i, p, depth) && depth < best) {
        best = depth;
        hovered = i;
      }
    }
    if (hovered < 0 || mSelectableCharacters[hovered]->IsLocked()) continue;
    // One bit per player, so several can hover one kid: players 0 and 2 give 1 | 4 = 5.
    hover[hovered] |= 1 << p;
    if (Fired(p, EVENT_SELECTKID_SELECT) && !taken[hovered]) {
      mChosenKids[p] = hovered;
      taken[hovered] = true;
      choseNow[p] = true;
      mSelectableCharacters[hovered]->Select(p);
      GlobalHandlers::SetCursorVisibility(0, p);
      if (!mHelpTextShown) {
        mHelpTextShown = true;
        MultiPlayerHandlers::CharacterSelect_SetHelpTextVisibility(1);
      }
    }
  }
  // Runs after the player loop, when the masks are complete. Kids that are taken keep their
  // selected look.
  for (int i = 0; i < kNumLineUpSlots; ++i)
    if (mSelectableCharacters[i] != nullptr && !taken[i]) mSelectableCharacters[i]->Highlight(hover[i]);
  if (cancel) {
    CloseVizoScreen();
    SetFEGameState(kFlowMPNumPlayers);
    return;
  }
  for (int p = 0; p < players && p < 4; ++p) {
    // A second press gives the kid back, wherever the pointer is. Without choseNow the press that
    // chose a kid would release it again in the same frame. A released kid can be chosen by
    // another player from the next frame on.
    if (mChosenKids[p] < 0 || choseNow[p] || !Fired(p, EVENT_SELECTKID_SELECT)) continue;
    if (SelectableCharacter* kid = GetSelectableCharacter(mChosenKids[p])) kid->UnSelect();
    GlobalHandlers::SetCursorVisibility(1, p);
    mChosenKids[p] = -1;
  }
  bool any = false;
  // Starts false without players, since otherwise an empty group would count as having chosen.
  bool all = players > 0;
  for (int p = 0; p < players && p < 4; ++p) {
    any = any || mChosenKids[p] >= 0;
    all = all && mChosenKids[p] >= 0;
  }
  if (!any && mHelpTextShown) {
    mHelpTextShown = false;
    MultiPlayerHandlers::CharacterSelect_SetHelpTextVisibility(0);
  }
  if (all) {
    // Hands over the slot indices, ordered by player, before the state changes.
    MultiPlayerHandlers::SetPlayerAvatarsId(mChosenKids);
    SetFEGameState(kFlowMPKidsSelected);
    return;
  }
  SetLineUpShadowView();
}

void FEManager::UpdateMPCharactersSelected(int ms) {
  for (int kid : mChosenKids) {
    SelectableCharacter* k = GetSelectableCharacter(kid);
    if (k != nullptr && !k->IsCelebrateAnimCompleted()) {
      k->Update(ms);
      // One kid per frame: the first whose celebration is unfinished is updated, so the
      // celebrations play one after another in player order.
      break;
    }
  }
  if (mStateTimer < kInputGuardMs) {
    mStateTimer += ms;
    return;
  }
  for (int p = 0; p < 4; ++p) {
    if (!Fired(p, EVENT_SELECTKID_CANCEL)) continue;
    // Entering the line-up clears the choices, so the cursors hidden when the kids were chosen
    // must be shown again afterwards.
    SetFEGameState(kFlowMPKidSelect);
    for (int q = 0; q < MultiPlayerHandlers::GetNumPlayers() && q < 4; ++q) GlobalHandlers::SetCursorVisibility(1, q);
    return;
  }
}

// --- removing the line-up --------------------------------------------------------------------------

void FEManager::UnspawnAllSelectableCharacters() {
  CharacterManager* characters = Characters();
  for (SelectableCharacter*& kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    // The order is fixed: the wrapper is uninitialized, then its character is despawned by the ID
    // read through it, and only then is the wrapper deleted.
    kid->UnInitialize();
    if (characters != nullptr && kid->GetCharacter() != nullptr) characters->DespawnCharacter(kid->GetCharacter()->GetID(), true);
    delete kid;
    kid = nullptr;
  }
  if (mAdditionalCharacterSlots) {
    if (characters != nullptr) characters->DeAllocatoeAdditionalCharacterSlots();
    // Cleared even without a character manager, so that the next multiplayer line-up allocates the
    // slots anew.
    mAdditionalCharacterSlots = false;
  }
  if (mpIndicatorTextures != nullptr) {
    mpIndicatorTextures->UnInitialize();
    delete mpIndicatorTextures;
    mpIndicatorTextures = nullptr;
  }
  SetShadowMode(Ren::ShadowManager::SHADOW_NONE);
}

void FEManager::ReleaseLineUp() {
  // Without a character manager the characters can no longer be despawned, so the wrappers drop
  // their pointers before the usual removal runs over them.
  if (Characters() == nullptr)
    for (SelectableCharacter* kid : mSelectableCharacters)
      if (kid != nullptr) kid->ForgetCharacter();
  UnspawnAllSelectableCharacters();
}

// Removes the kids only. The indicator textures, the additional character slots and the shadow
// mode stay as they are, unlike in UnspawnAllSelectableCharacters.
void FEManager::EmptyLineUpSlots() {
  CharacterManager* characters = Characters();
  for (SelectableCharacter*& kid : mSelectableCharacters) {
    if (kid == nullptr) continue;
    kid->UnInitialize();
    if (characters != nullptr && kid->GetCharacter() != nullptr) characters->DespawnCharacter(kid->GetCharacter()->GetID(), true);
    delete kid;
    kid = nullptr;
  }
}

// --- the camera ------------------------------------------------------------------------------

void FEManager::ResetPanCamera() {
  CameraManager* cameras = CameraManager::Get();
  if (cameras == nullptr) return;
  cameras->ReInitialize(CAMERA_PAN, 0);
  if (PanCamera* pan = cameras->GetPanCamera(0))
    pan->Initialize(mCameraPosition, kFECameraMainMenuDestPosition, mCameraTarget, kFECameraMainMenuDestTarget,
                    kPanCameraMs);
  // Changed only after the pan has taken the old values as its start. From now on they are the
  // resting view that the fixed camera and the sway in UpdateCamera build on.
  mCameraPosition = kFECameraMainMenuDestPosition;
  mCameraTarget = kFECameraMainMenuDestTarget;
}

void FEManager::UpdateCamera(int ms) {
  CameraManager* cameras = CameraManager::Get();
  // Taken before the angles advance at the end, so a frame shows the angles left by the previous
  // one.
  const float a0 = mCameraAngles[0] * kDegToRad;
  const float a1 = mCameraAngles[1] * kDegToRad;
  const float a2 = mCameraAngles[2] * kDegToRad;
  switch (mFEGameState) {
    case kFlowBootIntro:
    case kFlowIntro:
    case kFlowTitle:
      if (Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr) {
        // A slow drift around the start position: x runs between 25.73 and 26.53, while the target
        // stays fixed.
        const hmVector3 pos(kFECameraPosition.x + std::cos(a0) * kFECameraRange.x,
                            kFECameraPosition.y + std::sin(a1) * kFECameraRange.y,
                            kFECameraPosition.z + std::sin(a2) * kFECameraRange.z);
        camera->SetPos(pos);
        camera->SetTarget(kFECameraTarget);
      }
      break;
    case kFlowProfile:
    case kFlowMainMenu:
    case kFlowMPNumPlayers:
    case kFlowRoundSelect:
    case kFlowGameSelect:
      if (sResetPanCamera) {
        ResetPanCamera();
        sResetPanCamera = false;
      }
      if (cameras == nullptr) break;
      if (cameras->GetCameraType(0) == CAMERA_PAN) {
        const PanCamera* pan = cameras->GetPanCamera(0);
        // The pan is left alone until it is idle; then a fixed camera takes over at the position
        // where the pan was sent.
        if (pan == nullptr || pan->GetPhase() == PanCamera::PHASE_IDLE) {
          cameras->ReInitialize(CAMERA_FIXED, 0);
          if (FixedCamera* fixed = cameras->GetFixedCamera(0)) {
            fixed->SetTarget(mCameraTarget);
            fixed->SetPos(mCameraPosition);
          }
          // With the angles at zero the sines below are zero too, so the sway grows out of the
          // resting position without a jump.
          for (float& a : mCameraAngles) a = 0.0f;
        }
      } else if (Camera* camera = cameras->GetCamera(0)) {
        const hmVector3 pos(mCameraPosition.x + std::sin(a0) * kFECameraRange2.x,
                            mCameraPosition.y + std::sin(a1) * kFECameraRange2.y,
                            mCameraPosition.z + std::sin(a2) * kFECameraRange2.z);
        camera->SetPos(pos);
        camera->SetTarget(mCameraTarget);
      }
      break;
    case kFlowReturnToSelectKid:
    case kFlowSelectKid:
    case kFlowMPKidSelect:
    case kFlowMPKidsSelected: {
      if (cameras == nullptr) break;
      const bool mp = mFEGameState == kFlowMPKidSelect || mFEGameState == kFlowMPKidsSelected;
      cameras->ReInitialize(CAMERA_FIXED, 0);
      sResetPanCamera = true;
      if (FixedCamera* fixed = cameras->GetFixedCamera(0)) {
        fixed->SetTarget(mp ? kMPSelectAKidCameraTarget : kSelectAKidCameraTarget);
        fixed->SetPos(mp ? kMPSelectAKidCameraPosition : kSelectAKidCameraPosition);
      }
      break;
    }
    // The states from the selected kid to the confirmed one land here, so the line-up camera stays
    // as it was last set.
    default: break;
  }
  for (int i = 0; i < 3; ++i) {
    const float speed = i == 0 ? kFECameraDeltaPos.x : i == 1 ? kFECameraDeltaPos.y : kFECameraDeltaPos.z;
    float& a = mCameraAngles[i];
    // At 18 degrees per second a 50 ms frame adds 0.9 degrees. The single correction below is
    // enough as long as one frame adds less than a full turn.
    a += speed * static_cast<float>(ms) / 1000.0f;
    if (a < 0.0f) a += 360.0f;
    if (a > 360.0f) a -= 360.0f;
  }
}
