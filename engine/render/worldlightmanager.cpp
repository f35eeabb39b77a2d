/*
 * Owns the positional light block and the specular map textures, and publishes them by name to the
 * dynamic loader so that asset files can link to them. Create builds the single instance in pool
 * memory; its constructor registers the light block, loads the texture file, builds one texture
 * per map and registers the two current-map pointers. SetSpecmapColour then only redirects those
 * pointers, and Update resets the lights. The destructor withdraws the names before it deletes
 * what they lead to.
 */
#include "engine/render/worldlightmanager.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/renderobjects.h"

namespace Ren {

const VornGL::FloatColour worldLightManagerAmbientColour(1.0f, 1.0f, 1.0f, 1.0f);
WorldLightManager* WorldLightManager::sInstance = nullptr;

namespace {

// Indexed by the Map values: the constructor uses one number for both the name and the slot, so
// the two orders must agree.
constexpr const char* kMapNames[WorldLightManager::NUM_MAPS] = {"specmap", "characterfacespecmap", "purplespecmap",
                                                                 "redspecmap"};

}  // namespace

// The long names are scanned only after the directory lookup fails. A null file gives null, which
// lets the constructor ask for every map even when the texture file did not load.
SHAPE* GetShape(char* file, const char* name) {
  if (file == nullptr || name == nullptr) return nullptr;
  if (SHAPE* s = SHAPE_locatez(file, name)) return s;
  const int n = SHAPE_count(file);
  for (int i = 0; i < n; ++i) {
    SHAPE* s = SHAPE_image(file, i);
    const char* longName = s != nullptr ? SHAPE_longname(s) : nullptr;
    if (longName != nullptr && std::strcmp(longName, name) == 0) return s;
  }
  return nullptr;
}

WorldLightManager* WorldLightManager::Create() {
  if (sInstance != nullptr) return sInstance;
  void* p = MemMgr::Alloc(sizeof(WorldLightManager), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::WorldLightManager");
  if (p == nullptr) return nullptr;
  // sInstance is assigned after the constructor returns, so Get() still answers null while it
  // runs.
  sInstance = new (p) WorldLightManager;
  return sInstance;
}

void WorldLightManager::Destroy() {
  if (sInstance == nullptr) return;
  // The object was built by placement new in MemMgr memory, so it is destroyed by hand and the
  // memory returned to MemMgr.
  sInstance->~WorldLightManager();
  MemMgr::Free(sInstance);
  sInstance = nullptr;
}

WorldLightManager::WorldLightManager() : mTextureFile(nullptr), mTextureIndex(-1), mMaps{} {
  VornGL::DynamicLoader::RegisterVar("PositionalLights", &mLightBlock, sizeof mLightBlock);
  if (AssetManager* am = AssetManager::sAssetManagerInstance)
    mTextureFile = am->LoadTexture(kTextureFile, nullptr, &mTextureIndex, nullptr);
  if (mTextureFile == nullptr) PRINT_string("Ren::WorldLightManager: no %s, so no specular maps\n", kTextureFile);
  for (int m = 0; m < NUM_MAPS; ++m) {
    SHAPE* image = GetShape(static_cast<char*>(mTextureFile), kMapNames[m]);
    if (image != nullptr) mMaps[m] = new VornGL::TAR(image);
    // Models texture with the maps through the link names below: each is
    // recorded like the linker's own texture objects.
    if (mMaps[m])
      VornGLInternal::AddRenderObject(mMaps[m], sizeof(VornGL::TAR), VornGLInternal::RenderObjectKind::kTexture);
  }
  // Both pointers get their normal maps before their addresses are registered under the link
  // names.
  SetSpecmapColour(SPECMAP_NORMAL);
  VornGL::DynamicLoader::RegisterVar("SpecularMap", &mCurrentSpecularMap, sizeof mCurrentSpecularMap);
  VornGL::DynamicLoader::RegisterVar("CharFaceSpecularMap", &mCurrentCharFaceSpecularMap,
                                     sizeof mCurrentCharFaceSpecularMap);
}

WorldLightManager::~WorldLightManager() {
  // Asset files linked later must not find what is about to go.
  for (const char* name : {"PositionalLights", "SpecularMap", "CharFaceSpecularMap"})
    VornGL::DynamicLoader::UnRegisterVar(name);
  mCurrentSpecularMap = nullptr;
  mCurrentCharFaceSpecularMap = nullptr;
  for (VornGL::TAR*& t : mMaps) {
    // The record goes first, while the texture it names still exists.
    if (t) VornGLInternal::RemoveRenderObject(t);
    delete t;
    t = nullptr;
  }
  if (mTextureFile != nullptr && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->FreeTexture(mTextureIndex);
  mTextureFile = nullptr;
}

void WorldLightManager::SetSpecmapColour(SpecMapColour colour) {
  switch (colour) {
    case SPECMAP_NORMAL:
      mCurrentSpecularMap = mMaps[MAP_SPEC];
      mCurrentCharFaceSpecularMap = mMaps[MAP_CHARFACE];
      break;
    case SPECMAP_PURPLE:
      // The coloured variants have no face map of their own, so both pointers share one texture.
      mCurrentSpecularMap = mCurrentCharFaceSpecularMap = mMaps[MAP_PURPLE];
      break;
    case SPECMAP_RED:
      mCurrentSpecularMap = mCurrentCharFaceSpecularMap = mMaps[MAP_RED];
      break;
    default:
      break;
  }
}

void WorldLightManager::Update() {
  mLightBlock.SetAmbientColour(worldLightManagerAmbientColour);
  for (int i = 0; i < kNumDrivenLights; ++i) mLightBlock.Enable(i, false);
}

}  // namespace Ren
