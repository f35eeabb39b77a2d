/*
 * Builds and releases the record that pairs an animation bank with a state graph. A full load
 * finds the bank first, because the graph is constructed against it, then reads the graph from the
 * database or, failing that, from a CSV. An overlay load borrows the bank of a base record and
 * builds only a graph. Records from both loads go back through UnLoadAssets.
 */
#include "engine/animstate/animationmanager.h"

#include <new>
#include <string>

#include "animation/AnimBank.h"
#include "core/db.h"
#include "engine/animstate/animationstategraph.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"

namespace {

AnimationAssets* NewAssets() {
  void* p = MemMgr::Alloc(sizeof(AnimationAssets), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "AnimationAssets");
  return p != nullptr ? new (p) AnimationAssets : nullptr;
}

// Releases only the record itself. AnimationAssets does not own its pointers through a destructor,
// so the graph and bank must be dealt with separately.
void FreeAssets(AnimationAssets* a) {
  a->~AnimationAssets();
  MemMgr::Free(a);
}

template <typename... Args> AnimationStateGraph* NewGraph(Args... args) {
  void* p = MemMgr::Alloc(sizeof(AnimationStateGraph), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM,
                          "AnimationManager::AnimationStateGraph");
  // The graph is constructed in memory from MemMgr, so it has to be released through DeleteGraph
  // and not with delete.
  return p != nullptr ? new (p) AnimationStateGraph(args...) : nullptr;
}

void DeleteGraph(AnimationStateGraph* g) {
  if (g == nullptr) return;
  g->~AnimationStateGraph();
  MemMgr::Free(g);
}

// The graph from the loaded CSV of the name; the CSV is released once read.
template <typename Build> AnimationStateGraph* GraphFromCSV(const char* name, Build build) {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  const std::string csvName = std::string(name) + ".csv";
  int size = 0, slot = -1;
  char* text = am != nullptr ? static_cast<char*>(am->GetLoadedCSV(csvName.c_str(), &size, &slot)) : nullptr;
  if (text == nullptr) {
    PRINT_string("AnimationManager: no state table %s\n", csvName.c_str());
    return nullptr;
  }
  // The build function must take all it needs from the text before it returns, because the CSV is
  // freed right after, whether or not a graph came out.
  AnimationStateGraph* graph = build(text, size);
  am->FreeCSV(slot);
  return graph;
}

}  // namespace

AnimationAssets* AnimationManager::LoadAnimationAssets(const char* name) {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (name == nullptr || am == nullptr) return nullptr;
  AnimationAssets* assets = NewAssets();
  if (assets == nullptr) return nullptr;
  const std::string bankName = std::string(name) + "_anims.anm";
  AnimBankAsset* bank = am->GetLoadedAnimBank(bankName.c_str(), &assets->mBankSlot);
  if (bank == nullptr || bank->mFnAnimBank == nullptr) {
    PRINT_string("AnimationManager: animation bank %s is not loaded\n", bankName.c_str());
    FreeAssets(assets);
    return nullptr;
  }
  assets->mBank = bank->mFnAnimBank;

  // A database collection takes precedence; the CSV is consulted only when there is none of this
  // name.
  if (bkDBCollection* c = bkIDatabase::GetCollection("animation_states", name)) {
    assets->mStateGraph = NewGraph(c, assets->mBank);
    bkIDatabase::DestroyCollection(c);
  } else {
    assets->mStateGraph =
        GraphFromCSV(name, [&](char* text, int size) { return NewGraph(text, size, assets->mBank); });
  }
  if (assets->mStateGraph == nullptr) {
    FreeAssets(assets);
    return nullptr;
  }
  return assets;
}

AnimationAssets* AnimationManager::LoadAnimationAssets(const AnimationAssets* base, const char* name) {
  if (base == nullptr || name == nullptr) return nullptr;
  AnimationAssets* assets = NewAssets();
  if (assets == nullptr) return nullptr;
  assets->mBank = base->mBank;
  // The slot of -1 keeps UnLoadAssets from freeing a bank this record only borrows. The base must
  // therefore stay loaded for as long as the overlay is in use.
  assets->mBankSlot = -1;
  assets->mStateGraph = GraphFromCSV(name, [&](char* text, int size) {
    return NewGraph(static_cast<const AnimationStateGraph*>(base->mStateGraph), text, size, assets->mBank);
  });
  if (assets->mStateGraph == nullptr) {
    FreeAssets(assets);
    return nullptr;
  }
  return assets;
}

void AnimationManager::UnLoadAssets(AnimationAssets* assets) {
  if (assets == nullptr) return;
  assets->mBank = nullptr;
  // The graph goes before the bank it was built against.
  DeleteGraph(assets->mStateGraph);
  assets->mStateGraph = nullptr;
  if (assets->mBankSlot != -1 && AssetManager::sAssetManagerInstance != nullptr)
    AssetManager::sAssetManagerInstance->FreeAnimBank(assets->mBankSlot);
  FreeAssets(assets);
}
