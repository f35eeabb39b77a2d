#include "world/worldcameraview.h"

#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrenderbend.h"
#include "world/World.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

// The one view the cameras are given; it holds only a borrowed pointer.
WorldCameraView sView;

}  // namespace

void WorldCameraView::Install(const World* walkable) {
  sView.mWalkable = walkable;
  CameraSetWorld(&sView);
  PhysicsSetRenderBend(&WorldCameraView::CalcRenderingModelMatrix);
}

void WorldCameraView::Uninstall(const World* walkable) {
  if (sView.mWalkable != walkable) return;
  sView.mWalkable = nullptr;
  if (CameraGetWorld() == &sView) CameraSetWorld(nullptr);
  PhysicsSetRenderBend(nullptr);
}

namespace {

// The current world while one runs, else the walkable world.
const World* Current(const World* walkable) {
  if (gWorld != nullptr && gWorld->mCurrentWorld != nullptr) return gWorld->mCurrentWorld;
  return walkable;
}

}  // namespace

bool WorldCameraView::GetPlayerCharacter(int player, CameraCharacterInfo* out) const {
  const World* world = Current(mWalkable);
  if (world == nullptr || world->mCharacterManager == nullptr) return false;
  const Character* kid = world->mCharacterManager->GetPlayerCharacter(player);
  if (kid == nullptr) return false;
  out->position = kid->mState.mPosition;
  out->facing = kid->mState.mFacingAngle;
  return true;
}

void WorldCameraView::CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const {
  if (mWalkable != nullptr && mWalkable->mAreaManager != nullptr) {
    mWalkable->mAreaManager->CalcRenderingPosUp(p, pos, up);
    return;
  }
  pos = p;
  up = hmVector3(0.0f, 1.0f, 0.0f);
}

bool WorldCameraView::CastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo,
                              float* fraction) const {
  const World* world = Current(mWalkable);
  if (world == nullptr || world->mPhysicsManager == nullptr) return false;
  return world->mPhysicsManager->CastRay(&from, &to, filterInfo, fraction);
}

void WorldCameraView::CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) {
  if (sView.mWalkable != nullptr && sView.mWalkable->mAreaManager != nullptr)
    sView.mWalkable->mAreaManager->CalcRenderingModelMatrix(p, m);
  else
    hmMatrix4FromTranslation(p, m);
}
