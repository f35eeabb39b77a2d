/*
 * Turns a course's database record into a fixed array of pick-ups and lets planes collect them.
 * Initialize clears the array and fills it through Populate and AddPowerup, which drop what the
 * dare or the course length rules out; GeneratePartFx then sorts it and creates the effects. After
 * that, Update moves the tornadoes, and PowerupPickupTest sets the collected flags that
 * CheckForPassedRing reads. Sorting moves whole entries, so an index taken before GeneratePartFx
 * may name another pick-up afterwards.
 */
#include "minigames/flight/papowerupmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/game/Audio.h"
#include "audio/game/AuHelpers.h"
#include "core/db.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "foundation/system/printstr.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecourse.h"
#include "sdk/mem/endian.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kTornadoSound = 62;

float ReadBEFloat(const uint8_t* p) {
  const uint32_t bits = ReadBE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

const char* EffectOf(const PAPowerup& p) {
  switch (p.mType) {
    case Enums::MGPA_POWERUP_TORNADO: return "bk_pa_tornato2";
    case Enums::MGPA_POWERUP_POINTS:
      switch (p.mColor) {
        case Enums::MGPA_COLOR_RED: return "red_100";
        case Enums::MGPA_COLOR_BLUE: return "blue_100";
        case Enums::MGPA_COLOR_GREEN: return "green_100";
        default: return nullptr;
      }
    case Enums::MGPA_POWERUP_SPEED: return "bk_vacuum_power_up";
    case Enums::MGPA_POWERUP_BOOST: return "bk_pa_boost_icon";
    default: return nullptr;
  }
}

// In these dares the rings score the record's points; otherwise Populate makes each coloured ring
// worth 1.
bool IsPointsDare(int dare) { return dare >= 18 && dare <= 21; }

}  // namespace

PAPowerupManager::~PAPowerupManager() {
  if (mInitialized) Uninitialize();
}

// Old entries are overwritten without destroying their effects, so Uninitialize has to run before
// a manager is set up a second time.
void PAPowerupManager::Initialize(const hmVector3& origin, const char* courseName, PaperAirplaneCourse* course,
                                  Enums::MiniGameDareType dare, bool tornadoesAllowed) {
  mDare = dare;
  mCourse = course;
  mTornadoesAllowed = tornadoesAllowed;
  mCount = 0;
  for (PAPowerup& p : mPowerups) p = PAPowerup();
  Populate(origin, courseName);
  mInitialized = true;
}

// Tornadoes follow their own flag and repairs pass in every dare, so both are settled first.
// Without a dare (-1) rings are left out; 18 to 21 keep rings of any colour, 22 to 24 red, 25 to
// 27 blue, 28 and 29 green ones, and other numbers keep everything. Dare 23 thus admits a red ring
// but no boost.
bool PAPowerupManager::PowerupShouldBeAddedInDare(Enums::MiniGameDareType dare, Enums::MGPA_PowerupType type,
                                                  Enums::MGPA_PowerupColor colour) const {
  if (type == Enums::MGPA_POWERUP_TORNADO) return mTornadoesAllowed;
  if (type == Enums::MGPA_POWERUP_REPAIR) return true;
  const int d = static_cast<int>(dare);
  const bool ring = type == Enums::MGPA_POWERUP_POINTS;
  if (d == -1) return !ring;
  if (IsPointsDare(d)) return ring;
  if (d >= 22 && d <= 24) return ring && colour == Enums::MGPA_COLOR_RED;
  if (d >= 25 && d <= 27) return ring && colour == Enums::MGPA_COLOR_BLUE;
  if (d >= 28 && d <= 29) return ring && colour == Enums::MGPA_COLOR_GREEN;
  return true;
}

void PAPowerupManager::AddPowerup(const hmVector3& pos, Enums::MGPA_PowerupType type,
                                  Enums::MGPA_PowerupColor colour) {
  // The course runs toward negative x: with a length of 300, x = -300 is kept and x = -301
  // dropped. Populate must have set mLength before.
  if (!PowerupShouldBeAddedInDare(mDare, type, colour) || -pos.x > mLength) return;
  if (mCount >= kMaxPowerups) {
    PRINT_string("PAPowerupManager: more than %d pick-ups; the rest are left out\n", kMaxPowerups);
    return;
  }
  PAPowerup& p = mPowerups[mCount++];
  p = PAPowerup();
  p.mPos = p.mBasePos = pos;
  p.mType = type;
  // Radii are squared, to be compared with squared distances: 0.3 means about 0.55 units, 0.6
  // about 0.77.
  switch (type) {
    case Enums::MGPA_POWERUP_TORNADO: p.mRadiusSq = 0.6f; break;
    case Enums::MGPA_POWERUP_POINTS:
      p.mColor = colour;
      p.mRadiusSq = 0.3f;
      p.mPoints = colour >= 0 && colour <= 2 ? mRingPoints[colour] : 0;
      break;
    case Enums::MGPA_POWERUP_SPEED:
    case Enums::MGPA_POWERUP_BOOST:
      p.mColor = colour;
      p.mRadiusSq = 0.3f;
      break;
    default: break;
  }
}

void PAPowerupManager::Populate(const hmVector3&, const char* courseName) {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_paperairplanes", courseName);
  if (c == nullptr) return;
  if (IsPointsDare(mDare)) {
    mRingPoints[0] = static_cast<int>(c->GetUInt32FromArray("red_points", 0));
    mRingPoints[1] = static_cast<int>(c->GetUInt32FromArray("blue_points", 0));
    mRingPoints[2] = static_cast<int>(c->GetUInt32FromArray("green_points", 0));
  } else {
    mRingPoints[0] = mRingPoints[1] = mRingPoints[2] = 1;
  }
  // Read before the arrays, because mirroring and AddPowerup both use the length; a non-finite
  // value becomes 0, which drops whatever lies at negative x.
  mLength = c->GetFloatFromArray("length", 0);
  if (!std::isfinite(mLength)) mLength = 0.0f;
  const bool reversed = mCourse != nullptr && mCourse->IsReversed();
  for (const char* array : {"powerups", "rings", "rings_red", "rings_blue", "rings_green"}) {
    const int n = c->GetArrayCount(array);
    for (int i = 0; i < n; ++i) {
      Structs::MGPA_Powerup rec;
      if (!c->GetMGPA_PowerupFromArray(array, i, rec)) continue;
      // Record layout, big-endian: type at byte 0, colour at 4, then x, y and z as floats at 8, 12
      // and 16.
      const int type = static_cast<int32_t>(ReadBE32(rec.mData));
      const int colour = static_cast<int32_t>(ReadBE32(rec.mData + 4));
      hmVector3 pos(ReadBEFloat(rec.mData + 8), ReadBEFloat(rec.mData + 12), ReadBEFloat(rec.mData + 16));
      if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
        PRINT_string("PAPowerupManager: %s %s %d has no place; it is left out\n", courseName, array, i);
        continue;
      }
      // With a length of 300, a pick-up at x = -20, z = 1 moves to x = -280, z = -1.
      if (reversed) pos = PAMirrored(pos, mLength);
      if (type < 0 || type > 4) continue;
      AddPowerup(pos, static_cast<Enums::MGPA_PowerupType>(type), static_cast<Enums::MGPA_PowerupColor>(colour));
    }
  }
  bkIDatabase::DestroyCollection(c);
  // The finish marker: a ring nobody can take.
  if (mCount >= kMaxPowerups) {
    PRINT_string("PAPowerupManager: the end target takes the last pick-up's place\n");
    mCount = kMaxPowerups - 1;
  }
  PAPowerup& end = mPowerups[mCount++];
  end = PAPowerup();
  end.mPos = end.mBasePos = hmVector3(-(mLength - 1.0f), 1.5f, 0.0f);
  end.mType = Enums::MGPA_POWERUP_POINTS;
  end.mColor = Enums::MGPA_COLOR_NONE;
  end.mRadiusSq = 2.0f;
  // Set for all four players, so PowerupPickupTest passes over the marker and CheckForPassedRing
  // doesn't count it as missed.
  for (bool& taken : end.mCollected) taken = true;
  if (gPartFxManager != nullptr) end.mEffect = gPartFxManager->CreatePartFx("bk_pa_endtarget", end.mPos);
}

void PAPowerupManager::GeneratePartFx() {
  // Course order, nearest the start first; equal places keep the record order.
  std::stable_sort(mPowerups, mPowerups + mCount,
                   [](const PAPowerup& a, const PAPowerup& b) { return a.mBasePos.x > b.mBasePos.x; });
  for (int i = 0; i < mCount; ++i) {
    PAPowerup& p = mPowerups[i];
    if (mCourse != nullptr) mCourse->GenerateCheckPointPartFxUpToDistance(p.mBasePos.x);
    if (p.mEffect != GUID_BAD) continue;
    const char* name = EffectOf(p);
    if (name != nullptr && gPartFxManager != nullptr) p.mEffect = gPartFxManager->CreatePartFx(name, p.mPos);
  }
}

void PAPowerupManager::Update(int dt) {
  for (int i = 0; i < mCount; ++i) {
    PAPowerup& p = mPowerups[i];
    p.mTime += static_cast<float>(dt) / 1000.0f;
    if (p.mType != Enums::MGPA_POWERUP_TORNADO) continue;
    // One sway takes two seconds: z is base + 0.5 at 0.5 s, back at the base at 1 s and base - 0.5
    // at 1.5 s.
    p.mPos.z = p.mBasePos.z + 0.5f * std::sin(kPi * p.mTime);
    if (gPartFxManager != nullptr && p.mEffect != GUID_BAD)
      if (PartFx* fx = gPartFxManager->GetPartFx(p.mEffect)) fx->SetPos(p.mPos);
  }
}

// A plane inside a tornado receives ApplyPowerup with dt on every call, since touching a tornado
// sets no collected flag. The return value is -1 on every path; the results are the flags, the
// calls on the plane and the tornado sound.
int PAPowerupManager::PowerupPickupTest(PaperAirplane* plane, int dt) {
  if (plane == nullptr) return -1;
  const hmVector3& at = plane->GetPos();
  const int player = plane->GetPlayer();
  if (player < 0 || player > 3) return -1;
  int nearest = -1;
  float nearestSq = 0.0f;
  for (int i = 0; i < mCount; ++i) {
    PAPowerup& p = mPowerups[i];
    bool hit = false;
    if (p.mType == Enums::MGPA_POWERUP_TORNADO) {
      // Height is left out of the distance, so a tornado acts as a column cut off at
      // kTornadoHeight; the nearest one matters for the sound even when the plane is above it.
      const float d = hmDistanceSquaredXZ(at, p.mPos);
      hit = at.y < kTornadoHeight && d < p.mRadiusSq;
      if (nearest < 0 || d < nearestSq) {
        nearest = i;
        nearestSq = d;
      }
    } else if (p.mType >= Enums::MGPA_POWERUP_POINTS && p.mType <= Enums::MGPA_POWERUP_BOOST) {
      hit = hmDistanceSquared(at, p.mPos) < p.mRadiusSq;
    }
    if (!hit || p.mCollected[player]) continue;
    // A ring goes to the first plane that touches it and is gone for all; speed and boost pick-ups
    // stay for the other players and vanish just from the taker's viewport.
    if (p.mType == Enums::MGPA_POWERUP_POINTS) {
      if (p.mEffect != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DisableAndDestroyPartFx(p.mEffect, 0);
      p.mEffect = GUID_BAD;
      for (bool& taken : p.mCollected) taken = true;
    } else if (p.mType != Enums::MGPA_POWERUP_TORNADO) {
      p.mCollected[player] = true;
      if (p.mEffect != GUID_BAD && gPartFxManager != nullptr)
        if (PartFx* fx = gPartFxManager->GetPartFx(p.mEffect)) fx->DisableInViewport(player);
    }
    plane->ApplyPowerup(p, dt);
  }
  Audio* audio = Audio::Instance();
  if (audio != nullptr && PaperAirplanesPlaneCount() == 1 && nearest >= 0) {
    const auto sfx = static_cast<AUDIOKRENTBESFX>(kTornadoSound);
    if (nearestSq < kTornadoSoundRangeSq) {
      if (!audio->IsSFXActive(sfx)) {
        audio->StartSFX(sfx, 0, 100);
      } else {
        const int azimuth = AuHelpers::GetAzimuth(at, plane->GetVelocity(), mPowerups[nearest].mPos);
        // The second argument grows with the squared distance, from 0 at the centre to 49 near the
        // edge: at 20 of 40 it is 50 / 2 = 25.
        audio->UpdateSFX(sfx, azimuth, static_cast<int>(100.0f * nearestSq / kTornadoSoundRangeSq) / 2, -1);
      }
    } else if (audio->IsSFXActive(sfx)) {
      audio->StopSFX(sfx);
    }
  }
  return -1;
}

bool PAPowerupManager::CheckForPassedRing(const hmVector3& planePos, Enums::MGPA_PowerupColor colour,
                                          int allowedMisses) const {
  // Recounted from scratch on each call. A ring of the colour counts as missed once the plane is
  // more than 2 units past it and its flag for player 0 is unset; with allowedMisses 1, the second
  // miss returns false.
  int left = allowedMisses;
  for (int i = 0; i < mCount; ++i) {
    const PAPowerup& p = mPowerups[i];
    if (p.mType != Enums::MGPA_POWERUP_POINTS || p.mColor != colour || p.mPos.x >= 0.0f || p.mCollected[0]) continue;
    if (planePos.x < p.mPos.x - 2.0f && --left < 0) return false;
  }
  return true;
}

void PAPowerupManager::Uninitialize() {
  for (int i = 0; i < mCount; ++i) {
    PAPowerup& p = mPowerups[i];
    if (p.mEffect != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(p.mEffect, 0);
    p.mEffect = GUID_BAD;
  }
  mCount = 0;
  mInitialized = false;
}
