// The area manager: the curved world that bends flat gameplay positions onto
// a large sphere at draw time, its horizon visibility tests, the world's
// shared texture and model archive, and the two scene entities that draw the
// area models and the placed objects. The sphere's centre is (0, -R, 0), so the
// flat and the curved world agree at the origin and a point's height stays its
// distance above the surface.
#pragma once

#include "foundation/math/mat4math.h"
#include "world/areadrawmanager.h"
#include "world/placeables.h"

namespace Ren {
class Scene;
}

// Developer switch: a flat world (every bend is the identity).
extern bool gDisableCurvedWorld;

class AreaManager {
 public:
  AreaManager() : mAreaDrawManager(this), mPlaceableManager(this) {}
  ~AreaManager();
  AreaManager(const AreaManager&) = delete;
  AreaManager& operator=(const AreaManager&) = delete;

  void Initialize();
  void InitArea();
  void UnInitialize();
  void SetScene(Ren::Scene* scene);
  void UnSetScene();
  void Update(int ms);

  // The curved-world radius R. A radius of 0 (none read yet) bends nothing
  // and hides nothing: the world stays flat until a real one is set.
  void SetCurvedWorldRadius(unsigned int r);
  float GetCurvedWorldRadius() const { return mRadius; }

  void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const;
  void CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) const;

  // Whether point can be seen from eye past the sphere: false exactly when the
  // segment between them passes through the sphere's inside.
  bool IsPointVisible(const hmVector3& eye, const hmVector3& point) const;
  // Any of the box's four top corners.
  bool IsBoundingBoxVisible(const hmVector3& eye, const hmVector3& min, const hmVector3& max) const;
  // Any of its eight corners through m.
  bool IsBoundingBoxVisible(const hmVector3& eye, const hmVector3& min, const hmVector3& max,
                            const hmMatrix4& m) const;

  // The switches that draw the current area's model and its placeables.
  void SetDrawCurrentAreaModel(bool on) { mAreaDrawManager.SetDraw(on); }
  void EnablePlaceablesDraw(bool on) { mPlaceableManager.SetDraw(on); }
  bool GetDrawCurrentAreaModel() const { return mAreaDrawManager.GetDraw(); }
  bool GetPlaceablesDraw() const { return mPlaceableManager.GetDraw(); }
  // The physical area drawn and populated (the world sets it on every switch).
  void SetCurrentArea(Enums::AreaType physical) {
    mAreaDrawManager.SetCurrentArea(physical);
    mPlaceableManager.SetCurrentArea(physical);
  }

  AreaDrawManager& GetAreaDrawManager() { return mAreaDrawManager; }
  PlaceableManager& GetPlaceableManager() { return mPlaceableManager; }

  Ren::Scene* GetScene() const { return mScene; }
  const void* GetWorldTexture() const { return mWorldTexture; }

 private:
  // True when bending applies (the switch is off and R is usable).
  bool Curved() const;

  Ren::Scene* mScene = nullptr;
  void* mWorldTexture = nullptr;
  int mWorldTextureSlot = -1;
  float mRadius = 0.0f;
  AreaDrawManager mAreaDrawManager;
  PlaceableManager mPlaceableManager;
  int mWorldArchive = -1;  // the asset manager's record of the world archive
};
