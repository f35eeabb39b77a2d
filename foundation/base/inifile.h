// A small reader of INI text files: sections in brackets, key = value lines,
// comment lines starting with ';' or '#'. Each lookup rescans the text.
#pragma once

#include <cstdint>

#include "foundation/base/CString.h"

class IniFile {
 public:
  IniFile() = default;
  ~IniFile() { Clear(); }
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // 0 loaded; 4 null name; 5 missing or unopenable; 6 this very file is already
  // held; 7 no memory for the text.
  int LoadFile(const char* name);
  // The same codes for text already in memory (copied).
  int LoadText(const char* name, const char* text, int size);
  // The value of the first entry with that key in a section of that name (any
  // section, or none, when section is null); the empty string when there is none.
  CString GetParamValue(const char* section, const char* key) const;
  void Clear();

  const CString& GetName() const { return mName; }
  bool IsLoaded() const { return mLoaded; }

 private:
  bool HoldsFile(const char* name) const;
  bool TakeText(const char* name, int size);

  CString mName;
  int32_t mSize = 0;
  char* mText = nullptr;  // size + 1 bytes, zero-terminated
  bool mLoaded = false;
};
