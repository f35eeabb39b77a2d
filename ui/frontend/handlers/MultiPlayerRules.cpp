// The rule options of the multiplayer rules screen, part of the multiplayer
// set-up's handler set.
#include <cstdio>
#include <initializer_list>

#include "core/db.h"
#include "core/enums.h"
#include "core/profile.h"
#include "foundation/system/printstr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"

namespace {

// Indexed by minigame type, in the same order as kDefaultRules. RC cars, type 1, have four rules,
// so their fifth entry in that table is empty.
constexpr int kNumRules[MultiPlayerHandlers::kNumMinigames] = {5, 4, 5, 5, 5, 5, 5};
constexpr int kMaxOptions = 11;

// A null name marks a rule the minigame lacks, and ReadDefaultRules leaves that rule at 0. isBool
// picks the database getter, so it has to match the type the attribute is stored with.
struct RuleAttribute {
  const char* name;
  bool isBool;
};
struct DefaultRules {
  const char* className;
  RuleAttribute values[MultiPlayerHandlers::kNumRules];
};
const DefaultRules kDefaultRules[MultiPlayerHandlers::kNumMinigames] = {
    {"mg_dartshootout",
     {{"location", false}, {"mega_shot_on", true}, {"difficulty", false}, {"rules_dart_type", false},
      {"rules_shield_type", false}}},
    {"mg_rccars", {{"location", false}, {"difficulty", false}, {"powerups_on", true}, {"num_laps", false}, {}}},
    {"mg_tetherball",
     {{"location", false}, {"difficulty", false}, {"rotations_to_win", false}, {"megahit_on", true},
      {"num_rounds", false}}},
    {"mg_dodgeball",
     {{"location", false}, {"difficulty", false}, {"num_rounds", false}, {"num_dodgeballs", false},
      {"versus_setup", false}}},
    {"mg_footie",
     {{"location", false}, {"difficulty", false}, {"goals_to_win", false}, {"headergoal_on", true},
      {"num_passes", false}}},
    {"mg_paperairplanes",
     {{"course_number", false}, {"mode", false}, {"rules_speed_type", false}, {"plane_type", false},
      {"tornado_on", true}}},
    {"mg_wallball",
     {{"location", false}, {"difficulty", false}, {"points_to_win", false}, {"powerups_on", true},
      {"megahit_on", true}}},
};

const char* const kOptionLocationStringId[] = {"B_SchoolYard", "B_Stadium", "B_Woods", "B_Park"};
const char* const kOptionDifficultyStringId[] = {"B_Easy", "B_Medium", "B_Hard"};
// Indexed by the number itself, 0 to 10, so Numeric, Rounds and Fixed must not be given a value
// outside that range.
const char* const kOptionNumericStringId[] = {"B_NumericZero", "B_NumericOne", "B_NumericTwo",  "B_NumericThree",
                                              "B_NumericFour", "B_NumericFive", "B_NumericSix", "B_NumericSeven",
                                              "B_NumericEight", "B_NumericNine", "B_NumericTen"};
constexpr int kWBPointsToWin[] = {3, 5, 8, 10};
constexpr int kFTGoalsToWin[] = {3, 5, 8, 10};

// One option list as it is built, then sent.
struct Options {
  const char* title = "";
  int count = 0;
  const char* labels[kMaxOptions] = {};
  int values[kMaxOptions] = {};
  int locked[kMaxOptions] = {};
  // For the course list, labels point into these buffers, so a copied Options would still refer to
  // the keys of the one it was copied from. A key such as B_Course_PaperAirplanes04 takes 26 bytes
  // with its terminator.
  char courseKeys[5][32] = {};

  void Add(const char* label, int value, bool isLocked = false) {
    if (count == kMaxOptions) return;
    labels[count] = label;
    values[count] = value;
    locked[count] = isLocked ? 1 : 0;
    ++count;
  }
  // The position of the option standing for the value; -1 when none does.
  int PositionOf(int value) const {
    // The first match wins. With the values 3, 5, 8 and 10, a value of 8 gives 2 and a value of 4
    // gives -1.
    for (int i = 0; i < count; ++i)
      if (values[i] == value) return i;
    return -1;
  }
};

bool Visited(int area) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  return profile != nullptr && profile->GetAreaVisited(area);
}

// The option's value is the area number, not its place in the list, so leaving out an area in the
// middle makes the two differ from there on. Passing -1 leaves out nothing. Area 0 is never
// locked, and without a profile the others are.
void Locations(Options& o, int leftOut) {
  o.title = "T_Location";
  for (int area = 0; area < Enums::NUM_AREA_TYPES && area < 4; ++area)
    if (area != leftOut) o.Add(kOptionLocationStringId[area], area, area != 0 && !Visited(area));
}
void Difficulties(Options& o) {
  o.title = "T_Difficulty";
  for (int v = 0; v < 3; ++v) o.Add(kOptionDifficultyStringId[v], v);
}
void OnOff(Options& o, const char* title) {
  o.title = title;
  o.Add("B_Off", 0);
  o.Add("B_On", 1);
}
void Numeric(Options& o, const char* title, int lo, int hi) {
  o.title = title;
  for (int v = lo; v <= hi; ++v) o.Add(kOptionNumericStringId[v], v);
}
// Even counts are skipped, so 3 to 7 lists 3, 5 and 7. Value and position then no longer differ by
// a constant, which is why the callers look the default up with PositionOf.
void Rounds(Options& o, int lo, int hi) {
  o.title = "T_Rounds";
  for (int v = lo; v <= hi; ++v)
    if (v % 2 == 1) o.Add(kOptionNumericStringId[v], v);
}
void Fixed(Options& o, const char* title, const int* values, int n) {
  o.title = title;
  for (int i = 0; i < n; ++i) o.Add(kOptionNumericStringId[values[i]], values[i]);
}
void Labels(Options& o, const char* title, std::initializer_list<const char*> labels) {
  o.title = title;
  int v = 0;
  for (const char* l : labels) o.Add(l, v++);
}

// The list of a rule and its default position; false for a rule the
// minigame does not have.
bool BuildOptions(int type, int rule, int value, Options& o, int* position) {
  *position = value;
  // Type and rule form one decimal key: dodgeball is type 3, so its rule 2 is case 32. This needs
  // rules below 10, which AddRuleOptions ensures. The position starts out as the raw value, which
  // fits lists whose values count up from 0; cases such as laps and rounds set it anew.
  switch (type * 10 + rule) {
    case 0:  // dart shootout: no stadium
      // With the stadium, area 1, left out, the positions after the gap move down by one: a
      // default of 2 becomes 1 and 3 becomes 2.
      Locations(o, Enums::AREA_STADIUM);
      *position = value == 2 ? 1 : value == 3 ? 2 : value;
      return true;
    case 1: OnOff(o, "T_Moves_DartShootout03"); return true;
    case 2: Difficulties(o); return true;
    case 3: Labels(o, "T_DartType", {"B_Normal", "B_Big"}); return true;
    case 4: Labels(o, "T_ShieldType", {"B_Normal", "B_Big"}); return true;
    case 10: Locations(o, -1); return true;
    case 11:
      Labels(o, "T_Difficulty", {"B_Easy", "B_Medium", "B_Hard"});
      // The fourth option has value 4, not 3, so value and position part here: a default of 4 is
      // looked up as position 3, and a default of 3 matches nothing.
      o.Add("B_Hardest", 4);
      *position = o.PositionOf(value);
      return true;
    case 12: OnOff(o, "T_PowerUps"); return true;
    // The list starts at 3, so a default of 5 laps is position 2. A default below 3 gives a
    // negative position, which AddRuleOptions replaces with 0.
    case 13: Numeric(o, "T_Laps", 3, 10); *position = value - 3; return true;
    case 20: Locations(o, Enums::AREA_FOUNTAIN); return true;
    case 21: Difficulties(o); return true;
    case 22: Numeric(o, "T_RotationsToWin", 5, 10); *position = value - 5; return true;
    case 23: OnOff(o, "T_MegaHit"); return true;
    case 24: Rounds(o, 3, 5); *position = o.PositionOf(value); return true;
    case 30: Locations(o, Enums::AREA_FOUNTAIN); return true;
    case 31: Difficulties(o); return true;
    case 32: Rounds(o, 3, 7); *position = o.PositionOf(value); return true;
    case 33: Numeric(o, "T_Dodgeballs", 3, 5); *position = value - 3; return true;
    case 34: Labels(o, "T_Setup", {"B_TwoOnTwo", "B_ThreeOnThree", "B_FourOnFour"}); return true;
    case 40: Locations(o, Enums::AREA_FOUNTAIN); return true;
    case 41: Difficulties(o); return true;
    case 42: Fixed(o, "T_GoalsToWin", kFTGoalsToWin, 4); *position = o.PositionOf(value); return true;
    case 43: OnOff(o, "T_HeaderGoal"); return true;
    case 44: Numeric(o, "T_NumPasses", 3, 5); *position = value - 3; return true;
    case 50:
      o.title = "T_Course";
      for (int c = 0; c < 5; ++c) {
        std::snprintf(o.courseKeys[c], sizeof o.courseKeys[c], "B_Course_%s%.2i", "PaperAirplanes", c);
        // Course 0 is open from the start, courses 1 and 2 open with the fountain area, 3 and 4
        // with the nature area.
        const bool locked = c == 0 ? false : c <= 2 ? !Visited(Enums::AREA_FOUNTAIN) : !Visited(Enums::AREA_NATURE);
        o.Add(o.courseKeys[c], c, locked);
      }
      return true;
    case 51: Labels(o, "T_Mode", {"B_Race", "B_Point"}); return true;
    case 52: Labels(o, "T_Speed", {"T_Speed_Setting00", "B_Normal", "T_Speed_Setting02"}); return true;
    case 53: Labels(o, "T_Planes", {"B_Paper", "B_Glider", "B_Stealth", "B_Baron", "B_Jet"}); return true;
    case 54: OnOff(o, "T_Tornado"); return true;
    case 60: Locations(o, Enums::AREA_FOUNTAIN); return true;
    case 61: Difficulties(o); return true;
    case 62: Fixed(o, "T_PointsToWin", kWBPointsToWin, 4); *position = o.PositionOf(value); return true;
    case 63: OnOff(o, "T_PowerUps"); return true;
    case 64: OnOff(o, "T_Rule_WallBall03"); return true;
    default: return false;
  }
}

}  // namespace

namespace MultiPlayerRules {

void ReadDefaultRules(int minigameType, int* rules) {
  // Zeroed before any check, so a bad type, a missing collection or a missing attribute leaves
  // zeros behind. The caller's array must hold kNumRules elements.
  for (int i = 0; i < MultiPlayerHandlers::kNumRules; ++i) rules[i] = 0;
  if (minigameType < 0 || minigameType >= MultiPlayerHandlers::kNumMinigames) {
    PRINT_string("<< FE >> MultiPlayer: no minigame %d for the default rules\n", minigameType);
    return;
  }
  const DefaultRules& d = kDefaultRules[minigameType];
  bkDBCollection* c = bkIDatabase::GetCollection(d.className, "default_rules");
  if (c == nullptr) {
    PRINT_string("<< FE >> MultiPlayer: %s has no default rules\n", d.className);
    return;
  }
  for (int i = 0; i < MultiPlayerHandlers::kNumRules; ++i) {
    const RuleAttribute& a = d.values[i];
    if (a.name == nullptr || c->GetArrayCount(a.name) <= 0) continue;
    // Element 0 is read as the default, and a bool is stored as 0 or 1 so that it matches the
    // option values of OnOff.
    rules[i] = a.isBool ? (c->GetBoolFromArray(a.name, 0) ? 1 : 0) : c->GetInt32FromArray(a.name, 0);
  }
  bkIDatabase::DestroyCollection(c);
}

int GetNumberRules(int minigameType, int numPlayers) {
  if (minigameType < 0 || minigameType >= MultiPlayerHandlers::kNumMinigames) return 0;
  const int n = kNumRules[minigameType];
  // With more than one player, dart shootout reports 3 instead of 5, which hides its last two
  // rules, the dart and shield types. AddRuleOptions checks against the full count and still
  // answers for them.
  return minigameType == Enums::MINIGAME_DARTSHOOTOUT && numPlayers > 1 ? n - 2 : n;
}

void AddRuleOptions(int minigameType, int rule, const int* defaults, Qip::CmdComposer& reply) {
  if (minigameType < 0 || minigameType >= MultiPlayerHandlers::kNumMinigames || rule < 0 ||
      rule >= kNumRules[minigameType]) {
    PRINT_string("<< FE >> MultiPlayer_GetGameRule: minigame %d has no rule %d\n", minigameType, rule);
    return;
  }
  Options o;
  int position = 0;
  if (!BuildOptions(minigameType, rule, defaults[rule], o, &position)) return;
  // iDefaultOption is an index into the arrays, so a default that matches no option falls back to
  // the first one. An even number of rounds, for example, comes back from PositionOf as -1.
  if (position < 0 || position >= o.count) {
    PRINT_string("<< FE >> MultiPlayer_GetGameRule: default %d of rule %d is not listed\n", defaults[rule], rule);
    position = 0;
  }
  reply.SetStringByName("iRuleText", FEManager::GetLocalizedString(o.title));
  reply.SetIntByName("iNumberOptions", o.count);
  // The three arrays run in parallel: element i of each describes option i.
  const unsigned text = reply.CreateArray("aiOptionsText");
  const unsigned value = reply.CreateArray("aiOptionsValue");
  const unsigned locked = reply.CreateArray("aiLocked");
  for (int i = 0; i < o.count; ++i) {
    reply.AddStringToArray(text, FEManager::GetLocalizedString(o.labels[i]));
    reply.AddIntToArray(value, o.values[i]);
    reply.AddIntToArray(locked, o.locked[i]);
  }
  reply.SetIntByName("iDefaultOption", position);
}

}  // namespace MultiPlayerRules
