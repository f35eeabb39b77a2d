// The event-sound manager over the test disc's description and banks: every
// sound value creates the class, variation and members its table gives, seen by
// a constructor client on every class handle.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentclasses.h"
#include "audio/engine/krentloader.h"
#include "audio/game/AuKrentManager.h"
#include "tests/audio/game/gameaudio_fixture.h"

namespace {

using gameaudio::GameAudio;

// One constructor callback as the tests see it. The members are copied out as plain 32-bit words,
// and the instance is kept so that a test can subscribe to what a running loop is sent later.
struct Created {
  std::string cls;
  std::vector<int32_t> members;
  Tivs::Class* instance;
};
// The callback is a plain function, so its results go to a global. It outlives a single test,
// which is why SetUp and many of the steps clear it before they count.
std::vector<Created> gCreated;

// The user pointer carries the class's index, not an address. The index gives the name and the
// number of words to copy from the parameter block. In a class that has a variation, the variation
// is word 0.
void Record(Tivs::Class* instance, Tivs::Parameter* p, void* user) {
  const int index = int(reinterpret_cast<intptr_t>(user));
  const Tivs::ClassSpec& cls = Tivs::kBriskoKrentClasses[index];
  const auto* words = reinterpret_cast<const int32_t*>(p);
  gCreated.push_back({cls.name, std::vector<int32_t>(words, words + cls.count), instance});
}

// Runs the facade with one constructor client on every class handle. The clients are members of
// the fixture, so they have to be taken off again before it goes away.
class KrentManager : public GameAudio {
 protected:
  void SetUp() override {
    GameAudio::SetUp();
    ASSERT_TRUE(Audio::Instance()->Initialize());
    // The subscriptions come after Initialize, so nothing created during the start-up itself is
    // recorded. The loop index ties handle, client and class table together, and Record relies on
    // the three having the same order.
    for (int i = 0; i < Tivs::kBriskoKrentClassCount; ++i) {
      clients_[i].callback = Record;
      clients_[i].userData = reinterpret_cast<void*>(intptr_t(i));
      Tivs::System::Lock();
      Tivs::Class::SubscribeConstructorFast(Tivs::kBriskoKrentClassHandles[i], &clients_[i]);
      Tivs::System::Unlock();
    }
    gCreated.clear();
  }
  // The clients come off first, while the facade still runs, because the base TearDown destroys
  // it. Each change to a subscription is made under the system lock, as in SetUp.
  void TearDown() override {
    for (int i = 0; i < Tivs::kBriskoKrentClassCount; ++i) {
      Tivs::System::Lock();
      Tivs::Class::UnsubscribeConstructorFast(Tivs::kBriskoKrentClassHandles[i], &clients_[i]);
      Tivs::System::Unlock();
    }
    GameAudio::TearDown();
  }
  AuKrentManager* K() { return AuKrentManager::Instance(); }
  Tivs::ClassConstructorClient clients_[Tivs::kBriskoKrentClassCount];
};

// Two different non-zero values, so a swapped or dropped argument shows in the members. Where the
// table has a 0 in place of one of them, the manager does not pass on what it was given.
constexpr int kAz = 1234, kVol = 77;

// kind: 'F' front-end/HUD PlaySFX, 'G' game PlaySFX, 'L' game StartSFX.
// lo..hi is the variation's range at member 0 (lo == hi for a fixed one, -1
// when the class has no variation); rest are the members after it.
struct Case {
  char kind;
  int value;
  const char* cls;  // null: nothing is created
  int lo, hi;
  std::vector<int32_t> rest;
};

// Mostly the first and last value of each class's run, and every value with a random range of its
// own. A value can be refused by one call and taken by the other: 25 creates nothing as a one-shot
// but starts an engine loop, while 7 is the reverse. Values that depend on time, frames or a
// counter (29, 55, 64, 87 when started, 129 and 130) have tests of their own below.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {'F', 0, "UI_Sfx", 0, 0, {}},
      {'F', 21, "UI_Sfx", 21, 21, {}},
      {'F', 22, "UI_Loop_Sfx", 0, 0, {}},
      {'F', 24, "UI_Loop_Sfx", 1, 1, {}},
      {'F', 26, "MGSFX_CommonHUD", 0, 0, {}},
      {'F', 35, "MGSFX_CommonHUD", 9, 9, {}},
      {'F', 36, "MGSFX_CommonHUD", 10, 10, {}},
      {'F', 37, "MGSFX_HUD_TB", 0, 0, {}},
      {'F', 38, "MGSFX_HUD_TB", 1, 1, {}},
      {'F', 39, "MGSFX_HUD_RC", 0, 0, {kAz, kVol}},
      {'F', 60, "MGSFX_HUD_RC", 21, 21, {kAz, kVol}},
      {'F', 61, nullptr, 0, 0, {}},
      {'F', 62, "MGSFX_HUD_PA", 0, 0, {kAz, kVol}},
      {'F', 73, "MGSFX_HUD_PA", 11, 11, {kAz, kVol}},
      {'F', 74, "MGSFX_HUD_DB", 0, 0, {}},
      {'F', 75, "MGSFX_HUD_DB", 1, 1, {}},
      {'F', 76, "MGSFX_HUD_DS", 0, 0, {}},
      {'F', 79, "MGSFX_HUD_DS", 3, 3, {}},
      {'F', 80, "MGSFX_HUD_Footie", 0, 0, {}},
      {'F', 82, "MGSFX_HUD_Footie", 2, 2, {}},
      {'F', 83, "MGSFX_HUD_WB", 0, 0, {}},
      {'F', 89, "MGSFX_HUD_WB", 6, 6, {}},
      {'F', 90, nullptr, 0, 0, {}},
      {'F', -1, nullptr, 0, 0, {}},
      {'G', 0, "WSFX_Footsteps", 0, 0, {0}},
      {'G', 4, "WSFX_Footsteps", 4, 4, {0}},
      {'G', 5, "WSFX_NIS", 0, 0, {0}},
      {'G', 6, nullptr, 0, 0, {}},
      {'G', 7, "MGSFX_Grunts_Male", 0, 7, {kAz}},
      {'G', 8, "MGSFX_Grunts_Female", 0, 7, {kAz}},
      {'G', 9, "MGSFX_MEGAGrunts_Male", 0, 4, {kAz}},
      {'G', 10, "MGSFX_MEGAGrunts_Female", 0, 4, {kAz}},
      {'G', 11, "MGSFX_Damage_Male", 0, 3, {kAz}},
      {'G', 12, "MGSFX_Damage_Female", 0, 3, {kAz}},
      {'G', 13, "MGSFX_Laughter_M", 0, 3, {kAz}},
      {'G', 14, "MGSFX_Laughter_M", 4, 7, {kAz}},
      {'G', 15, "MGSFX_Laughter_F", 0, 3, {kAz}},
      {'G', 16, "MGSFX_Laughter_F", 4, 7, {kAz}},
      {'G', 17, "MGSFX_Tetherball_Hits", 0, 0, {kAz}},
      {'G', 24, "MGSFX_Tetherball_Hits", 7, 7, {kAz}},
      {'G', 25, nullptr, 0, 0, {}},
      {'G', 30, "MGSFX_RCCars_Moves", 0, 3, {kAz, kVol}},
      {'G', 31, "MGSFX_RCCars_Moves", 4, 4, {kAz, kVol}},
      {'G', 32, "MGSFX_RCCars_Moves", 5, 5, {kAz, kVol}},
      {'G', 33, nullptr, 0, 0, {}},
      {'G', 34, "MGSFX_Dodgeball_Actions", 0, 2, {kAz}},
      {'G', 35, "MGSFX_Dodgeball_Actions", 3, 4, {kAz}},
      {'G', 36, "MGSFX_Dodgeball_Actions", 5, 5, {kAz}},
      {'G', 37, "MGSFX_Dodgeball_Actions", 6, 7, {kAz}},
      {'G', 38, "MGSFX_Dodgeball_Actions", 8, 9, {kAz}},
      {'G', 39, "MGSFX_Dodgeball_Actions", 10, 10, {kAz}},
      {'G', 40, "MGSFX_Dodgeball_Actions", 11, 13, {kAz}},
      {'G', 41, "MGSFX_Dodgeball_Actions", 14, 15, {kAz}},
      {'G', 42, "MGSFX_Dodgeball_Actions", 16, 17, {kAz}},
      {'G', 43, "MGSFX_Dodgeball_Actions", 18, 18, {kAz}},
      {'G', 48, "MGSFX_Dodgeball_Actions", 23, 23, {kAz}},
      {'G', 49, "MGSFX_Dodgeball_Ball", 0, 0, {kAz}},
      {'G', 52, "MGSFX_Dodgeball_Ball", 3, 3, {kAz}},
      {'G', 54, nullptr, 0, 0, {}},
      {'G', 56, "MGSFX_PaperAirpl_WindySFX", 1, 2, {kAz, kVol}},
      {'G', 57, "MGSFX_PaperAirpl_Collisions", 0, 1, {kAz, kVol}},
      {'G', 58, "MGSFX_PaperAirpl_Collisions", 2, 2, {kAz, kVol}},
      {'G', 60, "MGSFX_PaperAirpl_Collisions", 4, 4, {kAz, kVol}},
      {'G', 61, "MGSFX_PaperAirpl_Launch", 0, 3, {kAz, kVol}},
      {'G', 62, nullptr, 0, 0, {}},
      {'G', 63, "MGSFX_Darts_Scrptd_Targets", 0, 2, {kAz}},
      {'G', 65, "MGSFX_Darts_Scrptd_Targets", 5, 6, {kAz}},
      {'G', 66, "MGSFX_Darts_Weapons", 0, 2, {kAz}},
      {'G', 67, "MGSFX_Darts_Weapons", 3, 5, {kAz}},
      {'G', 68, "MGSFX_Darts_Weapons", 7, 7, {kAz}},
      {'G', 74, "MGSFX_Darts_Weapons", 13, 13, {kAz}},
      {'G', 75, "MGSFX_Darts_NPC", 0, 0, {kAz}},
      {'G', 76, "MGSFX_Darts_NPC", 1, 3, {kAz}},
      {'G', 77, "MGSFX_Darts_NPC", 4, 5, {kAz}},
      {'G', 78, "MGSFX_Darts_NPC", 6, 6, {kAz}},
      {'G', 79, "MGSFX_Darts_NPC", 7, 7, {kAz}},
      {'G', 80, "MGSFX_Darts_BulletTime_SFX", 0, 0, {kAz}},
      {'G', 83, "MGSFX_Darts_BulletTime_SFX", 3, 3, {kAz}},
      {'G', 84, nullptr, 0, 0, {}},
      {'G', 87, nullptr, 0, 0, {}},
      {'G', 88, "MGSFX_Footie_Ball", 0, 0, {kAz}},
      {'G', 91, "MGSFX_Footie_Ball", 3, 3, {kAz}},
      {'G', 92, "MGSFX_Footie_Actions", 0, 1, {kAz}},
      {'G', 93, "MGSFX_Footie_Actions", 2, 3, {kAz}},
      {'G', 94, "MGSFX_Footie_Actions", 4, 4, {kAz}},
      {'G', 95, "MGSFX_Footie_Actions", 5, 6, {kAz}},
      {'G', 96, "MGSFX_Footie_Actions", 7, 7, {kAz}},
      {'G', 98, "MGSFX_Footie_Actions", 9, 9, {kAz}},
      {'G', 99, "MGSFX_Footie_Actions", 10, 11, {kAz}},
      {'G', 100, "MGSFX_Footie_Actions", 12, 12, {kAz}},
      {'G', 101, "MGSFX_Footie_Actions", 13, 13, {kAz}},
      {'G', 102, "MGSFX_Footie_Collisions", 0, 0, {kAz}},
      {'G', 103, "MGSFX_Footie_Collisions", 1, 1, {kAz}},
      {'G', 104, "MGSFX_WallBall_Actions", 0, 1, {kAz}},
      {'G', 105, "MGSFX_WallBall_Actions", 2, 3, {kAz}},
      {'G', 106, "MGSFX_WallBall_Actions", 4, 4, {kAz}},
      {'G', 111, "MGSFX_WallBall_Actions", 9, 9, {kAz}},
      {'G', 112, "MGSFX_WallBall_Ball", 0, 0, {kAz}},
      {'G', 113, "MGSFX_WallBall_Ball", 1, 1, {kAz}},
      {'G', 114, "MGSFX_WallBall_Ball", 2, 3, {kAz}},
      {'G', 115, "MGSFX_WallBall_Ball", 4, 4, {kAz}},
      {'G', 116, "MGSFX_WallBall_Ball", 5, 5, {kAz}},
      {'G', 117, "MicroSFX_High5", 0, 1, {0}},
      {'G', 118, "MicroSFX_BugCatch", 0, 0, {0}},
      {'G', 120, "MicroSFX_BugCatch", 2, 2, {0}},
      {'G', 121, "MicroSFX_BBall_Dribble", 0, 0, {0}},
      {'G', 122, "MicroSFX_BBall_Dribble", 1, 4, {0}},
      {'G', 123, "MicroSFX_BBall_Dribble", 5, 6, {0}},
      {'G', 124, "MicroSFX_BBall_Dribble", 7, 7, {0}},
      {'G', 125, "MicroSFX_FreeThrow", 0, 0, {0}},
      {'G', 128, "MicroSFX_FreeThrow", 3, 3, {0}},
      {'G', 131, nullptr, 0, 0, {}},
      {'L', 6, "WSFX_NIS", 1, 1, {0}},
      {'L', 25, "MGSFX_RCCars_Engine_1", -1, -1, {kAz, 0, 0, 0, kVol}},
      {'L', 28, "MGSFX_RCCars_Engine_4", -1, -1, {kAz, 0, 0, 0, kVol}},
      {'L', 33, "MGSFX_RCCars_FireCrkrWick_LP", -1, -1, {kAz, kVol}},
      {'L', 54, "MGSFX_PaperAirp_WindEngine", -1, -1, {0, 0}},
      {'L', 62, "MGSFX_PaperAirpl_Emitters_LP", 0, 1, {0, 0, kVol}},
      {'L', 84, "MGSFX_Darts_Boss_Supermove", -1, -1, {0}},
      {'L', 85, "MGSFX_Darts_Boss_Death", 0, 0, {0}},
      {'L', 86, "MGSFX_Darts_Boss_Death", 1, 1, {0}},
      {'L', 7, nullptr, 0, 0, {}},
      {'L', 131, nullptr, 0, 0, {}},
  };
  return cases;
}

// The cast chooses the overload, and with it the numbering: 36 is a common HUD sound as a
// front-end value and a dodgeball action as a game value.
void Fire(const Case& c) {
  AuKrentManager* k = AuKrentManager::Instance();
  if (c.kind == 'F') k->PlaySFX(AUDIOKRENTFEHUDSFX(c.value), kAz, kVol);
  if (c.kind == 'G') k->PlaySFX(AUDIOKRENTBESFX(c.value), kAz, kVol);
  if (c.kind == 'L') k->StartSFX(AUDIOKRENTBESFX(c.value), kAz, kVol);
}
// Brings the manager back to rest, so that the next draw is not held up by this one. A game loop
// is stopped through its own value. An interface loop is stopped by playing the value after it, 23
// for 22 and 25 for 24.
void Clean(const Case& c) {
  AuKrentManager* k = AuKrentManager::Instance();
  if (c.kind == 'L') k->StopSFX(AUDIOKRENTBESFX(c.value));
  if (c.kind == 'F' && (c.value == 22 || c.value == 24)) k->PlaySFX(AUDIOKRENTFEHUDSFX(c.value + 1), 0, 0);
  k->Update(1000);  // the confirm block and the once-per-frame flags
}

// Fires each row, compares what was created, and cleans up before the next draw. A loop must be
// active between its start and its stop and inactive afterwards.
TEST_F(KrentManager, EveryValueCreatesItsClassVariationAndMembers) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.value));
    // A random variation: 200 draws stay in the range and reach both ends.
    const int tries = c.lo != c.hi ? 200 : 1;
    // The variations drawn for this row. With eight equally likely variations, the widest range
    // here, the chance that 200 draws miss a given end is (7/8)^200, far below one in a billion.
    std::set<int> seen;
    for (int t = 0; t < tries; ++t) {
      gCreated.clear();
      Fire(c);
      if (c.cls == nullptr) {
        // The message indexes an empty vector when the check holds. That is harmless only because
        // gtest evaluates the streamed part on failure alone.
        EXPECT_TRUE(gCreated.empty()) << gCreated[0].cls;
        Clean(c);
        continue;
      }
      // Fatal, since the lines below read element 0.
      ASSERT_EQ(gCreated.size(), 1u);
      EXPECT_EQ(gCreated[0].cls, c.cls);
      std::vector<int32_t> rest = gCreated[0].members;
      // Member 0 is the variation. It is checked against the range and taken off, so the remainder
      // can be compared exactly. Game value 56 creates {1 or 2, 1234, 77}: the first word goes
      // into the set and {1234, 77} is compared. A row with lo = -1, such as the engine loop 25,
      // is compared whole.
      if (c.lo >= 0) {
        ASSERT_FALSE(rest.empty());
        seen.insert(rest[0]);
        EXPECT_GE(rest[0], c.lo);
        EXPECT_LE(rest[0], c.hi);
        rest.erase(rest.begin());
      }
      EXPECT_EQ(rest, c.rest);
      if (c.kind == 'L') {
        EXPECT_TRUE(K()->IsSFXActive(AUDIOKRENTBESFX(c.value)));
      }
      Clean(c);
      if (c.kind == 'L') {
        EXPECT_FALSE(K()->IsSFXActive(AUDIOKRENTBESFX(c.value)));
      }
    }
    if (tries > 1) {
      // The set is sorted, so its first and last elements are the smallest and largest variation
      // drawn. With the bounds checked above, this shows that the range is neither wider nor
      // narrower than the table says.
      EXPECT_EQ(*seen.begin(), c.lo);
      EXPECT_EQ(*seen.rbegin(), c.hi);
    }
  }
  // One-shot values are never active.
  EXPECT_FALSE(K()->IsSFXActive(AUDIOKRENTBESFX(7)));
  // By name: the first 37 front-end values; an unknown name plays nothing.
  gCreated.clear();
  // The match is case-sensitive: "UI_Back" is front-end value 15 and "Alert" is 35, the common
  // HUD's variation 9, while "ui_back" finds nothing. Two creations are therefore expected from
  // three calls.
  K()->PlaySFX("UI_Back");
  K()->PlaySFX("Alert");
  K()->PlaySFX("ui_back");
  ASSERT_EQ(gCreated.size(), 2u);
  EXPECT_EQ(gCreated[0].cls, "UI_Sfx");
  EXPECT_EQ(gCreated[0].members, std::vector<int32_t>{15});
  EXPECT_EQ(gCreated[1].cls, "MGSFX_CommonHUD");
  EXPECT_EQ(gCreated[1].members, std::vector<int32_t>{9});
}

// Time moves only through Update here, so the limits can be tested to the millisecond.
TEST_F(KrentManager, TimersAndOncePerFrameValues) {
  AuKrentManager* k = K();
  auto count = [](const char* cls) {
    int n = 0;
    for (const Created& c : gCreated) n += c.cls == cls;
    return n;
  };
  // "Confirm" blocks itself for 500 ms.
  k->PlaySFX(AUDIOKRENTFEHUDSFX(36), 0, 100);
  // One millisecond short of the block, so the second request is dropped. The dropped request does
  // not start the block anew: a single millisecond later the sound plays again.
  k->Update(499);
  k->PlaySFX(AUDIOKRENTFEHUDSFX(36), 0, 100);
  EXPECT_EQ(count("MGSFX_CommonHUD"), 1);
  k->Update(1);
  k->PlaySFX(AUDIOKRENTFEHUDSFX(36), 0, 100);
  EXPECT_EQ(count("MGSFX_CommonHUD"), 2);
  // A collision within 1.6 s of the last plays at 70 %; 1.6 s after the second, full again.
  gCreated.clear();
  // Member 2 is the volume. The second hit comes 1000 ms after the first and is scaled to 63. The
  // third comes exactly 1600 ms after the second and has its full 90, so the limit itself is
  // already outside the window.
  k->PlaySFX(AUDIOKRENTBESFX(29), 5, 90);
  k->Update(1000);
  k->PlaySFX(AUDIOKRENTBESFX(29), 5, 90);
  k->Update(1600);
  k->PlaySFX(AUDIOKRENTBESFX(29), 5, 90);
  ASSERT_EQ(gCreated.size(), 3u);
  EXPECT_EQ(gCreated[0].members[2], 90);
  EXPECT_EQ(gCreated[1].members[2], 63);  // 90 x 70 / 100
  EXPECT_EQ(gCreated[2].members[2], 90);
  // 64, 129 and 130 play once a frame.
  gCreated.clear();
  // The second round in a frame must create nothing, and Update opens the next frame.
  for (int frame = 0; frame < 2; ++frame) {
    for (int twice = 0; twice < 2; ++twice)
      for (int v : {64, 129, 130}) k->PlaySFX(AUDIOKRENTBESFX(v), 7, 100);
    k->Update(16);
  }
  // Value 64 gives one sound in each of two frames. Values 129 and 130 share a class but are held
  // back separately, so they give two a frame and four in all. A flag common to both would leave
  // two.
  EXPECT_EQ(count("MGSFX_Darts_Scrptd_Targets"), 2);
  EXPECT_EQ(count("MicroSFX_FreeThrow"), 4);
  for (const Created& c : gCreated)
    if (c.cls == "MicroSFX_FreeThrow") {
      // These two values pass the azimuth on, whereas 125 and 128 of the same class are given 0 in
      // the table above.
      EXPECT_EQ(c.members[1], 7);
    }
}

// The member data a running loop is sent, seen by a member-data client.
std::vector<int32_t> gSent;
// Copies two words, the full member count of the wind engine's class. A client on a class with
// fewer members would read past its block.
void Sent(Tivs::Parameter* p, void*) {
  const auto* w = reinterpret_cast<const int32_t*>(p);
  gSent.assign(w, w + 2);
}

// A gust (55) holds the wind engine's height at 700 for 2000 ms whatever is
// asked; -1 leaves it; afterwards the asked height again.
TEST_F(KrentManager, TheWindEngineIsSentTheGustsHeight) {
  // The loop has to be running before the client can be attached, because member data is
  // subscribed on the instance and not on the class.
  AuKrentManager* k = K();
  k->StartSFX(AUDIOKRENTBESFX(54), 0, 0);
  ASSERT_EQ(gCreated.size(), 1u);
  // A local client, so it must come off before the test returns. That is done while the loop still
  // runs, as the instance pointer is not to be used after StopSFX.
  Tivs::FunctionClient client;
  client.callback = Sent;
  Tivs::System::Lock();
  gCreated[0].instance->SubscribeMemberDataFast(&client);
  Tivs::System::Unlock();
  // The height arrives as the second member; the first stays 0.
  k->UpdateSFX(AUDIOKRENTBESFX(54), 250, -1, -1);
  EXPECT_EQ(gSent, (std::vector<int32_t>{0, 250}));
  k->PlaySFX(AUDIOKRENTBESFX(55), 0, 100);
  struct Step {
    int ms, height, want;
  } steps[] = {{0, 100, 700}, {1999, 200, 700}, {0, -1, 700}, {1, 300, 300}, {0, -1, 300}, {0, 900, 700}};
  // The gust still holds at 1999 ms and is over at 2000, when the asked 300 goes through. A height
  // of -1 repeats the last one, 300. The final row asks for 900 and gets 700, so 700 is also the
  // upper limit without a gust.
  for (const Step& st : steps) {
    k->Update(st.ms);
    // Cleared for every step, so a step that sent nothing would fail instead of passing on the
    // previous step's words.
    gSent.clear();
    k->UpdateSFX(AUDIOKRENTBESFX(54), st.height, -1, -1);
    EXPECT_EQ(gSent, (std::vector<int32_t>{0, st.want})) << st.height;
  }
  Tivs::System::Lock();
  gCreated[0].instance->UnsubscribeMemberDataFast(&client);
  Tivs::System::Unlock();
  k->StopSFX(AUDIOKRENTBESFX(54));
  EXPECT_FALSE(k->IsSFXActive(AUDIOKRENTBESFX(54)));
  gSent.clear();
  k->UpdateSFX(AUDIOKRENTBESFX(54), 100, -1, -1);  // not running: nothing is sent
  EXPECT_TRUE(gSent.empty());
}

// The counter follows every start and stop, but only two loops exist: slot 0 plays while the
// counter is at least 1 and slot 1 while it is at least 2. Starts beyond that are only counted,
// and each needs its own stop.
TEST_F(KrentManager, TheCountedPinUpLoopKeepsTwoSlots) {
  AuKrentManager* k = K();
  const auto pinup = AUDIOKRENTBESFX(87);
  for (int i = 0; i < 3; ++i) k->StartSFX(pinup, 0, 0);
  EXPECT_EQ(gCreated.size(), 2u) << "two loops play";
  EXPECT_EQ(k->PinupCounter(), 3);
  EXPECT_TRUE(k->IsSFXActive(pinup));
  k->StopSFX(pinup);  // counter 2: both still play
  EXPECT_EQ(k->PinupCounter(), 2);
  EXPECT_TRUE(k->IsSFXActive(pinup));
  k->StopSFX(pinup);  // counter 1: slot 1 stops
  EXPECT_EQ(k->PinupCounter(), 1);
  EXPECT_TRUE(k->IsSFXActive(pinup));
  // The counter goes from 1 to 2 and slot 1 gets a new loop, the third creation of the test. The
  // next start only counts.
  k->StartSFX(pinup, 0, 0);  // slot 1 again
  k->StartSFX(pinup, 0, 0);  // counter 3: nothing new
  EXPECT_EQ(gCreated.size(), 3u);
  // Clears the whole count at once, where StopSFX would have taken three calls.
  k->StopAllSFX(pinup);
  EXPECT_EQ(k->PinupCounter(), 0);
  EXPECT_FALSE(k->IsSFXActive(pinup));
  k->StopSFX(pinup);  // at 0 nothing changes
  EXPECT_EQ(k->PinupCounter(), 0);
}

// Values 85 and 86 use one slot, and the active check asks about the slot rather than the value.
// So 85 reads as active while 86 is the one playing, and stopping either stops both.
TEST_F(KrentManager, SharedDartBossDeathSlotAndInterfaceLoops) {
  AuKrentManager* k = K();
  k->StartSFX(AUDIOKRENTBESFX(85), 0, 0);
  k->StartSFX(AUDIOKRENTBESFX(86), 0, 0);  // replaces 85
  EXPECT_TRUE(k->IsSFXActive(AUDIOKRENTBESFX(85)));
  k->StopSFX(AUDIOKRENTBESFX(85));  // stops the shared slot
  EXPECT_FALSE(k->IsSFXActive(AUDIOKRENTBESFX(86)));
  // Starting loop 0 twice releases the first; 23 stops it.
  k->PlaySFX(AUDIOKRENTFEHUDSFX(22), 0, 0);
  k->PlaySFX(AUDIOKRENTFEHUDSFX(22), 0, 0);
  k->PlaySFX(AUDIOKRENTFEHUDSFX(23), 0, 0);
  // Two boss sounds and two starts of the interface loop; the stopping value 23 creates nothing.
  EXPECT_EQ(gCreated.size(), 4u);
}

// Follows the module records through start-up and the mode changes. A record is kIdle without its
// set and kLoaded with a positive handle once the bank is in.
TEST_F(KrentManager, StartUpLoadsTheCommonAndAmbienceSetsAndTheFrontEndSet) {
  AuKrentManager* k = K();
  EXPECT_EQ(Audio::Instance()->GetMode(), 0) << "no game state yet: front end";
  // Records: 0-2 common, 3 front end, 5-8 the four ambiences.
  for (int r : {0, 1, 2, 3, 5, 6, 7, 8}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(k->ModuleRecord(r)->state, AuKrentFile::kLoaded);
    EXPECT_GT(k->ModuleRecord(r)->handle, 0);
  }
  EXPECT_STREQ(k->ModuleRecord(5)->streamPath, "data/audio/Krent/AMB_Schoolyard.ast");
  EXPECT_EQ(k->ModuleRecord(4)->state, AuKrentFile::kIdle) << "the world's set waits for the world";
  // Entering the game unloads the front end's set; a repeated or out-of-range mode does nothing.
  Audio::Instance()->SetAudioMode(1);
  EXPECT_EQ(k->ModuleRecord(3)->state, AuKrentFile::kIdle);
  EXPECT_EQ(Audio::Instance()->GetMode(), 1);
  // 1 repeats the current mode, while 2 and -2 lie outside the valid ones. None may change the
  // mode.
  for (int m : {1, 2, -2}) {
    Audio::Instance()->SetAudioMode(m);
    EXPECT_EQ(Audio::Instance()->GetMode(), 1);
  }
  // The front end's set is back by the time the call returns, with no loader call or frame in
  // between.
  Audio::Instance()->SetAudioMode(0);
  EXPECT_EQ(k->ModuleRecord(3)->state, AuKrentFile::kLoaded);
  // The RC car sets share one record.
  Audio::Instance()->LoadData(AUDIODATA_RC_TOURING);
  // The path is filled in as soon as LoadData returns, so it can be checked without waiting for
  // the bank.
  EXPECT_STREQ(k->ModuleRecord(11)->path, "data/audio/Krent/MG_RC_Cars_Touring.abk");
  Audio::Instance()->UnloadData(AUDIODATA_RC_TOURING);
  EXPECT_EQ(k->ModuleRecord(11)->state, AuKrentFile::kIdle);
  EXPECT_EQ(k->ModuleRecord(12)->state, AuKrentFile::kIdle) << "the unused record";
}

// LoadAllFilesNow finishes what LoadData queued. The state and the handle are read only after it,
// since the load need not be complete before.
TEST_F(KrentManager, TheTetherballSetLoadsFromTheDisc) {
  AuKrentManager* k = K();
  Audio::Instance()->LoadData(AUDIODATA_TETHERBALL);
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  EXPECT_STREQ(k->ModuleRecord(10)->path, "data/audio/Krent/MG_Tetherball.abk");
  EXPECT_EQ(k->ModuleRecord(10)->state, AuKrentFile::kLoaded);
  EXPECT_GT(k->ModuleRecord(10)->handle, 0);
  Audio::Instance()->UnloadData(AUDIODATA_TETHERBALL);
  EXPECT_EQ(k->ModuleRecord(10)->state, AuKrentFile::kIdle);
}

// The same path through the loader for record 17, and back to kIdle on unloading.
TEST_F(KrentManager, TheWallballSetLoadsFromTheDisc) {
  AuKrentManager* k = K();
  Audio::Instance()->LoadData(AUDIODATA_WALLBALL);
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  EXPECT_STREQ(k->ModuleRecord(17)->path, "data/audio/Krent/MG_WallBall.abk");
  EXPECT_EQ(k->ModuleRecord(17)->state, AuKrentFile::kLoaded);
  EXPECT_GT(k->ModuleRecord(17)->handle, 0);
  Audio::Instance()->UnloadData(AUDIODATA_WALLBALL);
  EXPECT_EQ(k->ModuleRecord(17)->state, AuKrentFile::kIdle);
}

}  // namespace

namespace {

// A background read that cannot be made ends its record, so loading everything
// returns; a full queue refuses the next record rather than overrun.
TEST_F(KrentManager, AFailedBackgroundLoadOrAFullQueueDoesNotHangTheLoader) {
  // The record belongs to the caller and is filled in later, so it has to stay alive until the
  // loader is done with it.
  AuKrentFile missing;
  ASSERT_TRUE(K()->Queue("no_such_file.bin", nullptr, &missing, true));
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  EXPECT_TRUE(AuKrentQueueLoader::Instance().DoneLoading());
  // A failed read ends in kLoaded too. The state says that the loader has finished with the
  // record, not that data arrived.
  EXPECT_EQ(missing.state, AuKrentFile::kLoaded);
  missing.Purge();
  // One record more than the queue holds. The vector is sized once and never grows, so the
  // addresses handed to the queue stay valid. The queue was emptied above, which leaves its full
  // capacity.
  std::vector<AuKrentFile> records(AuKrentQueueLoader::kQueueCapacity + 1);
  int queued = 0;
  // Queue returns whether the record was accepted, and the sum counts the acceptances.
  for (AuKrentFile& r : records) queued += K()->Queue("FE_UI.abk", nullptr, &r, false);
  EXPECT_EQ(queued, AuKrentQueueLoader::kQueueCapacity);
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  EXPECT_TRUE(AuKrentQueueLoader::Instance().DoneLoading());
  EXPECT_EQ(records[0].state, AuKrentFile::kLoaded);
  // The refused record was never touched, so it is still idle and could be queued again.
  EXPECT_EQ(records.back().state, AuKrentFile::kIdle);
}

}  // namespace

#include "audio/game/AuEnvironmentManager.h"

namespace {

// A swing set's spot (radius 10 m) heard from a listener facing it: 9.5 m away
// it plays at distance 95 (100 x 9.5 / 10), from 10.0 m it stops.
TEST_F(KrentManager, ASpotAmbiencePlaysWithinItsRadiusAndStopsAtIt) {
  // Spots are numbered in the order they are created: 0 the swing set, 1 the bug-hunt icon, 2 the
  // dribbling ball. The object of an unknown kind takes no number, hence three spots from four
  // calls.
  AuEnvironmentManager* e = AuEnvironmentManager::Instance();
  e->CreateSoundObject(AUDIOSOUNDOBJECT_SWING_SET, hmVector3(0, 0, 0), 10.0f);
  e->CreateSoundObject(AUDIOSOUNDOBJECT_BUGHUNT_ICON, hmVector3(0, 0, 1), 3.0f);
  e->CreateSoundObject(AUDIOSOUNDOBJECT_DRIBBLING_BALL, hmVector3(0, 0, -1), 3.0f);
  e->CreateSoundObject(AUDIOSOUNDOBJECTTYPE(4), hmVector3(0, 0, 0), 3.0f);  // not a spot kind
  ASSERT_EQ(e->SpotCount(), 3);
  AuSoundObject* swing = e->Spot(0);
  AuEnvironmentManager::Listener l;
  // The height of 2 must not count. With it the distance would be about 9.7 m and the member 97
  // instead of 95.
  l.position = hmVector3(9.5f, 2.0f, 0);
  l.forward = hmVector3(-1, 0, 0);
  e->Place(l);
  ASSERT_EQ(gCreated.size(), 1u) << "only the swing set is in range";
  EXPECT_EQ(gCreated[0].cls, "WSFX_POIs_LP");
  // Variation, azimuth and distance. The listener looks along -x straight at the spot, so the
  // azimuth is 0.
  EXPECT_EQ(gCreated[0].members, (std::vector<int32_t>{0, 0, 95}));
  EXPECT_TRUE(swing->IsPlaying());
  e->Place(l);
  EXPECT_EQ(gCreated.size(), 1u) << "a running loop is only updated";
  l.position = hmVector3(10.0f, 0, 0);
  e->Place(l);
  EXPECT_FALSE(swing->IsPlaying());
  // Near the two micro-game spots: the bug-hunt icon stops while its game runs,
  // the dribbling ball plays on; a cut-scene puts every sound at distance 100.
  gCreated.clear();
  // The swing set is now 1 m away and the other two about 1.4 m, all within their radius. Only the
  // bug-hunt flag keeps the icon silent.
  l.position = hmVector3(1.0f, 0, 0);
  l.bugHunt = true;
  l.cutScene = true;
  e->Place(l);
  EXPECT_TRUE(swing->IsPlaying());
  EXPECT_FALSE(e->Spot(1)->IsPlaying());
  EXPECT_TRUE(e->Spot(2)->IsPlaying());
  // Without the cut-scene the members would be 10 for the swing set and 47 for the ball (100 x
  // 1.414 / 3).
  for (const Created& c : gCreated) EXPECT_EQ(c.members[2], 100) << c.cls;
  e->LeaveArea();
  EXPECT_EQ(e->SpotCount(), 0);
}

// The first start creates two sounds, the ambience loop and its random elements; the second start
// adds nothing.
TEST_F(KrentManager, AmbienceStartsOnceAndPlaceablesNeedAPlayer) {
  Audio* a = Audio::Instance();
  a->StartAmbience();
  a->StartAmbience();
  ASSERT_EQ(gCreated.size(), 2u) << "no world: the schoolyard";
  EXPECT_EQ(gCreated[0].cls, "AMB_Schoolyard");
  EXPECT_EQ(gCreated[1].cls, "WSFX_Amb_SchoolYrd_RndmElem");
  EXPECT_TRUE(AuEnvironmentManager::Instance()->AmbiencePlaying(0));
  a->StopAmbience();
  EXPECT_FALSE(AuEnvironmentManager::Instance()->AmbiencePlaying(0));
  AuPlaceableSoundObject* p = a->CreatePlaceableSoundObject(AUDIOSOUNDOBJECT_PLACEABLE, hmVector3(1, 0, 1), 5.0f);
  ASSERT_NE(p, nullptr);
  gCreated.clear();
  p->Play();  // no player character: nothing
  EXPECT_TRUE(gCreated.empty());
  // With the azimuth and distance given, no player is needed, and both go into the members
  // unchanged.
  p->Play(100, 40);
  ASSERT_EQ(gCreated.size(), 1u);
  EXPECT_EQ(gCreated[0].cls, "WSFX_POIs_OO");
  EXPECT_EQ(gCreated[0].members, (std::vector<int32_t>{9, 100, 40}));
  // Against the player the world told: 3 m away straight ahead, 60% of the
  // radius of 5.
  a->SetPlayer(hmVector3(1, 0, 4), hmVector3(0, 0, -1));
  p->Play();
  ASSERT_EQ(gCreated.size(), 2u);
  EXPECT_EQ(gCreated[1].members, (std::vector<int32_t>{9, 0, 60}));
  a->ClearPlayer();
  p->Play();
  EXPECT_EQ(gCreated.size(), 2u);
  // The object is handed back to the facade that made it, and the pointer is not used afterwards.
  a->DeletePlaceableSoundObject(p);
}

// The frame's placing of the spots takes the player the world told, only in
// the game's mode and while no minigame runs or waits; the micro games it told
// silence their own spots. A swing set 5 m ahead of the player plays at
// distance 50 of its 10, a bug-hunt icon 1 m away at 33 of its 3.
TEST_F(KrentManager, TheFramePlacesTheSpotsAgainstThePlayerTheWorldTold) {
  // Expected results for one frame each. The facade lives through all the rows, so every row sets
  // the mode, the player and both kinds of game flag again rather than inherit them from the row
  // before.
  const struct {
    const char* what;
    int mode;
    bool player, minigame, bugHunt;
    bool swing, icon;
  } cases[] = {
      {"walking in the world", 1, true, false, false, true, true},
      {"the bug hunt runs", 1, true, false, true, true, false},
      {"a minigame runs or waits", 1, true, true, false, false, false},
      {"no player", 1, false, false, false, false, false},
      {"the front end", 0, true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Audio* a = Audio::Instance();
    AuEnvironmentManager* e = AuEnvironmentManager::Instance();
    e->CreateSoundObject(AUDIOSOUNDOBJECT_SWING_SET, hmVector3(0, 0, 0), 10.0f);
    e->CreateSoundObject(AUDIOSOUNDOBJECT_BUGHUNT_ICON, hmVector3(5, 0, 1), 3.0f);
    a->SetAudioMode(c.mode);
    if (c.player)
      a->SetPlayer(hmVector3(5, 0, 0), hmVector3(-1, 0, 0));
    else
      a->ClearPlayer();
    a->SetMinigame(c.minigame, false);
    a->SetMicroGames(c.bugHunt, false);
    // Drops anything the mode change created, leaving only what the frame itself starts.
    gCreated.clear();
    Frames(1);
    EXPECT_EQ(e->Spot(0)->IsPlaying(), c.swing);
    EXPECT_EQ(e->Spot(1)->IsPlaying(), c.icon);
    // Other classes may be created in the frame, so only those of the two spots are judged. Where
    // a spot must stay silent, the IsPlaying checks above decide.
    for (const Created& made : gCreated) {
      if (made.cls == "WSFX_POIs_LP") {
        EXPECT_EQ(made.members, (std::vector<int32_t>{0, 0, 50}));
      }
      if (made.cls == "MGSFX_HUD_CommonLP") {
        // Only the distance is checked, 100 / 3 truncated to 33. The icon lies a quarter turn to
        // the side of the player, so its azimuth is not 0 like the swing set's.
        EXPECT_EQ(made.members[2], 33);
      }
    }
    // Removes both spots, so the next row's spots are numbered 0 and 1 again.
    e->LeaveArea();
  }
}

}  // namespace
