/*
 * Lists the minigame codes by type and packs a code into one integer.
 */
#include "core/minigameid.h"

const char kMinigameCodes[kNumMinigameCodes][5] = {"DART", "RCCR", "TBLL", "DBLL", "FOOT",
                                                   "PAIR", "WBLL", "HURD", "FRTH"};

MGID::MGID(const char* code) {
  uint32_t v = 0;
  // The cast keeps bytes above 0x7F from sign-extending; "DART" gives 0x44415254.
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(code[i]);
  mCode = static_cast<int32_t>(v);
}
