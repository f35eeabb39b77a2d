#include "graphics/runtime/assettypes.h"

#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"

namespace VornGL {

namespace {

bool LoadModelFile(BaseAsset* base) {
  ModelAsset* e = static_cast<ModelAsset*>(base);
  // Without the "Model" constructor nothing would hold the models against
  // their file, so they are not handed out.
  if (DynamicLoader::gConsPool.FindConstructor(DynamicLoader::ModelType) == nullptr) {
    PRINT_string("AssetManager: %s: models cannot be linked before the graphics device is up\n", e->mName);
    return false;
  }
  if (e->mData == nullptr || e->mSize <= 0) return false;
  DynamicLoader* loader = new DynamicLoader(e->mData, static_cast<unsigned>(e->mSize), nullptr);
  if (loader == nullptr) {
    PRINT_string("AssetManager: %s: no memory for its loader\n", e->mName);
    return false;
  }
  if (!loader->IsLinked()) {
    PRINT_string("AssetManager: %s does not link\n", e->mName);
    delete loader;
    return false;
  }
  e->mNumModels = 0;
  int index = 0;
  void* address = nullptr;
  while (e->mNumModels < ModelAsset::kMaxModels && loader->GetNextAddr(DynamicLoader::ModelType, index, address))
    if (address != nullptr) e->mModels[e->mNumModels++] = static_cast<Model*>(address);
  loader->Release();
  if (e->mNumModels == 0) {
    PRINT_string("AssetManager: %s holds no model\n", e->mName);
    delete loader;
    return false;
  }
  e->mLoader = loader;
  return true;
}

void ReleaseModelFile(BaseAsset* base) {
  ModelAsset* e = static_cast<ModelAsset*>(base);
  delete e->mLoader;
  e->mLoader = nullptr;
}

// The texture is named by the shape file a texture load returned, or by the
// name it was loaded under. Either way it must be a registered texture, so
// its size is known and it was checked when it came in; anything else is
// refused rather than read as a shape file of unknown extent.
void SetModelTextures(Model* model, const char* textureFile) {
  if (model == nullptr) return;
  if (textureFile == nullptr) {
    model->SetTextures(nullptr);
    return;
  }
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return;
  const void* shapes = nullptr;
  for (int i = 0; i < am->GetHighWater(ASSET_TEXTURE) && shapes == nullptr; ++i) {
    if (!am->IsInUse(ASSET_TEXTURE, i)) continue;
    const TextureAsset* t = static_cast<const TextureAsset*>(am->GetEntry(ASSET_TEXTURE, i));
    if (t->mData == textureFile) shapes = t->mData;
  }
  if (shapes == nullptr) {
    int slot = -1;
    shapes = am->GetLoadedTexture(textureFile, &slot);
  }
  if (shapes == nullptr) {
    PRINT_string("AssetManager: a model's textures were not set: the texture file is not loaded\n");
    return;
  }
  model->SetTextures(static_cast<const char*>(shapes));
}

}  // namespace

void InstallAssetTypes() {
  AssetManager::SetTypeOps(ASSET_MODEL, {"graphics library", LoadModelFile, ReleaseModelFile, SetModelTextures});
}

}  // namespace VornGL
