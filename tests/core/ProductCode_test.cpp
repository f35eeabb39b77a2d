/*
 * Checks how boot settings reach the globals productCode, gnCurrentBuild, parentalLock and
 * gDipSwitch. The first two tests call the functions directly; the last loads a disc.ini through
 * IniFileManager before SetBootOptionsFromIni reads it. The globals outlive each case, so an
 * expected default also shows that the previous value was overwritten.
 */
#include "core/ProductCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/DipSwitch.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/inifilemanager.h"
#include "tests/foundation/system/filesys_fixture.h"

namespace {

TEST(ProductCode, LongCodeIsCutToFitItsField) {
  SetProductCode("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(std::string(productCode), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(isProductCodeSet, 1);
  SetProductCode("ABCDEFGHIJKLMNO");  // exactly 15 fits whole
  EXPECT_EQ(std::string(productCode), "ABCDEFGHIJKLMNO");
  // A shorter code must leave no tail of the 15 characters before it.
  SetProductCode("R1");
  EXPECT_EQ(std::string(productCode), "R1");
  SetProductCode(nullptr);
  EXPECT_EQ(std::string(productCode), "");
}

TEST(DipSwitch, ClearsTheTopByteAndSetsTheBootFlowBit) {
  // Clearing the top byte gives 0x0000ABCD; setting bit 30 then gives 0x4000ABCD.
  gDipSwitch = 0xFF00ABCDu;
  UpdateDipSwitches();
  EXPECT_EQ(gDipSwitch, 0x4000ABCDu);
}

class BootOptions : public filetest::FileSysTest {};

TEST_F(BootOptions, FromDiscIni) {
  struct Case {
    const char* text;  // null: no disc.ini at all
    int build;
    const char* code;
    unsigned lock;
    bool found;
  };
  // With no file the result is BUILD_JP, RET000000 and lock 1; in a loaded file a missing key
  // gives an empty code or lock 0, and an unknown region gives BUILD_US.
  const Case cases[] = {
      {nullptr, BUILD_JP, "RET000000", 1, false},
      {"region=eu\nproductcode=RSKP00\nparentallock=7\n", BUILD_EU, "RSKP00", 7, true},
      {"[boot]\nregion=jp\n", BUILD_JP, "", 0, true},
      {"region=kr\nparentallock=  12x\n", BUILD_KR, "", 12, true},
      {"region=EU\nparentallock=none\n", BUILD_US, "", 0, true},  // case-sensitive; no digits read as 0
      {"region=mars\nproductcode=ABCDEFGHIJKLMNOPQRS\n", BUILD_US, "ABCDEFGHIJKLMNO", 0, true},
  };
  for (const Case& c : cases) {
    IniFileManager::Create();
    if (c.text != nullptr) {
      WriteDisc("disc.ini", filetest::Bytes(c.text, c.text + std::strlen(c.text)));
      ASSERT_TRUE(IniFileManager::Get()->LoadIniFile("disc.ini"));
    }
    // Zeroed so that the check below proves this case's call set it, even without a file.
    isParentalLockSet = 0;
    EXPECT_EQ(SetBootOptionsFromIni("disc.ini"), c.found) << (c.text ? c.text : "none");
    EXPECT_EQ(gnCurrentBuild, c.build) << (c.text ? c.text : "none");
    EXPECT_EQ(std::string(productCode), c.code) << (c.text ? c.text : "none");
    EXPECT_EQ(parentalLock, c.lock) << (c.text ? c.text : "none");
    EXPECT_EQ(isParentalLockSet, 1);
    IniFileManager::Destroy();
  }
}

}  // namespace
