/*
 * Steers each bug in the horizontal plane by adding a random or homeward push to its heading, and
 * moves it vertically by short upward kicks against a steady fall. A bug owns one particle effect
 * and one shadow entity, which Initialize creates and UnInitialize releases. The manager keeps its
 * live bugs packed at the front of a fixed array, so removal moves the last bug and its resources
 * into the gap. The shadow model is shared: load it before adding bugs and unload it after they
 * are gone.
 */
#include "minigames/court/microbug.h"

#include <cmath>

#include "effects/partfxmanager.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/trig.h"

const char* const kMicroBugHuntBugEffectsNames[3] = {"bk_bughunt_butterfly", "bk_bughunt_butterfly",
                                                     "bk_bughunt_butterfly"};
const char* const kMicroBugHuntShadowModelFilename = "basketball.o";

// Shared by all bugs and 0 until SetBugData is called. With both at 0 a bug gets no kicks in
// mid-air and is never pulled home.
int MicroBug::mMaxFlightTime = 0;
float MicroBug::mWanderRadius = 0.0f;
Ren::CachedModel* MicroBugManager::mShadowModel = nullptr;
bool MicroBugManager::mLoaded = false;

namespace {

// Components uniform in -50000 to 49999, normalised.
hmVector3 RandomHorizontal() {
  hmVector3 v(static_cast<float>(hmRandRange(-50000, 49999)), 0.0f, static_cast<float>(hmRandRange(-50000, 49999)));
  const float length = hmMagnitudeXZ(v);
  // Both components can come out as 0; the zero vector is then returned as it is instead of being
  // divided by its length.
  if (length > 0.0f) hmScale(v, 1.0f / length, v);
  return v;
}

// An upward speed from 0.15 to 1.5 m/s.
float RandomKick() { return static_cast<float>(hmRandRange(15, 150)) / 100.0f; }

}  // namespace

void MicroBug::SetBugData(int maxFlightTime, float wanderRadius) {
  mMaxFlightTime = maxFlightTime;
  mWanderRadius = wanderRadius;
}

MicroBug::~MicroBug() { UnInitialize(); }

// Releases whatever the slot still holds before filling it. The bug starts exactly at its lowest
// height, so the first Update finds it on the floor and gives it its first kick.
void MicroBug::Initialize(int index, int type, const hmVector3& home) {
  UnInitialize();
  mIndex = index;
  mType = type;
  mHome = home;
  mPosition = hmVector3(home.x, home.y + kHomeRise, home.z);
  mHeading = RandomHorizontal();
  mVerticalSpeed = 0.0f;
  mFlightTime = 0;
  if (gPartFxManager != nullptr) {
    mEffect = gPartFxManager->CreatePartFx(kMicroBugHuntBugEffectsNames[type % 3], mPosition);
    if (PartFx* fx = gPartFxManager->GetPartFx(mEffect)) fx->EnableEmitters(true);
  }
  const Ren::CachedModel* shadow = MicroBugManager::mShadowModel;
  mShadow = new ("MicroBugShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      MicroBugShadowRenderEntity(shadow != nullptr ? shadow->mModel : nullptr);
  AddMicroGameShadow(mShadow);
  mActive = true;
}

void MicroBug::UnInitialize() {
  if (mEffect != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mEffect, 0);
  mEffect = GUID_BAD;
  // The shadow is taken out of the shadow scene before it is deleted, so the scene is not left
  // with a dead pointer.
  RemoveMicroGameShadow(mShadow);
  delete mShadow;
  mShadow = nullptr;
  mActive = false;
}

void MicroBug::Update(int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  const float r = mWanderRadius;
  const float d = hmDistanceXZ(mPosition, mHome);
  // The pull starts at three quarters of the radius and grows with the distance. With a radius of
  // 4 m it begins beyond 3 m, is at half strength at 3.5 m and at full strength at 4 m. The radius
  // test also keeps d above 0 for the division.
  if (d > 0.75f * r && r > 0.0f) {
    hmVector3 home(mHome.x - mPosition.x, 0.0f, mHome.z - mPosition.z);
    hmScale(home, 1.0f / d, home);
    const float pull = kTurnRate * dt * (d - 0.75f * r) / (r - 0.75f * r);
    mHeading.x += home.x * pull;
    mHeading.z += home.z * pull;
  } else {
    const hmVector3 wander = RandomHorizontal();
    mHeading.x += wander.x * kTurnRate * dt;
    mHeading.z += wander.z * kTurnRate * dt;
  }
  mHeading.y = 0.0f;
  hmNormalizeXZ(mHeading, mHeading);
  mPosition.x += mHeading.x * kSpeed * dt;
  mPosition.z += mHeading.z * kSpeed * dt;
  mPosition.y += mVerticalSpeed * dt;
  mFlightTime += ms;
  const float floor = mHome.y + kHomeRise;
  // Touching the floor clears the flight time and kicks the bug up again. In the air a kick is
  // possible only below the maximum flight time, so a bug that has been up too long must come down
  // first.
  if (mPosition.y <= floor) {
    mFlightTime = 0;
    mPosition.y = floor;
    mVerticalSpeed = RandomKick();
  } else if (hmRandRange(1, kKickChance) == 1 && mFlightTime < mMaxFlightTime) {
    mVerticalSpeed = RandomKick();
  }
  // A kick of 1 m/s is used up after about a quarter of a second at this fall rate.
  if (mVerticalSpeed < kMinFall) mVerticalSpeed = kMinFall;
  else mVerticalSpeed -= kFallRate * dt;
  if (gPartFxManager != nullptr)
    if (PartFx* fx = gPartFxManager->GetPartFx(mEffect)) {
      fx->SetPos(mPosition);
      fx->EnableEmitters(true);
    }
}

void MicroBug::PlaceShadow() {
  if (mShadow == nullptr) return;
  hmMatrix4 m;
  // Uses the height of the home, not of the bug, so the shadow stays on the ground while the bug
  // bobs.
  MicroGameRenderingMatrix(hmVector3(mPosition.x, mHome.y, mPosition.z), m);
  mShadow->SetModelMatrix(m);
}

void MicroBugManager::LoadShadowModel() {
  if (mLoaded) return;
  int slot = -1;
  mShadowModel = LoadMicroGameModel(kMicroBugHuntShadowModelFilename, nullptr, &slot, nullptr);
  // Set even if the model could not be loaded, so there is no new attempt until UnloadShadowModel.
  mLoaded = true;
}

void MicroBugManager::UnloadShadowModel() {
  delete mShadowModel;
  mShadowModel = nullptr;
  mLoaded = false;
}

bool MicroBugManager::AddBug(const hmVector3& home, int type) {
  if (mCount >= kMaxBugs) return false;
  mBugs[mCount].Initialize(mCount, type, home);
  ++mCount;
  return true;
}

// Changes the order of the bugs: an index kept from before the call may now mean another bug or
// none.
void MicroBugManager::RemoveBug(int index) {
  if (index < 0 || index >= mCount) return;
  MicroBug& gone = mBugs[index];
  gone.UnInitialize();
  MicroBug& last = mBugs[mCount - 1];
  if (index != mCount - 1) {
    gone.mIndex = index;
    gone.mActive = last.mActive;
    gone.mType = last.mType;
    gone.mHome = last.mHome;
    gone.mPosition = last.mPosition;
    gone.mHeading = last.mHeading;
    gone.mEffect = last.mEffect;
    gone.mVerticalSpeed = last.mVerticalSpeed;
    gone.mShadow = last.mShadow;
    gone.mFlightTime = last.mFlightTime;
    // The effect and the shadow now belong to the filled slot. Clearing them here stops the old
    // slot's next UnInitialize from destroying them.
    last.mEffect = GUID_BAD;
    last.mShadow = nullptr;
    last.mActive = false;
  }
  --mCount;
}

void MicroBugManager::RemoveAll() {
  for (int i = 0; i < mCount; ++i) mBugs[i].UnInitialize();
  mCount = 0;
}

void MicroBugManager::Update(int ms) {
  for (int i = 0; i < mCount; ++i) mBugs[i].Update(ms);
}

void MicroBugManager::PlaceShadows() {
  for (int i = 0; i < mCount; ++i) mBugs[i].PlaceShadow();
}
