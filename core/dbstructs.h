// Records the game keeps in the attribute database as array elements; the
// getters copy them out whole. Fields are big-endian as in the data file, and
// text pointers are words inside the data file (read them with
// Attrib::LoadedText). The dart shootout and paper airplanes read their own
// records' fields; here only their sizes are fixed.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"

namespace Structs {

struct MGDS_ScoreRecord {
  be_u32 mTargetKind;
  be_u32 mPoints;
};
struct MGDS_TargetDef {
  uint8_t mData[16];
};
struct MGDS_SpawnPoint {
  uint8_t mData[16];
};
struct MGPA_Powerup {
  uint8_t mData[20];
};
struct MGPA_Obstacle {
  uint8_t mData[20];
};
struct BK_HighScore {
  be_u32 mMinigameType;
  be_u32 mHolderTextKey;  // pointer to text
  be_u32 mScore;
};
struct BK_Ability {
  be_u32 mAbilityIndex;
  be_u32 mMarbleCost;
  be_u32 mStickerId;
};
struct BK_AccessibilityPopup {
  be_s32 mPopupType;
  be_u32 mTitleTextKey;  // pointer to text
  be_u32 mBodyTextKey;   // pointer to text
};

static_assert(sizeof(MGDS_ScoreRecord) == 8 && sizeof(MGDS_TargetDef) == 16 && sizeof(MGDS_SpawnPoint) == 16);
static_assert(sizeof(MGPA_Powerup) == 20 && sizeof(MGPA_Obstacle) == 20);
static_assert(sizeof(BK_HighScore) == 12 && sizeof(BK_Ability) == 12 && sizeof(BK_AccessibilityPopup) == 12);

}  // namespace Structs
