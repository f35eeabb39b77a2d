// The round shadows under the marbles still lying in the current area: one
// shadow model drawn, scaled up, under each uncollected marble that the view
// can reach. The world owns the entity and the marble records; the entity
// only borrows them.
#pragma once

#include "engine/render/frustumtest.h"
#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"
// The records are the world's.
#include "world/BriskoWorld.h"

class AreaManager;
namespace VornGL {
class Model;
}

class MarbleShadowRenderEntity : public Ren::Entity {
 public:
  static constexpr float kShadowScale = 1.8f;

  // The model's bounding box decides which shadows are drawn; a null model
  // draws nothing.
  explicit MarbleShadowRenderEntity(VornGL::Model* model);

  // Borrowed until the next call; a count of 0 draws nothing.
  void SetMarbles(const BriskoWorld::Marble* marbles, int count);
  // The curved world the shadows are bent onto; none keeps the world flat.
  void SetAreaManager(const AreaManager* area) { mAreaManager = area; }

  void Draw(Ren::SceneContext& context) override;

  // Scale, then the curved-world matrix of the position.
  hmMatrix4 ModelMatrix(const hmVector3& position) const;
  // Whether one of the box's eight corners, taken through toClip (model,
  // view and projection), lands in front of the eye with x and y both within
  // [-1, 1] once divided by w.
  bool IsInView(const hmMatrix4& toClip) const;

  int GetCount() const { return mCount; }
  int GetLastDrawn() const { return mLastDrawn; }  // shadows drawn by the last Draw

 private:
  Ren::BoundingBox mBoundingBox;
  VornGL::Model* mModel;
  const BriskoWorld::Marble* mMarbles = nullptr;
  int mCount = 0;
  const AreaManager* mAreaManager = nullptr;
  int mLastDrawn = 0;
};
