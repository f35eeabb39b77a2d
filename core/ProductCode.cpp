/*
 * Holds the disc's boot options as globals and fills them from an INI file already loaded into the
 * registry. SetBootOptionsFromIni reads the three values as text, converts them, and stores them
 * through the two setters, which also mark each value as set.
 */
#include "core/ProductCode.h"

#include <cstring>

#include "foundation/base/inifilemanager.h"
#include "foundation/system/printstr.h"

int32_t gnCurrentBuild = BUILD_JP;
char productCode[kProductCodeSize] = {};
uint8_t isProductCodeSet = 0;
uint32_t parentalLock = 0;
uint8_t isParentalLockSet = 0;

void SetProductCode(const char* code) {
  if (code == nullptr) code = "";
  const size_t n = strnlen(code, kProductCodeSize);
  // A count of 16 means no terminator was found within the field's size.
  if (n >= static_cast<size_t>(kProductCodeSize))
    PRINT_string(PRINT_CH_ALERT, "product code \"%.15s...\" is longer than %d characters; cut to fit\n", code,
                 kProductCodeSize - 1);
  // A code of 9 characters keeps 9; one of 20 counts as 16 and keeps 15, leaving the last byte for
  // the terminator.
  const size_t keep = n < static_cast<size_t>(kProductCodeSize) ? n : kProductCodeSize - 1;
  std::memcpy(productCode, code, keep);
  productCode[keep] = '\0';
  isProductCodeSet = 1;
}

void SetParentalLock(unsigned int value) {
  parentalLock = value;
  isParentalLockSet = 1;
}

namespace {

// Decimal digits after leading blanks; stops at the first non-digit, so text
// without digits reads as 0.
unsigned int DecimalValue(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  // "12a" reads as 12. Values past 32 bits wrap around.
  unsigned int v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10u + static_cast<unsigned int>(*s++ - '0');
  return v;
}

// The match is case-sensitive. Unknown or empty text gives the US build, whereas a missing INI
// file gives the JP build.
int32_t RegionBuild(const char* region) {
  if (std::strcmp(region, "eu") == 0) return BUILD_EU;
  if (std::strcmp(region, "us") == 0) return BUILD_US;
  if (std::strcmp(region, "jp") == 0) return BUILD_JP;
  if (std::strcmp(region, "kr") == 0) return BUILD_KR;
  return BUILD_US;
}

}  // namespace

bool SetBootOptionsFromIni(const char* iniName) {
  IniFileManager* registry = IniFileManager::Get();
  IniFile* ini = registry != nullptr ? registry->GetIniFile(iniName) : nullptr;
  if (ini == nullptr) {
    gnCurrentBuild = BUILD_JP;
    SetProductCode("RET000000");
    SetParentalLock(1);
    return false;
  }
  const CString region = ini->GetParamValue(nullptr, "region");
  const CString code = ini->GetParamValue(nullptr, "productcode");
  const CString lock = ini->GetParamValue(nullptr, "parentallock");
  gnCurrentBuild = RegionBuild(region.c_str() != nullptr ? region.c_str() : "");
  SetProductCode(code.c_str());
  SetParentalLock(DecimalValue(lock.c_str() != nullptr ? lock.c_str() : ""));
  return true;
}
