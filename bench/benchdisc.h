// What the benchmarks over the assembled test disc bring up once per process:
// the console headless, both phases of the pools and the text pool, the file
// system on the disc folder (with a host folder under the system's temporary
// one), bkIO, the attribute database if asked for, the render engine with the
// asset manager and the model types, and the physics memory and manager.
#pragma once

#include <filesystem>
#include <string>

#include "core/Main.h"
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

namespace benchdisc {

inline bool BringUp(const char* program, const char* discDir, bool database) {
  testboot::StartHeadlessConsole(program);
  MemMgr::Create();
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1) || !MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return false;
  CString::InitPool();
  const std::filesystem::path host = std::filesystem::temp_directory_path() / (std::string(program) + "_host");
  std::filesystem::create_directories(host);
  if (!testboot::MountDiscFolders(discDir, host.string())) return false;
  bkIO::Create();
  if (database) {
    bkIDatabase::Create();
    if (!bkIDatabase::InitialiseDatabase()) return false;
  }
  Ren::Engine* engine = Ren::Engine::Create();
  if (engine == nullptr) return false;
  engine->Initialize();
  AssetManager::Create();
  VornGL::InstallAssetTypes();
  PhysicsMemory::Create();
  PhysicsManager::Create();
  return true;
}

}  // namespace benchdisc
