/*
 * Lets the camera, physics and particle code ask about the world through hooks, without holding
 * the world themselves. Install points the single static view at a walkable world and registers it
 * with all three; Uninstall undoes that. Player and ray queries go to the current world when there
 * is one, while the bend comes from the walkable world's area manager.
 */
#include "world/worldcameraview.h"

#include "effects/partfxworldbend.h"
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

// The particles' bend: the walkable world's area manager, flat without one.
class EffectsBend : public PartFxWorldBend {
 public:
  void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const override {
    sView.CalcRenderingPosUp(p, pos, up);
  }
  void CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) const override {
    WorldCameraView::CalcRenderingModelMatrix(p, m);
  }
  bool IsPointVisible(const hmVector3& eye, const hmVector3& point) const override;
};
EffectsBend sEffectsBend;

}  // namespace

// The world is only borrowed, so it must call Uninstall before it is destroyed. A second Install
// simply replaces the first world.
void WorldCameraView::Install(const World* walkable) {
  sView.mWalkable = walkable;
  CameraSetWorld(&sView);
  PhysicsSetRenderBend(&WorldCameraView::CalcRenderingModelMatrix);
  PartFxSetWorldBend(&sEffectsBend);
}

void WorldCameraView::Uninstall(const World* walkable) {
  // Only the world now installed may remove the hooks. If B was installed after A, a late
  // Uninstall from A changes nothing.
  if (sView.mWalkable != walkable) return;
  sView.mWalkable = nullptr;
  // The camera hook is cleared only if it still points here, so a view set by someone else
  // survives.
  if (CameraGetWorld() == &sView) CameraSetWorld(nullptr);
  PhysicsSetRenderBend(nullptr);
  if (PartFxGetWorldBend() == &sEffectsBend) PartFxSetWorldBend(nullptr);
}

namespace {

// The current world while one runs, else the walkable world.
const World* Current(const World* walkable) {
  if (gWorld != nullptr && gWorld->mCurrentWorld != nullptr) return gWorld->mCurrentWorld;
  return walkable;
}

}  // namespace

// On false, out is not written, so the caller must check the result before using it.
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
  // Without an area manager the world is flat: the point stays put and up is +y.
  pos = p;
  up = hmVector3(0.0f, 1.0f, 0.0f);
}

bool WorldCameraView::CastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo,
                              float* fraction) const {
  const World* world = Current(mWalkable);
  // With no world or physics the ray counts as a miss, and fraction is left unwritten.
  if (world == nullptr || world->mPhysicsManager == nullptr) return false;
  return world->mPhysicsManager->CastRay(&from, &to, filterInfo, fraction);
}

// Static because physics takes it as a plain function, so it reads sView instead of a member.
// Without an area manager it gives a pure translation to p.
void WorldCameraView::CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) {
  if (sView.mWalkable != nullptr && sView.mWalkable->mAreaManager != nullptr)
    sView.mWalkable->mAreaManager->CalcRenderingModelMatrix(p, m);
  else
    hmMatrix4FromTranslation(p, m);
}

namespace {

bool EffectsBend::IsPointVisible(const hmVector3& eye, const hmVector3& point) const {
  const World* walkable = sView.Walkable();
  // Without an area manager every point counts as visible, so effects are not hidden for want of
  // one.
  return walkable == nullptr || walkable->mAreaManager == nullptr || walkable->mAreaManager->IsPointVisible(eye, point);
}

}  // namespace
