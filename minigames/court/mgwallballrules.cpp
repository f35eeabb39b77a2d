// The wallball rules: tunables by difficulty and dare, the multiplayer rules,
// turn passing and the rally count, the rally's speed-up, point, round and
// match ends with their results, the score and the post-game record.
#include <cstdint>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "foundation/system/printstr.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "world/minigamehud.h"
#include "world/worldhud.h"

namespace {

// A difficulty outside 1 to 3 falls back to the easy collection, so the lookup gets a usable name
// for whatever value it is given.
const char* LevelCollection(int difficulty) {
  switch (difficulty) {
    case 1: return "level_medium";
    case 2: return "level_hard";
    case 3: return "level_stickerking";
    default: return "level_easy";
  }
}

// The hits per speed level divide the counts: a value below 1 is used as 1.
uint8_t AtLeastOne(uint8_t n, const char* what) {
  if (n >= 1) return n;
  PRINT_string("MGWallball: \"%s\" is %d; 1 is used\n", what, n);
  return 1;
}

}  // namespace

// The clamp is repeated here because the field is public and can be written without AtLeastOne.
// The result is a divisor in GetCurrentLevel, UpdateSpeedProgression and CycleActiveCharacter,
// where 0 would be an integer division by zero.
int MGWallball::HitsPerSpeedLevel() const {
  return mDifficultyInfo.mRallysPerSpeedLevel >= 1 ? mDifficultyInfo.mRallysPerSpeedLevel : 1;
}

// Counts from the rally, not from mSpeedCount, so a lob's cut does not lower it. It has no upper
// limit: at 5 hits per level, 12 hits give level 2 and 40 hits give level 8, which is past the
// speed tables, so do not index them with it.
int MGWallball::GetCurrentLevel() const { return mRallyCount / HitsPerSpeedLevel(); }

// Without the collection the speeds already in mDifficultyInfo stay in force. The solo dares
// overwrite mRallysPerSpeedLevel in InitializeDare, so this has to run before that or their
// override is lost.
void MGWallball::InitializeDifficulty() {
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, LevelCollection(mDifficulty));
  if (db == nullptr) {
    PRINT_string("MGWallball: no \"%s\" in %s; the default speeds are used\n", LevelCollection(mDifficulty), kClassName);
    return;
  }
  mDifficultyInfo.mRallysPerSpeedLevel = AtLeastOne(db->GetUInt8FromArray("rallys_per_speed_level", 0),
                                                    "rallys_per_speed_level");
  for (int i = 0; i < WallballDifficultyInfo::kNumSpeedLevels; ++i) {
    mDifficultyInfo.mBallSpeedLevels[i] = db->GetFloatFromArray("ball_speed_levels", i);
    mDifficultyInfo.mCharacterSpeedLevels[i] = db->GetFloatFromArray("character_speed_levels", i);
  }
  bkIDatabase::DestroyCollection(db);
}

// The values are cleared first, so a missing collection or a difficulty index past the table
// leaves them at 0 and CalcScore then gives 0 for everyone.
void MGWallball::InitScoringSchema() {
  mScoreMegaHit = mScoreWarp = mScoreSuperBall = mScorePoint = 0;
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, "scoring");
  if (db == nullptr) return;
  const int k = GetArrayIndexFromDiffLevel(mDifficulty);
  // The length of the first array stands for all four, so the four scoring arrays must be kept
  // equally long in the data.
  if (k < db->GetArrayCount("score_megahit")) {
    mScoreMegaHit = db->GetUInt32FromArray("score_megahit", k);
    mScoreWarp = db->GetUInt32FromArray("score_warp", k);
    mScoreSuperBall = db->GetUInt32FromArray("score_superball", k);
    mScorePoint = db->GetUInt32FromArray("score_ingame_point", k);
  }
  bkIDatabase::DestroyCollection(db);
}

// Sets the round count, the number of kids, the allowed hits and the power-ups for the dare being
// played. It calls into mPowerups without a test, so the power-up manager must exist by then.
// ProcessRules writes the round count and the power-ups too, so whichever of the two runs later
// decides them.
void MGWallball::InitializeDare() {
  mLobAllowed = true;
  mPowerHitsAllowed = true;
  mNumCharacters = 2;
  mNumRounds = 0;
  bkDBCollection* db = bkIDatabase::GetCollection(kClassName, "dare_tweakables");
  // Both readers give 0 when the collection is missing, so the switch below still runs. A round
  // count of 0 then means that the first point wins the match, because the test is more than
  // mNumRounds / 2 points.
  auto i32 = [&](const char* key, int i) { return db != nullptr ? db->GetInt32FromArray(key, i) : 0; };
  auto u8 = [&](const char* key) { return db != nullptr ? db->GetUInt8FromArray(key, 0) : uint8_t{0}; };
  const auto normalTimes = [&] {
    mPowerups->SetPowerUpSpawnTimes(i32("normal_powerup_min_spawn_time", 0), i32("normal_powerup_max_spawn_time", 0));
    mPowerups->SetPowerUpNumHits(i32("normal_powerup_min_wallhits", 0), i32("normal_powerup_max_wallhits", 0));
  };
  const auto increasedTimes = [&] {
    mPowerups->SetPowerUpSpawnTimes(i32("increased_powerup_min_spawn_time", 0),
                                    i32("increased_powerup_max_spawn_time", 0));
    mPowerups->SetPowerUpNumHits(i32("increased_powerup_min_wallhits", 0), i32("increased_powerup_max_wallhits", 0));
  };
  // A solo dare is one round with one kid, and the rally count has to reach mSoloTarget. The hits
  // per speed level are replaced as well, through AtLeastOne because a missing value reads as 0.
  const auto solo = [&](const char* count, const char* perLevel) {
    mNumRounds = 1;
    mNumCharacters = 1;
    mSoloTarget = i32(count, 0);
    mLobAllowed = false;
    mPowerHitsAllowed = false;
    mDifficultyInfo.mRallysPerSpeedLevel = AtLeastOne(u8(perLevel), perLevel);
  };
  switch (static_cast<int>(mDareType)) {
    // Normal play: the number of rounds depends on the difficulty, whereas the dares below read
    // the first entry of their own keys.
    case -1:
      mNumRounds = i32("normal_play_num_rounds", GetArrayIndexFromDiffLevel(mDifficulty));
      mPowerups->EnableAllPowerUps(true);
      normalTimes();
      break;
    case 30:
      mNumRounds = i32("powerdown_easy_num_rounds", 0);
      mPowerups->EnableAllPowerUps(false);
      break;
    case 31:
      mNumRounds = i32("powerdown_med_num_rounds", 0);
      mPowerups->EnableAllPowerUps(false);
      break;
    case 32:
      solo("solo_easy_rally_count", "solo_easy_rallys_per_speed_level_override");
      mPowerups->EnableAllPowerUps(false);
      break;
    case 33:
      solo("solo_med_rally_count", "solo_med_rallys_per_speed_level_override");
      mPowerups->EnableAllPowerUps(false);
      break;
    case 34:
      solo("solo_hard_rally_count", "solo_hard_rallys_per_speed_level_override");
      mPowerups->EnableAllPowerUps(false);
      // The order matters: everything is switched off first and the one power-up back on after it.
      // The reverse order would leave none.
      mPowerups->EnablePowerUp(WallballPowerupManager::POWERUP_SUPER_BALL, true);
      normalTimes();
      break;
    case 35:
    case 36:
    case 37:
      // These three dares differ here in their round count alone; the warp ball and the raised
      // spawn rates are common to them.
      mNumRounds = i32(mDareType == 35   ? "warp_challenge_num_rounds"
                       : mDareType == 36 ? "speed_challenge_num_rounds"
                                         : "warpspeed_challenge_num_rounds",
                       0);
      mPowerups->EnableAllPowerUps(false);
      mPowerups->EnablePowerUp(WallballPowerupManager::POWERUP_WARP_BALL, true);
      increasedTimes();
      break;
    // An unlisted dare keeps the two-kid defaults from the top, with mNumRounds at 0 and the
    // power-ups as they were.
    default: break;
  }
  if (db != nullptr) bkIDatabase::DestroyCollection(db);
}

// Applies the multiplayer rules, five entries read by position. With no rules set, the values from
// the difficulty and dare set-up stand.
void MGWallball::ProcessRules() {
  if (mRules == nullptr) return;
  mLevel = mRules[0];
  mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(mRules[1]);
  // The rule holds the points needed to win and is turned into a best-of count. For 3 it gives 5
  // rounds; UpdateGame then ends the match above 5 / 2 = 2 points, which is at 3.
  mNumRounds = 2 * mRules[2] - 1;
  mPowerups->EnableAllPowerUps(mRules[3] == 1);
  mMegaHitsAllowed = mRules[4] == 1;
}

// Blends between neighbouring speed levels, so the rally speeds up a little with each counted hit
// instead of in jumps. With the default tables, 5 hits per level and a count of 7, the level is 1
// and the fraction 0.4: the ball gets 0.6 * 1.3 + 0.4 * 1.6 = 1.42 and the kids 0.6 * 1.0 + 0.4 *
// 1.2 = 1.08.
void MGWallball::UpdateSpeedProgression() {
  const int n = HitsPerSpeedLevel();
  int level = mSpeedCount / n;
  float fraction = static_cast<float>(mSpeedCount % n) / static_cast<float>(n);
  // The blend reads level + 1, so the top level is expressed as the last pair with a fraction of
  // 1. A count of 25 at 5 hits per level gives level 5, which becomes level 4 with fraction 1, and
  // the ball stays at 2.3 from there on. Without the clamp the read would pass the end of the
  // table.
  if (level >= WallballDifficultyInfo::kNumSpeedLevels - 1) {
    level = WallballDifficultyInfo::kNumSpeedLevels - 2;
    fraction = 1.0f;
  }
  const WallballDifficultyInfo& d = mDifficultyInfo;
  const float ball = (1.0f - fraction) * d.mBallSpeedLevels[level] + fraction * d.mBallSpeedLevels[level + 1];
  const float kid = (1.0f - fraction) * d.mCharacterSpeedLevels[level] + fraction * d.mCharacterSpeedLevels[level + 1];
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->SetBallSpeedMultiplier(ball);
  for (int i = 0; i < mNumCharacters; ++i) mCharacters[i]->SetMovespeedMultiplier(kid);
}

// Cuts the speed count to a fifth, so 12 becomes 2 and the rally slows down. mRallyCount is left
// alone, so the hit counter and a solo dare's target are not set back by a lob.
void MGWallball::ApplyLobCut() { mSpeedCount = hmIntRound(static_cast<float>(mSpeedCount) / 5.0f); }

// Passes the turn and counts the hit. With one kid the index stays at 0, but the hit still counts,
// which is what drives the solo dares.
void MGWallball::CycleActiveCharacter() {
  if (mNumCharacters <= 0) return;
  mActiveIndex = (mActiveIndex + 1) % mNumCharacters;
  for (int i = 0; i < mNumCharacters; ++i) mCharacters[i]->SetActivePlayer(i == mActiveIndex);
  // The first call of a round does not count as a rally hit. ResetRound clears the flag again.
  if (!mFirstHitDone) {
    mFirstHitDone = true;
    return;
  }
  ++mRallyCount;
  ++mSpeedCount;
  // Tests for equality so that the effect plays once, on the hit that reaches the target, and not
  // on the hits after it.
  if (IsSoloDare() && mRallyCount == mSoloTarget) mCharacters[0]->TriggerPositiveEffect();
  if (mHudLoaded) MinigameHud::Get().HitCounter_Update(mRallyCount);
  // Tests the speed count, the one a lob cuts, so the sound marks a step of the real speed: at 5
  // hits per level it plays at 5, 10, 15 and so on.
  if (mSpeedCount % HitsPerSpeedLevel() == 0) HudSound(88);
}

// One step of play. The multipliers are set before the game logic so that the ball and the kids
// move at the speed of the current count. A result other than 1 from the logic is handed straight
// back and no point is judged.
int MGWallball::UpdateGame(int ms) {
  SetCharacterCollisionsEnabled(false);
  if (mPaused) return 1;
  UpdateSpeedProgression();
  const int result = UpdateGameLogic(ms);
  if (result != 1) return result;
  // The point ends when the ball is out of the court's bounds. Until then the state goes on.
  if (mNumBalls == 0 || WallballCourt::IsPositionInBounds(mBalls[0]->GetPos())) return 1;
  const bool solo = IsSoloDare();
  // The active kid is the one who had to hit the ball, so that kid loses the point and the other
  // one wins it.
  for (int i = 0; i < mNumCharacters; ++i) {
    WallballCharacter* kid = mCharacters[i];
    if (i != mActiveIndex) {
      mPointWinner = i;
      ++mPoints[i];
      if (mPoints[i] > static_cast<unsigned>(mNumRounds / 2)) mMatchOver = true;
      kid->DoWinOrLossSequence(true, Boss(i), mMatchOver);
    } else if (solo) {
      // A solo dare ends at the first miss. The target is judged here and not when it is reached,
      // so the kid may rally on beyond it.
      mMatchOver = true;
      if (mRallyCount >= mSoloTarget) {
        kid->DoWinOrLossSequence(true, false, true);
        mPointWinner = 0;
      } else {
        kid->DoWinOrLossSequence(false, false, true);
        // There is no second kid in a solo dare: 1 stands for a lost point, and ShowBanner turns
        // it into the lose banner.
        mPointWinner = 1;
      }
    } else {
      kid->DoWinOrLossSequence(false, Boss(i), mMatchOver);
    }
  }
  ChangeGameState(MGSTATE_OUTRO);
  return 1;
}

// Runs after a point until the time is up and the winner has finished celebrating, then starts the
// next round or closes the match and opens the post-game screen.
int MGWallball::UpdateOutro(int ms) {
  SetCharacterCollisionsEnabled(true);
  const int result = UpdateGameLogic(ms);
  if (result != 1) return result;
  const unsigned length = mMatchOver ? kMatchOutroMs : kOutroMs;
  if (mMatchOver && !mBannerShown && mStateMs > kBannerMs) {
    ShowBanner(1);
    mBannerShown = true;
  }
  if (!mScoreboardShown && mStateMs > kScoreboardMs && mNumCharacters > 1) {
    MinigameHud::Get().ScoreboardAnim_Update(1, 1, mPointWinner, static_cast<int>(mPoints[mPointWinner]));
    mScoreboardShown = true;
    HudSound(89);
  }
  const WallballCharacter* winner = GetWallballCharacter(mPointWinner);
  // Both conditions have to be met, so a long celebration holds the state beyond its length. The
  // null test covers a winner index with no kid behind it, as a lost solo dare can give.
  if (mStateMs <= length || (winner != nullptr && winner->IsCelebrating())) return 1;
  if (mBannerShown) ShowBanner(0);
  mBannerShown = false;
  if (!mMatchOver) {
    // The round number goes up before ResetRound, which uses it to choose who starts and to tell
    // the first round from later ones.
    ++mRound;
    ResetRound();
    ChangeGameState(MGSTATE_INTRO);
    return 1;
  }
  MinigameHud::Get().ScoreboardAnim_Update(0, 0, 0, 0);
  mScoreboardShown = false;
  if (IsSoloDare()) {
    mResult = mResult2 = mRallyCount >= mSoloTarget ? 1 : 2;
  } else if (mPoints[0] > static_cast<unsigned>(mNumRounds / 2)) {
    mResult = 1;
    mResult2 = 1;
    mResult3 = 2;
  } else {
    mResult2 = 2;
    mResult3 = 2;
    // A win already held in mResult survives a later loss, while mResult2 takes the outcome of
    // this match. BuildPostGameRecord reads mResult2, so the results must be set before it is
    // called.
    if (mResult != 1) mResult = 2;
  }
  mStateMs = 0;
  // Cleared before the screen closes, because CycleActiveCharacter and ResetRound send the hit
  // count to the HUD whenever this flag is set.
  mHudLoaded = false;
  MinigameHud::Get().ClearMinigameHandlers();
  WorldHud::Get().CloseVizoScreen();
  BuildPostGameRecord(mRecord);
  PostGameInfo info;
  FillPostGameInfo(mRecord, info);
  OpenPostGameScreen(Enums::MINIGAME_WALLBALL, &info);
  ChangeGameState(MGSTATE_POSTGAME);
  return 1;
}

// The win banner of the point's winner: one local player has the win-or-lose
// banner (0 won, 1 lost), more have one per player.
void MGWallball::ShowBanner(int visible) {
  if (mNumLocalPlayers > 1)
    MinigameHud::Get().MultiplayerWin_SetVisible(mPointWinner, visible);
  else
    MinigameHud::Get().WinLose_SetVisible(visible == 0 || mPointWinner == 0 ? 0 : 1, visible);
}

void MGWallball::FillPostGameInfo(const WallballRecord& r, PostGameInfo& info) {
  info = PostGameInfo();
  info.mPlayerCount = r.mPlayerCount;
  info.mCharacterCount = r.mCharacterCount;
  info.mWinner = r.mWinner;
  info.mReplayAllowed = r.mReplayAllowed ? 1 : 0;
  info.mStatCount = WallballRecord::kNumStats;
  for (int i = 0; i < kMaxCharacters; ++i) {
    for (int k = 0; k < WallballRecord::kNumStats; ++k) info.mStats[i][k] = r.mStats[i][k];
    info.mScores[i] = static_cast<int>(r.mScores[i]);
    info.mPlacements[i] = r.mPlacements[i];
  }
  // The front end's record has room for more kids than play here; -1 marks the unused places.
  for (int i = kMaxCharacters; i < PostGameInfo::kMaxCharacters; ++i) info.mPlacements[i] = -1;
  info.mGameValues[0] = r.mGameValues[0];
  info.mGameValues[1] = r.mGameValues[1];
}

// The lookup also checks the index: one outside the two kids returns 0 before mPoints[i] is read.
unsigned MGWallball::CalcScore(int i) const {
  const WallballCharacter* kid = GetWallballCharacter(i);
  if (kid == nullptr) return 0;
  return mScoreMegaHit * static_cast<unsigned>(kid->GetNumMegaHits()) +
         mScoreWarp * static_cast<unsigned>(kid->GetNumWarpBalls()) +
         mScoreSuperBall * static_cast<unsigned>(kid->GetNumSuperBallHits()) + mScorePoint * mPoints[i];
}

void MGWallball::BuildPostGameRecord(WallballRecord& r) const {
  r = WallballRecord();
  r.mPlayerCount = mNumLocalPlayers;
  r.mCharacterCount = mNumCharacters;
  r.mWinner = 4;
  r.mReplayAllowed = false;
  r.mStatCount = WallballRecord::kNumStats;
  for (int i = 0; i < mNumCharacters && i < kMaxCharacters; ++i) {
    const WallballCharacter* kid = mCharacters[i];
    r.mStats[i][0] = kid->GetNumMegaHits();
    r.mStats[i][1] = kid->GetNumWarpBalls();
    r.mStats[i][2] = kid->GetNumSuperBallHits();
    r.mStats[i][3] = kid->GetNumMegaBoosts();
    r.mScores[i] = CalcScore(i);
  }
  int winner = 0;
  // Equal points go to the later kid. With one kid the loop does not run and the winner is 0.
  for (int i = 1; i < mNumCharacters && i < kMaxCharacters; ++i)
    if (mPoints[i] >= mPoints[winner]) winner = i;
  r.mMatchWinner = winner;
  BuildPlacementList1vs1(winner, r.mPlacements);
  if (mNumLocalPlayers > 1) {
    r.mWinner = winner;
  } else {
    r.mGameValues[0] = r.mGameValues[1] = 0;
    // One local player is offered a replay after a loss but not after a win. On a loss mWinner
    // keeps the 4 set above.
    if (mResult2 == 1) {
      r.mReplayAllowed = false;
      r.mWinner = 0;
    } else {
      r.mReplayAllowed = true;
    }
  }
}

// The kids take turns at starting: with two of them, round 0 starts with kid 0, round 1 with kid 1
// and round 2 with kid 0 again. The counts of the rally are cleared but mPoints is not, since the
// points add up over the match.
void MGWallball::ResetRound() {
  mActiveIndex = mNumCharacters > 0 ? mRound % mNumCharacters : 0;
  for (int i = 0; i < mNumCharacters; ++i) {
    mCharacters[i]->SetActivePlayer(i == mActiveIndex);
    mCharacters[i]->ResetRound(mRound == 0);
  }
  for (int i = 0; i < mNumBalls; ++i) mBalls[i]->ResetRound();
  mPowerups->Reset();
  mRallyCount = 0;
  mSpeedCount = 0;
  if (mHudLoaded) MinigameHud::Get().HitCounter_Update(0);
  mFirstHitDone = false;
  mPhysicsResumed = false;
}
