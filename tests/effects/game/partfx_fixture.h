// The particle-effect manager over a small disc in a temporary folder: memory
// pools, the file system and bkIO brought up as start-up does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Main.h"
#include "effects/partfxmanager.h"
#include "foundation/base/bkFile.h"
#include "tests/support/headlessboot.h"

namespace fxtest {

namespace fs = std::filesystem;

class PartFxDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brisko_partfx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    booted_ = false;
    root_ = tmpl;
    fs::create_directories(root_ / "disc" / "data" / "effects");
    fs::create_directories(root_ / "host");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  // The drive reads its table of files when it starts: write the disc first.
  void Boot() {
    if (booted_) return;
    booted_ = true;
    ASSERT_TRUE(testboot::BootHeadless("brisko_effects_tests"));
    ASSERT_TRUE(testboot::MountDisc((root_ / "disc").string(), (root_ / "host").string()));
    bkIO::Create();
    testboot::CapturePrint();
  }
  // What the print channel printed since Boot.
  static std::string& Lines() { return testboot::Printed(); }
  void TearDown() override {
    if (!booted_) return;
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
  }
  void RemoveDisc() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root_ / "disc" / path, std::ios::binary) << text;
  }
  void CopyTestDiscEffect(const std::string& name) {
    std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/" + name + ".lef", std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::ofstream(root_ / "disc" / "data" / "effects" / (name + ".lef"), std::ios::binary) << in.rdbuf();
  }
  // The test disc's table and effect texts.
  void WriteTestDisc() {
    std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/../boot/partfx.csv", std::ios::binary);
    ASSERT_TRUE(in);
    std::ofstream(root_ / "disc" / "partfx.csv", std::ios::binary) << in.rdbuf();
    for (const char* n : {"fire", "sparkle_old", "wind", "empty", "stadium_light"}) CopyTestDiscEffect(n);
  }

  fs::path root_;
  bool booted_ = false;
};

}  // namespace fxtest
