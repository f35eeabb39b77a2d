// The paper planes' objects over a temporary disc: the test disc's physics
// scene texts and its "mg_paperairplanes" database, the game's physics world
// "pa_world" in a paper-airplane game that is the world manager's running
// minigame (not set up: each test builds what it needs), and controller 0 fed
// by a script. Frames run on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../engine/physics/physics_fixture.h"
#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecamera.h"
#include "minigames/flight/paperairplanecourse.h"
#include "tests/world/scripted_remotes.h"
#include "tools/vault/vault.h"
#include "world/WorldManager.h"
#include "world/character.h"

namespace patest {

inline std::string SourceText(const std::string& path) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PaperAirplanesTest : public phystest::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    for (const char* name : {"pa_world", "pa_course_new00", "pa_course_new01", "pa_wall", "pa_ceil", "pa_plane",
                             "pa_plane_glider", "pa_plane_stealth", "pa_plane_red", "pa_plane_fighter", "kite",
                             "pa_sprinkler"})
      WriteSceneText(name);
    // Course 5 is the crowded course of some tests, course 7 one without record.
    // The disc is complete before the remotes start: their start leaves the
    // drive's table of contents as it stands.
    for (const char* course : {"pa_course_new00", "pa_course_new01", "pa_course_new05", "pa_course_new07"})
      WriteDisc(std::string("data/minigames/paperairplane/courses/") + course + ".viv", filetest::Bytes{0});
    WriteExtraDisc();
    input_.Start("", "world.csv");
    ASSERT_TRUE(LoadDatabase(SourceText("db/mg_paperairplanes.txt") + extraDatabase_));
    manager_ = new PhysicsManager;
    ASSERT_TRUE(manager_->InitializeSim("pa_world", nullptr)) << phystest::Printed();
    game_ = std::make_unique<MGPaperAirplanes>(nullptr);
    game_->mPhysicsManager = manager_;
    world_.mActiveMinigame = game_.get();
    gWorld = &world_;
  }
  void TearDown() override {
    planes_.clear();
    holder_.reset();
    course_.reset();
    world_.mActiveMinigame = nullptr;
    game_.reset();
    gWorld = nullptr;
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    buffers_.clear();
    input_.Stop();
    bkIO::mInstance = nullptr;
    PhysicsTest::TearDown();
  }

  // A fixture's own files, written over the test disc's.
  virtual void WriteExtraDisc() {}
  void WriteSceneText(const std::string& name) {
    phystest::scene::SceneDescription desc;
    std::string error;
    ASSERT_TRUE(phystest::scene::ParseSceneText(SourceText("physics/" + name + ".txt"), &desc, &error)) << name << ": " << error;
    Write(name, desc);
  }
  bool LoadDatabase(const std::string& text) {
    namespace vault = brisko::tools::vault;
    vault::VaultSpec plan;
    vault::VaultImages images;
    std::string error;
    if (!vault::ParseVaultText(text, &plan, &error) || !vault::WriteVault(plan, &images, &error, nullptr)) {
      ADD_FAILURE() << error;
      return false;
    }
    return bkIDatabase::OpenDatabaseImages("db.vlt", ToPool(images.vlt), static_cast<uint32_t>(images.vlt.size()),
                                           "db.bin", ToPool(images.bin), static_cast<uint32_t>(images.bin.size()));
  }
  uint8_t* ToPool(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(bkAttribAlloc(bytes.size(), "test file"));
    if (p != nullptr && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    buffers_.push_back(p);
    return p;
  }

  PaperAirplaneCourse& MakeCourse(const char* name = "pa_course_new01", bool reversed = false, int players = 1,
                                  bool checkpointMode = true) {
    course_ = std::make_unique<PaperAirplaneCourse>();
    EXPECT_TRUE(course_->Initialize(hmVector3(0, 0, 0), name, players, checkpointMode, reversed)) << phystest::Printed();
    return *course_;
  }
  // A plane thrown at the start, flying level toward negative x.
  PaperAirplane& MakePlane(int player = 0, MGPAPlaneType type = MGPA_PLANE_PAPER, bool checkpointMode = false,
                           float speedFactor = 1.0f, const hmVector3& at = hmVector3(-1, 1, 0)) {
    planes_.emplace_back(new PaperAirplane);
    PaperAirplane& p = *planes_.back();
    p.Initialize(at, player, type, nullptr, course_.get(), checkpointMode, speedFactor);
    return p;
  }
  void Throw(PaperAirplane& p) {
    if (holder_ == nullptr) holder_ = std::make_unique<Character>(GUID(77, 1));
    p.Grab(holder_.get(), nullptr);
    p.Throw();
  }
  // The remote held still at a tilt (filtered over a few frames).
  void Tilt(float x, float y, float z) {
    char line[96];
    std::snprintf(line, sizeof line, "0 0 dev=core acc=%g,%g,%g\n", x, y, z);
    input_.Play(line);
    for (int i = 0; i < 12; ++i) input_.Frame();
  }
  // One game frame as the game steps it: the physics, then each plane.
  void Frame(int ms) {
    manager_->Update(ms);
    for (auto& p : planes_) p->Update(ms);
  }

  std::string extraDatabase_;
  worldtest::ScriptedRemotes input_;
  WorldMan world_;
  std::unique_ptr<MGPaperAirplanes> game_;
  std::unique_ptr<PaperAirplaneCourse> course_;
  std::vector<std::unique_ptr<PaperAirplane>> planes_;
  std::unique_ptr<Character> holder_;  // made in the test's own pools
  std::vector<void*> buffers_;
};

}  // namespace patest
