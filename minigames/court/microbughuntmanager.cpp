/*
 * Runs the bug hunt: the player swings a net at flying bugs and has to catch enough of them before
 * the time is up. ChangeArea reads what the idle icon needs, StartUp begins a round on a
 * character, and Update drives it until a win, a loss or a quit leads to ShutDown. A swipe gesture
 * starts a swing, and during its armed part Update tests the arc swept since the last step against
 * the bugs. The net model and its shadow serve both the idle icon and the round, so Initialize
 * must come before either is drawn.
 */
#include "minigames/court/microbughuntmanager.h"

#include <cmath>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/enums.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/hmangle.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/micropausemenu.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermovement.h"
#include "world/localcharactercontrol.h"
#include "world/worldhud.h"

const char* const kBugHuntCaughtBugEffectName = "bk_bughunt_caughtbug";
// The last row is the net's offset from the hand marker; the rows above it only swap and flip
// axes. Draw applies it before the marker's own matrix.
const hmMatrix4 kMicroBugHuntNetTransform(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                          -0.05f, 0.1f, 0.45f, 1.0f);

namespace {

using Graph = AnimationStateGraph;

constexpr int kSoundData = 17;
constexpr int kSwingSound = 118;
constexpr int kCatchSounds[2] = {119, 120};
constexpr int kSwingVoice[2] = {7, 8};   // boy, girl
constexpr int kCatchVoice[2] = {13, 15};
constexpr int kSwingSpeaker = 4, kCatchSpeaker = 5;
constexpr int kSpeakerVolume = 0x1000;
constexpr int kSwingVoiceChance = 40, kCatchVoiceChance = 60;
constexpr int kCaughtEffectMs = 1000;
constexpr float kEffectRaise = 0.7f;
constexpr int kHudMicroGame = 1, kHudMicroGameNone = 2;
constexpr int kBannerWon = 0, kBannerLost = 1;  // the banner's first value
constexpr float kTwoPi = 6.2831855f;

bool WorldPaused() { return gWorld != nullptr && gWorld->mBriskoWorld != nullptr && gWorld->mBriskoWorld->mPaused; }

void GameSound(int sfx) { Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sfx), 0, 100); }

// The roll runs from 0 to 99, so 40 succeeds for 40 of the 100 values.
bool Chance(int percent) { return hmRandRange(0, 99) < percent; }

void Play(Character* kid, Graph::AnimStates state) {
  if (kid != nullptr && kid->mAnimation != nullptr) kid->mAnimation->SetNextAnimState(state, false, -1);
}

// The horizontal heading of a direction, wrapped into [0, 2 pi).
float Heading(const hmVector3& v) { return hmAngle(v).GetValue(); }

// Within the strip of width s beside the edge at heading a, from the inner to
// the outer radius, on the side `side` (+1 towards larger headings).
bool InStrip(const hmVector3& rel, float a, float side, float s, float inner, float outer) {
  // Heading 0 points along +z, so (sin a, cos a) is the edge's direction. For a = 0 and a point at
  // x 0.2, z 1, along is 1 and across is 0.2 on the +1 side and -0.2 on the other, which puts it
  // outside that strip.
  const float along = rel.x * std::sin(a) + rel.z * std::cos(a);
  const float across = side * (rel.x * std::cos(a) - rel.z * std::sin(a));
  return along >= inner && along <= outer && across >= 0.0f && across <= s;
}

}  // namespace

// The round ends first, because the bugs' shadows were built on the shared model that UnInitialize
// unloads. ShutDown turns the idle effect back on, hence the last line, which also covers a
// manager that was never initialised.
MicroBugHuntManager::~MicroBugHuntManager() {
  if (mRunning) ShutDown();
  if (mAssetsLoaded) UnInitialize();
  ShowIdleEffect(false);
}

void MicroBugHuntManager::Initialize() {
  mNetModel = LoadMicroGameModel("net.o", "net.gsh", &mNetModelSlot, &mNetTextureSlot);
  mNetShadow = new ("MicroBugNetShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      MicroBugNetShadowRenderEntity(mNetModel != nullptr ? mNetModel->mModel : nullptr);
  AddMicroGameShadow(mNetShadow);
  MicroBugManager::LoadShadowModel();
  Audio::Instance()->LoadData(AUDIODATA(kSoundData));
  mAssetsLoaded = true;
}

void MicroBugHuntManager::UnInitialize() {
  // The reverse of the set-up: out of the shadow scene, then the entity, then the model whose data
  // the entity was given.
  RemoveMicroGameShadow(mNetShadow);
  delete mNetShadow;
  mNetShadow = nullptr;
  delete mNetModel;
  mNetModel = nullptr;
  MicroBugManager::UnloadShadowModel();
  Audio::Instance()->UnloadData(AUDIODATA(kSoundData));
  ShowIdleEffect(false);
  mAssetsLoaded = false;
}

// Null means that the area has no bug hunt; the callers then read no data.
const char* MicroBugHuntManager::AreaCollection() const {
  if (mArea == Enums::AREA_NATURE) return "nature_area";
  if (mArea == Enums::AREA_FOUNTAIN) return "fountain_area";
  return nullptr;
}

void MicroBugHuntManager::ShowIdleEffect(bool on) {
  if (gPartFxManager == nullptr) return;
  // The old effect goes first whatever is asked for, so repeated calls cannot leave two of them,
  // and a new area's effect replaces the last one's.
  if (mIdleEffect != GUID_BAD) gPartFxManager->DestroyPartFx(mIdleEffect, 0);
  mIdleEffect = GUID_BAD;
  if (!on || !mHasData) return;
  const hmVector3 at(mIconPosition.x, mIconPosition.y + kEffectRaise, mIconPosition.z);
  mIdleEffect = gPartFxManager->CreatePartFx("bk_starburst", at);
}

// Does nothing when the area is unchanged. mHasData stays false unless the area's collection was
// found, which hides the icon and its effect in areas without the game.
void MicroBugHuntManager::ChangeArea(Enums::AreaType area) {
  if (static_cast<int>(area) == mArea) return;
  mArea = static_cast<int>(area);
  mHasData = false;
  if (const char* name = AreaCollection())
    if (bkDBCollection* c = bkIDatabase::GetCollection("microgame_bughunt", name)) {
      c->GetVector3FromArray("icon_position", 0, mIconPosition);
      mTimeLimit = c->GetInt32FromArray("game_time_limit", 0);
      mBugCount = static_cast<int>(c->GetArrayCount("bug_positions"));
      mBugsForWin = c->GetInt32FromArray("bugs_for_win", 0);
      bkIDatabase::DestroyCollection(c);
      mHasData = true;
    }
  ShowIdleEffect(mHasData);
}

// Reads the settings for a round. If the area has no collection the earlier values stay. It hands
// the flight limits on to MicroBug, which shares them between all bugs.
void MicroBugHuntManager::ReadAreaData() {
  const char* name = AreaCollection();
  bkDBCollection* c = name != nullptr ? bkIDatabase::GetCollection("microgame_bughunt", name) : nullptr;
  if (c == nullptr) return;
  mTimeLimit = c->GetInt32FromArray("game_time_limit", 0);
  mMaxFlightTime = c->GetInt32FromArray("max_flight_time", 0);
  mWanderRadius = c->GetFloatFromArray("wander_radius", 0);
  mMarblesWon = c->GetInt32FromArray("marbles_won", 0);
  mBugSize = c->GetFloatFromArray("bug_size", 0);
  mBugsForWin = c->GetInt32FromArray("bugs_for_win", 0);
  MicroBug::SetBugData(mMaxFlightTime, mWanderRadius);
  bkIDatabase::DestroyCollection(c);
}

// Places one bug of a random type at each position in the data. mBugsPlaced counts the bugs that
// really got a slot, so unreadable positions and those beyond the manager's 50 are left out.
void MicroBugHuntManager::AddBugs() {
  mBugsPlaced = 0;
  const char* name = AreaCollection();
  bkDBCollection* c = name != nullptr ? bkIDatabase::GetCollection("microgame_bughunt", name) : nullptr;
  if (c == nullptr || mBugManager == nullptr) {
    if (c != nullptr) bkIDatabase::DestroyCollection(c);
    return;
  }
  const int n = static_cast<int>(c->GetArrayCount("bug_positions"));
  for (int i = 0; i < n; ++i) {
    hmVector3 home;
    if (!c->GetVector3FromArray("bug_positions", i, home)) continue;
    if (mBugManager->AddBug(home, hmRandRange(0, 2))) ++mBugsPlaced;
  }
  bkIDatabase::DestroyCollection(c);
}

// Begins a round with this character; ignored while one is running. The position and facing are
// kept so that Restart can put the character back.
void MicroBugHuntManager::StartUp(Character* character) {
  if (mRunning || character == nullptr) return;
  mCharacter = character;
  if (character->mMovement != nullptr) character->mMovement->StopMovement();
  mSavedPosition = character->GetPosition();
  mSavedFacing = character->mState.mFacingDirection;
  // Looks for the first marker with the hand's ID. If there is none the index stays at -1 and Draw
  // leaves the net out, though the round still works.
  mHandMarker = -1;
  if (const AnimationState* anim = character->mAnimation)
    for (int m = 0; m < anim->GetMarkerCount() && mHandMarker < 0; ++m)
      if (anim->GetMarkerID(m) == kHandMarker) mHandMarker = m;

  // The manager has to exist before AddBugs, which otherwise places nothing, and the area data is
  // read before the bugs are made.
  mBugManager = new ("MicroBugManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MicroBugManager;
  ReadAreaData();
  AddBugs();
  mSwingType = SWING_NONE;
  mSwinging = mArmed = false;
  // Ordinary idling, walking and running play the bug hunt's animations until ShutDown resets the
  // mapping.
  if (CharacterMovement* movement = character->mMovement) {
    movement->SetMappedMovmentState(Graph::ANIM_IDLE, Graph::ANIM_BUGHUNT_IDLE);
    movement->SetMappedMovmentState(Graph::ANIM_WALK, Graph::ANIM_BUGHUNT_RUN);
    movement->SetMappedMovmentState(Graph::ANIM_RUN, Graph::ANIM_BUGHUNT_RUN);
  }
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) {
    callbacks->RegisterCallback("BG_SwipeRegular", &SwipeRegularCallback, this);
    callbacks->RegisterCallback("BG_SwipeRegularReverse", &SwipeRegularReverseCallback, this);
  }
  // The data gives seconds, while the countdown is in milliseconds: 60 becomes 60000.
  mTimeRemaining = mTimeLimit * 1000;
  // Has to come before mResult is reset below, since it looks at mResult to know which banner is
  // up.
  HideResultBanner();
  ShowHud();
  mResult = RESULT_PLAYING;
  mResultTime = 0;
  mRunning = true;
  ShowIdleEffect(false);
}

// Ends the round but leaves mResult and mResultTime alone, so that Update can still time the
// banner of a win or a loss.
void MicroBugHuntManager::ShutDown() {
  if (!mRunning) return;
  WorldHud& hud = WorldHud::Get();
  hud.Timer_SetVisible(0);
  hud.Counter_SetVisible(0);
  hud.WorldHud_SetMicroGame(kHudMicroGameNone);
  if (mCharacter != nullptr) {
    // The round may end in the middle of a swing; without this the rest of the swing's action lock
    // would stay on the character.
    mCharacter->mActionLockMs = 0;
    Play(mCharacter, Graph::ANIM_BUGHUNT_IDLE);
    if (mCharacter->mMovement != nullptr) mCharacter->mMovement->ResetMappedMovmentStates();
  }
  // The callbacks were registered with this manager as their argument, so they must not outlive
  // the round.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  delete mBugManager;
  mBugManager = nullptr;
  mRunning = false;
  mSwinging = mArmed = false;
  ShowIdleEffect(true);
}

void MicroBugHuntManager::ShowHud() const {
  WorldHud& hud = WorldHud::Get();
  hud.WorldHud_SetMicroGame(kHudMicroGame);
  hud.Timer_SetVisible(1);
  hud.Counter_SetVisible(1);
  hud.Timer_SetValue(mTimeRemaining);
  hud.Counter_SetValue(0, mBugsForWin);
}

// A round started within the last one's 2 s takes its banner down: only
// the banner's own timer would, and it stops once the result is reset.
void MicroBugHuntManager::HideResultBanner() const {
  if (mResult == RESULT_WON || mResult == RESULT_LOST)
    WorldHud::Get().WinLose_SetVisible(mResult == RESULT_LOST ? kBannerLost : kBannerWon, 0);
}

// Starts the round over without going through StartUp, so the animation mapping, the gesture
// callbacks and the saved position remain from the first start. The remaining bugs are removed
// first, or the new ones would be added to them.
void MicroBugHuntManager::Restart() {
  if (mBugManager != nullptr) mBugManager->RemoveAll();
  AddBugs();
  if (mCharacter != nullptr) {
    mCharacter->mState.SetPosition(mSavedPosition);
    mCharacter->mState.SetRot(Heading(mSavedFacing));
    Play(mCharacter, Graph::ANIM_BUGHUNT_IDLE);
  }
  mSwingType = SWING_NONE;
  mSwinging = mArmed = false;
  mSwingTime = 0;
  mTimeRemaining = mTimeLimit * 1000;
  HideResultBanner();
  ShowHud();
  mRunning = true;
  mResult = RESULT_PLAYING;
  mResultTime = 0;
}

void MicroBugHuntManager::OnPauseQuit() {
  ClosePauseMenu();
  ShutDown();
}

void MicroBugHuntManager::OnPauseReset() {
  ClosePauseMenu();
  Restart();
}

void MicroBugHuntManager::SwipeRegularCallback(const Vorn::Zemba::ZembaOutput* output, void* manager) {
  if (output != nullptr && manager != nullptr) static_cast<MicroBugHuntManager*>(manager)->SwipeRegularProcess(output);
}

void MicroBugHuntManager::SwipeRegularReverseCallback(const Vorn::Zemba::ZembaOutput* output, void* manager) {
  // A swipe in either direction starts the same swing with the same arc.
  SwipeRegularCallback(output, manager);
}

// Starts a swing if the character is under local control, not in a conversation and not already
// swinging, so a second swipe cannot restart the arc. The gesture must also come from the
// controller channel of the player who owns the character.
void MicroBugHuntManager::SwipeRegularProcess(const Vorn::Zemba::ZembaOutput* output) {
  Character* kid = mCharacter;
  if (!mAssetsLoaded || kid == nullptr || !kid->IsLocalControlActive() || kid->mState.IsInConversation() || mSwinging)
    return;
  const LocalCharacterControl* control = kid->GetLocalControl();
  if (control == nullptr || control->GetPlayerIndex() != output->channel) return;
  const bool moving = kid->mMovement != nullptr && kid->mMovement->GetMoveSpeed() > 0.0f;
  mSwingType = moving ? SWING_RUNNING : SWING_STANDING;
  Play(kid, moving ? Graph::ANIM_BUGHUNT_RUNSWING : Graph::ANIM_BUGHUNT_STANDSWING);
  mSwinging = true;
  mSwingTime = 0;
  mSweepStart = kSweepStart;
  mSweepEnd = kSweepEnd;
  mSweepSpeed = kSweepSpeed;
  // Locks the character's actions for the same length of time after which Update ends the swing.
  kid->mActionLockMs = kSwingMs;
  GameSound(kSwingSound);
  if (Chance(kSwingVoiceChance)) GameSound(kSwingVoice[kid->mState.mGender == 0 ? 0 : 1]);
  Audio::Instance()->PlaySFX(0, AUDIOWIIMOTESFX(kSwingSpeaker), kSpeakerVolume);
}

// The net's heading at a time into the swing. At kArmFromMs it is the facing plus the start angle,
// and 100 ms later a tenth of mSweepSpeed further. The facing is read afresh, so the arc turns
// with the character.
float MicroBugHuntManager::SweepAngle(int swingTime) const {
  const float facing = mCharacter != nullptr ? Heading(mCharacter->mState.mFacingDirection) : 0.0f;
  return facing + mSweepStart + mSweepSpeed * static_cast<float>(swingTime - kArmFromMs) / 1000.0f;
}

// Tests the part of the arc covered in this step, from the end of the last step to now, so that
// consecutive steps join without a gap. With the armed part ending at 190 ms, a 33 ms step that
// reaches 200 covers 167 to 190. Returns the index of the bug hit, or -1.
int MicroBugHuntManager::UpdateSwingInfo(int ms) {
  int now = mSwingTime;
  if (now >= kArmToMs) {
    now = kArmToMs;
    mArmed = false;
  }
  if (mCharacter == nullptr) return -1;
  return DoSwingHitDetection(mCharacter->GetPosition(), SweepAngle(mSwingTime - ms), SweepAngle(now), kNetInner,
                             kNetOuter);
}

// Finds the first bug touched by the net's sweep, a piece of a ring between two headings and two
// radii. The piece is widened by the bug size on its sides, so a bug counts when its edge is
// touched and not just its centre. One index is returned even if several bugs are in reach; the
// lowest wins.
int MicroBugHuntManager::DoSwingHitDetection(const hmVector3& centre, float from, float to, float inner,
                                             float outer) {
  if (mBugManager == nullptr) return -1;
  const hmAngle start(from), end(to);
  for (int i = 0; i < mBugManager->GetCount(); ++i) {
    const MicroBug& bug = mBugManager->GetBug(i);
    // Takes off the height at which bugs hover, so a bug at its lowest point is level with its
    // home. Any height above that adds to the distance tested below.
    const hmVector3 point(bug.mPosition.x, bug.mPosition.y - MicroBug::kHomeRise, bug.mPosition.z);
    const float s = mBugSize;
    // The inner radius shrinks by the bug size but not below 0, and the outer one grows by it.
    const float in = hmfMax(inner - s, 0.0f), out = outer + s;
    hmVector3 rel;
    hmSub(point, centre, rel);
    // The strips beyond the two edges: behind the start, past the end.
    if (InStrip(rel, start.GetValue(), -1.0f, s, in, out) || InStrip(rel, end.GetValue(), 1.0f, s, in, out)) return i;
    const float distance = hmMagnitude(rel);
    if (distance < in || distance >= out) continue;
    const hmAngle heading(Heading(rel));
    if (heading.IsBetween(start.GetValue(), end.GetValue(), false)) return i;
  }
  return -1;
}

void MicroBugHuntManager::Caught(int i) {
  MicroBug& bug = mBugManager->GetBug(i);
  if (gPartFxManager != nullptr) {
    // The effect is made before the bug is removed: RemoveBug moves the last bug into this slot,
    // and the reference would then give that bug's position.
    const GUID fx = gPartFxManager->CreatePartFx(kBugHuntCaughtBugEffectName, bug.mPosition);
    if (fx != GUID_BAD) gPartFxManager->DestroyPartFx(fx, kCaughtEffectMs);
  }
  mBugManager->RemoveBug(i);
  for (int sound : kCatchSounds) GameSound(sound);
  if (mVoiceCooldown <= 0) {
    if (Chance(kCatchVoiceChance) && mCharacter != nullptr)
      GameSound(kCatchVoice[mCharacter->mState.mGender == 0 ? 0 : 1]);
    // The pause starts whether or not the voice was played, so a failed roll also keeps the next
    // catches silent for a while.
    mVoiceCooldown = kVoiceCooldownMs;
  }
  Audio::Instance()->PlaySFX(0, AUDIOWIIMOTESFX(kCatchSpeaker), kSpeakerVolume);
}

// Clears the swing and lifts the action lock, after which a new swipe is accepted.
void MicroBugHuntManager::EndSwing() {
  mSwinging = false;
  mArmed = false;
  mSwingTime = 0;
  mSwingType = SWING_NONE;
  if (mCharacter != nullptr) {
    mCharacter->mActionLockMs = 0;
    Play(mCharacter, Graph::ANIM_BUGHUNT_IDLE);
  }
}

void MicroBugHuntManager::Update(int ms) {
  if (mRunning) {
    mSwingTime += ms;
    // The catches are tested before the time, so a player who has enough bugs when the clock
    // reaches 0 still wins. A catch made further down is judged at the next update.
    if (mBugManager != nullptr && GetCaught() >= mBugsForWin) {
      mResult = RESULT_WON;
      mResultTime = 0;
      WorldHud::Get().WinLose_SetVisible(kBannerWon, 1);
      CharacterProfile* profile = CharacterProfile::mInstance;
      ProfileData* data = profile != nullptr ? profile->GetProfile() : nullptr;
      // The marbles are given for the first win in an area alone: the profile's flag is checked
      // here and set right after the award. Later wins still show the banner.
      if (data != nullptr && mArea == Enums::AREA_NATURE && data->mBugHuntNatureBeaten == 0) {
        if (gWorld != nullptr) gWorld->AddMarblesEvent(kMarbleEvent, mMarblesWon);
        profile->SetBugHuntBeatNature(true);
      } else if (data != nullptr && mArea == Enums::AREA_FOUNTAIN && data->mBugHuntParkBeaten == 0) {
        if (gWorld != nullptr) gWorld->AddMarblesEvent(kMarbleEvent, mMarblesWon);
        profile->SetBugHuntBeatPark(true);
      }
      ShutDown();
    } else if (mTimeRemaining <= 0) {
      mResult = RESULT_LOST;
      mResultTime = 0;
      WorldHud::Get().WinLose_SetVisible(kBannerLost, 1);
      ShutDown();
    }
  }
  // Tested again because a win or a loss above has just shut the round down; such an update goes
  // on to the idle branch.
  if (mRunning) {
    if (mSwinging) {
      // The frame that passes 190 ms after an armed one still sweeps the
      // rest of the arc, up to 190 ms (UpdateSwingInfo clamps and disarms);
      // otherwise the net's far edge would catch nothing at a 33 ms step.
      const bool closing = mArmed && mSwingTime >= kArmToMs;
      mArmed = mSwingTime > kArmFromMs && mSwingTime < kArmToMs;
      // A step of 0 ms sweeps no arc and is skipped. At most one bug is caught per update, even
      // when the net passes over several.
      if ((mArmed || closing) && ms > 0) {
        const int caught = UpdateSwingInfo(ms);
        if (caught >= 0) Caught(caught);
      }
      if (mSwingTime > kSwingMs) EndSwing();
    }
    if (mBugManager != nullptr) mBugManager->Update(ms);
    const Controller* c = Controller::Get(0);
    // The delay set by ClosePauseMenu must have run out before the menu can open again, and it
    // runs down only while the world is not paused.
    if (c != nullptr && c->GetEventState(EVENT_PAUSE_ON).mFired != 0 && !WorldPaused() && mPauseReopenDelay <= 0)
      OpenPauseMenu();
    mTimeRemaining -= ms;
    mVoiceCooldown -= ms;
    if (!WorldPaused()) mPauseReopenDelay -= ms;
  } else {
    const float dt = static_cast<float>(ms) / 1000.0f;
    mIconSpin += kIconSpinSpeed * dt;
    mIconBob += kBugHuntBugIconYSpeed * dt;
  }
  // mResultTime also runs during play: once kBannerMs have passed since the start, mResult leaves
  // RESULT_PLAYING with no banner touched. After a win or a loss the same timer takes the banner
  // down.
  if (mResult == RESULT_PLAYING || mResult == RESULT_WON || mResult == RESULT_LOST) {
    if (mResultTime > kBannerMs) {
      if (mResult != RESULT_PLAYING) WorldHud::Get().WinLose_SetVisible(mResult == RESULT_LOST ? kBannerLost : kBannerWon, 0);
      mResult = RESULT_BANNER_OVER;
    }
    mResultTime += ms;
  }
}

void MicroBugHuntManager::Draw(Ren::SceneContext&) {
  if (mRunning) {
    WorldHud& hud = WorldHud::Get();
    hud.Counter_SetValue(GetCaught(), mBugsForWin);
    hud.Timer_SetValue(mTimeRemaining);
  }
  if (mRunning && mCharacter != nullptr) {
    const AnimationState* anim = mCharacter->mAnimation;
    if (mNetModel != nullptr && anim != nullptr && mHandMarker >= 0) {
      hmMatrix4 hand, net, drawn;
      // The net goes from its own space to the hand marker, then through the character's matrix
      // into the world. The order of the factors matters, because the offset is measured in the
      // hand's space.
      hmMult(kMicroBugHuntNetTransform, anim->GetMarkerMatrix(mHandMarker), hand);
      hmMult(hand, mCharacter->mWorldMatrix, net);
      MicroGameRenderingMatrix(net, hmVector3(net(3, 0), net(3, 1), net(3, 2)), drawn);
      mNetModel->Draw(drawn, false);
      if (mNetShadow != nullptr) mNetShadow->SetModelMatrix(drawn);
    }
    if (mBugManager != nullptr) mBugManager->PlaceShadows();
    // Leaves here so that the net is not drawn a second time over the icon; there is one net model
    // and one shadow entity for both uses.
    return;
  }
  if (!mHasData || mNetModel == nullptr) return;
  // Idle: the net floats over the icon, spinning and bobbing, tilted on its side.
  hmMatrix4 spin, tilt, placed, drawn;
  hmMatrix4RotationY(mIconSpin, spin);
  hmMatrix4RotationZ(90.0f, tilt);
  hmMult(tilt, spin, placed);
  // The net rides 0.5 to 0.7 m above the icon. mIconBob is an angle in degrees: at 90 the sine is
  // 1 and the rise 0.5 + 0.1 * 2 = 0.7, at 270 it is 0.5.
  const float rise = 0.5f + 0.1f * (1.0f + std::sin(mIconBob * kTwoPi / 360.0f));
  const hmVector3 at(mIconPosition.x, mIconPosition.y + rise, mIconPosition.z);
  MicroGameRenderingMatrix(placed, at, drawn);
  mNetModel->Draw(drawn, false);
  if (mNetShadow != nullptr) mNetShadow->SetModelMatrix(drawn);
}

void MicroBugHuntManager::OpenPauseMenu() { OpenMicroGamePauseMenu(); }

void MicroBugHuntManager::ClosePauseMenu() {
  CloseMicroGamePauseMenu();
  // Starts the delay during which Update ignores the pause button, so the menu does not reopen
  // straight after closing.
  mPauseReopenDelay = kPauseReopenMs;
}
