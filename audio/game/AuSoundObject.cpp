/*
 * Starts, moves and releases the sounds of objects placed in the world. Play creates an instance
 * with a first azimuth and distance, Update sends new values to whatever is held, and Stop frees
 * it. A null pointer stands for "not playing" throughout, so updates and stops without a sound do
 * nothing.
 */
#include "audio/game/AuSoundObject.h"

#include <new>

#include "audio/engine/krentclasses.h"
#include "audio/game/AuHelpers.h"
#include "audio/game/Audio.h"

namespace {
template <typename W, typename... A>
Tivs::KrentWrapper* NewWrapper(A... arguments) {
  void* block = Tivs::System::Alloc(sizeof(W));
  // A failed allocation leaves the slot null, and a later Play tries again.
  return block != nullptr ? new (block) W(arguments...) : nullptr;
}
void Send(Tivs::KrentWrapper* w, int azimuth, int distance) {
  if (w == nullptr) return;
  w->SetAzimuth(azimuth);
  w->SetDistance(distance);
  w->SendMembers();
}
}  // namespace

void AuSound::FreeWrapper(Tivs::KrentWrapper*& w) {
  if (w == nullptr) return;
  w->~KrentWrapper();
  Tivs::System::Free(w);
  w = nullptr;
}

AuLoopingSoundObject::~AuLoopingSoundObject() { Stop(); }

// The null checks let a running loop carry on when Play is repeated; its position then changes
// through Update alone.
void AuLoopingSoundObject::Play(int azimuth, int distance) {
  if ((mKind == AUDIOSOUNDOBJECT_BUGHUNT_ICON || mKind == AUDIOSOUNDOBJECT_DRIBBLING_BALL) && mHudLoop == nullptr)
    mHudLoop = NewWrapper<Tivs::MGSFX_HUD_CommonLP>(0, azimuth, distance);
  if (mKind == AUDIOSOUNDOBJECT_SWING_SET && mPoiLoop == nullptr)
    mPoiLoop = NewWrapper<Tivs::WSFX_POIs_LP>(0, azimuth, distance);
  if (mKind == AUDIOSOUNDOBJECT_RC_TRACK_CAR && mIdleLoop == nullptr)
    mIdleLoop = NewWrapper<Tivs::WSFX_Boss_Idles_LP>(0, azimuth, distance);
}

void AuLoopingSoundObject::Update(int azimuth, int distance) {
  for (Tivs::KrentWrapper* w : {mHudLoop, mPoiLoop, mIdleLoop}) Send(w, azimuth, distance);
}

void AuLoopingSoundObject::Stop() {
  AuSound::FreeWrapper(mHudLoop);
  AuSound::FreeWrapper(mPoiLoop);
  AuSound::FreeWrapper(mIdleLoop);
}

bool AuLoopingSoundObject::IsPlaying() { return mHudLoop != nullptr || mPoiLoop != nullptr || mIdleLoop != nullptr; }

AuPlaceableSoundObject::~AuPlaceableSoundObject() { Stop(); }

void AuPlaceableSoundObject::Play(int azimuth, int distance) {
  if (mKind != AUDIOSOUNDOBJECT_PLACEABLE) return;
  // Unlike the loops, each event drops the old instance and starts a new sound.
  AuSound::FreeWrapper(mPoi);
  mPoi = NewWrapper<Tivs::WSFX_POIs_OO>(9, azimuth, distance);
}

void AuPlaceableSoundObject::Play() {
  const AuWorldView& world = Audio::Instance()->GetWorldView();
  if (!world.player) return;
  const hmVector3& at = world.playerPosition;
  const float d = hmDistanceXZ(at, mPosition);
  // Distance is a percentage of the radius: 5 units away with a radius of 20 gives 25, and beyond
  // the radius it exceeds 100.
  Play(AuHelpers::GetAzimuth(at, world.playerFacing, mPosition), int(100.0f * d / mRadius));
}

void AuPlaceableSoundObject::Update(int azimuth, int distance) { Send(mPoi, azimuth, distance); }
void AuPlaceableSoundObject::Stop() { AuSound::FreeWrapper(mPoi); }
// True from Play until Stop, as the instance is kept even after the sound has run out.
bool AuPlaceableSoundObject::IsPlaying() { return mPoi != nullptr; }
