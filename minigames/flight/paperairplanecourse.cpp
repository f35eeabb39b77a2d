/*
 * Loads a course's model, shadow, physics and point lists, keeps wall pieces beside the planes,
 * and draws and releases it all. Initialize reads the point lists before it builds the course
 * matrix, because a reversed course is shifted by the length found there. After that, Update
 * refreshes the render matrices, UpdateWalls moves a player's two wall bodies along with the
 * plane, and Draw marks the visible geometry before drawing. Progress runs toward negative x, so a
 * larger x means farther back. Uninitialize undoes the loading, and the destructor calls it if the
 * owner has not.
 */
#include "minigames/flight/paperairplanecourse.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/db.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "minigames/flight/paperairplanetypes.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/contextview.h"
#include "world/minigamehud.h"
#include "world/worldcameraview.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr unsigned kCourseLayer = 2;
constexpr float kWallInset = 0.09f;
const char* const kCourseFolder = "data/minigames/paperairplane/courses/";

// Without a file system the answer is no, so callers take their path for a missing file.
bool DiscHas(const char* name) { return bkIO::mInstance != nullptr && bkIO::mInstance->FileExists(name); }

// The texture and the model of the archive, the model into a cached model.
Ren::CachedModel* LoadCourseModel(const char* archive, const char* name, VornGL::Model** model, int* textureSlot,
                                  int* modelSlot) {
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  if (assets == nullptr) return nullptr;
  char texture[80], file[80];
  std::snprintf(texture, sizeof texture, "%s.gsh", name);
  std::snprintf(file, sizeof file, "%s.o", name);
  int size = 0;
  // The slots are written through the caller's pointers, so they can still be freed when a later
  // step here returns null. The fixed buffers cut off a long name instead of overflowing.
  assets->LoadTexture(texture, archive, textureSlot, &size);
  *model = assets->LoadModelTextured(file, archive, texture, modelSlot);
  if (*model == nullptr) return nullptr;
  auto* cached = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM)
      Ren::CachedModel;
  if (cached == nullptr) return nullptr;
  cached->mModel = *model;
  cached->SetScaleMatrix();
  return cached;
}

// The model goes before the texture it was loaded with. Resetting both slots to -1 makes a second
// call harmless.
void FreeSlots(int* textureSlot, int* modelSlot) {
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  if (assets != nullptr && *modelSlot >= 0) assets->FreeModel(*modelSlot);
  if (assets != nullptr && *textureSlot >= 0) assets->FreeTexture(*textureSlot);
  *textureSlot = *modelSlot = -1;
}

// The points of a vector array, mirrored on a reversed course, up to the capacity.
int ReadPoints(const bkDBCollection* c, const char* attribute, hmVector3* out, int capacity, bool reversed,
               float length, const char* course) {
  int count = c->GetArrayCount(attribute);
  // Points beyond the capacity are dropped with a message, since out is a fixed array in the
  // course.
  if (count > capacity) {
    PRINT_string("PaperAirplaneCourse: %s has %d %s; the first %d are kept\n", course, count, attribute, capacity);
    count = capacity;
  }
  for (int i = 0; i < count; ++i) {
    hmVector3 p(0.0f, 0.0f, 0.0f);
    c->GetVector3FromArray(attribute, i, p);
    // Mirroring on load means that later code can treat both directions alike, with the start near
    // x = 0 and the flight toward negative x.
    out[i] = reversed ? PAMirrored(p, length) : p;
  }
  return count;
}

// The flags are stored in the model itself, so with several viewports they have to be worked out
// again before each draw.
void SetGroupVisibility(Ren::SceneContext& context, VornGL::Model* model, const hmMatrix4& matrix) {
  if (model == nullptr) return;
  const int groups = static_cast<int>(model->mGroupCount.get());
  for (int i = 0; i < groups; ++i)
    if (auto* g = static_cast<VornGL::Geometry*>(model->GetGeometry(i)))
      g->visibility = IsGeometryVisible(context, g, matrix) ? 1 : 0;
}

}  // namespace

// Tests the box against the view first, then asks the world's areas. When the world, camera or
// scene for the second test is missing, the geometry counts as visible, so it is drawn needlessly
// rather than lost.
bool IsGeometryVisible(Ren::SceneContext& context, VornGL::Geometry* geometry, const hmMatrix4& matrix) {
  COORD3 lo, hi;
  geometry->GetBoundingBox(lo, hi);
  const hmVector3 min(lo.x, lo.y, lo.z), max(hi.x, hi.y, hi.z);
  if (!IsBoxInContextView(context, min, max, matrix)) return false;
  const World* walkable = gWorld != nullptr ? static_cast<const World*>(gWorld->mBriskoWorld) : nullptr;
  CameraManager* cameras = CameraManager::Get();
  const Ren::Scene* scene = context.GetScene();
  if (walkable == nullptr || walkable->mAreaManager == nullptr || cameras == nullptr || scene == nullptr) return true;
  // A negative viewport index falls back to the first viewport.
  const int viewport = context.GetViewPortIndex() >= 0 ? context.GetViewPortIndex() : 0;
  const Camera* camera = cameras->GetCamera(static_cast<unsigned>(scene->GetSceneOptions(viewport).mCameraSlot));
  if (camera == nullptr) return true;
  // Row 3 of the matrix holds the translation.
  const hmVector3 at(matrix(3, 0), matrix(3, 1), matrix(3, 2));
  return walkable->mAreaManager->IsBoundingBoxVisible(camera->GetRenderPos(false), min + at, max + at);
}

PaperAirplaneCourse::PaperAirplaneCourse() {
  hmSetIdentity(mOrientation);
  hmSetIdentity(mCourseMatrix);
  hmSetIdentity(mRenderMatrix);
  hmSetIdentity(mShadowRenderMatrix);
  for (GUID& g : mCheckpointEffects) g = GUID_BAD;
  for (hmVector3& p : mCheckpoints) p = hmVector3(0.0f, 0.0f, 0.0f);
  for (hmVector3& p : mRespawnPoints) p = hmVector3(0.0f, 0.0f, 0.0f);
}

PaperAirplaneCourse::~PaperAirplaneCourse() {
  if (mInitialized) Uninitialize();
}

bool PaperAirplaneCourse::Initialize(const hmVector3& origin, const char* courseName, int players,
                                     bool checkpointMode, bool reversed) {
  // A second call changes nothing, even for another course; Uninitialize has to come first.
  if (mInitialized) return true;
  mOrigin = origin;
  mReversed = reversed;
  mCheckpointMode = checkpointMode;
  char archive[128];
  std::snprintf(archive, sizeof archive, "%s%s.viv", kCourseFolder, courseName);
  // Fails before anything is loaded, so the caller has nothing to release. A missing shadow
  // archive or physics file, by contrast, only leaves that part out.
  if (!DiscHas(archive)) {
    PRINT_string("PaperAirplaneCourse: no course archive %s\n", archive);
    return false;
  }
  mCachedModel = LoadCourseModel(archive, courseName, &mModel, &mTextureSlot, &mModelSlot);
  char shadowArchive[128], shadowName[80];
  std::snprintf(shadowArchive, sizeof shadowArchive, "%s%s_shadow.viv", kCourseFolder, courseName);
  std::snprintf(shadowName, sizeof shadowName, "%s_shadow", courseName);
  if (DiscHas(shadowArchive))
    mCachedShadow = LoadCourseModel(shadowArchive, shadowName, &mShadowModel, &mShadowTextureSlot, &mShadowModelSlot);

  mCheckpointCount = 0;
  GenerateCheckPointList(courseName, false);

  hmVector3 at = mOrigin;
  if (mReversed) {
    hmMatrix4RotationY(kPi, mOrientation);
    mFacing = kPi;
    // The half turn about y negates x, and the shift brings the far end to the start. With length
    // 200 and origin 0, the model's x = -200 turns to 200 and lands on 0, while its x = 0 lands on
    // -200.
    at.x -= mLength;
  } else {
    hmSetIdentity(mOrientation);
    mFacing = 0.0f;
  }
  hmMatrix4 translation;
  hmMatrix4FromTranslation(at, translation);
  hmMult(mOrientation, translation, mCourseMatrix);

  PhysicsManager* physics = PaperAirplanesPhysics();
  char scene[96];
  std::snprintf(scene, sizeof scene, "data/physics/%s.phys", courseName);
  if (physics != nullptr && DiscHas(scene)) mCoursePhysics = physics->LoadPhysics(courseName, &mCourseMatrix, kCourseLayer, true);
  mInitialized = true;

  // Two pieces per player, except on one course that has none. The string_view compares the
  // characters; comparing the bare pointers would not.
  mWallCount = std::string_view(courseName) == "pa_course_new00" ? 0 : 2 * players;
  // Players beyond the limit simply get no walls, because UpdateWalls checks the index.
  if (mWallCount > kMaxWalls) mWallCount = kMaxWalls;
  if (physics != nullptr) {
    hmMatrix4 identity;
    hmSetIdentity(identity);
    // The wall system is loaded once and each piece is generated from it, so it has to stay loaded
    // while the pieces exist.
    mWallPhysics = mWallCount > 0 ? physics->LoadPhysics("pa_wall", &identity, kCourseLayer, false) : -1;
    for (int i = 0; i < mWallCount && mWallPhysics >= 0; ++i) {
      mWalls[i].mBody = physics->GenerateRigidBodyFromPhysicsSystem(mWallPhysics, kCourseLayer, 0);
      if (mWalls[i].mBody == nullptr) continue;
      physics->AddPhysicsRigidBodyToWorld(mWalls[i].mBody);
      mWalls[i].mBody->SetPos(hmVector3(0.0f, 0.0f, 0.0f));
    }
    hmMatrix4 ceiling;
    hmMatrix4FromTranslation(hmVector3(0.0f, -0.2f, 0.0f), ceiling);
    mCeilingPhysics = physics->LoadPhysics("pa_ceil", &ceiling, kCourseLayer, false);
    if (mCeilingPhysics >= 0) {
      mCeiling = physics->GenerateRigidBodyFromPhysicsSystem(mCeilingPhysics, kCourseLayer, 0);
      if (mCeiling != nullptr) physics->AddPhysicsRigidBodyToWorld(mCeiling);
    }
  }
  // Gives the render matrices their values before the first Draw.
  Update(0);
  if (mCheckpointMode)
    PassCheckpointsToHud();
  else
    MinigameHud::Get().SetPaperAirplaneCheckPoints(nullptr, 0);
  return true;
}

// Without a database entry the course gets the fallback length and keeps the checkpoint count of 0
// that Initialize set.
void PaperAirplaneCourse::GenerateCheckPointList(const char* courseName, bool) {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_paperairplanes", courseName);
  if (c == nullptr) {
    mLength = kMissingLength;
    return;
  }
  mLength = c->GetFloatFromArray("length", 0);
  mCheckpointCount = ReadPoints(c, "checkpoints", mCheckpoints, kMaxCheckpoints, mReversed, mLength, courseName);
  mRespawnCount = ReadPoints(c, "respawn_points", mRespawnPoints, kMaxRespawnPoints, mReversed, mLength, courseName);
  mStartTime = c->GetInt32FromArray(mReversed ? "start_time_reverse" : "start_time", 0);
  bkIDatabase::DestroyCollection(c);
}

namespace {

// Finds the closest point with a larger x than pos, that is, one already passed. The search starts
// from the distance back to x = 0, so the start at height 2 wins when no point is nearer. With
// pos.x = -50 and points at -20, -40 and -60, the distances are 30 and 10, -60 lies ahead, and -40
// is chosen.
hmVector3 NearestBehind(const hmVector3* points, int count, const hmVector3& pos) {
  hmVector3 best(0.0f, 2.0f, 0.0f);
  float bestDistance = -pos.x;
  for (int i = 0; i < count; ++i) {
    const float d = points[i].x - pos.x;
    if (points[i].x > pos.x && d < bestDistance) {
      bestDistance = d;
      best = points[i];
    }
  }
  return best;
}

}  // namespace

hmVector3 PaperAirplaneCourse::GetNearestCheckpoint(const hmVector3& pos) const {
  return NearestBehind(mCheckpoints, mCheckpointCount, pos);
}

hmVector3 PaperAirplaneCourse::GetNearestRespawnPoint(const hmVector3& pos) const {
  return NearestBehind(mRespawnPoints, mRespawnCount, pos);
}

// Lights the checkpoints between the start and x: with x = -100, one at -80 gets its effect and
// one at -120 waits. The GUID_BAD test in the loop keeps repeated calls from creating an effect
// twice.
void PaperAirplaneCourse::GenerateCheckPointPartFxUpToDistance(float x) {
  if (!mCheckpointMode || gPartFxManager == nullptr) return;
  for (int i = 0; i < mCheckpointCount; ++i)
    if (mCheckpoints[i].x > x && mCheckpointEffects[i] == GUID_BAD)
      mCheckpointEffects[i] = gPartFxManager->CreatePartFx("bk_checkpoint", mCheckpoints[i]);
}

void PaperAirplaneCourse::DestroyPartFx() {
  for (GUID& g : mCheckpointEffects) {
    if (g != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DisableAndDestroyPartFx(g, 0);
    g = GUID_BAD;
  }
}

// Turns positions into fractions of the course: x = -50 on a length of 200 gives 0.25. The array
// is a member because the HUD keeps reading it after this returns.
void PaperAirplaneCourse::PassCheckpointsToHud() {
  for (int i = 0; i < mCheckpointCount; ++i)
    mCheckpointFractions[i] = mLength != 0.0f ? -mCheckpoints[i].x / mLength : 0.0f;
  MinigameHud::Get().SetPaperAirplaneCheckPoints(mCheckpointFractions, mCheckpointCount);
}

void PaperAirplaneCourse::Update(int) {
  hmMatrix4 curved;
  WorldCameraView::CalcRenderingModelMatrix(mOrigin, curved);
  hmMult(mOrientation, curved, mRenderMatrix);
  mShadowRenderMatrix = mRenderMatrix;
}

void PaperAirplaneCourse::UpdateWalls(int player, const hmVector3& planePos) {
  // Both of the player's pieces, 2 * player and 2 * player + 1, must exist.
  if (mWallCount == 0 || player < 0 || 2 * player + 1 >= mWallCount) return;
  const float d = std::fabs(planePos.x);
  const int a = static_cast<int>(d / kSection);
  // b is 0 in the first half of section a and 1 in the second. At 2.3 sections a is 2 and b is 0,
  // so the pieces stand at sections 2 and 1; at 2.7 b is 1 and they stand at 2 and 3. The next
  // piece is thus in place half a section ahead.
  const int b = static_cast<int>(d / (kSection / 2.0f)) - 2 * a;
  float first = -kSection * static_cast<float>(a);
  float second = b == 0 ? -kSection * static_cast<float>(a - 1) : -kSection * static_cast<float>(a + 1);
  const bool flipped = planePos.z < 0.0f;
  // A piece turned by half a circle extends the other way along x, so it moves one section on to
  // cover the same stretch.
  if (flipped) {
    first -= kSection;
    second -= kSection;
  }
  const float xs[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    WallPiece& w = mWalls[2 * player + k];
    w.mPos = hmVector3(xs[k], mOrigin.y, mOrigin.z);
    w.mFlipped = flipped;
    if (w.mBody == nullptr) continue;
    hmMatrix4 m;
    if (flipped) {
      hmMatrix4 turn, move;
      hmMatrix4RotationY(kPi, turn);
      hmMatrix4FromTranslation(hmVector3(w.mPos.x, w.mPos.y, mReversed ? w.mPos.z : w.mPos.z + kWallInset), move);
      // Turn first, then move, so that the piece turns about its own origin and not about the
      // world's.
      hmMult(turn, move, m);
    } else {
      hmMatrix4FromTranslation(hmVector3(w.mPos.x, w.mPos.y, mReversed ? w.mPos.z - kWallInset : w.mPos.z), m);
    }
    w.mBody->SetMat(m);
  }
}

void PaperAirplaneCourse::Draw(Ren::SceneContext& context) {
  if (!mInitialized) return;
  SetGroupVisibility(context, mModel, mRenderMatrix);
  SetGroupVisibility(context, mShadowModel, mShadowRenderMatrix);
  if (mCachedModel != nullptr) mCachedModel->Draw(mRenderMatrix, true);
  if (mCachedShadow != nullptr) {
    Ren::Engine* engine = Ren::Engine::GetInstance();
    // The shadow is drawn just under full alpha. The scale is global, so it must go back to 255
    // afterwards or later drawing would be dimmed too.
    if (engine != nullptr) engine->SetGlobalAlphaScale(254.0f / 255.0f);
    mCachedShadow->Draw(mShadowRenderMatrix, true);
    if (engine != nullptr) engine->mAlphaScale = 255;
  }
}

void PaperAirplaneCourse::ReleaseModels() {
  // The cached models point at the loaded models, so they go before the slots are freed.
  delete mCachedModel;
  mCachedModel = nullptr;
  delete mCachedShadow;
  mCachedShadow = nullptr;
  mModel = mShadowModel = nullptr;
  FreeSlots(&mTextureSlot, &mModelSlot);
  FreeSlots(&mShadowTextureSlot, &mShadowModelSlot);
}

void PaperAirplaneCourse::Uninitialize() {
  ReleaseModels();
  PhysicsManager* physics = PaperAirplanesPhysics();
  if (physics != nullptr) {
    // The last argument repeats the one given to LoadPhysics: true for the course, false for walls
    // and ceiling.
    if (mCoursePhysics >= 0) physics->UnloadPhysics(mCoursePhysics, true);
    for (WallPiece& w : mWalls) {
      if (w.mBody == nullptr) continue;
      // A body leaves the world before it is destroyed, and the systems are unloaded only after
      // the bodies generated from them are gone.
      physics->RemovePhysicsRigidBodyFromWorld(w.mBody);
      physics->DestroyPhysicsRigidBody(w.mBody);
      w.mBody = nullptr;
    }
    if (mCeiling != nullptr) {
      physics->RemovePhysicsRigidBodyFromWorld(mCeiling);
      physics->DestroyPhysicsRigidBody(mCeiling);
    }
    if (mWallPhysics >= 0) physics->UnloadPhysics(mWallPhysics, false);
    if (mCeilingPhysics >= 0) physics->UnloadPhysics(mCeilingPhysics, false);
  }
  // Done even without a physics manager, so no old pointer or slot survives into the next
  // Initialize.
  mCeiling = nullptr;
  mCoursePhysics = mWallPhysics = mCeilingPhysics = -1;
  DestroyPartFx();
  // The HUD reads the fractions in place; they go with the course.
  MinigameHud::Get().SetPaperAirplaneCheckPoints(nullptr, 0);
  mInitialized = false;
}
