// The game's sound classes: one interface identifier and one handle per class
// and global variable of the description "Brisko_Krent.csi", the binding of all
// handles once the description is subscribed, and one wrapper type per class
// through which the game creates instances. A wrapper's member block (the
// class's members in order, each clamped to its range) is the member data the
// instance is created with and later sent again.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "audio/engine/tivs.h"

namespace Tivs {

constexpr uint16_t kBriskoKrentSystemKey = 0x6489;

enum class Member : uint8_t { Variation, Azimuth, Volume, Distance, Speed, Height, Zero };
struct MemberSpec {
  Member kind;
  int32_t max;  // the minimum is 0; a Zero member is always 0 and takes no argument
};
constexpr int kMaxMembers = 5;
struct ClassSpec {
  const char* name;
  uint8_t count;
  MemberSpec members[kMaxMembers];
};

// Every class, in the order of the list below.
#define BRISKO_KRENT_CLASSES(X)                                                                   \
  X(UI_Sfx) X(UI_Loop_Sfx) X(MGSFX_CommonHUD) X(MGSFX_HUD_TB) X(MGSFX_HUD_DB) X(MGSFX_HUD_DS)     \
  X(MGSFX_HUD_Footie) X(MGSFX_HUD_WB) X(MGSFX_HUD_RC) X(MGSFX_HUD_PA) X(MGSFX_HUD_CommonLP)        \
  X(WSFX_Footsteps) X(WSFX_NIS) X(MGSFX_Grunts_Male) X(MGSFX_Grunts_Female)                        \
  X(MGSFX_MEGAGrunts_Male) X(MGSFX_MEGAGrunts_Female) X(MGSFX_Damage_Male) X(MGSFX_Damage_Female)  \
  X(MGSFX_Laughter_M) X(MGSFX_Laughter_F) X(MGSFX_Tetherball_Hits) X(MGSFX_TB_Windups)             \
  X(MGSFX_RCCars_Engine_1) X(MGSFX_RCCars_Engine_2) X(MGSFX_RCCars_Engine_3)                       \
  X(MGSFX_RCCars_Engine_4) X(MGSFX_RCCars_Collision) X(MGSFX_RCCars_Moves)                         \
  X(MGSFX_RCCars_FireCrkrWick_LP) X(MGSFX_Dodgeball_Actions) X(MGSFX_Dodgeball_Ball)               \
  X(MGSFX_DB_SetupAnim) X(MGSFX_PaperAirp_WindEngine) X(MGSFX_PaperAirpl_WindySFX)                 \
  X(MGSFX_PaperAirpl_Collisions) X(MGSFX_PaperAirpl_Launch) X(MGSFX_PaperAirpl_Emitters_LP)        \
  X(MGSFX_Darts_Scrptd_Targets) X(MGSFX_Darts_Weapons) X(MGSFX_Darts_NPC)                          \
  X(MGSFX_Darts_BulletTime_SFX) X(MGSFX_Darts_Boss_Supermove) X(MGSFX_Darts_PinupTarg_Move)        \
  X(MGSFX_Darts_Boss_Death) X(MGSFX_Footie_Ball) X(MGSFX_Footie_Actions) X(MGSFX_Footie_Collisions) \
  X(MGSFX_WallBall_Actions) X(MGSFX_WallBall_Ball) X(MicroSFX_High5) X(MicroSFX_BugCatch)          \
  X(MicroSFX_BBall_Dribble) X(MicroSFX_FreeThrow) X(MGSFX_GENERIC_Celebrations)                    \
  X(MGSFX_SIGNATURE_Celebrations) X(MGSFX_HERO_Celebrations) X(WSFX_POIs_LP) X(WSFX_Boss_Idles_LP) \
  X(WSFX_POIs_OO) X(WSFX_Boss_Idles_OO) X(FESFX_PreSelection_Anims_LP) X(AMB_Schoolyard)           \
  X(AMB_Park) X(AMB_Stadium) X(AMB_Nature_Forest) X(WSFX_Amb_SchoolYrd_RndmElem)                   \
  X(WSFX_Amb_Park_RndmElem) X(WSFX_Amb_Stadium_RndmElem) X(WSFX_Amb_NatureForest_RndmElem)         \
  X(WSFX_StickerBook_Open) X(Control) X(Random) X(Pause)

#define BRISKO_KRENT_GLOBALS(X)                                                                  \
  X(global_SFX_Master) X(UI_Sfx_Volume) X(global_SFX_RC_Car_Engine_1) X(global_SFX_RC_Car_Engine_2) \
  X(global_SFX_RC_Car_Engine_3) X(global_SFX_RC_Car_Engine_4) X(global_SFX_RC_Car_Engine_5)        \
  X(global_SFX_RC_Car_Engine_6) X(global_SFX_PaperAirp_WindEngine) X(global_Ambience_Vol)

enum class KrentClassIndex : int {
#define BRISKO_KRENT_INDEX(name) name,
  BRISKO_KRENT_CLASSES(BRISKO_KRENT_INDEX)
#undef BRISKO_KRENT_INDEX
      Count
};
constexpr int kBriskoKrentClassCount = int(KrentClassIndex::Count);
extern const ClassSpec kBriskoKrentClasses[kBriskoKrentClassCount];
extern const uint16_t kBriskoKrentClassKeys[kBriskoKrentClassCount];
extern ClassHandle* const kBriskoKrentClassHandles[kBriskoKrentClassCount];
constexpr int kBriskoKrentGlobalCount = 10;
extern const char* const kBriskoKrentGlobalNames[kBriskoKrentGlobalCount];
extern const uint16_t kBriskoKrentGlobalKeys[kBriskoKrentGlobalCount];

// Binds every class handle, then every global-variable handle; the OR of the results.
int CacheHandlesBrisko_Krent();

// What every class's wrapper is: the instance and the member block.
class KrentWrapper {
 public:
  KrentWrapper(const KrentWrapper&) = delete;
  KrentWrapper& operator=(const KrentWrapper&) = delete;
  ~KrentWrapper();
  // Setters store into the member block only; SendMembers passes it on.
  void SetAzimuth(int32_t v) { Store(Member::Azimuth, v); }
  void SetDistance(int32_t v) { Store(Member::Distance, v); }
  void SetSpeed(int32_t v) { Store(Member::Speed, v); }
  void SetHeight(int32_t v) { Store(Member::Height, v); }
  void SendMembers();
  Class* instance = nullptr;  // null when the creation failed
  int32_t members[kMaxMembers] = {};
  int Members() const { return cls->count; }

 protected:
  KrentWrapper(KrentClassIndex index, std::initializer_list<int32_t> arguments);

 private:
  void Store(Member kind, int32_t v);
  const ClassSpec* cls;
};

#define BRISKO_KRENT_DECLARE(name)                                               \
  extern ClassHandle g##name##Handle;                                            \
  extern const InterfaceId name##Id;                                             \
  class name : public KrentWrapper {                                             \
   public:                                                                       \
    template <typename... A>                                                     \
    explicit name(A... arguments)                                                \
        : KrentWrapper(KrentClassIndex::name, {static_cast<int32_t>(arguments)...}) {} \
  };
BRISKO_KRENT_CLASSES(BRISKO_KRENT_DECLARE)
#undef BRISKO_KRENT_DECLARE

#define BRISKO_KRENT_DECLARE_GLOBAL(name) \
  extern GlobalVariableHandle g##name##Handle; \
  extern const InterfaceId name##Id;
BRISKO_KRENT_GLOBALS(BRISKO_KRENT_DECLARE_GLOBAL)
#undef BRISKO_KRENT_DECLARE_GLOBAL

}  // namespace Tivs
