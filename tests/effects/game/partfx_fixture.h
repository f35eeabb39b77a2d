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
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/support/memreset.h"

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
    static char name[] = "brisko_effects_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    THREAD_init();
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    HostOptions o = HostGetOptions();
    o.discDir = (root_ / "disc").string();
    o.hostDir = (root_ / "host").string();
    HostSetOptions(o);
    DVDInit();
    FILESYSOPTS opts;
    opts.size = sizeof opts;
    FILESYS_getopts(&opts);
    opts.alloc = &HALXFile_MemAlloc;
    opts.free = &HALXFile_MemFree;
    FILESYS_setopts(&opts);
    ASSERT_EQ(FILESYS_init(48, 0, 48), 1);
    bkIO::Create();
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* text) { Lines() += text; }, 0};
    PRINT_setdevicestate(3, 1);
    Lines().clear();
  }
  static std::string& Lines() {
    static std::string lines;
    return lines;
  }
  void TearDown() override {
    if (!booted_) return;
    OSHostWaitIdle();
    FILESYS_restore();
    PRINT_setdevicestate(3, 0);
    PRINTdevicelist[3] = PRINTDEVICEINFO{nullptr, nullptr, 0};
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
