// The game's enumerations that the profile record, the database and every
// layer above share.
#pragma once

namespace Enums {

// Indexes every per-minigame array of the record.
enum MinigameType : int {
  MINIGAME_DARTSHOOTOUT = 0,
  MINIGAME_RCCARS = 1,
  MINIGAME_TETHERBALL = 2,
  MINIGAME_DODGEBALL = 3,
  MINIGAME_FOOTIE = 4,
  MINIGAME_PAPERAIRPLANES = 5,
  MINIGAME_WALLBALL = 6,
  MINIGAME_HURD = 7,  // a code without a game of its own
  MINIGAME_FREETHROW = 8,
  NUM_MINIGAME_TYPES = 9,
};

enum AreaType : int { AREA_SCHOOL = 0, AREA_STADIUM = 1, AREA_NATURE = 2, AREA_FOUNTAIN = 3, NUM_AREA_TYPES = 4 };

// 0-2 dodgeball, 3-5 wallball, 6-9 RC cars, 10-12 footie, 13-15 tetherball,
// 16-19 dart shootout, 20-23 paper airplanes.
enum AbilityType : int { NUM_ABILITY_TYPES = 24 };

enum AccessibilityPopupType : int {
  ACCESSIBILITY_NONE = -1,
  ACCESSIBILITY_LOCKED_GATE = 0,
  ACCESSIBILITY_BUG_HUNT = 1,
  ACCESSIBILITY_FREE_THROW_EASY = 2,
  ACCESSIBILITY_FREE_THROW_MEDIUM = 3,
  ACCESSIBILITY_FREE_THROW_HARD = 4,
  ACCESSIBILITY_DRIBBLING = 5,
  ACCESSIBILITY_FIRST_HIGH_FIVE = 6,
  ACCESSIBILITY_FIRST_MARBLE = 7,
  ACCESSIBILITY_STICKER_BOOK_STORE = 8,
  NUM_ACCESSIBILITY_POPUP_TYPES = 11
};

enum MiniGameDareType : int { DARE_NONE = -1 };

enum MiniGameDifficultyLevel : int { DIFFICULTY_EASY = 0, DIFFICULTY_MEDIUM = 1, DIFFICULTY_HARD = 2, DIFFICULTY_EXPERT = 3 };

}  // namespace Enums

// The minigame type of no game.
constexpr Enums::MinigameType kMinigameTypeNone = static_cast<Enums::MinigameType>(10);

