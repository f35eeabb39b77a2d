/*
 * Checks file access confined to one host folder: which paths and modes are accepted, and how
 * reads and writes at offsets behave. The fixture makes a folder for each test and points the
 * hostDir option at it, so the paths given to HostFileOpen are relative to that folder.
 */
#include "sdk/hostfs/hostfs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sdk/host/options/options.h"

namespace {

class HostFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("brisko_hostfs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "sub");
    // Starts from the current options so that only hostDir changes.
    HostOptions o = HostGetOptions();
    o.hostDir = dir_.string();
    HostSetOptions(o);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// Only a whole ".." component is refused, so "..a/b" passes. "sub/.." fails although it would not
// climb above the folder.
TEST(HostFsPaths, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* path;
    bool safe;
  } cases[] = {
      {"a.bin", true},      {"sub/a.bin", true}, {"./a.bin", true},  {"..a/b", true},
      {"", false},          {"/etc/passwd", false}, {"../a", false}, {"sub/../../a", false},
      {"sub/..", false},    {"a\\b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostFileIsSafePath(c.path), c.safe) << c.path;
  EXPECT_FALSE(HostFileIsSafePath(nullptr));
}

TEST_F(HostFsTest, CreatesWritesAndReadsBackAtOffsets) {
  HostFile* f = HostFileOpen("sub/out.bin", "w+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(HostFileWrite(f, 0, "hello world", 11), 11);
  // Overwrites bytes 6 to 10 in place, so the size stays 11.
  EXPECT_EQ(HostFileWrite(f, 6, "WORLD", 5), 5);
  EXPECT_EQ(HostFileSize(f), 11);
  // Zeroed so that the 11 bytes read are followed by a terminator for EXPECT_STREQ.
  char buf[16] = {};
  EXPECT_EQ(HostFileRead(f, 0, buf, 16), 11);  // short at the end, not an error
  EXPECT_STREQ(buf, "hello WORLD");
  EXPECT_TRUE(HostFileClose(f));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sub" / "out.bin"));

  f = HostFileOpen("sub/out.bin", "r+b");
  ASSERT_NE(f, nullptr);
  // Writing at the old end, offset 11, extends the file to 12 bytes.
  EXPECT_EQ(HostFileWrite(f, 11, "!", 1), 1);
  EXPECT_EQ(HostFileSize(f), 12);
  EXPECT_TRUE(HostFileClose(f));
}

TEST_F(HostFsTest, RefusesMissingFilesBadModesAndEscapes) {
  EXPECT_EQ(HostFileOpen("missing.bin", "rb"), nullptr);
  EXPECT_EQ(HostFileOpen("missing.bin", "r+b"), nullptr);
  EXPECT_EQ(HostFileOpen("x.bin", "wb"), nullptr);
  EXPECT_EQ(HostFileOpen("../x.bin", "w+b"), nullptr);
  // The refusal must also leave nothing behind in the parent folder.
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "x.bin"));
}

}  // namespace
