/*
 * Runs one live effect through three controls registered with the effects library: the locator
 * carries position and direction, the scaler size and the trigger emission. Initialize must come
 * first, later setters push new values into the controls, and UnInitialize gives them back. The
 * timed calls only note a time; Update compares it with the clock and raises mDestroyPending, on
 * which PartFxManager frees the slot.
 */
#include "effects/partfx.h"

#include <cmath>

#include "effects/partfxmanager.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "effects/pyrelfx/pyreltime.h"

namespace {

cVector Cross(const cVector& a, const cVector& b) {
  return cVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// False, with v left as it was, when the length is tiny or not a number; the negated test catches
// both.
bool Normalised(cVector& v) {
  const float len = std::sqrt(v.Dot(v));
  if (!(len > 1e-12f)) return false;
  v = v * (1.0f / len);
  return true;
}

cTime Units(uint32_t ms) { return cTime::FromMs(ms); }

}  // namespace

// Side is up cross forward, and the second row is forward cross side, so (0, 0, 1) gives the plain
// x, y and z axes. Straight up and straight down both end with (0, 0, -1) as the second row.
void PartFx::BuildBasis(const hmVector3& dir, cVector basis[3]) {
  cVector f(dir.x, dir.y, dir.z);
  if (!Normalised(f)) f = cVector(0, 0, 1);
  const cVector up(0, 1, 0);
  cVector side = Cross(up, f);
  // Straight up or down: any side at right angles will do; x keeps the basis right-handed.
  if (!Normalised(side)) side = cVector(f.y > 0 ? 1.0f : -1.0f, 0, 0);
  cVector u = Cross(f, side);
  if (!Normalised(u)) u = up;
  basis[0] = side;
  basis[1] = u;
  basis[2] = f;
}

cMatrix PartFx::LocatorMatrix() const {
  cMatrix m = cMatrix::Identity();
  if (mHasDir)
    for (int r = 0; r < 3; ++r) m.row[r].Set(mBasis[r].x, mBasis[r].y, mBasis[r].z, 0);
  m.SetTrans(cVector(mPos.x, mPos.y, mPos.z));
  return m;
}

// The controls get their first values before EffectCreate, so the instance starts with a place, a
// scale and an open trigger. With a null definition, or one that failed to load, mpInstance stays
// null but the object still counts as in use.
void PartFx::Register(PartFxDef* def, GUID id, unsigned int time) {
  mCurrentTime = time;
  mpLocator = cPyrelFX::LocatorRegister(nullptr);
  mpScaler = cPyrelFX::ScalerRegister(nullptr);
  mpTrigger = cPyrelFX::TriggerRegister(nullptr);
  const cTime t = Units(time);
  cPyrelFX::LocatorUpdate(mpLocator, LocatorMatrix(), t);
  cPyrelFX::ScalerUpdate(mpScaler, 1.0f, t);
  cPyrelFX::TriggerUpdate(mpTrigger, 1, t);
  mpInstance = def && def->mpEffectDef
                   ? cPyrelFX::EffectCreate(def->mpEffectDef, mpLocator, mpScaler, mpTrigger, 0)
                   : nullptr;
  mGuid = id;
  mDestroyTime = -1;
  mEmitterStopTime = -1;
  mViewportMask = 0xFFFFFFFFu;
  mEnabled = true;
  mDestroyPending = false;
  mInUse = true;
}

void PartFx::Initialize(PartFxDef* def, const hmVector3& pos, GUID id, unsigned int time) {
  mPos = pos;
  mHasDir = false;
  Register(def, id, time);
}

void PartFx::Initialize(PartFxDef* def, const hmVector3& pos, const hmVector3& dir, GUID id, unsigned int time) {
  mPos = pos;
  BuildBasis(dir, mBasis);
  mHasDir = true;
  Register(def, id, time);
}

void PartFx::UnInitialize() {
  // The instance was created on the three controls, so it goes before them.
  if (mpInstance) cPyrelFX::EffectDestroy(mpInstance);
  if (mpLocator) cPyrelFX::LocatorUnRegister(mpLocator);
  if (mpScaler) cPyrelFX::ScalerUnRegister(mpScaler);
  if (mpTrigger) cPyrelFX::TriggerUnRegister(mpTrigger);
  mpInstance = nullptr;
  mpLocator = nullptr;
  mpScaler = nullptr;
  mpTrigger = nullptr;
  mDestroyTime = -1;
  mEmitterStopTime = -1;
  mDestroyPending = false;
  mInUse = false;
}

// Counts from the clock of the last Update: at 1000 with ms 500 the mark is 1500.
void PartFx::UnInitializeInMilliseconds(int ms, bool disableEmitters) {
  mDestroyTime = int32_t(mCurrentTime + uint32_t(ms));
  if (disableEmitters) EnableEmitters(false);
}

void PartFx::Update(int now) {
  mCurrentTime = uint32_t(now);
  if (mDestroyTime > 0 && mCurrentTime >= uint32_t(mDestroyTime)) mDestroyPending = true;
  if (mEmitterStopTime > 0 && mCurrentTime >= uint32_t(mEmitterStopTime)) {
    // Cleared so that the stop happens once and does not undo a later EnableEmitters(true).
    mEmitterStopTime = -1;
    EnableEmitters(false);
  }
}

void PartFx::EnableEmitters(bool on) {
  if (mpTrigger) cPyrelFX::TriggerUpdate(mpTrigger, on ? 1u : 0u, Units(mCurrentTime));
}

void PartFx::EnableEmitters(bool on, int ms) {
  EnableEmitters(on);
  mEmitterStopTime = int32_t(mCurrentTime + uint32_t(ms));
}

void PartFx::SetScale(float s) {
  if (mpScaler) cPyrelFX::ScalerUpdate(mpScaler, s, Units(mCurrentTime));
}

void PartFx::SetPos(const hmVector3& pos) {
  mPos = pos;
  if (mpLocator) cPyrelFX::LocatorUpdate(mpLocator, LocatorMatrix(), Units(mCurrentTime));
}

void PartFx::SetDir(const hmVector3& dir) {
  BuildBasis(dir, mBasis);
  mHasDir = true;
  if (mpLocator) cPyrelFX::LocatorUpdate(mpLocator, LocatorMatrix(), Units(mCurrentTime));
}
