/*
 * Runs a slot-car race as a minigame, from loading the track and cars to the results screen and
 * teardown. Initialize swaps the world's physics and characters for the race's own, and
 * UnInitialize puts them back, so the two must stay mirror images. In between, Update drives a
 * state machine: pre-game screen, intro, ready check, countdown, race, outro, post-game, then a
 * fade before teardown. In the race state the cars move first, then the ranking is rebuilt, and
 * finishing, knockouts, the computer drivers and the HUD work from that ranking. Humans hold the
 * lowest car slots, so a slot below mHumans means a human car throughout.
 */
#include "minigames/racing/mgrccars.h"

#include <cstdio>
#include <new>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/gamescenes.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmangle.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/racing/aircdriver.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcchasecamera.h"
#include "minigames/racing/rcinterestmanager.h"
#include "minigames/racing/rcobstaclemanager.h"
#include "minigames/racing/rcpatchmanager.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcshadowmanager.h"
#include "minigames/racing/rctrack.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areadrawmanager.h"
#include "world/areamanager.h"
#include "world/charactermanager.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

// While this is set the race is inert: Initialize and UnInitialize run just the base class, Draw
// returns at once and Update returns 2, the same value that ends the teardown state.
bool gRCCarsDisableMinigame = false;

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kEngineSounds = 25;  // game sounds 25 to 28: the engines of slots 0 to 3
constexpr int kFuseSound = 33;
constexpr int kFinalLapHud = 60;
constexpr int kReadyHud = 35, kReadyDoneHud = 36, kWinHud = 41, kLoseHud = 42, kStartBoostHud = 58;
constexpr int kReadySpeaker = 1, kReadyDoneSpeaker = 2;
// Percentages, with a row for the number of humans and a column for the car slot. With two humans
// the row is 50, 50, 0, 0, so the computer cars in slots 2 and 3 make no engine noise.
constexpr int kEngineVolumes[4][4] = {{50, 40, 40, 40}, {50, 50, 0, 0}, {50, 50, 50, 0}, {40, 40, 40, 40}};
const char* const kArchive = "data/minigames/rccars/rccars.viv";
const char* const kHudName = "RcRacerHud";
// Counted in char16_t units and including the terminator, so a lap text keeps at most 31
// characters.
constexpr int kLapTextSize = 32;

Minigame* MakeRcCars(const char* label, Ren::Scene* scene3d, Ren::Scene* scene2d) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGRcCars(scene3d, scene2d);
}

// Gives null before a world exists, so callers test the result instead of testing gWorld
// themselves.
BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

bool Multiplayer() { return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive(); }

// A player without a controller counts as not having pressed, which lets the callers loop over the
// players without a check of their own.
bool EventFired(int player, int event) {
  const Controller* c = Controller::Get(player);
  return c != nullptr && c->GetEventState(event).mFired != 0;
}

// Stops the fuse and the engine sounds of slots 0 to 3. UpdateEngineSound starts none for a higher
// slot, so the fixed range covers what it can have started.
void StopRaceSounds() {
  Audio* a = Audio::Instance();
  if (a == nullptr) return;
  a->StopSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound));
  for (int s = 0; s < 4; ++s) a->StopSFX(static_cast<AUDIOKRENTBESFX>(kEngineSounds + s));
}

}  // namespace

// The marker handles start as GUID_BAD because DestroyMarkers treats any other value as a live
// effect, and it can run before the ready check has created one.
MGRcCars::MGRcCars(Ren::Scene* scene3D, Ren::Scene* scene2D) : Minigame(scene3D), mScene2D(scene2D) {
  mCode = MGID("RCCR");
  for (GUID& g : mArrows) g = GUID_BAD;
  for (GUID& g : mRings) g = GUID_BAD;
}

// The running race is cleared only if it is this one, so destroying an old object cannot
// unregister a newer race.
MGRcCars::~MGRcCars() {
  if (RcRace::Get() == this) RcRace::SetRunning(nullptr);
}

void MGRcCars::Register() {
  WorldMan::RegisterMinigameClass(Enums::MINIGAME_RCCARS, &MakeRcCars);
  RcChaseCamera::Register();
}

// Turns a difficulty into a column of the tuning arrays and, without a dare, into the computer
// drivers' level. The values 3 and 4 trade places: difficulty 4 reads column 3 and difficulty 3
// reads column 4. Unknown values fall back to column 0.
int MGRcCars::DifficultyColumn(Enums::MiniGameDifficultyLevel d) {
  switch (static_cast<int>(d)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 3: return 4;
    default: return 0;
  }
}

// Multiplayer rules come first: rules[0] of 1 gives track 25. Otherwise difficulty 3 forces track
// 24 whatever the level, and the level picks from the second table, so level 1 gives track 23. A
// number outside either table makes the level itself the track number, which can then fail to load
// and end in Refuse.
int MGRcCars::ChooseTrack(bool multiplayer, const int* rules, Enums::MiniGameDifficultyLevel difficulty, int level) {
  static const int kByRule[4] = {23, 25, 24, 26};
  static const int kByLevel[4] = {26, 23, 25, 24};
  if (multiplayer && rules != nullptr) return rules[0] >= 0 && rules[0] < 4 ? kByRule[rules[0]] : level;
  if (static_cast<int>(difficulty) == 3) return 24;
  return level >= 0 && level < 4 ? kByLevel[level] : level;
}

// Starts from a normal race of four cars and lets a dare replace the whole setup. The three dare
// ranges hold four dares each, and the offset in the range becomes the computer level. Dare 58,
// for instance, is a sprint with one car and one lap, the target time sprintLapTimes[1] and level
// 1.
RcRaceSetup MGRcCars::ChooseSetup(Enums::MiniGameDareType dare, Enums::MiniGameDifficultyLevel difficulty, int humans,
                                  int defaultLaps, const int sprintLapTimes[4]) {
  RcRaceSetup s{RC_RACE_NORMAL, 4, static_cast<int>(difficulty) == 3 ? 10 : defaultLaps, -1, kNoAILevel};
  // Holds for races without a dare, since each dare branch below assigns its own car count.
  if (s.mCarCount < humans) s.mCarCount = humans;
  const int d = static_cast<int>(dare);
  if (d >= 53 && d <= 56) {
    s = {RC_RACE_KNOCKOUT, 4, 3, -1, d - 53};
  } else if (d >= 57 && d <= 60) {
    s = {RC_RACE_SPRINT, 1, 1, sprintLapTimes != nullptr ? sprintLapTimes[d - 57] : 0, d - 57};
  } else if (d >= 61 && d <= 64) {
    s = {RC_RACE_NO_POWERUPS, 4, 6, -1, d - 61};
  }
  return s;
}

// Scales a percentage to the 16-bit range with integer arithmetic: 50 becomes 16383 and 40 becomes
// 13106. An impossible human count or slot is silent instead of reading outside the table.
int MGRcCars::EngineVolume(int humans, int car) {
  if (humans < 1 || humans > 4 || car < 0 || car > 3) return 0;
  return kEngineVolumes[humans - 1][car] * 32767 / 100;
}

// Fills order with the slot found at each place, which is the reverse of a table of places by
// slot. Values 2, 5, 3 give the order 1, 2, 0. The count must not exceed kMaxCars, the size of the
// local copy. Equal values are not guaranteed to stay in slot order, because an exchange can carry
// one of them past the other.
void MGRcCars::RankDescending(const float* values, int count, int* order) {
  float v[kMaxCars];
  for (int i = 0; i < count; ++i) {
    order[i] = i;
    v[i] = values[i];
  }
  for (int p = 0; p < count; ++p)
    for (int j = p + 1; j < count; ++j)
      if (v[j] > v[p]) {
        // The value and its slot have to move together, or later comparisons would rank the wrong
        // car. Working on the copy leaves the caller's values untouched.
        const float tv = v[p];
        v[p] = v[j];
        v[j] = tv;
        const int to = order[p];
        order[p] = order[j];
        order[j] = to;
      }
}

// Picks who drops out when a car completes a lap, where before is its highest lap until then. With
// four cars, completing lap 1 counts for the car in place 2, and the car at order[3] goes;
// completing lap 2 counts for place 1, and order[2] goes. So the last car that is still safe
// triggers the knockout of the one behind it. The leader knocks out nobody, and -1 means no
// victim.
int MGRcCars::KnockoutVictim(const int* order, int carCount, int place, int before) {
  if (place == 0 || place != carCount - before - 1) return -1;
  // The car behind must exist: from lap 0 the last-placed car has none.
  if (place + 1 >= carCount) return -1;
  return order[place + 1];
}

// Rounds down to whole seconds before splitting: 3725999 ms becomes 1 hour, 2 minutes and 5
// seconds. Hours are not wrapped.
void MGRcCars::TimerParts(unsigned ms, int* hours, int* minutes, int* seconds) {
  const unsigned s = ms / 1000;
  *hours = static_cast<int>(s / 3600);
  *minutes = static_cast<int>((s % 3600) / 60);
  *seconds = static_cast<int>(s % 60);
}

// The division drops part seconds before the weight is applied, so 7900 ms in first place earns
// seven times the weight, not 7.9 times.
int MGRcCars::Score(const RcScoreWeights& w, int firstPlaceMs, int pickups, int attacks, int bumps) {
  return w.mFirstPlace * (firstPlaceMs / 1000) + w.mPickup * pickups + w.mAttack * attacks + w.mBump * bumps;
}

// A small formatter for 16-bit strings that knows just %d and %i. The first two are replaced by
// the lap and the lap count, so "T_Lap %d/%d" with 2 and 3 gives "T_Lap 2/3". Other characters,
// including a third placeholder, are copied as they are. The output is cut to fit and terminated
// whenever size is positive, and a null format gives an empty string.
void MGRcCars::FormatLapText(const char16_t* format, int lap, int laps, char16_t* out, int size) {
  if (out == nullptr || size <= 0) return;
  const int values[2] = {lap, laps};
  int used = 0, n = 0;
  for (int i = 0; format != nullptr && format[i] != 0 && n < size - 1; ++i) {
    // Looking one character ahead stays inside the string, since the current character is not the
    // terminator and the next one is at worst the terminator itself.
    if (format[i] == u'%' && (format[i + 1] == u'd' || format[i + 1] == u'i') && used < 2) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", values[used++]);
      for (int k = 0; digits[k] != 0 && n < size - 1; ++k) out[n++] = static_cast<char16_t>(digits[k]);
      ++i;
    } else {
      out[n++] = format[i];
    }
  }
  out[n] = 0;
}

// Expects a heading in radians from 0 to 2 pi. A quarter turn centred on 3 pi / 2 gives -1, one
// centred on pi / 2 gives 1, and the two quarters between them are a dead zone. Both limits are
// exclusive, and a negative angle would fall into the dead zone.
int MGRcCars::TiltDirection(float heading) {
  if (heading > 5.0f * kPi / 4.0f && heading < 7.0f * kPi / 4.0f) return -1;
  if (heading > kPi / 4.0f && heading < 3.0f * kPi / 4.0f) return 1;
  return 0;
}

// Tells whether the start boost may be used now and gives the signed times to both edges of the
// window around the go signal. It is open while before is negative and after is positive. In other
// states the outputs are not written, so they mean nothing when the state is wrong.
bool MGRcCars::BoostWindow(int state, int stateTimer, int preGo, int postGo, int* before, int* after) {
  if (state == MGSTATE_COUNTDOWN) {
    // The time left until go. With a pre-go window of 300 ms and 200 ms left, before is -100 and
    // the window is open. In the race state the timer has restarted at zero, so the time since go
    // is subtracted from the post-go window: 150 ms into a window of 200 leaves after at 50.
    const int t = kCountdownMs - stateTimer;
    *before = t - preGo;
    *after = t + postGo;
  } else if (state == MGSTATE_GAME) {
    *before = -(stateTimer + preGo);
    *after = postGo - stateTimer;
  } else {
    return false;
  }
  return *before < 0 && *after > 0;
}

// Lists the cars by place before searching, as mPlacement maps a place to a slot. An entry can be
// null when a car failed to initialize.
RcCar* MGRcCars::GetClosestCar(const RcCar* car, bool ahead) {
  RcCar* order[kMaxCars];
  for (int i = 0; i < mSetup.mCarCount; ++i) order[i] = mCars[mPlacement[i]];
  return ClosestInOrder(order, mSetup.mCarCount, car, ahead);
}

RcCar* MGRcCars::GetClosestPlayerCar(const RcCar* car, bool ahead) {
  RcCar* order[kMaxCars];
  for (int i = 0; i < mSetup.mCarCount; ++i) order[i] = mCars[mPlacement[i]];
  return ClosestPlayerInOrder(order, mSetup.mCarCount, car, ahead);
}

void MGRcCars::AddInterest(int a, int source, int target, int ms, int priority) {
  if (mInterests != nullptr) mInterests->AddInterest(a, source, target, ms, static_cast<RcInterestPriority>(priority));
}

// A controller below zero marks a computer car. Its flag is set so that its driver can notice the
// hit; the driver clears the flag on reading it.
void MGRcCars::ZapCar(int zapper, int target, int variant) {
  RcCar* car = GetCar(target);
  if (target == -1 || car == nullptr) return;
  car->Zap(zapper, variant);
  if (car->GetController() < 0) car->SetBadPowerupApplied(true);
  AddInterest(zapper, zapper, target, gRcCarsInterestCamDuration, RC_INTEREST_ZAP_BY_ZAPPER);
}

// The leader has nobody ahead, so for place 0 the search turns round and the closest car behind is
// hit instead.
void MGRcCars::ZapCarInFront(RcCar* car, int variant) {
  if (car == nullptr) return;
  const RcCar* target = GetClosestCar(car, car->GetPlace() != 0);
  // No neighbouring car: nobody is zapped.
  if (target == nullptr) return;
  ZapCar(car->GetSlot(), target->GetSlot(), variant);
}

// Walks the places from the front and hits the first car that is neither the zapper nor already
// finished. If the zapper leads, the second car is hit, and if no car qualifies nothing happens.
void MGRcCars::ZapLeadingCar(int zapper, int variant) {
  for (int p = 0; p < mSetup.mCarCount; ++p) {
    const RcCar* c = mCars[mPlacement[p]];
    if (c == nullptr || c->GetSlot() == zapper || c->IsFinished()) continue;
    ZapCar(zapper, c->GetSlot(), variant);
    return;
  }
}

int MGRcCars::CalcScore(int slot) const {
  const RcCar* c = slot >= 0 && slot < kMaxCars ? mCars[slot] : nullptr;
  return c == nullptr ? 0
                      : Score(mWeights, c->GetTimeInFirstPlace(), c->GetNumPickups(), c->GetNumPowerupAttacks(),
                              c->GetNumBumps());
}

// The HUD argument runs opposite to the flag: true is sent as 0 and false as 1. Slots that belong
// to computer cars are ignored, since just the humans have icons.
void MGRcCars::SetHudIcon(int player, int icon, bool flag) {
  if (player >= 0 && player < mHumans) MinigameHud::Get().Icon_SetVisible(player, icon, flag ? 0 : 1);
}

void MGRcCars::ShowHint(int player, bool show, int type) {
  if (player >= 0 && player < mHumans) MinigameHud::Get().RcCars_Hint(player, show, type);
}

void MGRcCars::SetPipOverlayValue(int player, int car, bool computer, int icon, int kind) {
  MinigameHud::Get().RcCars_PipOverlaySetValue(player, car, computer, icon, kind);
}

void MGRcCars::SetPipOverlayVisible(int player, bool visible) {
  MinigameHud::Get().RcCars_PipOverlaySetVisible(player, visible);
}

// Brings back the position displays that ResetMiniGame hides, once the start animation has played.
void MGRcCars::OnGameStartAnimComplete() {
  for (int p = 0; p < mHumans; ++p) MinigameHud::Get().Position_SetVisibility(p, true);
  mStartAnimDone = true;
}

// mHudLoaded is cleared here because UpdateIntro refuses to leave the intro until it is set.
// mHudOpen records that there is a screen for CloseVizoHud to close.
void MGRcCars::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  mHudLoaded = false;
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_RCCARS);
  WorldHud::Get().OpenVizoScreen(kHudName);
  mHudOpen = true;
}

// May be called repeatedly: UpdateOutro closes the HUD before the results screen and UnInitialize
// calls it again, and mHudOpen stops the second call from closing some other screen.
void MGRcCars::CloseVizoHud() {
  mHudLoaded = false;
  if (!mHudOpen) return;
  mHudOpen = false;
  MinigameHud::Get().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
}

// "T_Finished" past the last lap, else "T_Lap" with the highest lap and the
// lap count; the strings' keys stand in when the table lacks them.
void MGRcCars::LapText(int slot, char16_t* out, int size) const {
  const RcCar* car = slot >= 0 && slot < kMaxCars ? mCars[slot] : nullptr;
  const int lap = car != nullptr ? car->GetHighestLap() : 0;
  const Locale* strings = WorldHud::Get().GetStringTable();
  // A lap count of -1 means a race without an end, which never reads as finished. In a three-lap
  // race the text changes when the highest lap becomes 4, not when it becomes 3.
  const bool finished = mSetup.mLaps != -1 && lap > mSetup.mLaps;
  const char16_t* format = strings != nullptr ? strings->GetString(finished ? "T_Finished" : "T_Lap") : nullptr;
  if (format == nullptr) format = finished ? u"T_Finished" : u"T_Lap %d/%d";
  FormatLapText(format, lap, mSetup.mLaps, out, size);
}

void MGRcCars::UpdateHud() {
  MinigameHud& hud = MinigameHud::Get();
  // The index has two meanings in this loop. For the position it is a place, and mPlacement gives
  // the car standing there; for the lap counter and the boost meter it is a car slot.
  for (int i = 0; i < mSetup.mCarCount; ++i) {
    hud.Position_SetValue(mPlacement[i], i);
    char16_t text[kLapTextSize];
    LapText(i, text, kLapTextSize);
    hud.LapCounter_SetValue(i, text);
    hud.LapCounter_SetVisible(i, 1);
    // Testing the maximum first avoids a division by zero for a car without a nitro capacity.
    if (const RcCar* car = mCars[i]; car != nullptr && car->GetNitroMax() > 0.0f)
      hud.BoostMeter_SetValue(i, car->GetNitro() / car->GetNitroMax());
  }
  int hours = 0, minutes = 0, seconds = 0;
  TimerParts(mRaceTimer, &hours, &minutes, &seconds);
  hud.Timer_SetValue(hours, minutes, seconds);
}

void MGRcCars::EnableAllWarningStrips(bool on) {
  if (mTrack != nullptr) mTrack->EnableAllWarningStrips(on);
}

void MGRcCars::EnableWarningStrip(int n, bool on) {
  if (mTrack != nullptr) mTrack->EnableWarningStrip(n, on);
}

void MGRcCars::AddShadow(const hmVector3& a, const hmVector3& b, const hmVector3& c, const hmVector3& d,
                         RcShadowType type) {
  if (mShadows != nullptr) mShadows->AddShadow(a, b, c, d, type);
}

// The weights are zeroed first, so a missing collection or a missing column makes the scores zero
// rather than leaving old values in use.
void MGRcCars::InitScoringSchema() {
  mWeights = RcScoreWeights{0, 0, 0, 0};
  bkDBCollection* c = bkIDatabase::GetCollection("mg_rccars", "scoring");
  if (c == nullptr) return;
  const int column = DifficultyColumn(mDifficulty);
  // One array's length stands for all four, so the four arrays in the data must have the same
  // number of columns.
  if (column < c->GetArrayCount("score_attack_points")) {
    mWeights.mFirstPlace = static_cast<int>(c->GetUInt32FromArray("score_first_place_points", column));
    mWeights.mPickup = static_cast<int>(c->GetUInt32FromArray("score_pickup_points", column));
    mWeights.mAttack = static_cast<int>(c->GetUInt32FromArray("score_attack_points", column));
    mWeights.mBump = static_cast<int>(c->GetUInt32FromArray("score_bump_points", column));
  }
  bkIDatabase::DestroyCollection(c);
}

// The two boost windows are the same for every difficulty and come from element 0, while the four
// upgrades depend on the difficulty column. The upgrades apply to computer cars in single player.
// Without the collection the members keep the values they had.
void MGRcCars::InitTunables() {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_rccars", "tunables");
  if (c == nullptr) return;
  const int column = DifficultyColumn(mDifficulty);
  mPreGoWindow = static_cast<int>(c->GetUInt32FromArray("pre_go_boost_window", 0));
  mPostGoWindow = static_cast<int>(c->GetUInt32FromArray("post_go_boost_window", 0));
  mBoostAbility = c->GetBoolFromArray("boost_ability", column);
  mZapUpgrade = c->GetBoolFromArray("zap_upgrade", column);
  mTopSpeedUpgrade = c->GetBoolFromArray("top_speed_upgrade", column);
  mNitroUpgrade = c->GetBoolFromArray("nitro_upgrade", column);
  bkIDatabase::DestroyCollection(c);
}

// The arguments of SetAbilities are, in order, top speed, nitro, start boost and zap. In single
// player a human gets them from profile abilities 6 to 9 and a computer car from the tunables. In
// multiplayer the difficulty alone decides, so humans and computer cars are equal.
void MGRcCars::InitDriverAbilities(RcCar* car) {
  if (car == nullptr) return;
  if (!Multiplayer()) {
    if (car->GetController() >= 0) {
      const CharacterProfile* p = CharacterProfile::mInstance;
      car->SetAbilities(p != nullptr && p->HasAbility(6), p != nullptr && p->HasAbility(7),
                        p != nullptr && p->HasAbility(8), p != nullptr && p->HasAbility(9));
    } else {
      car->SetAbilities(mTopSpeedUpgrade, mNitroUpgrade, mBoostAbility, mZapUpgrade);
    }
    return;
  }
  switch (static_cast<int>(mDifficulty)) {
    case 0:
    case 1: car->SetAbilities(false, false, true, false); break;
    case 2: car->SetAbilities(true, false, true, true); break;
    case 4: car->SetAbilities(true, true, true, true); break;
    default: break;  // the boss level: the cars keep their initial values
  }
}

// Connects a race to objects made elsewhere instead of building them. It does not set
// mOwnsObjects, the flag UnInitialize checks before it frees anything, so the caller stays
// responsible for them.
void MGRcCars::SetUpRace(RcTrack* track, PhysicsManager* physics, RcPowerupManager* powerups,
                         RcPatchManager* patches, int humans) {
  mTrack = track;
  mRacePhysics = physics;
  mPowerups = powerups;
  mPatches = patches;
  mHumans = humans;
  for (int i = 0; i < kMaxCars; ++i) mPlacement[i] = i;
  RcRace::SetRunning(this);
}

// Drivers are packed into mAIEntities in order of creation, so an index there is not a car slot;
// code that needs the driver of a car has to compare GetCar. A dare's level wins over the one
// derived from the difficulty.
void MGRcCars::AddAIDriver(int slot) {
  if (mAICount >= kMaxCars) return;
  RcDriverAIEntity* e = NewAIEntity<RcDriverAIEntity>(nullptr);
  if (e == nullptr) {
    // The car still races, driven by nobody.
    PRINT_string("MGRcCars: no AI entity for car %d\n", slot);
    return;
  }
  e->SetTrack(mTrack);
  e->SetCar(mCars[slot]);
  e->SetLevel(mSetup.mAILevel != kNoAILevel ? mSetup.mAILevel : DifficultyColumn(mDifficulty));
  // Against a single human, and with at least three cars, the first computer car gets a speed
  // factor 3 percent above the default of 1.0, which makes it the natural rival.
  if (mHumans == 1 && mSetup.mCarCount > 2 && slot == 1) e->SetSpeedFactor(1.03f);
  e->SetStartBoostUsed(mBoostWindowOpen);
  mAIEntities[mAICount++] = e;
}

// The slot is passed a second time as the controller number, which is what marks the car as human.
// If the car cannot be made, mCars[slot] stays null and the race goes on without it, which is why
// the loops over the cars test for null.
void MGRcCars::InitializePlayerDriver(int vehicle, int slot) {
  auto* car = new ("RcCar", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcCar;
  if (car == nullptr) return;
  const CharacterProfile* p = CharacterProfile::mInstance;
  const bool spoiler = !Multiplayer() && p != nullptr && p->HasAbility(6);
  const auto type = static_cast<RcCarVehicleType>(vehicle);
  if (!car->Initialize(slot, mSetup.mCarCount, mPatches, type, spoiler, RcCarVehicleInfo::GetInfo(type), mIcons[slot],
                       slot, false)) {
    delete car;
    return;
  }
  mCars[slot] = car;
  InitDriverAbilities(car);
}

// The driver table is checked before a car is allocated, so a full table cannot leave a car
// without a driver. The controller number -1 marks the car as computer-driven for ZapCar and
// InitDriverAbilities.
void MGRcCars::InitializeAIDriver(int vehicle, int slot) {
  if (mAICount >= kMaxCars) return;
  auto* car = new ("RcCar", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcCar;
  if (car == nullptr) return;
  const auto type = static_cast<RcCarVehicleType>(vehicle);
  if (!car->Initialize(slot, mSetup.mCarCount, mPatches, type, false, RcCarVehicleInfo::GetInfo(type), mIcons[slot],
                       -1, slot >= 4)) {
    delete car;
    return;
  }
  mCars[slot] = car;
  InitDriverAbilities(car);
  AddAIDriver(slot);
}

// Ends a race that could not be built. It takes the same way out as quitting from the results
// screen: the fade starts and the teardown state waits for it, so Update reports the end by
// itself.
void MGRcCars::Refuse(const char* why) {
  PRINT_string("MGRcCars: %s; the race ends\n", why);
  if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  mStateTimer = 0;
}

void MGRcCars::SetPhysicsPaused(bool paused) {
  if (mRacePhysics != nullptr) mRacePhysics->mPaused = paused;
}

// Builds everything in order of dependence: physics, rules, track, the objects placed from the
// track's markers, cars, then cameras and sound. The world state it changes on the way is saved in
// members for UnInitialize.
void MGRcCars::Initialize(const World* world) {
  if (gRCCarsDisableMinigame) {
    Minigame::Initialize(world);
    return;
  }
  // Kept off while loading and switched on again at both later exits, including the one taken when
  // the track fails.
  Ren::Engine::SetVSync(false);
  InitScoringSchema();
  InitTunables();
  gRenderWorld = false;
  mCameraType = CAMERA_RCCHASE;
  mControlType = 9;
  Minigame::Initialize(world);

  // The area's physics is unloaded while the world's own manager is still current. UnInitialize
  // likewise puts that manager back before loading the area again.
  if (BriskoWorld* walkable = Walkable()) walkable->UnloadAreaPhysics();
  mSavedCharacters = mCharacterManager;
  if (mSavedCharacters != nullptr) mSavedCharacters->ForceAllInvisible(true, true);
  mCharacterManager = nullptr;
  if (gWorld != nullptr) gWorld->EnablePlaceablesDraw(false);

  // The world's physics manager is put aside and a private one takes its place. It starts paused
  // and is released at the end of the intro, so nothing simulates during loading and the pre-game
  // screen.
  mSavedPhysics = mPhysicsManager;
  mRacePhysics = new ("Physics::PhysicsManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PhysicsManager;
  if (mRacePhysics != nullptr) {
    mRacePhysics->InitializeSim("rcworld", nullptr);
    mRacePhysics->mPaused = true;
  }
  mPhysicsManager = mRacePhysics;
  // From this point UnInitialize has to take the full path, even if the track fails below, because
  // the physics manager already exists and the characters are already hidden.
  mOwnsObjects = true;

  mGameState = MGSTATE_PREGAME;
  mStateTimer = 0;
  mFirstFinisherRecorded = false;

  const bool multiplayer = Multiplayer();
  // The rules hold the track choice in element 0, the difficulty in 1, the powerup switch in 2,
  // where zero means off, and the lap count in 3. They must be applied before ChooseSetup reads
  // the laps and the difficulty.
  if (multiplayer && mRules != nullptr) {
    mPowerupsOff = mRules[2] == 0;
    mDefaultLaps = mRules[3];
    mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(mRules[1]);
  } else {
    mPowerupsOff = false;
  }
  mTrackNumber = ChooseTrack(multiplayer, mRules, mDifficulty, mLevel);
  mTrack = new ("RcCars: RcTrack", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcTrack;
  RcRace::SetRunning(this);

  if (AssetManager* assets = AssetManager::sAssetManagerInstance) {
    char name[96];
    // The three handles belong to the shared data, the track and the track's shadows. They are
    // kept because UnInitialize unloads through them, and a negative handle is skipped there.
    mArchives[0] = assets->LoadEverythingInBigfile(kArchive, true, MemMgr::DEF_POOL);
    std::snprintf(name, sizeof name, "data/minigames/rccars/tracks/rccartrack%02d.viv", mTrackNumber);
    mArchives[1] = assets->LoadEverythingInBigfile(name, true, MemMgr::DEF_POOL);
    std::snprintf(name, sizeof name, "data/minigames/rccars/tracks/rccartrack%02d_shadow.viv", mTrackNumber);
    mArchives[2] = assets->LoadEverythingInBigfile(name, true, MemMgr::DEF_POOL);
  }
  // Nothing below works without a track, so the race ends here. What has been loaded so far is
  // left in place for UnInitialize to free.
  if (mTrack == nullptr || !mTrack->Initialize(0.4f, mStartPos, mRacePhysics, mTrackNumber)) {
    char why[48];
    std::snprintf(why, sizeof why, "no track %d", mTrackNumber);
    Refuse(why);
    Ren::Engine::SetVSync(true);
    return;
  }
  mObstacles = new ("RcCars: RcObstacleManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcObstacleManager;
  mPatches = new ("RcCars: RcPatchManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcPatchManager;
  // Obstacles and patches are placed from marker sets that belong to the track, so they have to
  // come after the track's own initialization.
  if (mObstacles != nullptr) {
    mObstacles->Initialize(mStartPos);
    mObstacles->Populate(mTrack->GetMarkerSet(), mStartPos);
  }
  if (mPatches != nullptr) {
    mPatches->Initialize(mStartPos);
    mPatches->Populate(mTrack->GetStripMarkerSet(), mStartPos);
  }
  RcCar::LoadModels();

  mAICount = 0;
  mFinishers = 0;
  // The base's player count is the teams' human players; the race counts them
  // here, as every game does at set-up.
  mNumLocalPlayers = mTeams.mNumPlayers < 1 ? 1 : mTeams.mNumPlayers > kMaxHumans ? kMaxHumans : mTeams.mNumPlayers;
  mHumans = mNumLocalPlayers;
  // -1 marks a lap that has not been driven; CheckSprintWinner skips negative entries when it
  // looks for the best time.
  for (int& t : mLapTimes) t = -1;
  mLastLapStamp = 0;
  // The driver tables are static, so they are read once here, before InitializeAIDriver creates
  // the first driver.
  RcDriverAIEntity::ReadProbabilityTables();
  RcDriverAIEntity::ReadStateTransitions();
  RcDriverAIEntity::ReadStateDurations();
  RcDriverAIEntity::ReadLevelInfo();

  // Indexed by the dare's level from 0, while the names in the data count from 1: entry 0 comes
  // from "sprint_laptime_level1". Without the collection the targets stay 0.
  int sprint[4] = {};
  if (bkDBCollection* c = bkIDatabase::GetCollection("mg_rccars", "tunables")) {
    char name[40];
    for (int i = 0; i < 4; ++i) {
      std::snprintf(name, sizeof name, "sprint_laptime_level%d", i + 1);
      sprint[i] = c->GetInt32FromArray(name, 0);
    }
    bkIDatabase::DestroyCollection(c);
  }
  mSetup = ChooseSetup(mDareType, mDifficulty, mHumans, mDefaultLaps, sprint);

  mPowerups = new ("RcCars: RcPowerupManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcPowerupManager;
  if (mPowerups != nullptr) {
    // The powerup rule is tested before the mode, so switching powerups off also removes the nitro
    // that a sprint would otherwise offer.
    if (mPowerupsOff)
      mPowerups->Initialize(mStartPos, mTrackNumber, RC_POWERUP_NONE, true);
    else if (mSetup.mMode == RC_RACE_SPRINT)
      mPowerups->Initialize(mStartPos, mTrackNumber, RC_POWERUP_NITRO, false);
    else if (mSetup.mMode == RC_RACE_NO_POWERUPS)
      mPowerups->Initialize(mStartPos, mTrackNumber, RC_POWERUP_NONE, true);
    else
      mPowerups->Initialize(mStartPos, mTrackNumber, RC_POWERUP_RANDOM, false);
  }
  mShadows = new ("RcShadowManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcShadowManager;
  if (mShadows != nullptr) mShadows->Initialize();
  // The race draws blob shadows of its own.
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_NONE;

  mVehicle = VehicleType(mTrackNumber);
  // Team and member for each of the first four slots. Slot 0 is the first member of team 0, slot 1
  // the first of team 1, and slots 2 and 3 the next two members of team 0.
  static const int kTeam[4][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}};
  for (int i = 0; i < mSetup.mCarCount && i < 4; ++i) {
    const uint64_t key = mTeams.Member(kTeam[i][0], kTeam[i][1]).mKey;
    if (bkDBCollection* c = bkIDatabase::GetCollection(bkIDatabase::GetKey("bestiary"), key)) {
      mIcons[i] = c->GetUInt8FromArray("rccars_icon", 0);
      bkIDatabase::DestroyCollection(c);
    }
  }
  // Humans fill slots 0 to mHumans - 1 and computer cars the rest. Input, viewports and HUD calls
  // rely on a player number being a car slot, so this order must not change.
  for (int i = 0; i < mHumans; ++i) InitializePlayerDriver(mVehicle, i);
  if (!mTrack->IsSingleCarTrack())
    for (int i = mHumans; i < mSetup.mCarCount; ++i) InitializeAIDriver(mVehicle, i);

  // The step cap is a global shared with the rest of the game, so the old value is kept for
  // UnInitialize to restore.
  mSavedStepCap = gSimPhysicsSingleUpdateTimeCap;
  gSimPhysicsSingleUpdateTimeCap = kPhysicsStepCap;
  if (mScene != nullptr) mSavedViewport = mScene->GetSceneOptions(0);
  // The world draws as many viewports as the sky scene has active, so the sky
  // is split with the 3D scene.
  if (sSkyDomeScene != nullptr) mSavedSkyViewport = sSkyDomeScene->GetSceneOptions(0);
  Ren::Engine* engine = Ren::Engine::GetInstance();
  const bool widescreen = engine != nullptr && engine->IsWideScreen();
  // Needs the finished cars, since each view is set up from mCars.
  RcChaseCamera::InitializeViewports(mScene, sSkyDomeScene, mCars, mHumans, widescreen);
  mInterests = new ("RcCars: RcInterestManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) RcInterestManager;
  if (mInterests != nullptr) mInterests->Initialize(mScene2D, mScene, mHumans, sSkyDomeScene, widescreen);

  mRaceTimer = 0;
  mCountdownRunning = mHudLoaded = mStartAnimDone = mCountdownPaused = mReadyDone = false;
  // Sub-state 3 has no case in UpdateReadyState and so does nothing; UpdateIntro sets 0 when the
  // ready check should begin.
  mReadySubState = 3;
  for (bool& f : mHumanFinished) f = false;
  mResumeCountdown = false;

  // The callbacks hold a pointer to this object. UnInitialize purges them before it frees
  // anything, so that a late gesture cannot arrive at a half-destroyed race.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) {
    callbacks->RegisterCallback("RC_SwitchLeftFromRest", &SwitchLeftFromRestCallback, this);
    callbacks->RegisterCallback("RC_SwitchRightFromRest", &SwitchRightFromRestCallback, this);
    callbacks->RegisterCallback("RC_SwitchLeftAgain", &SwitchLeftAgainCallback, this);
    callbacks->RegisterCallback("RC_SwitchRightAgain", &SwitchRightAgainCallback, this);
    callbacks->RegisterCallback("DB_Boost", &BoostCallback, this);
  }
  // The world's AI stands still during the race, and UpdateGame calls Think on the drivers itself,
  // after the ranking.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  OpenPreGameScreen(Enums::MINIGAME_RCCARS);

  if (Audio* audio = Audio::Instance()) {
    audio->LoadData(static_cast<AUDIODATA>(SoundSet(mVehicle)));
    audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(MusicTrack(mVehicle)));
    // Globals 3 to 6 carry the engine volumes of slots 0 to 3.
    for (int car = 0; car < 4; ++car)
      audio->SetGlobal(static_cast<AUDIOKRENTGLOBALTYPES>(3 + car), EngineVolume(mHumans, car));
  }
  RcChaseCamera::ReadTrackSettings(mTrackNumber);
  RcChaseCamera::InitializeCameras(mHumans, true, multiplayer);
  // Three or four humans mean as many views to draw, so the frame rate is halved for them;
  // UnInitialize lifts this.
  if (engine != nullptr && mHumans > 2) engine->mbForceHalfRate = true;
  Ren::Engine::SetVSync(true);
}

// The handles are reset even without an effect manager, so a repeated call finds nothing left to
// destroy.
void MGRcCars::DestroyMarkers() {
  PartFxManager* fx = gPartFxManager;
  for (GUID& g : mArrows) {
    if (g != GUID_BAD && fx != nullptr) fx->DestroyPartFx(g, 0);
    g = GUID_BAD;
  }
  for (GUID& g : mRings) {
    if (g != GUID_BAD && fx != nullptr) fx->DestroyPartFx(g, 0);
    g = GUID_BAD;
  }
}

// Takes the race apart and gives the world back its managers, views and rendering. The order
// matters: users go before what they use, so the race's physics manager is deleted late, after the
// track has released its part of it. Without owned objects just the base class is shut down, which
// also makes a second call harmless.
void MGRcCars::UnInitialize() {
  if (gRCCarsDisableMinigame || !mOwnsObjects) {
    Minigame::UnInitialize();
    return;
  }
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  gDisableCurvedWorld = false;
  gRenderWorld = true;
  if (mObstacles != nullptr) mObstacles->UnInitialize();
  delete mObstacles;
  mObstacles = nullptr;
  if (mPatches != nullptr) mPatches->UnInitialize();
  delete mPatches;
  mPatches = nullptr;
  if (mPowerups != nullptr) mPowerups->UnInitialize();
  delete mPowerups;
  mPowerups = nullptr;
  if (mShadows != nullptr) mShadows->UnInitialize();
  delete mShadows;
  mShadows = nullptr;
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
  if (mInterests != nullptr) mInterests->UnInitialize();
  delete mInterests;
  mInterests = nullptr;
  // The track leaves the physics manager here, but the object itself is deleted after the cars, so
  // a car shutting down can still reach it.
  if (mTrack != nullptr) mTrack->UnInitialize(mRacePhysics);
  DestroyMarkers();
  for (RcCar*& c : mCars) {
    if (c != nullptr) c->UnInitialize();
    delete c;
    c = nullptr;
  }
  delete mTrack;
  mTrack = nullptr;
  // Models and archives go after the cars, which are the ones drawing with them.
  RcCar::UnloadModels();
  if (AssetManager* assets = AssetManager::sAssetManagerInstance)
    for (int& a : mArchives) {
      if (a >= 0) assets->DeleteEverythingLoadedFromBigfile(a);
      a = -1;
    }
  if (ZizizurEvor* ai = ZizizurEvor::Get()) {
    for (int i = 0; i < mAICount; ++i) ai->DestroyAIEntity(mAIEntities[i]);
    ai->mWorldAIEnabled = true;
  }
  mAICount = 0;
  mCharacterManager = mSavedCharacters;
  if (mSavedCharacters != nullptr) mSavedCharacters->ForceAllInvisible(false, true);
  CloseVizoHud();
  StopRaceSounds();
  if (Audio* audio = Audio::Instance()) {
    audio->StopMusic();
    audio->UnloadData(static_cast<AUDIODATA>(10));
    audio->UnloadData(static_cast<AUDIODATA>(9));
  }
  Minigame::UnInitialize();
  // Deleted after the base class has shut down. The world's manager is then put back first, so
  // that LoadAreaPhysics builds into it and not into freed memory.
  delete mRacePhysics;
  mRacePhysics = nullptr;
  mPhysicsManager = mSavedPhysics;
  if (BriskoWorld* walkable = Walkable()) walkable->LoadAreaPhysics();
  // Back to a single full view. The sky scene is treated the same way because it was split
  // together with the 3D scene.
  if (mScene != nullptr) {
    mScene->SetNumActiveViewPorts(1);
    mScene->SetViewPort(0, mSavedViewport);
  }
  if (sSkyDomeScene != nullptr) {
    sSkyDomeScene->SetNumActiveViewPorts(1);
    sSkyDomeScene->SetViewPort(0, mSavedSkyViewport);
  }
  if (CameraManager* cameras = CameraManager::Get()) cameras->mNumActiveViewports = 1;
  if (gWorld != nullptr) gWorld->EnablePlaceablesDraw(true);
  if (Ren::Engine* engine = Ren::Engine::GetInstance()) engine->mbForceHalfRate = false;
  gSimPhysicsSingleUpdateTimeCap = mSavedStepCap;
  mOwnsObjects = false;
  RcRace::SetRunning(nullptr);
}

// Returns 2 when the minigame is over and 1 while it should keep running. The countdown resume and
// the clearing of the shadows come before the pause test, so they also happen while paused.
int MGRcCars::Update(int ms) {
  if (gRCCarsDisableMinigame) return 2;
  // Set by HandleControllerDisconnect. The next update resumes the countdown animation, unless the
  // pause menu holds it, in which case OnPauseContinue will do so.
  if (mResumeCountdown) {
    if (mHudLoaded && !mCountdownPaused) {
      mCountdownAnimPaused = false;
      MinigameHud::Get().ResumeCountdownAnim();
    }
    mResumeCountdown = false;
  }
  if (mShadows != nullptr) mShadows->Clear();
  if (mPaused) return 1;
  mStateTimer += static_cast<unsigned>(ms);
  RcChaseCamera::InitializeCameras(mHumans, false, Multiplayer());
  // The state is copied because the handlers can change mGameState. The base update and
  // PostUpdateGame below still follow the state the frame began with, and a new state gets its
  // first full frame next time.
  const int state = mGameState;
  int result = 1;
  switch (state) {
    case MGSTATE_PREGAME:
      if (mPlayRequested) {
        ClosePreGameScreen(true);
        InitializeVizoHud();
        mGameState = MGSTATE_INTRO;
        mStateTimer = 0;
      }
      break;
    case MGSTATE_INTRO: UpdateIntro(ms); break;
    case MGSTATE_WAIT_FOR_READY: UpdateReadyState(ms); break;
    case MGSTATE_COUNTDOWN: UpdateCountdown(ms); break;
    case MGSTATE_GAME: UpdateGame(ms); break;
    case MGSTATE_OUTRO: UpdateOutro(ms); break;
    case MGSTATE_POSTGAME: UpdatePostGame(ms); break;
    case MGSTATE_WAIT_FOR_TEARDOWN: result = UpdateWaitForApocalypse(ms); break;
    default: break;
  }
  if (state == MGSTATE_PREGAME || (state >= MGSTATE_INTRO && state <= MGSTATE_POSTGAME)) Minigame::Update(ms);
  if (state >= MGSTATE_INTRO && state <= MGSTATE_GAME) PostUpdateGame(ms);
  return result;
}

// The intro ends when its time is up and the HUD is loaded, whichever comes later. Leaving it
// releases the physics and sets sub-state 0, which starts the ready check.
void MGRcCars::UpdateIntro(int ms) {
  if (mObstacles != nullptr) mObstacles->Update(ms);
  if (mPatches != nullptr) mPatches->Update(ms);
  if (mPowerups != nullptr) mPowerups->Update(ms);
  for (RcCar* c : mCars)
    if (c != nullptr) c->Update(ms);
  if (mStateTimer > static_cast<unsigned>(kIntroMs) && mHudLoaded) {
    SetPhysicsPaused(false);
    mGameState = MGSTATE_WAIT_FOR_READY;
    mReadySubState = 0;
    mBoostWindowOpen = false;
    mStateTimer = 0;
  }
}

// Goes through sub-states, at most one a frame: 0 creates the markers and sounds, 1 waits for the
// humans, 2 starts the countdown and 3 rests. Particle effects are off here, and UpdateCountdown
// turns them on at the go signal.
void MGRcCars::UpdateReadyState(int ms) {
  for (RcCar* c : mCars)
    if (c != nullptr) {
      c->EnableParticleEffects(false);
      c->Update(ms);
    }
  MinigameHud& hud = MinigameHud::Get();
  if (mSetup.mMode == RC_RACE_SPRINT) {
    hud.RcCars_SetDareMode(1);
    hud.Timer_SetVisible(1);
    hud.TargetTime_SetValue(0, 0, mSetup.mTargetTime / 1000);
  }
  hud.Timer_SetValue(0, 0, 0);
  hud.Timer_SetVisible(1);
  Audio* audio = Audio::Instance();
  PartFxManager* fx = gPartFxManager;
  if (!mReadyDone) {
    // The pulse swings between 1000 and 1500 at one unit per millisecond. The ring's scale is 1 -
    // pulse / 1500, so it runs from one third down to zero and back.
    mRingPulse += static_cast<int>(mPulseDirection * static_cast<float>(ms));
    // Multiplayer marks the human cars. Single player also marks the first computer car, to show
    // the rival's level, unless the race has just one car.
    int markers = IsMultiplayer() ? mHumans : 2;
    if (mSetup.mCarCount == 1) markers = 1;
    switch (mReadySubState) {
      case 0: {
        for (int i = 0; i < markers && i < kMaxCars; ++i) {
          RcCar* car = mCars[i];
          if (car == nullptr || fx == nullptr) continue;
          char name[40];
          if (i < mHumans) {
            mRings[i] = fx->CreatePartFx("bk_rccar_ready", car->GetPos() + hmVector3(0.0f, 0.01f, 0.0f));
            // The ring is tied to the player's own view and starts at one third, the scale that
            // matches the pulse of 1000 set below.
            if (PartFx* e = fx->GetPartFx(mRings[i])) {
              e->SetScale(1.0f - 1000.0f / 1500.0f);
              e->SetViewport(i);
            }
            std::snprintf(name, sizeof name, "bk_rccar_ready_arrow_%d", i + 1);
            if (audio != nullptr) audio->PlaySFX(i, static_cast<AUDIOWIIMOTESFX>(kReadySpeaker), 4096);
          } else {
            // The driver is found by comparing cars, as its index is not the slot. Effect names
            // count from 1, so level 0 uses the arrow that ends in 1. A car without a driver shows
            // level 0.
            int level = 0;
            for (int a = 0; a < mAICount; ++a)
              if (mAIEntities[a]->GetCar() == car) level = mAIEntities[a]->GetLevel();
            std::snprintf(name, sizeof name, "bk_rccar_ready_arrow_ai_%d", level + 1);
          }
          mArrows[i] = fx->CreatePartFx(name, car->GetPos() + hmVector3(0.0f, 0.13f, 0.0f));
          if (PartFx* e = fx->GetPartFx(mArrows[i])) {
            e->SetScale(0.0f);
            if (i < mHumans) e->SetViewport(i);
          }
        }
        mRingPulse = 1000;
        mPulseDirection = 1.0f;
        if (audio != nullptr) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kReadyHud), 0, 100);
        mReadySubState = 1;
        break;
      }
      case 1: {
        bool all = true;
        for (int i = 0; i < mHumans; ++i) {
          RcCar* car = mCars[i];
          if (car == nullptr || car->IsReady()) continue;
          // The state timer was zeroed on entering the ready check, so the timeout counts from
          // there. A player who does nothing is made ready by it and cannot hold up the others.
          if (EventFired(i, EVENT_RCCARS_A) || mStateTimer > static_cast<unsigned>(kReadyTimeoutMs)) {
            if (fx != nullptr && mRings[i] != GUID_BAD) fx->DestroyPartFx(mRings[i], 200);
            mRings[i] = GUID_BAD;
            car->SetReadyStatus(true);
            if (audio != nullptr) {
              audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kReadyDoneHud), 0, 100);
              audio->PlaySFX(i, static_cast<AUDIOWIIMOTESFX>(kReadyDoneSpeaker), 4096);
            }
          } else {
            all = false;
            // The clamp stops the pulse from overshooting: from 1490 a frame of 16 ms gives 1506,
            // which is cut to 1500 before the direction turns. Several waiting players share the
            // one pulse, and repeating the clamp for each of them changes nothing.
            if (mRingPulse >= 1500) {
              mRingPulse = 1500;
              mPulseDirection = -1.0f;
            } else if (mRingPulse <= 1000) {
              mRingPulse = 1000;
              mPulseDirection = 1.0f;
            }
            if (PartFx* e = fx != nullptr ? fx->GetPartFx(mRings[i]) : nullptr)
              e->SetScale(1.0f - static_cast<float>(mRingPulse) / 1500.0f);
          }
        }
        if (all) {
          for (int i = 0; i < markers && i < kMaxCars; ++i) {
            // The arrows are given 3000 ms to go, so they fade into the countdown. The handles are
            // forgotten at once, which keeps DestroyMarkers from destroying them again.
            if (fx != nullptr && mArrows[i] != GUID_BAD) fx->DestroyPartFx(mArrows[i], 3000);
            mArrows[i] = GUID_BAD;
            if (i >= mHumans && mCars[i] != nullptr) mCars[i]->SetReadyStatus(true);
          }
          mReadySubState = 2;
        }
        break;
      }
      case 2:
        mReadySubState = 3;
        mReadyDone = true;
        hud.GameStartAnim_Play();
        for (int i = 0; i < mSetup.mCarCount; ++i) hud.BoostMeter_SetValue(i, 1.0f);
        // The zeroed timer is the countdown's origin, which BoostWindow subtracts from
        // kCountdownMs.
        mStateTimer = 0;
        mGameState = MGSTATE_COUNTDOWN;
        break;
      default: break;
    }
  }
  LookForPauseEvents();
}

// Runs the track and its objects while the countdown passes. The boost window is opened here and
// stays open through the change of state; UpdateGame closes it.
void MGRcCars::UpdateCountdown(int ms) {
  if (mObstacles != nullptr) mObstacles->Update(ms);
  if (mPatches != nullptr) mPatches->Update(ms);
  if (mPowerups != nullptr) mPowerups->Update(ms);
  if (mTrack != nullptr) mTrack->Update(ms);
  mCountdownRunning = true;
  for (RcCar* c : mCars)
    if (c != nullptr) c->Update(ms);
  int before = 0, after = 0;
  if (BoostWindow(mGameState, static_cast<int>(mStateTimer), mPreGoWindow, mPostGoWindow, &before, &after))
    mBoostWindowOpen = true;
  if (mStateTimer > static_cast<unsigned>(kCountdownMs)) {
    for (RcCar* c : mCars)
      if (c != nullptr) c->EnableParticleEffects(true);
    // Restarting at zero makes the timer count from go, which the race branch of BoostWindow
    // depends on.
    mStateTimer = 0;
    mGameState = MGSTATE_GAME;
  }
  LookForPauseEvents();
}

// Keeps the looping engine sound of one car in step with its speed. At 0.8 or below the sound
// stops, so standing cars are quiet, and it is started again once the car moves.
void MGRcCars::UpdateEngineSound(int slot) {
  RcCar* car = mCars[slot];
  Audio* audio = Audio::Instance();
  if (car == nullptr || audio == nullptr || slot > 3) return;
  const auto sound = static_cast<AUDIOKRENTBESFX>(kEngineSounds + slot);
  const float speed = car->GetSpeed();
  if (speed <= 0.8f) {
    audio->StopSFX(sound);
    return;
  }
  if (!audio->IsSFXActive(sound)) audio->StartSFX(sound, car->GetAzimuth(), car->GetVolume());
  int azimuth = car->GetAzimuth(), distance = -1;
  // With one human the other cars are heard from that player's car, so their direction is taken
  // relative to its position and heading. With more humans there is no single listener, and the
  // car's own azimuth with distance -1 is used.
  if (mHumans == 1 && slot != 0 && mCars[0] != nullptr) {
    const hmVector3 from = mCars[0]->GetPos();
    const hmVector3 to = car->GetPos();
    azimuth = Audio::GetAzimuth(from, hmAngle(mCars[0]->GetHeading()).AsDir(), to);
    const hmVector3 d = to - from;
    // Uses the squared distance, which saves a root and makes the value grow faster further out: 5
    // units apart gives 100 * 25 / 60, cut to 41.
    distance = static_cast<int>(100.0f * (d.x * d.x + d.y * d.y + d.z * d.z) / 60.0f);
  }
  audio->UpdateSFX(sound, azimuth, EnginePitch(speed, car->IsInAir()), distance);
}

// One frame of racing. Input and track objects come first, then the cars with their pickups, then
// the ranking, and last the things that read it: finishing, knockouts, the drivers and the HUD.
// Moving any of these ahead of the ranking would make them use last frame's places.
void MGRcCars::UpdateGame(int ms) {
  mRaceTimer += static_cast<unsigned>(ms);
  int before = 0, after = 0;
  if (mBoostWindowOpen &&
      !BoostWindow(mGameState, static_cast<int>(mStateTimer), mPreGoWindow, mPostGoWindow, &before, &after))
    mBoostWindowOpen = false;
  HandleActions(ms);
  if (mObstacles != nullptr) mObstacles->Update(ms);
  if (mPatches != nullptr) mPatches->Update(ms);
  if (mPowerups != nullptr) mPowerups->Update(ms);
  if (mTrack != nullptr) mTrack->Update(ms);
  const int count = mSetup.mCarCount;
  // Laps on both sides of the car's update; a difference is how the final lap, the knockout and
  // the sprint timing notice that the line was crossed.
  int lapsBefore[kMaxCars] = {}, lapsAfter[kMaxCars] = {};
  for (int i = 0; i < count; ++i) {
    RcCar* car = mCars[i];
    if (car == nullptr) continue;
    UpdateEngineSound(i);
    lapsBefore[i] = car->GetHighestLap();
    car->Update(ms);
    lapsAfter[i] = car->GetHighestLap();
    // Fires in the one frame where the highest lap becomes the lap count, for example on entering
    // lap 3 of 3. Human cars get it, except in a sprint.
    if (lapsAfter[i] != lapsBefore[i] && lapsAfter[i] == mSetup.mLaps && i < mHumans &&
        mSetup.mMode != RC_RACE_SPRINT)
    {
      MinigameHud::Get().FinalLap_ShowAnimation(i);
      if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kFinalLapHud), 0, 100);
    }
    if (mPowerups != nullptr) {
      const GUID g = mPowerups->PickupPowerup(car, 0.1f);
      if (g != GUID_BAD) {
        car->TriggerPickupEffect();
        const bool fire = mPowerups->GetPowerupType(g) == RC_POWERUP_FIRECRACKER;
        // A raised shield refuses a firecracker: its flag is cleared and the powerup released at
        // once, so it never becomes the car's current powerup.
        if (fire && car->IsShieldUp()) {
          mPowerups->ClearFirecrackerFlag();
          mPowerups->ReleasePowerup(g);
        } else {
          car->SetCurPowerup(g, true, false, true);
          if (fire) {
            const RcPowerup* p = mPowerups->GetRecord(g);
            // In single player the view lasts for the powerup's remaining life, the explosion and
            // 200 more; with several humans it has the fixed length, so a split screen is not held
            // that long.
            const int duration = mHumans > 1 ? gRcCarsInterestCamDuration
                                             : gRcCarsPowerupExplosionDuration + (p != nullptr ? p->mLife : 0) + 200;
            AddInterest(i, i, i, duration, RC_INTEREST_FIRECRACKER);
          }
        }
      }
    }
  }
  float values[kMaxCars] = {};
  int order[kMaxCars];
  for (int i = 0; i < count; ++i) values[i] = mCars[i] != nullptr ? mCars[i]->GetPositionProgress() : -1e9f;
  RankDescending(values, count, order);
  // This order becomes mPlacement. A missing car is given -1e9, which puts it behind the real ones
  // so that it takes no place from them.
  for (int i = 0; i < count; ++i) values[i] = mCars[i] != nullptr ? mCars[i]->GetRaceProgress() : -1e9f;
  RankDescending(values, count, mPlacement);
  for (int p = 0; p < count; ++p)
    if (RcCar* c = mCars[mPlacement[p]]) c->SetCurPlacement(p);
  // Passing the last lap gives the car the next finishing number, counting from 0, and IsFinished
  // keeps it from getting a second one. Two cars that finish in the same frame are numbered in
  // slot order. Knockout races have their own ending and are left out.
  if (mSetup.mMode != RC_RACE_KNOCKOUT && mSetup.mLaps != -1)
    for (int i = 0; i < count; ++i) {
      RcCar* c = mCars[i];
      if (c != nullptr && c->GetHighestLap() > mSetup.mLaps && !c->IsFinished()) c->SetFinishedRace(mFinishers++);
    }
  // Time in first place feeds the score. It stops once the leader has finished, so waiting for the
  // others earns nothing.
  if (RcCar* leader = mCars[mPlacement[0]]; leader != nullptr && !leader->IsFinished())
    leader->ReportTimeInFirstPlace(ms);
  for (int i = 0; i < count; ++i) {
    if (mSetup.mMode == RC_RACE_KNOCKOUT) UpdateKnockout(i, lapsBefore[i], lapsAfter[i]);
    if (mSetup.mMode == RC_RACE_SPRINT) UpdateSprint(i, lapsBefore[i], lapsAfter[i]);
  }
  for (int a = 0; a < mAICount; ++a) mAIEntities[a]->Think(ms, AI_DEPTH_EVALUATE);
  UpdateHud();
}

// Acts only on a car whose highest lap has just risen. The places used are those ranked earlier in
// this frame, so the car behind is the one behind at the line.
void MGRcCars::UpdateKnockout(int slot, int before, int after) {
  const RcCar* car = mCars[slot];
  if (car == nullptr || after <= before) return;
  const int victim = KnockoutVictim(mPlacement, mSetup.mCarCount, car->GetPlace(), before);
  if (victim >= 0 && mCars[victim] != nullptr) mCars[victim]->Deactivate();
}

// Times the laps of slot 0. Crossing into lap 1 is not a finished lap and is skipped, so the first
// time runs from the start of the race. Before is the lap just finished: going from 1 to 2 fills
// entry 0, and the limit of 6 makes entry 5 the last one written.
void MGRcCars::UpdateSprint(int slot, int before, int after) {
  if (slot != 0 || before < 1 || after <= before || before > 6) return;
  mLapTimes[before - 1] = static_cast<int>(mRaceTimer - mLastLapStamp);
  mLastLapStamp = mRaceTimer;
}

// Remembers the first car past the last lap but reports it only when the humans have all finished
// too, and gives -1 until then. A computer car can thus win long before the race ends. If two cars
// cross in the same frame, the lower slot is taken.
int MGRcCars::CheckNormalWinner() {
  if (mSetup.mLaps == -1) return -1;
  for (int i = 0; i < mSetup.mCarCount; ++i) {
    const RcCar* c = mCars[i];
    if (c == nullptr || c->GetHighestLap() <= mSetup.mLaps) continue;
    if (!mFirstFinisherRecorded) {
      mFirstFinisher = i;
      mFirstFinisherRecorded = true;
    }
    if (i < mHumans) mHumanFinished[i] = true;
  }
  for (int h = 0; h < mHumans; ++h)
    if (!mHumanFinished[h]) return -1;
  return mFirstFinisher;
}

// Once the car in slot 0 is knocked out, the current leader is declared the winner if more than
// one car is still in, so the player need not watch the rest. Otherwise the first active car past
// the last lap wins.
int MGRcCars::CheckKnockoutWinner() {
  int inRace = 0;
  for (int i = 0; i < mSetup.mCarCount; ++i)
    if (mCars[i] != nullptr && !mCars[i]->IsDeactivated()) ++inRace;
  if (mCars[0] != nullptr && mCars[0]->IsDeactivated()) return inRace > 1 ? mPlacement[0] : -1;
  for (int i = 0; i < mSetup.mCarCount; ++i) {
    const RcCar* c = mCars[i];
    if (c != nullptr && !c->IsDeactivated() && c->GetHighestLap() > mSetup.mLaps) return i;
  }
  return -1;
}

// Finishing is not enough in a sprint: the best recorded lap is also held against the target. The
// 1 returned for a missed target names no car; it is just a value other than 0, which EndRace
// shows as a loss.
int MGRcCars::CheckSprintWinner() {
  const int winner = CheckNormalWinner();
  if (winner != 0) return winner;
  int best = 100000000;
  for (int t : mLapTimes)
    if (t >= 0 && t < best) best = t;
  return SprintLost(best, mSetup.mTargetTime) ? 1 : 0;
}

// Freezes the physics, shows the outcome and moves on to the outro. In single player the winner is
// 0 for the player and anything else is a loss.
void MGRcCars::EndRace(int winner) {
  mGameState = MGSTATE_OUTRO;
  mStateTimer = 0;
  SetPhysicsPaused(true);
  Audio* audio = Audio::Instance();
  if (!IsMultiplayer()) {
    if (winner == 0) {
      if (audio != nullptr) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kWinHud), 0, 100);
      MinigameHud::Get().WinLose_SetVisible(0, 1);
      mResult = mResult2 = 1;
      mResult3 = 2;
    } else {
      if (audio != nullptr) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kLoseHud), 0, 100);
      MinigameHud::Get().WinLose_SetVisible(1, 1);
      // A win already stored in mResult survives a later lost race, so replaying cannot take it
      // away; mResult2 and mResult3 are overwritten.
      if (mResult != 1) mResult = 2;
      mResult2 = mResult3 = 2;
    }
  } else {
    // The finished human car in the best place is the one shown.
    int shown = -1;
    for (int h = 0; h < mHumans; ++h)
      if (const RcCar* c = mCars[h]; c != nullptr && c->IsFinished() && (shown < 0 || c->GetPlace() < mCars[shown]->GetPlace()))
        shown = h;
    if (audio != nullptr) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kLoseHud), 0, 100);
    MinigameHud::Get().MultiplayerWin_SetVisible(shown, 1);
  }
  StopRaceSounds();
}

// Runs after the base update, from the intro on, to feed the cameras and look for a winner. The
// pause is tested again because the menu can have been opened since Update made its own test.
void MGRcCars::PostUpdateGame(int ms) {
  if (mPaused) return;
  if (CameraManager* cameras = CameraManager::Get())
    for (int p = 0; p < mHumans; ++p)
      if (auto* cam = static_cast<RcChaseCamera*>(cameras->GetRcChaseCamera(static_cast<unsigned>(p))))
        if (const RcCar* car = mCars[p]) {
          cam->mLanePos = car->GetLanePos();
          cam->mPrevLanePos = car->GetSwitchOriginLanePos();
          cam->mCarPos = car->GetActualPos();
        }
  for (RcCar* c : mCars)
    if (c != nullptr) c->PostUpdate(ms);
  if (mInterests != nullptr) mInterests->Update(ms);
  int winner = -1;
  switch (mSetup.mMode) {
    case RC_RACE_KNOCKOUT: winner = CheckKnockoutWinner(); break;
    case RC_RACE_SPRINT: winner = CheckSprintWinner(); break;
    case RC_RACE_NO_POWERUPS:
    case RC_RACE_NORMAL: winner = CheckNormalWinner(); break;
    default: break;
  }
  if (winner >= 0) EndRace(winner);
}

// Leaves the cars moving on their own for kOutroMs, then collects the results and opens the
// post-game screen. The HUD is closed first, so ResetMiniGame has to open it again for a replay.
void MGRcCars::UpdateOutro(int ms) {
  if (mObstacles != nullptr) mObstacles->Update(ms);
  if (mPatches != nullptr) mPatches->Update(ms);
  if (mPowerups != nullptr) mPowerups->Update(ms);
  for (RcCar* c : mCars)
    if (c != nullptr) c->Update(ms);
  if (mStateTimer <= static_cast<unsigned>(kOutroMs)) return;
  CloseVizoHud();
  PostGameInfo info;
  // Per car: seconds in first place, pickups, powerup attacks and bumps, and
  // the score they make.
  info.mStatCount = 4;
  for (int i = 0; i < mSetup.mCarCount; ++i)
    if (const RcCar* c = mCars[i]; c != nullptr && i < PostGameInfo::kMaxCharacters) {
      info.mPlacements[i] = c->GetPlace();
      info.mStats[i][0] = c->GetTimeInFirstPlace() / 1000;
      info.mStats[i][1] = c->GetNumPickups();
      info.mStats[i][2] = c->GetNumPowerupAttacks();
      info.mStats[i][3] = c->GetNumBumps();
      info.mScores[i] = CalcScore(i);
    }
  const bool won = mResult == 1;
  // Single player reports 0 for a win and 4 for a loss, a number beyond the first four slots.
  // Multiplayer reports the slot of the first finisher.
  info.mWinner = IsMultiplayer() ? mFirstFinisher : (won ? 0 : 4);
  info.mGameValues[0] = won ? 1 : 0;
  info.mGameValues[1] = won ? 0 : 1;
  info.mPlayerCount = mHumans;
  info.mCharacterCount = mSetup.mCarCount < 4 ? mSetup.mCarCount : 4;
  info.mDareType = static_cast<int>(mDareType);
  mPostGame = info;
  OpenPostGameScreen(Enums::MINIGAME_RCCARS, &info);
  mGameState = MGSTATE_POSTGAME;
  mStateTimer = 0;
  if (mInterests != nullptr) mInterests->Reset();
}

// Choice 0 plays again and choice 1 leaves; other values mean the player is still deciding. The
// choice is set back to -1 so that it acts once. A replay also releases the physics, which EndRace
// had paused.
void MGRcCars::UpdatePostGame(int) {
  if (mPostGameChoice == 0) {
    mPostGameChoice = -1;
    ClosePostGameScreen(true);
    ResetMiniGame();
    SetPhysicsPaused(false);
  } else if (mPostGameChoice == 1) {
    mPostGameChoice = -1;
    ClosePostGameScreen(true);
    if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
    mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
    mStateTimer = 0;
  }
}

// Gives 2, the end of the minigame, when the fade is complete. Without a world there is no fade to
// wait for, so it ends at once.
int MGRcCars::UpdateWaitForApocalypse(int) {
  BriskoWorld* world = Walkable();
  return world == nullptr || world->IsMinigameFadeEffectComplete() ? 2 : 1;
}

// Turns each human's input into calls on the car in the same slot. A player in a conversation is
// skipped, so menu or dialogue presses do not drive the car.
void MGRcCars::HandleActions(int ms) {
  for (int p = 0; p < mHumans && p < kMaxHumans; ++p) {
    Controller* c = Controller::Get(p);
    RcCar* car = mCars[p];
    if (c == nullptr || car == nullptr || c->GetCurrentControllerState() == STATE_CONVERSATION) continue;
    if (c->GetEventState(EVENT_RCCARS_B).mFired != 0) {
      car->ClearPowerupTimer();
      car->UsePowerup();
    }
    const hmVector3 acc = c->GetCoreAccelerometers();
    const int tilt = TiltDirection(hmAngle(acc).GetValue());
    // Holding the tilt does not queue up changes: a new one starts only after the current one is
    // over and if the car allows that side.
    if (tilt != 0 && !car->IsSwitchingLanes() && car->CanSwitchLanes(tilt < 0)) car->SwitchLanes(tilt < 0);
    if (c->GetEventState(EVENT_RCCARS_A_DOUBLEDOWN).mFired != 0) {
      car->ClearBoostTimer();
      car->Boost(true, ms);
    }
    if (c->GetEventState(EVENT_RCCARS_A_PRESSED).mFired != 0) {
      // Indexed by the raw difficulty and not by DifficultyColumn, so entry 4 belongs to
      // difficulty 4. The lowest difficulty gives the strongest push, 1.07, and an unknown one
      // gives 1.0.
      static const float kPush[5] = {1.07f, 1.02f, 1.0f, 1.0f, 1.05f};
      const int d = static_cast<int>(mDifficulty);
      car->ClearAccelerateTimer();
      car->Accelerate(d >= 0 && d < 5 ? kPush[d] : 1.0f);
    }
    if (c->GetEventState(EVENT_RCCARS_1).mFired != 0) car->Honk();
  }
  LookForPauseEvents();
}

// Opens the menu for the player who asked. During the countdown the HUD animation has to stop too,
// or it would reach go before the race does.
void MGRcCars::LookForPauseEvents() {
  for (int p = 0; p < mHumans; ++p) {
    if (!EventFired(p, EVENT_PAUSE_ON) || mPaused || mPauseReopenDelay > 0) continue;
    OpenPauseMenu(Enums::MINIGAME_RCCARS, p);
    SetPhysicsPaused(true);
    if (mGameState == MGSTATE_COUNTDOWN) {
      MinigameHud::Get().PauseCountdownAnim();
      mCountdownPaused = mCountdownAnimPaused = true;
    }
  }
}

void MGRcCars::OnPauseContinue() {
  if (mCountdownPaused) {
    MinigameHud::Get().ResumeCountdownAnim();
    mCountdownAnimPaused = false;
  }
  mCountdownPaused = false;
  // Physics is released only outside the states from the outro to teardown. There EndRace had
  // stopped it on purpose, and closing the menu must not start it again.
  if (mGameState < MGSTATE_OUTRO || mGameState > MGSTATE_WAIT_FOR_TEARDOWN) SetPhysicsPaused(false);
  Minigame::OnPauseContinue();
}

// The physics paused by the menu is not released in this method; the restarted intro does that
// when it ends.
void MGRcCars::OnPauseReset() {
  if (mCountdownPaused) {
    MinigameHud::Get().GameStartAnim_Reset();
    mCountdownAnimPaused = false;
  }
  mCountdownPaused = false;
  ResetMiniGame();
  Minigame::OnPauseReset();
  mGameState = mHudLoaded ? MGSTATE_INTRO : MGSTATE_LOADING;
}

void MGRcCars::OnPauseQuit() {
  SetPhysicsPaused(false);
  Minigame::OnPauseQuit();
}

// Only the countdown needs this, because its animation runs apart from the state timer. The flag
// makes repeated reports count once until Update has resumed the animation.
void MGRcCars::HandleControllerDisconnect() {
  if (mGameState != MGSTATE_COUNTDOWN || mResumeCountdown) return;
  if (mHudLoaded) {
    MinigameHud::Get().PauseCountdownAnim();
    mCountdownAnimPaused = true;
  }
  mResumeCountdown = true;
}

// Puts the race back to the intro without reloading: track, cars, drivers and managers are kept
// and reset in place. It serves both a replay from the results screen and a restart from the pause
// menu.
void MGRcCars::ResetMiniGame() {
  // After the outro the HUD is closed and has to be opened again; after a pause it is still open
  // and is kept.
  if (!mHudLoaded && !mHudOpen && mOwnsObjects) InitializeVizoHud();
  StopRaceSounds();
  mCameraType = CAMERA_RCCHASE;
  mControlType = 9;
  mGameState = MGSTATE_INTRO;
  mStateTimer = 0;
  mFinishers = 0;
  mFirstFinisherRecorded = false;
  mFirstFinisher = -1;
  for (bool& f : mHumanFinished) f = false;
  // The stamp has to go back together with mRaceTimer below, because UpdateSprint subtracts one
  // from the other as unsigned numbers.
  mLastLapStamp = 0;
  for (int& t : mLapTimes) t = -1;
  if (mPatches != nullptr && mTrack != nullptr) {
    mPatches->Reset();
    mPatches->Populate(mTrack->GetStripMarkerSet(), mStartPos);
  }
  if (mPowerups != nullptr) mPowerups->Reset(mPowerupsOff);
  if (mInterests != nullptr) mInterests->Reset();
  MinigameHud& hud = MinigameHud::Get();
  if (mHudLoaded) {
    hud.Scoreboard_Reset();
    hud.ScoreboardAnim_Update(0, 0, 0, 0);
    hud.Timer_SetValue(0, 0, 0);
    hud.Timer_SetVisible(1);
    for (int p = 0; p < mHumans; ++p) {
      char16_t text[kLapTextSize];
      const Locale* strings = WorldHud::Get().GetStringTable();
      const char16_t* format = strings != nullptr ? strings->GetString("T_Lap") : nullptr;
      FormatLapText(format != nullptr ? format : u"T_Lap %d/%d", 0, mSetup.mLaps, text, kLapTextSize);
      hud.LapCounter_SetValue(p, text);
      hud.LapCounter_SetVisible(p, 0);
      hud.Position_SetVisibility(p, false);
    }
  }
  for (RcCar* c : mCars)
    if (c != nullptr) {
      c->ClearAccelerateTimer();
      c->ClearBoostTimer();
      c->ClearPowerupTimer();
      c->Reset();
    }
  if (mHudLoaded)
    for (int p = 0; p < mHumans; ++p) hud.Icon_SetVisible(p, -1, 1);
  for (int a = 0; a < mAICount; ++a) mAIEntities[a]->Reset();
  mRaceTimer = 0;
  mCountdownRunning = false;
  // Set so that UpdateIntro waits for nothing but the intro time. It has to follow the HUD blocks
  // above, which use the old value to skip a screen that was just opened.
  mHudLoaded = true;
  mStartAnimDone = mCountdownPaused = mReadyDone = false;
  mReadySubState = 3;
  // A restart during the ready check would otherwise leave rings and arrows behind, and the next
  // check would overwrite their handles.
  DestroyMarkers();
  RcChaseCamera::InitializeCameras(mHumans, true, Multiplayer());
}

void MGRcCars::Draw(Ren::SceneContext& context) {
  if (!mActive || gRCCarsDisableMinigame) return;
  if (mObstacles != nullptr) mObstacles->Render();
  if (mPatches != nullptr) mPatches->Render();
  if (mPowerups != nullptr) mPowerups->RenderPowerupPickups();
  if (mTrack != nullptr) mTrack->Render(context);
  for (RcCar* c : mCars)
    if (c != nullptr) c->Render(context);
  if (mShadows != nullptr) mShadows->Render();
}

// Accepts a start boost while the window is open and if the car has the ability. The sound plays
// just for an accepted boost, so the player can hear that the timing was right.
void MGRcCars::ProcessBoostGesture(int player) {
  if (!mBoostWindowOpen || player < 0 || player >= mHumans) return;
  RcCar* car = mCars[player];
  if (car == nullptr || !car->HasBoostOffLineAbility()) return;
  car->Boost(true, 0);
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kStartBoostHud), 0, 100);
}

// A human car changes lanes by tilt alone: the queue leaves it as it is.
void MGRcCars::SwitchLanes(int player, bool fromRest, bool toLower) {
  if (fromRest || player < 0 || player >= mHumans) return;
  if (RcCar* car = mCars[player]) car->AddToSwitchLaneQueue(toLower);
}

// The user pointer is the race that Initialize registered, and the channel is the player number.
// The four lane callbacks differ only in two flags: whether the movement began at rest and whether
// it goes to the lower lane, which is left.
void MGRcCars::SwitchLeftFromRestCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  if (out != nullptr && user != nullptr) static_cast<MGRcCars*>(user)->SwitchLanes(out->channel, true, true);
}
void MGRcCars::SwitchRightFromRestCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  if (out != nullptr && user != nullptr) static_cast<MGRcCars*>(user)->SwitchLanes(out->channel, true, false);
}
void MGRcCars::SwitchLeftAgainCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  if (out != nullptr && user != nullptr) static_cast<MGRcCars*>(user)->SwitchLanes(out->channel, false, true);
}
void MGRcCars::SwitchRightAgainCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  if (out != nullptr && user != nullptr) static_cast<MGRcCars*>(user)->SwitchLanes(out->channel, false, false);
}
void MGRcCars::BoostCallback(const Vorn::Zemba::ZembaOutput* out, void* user) {
  if (out != nullptr && user != nullptr) static_cast<MGRcCars*>(user)->ProcessBoostGesture(out->channel);
}
