// The game's objects over a mounted disc as the minigames' tests and
// benchmarks start them without a game: the file system's banks, the
// attribute database, the render engine with the asset manager and its model
// kinds, and the physics' memory and manager.
#pragma once

#include <filesystem>
#include <string>

#include "core/attribvault.h"
#include "core/db.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "tests/support/headlessdisc.h"

namespace testboot {

// Over the mounted disc: false when the database or the engine does not start.
inline bool StartDiscEngine(Ren::Engine** engine) {
  bkIO::mInstance = nullptr;  // an earlier test's, in the banks just reset
  bkIO::Create();
  bkIDatabase::Create();
  if (!bkIDatabase::InitialiseDatabase()) return false;
  *engine = Ren::Engine::Create();
  if (*engine == nullptr) return false;
  (*engine)->Initialize();
  AssetManager::Create();
  VornGL::InstallAssetTypes();
  PhysicsMemory::Create();
  PhysicsManager::Create();
  return true;
}

// The reverse of StartDiscEngine, the disc left mounted.
inline void StopDiscEngine() {
  PhysicsManager::Destroy();
  PhysicsMemory::Destroy();
  AssetManager::Destroy();
  Ren::Engine::Destroy();
  Attrib::ShutdownVaults();
  bkIDatabase::Destroy();
}

// A benchmark's start, once per process: the console as `program`, the pools,
// the string pool, the disc folder with a host folder named after the program
// in the temporary folder, and the engine over them.
inline bool BringUpBenchOnDisc(const char* program, const char* discDir) {
  StartHeadlessConsole(program);
  MemMgr::Create();
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1) || !MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return false;
  CString::InitPool();
  const std::filesystem::path host = std::filesystem::temp_directory_path() / (std::string(program) + "_host");
  std::filesystem::create_directories(host);
  if (!MountDiscFolders(discDir, host.string())) return false;
  Ren::Engine* engine = nullptr;
  return StartDiscEngine(&engine);
}

}  // namespace testboot
