/*
 * Checks IniFile lookups by section and key, the codes its loads return, and the IniFileManager
 * that keeps loaded files by name. Most of the parsing is tried on one text passed to LoadText;
 * the last test goes through real disc files and the manager's Create, Get and Destroy.
 */
#include "foundation/base/inifile.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/inifilemanager.h"
#include "tests/foundation/system/filesys_fixture.h"

namespace {

// A null section searches the whole file. The result is turned into a std::string so that the
// checks compare text and not pointers.
std::string Value(const IniFile& f, const char* section, const char* key) {
  return f.GetParamValue(section, key).c_str();
}

// Mixes LF, CR LF and a lone CR as line ends, and the last line has none. The section "second"
// appears twice, and its keys are found in both places.
const char kText[] =
    "; disc options\n"
    "top = before any section\n"
    "# another comment\r\n"
    "[ disc ]   trailing words ignored\n"
    "region = us\n"
    "  productcode\t=\t RET000000 ; a note stays  \t\n"
    "formula = a=b#c\n"
    "=no key\n"
    "no equals here\n"
    "dup = first\r\n"
    "[second]\r\n"
    "dup = second\r"
    "empty =\n"
    "[broken\n"
    "hidden = yes\n"
    "[second]\n"
    "last = no line end";

TEST(IniFile, LookupTable) {
  IniFile f;
  // The length leaves out the literal's terminating zero, which is not part of the file.
  ASSERT_EQ(f.LoadText("disc.ini", kText, static_cast<int>(sizeof kText - 1)), 0);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // A line splits at its first '=', so "formula = a=b#c" gives "a=b#c"; ';' and '#' start a
  // comment at the head of a line but not inside a value. "[broken" has no closing bracket: it
  // opens no section, yet it ends "second", so "hidden" is found under neither name.
  const Case cases[] = {
      {"disc", "region", "us"},               // header blanks are not part of the name
      {"disc", "productcode", "RET000000 ; a note stays"},
      {"disc", "formula", "a=b#c"},
      {nullptr, "top", "before any section"},
      {"disc", "top", ""},                    // keys before the first header belong to none
      {nullptr, "dup", "first"},              // any section: the first in the file
      {"second", "dup", "second"},            // a lone CR ends the line too
      {"second", "empty", ""},
      {nullptr, "hidden", "yes"},             // after an unclosed header: only without a section
      {"broken", "hidden", ""},
      {"second", "hidden", ""},
      {"second", "last", "no line end"},
      {"disc", "Region", ""},                 // case-sensitive
      {"Disc", "region", ""},
      {"disc", "no equals here", ""},
      {nullptr, "", ""},
      {"disc", "missing", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Value(f, c.section, c.key), c.value) << (c.section ? c.section : "(any)") << "/" << c.key;
  // Lookups leave the stored text untouched.
  EXPECT_EQ(Value(f, "disc", "region"), "us");
}

TEST(IniFile, LoadCodes) {
  IniFile f;
  EXPECT_EQ(f.LoadText(nullptr, "a=b", 3), 4);
  EXPECT_EQ(f.LoadText("a.ini", "a=b", 3), 0);
  // The file is recognised by its name, since the text here is different. The refused load keeps
  // the old value "b", while a load under another name replaces the contents.
  EXPECT_EQ(f.LoadText("a.ini", "a=c", 3), 6);  // this very file
  EXPECT_EQ(Value(f, nullptr, "a"), "b");
  EXPECT_EQ(f.LoadText("b.ini", "a=c", 3), 0);
  EXPECT_EQ(Value(f, nullptr, "a"), "c");
  EXPECT_EQ(f.LoadText("e.ini", "", 0), 0);  // an empty file loads
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_EQ(Value(f, nullptr, "a"), "");
  f.Clear();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(std::string(f.GetName().c_str()), "");
  EXPECT_EQ(Value(f, nullptr, "a"), "");
}

class IniFileDisc : public filetest::FileSysTest {};

TEST_F(IniFileDisc, LoadsFromTheDiscAndRegisters) {
  const std::string text = "[disc]\r\nregion = eu\r\nproductcode = RET123456\r\n";
  WriteDisc("disc.ini", filetest::Bytes(text.begin(), text.end()));
  WriteDisc("other.ini", filetest::Bytes{'a', '=', '1'});
  WriteDisc("third.ini", filetest::Bytes{'b', '=', '2'});
  IniFile f;
  // 5 means that the file cannot be found, and 6 that it is the one already loaded.
  EXPECT_EQ(f.LoadFile("missing.ini"), 5);
  EXPECT_EQ(f.LoadFile("disc.ini"), 0);
  EXPECT_EQ(f.LoadFile("disc.ini"), 6);
  EXPECT_EQ(Value(f, "disc", "productcode"), "RET123456");

  IniFileManager::Create();
  IniFileManager* m = IniFileManager::Get();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->LoadIniFile("missing.ini"));
  EXPECT_TRUE(m->LoadIniFile("disc.ini"));
  EXPECT_FALSE(m->LoadIniFile("disc.ini"));  // registered already
  // The failed load and the repeated one before this took no slot, so the second of the two is
  // still free.
  EXPECT_TRUE(m->LoadIniFile("other.ini"));
  EXPECT_FALSE(m->LoadIniFile("third.ini"));  // both slots taken
  ASSERT_NE(m->GetIniFile("disc.ini"), nullptr);
  EXPECT_EQ(Value(*m->GetIniFile("disc.ini"), "disc", "region"), "eu");
  EXPECT_EQ(Value(*m->GetIniFile("other.ini"), nullptr, "a"), "1");
  EXPECT_EQ(m->GetIniFile("third.ini"), nullptr);
  EXPECT_EQ(m->GetIniFile(nullptr), nullptr);
  IniFileManager::Destroy();
  EXPECT_EQ(IniFileManager::Get(), nullptr);
}

}  // namespace
