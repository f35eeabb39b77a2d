// The walkable world set up on the assembled test disc: scene and characters,
// its frames from the entry pan until the player walks free, and the
// tear-downs, with whatever world records the disc holds.
#include <gtest/gtest.h>

#include "core/GameState.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "input/controller.h"
#include "tests/characters/characterdisc_fixture.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/ai/zizizurevor.h"
#include "world/charactermanager.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR

class WorldDisc : public chartest::CharacterDiscTest {};

TEST_F(WorldDisc, SetsUpRunsAndTearsDownOnTheTestDisc) {
  // The world brings its own physics, characters and cameras.
  manager_->UnInitialize();
  delete physics_;
  physics_ = nullptr;
  walkable_.mPhysicsManager = nullptr;
  walkable_.mCharacterManager = nullptr;
  CameraManager::sCameraManagerInstance = nullptr;
  ASSERT_NE(CameraManager::Create(), nullptr);
  ASSERT_NE(ZizizurEvor::Create(), nullptr);
  FEManager::Init();
  Controller::Create(CONTROL_TYPE_WORLD);
  ASSERT_TRUE(CharacterProfile::Create());
  GameState::InstallHooks();
  CharacterProfile::mInstance->StartNewProfile(0, false);

  {
    BriskoWorld world;
    world_.mBriskoWorld = &world;
    world_.mCurrentWorld = &world;
    world.InitializeScene();
    ASSERT_NE(world.mCharacterManager, nullptr);
    world.InitializeCharacters();
    EXPECT_EQ(world.mWorldState, BriskoWorld::STATE_ENTRY_FADE);
    // Whatever the disc's sequences last, the entry ends in free walking.
    for (int f = 0; f < 900 && world.mWorldState != BriskoWorld::STATE_WALKING; ++f) {
      ZizizurEvor::Get()->Update(33);
      world.Update(33);
      CameraManager::Get()->Update(33);
    }
    EXPECT_EQ(world.mWorldState, BriskoWorld::STATE_WALKING) << chartest::Printed();
    world.UnInitializeCharacters();
    EXPECT_EQ(world.mCharacterManager->GetPlayerCharacter(0), nullptr);
    world.UnInitializeScene();
    EXPECT_EQ(world.mCharacterManager, nullptr);
    world_.mBriskoWorld = nullptr;
    world_.mCurrentWorld = &walkable_;
  }

  GameState::UninstallHooks();

  CharacterProfile::Destroy();
  Controller::Destroy();
  FEManager::Shutdown();
  ZizizurEvor::Destroy();
  CameraManager::Destroy();
  CameraManager::sCameraManagerInstance = &*cameras_;
}

#endif

}  // namespace
