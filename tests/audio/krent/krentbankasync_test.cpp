// Module banks read in the background through the file system and added when
// the read has finished, serviced the way the engine's service task does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentloader.h"
#include "audio/engine/sndutil.h"
#include "foundation/system/asyncfile.h"
#include "tests/foundation/system/filesys_fixture.h"
#include "tests/support/memreset.h"
#include "tools/krentbank/krentbank.h"

namespace {

using namespace Snd;

std::vector<uint8_t> gBlock;
void* Alloc(int size) {
  gBlock.assign(size_t(size), 0);
  return gBlock.data();
}
void* NoBlock(int) { return nullptr; }

int ServiceUntilDone() {
  return filetest::ServiceUntil(SNDKRENT_asyncloadmodulebankdone, SNDSYS_service);
}

// Updates the queued loader until it has loaded everything queued.
bool UpdateUntilDone(AuKrentQueueLoader& loader) {
  return filetest::ServiceUntil([&] { return int(loader.DoneLoading()); }, [&] { loader.Update(0); }) != 0;
}

class AsyncModuleBank : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));  // the audio pool
    FileSysTest::SetUp();
    ASSERT_EQ(ASYNCFILE_init(8, 0), 1);
    krentbank::Bank b;  // no classes: nothing to resolve against the registry
    std::string error;
    ASSERT_TRUE(krentbank::Parse("", &b, &error)) << error;
    bank = krentbank::Write(b);
    std::vector<uint8_t> file(64 + bank.size(), 0x11);  // the bank lies 64 bytes in
    std::copy(bank.begin(), bank.end(), file.begin() + 64);
    WriteDisc("mod.abk", file);
    WriteDisc("junk.abk", std::vector<uint8_t>(300, 0x5A));
    WriteDisc("data/audio/Krent/mod.abk", bank);
    WriteDisc("data/audio/Krent/junk.abk", std::vector<uint8_t>(300, 0x5A));
  }
  void TearDown() override {
    SNDKRENTI_restore();
    ASYNCFILE_restore();
    FileSysTest::TearDown();
  }
  std::vector<uint8_t> bank;
};

TEST_F(AsyncModuleBank, TheBankIsAddedUnderTheHandleTheLoadGave) {
  const int handle = SNDKRENT_asyncloadmodulebank("mod.abk", 64, "mod.ast", 0, nullptr, 0, Alloc);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(SNDKRENT_asyncloadmodulebank("mod.abk", 64, "mod.ast", 0, nullptr, 0, Alloc), kErrPlacement)
      << "one load at a time";
  ASSERT_EQ(ServiceUntilDone(), 1);  // (a quick read may finish at the first done call)
  EXPECT_EQ(gBlock.size(), bank.size() + 64);
  ASSERT_NE(SNDKRENTI_bankname(handle), nullptr);
  EXPECT_STREQ(SNDKRENTI_bankname(handle), "mod.ast");
  EXPECT_EQ(SNDKRENT_removemodulebank(handle), 0);
}

TEST_F(AsyncModuleBank, FailedLoadsEndWithTheirError) {
  EXPECT_EQ(SNDKRENT_asyncloadmodulebank("missing.abk", 0, nullptr, 0, nullptr, 0, Alloc), -19);
  EXPECT_EQ(SNDKRENT_asyncloadmodulebank("mod.abk", 0, nullptr, 0, nullptr, 0, NoBlock), kErrPlacement);
  EXPECT_EQ(SNDKRENT_asyncloadmodulebank("mod.abk", 5000, nullptr, 0, nullptr, 0, Alloc), -19)
      << "an offset past the file's end";
  // Read whole, then refused as a bank: the load ends rather than hangs.
  ASSERT_GT(SNDKRENT_asyncloadmodulebank("junk.abk", 0, nullptr, 0, nullptr, 0, Alloc), 0);
  EXPECT_EQ(ServiceUntilDone(), kErrBadBank);
  // The next load goes ahead.
  ASSERT_GT(SNDKRENT_asyncloadmodulebank("mod.abk", 64, nullptr, 0, nullptr, 0, Alloc), 0);
  EXPECT_EQ(ServiceUntilDone(), 1);
}

// The queued loader's background path: a bank that fails ends its record and
// the queue goes on to the next, which loads.
TEST_F(AsyncModuleBank, TheQueuedLoaderEndsAFailedBackgroundLoadAndGoesOn) {
  AuKrentQueueLoader& loader = AuKrentQueueLoader::Instance();
  ASSERT_TRUE(loader.Initialize());
  AuKrentModule junk, good;
  ASSERT_TRUE(loader.Queue("junk.abk", "junk.ast", &junk, true));
  ASSERT_TRUE(loader.Queue("mod.abk", "mod.ast", &good, true));
  ASSERT_TRUE(UpdateUntilDone(loader));
  EXPECT_EQ(junk.state, AuKrentFile::kLoaded);
  EXPECT_EQ(junk.handle, -1);
  EXPECT_EQ(good.state, AuKrentFile::kLoaded);
  ASSERT_GT(good.handle, 0);
  EXPECT_EQ(good.size, int(bank.size()));
  EXPECT_STREQ(SNDKRENTI_bankname(good.handle), "data/audio/Krent/mod.ast");
  const int handle = good.handle;
  good.Purge();
  junk.Purge();
  EXPECT_EQ(SNDKRENTI_bankname(handle), nullptr) << "purging removed the bank";
}

// More background reads than the asynchronous loader has records (8 here):
// each finished read gives its record back, so every file arrives whole.
TEST_F(AsyncModuleBank, BackgroundFileReadsGiveTheirRequestsBack) {
  AuKrentQueueLoader& loader = AuKrentQueueLoader::Instance();
  ASSERT_TRUE(loader.Initialize());
  WriteDisc("data/audio/Krent/plain.bin", filetest::Pattern(1000, 3));
  std::vector<AuKrentFile> files(12);
  for (AuKrentFile& f : files) ASSERT_TRUE(loader.Queue("plain.bin", nullptr, &f, true));
  ASSERT_TRUE(UpdateUntilDone(loader));
  const filetest::Bytes want = filetest::Pattern(1000, 3);
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_EQ(files[i].size, 1000) << i;
    ASSERT_NE(files[i].data, nullptr) << i;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), static_cast<const uint8_t*>(files[i].data))) << i;
    files[i].Purge();
  }
}

}  // namespace
