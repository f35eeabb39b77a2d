/*
 * Turns flat race coordinates into drawn ones: points go through the walkable world's area
 * manager, with the up vector discarded, while model matrices come from the world camera view.
 */
#include "minigames/racing/rcworldbend.h"

#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/worldcameraview.h"

hmVector3 RcRenderingPos(const hmVector3& p) {
  const World* walkable = gWorld != nullptr ? static_cast<const World*>(gWorld->mBriskoWorld) : nullptr;
  if (walkable == nullptr || walkable->mAreaManager == nullptr) return p;
  hmVector3 pos, up;
  walkable->mAreaManager->CalcRenderingPosUp(p, pos, up);
  return pos;
}

void RcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) { WorldCameraView::CalcRenderingModelMatrix(p, m); }
