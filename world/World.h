// A running world: the walkable world or a minigame. It holds the managers
// that make up the world and updates them in a fixed order; a minigame
// borrows the walkable world's managers and never frees them.
#pragma once

#include "engine/render/scene.h"

class AreaManager;
class SpawnManager;
class CharacterManager;
class WorldEffectManager;
class PhysicsManager;

class World : public Ren::Entity {
 public:
  World() = default;
  ~World() override = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Draw(Ren::SceneContext& context) override = 0;
  virtual void Initialize() {}
  virtual void UnInitialize() = 0;
  // 1 to go on; a minigame returns 2 when it has finished.
  virtual int Update(int ms);
  virtual bool IsMiniGame() const { return false; }
  virtual void HandleControllerDisconnect() {}

  AreaManager* mAreaManager = nullptr;
  SpawnManager* mSpawnManager = nullptr;
  CharacterManager* mCharacterManager = nullptr;
  WorldEffectManager* mWorldEffectManager = nullptr;
  PhysicsManager* mPhysicsManager = nullptr;
  bool mPaused = false;  // a pause menu or help pop-up is up
};
