// A free throw on a real physics world: the school court's ground and the
// test disc's basketball, a
// small database, the player's kid (without a body: it stays where it is put), the
// profile, the camera manager and a display that counts the overlays it opens.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../foundation/system/filesys_fixture.h"
#include "core/attriballoc.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/trig.h"
#include "input/gestures/zemba.h"
#include "input/gestures/zembahistory.h"
#include "minigames/court/freethrowball.h"
#include "minigames/court/mgfreethrow.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "tools/gesture/hostplatform.h"
#include "tools/physscene/physscene.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace freethrowtest {

constexpr const char* kDatabase = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
collection bestiary kid_player : kid
class microgame_freethrow
collection microgame_freethrow base
int32[] marbles_won = 5 6 7
class microgame_dribbling
collection microgame_dribbling school_area
hmVector3 ball_position = (45 0.02 -50)
int32 marbles_won = 4
int32 beat_speed = 1000
int32 time_limit = 20000
int32 dribbles_required = 3
)";

// The school court's ground, 0.02 up like the hoop's foot, in a world wide
// enough for the courts.
constexpr const char* kCourt = R"(
world gravity 0 -9.8 0 min -100 -50 -100 max 100 100 100 tolerance 0.1 iterations 4
shape ground box 20 0.5 20
system
body court|asphalt shape=ground pos=45.63,-0.48,-54.87
)";

// Counts the overlays opened and closed over the recording display.
class OverlayHud : public worldtest::RecordingWorldHud {
 public:
  void OpenVizoOverlay(const char* name) override {
    ++mOpened;
    mLastOverlay = name;
    RecordingWorldHud::OpenVizoOverlay(name);
  }
  void CloseVizoOverlay() override {
    ++mClosed;
    RecordingWorldHud::CloseVizoOverlay();
  }
  // The micro games' display, as last told.
  void Timer_SetVisible(int v) override { mTimerVisible = v; }
  void Timer_SetValue(int ms) override { mTimerMs = ms; }
  void Counter_SetVisible(int v) override { mCounterVisible = v; }
  void Counter_SetValue(int a, int b) override { mCounter[0] = a, mCounter[1] = b; }
  void ShotMeter_SetVisible(int v, int full, int target) override { mMeter[0] = v, mMeter[1] = full, mMeter[2] = target; }
  void ShotMeter_SetLimit(int high, int low) override { mLimit[0] = high, mLimit[1] = low; }
  void ShotMeter_SetPower(int power) override { mPower = power; }
  void WinLose_SetVisible(int lost, int visible) override { mBanner[0] = lost, mBanner[1] = visible; }
  void DribblingHud_SetVisible(bool v) override { mDribbleVisible = v; }
  void DribblingHud_SetValue(float v) override { mDribbleValue = v; }
  int mOpened = 0, mClosed = 0;
  std::string mLastOverlay;
  int mTimerVisible = -1, mTimerMs = -1, mCounterVisible = -1, mPower = -1;
  int mCounter[2] = {-1, -1}, mMeter[3] = {-1, -1, -1}, mLimit[2] = {-1, -1}, mBanner[2] = {-1, -1};
  bool mDribbleVisible = false;
  float mDribbleValue = -1.0f;
};

class FreeThrowTest : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    attribtest::BringUpGamePools();
    FileSysTest::SetUp();
    bkIO::Create();
    const auto images = attribtest::WriteText(kDatabase);
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", Copy(images.vlt), uint32_t(images.vlt.size()), "db.bin",
                                                Copy(images.bin), uint32_t(images.bin.size())));
    PhysicsMemory::Create();
    PhysicsManager::Create();
    WriteScene("basketball", ReadSource("basketball"));
    WriteScene("freethrow_court", kCourt);
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("freethrow_court", nullptr));
    Vorn::Math::SeedRandom(77);
    Vorn::Zemba::Initialize(&platform_);
    ASSERT_NE(CameraManager::Create(), nullptr);
    ASSERT_TRUE(CharacterProfile::Create());
    hud_.Install();
    walkable_.mCharacterManager = &characters_;
    walkable_.mPhysicsManager = physics_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    characters_.InitializeBE();
    const hmVector3 at(0.0f, 0.0f, 0.0f);
    kid_ = characters_.SpawnCharacter(bkIDatabase::GetKey("kid_player"), &at, nullptr, 0, true, 0, -1);
    ASSERT_NE(kid_, nullptr);
  }
  void TearDown() override {
    EndGame();
    characters_.UnInitialize();
    hud_.Uninstall();
    Vorn::Zemba::Shutdown();
    CharacterProfile::Destroy();
    CameraManager::Destroy();
    delete physics_;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    world_.mCurrentWorld = nullptr;
    world_.mBriskoWorld = nullptr;
    gWorld = nullptr;
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    FileSysTest::TearDown();
  }
  uint8_t* Copy(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(bkAttribAlloc(bytes.size(), "test file"));
    std::memcpy(p, bytes.data(), bytes.size());
    buffers_.push_back(p);
    return p;
  }
  static std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/physics/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteScene(const std::string& name, const std::string& text) {
    brisko::tools::physscene::SceneDescription desc;
    std::string error;
    ASSERT_TRUE(brisko::tools::physscene::ParseSceneText(text, &desc, &error)) << name << ": " << error;
    const std::vector<uint8_t> bytes = brisko::tools::physscene::WriteScene(desc);
    WriteDisc("data/physics/" + name + ".phys", filetest::Bytes(bytes.begin(), bytes.end()));
  }

  // Builds the game as the world manager does and runs its set-up.
  MGFreeThrow* StartGame(int level = 0, int difficulty = 0) {
    EndGame();
    game_ = new MGFreeThrow(nullptr);
    world_.mActiveMinigame = game_;
    world_.mCurrentWorld = game_;
    game_->SetLevel(level);
    game_->SetDifficulty(static_cast<Enums::MiniGameDifficultyLevel>(difficulty));
    game_->Initialize(&walkable_);
    return game_;
  }
  void EndGame() {
    if (game_ == nullptr) return;
    game_->UnInitialize();
    delete game_;
    game_ = nullptr;
    world_.mActiveMinigame = nullptr;
    world_.mCurrentWorld = &walkable_;
  }
  // One frame of the game, which steps the world it borrows.
  int Frame(int ms) { return game_->Update(ms); }
  // Runs until the game reaches the state; the time it took, -1 past the limit.
  int RunUntilState(int state, int limitMs, int step = 16) {
    for (int t = 0; t <= limitMs; t += step) {
      if (game_->mGameState == state) return t;
      Frame(step);
    }
    return -1;
  }
  // Ready for a toss: the game in state 6 with a ball in the hand.
  void PlayToReady() {
    ASSERT_GE(RunUntilState(Minigame::MGSTATE_GAME, 2000), 0);
    Frame(16);
    ASSERT_EQ(game_->mThrowPhase, 1);
  }
  // A toss of controller channel 0 whose newest record is the peak: strength
  // is its magnitude / 700.
  void Toss(float strength) {
    Vorn::Zemba::ZembaHistory* history = Vorn::Zemba::ZembaHistory::GetInstance();
    history->ResetController(0);
    Vorn::Zemba::Input calm, peak;
    calm.accX = 10;
    peak.accX = static_cast<int16_t>(strength * 700.0f);
    history->NewEntry(0, calm);
    history->NewEntry(0, peak);
    Vorn::Zemba::ZembaOutput out;
    out.channel = 0;
    game_->FreeThrowTossProcess(&out);
  }
  ProfileData& Saved() { return *CharacterProfile::mInstance->GetProfile(); }

  std::vector<void*> buffers_;
  HostZembaPlatform platform_;
  PhysicsManager* physics_ = nullptr;
  CharacterManager characters_;
  BriskoWorld walkable_;
  WorldMan world_;
  OverlayHud hud_;
  Character* kid_ = nullptr;
  MGFreeThrow* game_ = nullptr;
};

}  // namespace freethrowtest
