// The platform side's movie loads over a disc folder: archive paths and entry
// names, compressed archives, missing archives and entries, the load-record
// limit, and the sound table's checks.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/system/asyncfile.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "tests/audio/stream/disc_streams_fixture.h"
#include "tests/support/memreset.h"
#include "tests/ui/frontend/panel_fixture.h"
#include "tools/big/big.h"
#include "tools/refpack/refpack.h"
#include "tools/vizo/pack.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoTarget.h"

namespace {

using brisko::tools::VizoPackOptions;

// What the player prints through its host table, appended call after call, so a test can search
// everything printed since SetUp cleared it.
std::string gHostPrinted;
// Stands in the host table's print slot. A message of 512 characters or more is cut to 511 by
// vsnprintf, so search for text near a message's start.
void HostPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gHostPrinted += text;
}
// Alerts from the print system, whatever their channel; they arrive through the device that SetUp
// puts in slot 3.
std::string gAlerts;
void CaptureAlert(PRINTCHANNEL, const char* text) { gAlerts += text; }

// A movie without models (the graphics library is not started here).
std::vector<uint8_t> Archive(const char* base, bool compress = false, bool bitmaps = true, bool sounds = true) {
  // The base name goes into the packer, which names the entries after it; the path on the disc is
  // chosen separately by WriteDisc, so a test can make the two disagree.
  VizoPackOptions o;
  o.models = false;
  o.bitmaps = bitmaps;
  o.sounds = sounds;
  o.compress = compress;
  std::string error;
  std::vector<uint8_t> a = brisko::tools::VizoPackArchive(paneltest::PanelSource(), base, o, &error);
  EXPECT_FALSE(a.empty()) << error;
  return a;
}

// Brings up memory pools, disc, file reads, sound engine and player without a viewport or context.
// Tests write archives to the disc folder, start loads, then call Settle to carry them to their
// end before looking at a file's state.
class PlatformLoadTest : public streamtest::DiscStreams {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    DiscStreams::SetUp();
    ASSERT_EQ(ASYNCFILE_init(40, 0), 1);
    StartEngine("fe_platform_load.wav");
    VizoSetupDefaultMemoryFuncs();
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoInitialize(nullptr, true));
    VizoAuxVornGLHALX_SetupCallbacks();
    // Called a second time because the callbacks have just been set up: the player's own pools are
    // to stay its allocator, while the archives use the pair given below.
    VizoSetupDefaultMemoryFuncs();
    gVizoFuncs.pPrint = HostPrint;
    VizoAuxVornGLHALX_SetAllocatorPair(paneltest::BankAlloc, paneltest::BankFree);
    // The prefix goes before each movie name and ".big" after it: "menus/title" is read from
    // data/fe/menus/title.big.
    ASSERT_TRUE(VizoAuxVornGLHALX_Initialize(nullptr, nullptr, "data/fe/", nullptr, nullptr));
    // Cleared only after the start-up calls, so that a test sees none of their output.
    gHostPrinted.clear();
    gAlerts.clear();
    PRINT_init();
    PRINTdevicelist[3] = {"test", CaptureAlert, 0};
    PRINT_setdevicestate(3, 1);
  }
  void TearDown() override {
    // The slot is emptied first, so nothing printed during the shut-down reaches the capture
    // function.
    PRINTdevicelist[3] = {nullptr, nullptr, 0};
    VizoShutdown(0);
    VizoAuxVornGLHALX_Shutdown();
    // No graphics device owns the variable table the platform side filled, and
    // the memory it sits in goes with this test.
    VornGL::DynamicLoader::gSymbolPool.FreeMemory();
    VizoAllocatorShutdown();
    ASYNCFILE_restore();
    DiscStreams::TearDown();
  }
  // The reads finished and polled, and the player's loader run.
  void Settle() {
    // A load needs several turns: Run moves the clock for the reads, the finish call takes up
    // completed ones and VizoUpdate lets the player use them. Twenty rounds is a fixed bound; a
    // load that fails simply remains unresolved.
    for (int i = 0; i < 20; ++i) {
      Run(3);
      VizoAuxVornGLHALX_FinishAsyncLoads();
      VizoUpdate(30, 0xFFFFFFFFu);
      VizoAuxVornGLHALX_TimerStartFrame();
    }
  }
  // A load the test holds a reference to, as the player starts one.
  VizoFile* StartLoad(const char* name) {
    auto* f = new VizoFile(VornStringC(name));
    // Each test drops its own reference with VizoFile::Release. The other belongs to the load, so
    // a refused load is recognised by a count that falls from 2 to 1.
    f->mRefCount = 2;  // the test's and the host's
    gVizoFuncs.pLoadMovie(name, f);
    return f;
  }
};

TEST_F(PlatformLoadTest, AMovieIsReadFromThePrefixAndItsFolders) {
  WriteDisc("data/fe/menus/title.big", Archive("title"));
  VizoLoadAnimation("menus/title", "_level0");
  Settle();
  VizoCIH* level = _VizoGetAnimationAtLevel(0);
  ASSERT_NE(level, nullptr) << gHostPrinted << gAlerts;
  EXPECT_EQ(gHostPrinted.find("couldn't load"), std::string::npos) << gHostPrinted;
}

// The file sits at the same path as in the test before, so only the entry names inside it can keep
// the movie from resolving.
TEST_F(PlatformLoadTest, EntriesAreNamedByTheBaseNameAlone) {
  // Entries named with the folders are not the movie's.
  WriteDisc("data/fe/menus/title.big", Archive("menus/title"));
  VizoFile* f = StartLoad("menus/title");
  Settle();
  EXPECT_NE(f->mState, VizoFile::kResolved);
  VizoFile::Release(f);
}

TEST_F(PlatformLoadTest, ACompressedArchiveLoadsAsThePlainOne) {
  const std::vector<uint8_t> plain = Archive("title");
  const std::vector<uint8_t> packed = Archive("title", true);
  // Without this the packer could have stored both alike, and the comparison below would prove
  // nothing.
  ASSERT_LT(packed.size(), plain.size());
  WriteDisc("data/fe/plain/title.big", plain);
  WriteDisc("data/fe/packed/title.big", packed);
  VizoFile* a = StartLoad("plain/title");
  VizoFile* b = StartLoad("packed/title");
  Settle();
  ASSERT_EQ(a->mState, VizoFile::kResolved);
  ASSERT_EQ(b->mState, VizoFile::kResolved);
  const auto* la = static_cast<const VizoAuxLayerInfo*>(a->mpHostData);
  const auto* lb = static_cast<const VizoAuxLayerInfo*>(b->mpHostData);
  // The files differ in length, so equal sizes here mean the level does not record the packed
  // length for the compressed one.
  EXPECT_EQ(la->archiveSize, lb->archiveSize);
  EXPECT_EQ(la->soundCount, 1);
  EXPECT_EQ(lb->soundCount, 1);
  EXPECT_NE(gVizoFuncs.pLoadTexture(const_cast<VizoAuxLayerInfo*>(lb), 7), nullptr);
  VizoFile::Release(a);
  VizoFile::Release(b);
}

TEST_F(PlatformLoadTest, MissingPiecesAndAMissingArchive) {
  WriteDisc("data/fe/bare.big", Archive("bare", false, false, false));
  VizoFile* bare = StartLoad("bare");
  VizoFile* none = StartLoad("nothing/here");
  Settle();
  ASSERT_EQ(bare->mState, VizoFile::kResolved) << "a movie without models, bitmaps or sounds loads";
  auto* level = static_cast<VizoAuxLayerInfo*>(bare->mpHostData);
  EXPECT_EQ(level->modelCount, 0);
  EXPECT_EQ(level->soundCount, 0);
  EXPECT_EQ(gVizoFuncs.pLoadTexture(level, 7), nullptr);
  EXPECT_EQ(gVizoFuncs.pLoadRenderingUnit(level, 1), nullptr);
  EXPECT_EQ(gVizoFuncs.pLoadSound(level, 30, nullptr), nullptr);
  EXPECT_NE(none->mState, VizoFile::kResolved);
  // The message names the movie by its base name, "here", without the folder "nothing".
  EXPECT_NE(gHostPrinted.find("couldn't load 'here'!"), std::string::npos) << gHostPrinted;
  VizoFile::Release(bare);
  VizoFile::Release(none);
}

TEST_F(PlatformLoadTest, TheThirtyThirdLoadIsRefusedAndTheOthersComplete) {
  WriteDisc("data/fe/title.big", Archive("title"));
  std::vector<VizoFile*> files;
  // No Settle between the starts, so all the loads are pending together and the last one goes one
  // past the limit.
  for (int i = 0; i < MAX_NUM_ASYNC_LOADS + 1; ++i) files.push_back(StartLoad("title"));
  // Checked before Settle: the refusal comes from the start call itself, not from a later poll.
  EXPECT_NE(gAlerts.find("32 movie loads are pending"), std::string::npos) << gAlerts;
  Settle();
  for (int i = 0; i < MAX_NUM_ASYNC_LOADS; ++i) EXPECT_EQ(files[i]->mState, VizoFile::kResolved) << i;
  EXPECT_NE(files.back()->mState, VizoFile::kResolved);
  EXPECT_EQ(files.back()->mRefCount, 1) << "the refused load gave its reference back";
  for (VizoFile* f : files) VizoFile::Release(f);
}

const void* gReadInto = nullptr;
// Keeps the buffer address of the latest read; a non-null value shows that a read was issued.
void NoteRead(int32_t, uint32_t, uint32_t, const void* addr) { gReadInto = addr; }

TEST_F(PlatformLoadTest, AShutDownWaitsForAReadInFlightBeforeItsBufferGoes) {
  const std::vector<uint8_t> a = Archive("title");
  WriteDisc("data/fe/title.big", a);
  gReadInto = nullptr;
  DVDTestSetReadObserver(NoteRead);
  // The delay holds the read open past Run(9), so the shut-down begins while its buffer is still
  // the target.
  DVDTestSetReadDelay(OSMillisecondsToTicks(60));
  VizoFile* f = StartLoad("title");
  Run(9);
  ASSERT_NE(gReadInto, nullptr) << "the read is with the drive";
  // The shut-down runs beside the clock, which only this thread moves on: it
  // goes on moving until the shut-down has finished, however slowly that thread
  // is scheduled (a shut-down that never finishes is stopped by the test's
  // time limit).
  std::atomic<bool> down{false};
  // On this thread the shut-down would wait for a read that only the clock can finish, with nobody
  // left to move the clock. TearDown shuts the layer down once more, so a second call has to be
  // harmless.
  std::thread shutdown([&] {
    VizoAuxVornGLHALX_Shutdown();
    down = true;
  });
  while (!down) {
    Run(3);
    std::this_thread::yield();
  }
  shutdown.join();
  // Its buffer is gone with the movie layer, so no read may be left to write it.
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDTestReset();
  Run(90);
  VizoFile::Release(f);
}

TEST_F(PlatformLoadTest, ALongNameIsRefused) {
  // Exactly 250 characters, the shortest length refused: the check is strictly below 250, so 249
  // would pass it.
  const std::string name(250, 'n');
  VizoFile* f = StartLoad(name.c_str());
  EXPECT_NE(gAlerts.find("strlen(szBaseName) < 250"), std::string::npos) << gAlerts;
  EXPECT_EQ(f->mRefCount, 1);
  EXPECT_EQ(gVizoFuncs.pBytesTotal(name.c_str(), 0), 0);
  VizoFile::Release(f);
}

TEST_F(PlatformLoadTest, BytesTotalAndLoaded) {
  const std::vector<uint8_t> a = Archive("title");
  WriteDisc("data/fe/title.big", a);
  // No load has been started, so the total comes from the file on the disc, and the loaded count
  // further down is still 0.
  EXPECT_EQ(gVizoFuncs.pBytesTotal("title", 0), static_cast<int>(a.size()));
  EXPECT_EQ(gVizoFuncs.pBytesTotal("title", 1), 0);
  EXPECT_EQ(gVizoFuncs.pBytesTotal("absent", 0), 0);
  EXPECT_EQ(gVizoFuncs.pBytesLoaded("title", 0), 0);
}

// Sound tables in hand-made archives resolved in memory.
std::vector<uint8_t> WithTable(const std::vector<uint8_t>& table) {
  // Holds only a sound bank and its table, under the base name "t". With no movie entry, the movie
  // pointer stays null when the archive is resolved.
  brisko::tools::VizoPackSource s = paneltest::PanelSource();
  std::vector<brisko::tools::BigEntry> e = {{"t.asf", brisko::tools::VizoPackBank(s.sounds)}, {"t.asf_lut", table}};
  return brisko::tools::BigWrite(e);
}
// Lays out four magic bytes, a count, then 12 bytes per id with the id in the middle word. The
// count is passed apart from the ids so it can lie: count 3 with two ids claims 8 + 36 = 44 bytes,
// but the table has 32.
std::vector<uint8_t> Table(const char* magic, uint32_t count, std::vector<int32_t> ids) {
  std::vector<uint8_t> t(magic, magic + 4);
  // Appends a word with its high byte first: 2 becomes 00 00 00 02.
  auto be = [&](uint32_t v) { t.insert(t.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
  be(count);
  for (int32_t id : ids) {
    be(0);
    be(static_cast<uint32_t>(id));
    be(0);
  }
  return t;
}

TEST_F(PlatformLoadTest, SoundTables) {
  struct Case {
    const char* why;
    std::vector<uint8_t> table;
    int sounds;
    const char* alert;
  };
  // A negative id marks a stream: -31 is looked up as 31, through FindStream and not pLoadSound.
  // The huge count would read as -1 if taken as signed, and the last table has five bytes, too few
  // for its header, which draws the same alert as a wrong magic.
  const Case cases[] = {
      {"one sound and one stream", Table("ASFT", 2, {30, -31}), 2, nullptr},
      {"not ASFT", Table("ASFX", 1, {30}), 0, "does not begin with \"ASFT\""},
      {"count beyond the entry", Table("ASFT", 3, {30, 31}), 0, "claims 3 entries"},
      {"huge count", Table("ASFT", 0xFFFFFFFFu, {30}), 0, "claims 4294967295 entries"},
      {"cut inside the count", std::vector<uint8_t>{'A', 'S', 'F', 'T', 0}, 0, "does not begin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Otherwise an alert from an earlier case could satisfy the search in this one.
    gAlerts.clear();
    std::vector<uint8_t> archive = WithTable(c.table);
    auto* copy = static_cast<uint8_t*>(paneltest::BankAlloc(archive.size(), "archive"));
    std::memcpy(copy, archive.data(), archive.size());
    uint8_t *m = nullptr, *k = nullptr;
    VizoAuxLayerInfo* level =
        VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), "t", &m, nullptr, &k, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(m, nullptr) << "no movie image in the archive";
    EXPECT_EQ(level->soundCount, c.sounds);
    if (c.alert != nullptr) {
      EXPECT_NE(gAlerts.find(c.alert), std::string::npos) << gAlerts;
    }
    if (c.sounds == 2) {
      EXPECT_NE(gVizoFuncs.pLoadSound(level, 30, nullptr), nullptr);
      EXPECT_EQ(gVizoFuncs.pLoadSound(level, 31, nullptr), nullptr) << "31 is listed as a stream";
      EXPECT_NE(VizoAuxVornGLHALX_FindStream(level, 31), nullptr);
      EXPECT_EQ(VizoAuxVornGLHALX_FindStream(level, 30), nullptr);
      // A stream id without an entry plays nothing.
      const VizoAuxStreamRequest none{level, 32};
      // Nothing is checked afterwards; the call has only to return.
      gVizoFuncs.pStartSoundStream(&none);
    }
    // The level goes before the archive block it was resolved from.
    VizoAuxVornGLHALX_ReleaseLayerInfo(level);
    paneltest::BankFree(copy);
  }
}

}  // namespace
