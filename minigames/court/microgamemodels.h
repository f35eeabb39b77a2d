// What the basketball, the bug net and the bugs share: a model with its
// textures from the loaded micro-game archive, a shadow entity that draws one
// model with the matrix it is given, the shadow scene those entities live in,
// and a world position bent onto the curved world for drawing.
#pragma once

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

namespace Ren {
class CachedModel;
}
namespace VornGL {
class Model;
}

class MicroGameShadowRenderEntity : public Ren::Entity {
 public:
  explicit MicroGameShadowRenderEntity(VornGL::Model* model) : mModel(model) { hmSetIdentity(mMatrix); }
  void SetModelMatrix(const hmMatrix4& m) { mMatrix = m; }
  void Draw(Ren::SceneContext& context) override;

  VornGL::Model* mModel;
  hmMatrix4 mMatrix;
  bool mHidden = false;
};

// The model file, its textures pointed at the texture file's images when that
// file is loaded too, wrapped for drawing; null when the model is not loaded.
// The asset slots found are stored (-1 when absent).
Ren::CachedModel* LoadMicroGameModel(const char* modelFile, const char* textureFile, int* modelSlot,
                                     int* textureSlot);
// The scene shadow entities join (its layer 0); null without a shadow manager.
Ren::Scene* MicroGameShadowScene();
// A shadow entity joins or leaves the shadow scene (nothing for null).
void AddMicroGameShadow(Ren::Entity* shadow);
void RemoveMicroGameShadow(Ren::Entity* shadow);
// Where a world position is drawn: the current world's curved-world matrix,
// or a plain translation without one.
void MicroGameRenderingMatrix(const hmVector3& position, hmMatrix4& out);
// The rotation of m (translation removed) placed on the curved world at p.
void MicroGameRenderingMatrix(const hmMatrix4& m, const hmVector3& p, hmMatrix4& out);
