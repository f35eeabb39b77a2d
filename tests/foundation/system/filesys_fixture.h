// A small disc and host folder under a temporary directory, the file system
// started over them with host-memory hooks that remember every block's label, and
// helpers to queue work behind a disc read held in flight.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace filetest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes Pattern(size_t n, unsigned seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + (i >> 8) * 13 + seed) & 0xFF);
  return b;
}

// Every block the file layer holds, by label.
struct Blocks {
  std::mutex lock;
  struct Block {
    std::string label;
    int size;
    int flags;
  };
  std::map<void*, Block> live;
  int Count(const std::string& label) {
    std::lock_guard<std::mutex> g(lock);
    int n = 0;
    for (auto& [p, b] : live) n += b.label == label;
    return n;
  }
  // The size asked for by the one live block of that label, -1 when none.
  int SizeOf(const std::string& label) {
    std::lock_guard<std::mutex> g(lock);
    for (auto& [p, b] : live)
      if (b.label == label) return b.size;
    return -1;
  }
  int Size() {
    std::lock_guard<std::mutex> g(lock);
    return int(live.size());
  }
};
inline Blocks gBlocks;

// 32-byte aligned, as the game's pools give, so disc reads can go straight in.
inline void* TestAlloc(const char* label, int size, int flags) {
  void* p = std::aligned_alloc(32, (size_t(size > 0 ? size : 1) + 31) & ~size_t(31));
  std::lock_guard<std::mutex> g(gBlocks.lock);
  gBlocks.live[p] = {label ? label : "", size, flags};
  return p;
}
inline void TestFree(void* p) {
  {
    std::lock_guard<std::mutex> g(gBlocks.lock);
    ASSERT_EQ(gBlocks.live.erase(p), 1u) << "freed a block the file layer never had";
  }
  std::free(p);
}

// The disc reads the drive accepted.
struct DiscRead {
  uint32_t offset;
  uint32_t length;
  uintptr_t addr;
};
inline std::mutex gReadsLock;
inline std::vector<DiscRead> gReads;
inline void ObserveRead(int32_t, uint32_t offset, uint32_t length, const void* addr) {
  std::lock_guard<std::mutex> g(gReadsLock);
  gReads.push_back({offset, length, reinterpret_cast<uintptr_t>(addr)});
}
inline std::vector<DiscRead> Reads() {
  std::lock_guard<std::mutex> g(gReadsLock);
  return gReads;
}
inline void ClearReads() {
  std::lock_guard<std::mutex> g(gReadsLock);
  gReads.clear();
}

// Completion order seen by callbacks (they run on the read thread).
inline std::mutex gOrderLock;
inline std::vector<std::pair<intptr_t, int>> gOrder;  // user data, status
inline void RecordDone(int, int status, void* user) {
  std::lock_guard<std::mutex> g(gOrderLock);
  gOrder.push_back({reinterpret_cast<intptr_t>(user), status});
}
inline std::vector<std::pair<intptr_t, int>> Order() {
  std::lock_guard<std::mutex> g(gOrderLock);
  return gOrder;
}

// Runs service passes until done() gives non-zero, letting the drive and the
// read thread finish all they can between passes (the clock does not move);
// gives up after `passes`. Returns the last done().
template <typename Done, typename Pass>
int ServiceUntil(Done done, Pass pass, int passes = 1000) {
  int result = 0;
  for (int i = 0; i < passes && (result = done()) == 0; ++i) {
    pass();
    DVDTestSync();
    OSHostWaitIdle();
  }
  return result;
}

class FileSysTest : public ::testing::Test {
 protected:
  static constexpr OSTime kHold = OSMillisecondsToTicks(50);

  void SetUp() override {
    char tmpl[] = "/tmp/brisko_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    disc_ = root_ / "disc";
    host_ = root_ / "host";
    fs::create_directories(disc_);
    fs::create_directories(host_);
    WriteDisc("hold.bin", Pattern(4096, 9));
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    static char name[] = "brisko_foundation_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    THREAD_init();
    HostOptions o = HostGetOptions();
    o.discDir = disc_.string();
    o.hostDir = host_.string();
    HostSetOptions(o);
    DVDInit();
    started_ = true;
    DVDTestReset();
    DVDTestSetReadObserver(ObserveRead);
    ClearReads();
    {
      std::lock_guard<std::mutex> g(gOrderLock);
      gOrder.clear();
    }
    FILESYSOPTS opts;
    opts.size = sizeof opts;
    FILESYS_getopts(&opts);
    opts.alloc = TestAlloc;
    opts.free = TestFree;
    FILESYS_setopts(&opts);
    ASSERT_EQ(FILESYS_init(48, 0, 48), 1);
  }

  void TearDown() override {
    DVDTestReset();
    OSHostWaitIdle();
    FILESYS_restore();
    EXPECT_EQ(gBlocks.Size(), 0) << "blocks left behind";
    fs::remove_all(root_);
  }

  // Rescans the disc folder after files were added.
  void WriteDisc(const std::string& name, const Bytes& data) {
    const fs::path p = disc_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                             std::streamsize(data.size()));
    if (started_) DVDInit();
  }
  void WriteHost(const std::string& name, const Bytes& data) {
    const fs::path p = host_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                             std::streamsize(data.size()));
  }
  Bytes ReadHost(const std::string& name) {
    std::ifstream in(host_ / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  HANDLE_def* Open(const char* name, int mode = FILEMODE_READ) {
    HANDLE_def* h = nullptr;
    EXPECT_TRUE(FILESYS_opensync(name, mode, 100, &h)) << name;
    return h;
  }

  // Starts a disc read that stays in flight until Release, so later requests
  // queue behind it. Returns its operation id.
  int Hold(int priority = 50) {
    holdHandle_ = Open("hold.bin");
    DVDTestSetReadDelay(kHold);
    const int op = FILESYS_read(holdHandle_, 0, holdBuf_, 64, priority, nullptr);
    OSHostWaitIdle();
    DVDTestSync();
    DVDTestSetReadDelay(0);
    return op;
  }
  void Release() {
    OSHostAdvanceTicks(kHold);
    DVDTestSync();
    OSHostWaitIdle();
  }
  void DropHold(int op) {
    EXPECT_EQ(FILESYS_waitop(op), FILEOP_DONE);
    FILESYS_completeop(op);
    EXPECT_TRUE(FILESYS_closesync(holdHandle_, 100));
  }

  int HandlesInUse() const {
    int n = 0;
    for (int i = 0; i < gFileDevice.numhandles; ++i) n += gFileDevice.handles[i].inuse != 0;
    return n;
  }

  fs::path root_, disc_, host_;
  bool started_ = false;
  HANDLE_def* holdHandle_ = nullptr;
  alignas(32) uint8_t holdBuf_[64];
};

}  // namespace filetest
