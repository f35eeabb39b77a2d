// The boot options the disc carries in "disc.ini": the region build, the
// product code and the parental lock.
#pragma once

#include <cstdint>

// Region builds.
enum : int32_t { BUILD_US = 0, BUILD_EU = 2, BUILD_JP = 4, BUILD_KR = 5 };

extern int32_t gnCurrentBuild;  // 4 until "disc.ini" says otherwise

constexpr int kProductCodeSize = 16;  // 15 characters and the terminator
extern char productCode[kProductCodeSize];
extern uint8_t isProductCodeSet;
extern uint32_t parentalLock;
extern uint8_t isParentalLockSet;

// Copies at most 15 characters; a longer code is cut to fit (with a line on
// the print channel), never written past the field.
void SetProductCode(const char* code);
void SetParentalLock(unsigned int value);
// Reads the options from the INI file of that name in the registry; false when
// it is not there and the defaults were used.
bool SetBootOptionsFromIni(const char* iniName);
