/*
 * Keeps layered lists of entities and draws them through one of several viewport slots. Each slot
 * has its viewport, options, view matrix with inverse and, in perspective scenes, a frustum test;
 * SetViewMatrix and SetViewPort keep these in step. Draw makes a temporary SceneContext, walks the
 * chosen layers in order and lets entities either draw directly or queue entries in the context.
 * The queued entries are then drawn from far to near after the layers.
 */
#include "engine/render/scene.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/halxmath.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"

namespace Ren {

// Set while Scene::Draw walks the layers and the order table, and null again before that context
// is destroyed.
SceneContext* Scene::mActiveSceneContext = nullptr;

namespace {

// Compared for exact equality in SetProjection, so options must carry this same value to get the
// wide view.
constexpr float kWideAspect = 1.77778f;

// Copies raw bytes, which needs both matrix types to have the same size and element order.
MATRIX4 ToMatrix4(const hmMatrix4& m) {
  MATRIX4 out;
  std::memcpy(&out, &m, sizeof out);
  return out;
}

hmMatrix4 Identity() { return hmMatrix4(Vorn::Math::MATRIX44_IDENTITY); }

// The offset sits in the last row, as points are row vectors here.
hmMatrix4 Translation(float x, float y, float z) {
  return hmMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// Where the default camera renders from; the origin while there is none.
hmVector3 DepthOrigin() {
  const CameraManager* manager = CameraManager::Get();
  const Camera* camera =
      manager != nullptr ? manager->GetCamera(static_cast<unsigned>(CameraManager::mCameraDefaultNum)) : nullptr;
  return camera != nullptr ? camera->GetRenderPos(false) : hmVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// ---- SceneContext ------------------------------------------------------------

SceneContext::SceneContext(Scene* scene, VornGL::ViewPort* viewport, int viewportIndex,
                           VornGL::RenderContextBase* context)
    : mpScene(scene), mpRenderContext(context), mpViewPort(viewport), mViewPortIndex(viewportIndex), mNumEntries(0) {}

// Queues a copy of the entry with its squared distance from the default camera; a square root
// would not change the order. A position (3, 4, 0) seen from the origin gets depth 25. Once the
// table is full, further entries are dropped.
void SceneContext::AddOrderTableEntry(const SceneOrderTableEntry& entry, const hmVector3& position) {
  if (mNumEntries >= kMaxOrderTableEntries) return;
  SceneOrderTableEntry& record = mEntries[mNumEntries];
  // The copy comes first, since it would otherwise overwrite the depth worked out below.
  record = entry;
  const hmVector3 eye = DepthOrigin();
  const float dx = position.x - eye.x;
  const float dy = position.y - eye.y;
  const float dz = position.z - eye.z;
  record.mDepth = dx * dx + dy * dy + dz * dz;
  mpSorted[mNumEntries] = &record;
  ++mNumEntries;
}

void SceneContext::DrawOrderTable() {
  // Insertion sort, far first: at most 256 pointers, equal depths keep their
  // queueing order, and no depth value (a NaN from a bad position included)
  // can lead it outside the table.
  for (int i = 1; i < mNumEntries; ++i) {
    // Depths 4, 25, 9 become 25, 4, 9 after the first pass and 25, 9, 4 after the second.
    SceneOrderTableEntry* const e = mpSorted[i];
    int j = i;
    while (j > 0 && mpSorted[j - 1]->mDepth < e->mDepth) {
      mpSorted[j] = mpSorted[j - 1];
      --j;
    }
    mpSorted[j] = e;
  }
  // The count is read afresh on each pass, so an entry queued by a callback is still drawn, but
  // last and unsorted.
  for (int i = 0; i < mNumEntries; ++i) {
    SceneOrderTableEntry& e = *mpSorted[i];
    if (e.mCallback != nullptr) e.mCallback(*this, e);
  }
}

// ---- Scene -------------------------------------------------------------------

void Scene::FrustumView::GetShape(float* x, float* y, float* width, float* height) const {
  float minDepth = 0.0f, maxDepth = 0.0f;
  mpScene->mpViewPorts[mSlot]->GetShape(*x, *y, *width, *height, minDepth, maxDepth);
}

void Scene::FrustumView::GetFrustum(float* fovDegrees, float* aspect, float* nearZ, float* farZ) const {
  mpScene->mpViewPorts[mSlot]->GetFrustum(*fovDegrees, *aspect, *nearZ, *farZ);
}

// Comes from the scene's own copy, so frustum tests see a new matrix as soon as SetViewMatrix has
// stored it.
const hmMatrix4& Scene::FrustumView::GetViewMatrix() const { return mpScene->mViewMatrices[mSlot]; }

Scene::Scene()
    : mpRenderContext(nullptr),
      mpViewPorts{},
      mpFrustumTests{},
      mNumActiveViewPorts(1),
      mpLayerHeads{},
      mpLayerTails{},
      mNumLayers(0),
      mbInitialised(false) {
  for (int i = 0; i < kMaxViewPorts; ++i) {
    mViewMatrices[i] = Identity();
    mInverseViewMatrices[i] = Identity();
    // The views point back at this scene, which therefore must not move in memory.
    mFrustumViews[i].mpScene = this;
    mFrustumViews[i].mSlot = i;
  }
}

Scene::~Scene() {
  if (mbInitialised) UnInitialize();
}

void Scene::Initialize(VornGL::RenderContextBase* context, const SceneOptions& options) {
  mpRenderContext = context;
  // The viewports need their shape and perspective first, because FrustumTest::Init reads both
  // through the slot's FrustumView.
  InitializeBase(context, options);
  // Scenes of the other types have no frustum tests, so GetFrustumTest returns null for them.
  if (options.mType != SceneOptions::TYPE_PERSPECTIVE || context == nullptr) return;
  float width = 0.0f, height = 0.0f;
  context->GetSize(width, height);
  for (int i = 0; i < kMaxViewPorts; ++i) {
    void* p = MemMgr::Alloc(sizeof(FrustumTest), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::FrustumTest");
    // A slot whose allocation fails goes without a test while the remaining slots still get
    // theirs.
    if (p == nullptr) continue;
    mpFrustumTests[i] = new (p) FrustumTest;
    mpFrustumTests[i]->Init(width, height, &mFrustumViews[i]);
  }
}

void Scene::InitializeBase(VornGL::RenderContextBase* context, const SceneOptions& options) {
  mbInitialised = true;
  mNumLayers = options.mNumLayers;
  for (int i = 0; i < kMaxViewPorts; ++i) {
    mpViewPorts[i] = context != nullptr ? context->NewViewPort() : nullptr;
    SetProjection(i, options, true);
    mOptions[i] = options;
  }
}

void Scene::SetProjection(int slot, const SceneOptions& o, bool initialising) {
  VornGL::ViewPort* vp = mpViewPorts[slot];
  if (vp == nullptr) return;
  vp->SetShape(o.mX, o.mY, o.mWidth, o.mHeight, 0.0f, 1.0f);
  vp->SetBackgroundColour(o.mBackgroundColour);
  switch (o.mType) {
    case SceneOptions::TYPE_PERSPECTIVE:
      vp->SetPerspective(o.mFieldOfView, o.mAspect, o.mNear, o.mFar);
      break;
    case SceneOptions::TYPE_ORTHOGRAPHIC:
      vp->SetOrthographic(o.mAspect, o.mNear, o.mFar);
      break;
    case SceneOptions::TYPE_SCREEN_SPACE: {
      vp->SetOrthographicScreenSpace(o.mNear, o.mFar);
      hmMatrix4 view;
      // The shift to the design frame is applied at initialisation only; a later SetViewPort
      // places the view without it. In the wide case x = 854 becomes 854 * 0.749415, about 640,
      // and y = 464 becomes 448.
      if (!initialising) {
        view = Translation(0.0f, 0.0f, -0.5f);
      } else if (o.mAspect == kWideAspect) {
        // Squeeze the 854-wide design frame onto the 640-wide screen.
        view = hmMatrix4(0.749415f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0f, -16.0f, -5.0f, 1);
      } else {
        // Show the central 640 columns of the design frame.
        view = Translation(-107.0f, -16.0f, -5.0f);
      }
      // Going through SetViewMatrix updates the stored matrix, its inverse and the viewport
      // together.
      SetViewMatrix(view, slot);
      break;
    }
    default:
      break;
  }
}

// The projection is set before the frustum test is initialised again, as the test reads the new
// shape from the viewport. A following SetViewMatrix is what brings the near-plane box into line.
// No test is created here for a slot that lacks one.
void Scene::SetViewPort(int slot, const SceneOptions& options) {
  if (!ValidSlot(slot)) return;
  SetProjection(slot, options, false);
  if (options.mType == SceneOptions::TYPE_PERSPECTIVE && mpFrustumTests[slot] != nullptr &&
      mpRenderContext != nullptr) {
    float width = 0.0f, height = 0.0f;
    mpRenderContext->GetSize(width, height);
    mpFrustumTests[slot]->Init(width, height, &mFrustumViews[slot]);
  }
  mOptions[slot] = options;
}

void Scene::UnInitialize() {
  for (int i = 0; i < kMaxViewPorts; ++i) {
    // Viewports go back through the render context, so its pointer is cleared only after the loop.
    // The entities are left alone; they belong to whoever added them.
    if (mpViewPorts[i] != nullptr && mpRenderContext != nullptr) mpRenderContext->DeleteViewPort(mpViewPorts[i]);
    mpViewPorts[i] = nullptr;
    if (mpFrustumTests[i] != nullptr) {
      mpFrustumTests[i]->~FrustumTest();
      MemMgr::Free(mpFrustumTests[i]);
      mpFrustumTests[i] = nullptr;
    }
  }
  mpRenderContext = nullptr;
  mbInitialised = false;
}

VornGL::ViewPort* Scene::GetViewPort(int slot) const { return ValidSlot(slot) ? mpViewPorts[slot] : nullptr; }

// A slot out of range falls back to slot 0, as in the matrix getters below.
const SceneOptions& Scene::GetSceneOptions(int slot) const { return mOptions[ValidSlot(slot) ? slot : 0]; }

void Scene::SetNumActiveViewPorts(int n) {
  if (n >= 1 && n <= kMaxViewPorts) mNumActiveViewPorts = n;
}

void Scene::SetViewMatrix(const hmMatrix4& view, int slot) {
  if (!ValidSlot(slot)) return;
  // The matrix must be stored before UpdateNearPlaneOBB runs, because the frustum test reads it
  // from here.
  mViewMatrices[slot] = view;
  Vorn::Math::Matrix44InverseRotTrans(view, mInverseViewMatrices[slot]);
  if (mpViewPorts[slot] != nullptr) mpViewPorts[slot]->SetViewMatrix(ToMatrix4(view));
  if (mpFrustumTests[slot] != nullptr) mpFrustumTests[slot]->UpdateNearPlaneOBB();
}

const hmMatrix4& Scene::GetViewMatrix(int slot) const { return mViewMatrices[ValidSlot(slot) ? slot : 0]; }

const hmMatrix4& Scene::GetInverseViewMatrix(int slot) const {
  return mInverseViewMatrices[ValidSlot(slot) ? slot : 0];
}

FrustumTest* Scene::GetFrustumTest(int slot) const { return ValidSlot(slot) ? mpFrustumTests[slot] : nullptr; }

float Scene::CalcWidescreenFOV(float fieldOfView) {
  // Widens a horizontal angle by 4/3 in its tangent, the step from a 4:3 to a 16:9 picture, so the
  // vertical angle stays the same. For 60 degrees: tan 30 is 0.577, times 1.33333 is 0.770, which
  // gives about 75.2 degrees.
  return 2.0f * std::atan2(1.33333f * std::tan(fieldOfView * 0.0174533f * 0.5f), 1.0f) * 57.2958f;
}

// Appends at the tail, so entities in a layer draw in the order they were added. The link is
// stored in the entity itself, so it can be in one layer at a time and must be removed before it
// is added again.
void Scene::AddEntity(int layer, Entity* entity) {
  if (!ValidLayer(layer) || entity == nullptr) return;
  entity->mpNextEntity = nullptr;
  if (mpLayerTails[layer] != nullptr) {
    mpLayerTails[layer]->mpNextEntity = entity;
  } else {
    mpLayerHeads[layer] = entity;
  }
  mpLayerTails[layer] = entity;
}

// The layer must be the one the entity was added to, since its link is cleared at the end whether
// or not it was found.
void Scene::RemoveEntity(int layer, Entity* entity) {
  if (!ValidLayer(layer) || entity == nullptr) return;
  Entity* previous = nullptr;
  for (Entity* e = mpLayerHeads[layer]; e != nullptr; previous = e, e = e->mpNextEntity) {
    if (e != entity) continue;
    if (previous != nullptr) {
      previous->mpNextEntity = e->mpNextEntity;
    } else {
      mpLayerHeads[layer] = e->mpNextEntity;
    }
    // Removing the last entity moves the tail back; for a sole entity it becomes null, which makes
    // the next AddEntity set the head again.
    if (mpLayerTails[layer] == e) mpLayerTails[layer] = previous;
    break;
  }
  entity->mpNextEntity = nullptr;
}

Entity* Scene::GetFirstEntity(int layer) const { return ValidLayer(layer) ? mpLayerHeads[layer] : nullptr; }

void Scene::Draw(int slot, bool clearColourAndDepth, bool clearDepth, int firstLayer, int lastLayer,
                 bool viewOpenedByCaller) {
  if (!ValidSlot(slot)) return;
  // Set before the layers are walked, so that entities drawing below can see which camera this
  // slot uses.
  CameraManager::mCameraToAlignTo = mOptions[slot].mCameraSlot;
  VornGL::ViewPort* const vp = mpViewPorts[slot];
  if (!viewOpenedByCaller && vp != nullptr) vp->BeginView();
  if (vp != nullptr) {
    if (clearColourAndDepth) {
      vp->ClearViewPort(static_cast<VornGL::ClearFlags>(7));
    } else if (clearDepth) {
      vp->ClearViewPort(VornGL::CLEAR_DEPTH);
    }
  }

  // If there is no room for the context, no entity is drawn, but the view is still closed below.
  void* p = MemMgr::Alloc(sizeof(SceneContext), MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, "Scene::TempSceneContext");
  if (p != nullptr) {
    SceneContext* context = new (p) SceneContext(this, vp, slot, mpRenderContext);
    mActiveSceneContext = context;
    int first = firstLayer, last = lastLayer;
    // A first layer of -1 means the scene's whole range. Otherwise (2, -1) and (2, 2) both draw
    // layer 2 alone, and (1, 3) draws layers 1 to 3.
    if (firstLayer == -1) {
      first = 0;
      last = mNumLayers - 1;
    } else if (lastLayer == -1 || lastLayer == firstLayer) {
      last = firstLayer;
    }
    if (first < 0) first = 0;
    if (last >= kMaxLayers) last = kMaxLayers - 1;
    for (int layer = first; layer <= last; ++layer) {
      for (Entity* e = mpLayerHeads[layer]; e != nullptr;) {
        // Read before drawing, so an entity may remove itself during its own Draw. It must not
        // destroy the one after it.
        Entity* const next = e->mpNextEntity;
        e->Draw(*context);
        e = next;
      }
    }
    // The table is drawn after the last layer, so queued entries come after everything the
    // entities drew directly.
    if (context->GetNumEntries() > 0) context->DrawOrderTable();
    mActiveSceneContext = nullptr;
    context->~SceneContext();
    MemMgr::Free(p);
  }

  if (!viewOpenedByCaller && vp != nullptr) vp->EndView();
}

}  // namespace Ren
