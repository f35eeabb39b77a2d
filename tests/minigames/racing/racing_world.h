// A race without the race minigame: a track built from in-memory lanes and
// markers over a physics world written to a temporary disc (a floor under the
// lanes, a blocking wall, the car's chassis), the powerup manager and the cars
// driven frame by frame as the race drives them.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "../../engine/physics/physics_fixture.h"
#include "engine/physics/physicsvehicle.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rccarcollisionlistener.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"
#include "racing_fixture.h"

namespace racingtest {

namespace scene = brisko::tools::physscene;

class TestRace : public RcRace {
 public:
  RcTrack* GetTrack() override { return track; }
  PhysicsManager* GetPhysicsManager() override { return physics; }
  RcPowerupManager* GetPowerupManager() override { return powerups; }
  RcCar* GetMedianCar() override { return median; }
  RcRaceMode GetRaceMode() const override { return mode; }
  bool IsMultiplayer() const override { return humans > 1; }
  int GetHumanCount() const override { return humans; }
  bool IsHudLoaded() const override { return false; }
  void EnableAllWarningStrips(bool on) override {
    for (bool& s : strips) s = on;
  }
  void EnableWarningStrip(int n, bool on) override {
    if (n >= 0 && n < 8) strips[n] = on;
  }
  void AddShadow(const hmVector3&, const hmVector3&, const hmVector3&, const hmVector3&, RcShadowType) override {
    ++shadows;
  }
  void SetHudIcon(int, int, bool) override {}
  RcPatchManager* GetPatchManager() override { return patches; }
  VornGL::TAR* GetTar(const char*) override { return nullptr; }
  struct Interest {
    int a, source, target, ms, priority;
  };
  void AddInterest(int a, int source, int target, int ms, int priority) override {
    interests.push_back({a, source, target, ms, priority});
  }
  void ZapCarInFront(RcCar* car, int) override { zaps.push_back(car->GetSlot()); }
  void ZapLeadingCar(int slot, int) override { zaps.push_back(100 + slot); }
  void ShowHint(int slot, bool show, int type) override { hints.push_back({slot, show ? type : -1 - type}); }
  struct Overlay {
    int player, car;
    bool computer;
    int icon, kind;
  };
  void SetPipOverlayValue(int player, int car, bool computer, int icon, int kind) override {
    overlays.push_back({player, car, computer, icon, kind});
  }
  void SetPipOverlayVisible(int player, bool visible) override { overlayVisible[player] = visible; }
  int GetState() const override { return state; }
  int GetRaceTimer() const override { return raceTimer; }
  int GetCarCount() const override { return static_cast<int>(order.size()); }
  RcCar* GetCar(int slot) override {
    for (RcCar* c : order)
      if (c->GetSlot() == slot) return c;
    return nullptr;
  }
  RcCar* GetClosestCar(const RcCar* car, bool ahead) override {
    return ClosestInOrder(order.data(), GetCarCount(), car, ahead);
  }
  RcCar* GetClosestPlayerCar(const RcCar* car, bool ahead) override {
    return ClosestPlayerInOrder(order.data(), GetCarCount(), car, ahead);
  }

  RcTrack* track = nullptr;
  PhysicsManager* physics = nullptr;
  RcPowerupManager* powerups = nullptr;
  RcCar* median = nullptr;
  RcPatchManager* patches = nullptr;
  int state = kRacingState;
  int raceTimer = 0;
  std::vector<Interest> interests;
  std::vector<Overlay> overlays;
  bool overlayVisible[4] = {};
  std::vector<int> zaps;                  // the zapper's slot; 100 + slot for the leader's zap
  std::vector<std::pair<int, int>> hints;  // slot and type shown, -1 - type hidden
  // The placement order, leader first.
  std::vector<RcCar*> order;
  RcRaceMode mode = RC_RACE_NORMAL;
  int humans = 1;
  bool strips[8] = {};
  int shadows = 0;
};

class RacingWorldTest : public phystest::PhysicsTest {
 protected:
  static constexpr float kLaneSpacing = 0.5f;

  void SetUp() override {
    PhysicsTest::SetUp();
    RcRace::SetRunning(&race_);
  }
  void TearDown() override {
    cars_.clear();
    powerups_.reset();
    if (manager_ != nullptr && trackSlot_ >= 0) manager_->UnloadPhysics(trackSlot_, true);
    track_.reset();
    RcRace::SetRunning(nullptr);
    // bkIO lives in the banks the next test resets; a later bkIO::Create
    // would keep it.
    bkIO::mInstance = nullptr;
    PhysicsTest::TearDown();
  }

  // The world, its track collision (a floor with its top at floorY, and a
  // blocking wall far off the lanes) and the chassis file, then the track's
  // lanes at laneY.
  void MakeTrack(int lanes = 4, int points = 40, float laneY = 0.0f, float floorY = 0.0f,
                 std::vector<MarkerRow> markers = {}) {
    scene::SceneDescription world;
    const uint32_t pebble = scene::AddBox(&world, 0.1f, 0.1f, 0.1f);
    World("rcworld", OneSystem({Body("pebble", pebble, 0.0f, -50.0f, 0.0f)}, world));

    scene::SceneDescription trackScene;
    const uint32_t floor = scene::AddBox(&trackScene, 40.0f, 0.5f, 40.0f);
    const uint32_t wall = scene::AddBox(&trackScene, 0.5f, 0.5f, 0.5f);
    scene::BodySpec f = Body("floor|conc", floor, 0.0f, floorY - 0.5f, 0.0f);
    f.friction = 1.0f;
    Write("rccartrack26", OneSystem({f, Body("wall|bloc", wall, 0.0f, 0.5f, 0.0f)}, trackScene));
    trackSlot_ = manager_->LoadPhysics("rccartrack26", nullptr, 1, true);
    ASSERT_GE(trackSlot_, 0) << Printed();

    scene::SceneDescription car;
    const uint32_t box = scene::AddBox(&car, 0.13f, 0.11f, 0.11f);
    scene::BodySpec b = Body("rc_carbody", box, 0, 0, 0);
    b.motion = 4;
    b.mass = 4.0f;
    b.layer = 3;
    Write("rc_carbody", OneSystem({b}, car));

    std::vector<std::vector<Point>> laneSet = CircleLanes(lanes, points, kLaneSpacing);
    for (auto& lane : laneSet)
      for (Point& p : lane) p.y = laneY;
    // The last lane's start moved that many points ahead: the start line,
    // through the first and last lanes' starts, slants across the lanes.
    std::rotate(laneSet.back().begin(), laneSet.back().begin() + lastLaneStartAhead_, laneSet.back().end());
    std::unique_ptr<CheckpointSetAsset> set(NewCheckpointSet(laneSet));
    if (markers.empty()) markers = CircleProgressMarkers(8, points);
    markers_.reset(NewMarkerSet(markers));
    track_.reset(new RcTrack);
    // Without the race's archives loading stops after taking the number.
    EXPECT_FALSE(track_->Initialize(0.4f, hmVector3(0, 0, 0), nullptr, 26));
    ASSERT_TRUE(track_->BuildLanes(set.get()));
    track_->BuildProgressMarkers(markers_.get(), nullptr);
    track_->BuildLaneSwitchZones(nullptr);
    race_.track = track_.get();
    race_.physics = manager_;
  }

  RcCar& AddCar(int slot, int carCount = 4, int controller = -1) {
    cars_.emplace_back(new RcCar);
    RcCar& car = *cars_.back();
    EXPECT_TRUE(car.Initialize(slot, carCount, nullptr, RC_VEHICLE_BUGGY, false,
                               RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY), 0, controller, true))
        << Printed();
    return car;
  }

  // One frame as the race runs it: the cars, the physics step, the cars'
  // post-update.
  void Frame(int ms) {
    for (auto& c : cars_) c->Update(ms);
    manager_->Update(ms);
    for (auto& c : cars_) c->PostUpdate(ms);
  }

  TestRace race_;
  std::unique_ptr<RcTrack> track_;
  std::unique_ptr<MarkerSetAsset> markers_;
  std::unique_ptr<RcPowerupManager> powerups_;
  std::vector<std::unique_ptr<RcCar>> cars_;
  int trackSlot_ = -1;
  int lastLaneStartAhead_ = 0;
};

}  // namespace racingtest
