// The sky: a sky box, a ring of mountains and city, and a cloud layer turning
// slowly about the vertical axis, drawn around the viewer in layer 0 of the sky
// scene (whose view matrix keeps the camera's turn but not its position).
#pragma once

#include <cstdint>

#include "engine/render/scene.h"
#include "foundation/math/mat4math.h"

namespace VornGL {
class Model;
}

class SkyDome : public Ren::Entity {
 public:
  static constexpr float kCloudRate = 0.012f;  // radians a second
  static constexpr int kDrawAlphaScale = 254;
  enum Part : int { SKY_BOX = 0, MOUNTAIN_CITY_RING = 1, CLOUDS = 2, NUM_PARTS = 3 };

  SkyDome();
  ~SkyDome() override = default;

  void Initialise();
  // Loads the three models with their texture files through the asset
  // manager; a part that does not load is not drawn.
  void LoadGeometry();
  void SetPos(const hmVector3& position);
  void Update(int ms);
  void Draw(Ren::SceneContext& context) override;

  VornGL::Model* GetModel(Part p) const { return mModels[p]; }
  float GetCloudAngle() const { return mCloudAngle; }
  const hmMatrix4& GetWorldMatrix() const { return mWorldMatrix; }

 private:
  VornGL::Model* mModels[NUM_PARTS];
  hmMatrix4 mWorldMatrix;
  hmVector3 mPosition;
  float mCloudAngle;
  int32_t mModelIndex[NUM_PARTS];
  int32_t mTextureIndex[NUM_PARTS];
};

extern SkyDome* gSkyDome;
// Makes gSkyDome (once), then Initialise and LoadGeometry.
void CreateSkyDome();
void DestroySkyDome();
