/*
 * Keeps at most two loaded INI files for the whole program, found by the name they were loaded
 * under. Get returns null until Create has run. Files are never dropped singly: they go together
 * in Destroy, which also makes pointers from GetIniFile invalid.
 */
#include "foundation/base/inifilemanager.h"

#include <cstring>

#include "foundation/base/MemMgr.h"

IniFileManager* IniFileManager::sIniFileManagerInstance = nullptr;

void IniFileManager::Create() {
  if (sIniFileManagerInstance == nullptr)
    sIniFileManagerInstance = new ("IniFileManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) IniFileManager();
}

void IniFileManager::Destroy() {
  delete sIniFileManagerInstance;
  sIniFileManagerInstance = nullptr;
}

IniFileManager::~IniFileManager() {
  for (IniFile*& f : mFiles) {
    delete f;
    f = nullptr;
  }
  mCount = 0;
}

bool IniFileManager::LoadIniFile(const char* name) {
  if (mCount >= 2 || name == nullptr || GetIniFile(name) != nullptr) return false;
  IniFile* f = new ("IniFileManager::LoadIniFile", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) IniFile();
  if (f == nullptr) return false;
  if (f->LoadFile(name) != 0) {
    delete f;
    return false;
  }
  // Stored only after a successful load, so every slot below mCount is non-null, as GetIniFile
  // requires.
  mFiles[mCount++] = f;
  return true;
}

IniFile* IniFileManager::GetIniFile(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < mCount; ++i)
    if (std::strcmp(mFiles[i]->GetName().c_str(), name) == 0) return mFiles[i];
  return nullptr;
}
