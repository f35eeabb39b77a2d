/*
 * Bends flat positions onto the world's sphere, tests whether that sphere hides a point or a box,
 * and loads and releases the texture and archive the area models use. InitArea loads those two
 * first, then starts the managers that depend on them and reads the radius last; UnInitialize lets
 * go of the users before the data. The radius drives both the bending and the visibility tests.
 */
#include "world/areamanager.h"

#include "engine/render/scene.h"

#include "foundation/base/csvparser.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/vector3.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"

bool gDisableCurvedWorld = false;

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

}  // namespace

AreaManager::~AreaManager() { UnInitialize(); }

void AreaManager::Initialize() {
  if (mWorldArchive != -1 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(mWorldArchive);
  mWorldArchive = -1;
  InitArea();
}

void AreaManager::InitArea() {
  if (AssetManager::sAssetManagerInstance != nullptr) {
    int size = 0;
    mWorldTexture = AssetManager::sAssetManagerInstance->LoadTexture("data/world/world.gsh", nullptr,
                                                                     &mWorldTextureSlot, &size);
    if (mWorldTexture == nullptr) mWorldTextureSlot = -1;
    mAreaDrawManager.SetTextureData(static_cast<char*>(mWorldTexture));
    // The area models stay resident: the draw manager finds them by name.
    mWorldArchive =
        AssetManager::sAssetManagerInstance->LoadEverythingInBigfile("data/world/world.big", true, MemMgr::DEF_POOL);
  }
  // This must follow both loads above, since LoadModelSet looks models up among those already
  // loaded and textures them as it goes.
  mAreaDrawManager.Initialize();
  mPlaceableManager.Initialize();
  int size = 0;
  char* csv = static_cast<char*>(FILE_loadsize("world.csv", &size, 0));
  if (csv == nullptr) {
    PRINT_string("AreaManager: world.csv could not be loaded; the radius stays %g\n", mRadius);
    return;
  }
  {
    // The inner block ends the parser's life before the buffer it was given is freed below.
    cCSVParser reader(csv, size);
    if (reader.NextRecord()) {
      float radius = 0.0f;
      reader.GetFloatField("RADIUS", radius);
      // A missing, zero or negative value keeps the radius already set.
      if (radius > 0.0f) mRadius = radius;
    }
  }
  MEM_free(csv);
}

void AreaManager::UnInitialize() {
  // The scene lets go of both entities first, then the model sets give up their references, and
  // the archive goes last. Slots return to -1, so the destructor can run this again after an
  // explicit call.
  UnSetScene();
  mAreaDrawManager.UnInitialize();
  mPlaceableManager.UnInitialize();
  mAreaDrawManager.SetTextureData(nullptr);
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (mWorldTextureSlot != -1 && am != nullptr) am->FreeTexture(mWorldTextureSlot);
  mWorldTexture = nullptr;
  mWorldTextureSlot = -1;
  if (mWorldArchive != -1 && am != nullptr) am->DeleteEverythingLoadedFromBigfile(mWorldArchive);
  mWorldArchive = -1;
}

void AreaManager::SetScene(Ren::Scene* scene) {
  UnSetScene();
  mScene = scene;
  if (mScene == nullptr) return;
  mScene->AddEntity(0, &mAreaDrawManager);
  mScene->AddEntity(0, &mPlaceableManager);
}

void AreaManager::UnSetScene() {
  if (mScene != nullptr) {
    mScene->RemoveEntity(0, &mAreaDrawManager);
    mScene->RemoveEntity(0, &mPlaceableManager);
  }
  mScene = nullptr;
}

void AreaManager::Update(int ms) {
  mAreaDrawManager.Update(ms);
  mPlaceableManager.Update(ms);
}

void AreaManager::SetCurvedWorldRadius(unsigned int r) { mRadius = static_cast<float>(r); }

bool AreaManager::Curved() const { return !gDisableCurvedWorld && mRadius > 0.0f; }

void AreaManager::CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const {
  if (!Curved()) {
    pos = p;
    up = hmVector3(0.0f, 1.0f, 0.0f);
    return;
  }
  const float k = 1.0f / mRadius;
  // Distance along the ground becomes an angle of distance / R, measured from the top of the
  // sphere. With R = 100, p = (157.08, 0, 0) is a quarter turn: the normal is (1, 0, 0) and pos is
  // (100, -100, 0).
  const float thetaZ = kHalfPi - p.z * k;
  const float thetaX = kHalfPi - p.x * k;
  const float h = mRadius + p.y;
  const float sz = hmSin(thetaZ);
  const hmVector3 u(sz * hmCos(thetaX), sz * hmSin(thetaX), hmCos(thetaZ));
  up = u;
  pos = hmVector3(u.x * h, u.y * h - mRadius, u.z * h);
}

void AreaManager::CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) const {
  if (!Curved()) {
    hmMatrix4FromTranslation(p, m);
    return;
  }
  hmVector3 pos, up;
  CalcRenderingPosUp(p, pos, up);
  hmMatrix4FromTranslation(pos, m);
  // The vectors are written as columns while points multiply as rows, hence the flipped x and z.
  // For up = (0.6, 0.8, 0) the columns are (0.8, 0.6, 0), (-0.6, 0.8, 0) and (0, 0, 1), so row 1,
  // where a model's own up axis goes, is (0.6, 0.8, 0) again.
  const hmVector3 u(-up.x, up.y, -up.z);
  hmVector3 x, z, t;
  Vorn::Math::Cross(u, hmVector3(0.0f, 0.0f, 1.0f), t);
  hmNormalize(t, x);
  Vorn::Math::Cross(x, u, t);
  hmNormalize(t, z);
  const hmVector3* columns[3] = {&x, &u, &z};
  for (int c = 0; c < 3; ++c) {
    m(0, c) = columns[c]->x;
    m(1, c) = columns[c]->y;
    m(2, c) = columns[c]->z;
  }
}

bool AreaManager::IsPointVisible(const hmVector3& eye, const hmVector3& point) const {
  if (mRadius <= 0.0f) return true;
  const hmVector3 centre(0.0f, -mRadius, 0.0f);
  hmVector3 d, toCentre;
  hmSub(point, eye, d);
  hmSub(centre, eye, toCentre);
  const float dd = hmDot(d, d);
  const float rr = mRadius * mRadius;
  // Eye and point in one place: visible when that place is not inside.
  if (dd == 0.0f) return hmDistanceSquared(eye, centre) >= rr;
  // t marks where the line comes nearest the sphere's centre; outside 0 to 1 that lies beyond the
  // segment, which counts as visible. With R = 100, eye (-50, -1, 0) and point (50, -1, 0) give t
  // = 0.5 and a nearest distance of 99, so the point is hidden.
  const float t = hmDot(toCentre, d) / dd;
  if (t < 0.0f || t > 1.0f) return true;
  hmVector3 step, q;
  hmScale(d, t, step);
  hmAdd(eye, step, q);
  return hmDistanceSquared(q, centre) >= rr;
}

bool AreaManager::IsBoundingBoxVisible(const hmVector3& eye, const hmVector3& min, const hmVector3& max) const {
  const hmVector3 corners[4] = {{min.x, max.y, min.z}, {min.x, max.y, max.z}, {max.x, max.y, min.z},
                                {max.x, max.y, max.z}};
  for (const hmVector3& c : corners)
    if (IsPointVisible(eye, c)) return true;
  return false;
}

bool AreaManager::IsBoundingBoxVisible(const hmVector3& eye, const hmVector3& min, const hmVector3& max,
                                       const hmMatrix4& m) const {
  // Once m has turned the box, any corner may be the highest, so all eight are tried.
  const hmVector3 corners[8] = {{min.x, max.y, min.z}, {min.x, max.y, max.z}, {max.x, max.y, min.z},
                                {max.x, max.y, max.z}, {min.x, min.y, min.z}, {min.x, min.y, max.z},
                                {max.x, min.y, min.z}, {max.x, min.y, max.z}};
  for (const hmVector3& c : corners) {
    hmVector3 t;
    hmMult(c, m, t);
    if (IsPointVisible(eye, t)) return true;
  }
  return false;
}
