/*
 * Describes the bank's sound classes and global variables, binds their handles, and wraps one
 * playing instance. Handles, ids and keys are expanded from shared name lists, so they stay in
 * step, while the class specifications are written by hand and must follow the same order.
 * CacheHandlesBrisko_Krent binds the handles that KrentWrapper later passes to CreateInstance. A
 * wrapper keeps its own member array, limited by the specifications, and hands it over at creation
 * and again on SendMembers.
 */
#include "audio/engine/krentclasses.h"

#include <algorithm>
#include <string_view>

namespace Tivs {
namespace {

// The maximum is inclusive and differs by class: V(21) admits 0 to 21, which is 22 values.
constexpr MemberSpec V(int32_t max) { return {Member::Variation, max}; }
constexpr MemberSpec kA{Member::Azimuth, 65535};
constexpr MemberSpec kVol{Member::Volume, 100};
constexpr MemberSpec kD{Member::Distance, 100};
constexpr MemberSpec kS{Member::Speed, 1000};
constexpr MemberSpec kH{Member::Height, 700};
// A slot the class has but callers do not fill: the constructor skips it without using up an
// argument, and its maximum of 0 makes Store write 0.
constexpr MemberSpec kZ{Member::Zero, 0};

// Keys given with the description; the rest are this tool chain's own, the same
// in the description the disc carries (tools/soundclass) and here.
uint16_t ClassKey(int index, const char* name) {
  const std::string_view n = name;
  if (n == "UI_Sfx") return 0x04a5;
  if (n == "MGSFX_RCCars_Engine_1") return 0x23fa;
  if (n == "Pause") return 0x3f5e;
  return uint16_t(0x5000 + index);
}

}  // namespace

// A row's position must equal the class's KrentClassIndex, because KrentWrapper uses one index for
// this table and for the handles. The number is how many member slots are walked, so it must match
// the specifications listed after it, whose order is the order of the member array.
const ClassSpec kBriskoKrentClasses[kBriskoKrentClassCount] = {
    {"UI_Sfx", 1, {V(21)}},
    {"UI_Loop_Sfx", 1, {V(1)}},
    {"MGSFX_CommonHUD", 1, {V(10)}},
    {"MGSFX_HUD_TB", 1, {V(1)}},
    {"MGSFX_HUD_DB", 1, {V(1)}},
    {"MGSFX_HUD_DS", 1, {V(3)}},
    {"MGSFX_HUD_Footie", 1, {V(2)}},
    {"MGSFX_HUD_WB", 1, {V(6)}},
    {"MGSFX_HUD_RC", 3, {V(22), kA, kVol}},
    {"MGSFX_HUD_PA", 3, {V(11), kA, kVol}},
    {"MGSFX_HUD_CommonLP", 3, {V(0), kA, kD}},
    {"WSFX_Footsteps", 2, {V(4), kZ}},
    {"WSFX_NIS", 2, {V(1), kA}},
    {"MGSFX_Grunts_Male", 2, {V(7), kA}},
    {"MGSFX_Grunts_Female", 2, {V(7), kA}},
    {"MGSFX_MEGAGrunts_Male", 2, {V(4), kA}},
    {"MGSFX_MEGAGrunts_Female", 2, {V(4), kA}},
    {"MGSFX_Damage_Male", 2, {V(3), kA}},
    {"MGSFX_Damage_Female", 2, {V(3), kA}},
    {"MGSFX_Laughter_M", 2, {V(7), kA}},
    {"MGSFX_Laughter_F", 2, {V(7), kA}},
    {"MGSFX_Tetherball_Hits", 2, {V(7), kA}},
    {"MGSFX_TB_Windups", 2, {V(1), kA}},
    {"MGSFX_RCCars_Engine_1", 5, {kA, kS, kD, kZ, kVol}},
    {"MGSFX_RCCars_Engine_2", 5, {kA, kS, kD, kZ, kVol}},
    {"MGSFX_RCCars_Engine_3", 5, {kA, kS, kD, kZ, kVol}},
    {"MGSFX_RCCars_Engine_4", 5, {kA, kS, kD, kZ, kVol}},
    {"MGSFX_RCCars_Collision", 3, {V(1), kA, kVol}},
    {"MGSFX_RCCars_Moves", 3, {V(5), kA, kVol}},
    {"MGSFX_RCCars_FireCrkrWick_LP", 2, {kA, kVol}},
    {"MGSFX_Dodgeball_Actions", 2, {V(23), kA}},
    {"MGSFX_Dodgeball_Ball", 2, {V(3), kA}},
    {"MGSFX_DB_SetupAnim", 2, {V(3), kA}},
    {"MGSFX_PaperAirp_WindEngine", 2, {kZ, kH}},
    {"MGSFX_PaperAirpl_WindySFX", 3, {V(2), kA, kVol}},
    {"MGSFX_PaperAirpl_Collisions", 3, {V(4), kA, kVol}},
    {"MGSFX_PaperAirpl_Launch", 3, {V(3), kA, kVol}},
    {"MGSFX_PaperAirpl_Emitters_LP", 4, {V(1), kA, kD, kVol}},
    {"MGSFX_Darts_Scrptd_Targets", 2, {V(6), kA}},
    {"MGSFX_Darts_Weapons", 2, {V(13), kA}},
    {"MGSFX_Darts_NPC", 2, {V(7), kA}},
    {"MGSFX_Darts_BulletTime_SFX", 2, {V(3), kA}},
    {"MGSFX_Darts_Boss_Supermove", 1, {kZ}},
    {"MGSFX_Darts_PinupTarg_Move", 1, {kZ}},
    {"MGSFX_Darts_Boss_Death", 2, {V(1), kA}},
    {"MGSFX_Footie_Ball", 2, {V(3), kA}},
    {"MGSFX_Footie_Actions", 2, {V(14), kA}},
    {"MGSFX_Footie_Collisions", 2, {V(1), kA}},
    {"MGSFX_WallBall_Actions", 2, {V(9), kA}},
    {"MGSFX_WallBall_Ball", 2, {V(5), kA}},
    {"MicroSFX_High5", 2, {V(1), kZ}},
    {"MicroSFX_BugCatch", 2, {V(2), kZ}},
    {"MicroSFX_BBall_Dribble", 2, {V(7), kA}},
    {"MicroSFX_FreeThrow", 2, {V(8), kA}},
    {"MGSFX_GENERIC_Celebrations", 2, {V(7), kA}},
    {"MGSFX_SIGNATURE_Celebrations", 2, {V(7), kA}},
    {"MGSFX_HERO_Celebrations", 2, {V(12), kA}},
    {"WSFX_POIs_LP", 3, {V(0), kA, kD}},
    {"WSFX_Boss_Idles_LP", 3, {V(0), kA, kD}},
    {"WSFX_POIs_OO", 3, {V(11), kA, kD}},
    {"WSFX_Boss_Idles_OO", 3, {V(10), kA, kD}},
    {"FESFX_PreSelection_Anims_LP", 1, {V(7)}},
    {"AMB_Schoolyard", 1, {kZ}},
    {"AMB_Park", 1, {kZ}},
    {"AMB_Stadium", 1, {kZ}},
    {"AMB_Nature_Forest", 1, {kZ}},
    {"WSFX_Amb_SchoolYrd_RndmElem", 0, {}},
    {"WSFX_Amb_Park_RndmElem", 0, {}},
    {"WSFX_Amb_Stadium_RndmElem", 0, {}},
    {"WSFX_Amb_NatureForest_RndmElem", 0, {}},
    {"WSFX_StickerBook_Open", 0, {}},
    {"Control", 0, {}},
    {"Random", 0, {}},
    {"Pause", 0, {}},
};

#define BRISKO_KRENT_KEY(name) ClassKey(int(KrentClassIndex::name), #name),
// ClassKey runs at start-up, not at compile time. The ids below copy from this table while they
// are initialised, and initialisation within a file follows definition order, so the table has to
// stay above them.
const uint16_t kBriskoKrentClassKeys[kBriskoKrentClassCount] = {BRISKO_KRENT_CLASSES(BRISKO_KRENT_KEY)};
#undef BRISKO_KRENT_KEY

#define BRISKO_KRENT_DEFINE(name)                                                             \
  ClassHandle g##name##Handle;                                                                \
  const InterfaceId name##Id{#name, kBriskoKrentSystemKey,                                    \
                             kBriskoKrentClassKeys[int(KrentClassIndex::name)]};
BRISKO_KRENT_CLASSES(BRISKO_KRENT_DEFINE)
#undef BRISKO_KRENT_DEFINE

#define BRISKO_KRENT_HANDLE(name) &g##name##Handle,
ClassHandle* const kBriskoKrentClassHandles[kBriskoKrentClassCount] = {BRISKO_KRENT_CLASSES(BRISKO_KRENT_HANDLE)};
#undef BRISKO_KRENT_HANDLE

#define BRISKO_KRENT_GLOBAL_NAME(name) #name,
const char* const kBriskoKrentGlobalNames[kBriskoKrentGlobalCount] = {BRISKO_KRENT_GLOBALS(BRISKO_KRENT_GLOBAL_NAME)};
#undef BRISKO_KRENT_GLOBAL_NAME
// Keys pair with kBriskoKrentGlobalNames by position alone, so a global inserted in the list needs
// its key inserted at the same place.
const uint16_t kBriskoKrentGlobalKeys[kBriskoKrentGlobalCount] = {0x075f, 0x6001, 0x6002, 0x6003, 0x6004,
                                                                   0x6005, 0x6006, 0x6007, 0x6008, 0x6009};

namespace {
// An unknown name yields 0, the same as the first global. The macro below passes only names from
// the list that filled the table, so its searches succeed.
int GlobalIndex(const char* name) {
  for (int i = 0; i < kBriskoKrentGlobalCount; ++i)
    if (std::string_view(kBriskoKrentGlobalNames[i]) == name) return i;
  return 0;
}
}  // namespace

#define BRISKO_KRENT_DEFINE_GLOBAL(name) \
  GlobalVariableHandle g##name##Handle;  \
  const InterfaceId name##Id{#name, kBriskoKrentSystemKey, kBriskoKrentGlobalKeys[GlobalIndex(#name)]};
BRISKO_KRENT_GLOBALS(BRISKO_KRENT_DEFINE_GLOBAL)
#undef BRISKO_KRENT_DEFINE_GLOBAL

int CacheHandlesBrisko_Krent() {
  // Every handle is tried even after one fails. The codes are ORed together, so 0 means each Set
  // returned 0, but a nonzero value may mix several codes and does not tell which handle it came
  // from.
  int result = 0;
#define BRISKO_KRENT_BIND(name) result |= g##name##Handle.Set(&name##Id);
  BRISKO_KRENT_CLASSES(BRISKO_KRENT_BIND)
  BRISKO_KRENT_GLOBALS(BRISKO_KRENT_BIND)
#undef BRISKO_KRENT_BIND
  return result;
}

// Arguments are given in member order without the Zero slots. For MGSFX_HUD_RC, {30, 70000, 50} is
// stored as 22, 65535, 50. For MGSFX_RCCars_Engine_1 the fourth argument goes to the volume in the
// fifth slot, past the Zero slot.
KrentWrapper::KrentWrapper(KrentClassIndex index, std::initializer_list<int32_t> arguments)
    : cls(&kBriskoKrentClasses[int(index)]) {
  const int32_t* arg = arguments.begin();
  for (int i = 0; i < cls->count; ++i) {
    const MemberSpec& m = cls->members[i];
    // When the arguments run out, the remaining members keep their initial values; surplus
    // arguments are ignored.
    if (m.kind == Member::Zero || arg == arguments.end()) continue;
    members[i] = std::clamp(*arg++, 0, m.max);
  }
  Class::CreateInstance(kBriskoKrentClassHandles[int(index)], members, &instance);
}

KrentWrapper::~KrentWrapper() {
  // The instance pointer may be null if creation gave none, so it is tested here and in
  // SendMembers.
  if (instance != nullptr) instance->Release();
}

// Changes only the wrapper's own array; the instance learns of it at the next SendMembers, so
// several values can be stored and sent together. A kind the class lacks is ignored, which lets
// callers store a volume without knowing whether the class has one.
void KrentWrapper::Store(Member kind, int32_t v) {
  for (int i = 0; i < cls->count; ++i)
    if (cls->members[i].kind == kind) members[i] = std::clamp(v, 0, cls->members[i].max);
}

void KrentWrapper::SendMembers() {
  if (instance != nullptr) instance->SetMemberData(members);
}

}  // namespace Tivs
