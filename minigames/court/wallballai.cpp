/*
 * Turns per-difficulty percentages and random rolls into serves and swings by the computer's kid.
 * The entity offers one drive per evaluation, and each drive keeps a pointer to the entity's
 * percentages, so changing them also affects a drive already running. The hit drive settles hit or
 * miss once, up front, then compares the kid's timing window with that decision on each think
 * until it has swung. The free functions take their rolls as arguments and touch no shared state.
 */
#include "minigames/court/wallballai.h"

#include "core/db.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"

namespace {

ZizizurEvor::AIEntitySizeTracker sEntitySize(static_cast<int>(sizeof(WallballAIEntity)));
ZizizurEvor::CompulsionSizeTracker sServeSize(static_cast<int>(sizeof(WallballServeCompulsion)));
ZizizurEvor::CompulsionSizeTracker sHitSize(static_cast<int>(sizeof(WallballHitBallCompulsion)));
ZizizurEvor::CompulsionSizeTracker sIdleSize(static_cast<int>(sizeof(WallballIdleCompulsion)));

// Taken off both ends of the hit window, so an intended hit keeps clear of the edges.
constexpr int kNarrowMs = 40;
constexpr int kMissNear = 25, kMissFar = 75;

const char* CollectionFor(int difficulty) {
  switch (difficulty) {
    case 1: return "level_medium";
    case 2: return "level_hard";
    case 3: return "level_stickerking";
    default: return "level_easy";
  }
}

// Both bounds are exclusive: 26 to 74 ms passes, 25 and 75 do not.
bool InMissBand(int ms) { return ms > kMissNear && ms < kMissFar; }

}  // namespace

// One roll is held against both percentages. With the default level 5 values, 75 and 65, a roll of
// 70 hits normally but misses on a dive. Levels outside the arrays are clamped to their ends.
WallballHitRoll WallballDecideHit(const WallballAIDifficultyInfo& info, int roll, int level) {
  if (level < 0) level = 0;
  if (level >= WallballAIDifficultyInfo::kNumSpeedLevels) level = WallballAIDifficultyInfo::kNumSpeedLevels - 1;
  return WallballHitRoll{roll < info.mHit[level], roll < info.mDiveHit[level]};
}

int WallballChooseModifier(const WallballAIDifficultyInfo& info, int lobRoll, bool powerHit, bool megaHit,
                           int powerRoll) {
  int modifier = WallballCharacter::MODIFIER_NONE;
  if (lobRoll < info.mLob) modifier = WallballCharacter::MODIFIER_LOB;
  // Tested last, so power replaces a lob. With the defaults, a lob roll of 3 and a power roll of
  // 20 stay a lob at 5 percent, but become power when the mega hit raises the limit to 35.
  if (powerHit && powerRoll < (megaHit ? info.mMegaHit : info.mPowerHit)) modifier = WallballCharacter::MODIFIER_POWER;
  return modifier;
}

// Times count down: early is the time until the window opens, late until it closes, and negative
// means already past.
bool WallballShouldSwing(bool miss, bool dive, bool missEarly, int early, int late, int narrowEarly, int narrowLate,
                         float timingTarget) {
  if (miss) {
    if (dive) return false;  // the computer lets the ball go
    if (missEarly) {
      if (InMissBand(early)) return true;
      if (early >= kMissFar) return false;
    }
    // Late miss, 26 to 74 ms after the window closed. An early miss also ends up here if no think
    // fell inside its band.
    return InMissBand(-late);
  }
  if (narrowEarly > 0) return false;
  if (dive) return true;
  // Equal ends would divide by zero below.
  if (narrowLate == narrowEarly) return true;
  // Share of the narrowed window already gone. With early -100 and late 100 it runs from -60 to
  // 60, giving 60 / 120 = 0.5, which swings for a target of 0.4.
  const float passed = static_cast<float>(-narrowEarly) / static_cast<float>(narrowLate - narrowEarly);
  return passed > timingTarget;
}

WallballAIEntity::WallballAIEntity(Character* character) : AIEntity(character) {}

WallballAIEntity::~WallballAIEntity() = default;

void WallballAIEntity::SetDifficultyLevel(Enums::MiniGameDifficultyLevel level) {
  // Starts from the struct's defaults, which stay in force when the collection is not found.
  mInfo = WallballAIDifficultyInfo();
  mInfo.mDifficulty = level;
  bkDBCollection* db = bkIDatabase::GetCollection(MGWallball::kClassName, CollectionFor(level));
  if (db == nullptr) return;
  mInfo.mSuperServe = db->GetUInt8FromArray("ai_super_serve_percentage", 0);
  mInfo.mPowerHit = db->GetUInt8FromArray("ai_power_hit_percentage", 0);
  mInfo.mMegaHit = db->GetUInt8FromArray("ai_mega_hit_percentage", 0);
  mInfo.mLob = db->GetUInt8FromArray("ai_lob_hit_percentage", 0);
  for (int i = 0; i < WallballAIDifficultyInfo::kNumSpeedLevels; ++i) {
    mInfo.mHit[i] = db->GetUInt8FromArray("ai_hit_percentage", i);
    mInfo.mDiveHit[i] = db->GetUInt8FromArray("ai_dive_hit_percentage", i);
  }
  bkIDatabase::DestroyCollection(db);
}

// A drive is offered only if its priority is above the one passed in. Serve is tested before hit
// despite its lower number, so a kid waiting to serve gets the serve drive first.
Compulsion* WallballAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (mKid == nullptr || mGame == nullptr) return nullptr;
  const bool game = mGame->mGameState == Minigame::MGSTATE_GAME;
  // An exhausted compulsion pool offers nothing: the computer waits for the next think.
  if (game && priority < kServePriority && mKid->IsPlayerWaitingToServe())
    return NewCompulsion<WallballServeCompulsion>(this, mKid, &mInfo, mGame);
  const Wallball* ball = mGame->GetWallball(0);
  if (game && priority < kHitPriority && mKid->IsActivePlayer() && ball != nullptr && ball->IsBallInPlay()) {
    WallballHitBallCompulsion* hit = NewCompulsion<WallballHitBallCompulsion>(this, mKid, &mInfo, mGame);
    // Without this the drive would keep both hit flags false and play for a miss.
    if (hit != nullptr) hit->Initialize();
    return hit;
  }
  if (priority < kIdlePriority) return NewCompulsion<WallballIdleCompulsion>(this, mKid, &mInfo, mGame);
  return nullptr;
}

bool WallballCompulsion::InGameState() const { return mGame != nullptr && mGame->mGameState == Minigame::MGSTATE_GAME; }

bool WallballCompulsion::NoOrder() {
  mEdict.mKind = Edict::kNone;
  return true;
}

WallballServeCompulsion::WallballServeCompulsion(AIEntity* owner, WallballCharacter* kid,
                                                 const WallballAIDifficultyInfo* info, MGWallball* game)
    : WallballCompulsion(owner, WallballAIEntity::kServePriority, kid, info, game), mDelay(AIRand(500, 1500)) {}

bool WallballServeCompulsion::IsValid() const {
  return InGameState() && mKid != nullptr && mGame->GetCourt() != nullptr && mKid->IsPlayerWaitingToServe();
}

bool WallballServeCompulsion::Think(int ms) {
  if (!IsValid()) return false;
  // Checked before the time is added: with a delay of 500 and 100 ms thinks, the serve comes on
  // the sixth think.
  if (mElapsed >= mDelay) mKid->DoServe(AIRand(0, 99) < mInfo->mSuperServe);
  mElapsed += ms;
  return NoOrder();
}

// Rolled once per drive, because rolling again on each think would give a planned miss repeated
// chances to become a hit.
void WallballHitBallCompulsion::Initialize() {
  mTimingTarget = static_cast<float>(AIRand(0, 1000)) / 1000.0f;
  if (!InGameState() || mInfo == nullptr) return;
  const int roll = AIRand(0, 99);
  int level = mGame->GetCurrentLevel();
  if (level > 5) level = 5;
  const WallballHitRoll r = WallballDecideHit(*mInfo, roll, level);
  mWillHit = r.mWillHit;
  mWillHitDive = r.mWillHitDive;
  mMissEarly = AIRand(0, 1) == 0;
}

bool WallballHitBallCompulsion::IsValid() const {
  if (!InGameState() || mInfo == nullptr || mKid == nullptr || mGame->GetCourt() == nullptr) return false;
  const Wallball* ball = mGame->GetWallball(0);
  return mKid->IsActivePlayer() && ball != nullptr && ball->IsBallInPlay();
}

bool WallballHitBallCompulsion::Think(int) {
  if (!IsValid()) return false;
  if (mSwung) return NoOrder();
  const int tb = mKid->GetTimeToBallLocation();
  int early = 0, late = 0;
  if (!mKid->CalcHitTimingWindow(early, late, false)) return false;
  bool dive = false;
  // Out of swing range, with tb beyond the narrowed close, the window is recomputed for a dive.
  // For example, late 100 and tb 80 qualify, since 80 > 60.
  if (tb > 0 && !mKid->IsInSwingRange() && tb > late - kNarrowMs) {
    if (!mKid->CalcHitTimingWindow(early, late, true)) return false;
    dive = true;
  }
  const bool miss = dive ? !mWillHitDive : !mWillHit;
  // Misses are timed from the full window, so they land outside it; hits use the narrowed one.
  if (!WallballShouldSwing(miss, dive, mMissEarly, early, late, early + kNarrowMs, late - kNarrowMs, mTimingTarget))
    return NoOrder();
  const int type = AIRand(0, 1);
  const int lobRoll = AIRand(0, 99);
  const bool powerHit = mKid->IsPowerHitAvailable();
  const int powerRoll = powerHit ? AIRand(0, 99) : 100;
  const int modifier = WallballChooseModifier(*mInfo, lobRoll, powerHit, mKid->IsMegaHitAvailable(), powerRoll);
  const float power = static_cast<float>(AIRand(100, 900)) / 1000.0f;
  mKid->DoSwing(static_cast<WallballCharacter::SwingType>(type),
                static_cast<WallballCharacter::SwingModifierType>(modifier), true, power);
  // Limits the drive to one swing; later thinks only clear the order.
  mSwung = true;
  return NoOrder();
}

// Unlike the other drives, idle does not need the game state, so it stays valid outside play.
bool WallballIdleCompulsion::IsValid() const {
  return mGame != nullptr && mInfo != nullptr && mKid != nullptr && mGame->GetCourt() != nullptr;
}
