/*
 * Gives the asset manager its load and release operations for skeletons and animation banks. Both
 * loads share one link step, which leaves the DynamicLoader in the asset and returns the first
 * object of the wanted type; the bank load then builds its interface object over the result.
 * Release runs the other way, interface before loader, because the linked object lives only as
 * long as its loader.
 */
#include "animation/assettypes.h"

#include <new>

#include "animation/AnimBank.h"
#include "animation/Skeleton.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/dlopen.h"

namespace VornGLAnim {

namespace {

// Links the file and answers its first object of the type, with the loader
// released and kept in loaderOut; null (nothing kept) when the file is
// refused.
void* LinkFirst(BaseAsset* e, void* data, int size, const char* type, const char* what,
                VornGL::DynamicLoader*& loaderOut) {
  // Cleared first, so that every refusal below leaves the asset with a null loader, which the
  // release functions can delete without effect.
  loaderOut = nullptr;
  // Without the library's constructor nothing would hold the object against
  // its file, so it is not handed out.
  if (VornGL::DynamicLoader::gConsPool.FindConstructor(type) == nullptr) {
    PRINT_string("AssetManager: %s: %s cannot be linked before the animation library is started\n", e->mName, what);
    return nullptr;
  }
  if (data == nullptr || size <= 0) return nullptr;
  auto* loader = new VornGL::DynamicLoader(data, static_cast<unsigned>(size), nullptr);
  if (loader == nullptr) {
    PRINT_string("AssetManager: %s: no memory for its loader\n", e->mName);
    return nullptr;
  }
  if (!loader->IsLinked()) {
    PRINT_string("AssetManager: %s does not link\n", e->mName);
    delete loader;
    return nullptr;
  }
  // Passes over matches whose address comes back null; the loop ends at the first real address or
  // when GetNextAddr has no more to give.
  int index = 0;
  void* object = nullptr;
  while (object == nullptr && loader->GetNextAddr(type, index, object)) {
  }
  // Runs whether or not an object was found. The loader itself outlives it and is then either
  // deleted here or handed to the caller through loaderOut.
  loader->Release();
  if (object == nullptr) {
    PRINT_string("AssetManager: %s holds no %s\n", e->mName, what);
    delete loader;
    return nullptr;
  }
  loaderOut = loader;
  return object;
}

bool LoadSkeletonFile(BaseAsset* base) {
  SkeletonAsset* e = static_cast<SkeletonAsset*>(base);
  void* object = LinkFirst(e, e->mData, e->mSize, VornGL::DynamicLoader::SkeletonType, "skeleton", e->mLoader);
  e->mSkeleton = static_cast<Skeleton*>(object);
  return object != nullptr;
}

void ReleaseSkeletonFile(BaseAsset* base) {
  SkeletonAsset* e = static_cast<SkeletonAsset*>(base);
  delete e->mLoader;
  e->mLoader = nullptr;
}

void ReleaseBankFile(BaseAsset* base) {
  AnimBankAsset* e = static_cast<AnimBankAsset*>(base);
  // The interface was built by placement new in MemMgr memory, so its destructor is called by hand
  // and the block goes back to MemMgr, not to delete. The null test lets a load that failed before
  // building it use this function too.
  if (e->mFnAnimBank != nullptr) {
    e->mFnAnimBank->~FnDefaultAnimBank();
    MemMgr::Free(e->mFnAnimBank);
    e->mFnAnimBank = nullptr;
  }
  delete e->mLoader;
  e->mLoader = nullptr;
}

bool LoadBankFile(BaseAsset* base) {
  AnimBankAsset* e = static_cast<AnimBankAsset*>(base);
  void* object = LinkFirst(e, e->mData, e->mSize, VornGL::DynamicLoader::AnimBankType, "animation bank", e->mLoader);
  // LinkFirst has already deleted its loader on failure, so there is nothing to undo here.
  if (object == nullptr) return false;
  void* p = MemMgr::Alloc(sizeof(FnDefaultAnimBank), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM,
                          "AssetManager::mFnAnimBank");
  if (p == nullptr) {
    PRINT_string("AssetManager: %s: no memory for its bank interface\n", e->mName);
    ReleaseBankFile(e);
    return false;
  }
  e->mFnAnimBank = new (p) FnDefaultAnimBank;
  e->mBank = static_cast<AnimBank*>(object);
  e->mFnAnimBank->Init(e->mBank);
  return true;
}

}  // namespace

void InstallAssetTypes() {
  AssetManager::SetTypeOps(ASSET_SKELETON, {"animation library", LoadSkeletonFile, ReleaseSkeletonFile, nullptr});
  AssetManager::SetTypeOps(ASSET_ANIMBANK, {"animation library", LoadBankFile, ReleaseBankFile, nullptr});
}

}  // namespace VornGLAnim
