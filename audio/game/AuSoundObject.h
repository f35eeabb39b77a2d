// Sound sources with a place in the world: spot ambiences at fixed positions
// (looping) and placeables (one-offs on their animation events). Each keeps the
// instances it started and takes a new azimuth and distance every frame from the
// environment manager, which owns and positions them.
#pragma once

#include "audio/game/AuTypes.h"
#include "foundation/math/mat4math.h"

namespace Tivs {
class KrentWrapper;
}

class AuSoundObject {
 public:
  AuSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position, float radius)
      : mKind(kind), mPosition(position), mRadius(radius) {}
  virtual ~AuSoundObject() = default;
  virtual void Play(int azimuth, int distance) = 0;
  virtual void Update(int azimuth, int distance) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual const hmVector3& GetPosition() const { return mPosition; }
  // A loud animation sound the music ducks under while it plays (a kid's).
  virtual bool CurrentAnimNeedsDucking() const { return false; }
  AUDIOSOUNDOBJECTTYPE GetKind() const { return mKind; }
  float GetRadius() const { return mRadius; }

 protected:
  AUDIOSOUNDOBJECTTYPE mKind;
  hmVector3 mPosition;
  float mRadius;
};

// Kinds 0 to 3: the HUD loop (bug-hunt icons, dribbling balls), the
// point-of-interest loop (swing sets) and the idle loop (parked RC cars).
class AuLoopingSoundObject : public AuSoundObject {
 public:
  using AuSoundObject::AuSoundObject;
  ~AuLoopingSoundObject() override;
  void Play(int azimuth, int distance) override;
  void Update(int azimuth, int distance) override;
  void Stop() override;
  bool IsPlaying() override;

 private:
  Tivs::KrentWrapper* mHudLoop = nullptr;
  Tivs::KrentWrapper* mPoiLoop = nullptr;
  Tivs::KrentWrapper* mIdleLoop = nullptr;
};

// Kind 5: a placeable's one-off point-of-interest sound.
class AuPlaceableSoundObject : public AuSoundObject {
 public:
  using AuSoundObject::AuSoundObject;
  ~AuPlaceableSoundObject() override;
  void Play(int azimuth, int distance) override;
  // From the placeable's animation event: placed against player 0's character
  // as the world told it; nothing without one.
  void Play();
  void Update(int azimuth, int distance) override;
  void Stop() override;
  bool IsPlaying() override;

 private:
  Tivs::KrentWrapper* mPoi = nullptr;
};

namespace AuSound {
// Heap wrappers from the registry's allocator; freeing releases the instance.
void FreeWrapper(Tivs::KrentWrapper*& w);
}  // namespace AuSound
