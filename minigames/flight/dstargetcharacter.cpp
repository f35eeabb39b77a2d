/*
 * Runs a character target from its delayed spawn to its removal. Update waits out the delay, Spawn
 * creates the kid, and Attach gives it a brain, hit spheres, health and a lifetime. From then on
 * the brain asks for actions through the Add...Event methods, which set mState, and Update runs
 * the step for that state. mCanBeHit gates both events and hits, so a dying or leaving target
 * cannot be pulled into another action. UnInitialize must come before the target is freed, because
 * the spheres, the event handler and the brain point back at it.
 */
#include "minigames/flight/dstargetcharacter.h"

#include <cmath>
#include <cstring>

#include "core/db.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/camera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "foundation/math/trig.h"
#include "foundation/system/printstr.h"
#include "minigames/flight/dartshootoutai.h"
#include "minigames/flight/mgdartshootout.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/characterrenderentity.h"

// These five tables are indexed by Difficulty(), which gives 0 to 3. A health of 3 at difficulty 2
// becomes 3 * 3 = 9.
const int gDartShootoutCharacterHealthMultiplier[5] = {1, 2, 3, 4, 0};
// The product is rounded down: a boss health of 5 at difficulty 1 is 5 * 1.5 = 7.5, so 7.
const float gDartShootoutBossCharacterHealthMultiplier[5] = {1.0f, 1.5f, 2.0f, 2.5f, 0.0f};
const int gDartShootoutMediumDartChance[5] = {0, 25, 50, 75, 0};
// Chances out of 100 that a shot is aimed beside the players. FireInternal sets them aside for a
// single player in a shield-only encounter.
const int gDartShootoutMissPercentage[5] = {50, 50, 40, 35, 0};
const int gDartShootoutBossMissPercentage[5] = {50, 50, 40, 30, 0};
// Muzzle positions in the space of the hand bone, so they turn with the hand once multiplied by
// GunMatrix.
const hmVector3 gDartShootoutTargetRightBarrelPosOffset(0.0f, 0.1f, -0.28f);
const hmVector3 gDartShootoutTargetLeftBarrelPosOffset(0.0f, 0.1f, -0.28f);

namespace {

using AS = AnimationStateGraph;

struct SphereSpec {
  int mBone;
  float mRadius;
  PhysicsUserData::Type mType;
};
// One large sphere and nine small ones. The bone numbers are indexes into the character's
// skeleton, so they hold only for kids that share its bone order.
constexpr SphereSpec kSpheres[DSTargetCharacter::kNumSpheres] = {
    {34, 0.26f, kDSTagCharacterLarge}, {1, 0.18f, kDSTagCharacterSmall},  {5, 0.10f, kDSTagCharacterSmall},
    {10, 0.12f, kDSTagCharacterSmall}, {19, 0.10f, kDSTagCharacterSmall}, {24, 0.12f, kDSTagCharacterSmall},
    {58, 0.10f, kDSTagCharacterSmall}, {60, 0.12f, kDSTagCharacterSmall}, {63, 0.10f, kDSTagCharacterSmall},
    {65, 0.12f, kDSTagCharacterSmall}};
constexpr unsigned kSphereFilter = 20;

// The first three columns of a row. With row vectors, rows 0 to 2 are the axes and row 3 is the
// translation, which is why Transform adds row 3 unscaled.
hmVector3 Row(const hmMatrix4& m, int r) { return hmVector3(m(r, 0), m(r, 1), m(r, 2)); }

// p (w = 1) times the row-vector matrix m.
hmVector3 Transform(const hmVector3& p, const hmMatrix4& m) {
  return Row(m, 0) * p.x + Row(m, 1) * p.y + Row(m, 2) * p.z + Row(m, 3);
}

// Order matters: with row vectors the result applies a first and b second, so a bone's matrix goes
// on the left and the world matrix on the right.
hmMatrix4 Mul4(const hmMatrix4& a, const hmMatrix4& b) {
  hmMatrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a(r, k) * b(k, c);
      out(r, c) = s;
    }
  return out;
}

}  // namespace

// One gun model shared by all character targets. Render draws no gun while its first model is
// null.
DSModelFile DSTargetCharacter::mDartGunAssets;
bool DSTargetCharacter::mLoaded = false;

void DSTargetCharacter::LoadModel() {
  DSLoadModelFile("ds_dartgun_low", "", mDartGunAssets);
  mLoaded = true;
}

void DSTargetCharacter::UnloadModel() {
  DSFreeModelFile(mDartGunAssets);
  mLoaded = false;
}

Enums::DSTargetType DSTargetCharacter::GetType() const {
  // A target without a definition counts as an innocent character, so the type checks below need
  // no null test of their own.
  return mDef != nullptr ? mDef->mTargetType : Enums::DS_TARGET_INNOCENT_CHARACTER;
}
// Rests on the enum's order: any type valued at or above DS_TARGET_BOSS_BARRAGE is treated as a
// boss, including one appended later.
bool DSTargetCharacter::IsBoss() const { return GetType() >= Enums::DS_TARGET_BOSS_BARRAGE; }
bool DSTargetCharacter::IsInnocent() const { return GetType() == Enums::DS_TARGET_INNOCENT_CHARACTER; }

int DSTargetCharacter::Difficulty() const {
  const MGDartShootout* game = MGDartShootout::Get();
  const int d = game != nullptr ? static_cast<int>(game->mDifficulty) : 0;
  // Keeps the index inside the tables above: with no game, a negative value, or 4 and more, the
  // easiest column 0 is used.
  return d >= 0 && d < 4 ? d : 0;
}

// A missing character counts as male, so the hit and grunt sounds always have a voice to choose.
bool DSTargetCharacter::IsMale() const { return mCharacter == nullptr || mCharacter->mState.mGender == 0; }

int DSTargetCharacter::NewLifetime() const {
  if (mDef == nullptr) return 0;
  int life = mDef->mLifetime;
  // The result can be 0 or less when the variance reaches the lifetime. Update counts down only
  // positive values, so such a target does not time out.
  if (mDef->mLifetimeVariance > 0) life += hmRandRange(-mDef->mLifetimeVariance, mDef->mLifetimeVariance);
  return life;
}

void DSTargetCharacter::Initialize(const DSTargetDef* def, const hmVector3& spawnPosition, int delayMs) {
  // The base has to take the definition first, since IsBoss below reads the type from it.
  DSTarget::Initialize(def);
  mSpawned = mCanBeHit = false;
  mSpawnPosition = spawnPosition;
  mSpawnDelay = delayMs;
  mMegashotTime = 0;
  mAlternateGun = mMediumDart = mBossGruntToggle = false;
  mCharacter = nullptr;
  mNumSpheres = 0;
  if (IsBoss())
    if (MGDartShootout* game = MGDartShootout::Get()) game->ShowBossHealth(true);
}

void DSTargetCharacter::UnInitialize() {
  // Covers targets dropped while still waiting for their delay, which have no body or character to
  // give back.
  if (mSpawned) UnSpawn();
  if (IsBoss())
    if (MGDartShootout* game = MGDartShootout::Get()) game->ShowBossHealth(false);
  DSTarget::UnInitialize();
}

void DSTargetCharacter::Spawn() {
  mPos = mSpawnPosition;
  // Rolled before the key is chosen, because a medium dart also selects another character. At
  // difficulty 2 the chance is 50, so rolls 0 to 49 succeed.
  if (!IsBoss()) mMediumDart = hmRandRange(0, 99) < gDartShootoutMediumDartChance[Difficulty()];
  MGDartShootout* game = MGDartShootout::Get();
  unsigned long long key = 0;
  if (IsInnocent()) key = bkIDatabase::GetKey("g_nerdy");
  else if (IsBoss()) key = game != nullptr ? game->GetBossBestiaryKey() : 0;
  else key = bkIDatabase::GetKey(mMediumDart ? "g_dart_minion_alt" : "g_dart_minion_school");
  Character* c = game != nullptr && game->mCharacterManager != nullptr
                     ? game->mCharacterManager->SpawnCharacter(key, &mPos, nullptr, 0, false, -1, -1)
                     : nullptr;
  if (c == nullptr) {
    // The encounter counts it destroyed and goes on.
    PRINT_string("DartShootout: no character could be spawned for a target of type %d\n", GetType());
    // mSpawned is still false here, so this flag is also what stops Update from trying to spawn
    // again on each later frame.
    mPendingDestruction = true;
    return;
  }
  Attach(c);
}

// Takes a character that already exists and makes it a live target. A null character is accepted:
// each step that needs one is skipped, and health, spheres and lifetime are still set up.
void DSTargetCharacter::Attach(Character* character) {
  mCharacter = character;
  mPos = mSpawnPosition;
  if (mCharacter != nullptr) mCharacter->mState.SetPosition(mPos);
  CreateAIEntity();
  mState = STATE_ENTERING;
  mStateTime = 0;
  if (mCharacter != nullptr) {
    if (Camera* camera = MGDartShootout::GetRailCamera()) {
      // The vector runs from the camera's look-at point back to the camera, so the kid turns to
      // face the viewer.
      const hmVector3 toward = camera->GetPos(false) - camera->GetTarget(false);
      mCharacter->mState.mFacingAngle = hmAngle(toward);
    }
  }
  mMegashotFireTimer = 0;
  mMegashotAnimation = false;
  mBulletTimeOn = 0;
  // Must be set before any Add...Event call, as all of those return at once while it is false.
  mCanBeHit = true;
  mNumSpheres = 0;
  InitializePhysics();
  // Stands in for a null definition, giving health 0 and no special cases below.
  const DSTargetDef zero;
  const DSTargetDef& d = mDef != nullptr ? *mDef : zero;
  // Innocents keep the health of the definition at every difficulty; only the others are scaled.
  if (IsInnocent()) mHealth = d.mHealth;
  else if (IsBoss())
    mHealth = static_cast<int>(std::floor(static_cast<float>(d.mHealth) *
                                          gDartShootoutBossCharacterHealthMultiplier[Difficulty()]));
  else mHealth = d.mHealth * gDartShootoutCharacterHealthMultiplier[Difficulty()];
  mLifetime = NewLifetime();
  // Another test on enum order. The result picks the animation set, the entry sounds, the knockout
  // credit and whether guns are drawn.
  mHostile = GetType() >= Enums::DS_TARGET_CHARACTER_STAND && GetType() <= Enums::DS_TARGET_BOSS_MEGASHOT_LEFT;
  // HandleEvent starts the rolls and fades from animation events, so without a handler those cues
  // do not arrive. UnSpawn removes it again.
  if (mCharacter != nullptr && mCharacter->mAnimation != nullptr)
    if (!mCharacter->mAnimation->AddEventHandler(this, nullptr))
      PRINT_string("DartShootout: the target's kid takes no more animation event handlers\n");
  // Set last, because SetCharacterAnimation, SetCollided and Render do nothing until the target is
  // complete.
  mSpawned = true;
}

void DSTargetCharacter::InitializePhysics() {
  MGDartShootout* game = MGDartShootout::Get();
  PhysicsManager* physics = game != nullptr ? game->mPhysicsManager : nullptr;
  if (physics == nullptr) return;
  for (const SphereSpec& s : kSpheres) {
    PhysicsRigidBody* body = physics->GenerateRigidBodySphere(mPos, s.mRadius, true, kSphereFilter);
    // A sphere that could not be made is skipped and the list stays packed, so the bone is stored
    // beside its body instead of being looked up by index.
    if (body == nullptr) continue;
    // The tag carries a pointer to this target, which is how a collision finds it, so the bodies
    // must be destroyed before the target is.
    const PhysicsUserData tag(s.mType, this);
    body->SetUserData(&tag);
    physics->AddPhysicsRigidBodyToWorld(body);
    mSpheres[mNumSpheres++] = Sphere{body, s.mBone};
  }
}

void DSTargetCharacter::UnSpawn() {
  // The bodies go first, while the target their tags point to is still whole.
  for (int i = 0; i < mNumSpheres; ++i) DSDestroyBody(mSpheres[i].mBody);
  mNumSpheres = 0;
  // The flag keeps a target that never started the megashot loop from silencing it for another
  // one.
  if (mLoopSound) DSStopSfx(84);
  mLoopSound = false;
  if (mCharacter != nullptr) {
    if (mCharacter->mAnimation != nullptr) mCharacter->mAnimation->RemoveEventHandler(this);
    // The kid may stay in the world a while after this target is freed: its
    // brain and drives, which point at the target, go with the target.
    if (auto* control = dynamic_cast<AICharacterControl*>(mCharacter->mAIControl)) control->DestroyAIEntity();
    MGDartShootout* game = MGDartShootout::Get();
    if (game != nullptr && game->mCharacterManager != nullptr)
      game->mCharacterManager->DespawnCharacter(mCharacter, !game->IsInGame());
  }
  mCharacter = nullptr;
  mSpawned = false;
}

// Called on the first spawn and again when a hiding boss returns. The brain gets its target before
// it is handed over, so it can send events from its first update.
void DSTargetCharacter::CreateAIEntity() {
  if (mCharacter == nullptr) return;
  AIEntity* entity = nullptr;
  if (IsInnocent()) {
    auto* e = NewAIEntity<DartShootoutInnocentAIEntity>(mCharacter);
    if (e != nullptr) e->SetTarget(this);
    entity = e;
  } else {
    auto* e = NewAIEntity<DartShootoutHostileAIEntity>(mCharacter);
    if (e != nullptr) {
      e->SetTarget(this);
      e->SetTargetType(GetType());
      // Types from DS_TARGET_BOSS_MEGASHOT_RIGHT upward begin with one megashot to spend, all
      // others with none.
      e->mMegashotsLeft = GetType() >= Enums::DS_TARGET_BOSS_MEGASHOT_RIGHT ? 1 : 0;
    }
    entity = e;
  }
  if (entity == nullptr) {
    // The kid stays as it is until its lifetime makes it leave.
    PRINT_string("DartShootout: no AI entity for a target of type %d\n", GetType());
    return;
  }
  // From here the control owns the brain, and UnSpawn destroys it through the same control.
  if (auto* control = dynamic_cast<AICharacterControl*>(mCharacter->mAIControl)) {
    control->SetAIEntity(entity);
  } else {
    // A kid under no AI control has nobody to own its brain.
    ZizizurEvor::Get()->DestroyAIEntity(entity);
  }
}

// ---- Animation ---------------------------------------------------------------

AnimationStateGraph::AnimStates DSTargetCharacter::CurrentAnimation() const {
  return mCharacter != nullptr && mCharacter->mAnimation != nullptr ? mCharacter->mAnimation->GetCurrentState()
                                                                     : AS::ANIM_IDLE;
}

// A kid without an animation state has played every animation out.
bool DSTargetCharacter::IsAnimationComplete() const {
  return mCharacter == nullptr || mCharacter->mAnimation == nullptr || mCharacter->mAnimation->IsAnimationComplete();
}

// Not a plain lookup: for kinds 1 and 2 of a target that is not hostile it also starts the enter
// or leave path. Call it only when the animation is really about to change.
AnimationStateGraph::AnimStates DSTargetCharacter::EnterOrLeaveAnimation(bool enter) {
  const int kind = mDef != nullptr ? mDef->mCharacterEnterExitType : 0;
  if (kind < 0 || kind > 2) return CurrentAnimation();
  if (mHostile) {
    static const AS::AnimStates enters[3] = {AS::ANIM_DS_ENTER1, AS::ANIM_DS_ENTER2, AS::ANIM_DS_ENTER3};
    static const AS::AnimStates leaves[3] = {AS::ANIM_DS_LEAVE1, AS::ANIM_DS_LEAVE2, AS::ANIM_DS_LEAVE3};
    return enter ? enters[kind] : leaves[kind];
  }
  static const AS::AnimStates enters[3] = {AS::ANIM_DS_ENTER1, AS::ANIM_DS_ENTER4, AS::ANIM_DS_ENTER5};
  static const AS::AnimStates leaves[3] = {AS::ANIM_DS_LEAVE1, AS::ANIM_DS_LEAVE4, AS::ANIM_DS_LEAVE5};
  // Here the path starts together with the animation. Other kinds start theirs when the animation
  // sends DS_START_ROLL.
  if (kind != 0) SetTranslationState(enter ? Enter : Leave);
  return enter ? enters[kind] : leaves[kind];
}

AnimationStateGraph::AnimStates DSTargetCharacter::AnimationForState() const {
  switch (mState) {
    case STATE_IDLE: return mHostile ? AS::ANIM_DS_DRAWIDLE : AS::ANIM_IDLE;
    case STATE_DRAWING:
      // mDrawLeft is rolled in AddDrawEvent, so it must be set before the animation is asked for.
      return IsBoss() ? AS::ANIM_DS_BOSSDRAW : (mDrawLeft ? AS::ANIM_DS_DRAWLEFT : AS::ANIM_DS_DRAWRIGHT);
    case STATE_SHOOTING: return AS::ANIM_DS_DRAWCENTER;
    case STATE_RUN_SHOOT_LEFT: return AS::ANIM_DS_RUNSHOOTLEFT;
    case STATE_RUN_SHOOT_RIGHT: return AS::ANIM_DS_RUNSHOOTRIGHT;
    case STATE_STOPPED:
      return GetType() == Enums::DS_TARGET_CHARACTER_RUN_STOP_LEFT ? AS::ANIM_DS_SHOOTLEFT : AS::ANIM_DS_SHOOTRIGHT;
    case STATE_MEGASHOT_LEFT: return AS::ANIM_DS_BOSSMEGALEFT;
    case STATE_MEGASHOT_RIGHT: return AS::ANIM_DS_BOSSMEGARIGHT;
    case STATE_HIT: return IsBoss() ? AS::ANIM_DS_BOSSDEATH : AS::ANIM_DS_HIT;
    default: return AS::ANIM_IDLE;
  }
}

void DSTargetCharacter::SetCharacterAnimation(bool force) {
  if (!mSpawned) return;
  AS::AnimStates next;
  // Entering and leaving depend on the definition and may start a path, so they are kept out of
  // the const AnimationForState.
  if (mState == STATE_ENTERING || mState == STATE_LEAVING) next = EnterOrLeaveAnimation(mState == STATE_ENTERING);
  else next = AnimationForState();
  if (mCharacter != nullptr && mCharacter->mAnimation != nullptr)
    mCharacter->mAnimation->SetNextAnimState(next, 1.0f, force, -1);
}

void DSTargetCharacter::HandleEvent(const CString& event, void*) {
  if (std::strcmp(event.c_str(), "DS_START_ROLL") == 0) {
    // One event serves three paths, and the state decides which. A roll outside entering or
    // leaving moves along the active path.
    SetTranslationState(mState == STATE_ENTERING ? Enter : (mState == STATE_LEAVING ? Leave : Active));
  } else if (std::strcmp(event.c_str(), "DS_START_FADE") == 0) {
    // Fades the kid out over kFadeMs. UpdateHit watches the alpha and ends the target once it
    // reaches 0, even if the animation is still running.
    if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr)
      mCharacter->mRenderEntity->SetAlphaFade(0.0f, kFadeMs);
  }
}

void DSTargetCharacter::PlayRandomGruntSFX(int chance) {
  // The chance is in percent: with 50, rolls 0 to 49 play the grunt, 0 never does and 100 always
  // does.
  if (hmRandRange(0, 99) < chance) DSPlaySfx(IsMale() ? 7 : 8, DSAzimuth(mPos));
}

// ---- Events the AI sends -----------------------------------------------------

void DSTargetCharacter::AddEnterEvent() {
  // The same guard opens each event: once the target is shot or timed out, a late request from the
  // brain must not replace its hit or leave state.
  if (!mCanBeHit) return;
  mState = STATE_ENTERING;
  mStateTime = 0;
  SetCharacterAnimation(false);
  if (mHostile) {
    const int kind = mDef != nullptr ? mDef->mCharacterEnterExitType : 0;
    // Kind 0 plays 63, except for a boss, which enters without it; kinds 1 and 2 play 76. The
    // value -1 means no sound.
    const int sfx = kind == 0 ? (IsBoss() ? -1 : 63) : (kind == 1 || kind == 2 ? 76 : -1);
    if (sfx >= 0) DSPlaySfx(sfx, DSAzimuth(mPos));
    PlayRandomGruntSFX(50);
  }
  if (IsBoss())
    if (MGDartShootout* game = MGDartShootout::Get()) game->ShowBossMsg(true);
}

void DSTargetCharacter::AddIdleEvent() {
  if (!mCanBeHit) return;
  mState = STATE_IDLE;
  mStateTime = 0;
  SetTranslationState(Active);
  SetCharacterAnimation(false);
}

void DSTargetCharacter::AddDrawEvent() {
  if (!mCanBeHit) return;
  ClearDrawState();
  mState = STATE_DRAWING;
  mStateTime = 0;
  mDrawLeft = (Vorn::Math::Random() & 1u) != 0;
  SetCharacterAnimation(false);
  if (IsBoss()) DSPlaySfx(79, DSAzimuth(mPos));
}

void DSTargetCharacter::AddShootEvent() {
  if (!mCanBeHit) return;
  ClearShootState();
  mState = STATE_SHOOTING;
  mStateTime = 0;
  // No animation is requested here, so the shot leaves from the pose the draw has reached.
  FireInternal(false);
}

void DSTargetCharacter::StartRunShoot(CharacterState state) {
  if (!mCanBeHit) return;
  SetTranslationState(Active);
  mState = state;
  mStateTime = 0;
  SetCharacterAnimation(false);
}

void DSTargetCharacter::AddRunShootLeftEvent() { StartRunShoot(STATE_RUN_SHOOT_LEFT); }

void DSTargetCharacter::AddRunShootRightEvent() { StartRunShoot(STATE_RUN_SHOOT_RIGHT); }

void DSTargetCharacter::AddRunStopEvent() {
  if (!mCanBeHit) return;
  mState = STATE_STOPPED;
  mStateTime = 0;
  // Stops the movement along the path while the target stays where it is and keeps shooting.
  SetTranslationState(Hold);
  SetCharacterAnimation(false);
}

void DSTargetCharacter::StartMegashot(CharacterState state) {
  if (!mCanBeHit) return;
  ClearMegashotState();
  mState = state;
  mStateTime = 0;
  // At zero the timer lets the first dart go on the first frame inside the firing window instead
  // of one interval later.
  mMegashotFireTimer = 0;
  mMegashotAnimation = true;
  SetCharacterAnimation(false);
  DSStartSfx(84);
  mLoopSound = true;
}

void DSTargetCharacter::AddMegashotLeftEvent() { StartMegashot(STATE_MEGASHOT_LEFT); }

void DSTargetCharacter::AddMegashotRightEvent() { StartMegashot(STATE_MEGASHOT_RIGHT); }

void DSTargetCharacter::AddLeaveEvent() {
  // Needs mCanBeHit to be still true, so callers that end the target's life must call this first
  // and clear the flag afterwards.
  if (!mCanBeHit) return;
  mState = STATE_LEAVING;
  mStateTime = 0;
  SetCharacterAnimation(false);
  if (IsBoss())
    if (MGDartShootout* game = MGDartShootout::Get()) game->ShowBossMsg(false);
}

void DSTargetCharacter::ClearDrawState() {
  if (mState == STATE_DRAWING) mState = STATE_IDLE;
}
void DSTargetCharacter::ClearShootState() {
  if (mState == STATE_SHOOTING) mState = STATE_IDLE;
}
void DSTargetCharacter::ClearMegashotState() {
  if (mState == STATE_MEGASHOT_LEFT || mState == STATE_MEGASHOT_RIGHT) mState = STATE_IDLE;
}

// The animation may already have moved on by itself to a shoot or boss idle state, and that counts
// as a finished draw too.
bool DSTargetCharacter::IsDrawAnimationComplete() const {
  const AS::AnimStates a = CurrentAnimation();
  return IsAnimationComplete() || a == AS::ANIM_DS_SHOOTLEFT || a == AS::ANIM_DS_SHOOTRIGHT ||
         a == AS::ANIM_DS_BOSSIDLE;
}

// ---- Update ------------------------------------------------------------------

void DSTargetCharacter::SetDrawMode(int mode) {
  mDrawMode = mode;
  if (mCharacter != nullptr && mCharacter->mRenderEntity != nullptr) mCharacter->mRenderEntity->mDrawMode = mode;
}

void DSTargetCharacter::Update(int ms) {
  if (!mSpawned) {
    // Spawning happens in the same call that uses up the delay. With a delay of 50 and frames of
    // 16 ms it runs 34, 18, 2, -14, so the fourth call spawns.
    if (mSpawnDelay > 0) mSpawnDelay -= ms;
    if (mSpawnDelay > 0 || mPendingDestruction) return;
    Spawn();
    if (!mSpawned) return;
  }
  // Takes in any movement the character made by itself since the last frame, so the path step
  // below builds on it instead of undoing it.
  if (mCharacter != nullptr) mPos = mCharacter->GetPosition();
  // While hidden the same field is the time left hidden, counted by UpdateWait
  // alone: counting it here too would halve the hide and send a leave.
  if (mLifetime > 0 && mState != STATE_HIDDEN) {
    mLifetime -= ms;
    if (mLifetime <= 0) {
      // Leave first, then clear the flag: in the other order AddLeaveEvent would return at once
      // and the target would stay.
      AddLeaveEvent();
      mCanBeHit = false;
    }
  }
  // The highlight needs both time left and a valid player index; otherwise the draw mode falls
  // back to 0 on every frame.
  if (mHitTime > 0 && mLastHitter >= 0 && mLastHitter < kDSMaxPlayers) {
    SetDrawMode(2);
    mHitTime -= ms;
    if (mHitTime <= 0) mLastHitter = -1;
  } else {
    SetDrawMode(0);
  }
  // The result is not needed, because UpdateEnter and UpdateLeave read mTransState to learn
  // whether the path has ended.
  SetTranslatedPosAndReturnComplete(ms);
  if (mCharacter != nullptr) mCharacter->mState.SetPosition(mPos);
  // Comes after the move, so that the hit spheres match the position of this frame and not of the
  // last one.
  UpdateSpheres();
  mStateTime += ms;
  switch (mState) {
    case STATE_ENTERING: UpdateEnter(); break;
    case STATE_HIDDEN: UpdateWait(ms); break;
    case STATE_MEGASHOT_LEFT:
    case STATE_MEGASHOT_RIGHT: UpdateMegashot(ms); break;
    case STATE_HIT: UpdateHit(); break;
    case STATE_LEAVING: UpdateLeave(); break;
    case STATE_GONE:
      if (mStateTime > kGoneMs) mPendingDestruction = true;
      break;
    default: break;
  }
}

void DSTargetCharacter::UpdateSpheres() {
  // Without a valid pose the bone positions mean nothing, so the spheres stay where they were.
  if (mCharacter == nullptr || mCharacter->mAnimation == nullptr || !mCharacter->mAnimation->IsPoseValid()) return;
  hmMatrix4 heading, place;
  hmMatrix4RotationY(mCharacter->mState.mFacingAngle.GetValue(), heading);
  hmMatrix4FromTranslation(mPos, place);
  // Turn first, then move. Swapped, the kid's position would be swung around the world's origin by
  // its facing angle.
  const hmMatrix4 world = Mul4(heading, place);
  int bones[kNumSpheres];
  hmMatrix4 globals[kNumSpheres];
  const int n = mNumSpheres < kNumSpheres ? mNumSpheres : kNumSpheres;
  for (int i = 0; i < n; ++i) bones[i] = mSpheres[i].mBone;
  mCharacter->mAnimation->GetCurrentBonePositions(bones, n, globals);
  // The origin pushed through bone and world matrix is the bone's place in the world. Only the
  // position is set, since a sphere looks the same however it is turned.
  for (int i = 0; i < n; ++i)
    if (mSpheres[i].mBody != nullptr)
      mSpheres[i].mBody->SetPos(Transform(hmVector3(0.0f, 0.0f, 0.0f), Mul4(globals[i], world)));
}

void DSTargetCharacter::UpdateEnter() {
  const AS::AnimStates a = CurrentAnimation();
  // Enter animations 4 and 5 may still be playing when the walk ends, so for them the end of the
  // path is enough.
  if (IsAnimationComplete() || ((a == AS::ANIM_DS_ENTER4 || a == AS::ANIM_DS_ENTER5) && mTransState == Complete)) {
    mState = STATE_IDLE;
    mStateTime = 0;
  }
}

void DSTargetCharacter::Gone() {
  mState = STATE_GONE;
  mStateTime = 0;
  // A boss can be shot in the middle of a megashot, and the slowed time must not outlast it.
  StopBulletTime();
}

void DSTargetCharacter::UpdateHit() {
  const bool faded = mCharacter != nullptr && mCharacter->mRenderEntity != nullptr &&
                     mCharacter->mRenderEntity->GetAlpha() <= 0.0f;
  // Whichever comes first ends the hit: the animation or the fade started by its event.
  if (IsAnimationComplete() || faded) Gone();
}

void DSTargetCharacter::UpdateLeave() {
  const AS::AnimStates a = CurrentAnimation();
  if (!(IsAnimationComplete() || ((a == AS::ANIM_DS_LEAVE4 || a == AS::ANIM_DS_LEAVE5) && mTransState == Complete)))
    return;
  // Only a hiding boss with health left comes back. All others go on to Gone, which after kGoneMs
  // asks for removal.
  if (GetType() == Enums::DS_TARGET_BOSS_HIDE && mHealth > 0) {
    mState = STATE_HIDDEN;
    mStateTime = 0;
    // From here mLifetime holds the time left in hiding, until UpdateWait gives it a fresh
    // lifetime.
    mLifetime = hmRandRange(kHideMinMs, kHideMaxMs);
  } else {
    Gone();
  }
}

void DSTargetCharacter::UpdateWait(int ms) {
  mLifetime -= ms;
  if (mLifetime > 0) return;
  // The returning boss gets a new brain, but keeps its spheres and the health it had when it hid.
  CreateAIEntity();
  mState = STATE_ENTERING;
  mStateTime = 0;
  SetCharacterAnimation(false);
  mCanBeHit = true;
  mLifetime = NewLifetime();
}

void DSTargetCharacter::StartBulletTime() {
  SetTranslationState(Active);
  if (MGDartShootout* game = MGDartShootout::Get()) game->EnableBulletTime(mPos + hmVector3(0.0f, 0.5f, 0.0f));
  mBulletTimeOn = 1;
}

void DSTargetCharacter::StopBulletTime() {
  // Makes the call harmless when this target has no bullet time running, so it cannot end one that
  // belongs to another target.
  if (mBulletTimeOn == 0) return;
  if (MGDartShootout* game = MGDartShootout::Get()) game->DisableBulletTime();
  mBulletTimeOn = 0;
}

void DSTargetCharacter::UpdateMegashot(int ms) {
  const int before = mMegashotTime;
  mMegashotTime += ms;
  const int t = mMegashotTime;
  if (t > kBulletTimeFromMs && t <= kBulletTimeToMs) {
    // Comparing the time before and after this frame finds the one frame that crosses the limit,
    // whatever its length: with a limit of 100, a step from 90 to 110 starts it once.
    if (before <= kBulletTimeFromMs) StartBulletTime();
    if (mBulletTimeOn != 0)
      if (MGDartShootout* game = MGDartShootout::Get()) game->SetBulletTimeFocus(mPos + hmVector3(0.0f, 0.5f, 0.0f));
  }
  if (t > kMegashotFirstDartMs && t <= kMegashotLastDartMs) {
    // At most one dart leaves per call, and the full interval is set again after it, so a long
    // frame does not release a burst.
    mMegashotFireTimer -= ms;
    if (mMegashotFireTimer <= 0) {
      FireInternal(true);
      mMegashotFireTimer = kMegashotDartMs;
    }
  }
  // The same crossing test for the end, so this runs once even though the megashot state goes on
  // until its animation is over.
  if (before <= kBulletTimeToMs && t > kBulletTimeToMs) {
    StopBulletTime();
    mMegashotAnimation = false;
  }
  // AddLeaveEvent changes the state, so this branch is not entered again on the next frame.
  if (IsAnimationComplete() && mState != STATE_LEAVING) {
    if (mLoopSound) DSStopSfx(84);
    mLoopSound = false;
    AddLeaveEvent();
  }
}

// ---- Firing and hits ---------------------------------------------------------

hmMatrix4 DSTargetCharacter::GunMatrix(int bone) const {
  hmMatrix4 b;
  hmSetIdentity(b);
  // With no character the gun sits at mPos without rotation. With no animation the bone stays the
  // identity and the character's own world matrix is used.
  if (mCharacter == nullptr) {
    hmMatrix4 place;
    hmMatrix4FromTranslation(mPos, place);
    return place;
  }
  if (mCharacter->mAnimation != nullptr) mCharacter->mAnimation->GetCurrentBonePos(bone, b);
  return Mul4(b, mCharacter->mWorldMatrix);
}

void DSTargetCharacter::FireInternal(bool megashot) {
  MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  hmVector3 aim = game->GetPlayerPosWithOffset();
  bool hitsTeam = true;
  const int d = Difficulty();
  // Bosses have their own table; it differs only at difficulty 3, where they miss 30 times in 100
  // instead of 35.
  int missChance = IsBoss() ? gDartShootoutBossMissPercentage[d] : gDartShootoutMissPercentage[d];
  if (game->IsEncounterShieldOnly() && game->mPlayerCount == 1) missChance = 0;
  if (static_cast<int>(Vorn::Math::Random() % 100u) < missChance) {
    // An angle from 0 to 6.281 in steps of 0.001, just short of a full circle in radians.
    const float a = static_cast<float>(Vorn::Math::Random() % 6282u) / 1000.0f;
    // Moves the aim onto a circle of radius kMissRadius around the players: an angle of 0 puts it
    // straight above, and a quarter turn puts it along game->mX.
    aim += (game->mX * std::sin(a) + hmVector3(0.0f, 1.0f, 0.0f) * std::cos(a)) * kMissRadius;
    hitsTeam = false;
  }
  bool left = false;
  if (IsBoss()) {
    // Set means the left hand; it flips on every shot, so the first shot
    // after ResetAlternatingGuns comes from the right.
    mAlternateGun = !mAlternateGun;
    left = mAlternateGun;
  }
  const hmMatrix4 gun = GunMatrix(left ? kLeftHandBone : kRightHandBone);
  // The aim line starts at the barrel and not at mPos, so the dart leaves the visible gun and
  // still meets the aim point.
  const hmVector3 muzzle =
      Transform(left ? gDartShootoutTargetLeftBarrelPosOffset : gDartShootoutTargetRightBarrelPosOffset, gun);
  hmVector3 dir = aim - muzzle;
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // Scales to length 1 so that each dart flies at kDartSpeed; the test avoids a division by zero
  // when muzzle and aim coincide.
  if (len > 0.0f) dir = dir * (1.0f / len);
  const DSDartType type = IsBoss() ? DS_DART_LARGE : (mMediumDart ? DS_DART_HOSTILE : DS_DART_NORMAL);
  game->AddDart(muzzle, dir * kDartSpeed, kDSEnemyPlayer, megashot, type, GUID_BAD, hitsTeam);
  // The sound follows the bullet time and not the megashot flag, so megashot darts outside the
  // slowed stretch use the ordinary one.
  DSPlaySfx(mBulletTimeOn != 0 ? 82 : 75, DSAzimuth(mPos));
}

// Returns true when the hit landed on a live target, and false when the target is not spawned or
// no longer takes hits.
bool DSTargetCharacter::SetCollided(int player, bool megashot, PhysicsUserData::Type) {
  if (!mSpawned || !mCanBeHit) return false;
  MGDartShootout* game = MGDartShootout::Get();
  const bool upgrade = game != nullptr && game->mDamageUpgrade;
  const hmVector3 above = mPos + hmVector3(0.0f, 0.5f, 0.0f);
  if (mHealth > 0) {
    const int damage = upgrade ? kDamageWithDamageUpgrade : 1;
    mHealth -= damage;
    mHitTime = kHitHighlightMs;
    mLastHitter = player;
    const bool male = IsMale();
    if (IsBoss()) {
      // The pool belongs to the game and not to this target, so damage carries over from one boss
      // target to the next.
      if (game != nullptr) game->mBossHealthPool -= damage;
      // The toggle keeps the boss from grunting on two hits in a row: after a grunt the next hit
      // is silent, and later ones have 33 chances in 100.
      if (mBossGruntToggle) {
        mBossGruntToggle = false;
      } else if (hmRandRange(0, 99) < 33) {
        DSPlaySfx(male ? 11 : 12, DSAzimuth(mPos));
        mBossGruntToggle = true;
      }
    } else {
      DSPlaySfx(male ? 11 : 12, DSAzimuth(mPos));
    }
    int points = mDef != nullptr ? mDef->mPoints : 0;
    // Read from the same upgrade flag as the damage, so a stronger dart both hurts and scores
    // more.
    if (upgrade && game != nullptr) points *= game->GetDartUpgradeScoreMultiplier();
    if (game != nullptr) {
      game->AddScore(player, points);
      MGDartShootout::ScorePartFx fx = MGDartShootout::SCORE_FX_SHIELD;
      if (IsInnocent()) fx = MGDartShootout::SCORE_FX_INNOCENT;
      else if (IsBoss()) fx = upgrade ? MGDartShootout::SCORE_FX_LARGEDART_BOSS : MGDartShootout::SCORE_FX_BOSS;
      else if (upgrade) fx = MGDartShootout::SCORE_FX_LARGEDART;
      game->ShowScorePartFx(fx, above);
    }
    // An empty pool ends the boss even when this target has health left.
    const bool poolEmpty = IsBoss() && game != nullptr && game->mBossHealthPool <= 0;
    if (mHealth <= 0 || poolEmpty) {
      if (IsBoss()) {
        if (poolEmpty) {
          mState = STATE_HIT;
          mStateTime = 0;
          SetCharacterAnimation(true);
          if (game != nullptr) game->AddKnockout(player);
          DSStartSfx(male ? 85 : 86);
        } else {
          // The target is spent but the pool is not, so the boss withdraws. With health 2, pool 10
          // and damage 3, health falls to -1 and the pool to 7, which lands here.
          AddLeaveEvent();
        }
      } else {
        mState = STATE_HIT;
        mStateTime = 0;
        // Forced, so that the hit cuts into whatever animation is playing instead of waiting for
        // it.
        SetCharacterAnimation(true);
        if (mHostile) {
          if (game != nullptr) game->AddKnockout(player);
          DSPlaySfx(megashot ? 78 : 77, DSAzimuth(mPos));
        }
      }
      // Follows AddLeaveEvent, which needs the flag, and then shuts out further hits and events.
      mCanBeHit = false;
    }
  }
  // Outside the health test, so shooting an innocent is always answered with the negative effect
  // and sound.
  if (IsInnocent()) {
    DSDestroyFx(DSCreateFx("bk_ds_negative", above), 2000);
    DSPlayHudSfx(31);
  }
  return true;
}

void DSTargetCharacter::Render() {
  if (!mSpawned || !mHostile || mCharacter == nullptr) return;
  Ren::CachedModel* model = mDartGunAssets.mModels[0];
  if (model == nullptr) return;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  const float alpha = mCharacter->mRenderEntity != nullptr ? mCharacter->mRenderEntity->GetAlpha() : 1.0f;
  // The guns are drawn apart from the kid, so they borrow its alpha and fade with it.
  if (engine != nullptr) engine->SetGlobalAlphaScale(alpha);
  const int hands = IsBoss() ? 2 : 1;
  for (int h = 0; h < hands; ++h) {
    hmMatrix4 gun = GunMatrix(h == 0 ? kRightHandBone : kLeftHandBone), place;
    // Only the translation row is replaced with the one used for rendering; the gun keeps the
    // rotation of the hand.
    DSRenderingModelMatrix(hmVector3(gun(3, 0), gun(3, 1), gun(3, 2)), place);
    gun(3, 0) = place(3, 0);
    gun(3, 1) = place(3, 1);
    gun(3, 2) = place(3, 2);
    model->Draw(gun, false);
  }
  // The scale is global to the engine, so it has to go back to 1 or later models would be drawn
  // faded too.
  if (engine != nullptr) engine->SetGlobalAlphaScale(1.0f);
}
