/*
 * Loads a texture file through the asset manager and turns its images into a fixed table of
 * textures found by name. Initialize fills the table, GetTar scans it, and UnInitialize deletes
 * the textures and then gives the file back. The destructor deletes no textures, so UnInitialize
 * has to run before the object goes.
 */
#include "engine/render/tarmanager.h"

#include <cstring>

#include "foundation/base/CString.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/tar.h"

TarManager::TarManager() : mCount(0), mTextureIndex(-1), mInitialised(false) {
  for (Entry& e : mEntries) {
    e.mTexture = nullptr;
    e.mName[0] = '\0';
  }
}

void TarManager::Initialize(CString& fileName) {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  void* file = am != nullptr ? am->LoadTexture(fileName.c_str(), nullptr, &mTextureIndex, nullptr) : nullptr;
  if (file == nullptr) PRINT_string("TarManager: texture file %s did not load\n", fileName.c_str());
  int count = file != nullptr ? SHAPE_count(file) : 0;
  if (count > kMaxEntries) {
    PRINT_string("TarManager: %s has %d images; the first %d are used\n", fileName.c_str(), count, kMaxEntries);
    count = kMaxEntries;
  }
  for (int i = 0; i < count; ++i) {
    Entry& e = mEntries[i];
    SHAPE* image = SHAPE_image(file, i);
    const char* name = image != nullptr ? SHAPE_longname(image) : nullptr;
    e.mName[0] = '\0';
    // The terminator needs a place too: 127 characters fit, 128 do not.
    if (name != nullptr && std::strlen(name) < static_cast<size_t>(kMaxName)) {
      std::strcpy(e.mName, name);
    } else if (name != nullptr) {
      PRINT_string("TarManager: image %d of %s has a name of more than %d characters\n", i, fileName.c_str(),
                   kMaxName - 1);
    }
    // An image that is null still takes its entry, so entry i stays image i.
    e.mTexture = image != nullptr ? new VornGL::TAR(image) : nullptr;
  }
  mCount = count;
  // Set even when the file did not load; the flag says that Initialize ran, not that there are
  // textures.
  mInitialised = true;
}

VornGL::TAR* TarManager::GetTar(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < mCount; ++i)
    if (std::strcmp(mEntries[i].mName, name) == 0) return mEntries[i].mTexture;
  return nullptr;
}

void TarManager::UnInitialize() {
  for (int i = 0; i < mCount; ++i) {
    delete mEntries[i].mTexture;
    mEntries[i].mTexture = nullptr;
  }
  // -1 means no file is held, so a second call frees nothing twice.
  if (mTextureIndex >= 0 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->FreeTexture(mTextureIndex);
  mTextureIndex = -1;
  mInitialised = false;
}
