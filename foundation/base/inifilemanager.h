// The registry of loaded INI files (two slots), looked up by file name.
#pragma once

#include "foundation/base/inifile.h"

class IniFileManager {
 public:
  static void Create();
  static void Destroy();
  static IniFileManager* Get() { return sIniFileManagerInstance; }

  // False when both slots are taken, the name is registered already, or the
  // file does not load.
  bool LoadIniFile(const char* name);
  IniFile* GetIniFile(const char* name) const;

  static IniFileManager* sIniFileManagerInstance;

 private:
  IniFileManager() = default;
  ~IniFileManager();

  IniFile* mFiles[2] = {nullptr, nullptr};
  int mCount = 0;
};
