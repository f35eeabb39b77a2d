/*
 * Runs the NAND calls against a scratch folder on the host and checks both the result codes and
 * the files left on disk. The fixture builds a new root for a test, with a disc folder whose
 * disc.ini supplies the product code and a nand folder that holds the flash contents, then starts
 * the library on the virtual clock. Asynchronous results arrive through Store in two globals once
 * a test advances a retrace. Quotas and faults come from the test hooks or the host options, which
 * outlive a test and so are put back between tests.
 */
#include "sdk/nand/nand.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/nand/nand_test_hooks.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

namespace fs = std::filesystem;

int32_t gResult = 1;
int gCalls = 0;
void Store(int32_t result, NANDCommandBlock*) {
  gResult = result;
  ++gCalls;
}

class NANDTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brisko_nand_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "disc");
    std::ofstream(root_ / "disc" / "disc.ini") << "region=us\nproductcode = RSKE00\n";
    // Points the configuration folder into the scratch root, so the settings of whoever runs the
    // tests stay out of them.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    static char name[] = "brisko_sdk_nand_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    // OSInit picks a clock the first time it runs and leaves it alone after that, so the virtual
    // clock is chosen explicitly here.
    OSHostSetClock(OSHostClock::Virtual);
    HostOptions o = HostGetOptions();
    o.discDir = (root_ / "disc").string();
    o.nandDir = (root_ / "nand").string();
    HostSetOptions(o);
    NANDTestReset();
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
    gResult = 1;
    gCalls = 0;
  }
  void TearDown() override {
    NANDTestReset();
    HostOptions o = HostGetOptions();
    // Zero means that no quota was set. Without this, the quotas read by the settings file test
    // would still hold in the tests after it.
    o.nandHomeBlocks = o.nandHomeEntries = o.nandBlocks = o.nandEntries = 0;
    HostSetOptions(o);
    fs::remove_all(root_);
  }
  fs::path Home() const { return root_ / "nand/title/RSKE00/data"; }
  // A file of n bytes made through the calls.
  int32_t Make(const char* path, uint32_t n) {
    if (int32_t r = NANDCreate(path, 0x34, 0); r != NAND_RESULT_OK) return r;
    NANDFileInfo f;
    if (int32_t r = NANDOpen(path, &f, NAND_ACCESS_WRITE); r != NAND_RESULT_OK) return r;
    std::vector<uint8_t> data(n, 0x5A);
    const int32_t w = NANDWrite(&f, data.data(), n);
    NANDClose(&f);
    return w == int32_t(n) ? NAND_RESULT_OK : w;
  }
  fs::path root_;
};

TEST_F(NANDTest, StartsInTheHomeFolderNamedByTheProductCodeWithAnEmptyTemporaryFolder) {
  char path[NAND_MAX_PATH];
  ASSERT_EQ(NANDGetHomeDir(path), NAND_RESULT_OK);
  EXPECT_STREQ(path, "/title/RSKE00/data");
  ASSERT_EQ(NANDGetCurrentDir(path), NAND_RESULT_OK);
  EXPECT_STREQ(path, "/title/RSKE00/data");
  EXPECT_TRUE(fs::is_directory(Home()));
  ASSERT_EQ(Make("/tmp/left", 10), NAND_RESULT_OK);
  ASSERT_EQ(Make("kept", 10), NAND_RESULT_OK);
  // Starting again empties the temporary folder but keeps the home folder, which is where the
  // relative name "kept" landed.
  ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  EXPECT_FALSE(fs::exists(root_ / "nand/tmp/left"));
  EXPECT_TRUE(fs::exists(Home() / "kept"));
}

TEST_F(NANDTest, FilesAreCreatedWrittenReadAndDeleted) {
  ASSERT_EQ(NANDCreate("000", 0x34, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("000", 0x34, 0), NAND_RESULT_EXISTS);
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("000", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  EXPECT_EQ(NANDWrite(&f, "abcdef", 6), 6);
  // Even a read of zero bytes is refused on a handle opened for writing, so access is checked
  // before the length.
  EXPECT_EQ(NANDRead(&f, nullptr, 0), NAND_RESULT_ACCESS);
  ASSERT_EQ(NANDClose(&f), NAND_RESULT_OK);
  EXPECT_EQ(NANDClose(&f), NAND_RESULT_INVALID);
  ASSERT_EQ(NANDOpen("/title/RSKE00/data/000", &f, NAND_ACCESS_READ), NAND_RESULT_OK);
  char buf[8] = {};
  EXPECT_EQ(NANDRead(&f, buf, 4), 4);
  EXPECT_EQ(NANDRead(&f, buf + 4, 4), 2);  // the rest, from where the first read ended
  EXPECT_STREQ(buf, "abcdef");
  uint32_t length = 0;
  EXPECT_EQ(NANDGetLength(&f, &length), NAND_RESULT_OK);
  EXPECT_EQ(length, 6u);
  NANDClose(&f);
  NANDStatus st;
  EXPECT_EQ(NANDGetStatus("000", &st), NAND_RESULT_OK);
  EXPECT_EQ(NANDDelete("000"), NAND_RESULT_OK);
  EXPECT_EQ(NANDDelete("000"), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDGetStatus("000", &st), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDOpen("000", &f, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, NoPathLeavesTheFlashFolder) {
  // This file sits beside the nand folder. Four steps up from the home folder, out of data,
  // RSKE00, title and nand, lead to root_, so the first refused path would reach it if it were
  // simply joined on.
  std::ofstream(root_ / "outside") << "x";
  const char* refused[] = {"../../../../outside", "/../outside", "/title/./x", "a//b", "", "a\\b", "x/..",
                           "0123456789012345678901234567890123456789012345678901234567890123456789"};
  for (const char* p : refused) {
    NANDFileInfo f;
    NANDStatus st;
    EXPECT_EQ(NANDCreate(p, 0x34, 0), NAND_RESULT_INVALID) << p;
    EXPECT_EQ(NANDOpen(p, &f, NAND_ACCESS_READ), NAND_RESULT_INVALID) << p;
    EXPECT_EQ(NANDGetStatus(p, &st), NAND_RESULT_INVALID) << p;
    EXPECT_EQ(NANDDelete(p), NAND_RESULT_INVALID) << p;
  }
  EXPECT_EQ(NANDDelete("/"), NAND_RESULT_INVALID);
  EXPECT_TRUE(fs::exists(root_ / "outside"));
}

// The call itself reports just that the request was taken; the outcome goes to the callback at the
// retrace. Until then the block belongs to that request, and afterwards it can be used again.
TEST_F(NANDTest, AsynchronousCallsReportOnTheNextRetraceAndOneAtATimePerBlock) {
  ASSERT_EQ(Make("000", 100), NAND_RESULT_OK);
  NANDCommandBlock block{};
  ASSERT_EQ(NANDDeleteAsync("000", Store, &block), NAND_RESULT_OK);
  EXPECT_EQ(gCalls, 0);
  EXPECT_EQ(NANDDeleteAsync("000", Store, &block), NAND_RESULT_BUSY);
  OSHostAdvanceRetrace();
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gResult, NAND_RESULT_OK);
  ASSERT_EQ(NANDDeleteAsync("000", Store, &block), NAND_RESULT_OK);
  OSHostAdvanceRetrace();
  EXPECT_EQ(gResult, NAND_RESULT_NOEXISTS);

  ASSERT_EQ(NANDCreate("001", 0x34, 0), NAND_RESULT_OK);
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("001", &f, NAND_ACCESS_RW), NAND_RESULT_OK);
  std::vector<uint8_t> data(20000, 7);
  ASSERT_EQ(NANDWriteAsync(&f, data.data(), 20000, Store, &block), NAND_RESULT_OK);
  OSHostAdvanceRetrace();
  EXPECT_EQ(gResult, 20000);
  NANDClose(&f);
}

TEST_F(NANDTest, CheckAnswersEachQuotaItWouldPass) {
  // The arguments are home blocks, home entries, memory blocks and memory entries, in that order.
  NANDTestSetQuotas(4, 3, 10, 8);
  // Used so far: the folders title, RSKE00, data and tmp (4 entries), and one
  // file of two blocks in the home folder.
  ASSERT_EQ(Make("a", NAND_BLOCK_SIZE + 1), NAND_RESULT_OK);
  // The home folder holds 2 of 4 blocks and 1 of 3 entries, the memory 2 of 10 and 5 of 8. Asking
  // for 2 and 2 just fits. Asking for 9 and 4 makes 11 blocks and 9 entries in the memory, past
  // all four quotas. Asking for 8 and 3 brings the memory to exactly 10 and 8, which is still
  // allowed, so the home flags alone are set.
  struct Case {
    uint32_t blocks, entries, answer;
  } cases[] = {
      {0, 0, 0},
      {2, 2, 0},
      {3, 2, NAND_CHECK_HOME_NOBLOCKS},
      {2, 3, NAND_CHECK_HOME_NOENTRIES},
      {9, 4, NAND_CHECK_HOME_NOBLOCKS | NAND_CHECK_HOME_NOENTRIES | NAND_CHECK_SYSTEM_NOBLOCKS |
                 NAND_CHECK_SYSTEM_NOENTRIES},
      {8, 3, NAND_CHECK_HOME_NOBLOCKS | NAND_CHECK_HOME_NOENTRIES},
  };
  for (const Case& c : cases) {
    uint32_t answer = 99;
    ASSERT_EQ(NANDCheck(c.blocks, c.entries, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, c.answer) << c.blocks << " " << c.entries;
  }
}

TEST_F(NANDTest, QuotasRefuseNewEntriesAndBlocks) {
  NANDTestSetQuotas(2, 2, 100, 100);
  ASSERT_EQ(Make("a", 10), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("c", 0x34, 0), NAND_RESULT_MAXFILES);
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("b", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  std::vector<uint8_t> data(NAND_BLOCK_SIZE + 1, 1);
  EXPECT_EQ(NANDWrite(&f, data.data(), NAND_BLOCK_SIZE), int32_t(NAND_BLOCK_SIZE));
  // The 10 bytes of "a" take a whole block and "b" has filled the second, so one more byte would
  // need a third.
  EXPECT_EQ(NANDWrite(&f, data.data(), 1), NAND_RESULT_MAXBLOCKS);
  NANDClose(&f);
  // The temporary folder lies outside the home folder's quota, not the memory's.
  EXPECT_EQ(Make("/tmp/big", 3 * NAND_BLOCK_SIZE), NAND_RESULT_OK);
  // The move would pass both home quotas, with 3 entries against 2 and 5 blocks against 2; the
  // entries decide the result.
  EXPECT_EQ(NANDMove("/tmp/big", "/title/RSKE00/data"), NAND_RESULT_MAXFILES);
  EXPECT_TRUE(fs::exists(root_ / "nand/tmp/big"));
}

// The quotas a person sets in the settings file's [nand] section; a key it
// leaves out keeps the console's quota.
TEST_F(NANDTest, TheSettingsFileSetsTheQuotas) {
  const fs::path ini = root_ / "settings.ini";
  std::ofstream(ini) << "[nand]\nhome_blocks = 1\nhome_entries = 2\n";
  const std::string settings = ini.string();
  char name[] = "brisko", flag[] = "--settings";
  char* argv[] = {name, flag, const_cast<char*>(settings.c_str()), nullptr};
  HostOptionsParse(3, argv);
  HostOptions o = HostGetOptions();
  EXPECT_EQ(o.nandBlocks, 0u);
  o.discDir = (root_ / "disc").string();
  o.nandDir = (root_ / "nand").string();
  HostSetOptions(o);
  ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  ASSERT_EQ(Make("a", NAND_BLOCK_SIZE), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("c", 0x34, 0), NAND_RESULT_MAXFILES);
  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("b", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  const uint8_t byte = 1;
  // "a" fills the single home block exactly, so the first byte in "b" is already too much.
  EXPECT_EQ(NANDWrite(&f, &byte, 1), NAND_RESULT_MAXBLOCKS);
  NANDClose(&f);
  // The whole memory keeps its own: a big file fits in the temporary folder.
  EXPECT_EQ(Make("/tmp/big", 3 * NAND_BLOCK_SIZE), NAND_RESULT_OK);
}

// The second argument of NANDMove is the folder to move into; the file keeps its name. The sizes 5
// and 9 tell the old file from the new one.
TEST_F(NANDTest, MoveReplacesTheFileOfTheSameNameWhole) {
  ASSERT_EQ(Make("000", 5), NAND_RESULT_OK);
  ASSERT_EQ(Make("/tmp/000", 9), NAND_RESULT_OK);
  char home[NAND_MAX_PATH];
  NANDGetHomeDir(home);
  ASSERT_EQ(NANDMove("/tmp/000", home), NAND_RESULT_OK);
  EXPECT_EQ(fs::file_size(Home() / "000"), 9u);
  EXPECT_FALSE(fs::exists(root_ / "nand/tmp/000"));
  EXPECT_EQ(NANDMove("/tmp/000", home), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDMove("000", "/nowhere"), NAND_RESULT_NOEXISTS);
}

// Without a list, n receives the number of entries. With one, n goes in as the room, counted in
// names, and comes out as the number written.
TEST_F(NANDTest, ReadDirCountsAndListsWithinTheRoomGiven) {
  uint32_t n = 99;
  ASSERT_EQ(NANDReadDir(".", nullptr, &n), NAND_RESULT_INVALID);  // "." is never a name
  ASSERT_EQ(NANDReadDir("/title/RSKE00/data", nullptr, &n), NAND_RESULT_OK);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(Make("banner.bin", 1), NAND_RESULT_OK);
  ASSERT_EQ(Make("000", 1), NAND_RESULT_OK);
  ASSERT_EQ(Make("001", 1), NAND_RESULT_OK);
  ASSERT_EQ(NANDReadDir("/title/RSKE00/data", nullptr, &n), NAND_RESULT_OK);
  EXPECT_EQ(n, 3u);
  char list[2 * 13];
  std::memset(list, '#', sizeof list);
  n = 2;
  ASSERT_EQ(NANDReadDir("/title/RSKE00/data", list, &n), NAND_RESULT_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_STREQ(list, "000");
  // Names are packed in sorted order, not in fixed slots of 13: "000" and its terminator take 4
  // bytes, so "001" starts at 4 and "banner.bin" at 8, though it was made first.
  EXPECT_STREQ(list + 4, "001");
  NANDCommandBlock block{};
  n = 3;
  char all[3 * 13];
  ASSERT_EQ(NANDReadDirAsync("/title/RSKE00/data", all, &n, Store, &block), NAND_RESULT_OK);
  OSHostAdvanceRetrace();
  EXPECT_EQ(gResult, NAND_RESULT_OK);
  EXPECT_STREQ(all + 8, "banner.bin");
  EXPECT_EQ(NANDReadDir("/title/none", nullptr, &n), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, FaultsFailTheChosenCallShortenAWriteAndCountCalls) {
  // The number says how many matching calls pass before the fault: 1 lets "a" through and fails
  // the first try at "b". That uses the fault up, so the retry works.
  NANDTestFailCall(NANDTestCall::Create, 1, NAND_RESULT_CORRUPT);
  EXPECT_EQ(NANDCreate("a", 0x34, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_CORRUPT);
  EXPECT_FALSE(fs::exists(Home() / "b"));
  EXPECT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_OK);

  NANDTestFailCall(NANDTestCall::Any, 0, NAND_RESULT_ECC_CRIT);
  NANDCommandBlock block{};
  ASSERT_EQ(NANDDeleteAsync("a", Store, &block), NAND_RESULT_OK);
  OSHostAdvanceRetrace();
  EXPECT_EQ(gResult, NAND_RESULT_ECC_CRIT);
  EXPECT_TRUE(fs::exists(Home() / "a"));

  NANDFileInfo f;
  ASSERT_EQ(NANDOpen("a", &f, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  NANDTestShortWrite(0, 3);
  EXPECT_EQ(NANDWrite(&f, "abcdef", 6), 3);
  NANDClose(&f);
  EXPECT_EQ(fs::file_size(Home() / "a"), 3u);
  EXPECT_EQ(NANDTestCallCount(NANDTestCall::Create), 3u);
  // The create that was made to fail is counted too. NANDInit isn't, though SetUp runs it after
  // the reset.
  EXPECT_EQ(NANDTestCallCount(NANDTestCall::Any), 7u);  // three creates, delete, open, write, close
}

// The hook kills the whole process, so the write runs in a forked child and the parent looks at
// the file afterwards.
TEST_F(NANDTest, APowerCutInsideAWriteLeavesWhatReachedTheFile) {
  ASSERT_EQ(NANDCreate("a", 0x34, 0), NAND_RESULT_OK);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NANDFileInfo f;
    NANDOpen("a", &f, NAND_ACCESS_WRITE);
    NANDTestKillInWrite(0, 4);
    NANDWrite(&f, "abcdefgh", 8);
    // Reached if the kill didn't happen, in which case the parent finds WIFSIGNALED false. Leaving
    // here also keeps the child from running on into the remaining tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(fs::file_size(Home() / "a"), 4u);
}

}  // namespace
