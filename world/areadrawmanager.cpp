/*
 * Loads the area models in sets of four containers and draws them into a scene context. Initialize
 * fills the sets through LoadModelSet and LoadFadeables, Draw picks the visible geometry and the
 * alpha each fadeable should have, and Update moves the alphas there over time. Opaque geometry is
 * drawn at once, while blended geometry goes into the context's order table, whose callbacks draw
 * it later, one geometry at a time. Both paths share the models' visibility flags: alpha and fade
 * containers must be left with their flags at 0, or a queued draw would show more than its own
 * geometry.
 */
#include "world/areadrawmanager.h"

#include <cstring>
#include <new>
#include <string>

#include "core/attribclass.h"
#include "core/db.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/csvparser.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/model.h"
#include "world/areamanager.h"
#include "world/contextview.h"

bool gRenderWorld = true;

namespace {

// Indexed by ContainerKind, so the order must match that enum: kind 2, CONTAINER_FADE, loads the
// file ending in -fade.o.
const char* const kSuffix[AreaDrawManager::NUM_CONTAINERS] = {".o", "-alpha.o", "-fade.o", "-alphafade.o"};

// The model's 16 elements are read one by one through get() into plain floats before the block is
// copied into a MATRIX4.
MATRIX4 OwnMatrix(const VornGL::Model* m) {
  MATRIX4 out;
  float f[16];
  for (int i = 0; i < 16; ++i) f[i] = m->mMatrix[i].get();
  std::memcpy(&out, f, sizeof out);
  return out;
}

void Bounds(const VornGL::Geometry* g, hmVector3& min, hmVector3& max) {
  COORD3 lo, hi;
  g->GetBoundingBox(lo, hi);
  min = hmVector3(lo.x, lo.y, lo.z);
  max = hmVector3(hi.x, hi.y, hi.z);
}

hmVector3 Centre(const VornGL::Geometry* g) {
  hmVector3 min, max;
  Bounds(g, min, max);
  return hmVector3(0.5f * (min.x + max.x), 0.5f * (min.y + max.y), 0.5f * (min.z + max.z));
}

VornGL::Geometry* GeometryOf(VornGL::Model* m, int i) {
  return static_cast<VornGL::Geometry*>(m != nullptr ? m->GetGeometry(i) : nullptr);
}

void SetAlphaScale(float factor) {
  if (Ren::Engine* e = Ren::Engine::GetInstance()) e->SetGlobalAlphaScale(factor);
}

// Writes the engine's integer field directly, where SetAlphaScale passes a fraction through the
// engine's setter. DrawOne uses it to put 255 back after each queued draw, so one geometry's alpha
// does not carry over to the next.
void SetAlphaScaleValue(int value) {
  if (Ren::Engine* e = Ren::Engine::GetInstance()) e->mAlphaScale = value;
}

// Draws the container's model with only this geometry switched on.
void DrawOne(Ren::SceneOrderTableEntry& entry, VornGL::Geometry* g) {
  auto* c = static_cast<AreaDrawManager::ModelContainer*>(entry.mpUser1);
  if (c == nullptr || c->mModel == nullptr || g == nullptr) return;
  g->visibility = 1;
  c->mModel->Draw(OwnMatrix(c->mModel));
  SetAlphaScaleValue(255);
  g->visibility = 0;
}

}  // namespace

AreaDrawManager::~AreaDrawManager() {
  if (mInitialized) UnInitialize();
}

void AreaDrawManager::Initialize() {
  LoadModelSet("world-low-all", kLowDetailSet);
  if (Attrib::Class* cls = bkIDatabase::GetClass("area")) {
    for (bkIDatabase::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
      bkDBCollection* rec = bkIDatabase::GetCollection(cls, k);
      if (rec == nullptr) continue;
      const char* name = rec->GetString("area_name");
      const int type = rec->GetInt32FromArray("area_type", 0);
      const std::string set = std::string(name != nullptr ? name : "") + "-high";
      bkIDatabase::DestroyCollection(rec);
      // Only the four physical areas have a high-detail set; 4 is the low-detail world's.
      if (type < 0 || type >= kLowDetailSet) {
        PRINT_string("AreaDrawManager: area %s has area_type %d, outside 0 to 3; not loaded\n", set.c_str(), type);
        continue;
      }
      if (name == nullptr || name[0] == '\0') continue;
      LoadModelSet(set.c_str(), type);
    }
  }
  mInitialized = true;
  mDraw = true;
}

void AreaDrawManager::LoadModelSet(const char* name, int index) {
  if (index < 0 || index >= kNumSets || name == nullptr) {
    PRINT_string("AreaDrawManager: model set %d is outside 0 to 4\n", index);
    return;
  }
  // A set loaded over another gives up the old model references and fade arrays first; the loop
  // below would otherwise overwrite the pointers to them.
  if (mSetLoaded[index]) UnLoadModelSet(index);
  AssetManager* am = AssetManager::sAssetManagerInstance;
  for (int k = 0; k < NUM_CONTAINERS; ++k) {
    ModelContainer& c = mSets[index][k];
    const std::string file = std::string(name) + kSuffix[k];
    c.mModel = am != nullptr ? am->GetLoadedModel(file.c_str(), &c.mModelSlot, 0) : nullptr;
    // A slot of -1 tells UnLoadModelSet that there is no reference to give back.
    if (c.mModel == nullptr) c.mModelSlot = -1;
    // The archive's reference stays with the archive; the set takes its own.
    if (c.mModel != nullptr && c.mModelSlot >= 0) am->LoadModel(file.c_str(), nullptr, &c.mModelSlot, 0);
    // The texture reaches a model only here, at load time, so SetTextureData has to be called
    // before Initialize. Changing it later has no effect on sets already loaded.
    if (c.mModel != nullptr && mWorldTexture != nullptr) c.mModel->SetTextures(mWorldTexture);
    c.mGeometryCount = c.mModel != nullptr ? static_cast<int>(c.mModel->mGroupCount.get()) : 0;
  }
  LoadFadeables(mSets[index][CONTAINER_FADE], (std::string(name) + "-fade-bbox.csv").c_str());
  LoadFadeables(mSets[index][CONTAINER_ALPHA_FADE], (std::string(name) + "-alphafade-bbox.csv").c_str());
  // The set counts as loaded even if none of its models was found; drawing then skips each
  // container whose model is null.
  mSetLoaded[index] = true;
}

void AreaDrawManager::LoadFadeables(ModelContainer& c, const char* boxFile) {
  if (c.mModel == nullptr || c.mGeometryCount <= 0) return;
  c.mFadeables = new ("AreaDrawManager::mGeometryStates", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      FadeableGeometry[c.mGeometryCount];
  // With no array the container keeps its model, but DrawFadeContainer returns early and draws
  // none of it.
  if (c.mFadeables == nullptr) {
    PRINT_string("AreaDrawManager: no memory for %d fade states\n", c.mGeometryCount);
    return;
  }
  for (int i = 0; i < c.mGeometryCount; ++i) {
    FadeableGeometry& g = c.mFadeables[i];
    g.mGeometry = GeometryOf(c.mModel, i);
    hmSetIdentity(g.mBoxMatrix);
    hmSetIdentity(g.mInverseBoxMatrix);
    // A geometry the table has no record for keeps an empty box at the origin.
    g.mBox.SetCenter(hmVector3(0.0f, 0.0f, 0.0f));
    g.mBox.SetExtents(hmVector3(0.0f, 0.0f, 0.0f));
    g.mBox.SetAxes(hmVector3(1.0f, 0.0f, 0.0f), hmVector3(0.0f, 1.0f, 0.0f), hmVector3(0.0f, 0.0f, 1.0f));
  }
  AssetManager* am = AssetManager::sAssetManagerInstance;
  int size = 0, slot = -1;
  char* csv = am != nullptr ? static_cast<char*>(am->GetLoadedCSV(boxFile, &size, &slot)) : nullptr;
  if (csv != nullptr) ReadFadeBoxes(csv, size, c.mFadeables, c.mGeometryCount);
}

// Records are matched to geometries by position alone: record 0 fills out[0], record 1 fills
// out[1]. Reading stops at the shorter of the table and count, and entries past that keep what the
// caller put in them.
int ReadFadeBoxes(char* csv, int size, AreaDrawManager::FadeableGeometry* out, int count) {
  if (csv == nullptr || size <= 0 || out == nullptr) return 0;
  static const char* const kColumns[15] = {"CENTER_X", "CENTER_Y", "CENTER_Z", "AXIS_X_X", "AXIS_X_Y",
                                           "AXIS_X_Z", "AXIS_Y_X", "AXIS_Y_Y", "AXIS_Y_Z", "AXIS_Z_X",
                                           "AXIS_Z_Y", "AXIS_Z_Z", "EXTENT_X", "EXTENT_Y", "EXTENT_Z"};
  cCSVParser reader(csv, size);
  int i = 0;
  for (; i < count && reader.NextRecord(); ++i) {
    float v[15] = {};
    for (int f = 0; f < 15; ++f) reader.GetFloatField(kColumns[f], v[f]);
    AreaDrawManager::FadeableGeometry& g = out[i];
    const hmVector3 centre(v[0], v[1], v[2]);
    const hmVector3 axes[3] = {{v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}};
    for (int r = 0; r < 3; ++r) {
      g.mBoxMatrix(r, 0) = axes[r].x;
      g.mBoxMatrix(r, 1) = axes[r].y;
      g.mBoxMatrix(r, 2) = axes[r].z;
      g.mBoxMatrix(r, 3) = 0.0f;
    }
    // Points are row vectors here, so the centre in row 3 is the translation: a box-space point
    // (x, y, z) lands at the centre plus x, y and z times the three axes.
    g.mBoxMatrix(3, 0) = centre.x, g.mBoxMatrix(3, 1) = centre.y, g.mBoxMatrix(3, 2) = centre.z;
    g.mBoxMatrix(3, 3) = 1.0f;
    // Rigid inverse: the transposed axes, and the centre carried back.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) g.mInverseBoxMatrix(r, col) = g.mBoxMatrix(col, r);
    for (int col = 0; col < 3; ++col) {
      g.mInverseBoxMatrix(col, 3) = 0.0f;
      // This works only for unit axes at right angles to each other. With the centre at (10, 0, 0)
      // and unrotated axes, row 3 becomes (-10, 0, 0), so the point (12, 0, 0) turns into (2, 0,
      // 0) in box space.
      g.mInverseBoxMatrix(3, col) = -hmDot(centre, axes[col]);
    }
    g.mInverseBoxMatrix(3, 3) = 1.0f;
    g.mBox.SetCenter(centre);
    // Extents are half sizes: the tests below span the box from -extent to +extent around its
    // centre.
    g.mBox.SetExtents(hmVector3(v[12], v[13], v[14]));
    g.mBox.SetAxes(axes[0], axes[1], axes[2]);
  }
  return i;
}

void AreaDrawManager::UnLoadModelSet(int index) {
  if (index < 0 || index >= kNumSets) return;
  AssetManager* am = AssetManager::sAssetManagerInstance;
  for (ModelContainer& c : mSets[index]) {
    if (c.mModelSlot >= 0 && am != nullptr) am->FreeModel(c.mModelSlot);
    delete[] c.mFadeables;
    // Back to a null model and slot -1, so unloading the same set twice frees nothing twice.
    c = ModelContainer{};
  }
  mSetLoaded[index] = false;
}

void AreaDrawManager::UnInitialize() {
  for (int i = 0; i < kNumSets; ++i)
    if (mSetLoaded[i]) UnLoadModelSet(i);
  mInitialized = false;
}

// Regular and alpha containers have no fade array, so for those kinds the result is null whatever
// the geometry index.
AreaDrawManager::FadeableGeometry* AreaDrawManager::GetFadeable(int set, int kind, int geometry) const {
  if (set < 0 || set >= kNumSets || kind < 0 || kind >= NUM_CONTAINERS) return nullptr;
  const ModelContainer& c = mSets[set][kind];
  return c.mFadeables != nullptr && geometry >= 0 && geometry < c.mGeometryCount ? &c.mFadeables[geometry] : nullptr;
}

// The ends come in as flat gameplay positions and are bent once, here, into the space the models
// are drawn in. A line that follows something moving has to be set again each time it moves.
void AreaDrawManager::SetOverrideVisibilityLine(const hmVector3& a, const hmVector3& b) {
  hmMatrix4 m;
  const hmVector3* ends[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    if (mAreaManager != nullptr) mAreaManager->CalcRenderingModelMatrix(*ends[i], m);
    else hmMatrix4FromTranslation(*ends[i], m);
    mOverrideLine[i] = hmVector3(m.m[12], m.m[13], m.m[14]);
  }
  mOverrideLineActive = true;
}

// Geometry coming into view takes its alpha at once, so it does not fade in from nothing, and
// geometry leaving view drops to 0 at once. While it stays in view only the target changes, and
// UpdateFadeables does the moving.
void AreaDrawManager::SetFadeState(FadeableGeometry& g, GeometryFadeState state, float value) {
  if (g.mFadeState == FADE_NOT_VISIBLE) g.mCurrentAlpha = g.mTargetAlpha = value;
  else if (state == FADE_NOT_VISIBLE) g.mCurrentAlpha = g.mTargetAlpha = 0.0f;
  else g.mTargetAlpha = value;
  g.mFadeState = state;
}

void AreaDrawManager::UpdateFadeables(int ms) {
  // A full change from 0 to 1 takes 250 ms. A 25 ms update moves the alpha by 0.1, so the drop
  // from 1 to 0.25 takes about 190 ms.
  const float step = static_cast<float>(ms) / kFadeMsPerUnit;
  for (int s = 0; s < kNumSets; ++s) {
    if (!mSetLoaded[s]) continue;
    for (int k : {CONTAINER_FADE, CONTAINER_ALPHA_FADE}) {
      ModelContainer& c = mSets[s][k];
      if (c.mFadeables == nullptr) continue;
      for (int i = 0; i < c.mGeometryCount; ++i) {
        FadeableGeometry& g = c.mFadeables[i];
        if (g.mFadeState != FADE_FADING) continue;
        // Each step is clamped to land exactly on the target. The draw code depends on that,
        // because it compares the alpha with 1.0 to tell solid geometry from fading geometry.
        if (g.mCurrentAlpha < g.mTargetAlpha)
          g.mCurrentAlpha = g.mCurrentAlpha + step > g.mTargetAlpha ? g.mTargetAlpha : g.mCurrentAlpha + step;
        else if (g.mCurrentAlpha > g.mTargetAlpha)
          g.mCurrentAlpha = g.mCurrentAlpha - step < g.mTargetAlpha ? g.mTargetAlpha : g.mCurrentAlpha - step;
      }
    }
  }
}

bool AreaDrawManager::IsGeometryVisible(Ren::SceneContext& context, const VornGL::Geometry* g) const {
  if (g == nullptr) return false;
  hmVector3 min, max;
  Bounds(g, min, max);
  hmMatrix4 identity;
  hmSetIdentity(identity);
  // The identity matrix means the geometry's box is tested as stored, already in drawing space.
  if (!IsBoxInContextView(context, min, max, identity)) return false;
  CameraManager* cameras = CameraManager::Get();
  Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
  // Without a camera or an area manager the horizon test is left out, and being inside the view is
  // enough.
  if (camera == nullptr || mAreaManager == nullptr) return true;
  return mAreaManager->IsBoundingBoxVisible(camera->GetCameraViewInfo(true).mRenderPos, min, max);
}

bool AreaDrawManager::IsGeometryIntersectingLine(const FadeableGeometry& g, const hmVector3& a, const hmVector3& b) {
  if (g.mGeometry == nullptr) return false;
  hmVector3 min, max;
  Bounds(g.mGeometry, min, max);
  // A cheap test against the axis-aligned bounds rejects most lines before the exact one. For the
  // exact test the line is carried into the box's own space, where the turned box becomes a plain
  // one centred on the origin.
  if (!IsLineIntersectingAABB(a, b, hmAABB(min.x, min.y, min.z, max.x, max.y, max.z))) return false;
  hmVector3 la, lb;
  hmMult(a, g.mInverseBoxMatrix, la);
  hmMult(b, g.mInverseBoxMatrix, lb);
  const hmVector3& e = g.mBox.mExtents;
  return IsLineIntersectingAABB(la, lb, hmAABB(-e.x, -e.y, -e.z, e.x, e.y, e.z));
}

void AreaDrawManager::Draw(Ren::SceneContext& context) {
  // The flat-world switch also turns off the area models, not just the bending of positions.
  if (gDisableCurvedWorld || !gRenderWorld || !mDraw) return;
  DrawSet(context, kLowDetailSet);
  // A current area outside 0 to 3 leaves just the low-detail world on screen.
  if (mCurrentArea >= 0 && mCurrentArea < kLowDetailSet) DrawSet(context, mCurrentArea);
}

void AreaDrawManager::DrawSet(Ren::SceneContext& context, int set) {
  if (!mSetLoaded[set]) return;
  ModelContainer& regular = mSets[set][CONTAINER_REGULAR];
  if (regular.mModel != nullptr) {
    for (int i = 0; i < regular.mGeometryCount; ++i)
      if (VornGL::Geometry* g = GeometryOf(regular.mModel, i)) g->visibility = IsGeometryVisible(context, g) ? 1 : 0;
    regular.mModel->Draw(OwnMatrix(regular.mModel));
  }
  ModelContainer& alpha = mSets[set][CONTAINER_ALPHA];
  if (alpha.mModel != nullptr) {
    for (int i = 0; i < alpha.mGeometryCount; ++i) {
      VornGL::Geometry* g = GeometryOf(alpha.mModel, i);
      if (g == nullptr) continue;
      if (IsGeometryVisible(context, g)) {
        Ren::SceneOrderTableEntry entry;
        entry.mCallback = &AlphaDrawCallback;
        // The entry keeps raw pointers to the container and the geometry, so the set must stay
        // loaded until the order table has been drawn.
        entry.mpUser1 = &alpha;
        entry.mpUser2 = g;
        context.AddOrderTableEntry(entry, Centre(g));
      }
      g->visibility = 0;
    }
  }
  DrawFadeContainer(context, mSets[set][CONTAINER_FADE], false);
  DrawFadeContainer(context, mSets[set][CONTAINER_ALPHA_FADE], true);
}

void AreaDrawManager::DrawFadeContainer(Ren::SceneContext& context, ModelContainer& c, bool alphaKind) {
  if (c.mModel == nullptr || c.mFadeables == nullptr) return;
  CameraManager* cameras = CameraManager::Get();
  Camera* camera = cameras != nullptr ? cameras->GetCamera(0) : nullptr;
  // The sight line from camera to target matters only for the hinge camera. Under other camera
  // types geometry heads for full alpha unless the near plane or the override line hides it.
  const bool hinge = camera != nullptr && cameras->GetCameraType(0) == CAMERA_HINGE;
  for (int i = 0; i < c.mGeometryCount; ++i) {
    FadeableGeometry& f = c.mFadeables[i];
    VornGL::Geometry* g = f.mGeometry;
    if (g == nullptr) continue;
    if (!IsGeometryVisible(context, g)) {
      SetFadeState(f, FADE_NOT_VISIBLE, 0.0f);
      g->visibility = 0;
      continue;
    }
    const hmVector3& e = f.mBox.mExtents;
    const bool nearPlane = IsBoxCuttingContextNearPlane(context, hmVector3(-e.x, -e.y, -e.z), e, f.mBoxMatrix, f.mBox);
    // These two cases come before the camera test and win over it: the target is 0, not the 0.25
    // used for geometry that merely blocks the view.
    if (nearPlane || (mOverrideLineActive && IsGeometryIntersectingLine(f, mOverrideLine[0], mOverrideLine[1]))) {
      SetFadeState(f, FADE_FADING, 0.0f);
    } else if (hinge) {
      const CameraViewInfo& view = camera->GetCameraViewInfo(true);
      SetFadeState(f, FADE_FADING,
                   IsGeometryIntersectingLine(f, view.mRenderPos, view.mRenderTarget) ? kHiddenByCameraAlpha : 1.0f);
    } else {
      SetFadeState(f, FADE_FADING, 1.0f);
    }
    // Alpha-fade geometry is queued even at full alpha because it still needs blending. At alpha 0
    // geometry is neither queued nor drawn.
    if (f.mCurrentAlpha < 1.0f || alphaKind) {
      if (f.mCurrentAlpha > 0.0f) {
        Ren::SceneOrderTableEntry entry;
        entry.mCallback = alphaKind ? &AlphaFadedDrawCallback : &FadedDrawCallback;
        entry.mpUser1 = &c;
        entry.mpUser2 = &f;
        context.AddOrderTableEntry(entry, Centre(g));
      }
      g->visibility = 0;
    } else {
      g->visibility = 1;
    }
  }
  // Draws the geometry left at full alpha in one call; the flags are then cleared for the queued
  // draws.
  c.mModel->Draw(OwnMatrix(c.mModel));
  for (int i = 0; i < c.mGeometryCount; ++i)
    if (c.mFadeables[i].mGeometry != nullptr) c.mFadeables[i].mGeometry->visibility = 0;
}

// Here mpUser2 is the geometry itself, while the two faded callbacks expect a FadeableGeometry, so
// an entry's callback and its user data must be chosen together.
void AreaDrawManager::AlphaDrawCallback(Ren::SceneContext&, Ren::SceneOrderTableEntry& entry) {
  SetAlphaScaleValue(254);
  DrawOne(entry, static_cast<VornGL::Geometry*>(entry.mpUser2));
}

void AreaDrawManager::FadedDrawCallback(Ren::SceneContext&, Ren::SceneOrderTableEntry& entry) {
  auto* f = static_cast<FadeableGeometry*>(entry.mpUser2);
  if (f == nullptr) return;
  // The alpha is read when the entry is drawn, not when it was queued.
  SetAlphaScale(f->mCurrentAlpha);
  DrawOne(entry, f->mGeometry);
}

void AreaDrawManager::AlphaFadedDrawCallback(Ren::SceneContext&, Ren::SceneOrderTableEntry& entry) {
  auto* f = static_cast<FadeableGeometry*>(entry.mpUser2);
  if (f == nullptr) return;
  if (f->mCurrentAlpha == 1.0f) SetAlphaScaleValue(254);
  else SetAlphaScale(f->mCurrentAlpha);
  DrawOne(entry, f->mGeometry);
}
