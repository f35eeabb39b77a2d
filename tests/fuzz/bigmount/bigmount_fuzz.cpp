// BIG archives of arbitrary bytes on the disc, mounted through the file system:
// the mount is made or refused, every entry the directory names opens, sizes
// and reads inside its archive, and the asset manager loads the whole archive
// from the disc (copying and unpacking its entries).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/support/fuzz_memory.h"

namespace {

namespace fs = std::filesystem;

fs::path gDisc;

void* HostAlloc(const char*, int size, int) {
  return std::aligned_alloc(32, (static_cast<size_t>(size > 0 ? size : 1) + 31) & ~size_t{31});
}
void HostFree(void* p) { std::free(p); }

bool SetUp() {
  char tmpl[] = "/tmp/brisko_fuzz_big_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) __builtin_trap();
  gDisc = fs::path(tmpl) / "disc";
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(gDisc.parent_path(), ec);
  });
  fs::create_directories(gDisc);
  setenv("XDG_CONFIG_HOME", (fs::path(tmpl) / "config").c_str(), 1);
  static char name[] = "brisko_fuzz_bigmount";
  static char headless[] = "--headless";
  static char* argv[] = {name, headless, nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  OSHostSetClock(OSHostClock::Virtual);
  OSHostSetMainThread();
  THREAD_init();
  HostOptions o = HostGetOptions();
  o.discDir = gDisc.string();
  o.hostDir = (fs::path(tmpl) / "host").string();
  HostSetOptions(o);
  FuzzBringUpMemory();
  {
    std::ofstream(gDisc / "fuzz.big", std::ios::binary).write("x", 1);
  }
  DVDInit();
  FILESYSOPTS opts;
  opts.size = sizeof opts;
  FILESYS_getopts(&opts);
  opts.alloc = HostAlloc;
  opts.free = HostFree;
  FILESYS_setopts(&opts);
  if (FILESYS_init(48, 0, 48) != 1) __builtin_trap();
  bkIO::Create();
  AssetManager::Create();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 18)) return 0;
    std::ofstream(gDisc / "fuzz.big", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  DVDInit();  // the disc's directory learns the new size
  HANDLE_def* archive = nullptr;
  if (FILESYS_addbigsync("fuzz.big", 0, 100, &archive) && archive != nullptr) {
    const int n = static_cast<int>(size);
    const int count = BIG_count(data, n);
    char name[256];
    std::vector<uint8_t> buffer;
    for (int i = 0; i < count && i < 64; ++i) {
      if (BIG_name(data, n, i, name, sizeof name) == nullptr) break;
      HANDLE_def* h = nullptr;
      if (!FILESYS_opensync(name, FILEMODE_READ, 100, &h) || h == nullptr) continue;
      const int entrySize = FILESYS_sizesync(h, 100);
      if (entrySize < 0 || static_cast<size_t>(entrySize) > size) __builtin_trap();  // inside its archive
      buffer.assign(static_cast<size_t>(entrySize) + 64, 0);
      const int got = FILESYS_readsync(h, 0, buffer.data(), entrySize + 64, 100);
      if (got > entrySize) __builtin_trap();  // a read stops at the entry's end
      FILESYS_closesync(h, 100);
    }
    FILESYS_delbigsync(archive, 100);
  }
  AssetManager* m = AssetManager::sAssetManagerInstance;
  m->DeleteEverythingLoadedFromBigfile(m->LoadEverythingInBigfile("fuzz.big", true, MemMgr::DEF_POOL));
  return 0;
}
