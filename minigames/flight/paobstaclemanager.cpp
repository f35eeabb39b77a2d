/*
 * Places kites and sprinklers along a paper-airplane course and keeps their physics, spray effect
 * and drawn model together. The manager loads one model and one physics system per kind, which the
 * obstacles of that kind share, then fills its fixed slots from the course's database records.
 * Each update moves an obstacle by its clock, then sets its bodies or overlap volume and its
 * render matrix; drawing only uses that matrix. A plane entering or leaving a sprinkler's volume
 * is told through the listener. Teardown runs obstacles first, then the shared assets they borrow.
 */
#include "minigames/flight/paobstaclemanager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/db.h"
#include "effects/partfx.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmangle.h"
#include "foundation/math/trig.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecourse.h"
#include "minigames/flight/paperairplanetypes.h"
#include "sdk/mem/endian.h"
#include "world/worldcameraview.h"

// Indexed by PAObstacleType, so the order must match that enum. Each name serves as the stem of
// the texture and model files and as the name of the physics system.
const char* const PAObstacleFilenames[PA_NUM_OBSTACLE_TYPES] = {"kite", "pa_sprinkler"};

namespace {

constexpr float kPi = 3.1415927f;
constexpr unsigned kObstacleLayer = 2;

// The owner is an untyped pointer, so the tag is checked before the cast; other bodies and null
// data give null, which both callbacks ignore.
PaperAirplane* GetPaperAirplanefromUserData(const PhysicsUserData* data) {
  return data != nullptr && data->mType == PhysicsUserData::TYPE_PAPER_AIRPLANE
             ? static_cast<PaperAirplane*>(data->mOwner)
             : nullptr;
}

hmMatrix4 Times(const hmMatrix4& a, const hmMatrix4& b) {
  hmMatrix4 out;
  hmMult(a, b, out);
  return out;
}

hmMatrix4 Translation(const hmVector3& p) {
  hmMatrix4 m;
  hmMatrix4FromTranslation(p, m);
  return m;
}

// Copies the bits with memcpy because reading an integer through a float pointer would break the
// aliasing rules.
float ReadBEFloat(const uint8_t* p) {
  const uint32_t bits = ReadBE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

void PAObstaclePhantomListener::OverlapAddedCallback(const PhysicsUserData* data) {
  if (PaperAirplane* plane = GetPaperAirplanefromUserData(data)) plane->SetInSprinkler(true);
}

void PAObstaclePhantomListener::OverlapRemovedCallback(const PhysicsUserData* data) {
  if (PaperAirplane* plane = GetPaperAirplanefromUserData(data)) plane->SetInSprinkler(false);
}

// Expects a slot that is new or has been through Uninitialize: a spray, phantom or listener left
// from earlier use is not released here. Without a physics world or a loaded system the part count
// is 0, and the obstacle has no bodies or volume.
void PAObstacle::Initialize(PAObstacleType kind, const hmVector3& pos, PAObstacleAssets* assets) {
  mKind = kind;
  mPos = mBasePos = pos;
  mSwing = 0.0f;
  hmSetIdentity(mPhantomOffset);
  hmSetIdentity(mSwingMatrix);
  hmSetIdentity(mRenderMatrix);
  PhysicsManager* physics = PaperAirplanesPhysics();
  const int slot = assets != nullptr ? assets->mPhysics : -1;
  mPartCount = physics != nullptr && slot >= 0 ? physics->GetRigidBodyCountFromPhysicsSystem(slot) : 0;
  if (mPartCount > kMaxParts) {
    PRINT_string("PAObstacle: %s has %d parts; the first %d are used\n", PAObstacleFilenames[kind], mPartCount,
                 kMaxParts);
    mPartCount = kMaxParts;
  }
  for (int i = 0; i < mPartCount; ++i) {
    // Cleared first, so a part whose body cannot be made stays null and the later loops skip it.
    mParts[i] = nullptr;
    hmSetIdentity(mPartOffsets[i]);
    PhysicsRigidBody* body = physics->GenerateRigidBodyFromPhysicsSystem(slot, 0, i);
    if (body == nullptr) continue;
    const hmVector3 own = body->GetPos();
    // This body is made only to learn where the first part sits. It is destroyed at once, which
    // leaves mParts[0] null for a sprinkler; Update depends on that to choose its branch.
    if (kind == PA_OBSTACLE_SPRINKLER && i == 0) {
      // The spray: an overlap volume where the description has its first part.
      physics->DestroyPhysicsRigidBody(body);
      mPhantomOffset = Translation(own);
      mListener = new ("Minigame::PAObstaclePhantomListener", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                       MemMgr::ALLOC_BOTTOM) PAObstaclePhantomListener;
      mPhantom = physics->GeneratePhantomFromPhysicsSystem(slot, mListener, 0, 0);
      if (mPhantom != nullptr) {
        mPhantom->SetPos(pos);
        physics->AddPhysicsPhantomToWorld(mPhantom);
      }
      continue;
    }
    // The body's own position is kept as an offset before SetPos overwrites it; Update rebuilds
    // the full placement from it.
    mPartOffsets[i] = Translation(own);
    body->SetPos(pos);
    physics->AddPhysicsRigidBodyToWorld(body);
    mParts[i] = body;
  }
  if (kind == PA_OBSTACLE_SPRINKLER && gPartFxManager != nullptr)
    mSpray = gPartFxManager->CreatePartFx("bk_pa_sprinkler", hmVector3(pos.x, pos.y, pos.z - 0.4f),
                                          hmVector3(1.0f, 0.0f, 0.0f));
  mModel = assets != nullptr ? assets->mModel : nullptr;
  hmMatrix4RotationY(kind == PA_OBSTACLE_KITE ? kPi / 2.0f : 0.0f, mYaw);
  mActive = true;
  mRemove = false;
  // Starting at a random fraction of a second keeps obstacles of one kind from all moving in step.
  mTime = static_cast<float>(Vorn::Math::Random() % 1000) / 1000.0f;
}

// Positions come from the base position and total time, not from the last frame, so rounding does
// not make a kite drift. In y it moves 0.5 either way over 4 seconds, in z 0.25 over 2 seconds: at
// 1 second y is at base + 0.5 and z is back at base.
void PAObstacle::UpdateIdle(int dt) {
  mTime += static_cast<float>(dt) / 1000.0f;
  if (mKind == PA_OBSTACLE_KITE) {
    mPos.y = mBasePos.y + 0.5f * std::sin(kPi / 2.0f * mTime);
    mPos.z = mBasePos.z + 0.25f * std::sin(kPi * mTime);
    return;
  }
  // The factor is pi/16, so a full swing takes 32 seconds and peaks at 1 radian, first reached at
  // 8 seconds.
  mSwing = std::sin(0.19634955f * mTime);
  hmMatrix4RotationZ(mSwing, mSwingMatrix);
  const hmVector3 u = hmAngle(mSwing - kPi / 2.0f).AsDir();
  if (gPartFxManager != nullptr && mSpray != GUID_BAD)
    if (PartFx* fx = gPartFxManager->GetPartFx(mSpray)) fx->SetDir(hmVector3(-u.x, u.z, 0.0f));
}

void PAObstacle::Update(int dt) {
  UpdateIdle(dt);
  hmMatrix4 swingX;
  // A kite leaves UpdateIdle before the swing is set, so mSwing stays 0 and this matrix is the
  // identity for it.
  hmMatrix4RotationX(mSwing, swingX);
  const hmMatrix4 at = Translation(mPos);
  for (int i = 0; i < mPartCount; ++i)
    if (mParts[i] != nullptr) mParts[i]->SetMat(Times(Times(Times(mYaw, mPartOffsets[i]), swingX), at));
  hmMatrix4 curved;
  // Physics uses the plain position, while the drawn model takes its place from the camera view's
  // rendering matrix.
  WorldCameraView::CalcRenderingModelMatrix(mPos, curved);
  if (mPartCount > 0 && mParts[0] != nullptr) {
    hmMatrix4 rotation = mParts[0]->GetMat();
    // Row 3 holds the translation. Clearing it keeps just the body's rotation; otherwise the
    // position would be applied twice, once here and once by the curved matrix.
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
    mRenderMatrix = Times(rotation, curved);
  } else if (mPhantom != nullptr) {
    // The spray volume swings, but the drawn sprinkler gets only the yaw and stays still.
    mPhantom->SetMat(Times(Times(Times(mYaw, mPhantomOffset), mSwingMatrix), at));
    mRenderMatrix = Times(mYaw, curved);
  }
}

void PAObstacle::Draw(Ren::SceneContext&) {
  if (mModel != nullptr) mModel->Draw(mRenderMatrix, true);
}

// Must run while PaperAirplanesPhysics still returns the world that made the bodies; without a
// world the pointers are just dropped. Handles are reset, so a second call does nothing more.
void PAObstacle::Uninitialize() {
  PhysicsManager* physics = PaperAirplanesPhysics();
  for (PhysicsRigidBody*& body : mParts) {
    if (body != nullptr && physics != nullptr) {
      physics->RemovePhysicsRigidBodyFromWorld(body);
      physics->DestroyPhysicsRigidBody(body);
    }
    body = nullptr;
  }
  if (mSpray != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mSpray, 0);
  mSpray = GUID_BAD;
  if (mPhantom != nullptr && physics != nullptr) {
    physics->RemovePhysicsPhantomFromWorld(mPhantom);
    physics->DestroyPhysicsPhantom(mPhantom);
  }
  mPhantom = nullptr;
  // The listener's reference is given up only after the phantom that was created with it is gone.
  if (mListener != nullptr) mListener->removeReference();
  mListener = nullptr;
  mActive = false;
}

// The flag prevents a second teardown when Uninitialize has already been called.
PAObstacleManager::~PAObstacleManager() {
  if (mInitialized) Uninitialize();
}

void PAObstacleManager::Initialize(const hmVector3& origin, const char* courseName, PaperAirplaneCourse* course) {
  mCount = 0;
  mCourse = course;
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  PhysicsManager* physics = PaperAirplanesPhysics();
  for (int k = 0; k < PA_NUM_OBSTACLE_TYPES; ++k) {
    PAObstacleAssets& a = mAssets[k];
    char file[40];
    if (assets != nullptr) {
      std::snprintf(file, sizeof file, "%s.gsh", PAObstacleFilenames[k]);
      void* textures = assets->GetLoadedTexture(file, &a.mTextureSlot);
      std::snprintf(file, sizeof file, "%s.o", PAObstacleFilenames[k]);
      VornGL::Model* model = assets->GetLoadedModel(file, &a.mModelSlot, 0);
      if (model != nullptr) {
        if (textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
        a.mModel = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                        MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
        if (a.mModel != nullptr) {
          a.mModel->mModel = model;
          a.mModel->SetScaleMatrix();
        }
      }
    }
    hmMatrix4 identity;
    hmSetIdentity(identity);
    // A slot of -1 means no physics system; obstacle setup and unloading both test for it.
    a.mPhysics = physics != nullptr ? physics->LoadPhysics(PAObstacleFilenames[k], &identity, kObstacleLayer, false) : -1;
  }
  Populate(origin, courseName);
  mInitialized = true;
}

// A course without a collection simply gets no obstacles. Records that cannot be read, have an
// unknown type or a non-finite position are skipped without using up a slot.
void PAObstacleManager::Populate(const hmVector3&, const char* courseName) {
  mCount = 0;
  bkDBCollection* c = bkIDatabase::GetCollection("mg_paperairplanes", courseName);
  if (c == nullptr) return;
  const bool reversed = mCourse != nullptr && mCourse->IsReversed();
  const float length = mCourse != nullptr ? mCourse->GetLength() : c->GetFloatFromArray("length", 0);
  const int n = c->GetArrayCount("obstacles");
  for (int i = 0; i < n; ++i) {
    Structs::MGPA_Obstacle rec;
    if (!c->GetMGPA_ObstacleFromArray("obstacles", i, rec)) continue;
    // A record is five big-endian 4-byte values: the type at 0, x, y and z at 4, 8 and 12, and an
    // angle at 16.
    const int type = static_cast<int32_t>(ReadBE32(rec.mData));
    hmVector3 pos(ReadBEFloat(rec.mData + 4), ReadBEFloat(rec.mData + 8), ReadBEFloat(rec.mData + 12));
    float angle = ReadBEFloat(rec.mData + 16);
    if (reversed) {
      // On a reversed course the stored places are mirrored using the course length, so one set of
      // records serves both directions.
      pos = PAMirrored(pos, length);
      angle += kPi;
    }
    if (type != PA_OBSTACLE_KITE && type != PA_OBSTACLE_SPRINKLER) continue;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
      PRINT_string("PAObstacleManager: %s obstacle %d has no place; it is left out\n", courseName, i);
      continue;
    }
    if (mCount >= kMaxObstacles) {
      PRINT_string("PAObstacleManager: %s has more than %d obstacles; the rest are left out\n", courseName,
                   kMaxObstacles);
      // Leaves the loop rather than the function, so the collection is still destroyed below.
      break;
    }
    AddObstacle(static_cast<PAObstacleType>(type), pos, angle);
  }
  bkIDatabase::DestroyCollection(c);
}

// Does no bounds check; the caller must make sure that mCount is below kMaxObstacles.
void PAObstacleManager::AddObstacle(PAObstacleType kind, const hmVector3& pos, float) {
  mObstacles[mCount].Initialize(kind, pos, &mAssets[kind]);
  ++mCount;
}

void PAObstacleManager::Update(int dt) {
  // Walks all the slots and relies on the active flag, not on mCount.
  for (PAObstacle& o : mObstacles)
    if (o.IsActive()) o.Update(dt);
}

void PAObstacleManager::Draw(Ren::SceneContext& context) {
  for (PAObstacle& o : mObstacles)
    if (o.IsActive()) o.Draw(context);
}

void PAObstacleManager::Uninitialize() {
  for (PAObstacle& o : mObstacles)
    if (o.IsActive()) o.Uninitialize();
  mCount = 0;
  PhysicsManager* physics = PaperAirplanesPhysics();
  for (PAObstacleAssets& a : mAssets) {
    // Obstacles hold plain pointers to this model, so it may be deleted only after they have been
    // shut down above. The same order removes their bodies before the physics system is unloaded.
    delete a.mModel;
    a.mModel = nullptr;
    if (a.mPhysics >= 0 && physics != nullptr) physics->UnloadPhysics(a.mPhysics, false);
    a.mPhysics = -1;
  }
  mInitialized = false;
}
