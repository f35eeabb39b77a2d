/*
 * Runs the DVD calls against a temporary folder that stands in for the disc, on a virtual clock.
 * The fixture builds the folder and starts the drive afresh for each test. A test then queues
 * reads, bends the drive's behaviour with scripted states, delays or injected errors, and lets
 * work go forward with syncs, clock advances or a thread yield. Record gathers completions in
 * gDone, and the tests hold these against the drive's status, the file's status and the bytes in
 * the buffer.
 */
#include "sdk/dvd/dvd.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/dvd/dvd_test_hooks.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

namespace fs = std::filesystem;

// What the completion callbacks saw, in order. Written on the drive's worker
// thread, read after DVDTestSync.
struct Done {
  int tag;
  int32_t result;
};
std::vector<Done> gDone;

// The tag comes back out of userData, where Open put it, so one callback can tell several files'
// reads apart.
void Record(int32_t result, DVDFileInfo* fi) {
  gDone.push_back({int(reinterpret_cast<intptr_t>(fi->cb.userData)), result});
}

// Byte i is (i * 7 + seed) mod 256, so seed 1 gives 1, 8, 15 and so on. As 7 is odd, no value
// repeats within 256 bytes, and data from a wrong offset or from a file with another seed shows up
// in a compare.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + seed) & 0xFF);
  return s;
}

// A small disc: files at several depths, names in mixed case, links in and out.
class DVDTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/brisko_dvd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    disc_ = root_ / "disc";
    Write("Data/Big.BIN", Pattern(100, 1));
    Write("a.bin", Pattern(64, 2));
    Write("sub/dir/file.txt", "hello");
    // This file really exists, beside the disc folder. A lookup that fails on it therefore shows
    // that the way out was refused, not that the target was missing.
    Write("outside.bin", Pattern(64, 3), root_);
    fs::create_symlink(root_ / "outside.bin", disc_ / "escape.bin");
    fs::create_directory_symlink(root_, disc_ / "escape_dir");
    // Relative link targets count from the link's own folder: this one is disc/a.bin, and the "."
    // below makes sub/loop the same folder as sub.
    fs::create_symlink("a.bin", disc_ / "inner.bin");
    fs::create_directory_symlink(".", disc_ / "sub" / "loop");

    // Set before OSInit, so that a lookup of the user's configuration lands in the temporary
    // folder and not in the settings of whoever runs the tests.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // Static storage keeps the argument pointers valid after SetUp returns.
    static char name[] = "brisko_sdk_dvd_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    HostOptions o = HostGetOptions();
    o.discDir = disc_.string();
    // The folder has to be in the options before DVDInit; a test that changes it later calls
    // DVDInit again.
    HostSetOptions(o);
    DVDInit();
    DVDTestReset();
    // Cleared last, so that only completions from the test's own body are counted.
    gDone.clear();
  }
  void TearDown() override {
    DVDTestReset();
    DVDTestSync();
    // remove_all deletes links without following them, so escape_dir, which points back at root_,
    // does not lead it round in circles.
    fs::remove_all(root_);
  }

  // An empty base stands for disc_, because a default argument cannot name a member. The temporary
  // stream closes at the end of its statement, so the data is in the file when Write returns.
  void Write(const std::string& name, const std::string& data, fs::path base = {}) {
    const fs::path p = (base.empty() ? disc_ : base) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
  }

  // The tag is set after DVDOpen, so nothing the open does to the block can wipe it. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  static void Open(const char* path, DVDFileInfo* fi, int tag) {
    ASSERT_TRUE(DVDOpen(path, fi)) << path;
    fi->cb.userData = reinterpret_cast<void*>(intptr_t(tag));
  }

  // With neither ticks nor polls to use up, the step has no end: the drive keeps this status until
  // another script replaces it.
  static void HoldDrive(int32_t status) {
    const DVDTestDriveStep hold = {status, 0, 0};
    DVDTestSetDriveScript(&hold, 1);
  }

  fs::path root_, disc_;
};

TEST_F(DVDTest, NamesAreFoundWithoutRegardToCaseAndNeverOutsideTheDisc) {
  const int32_t a = DVDConvertPathToEntrynum("a.bin");
  const int32_t big = DVDConvertPathToEntrynum("data/big.bin");
  const int32_t file = DVDConvertPathToEntrynum("sub/dir/file.txt");
  ASSERT_GE(a, 0);
  ASSERT_GE(big, 0);
  ASSERT_GE(file, 0);
  struct Case {
    std::string path;
    int32_t expected;
  };
  const std::string hostAbsolute = (disc_ / "a.bin").string();
  // Dots may move about inside the disc, but a path that climbs above the root fails even when it
  // comes back down, as "data/../../disc/a.bin" does. A file is no folder to step out of, so
  // "a.bin/.." fails too.
  const Case cases[] = {
      {"A.BIN", a},
      {"DATA/BIG.bin", big},
      {"/data/Big.Bin", big},  // a leading slash is the disc's root
      {"data//big.bin", big},
      {"./sub/DIR/./file.txt", file},
      {"sub/dir/../dir/file.txt", file},
      {"", 0},
      {"missing.bin", -1},
      {"data/missing.bin", -1},
      {"a.bin/x", -1},
      {"a.bin/..", -1},
      {"..", -1},
      {"../disc/a.bin", -1},
      {"data/../../disc/a.bin", -1},
      {"../outside.bin", -1},
      {hostAbsolute, -1},  // a host path is no disc path
      {"/etc/passwd", -1},
      {"escape.bin", -1},  // links out of the folder are left out
      {"escape_dir/outside.bin", -1},
      {"escape_dir", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DVDConvertPathToEntrynum(c.path.c_str()), c.expected);
  }
  DVDFileInfo fi;
  EXPECT_FALSE(DVDOpen("escape.bin", &fi));
  EXPECT_FALSE(DVDOpen("../outside.bin", &fi));
  EXPECT_FALSE(DVDOpen("data", &fi));  // a folder is no file
  EXPECT_FALSE(DVDFastOpen(-1, &fi));
  EXPECT_FALSE(DVDFastOpen(100000, &fi));
}

TEST_F(DVDTest, LinksInsideTheDiscAreFollowed) {
  DVDFileInfo fi;
  Open("INNER.bin", &fi, 0);
  // The length is that of the target, a.bin, and not of the link.
  EXPECT_EQ(fi.length, 64u);
  alignas(32) unsigned char buf[64];
  EXPECT_EQ(DVDReadPrio(&fi, buf, 64, 0, 2), 64);
  EXPECT_EQ(std::memcmp(buf, Pattern(64, 2).data(), 64), 0);
  DVDClose(&fi);
  // A link back to a folder already read is left out, so the folder is read once.
  EXPECT_EQ(DVDConvertPathToEntrynum("sub/loop"), -1);
  EXPECT_GE(DVDConvertPathToEntrynum("sub/dir/file.txt"), 0);
}

TEST_F(DVDTest, ReadsMoveWholeUnitsAndTheLastUnitEndsInZeros) {
  DVDFileInfo fi;
  Open("data/big.bin", &fi, 1);
  EXPECT_EQ(fi.length, 100u);
  EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_END);
  alignas(32) unsigned char buf[96];
  std::memset(buf, 0xEE, sizeof buf);
  // The file's 100 bytes round up to 128 in units of 32, so 96 bytes from offset 32 just fit. The
  // first 68 are data and the other 28 must be zeros written by the read, as the buffer held 0xEE
  // before.
  EXPECT_EQ(DVDReadPrio(&fi, buf, 96, 32, 2), 96);
  const std::string want = Pattern(100, 1);
  EXPECT_EQ(std::memcmp(buf, want.data() + 32, 68), 0);
  for (int i = 68; i < 96; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_TRUE(DVDClose(&fi));
  EXPECT_TRUE(DVDClose(&fi));  // a second close is harmless
}

TEST_F(DVDTest, MisalignedOrOversizedReadsAreRefused) {
  DVDFileInfo fi;
  Open("data/big.bin", &fi, 1);
  alignas(32) static unsigned char buf[256];
  struct Case {
    const char* why;
    void* addr;
    int32_t length, offset;
  };
  // Address, length and offset each go in steps of 32. The readable end is 128, the file's 100
  // bytes rounded up: 160 bytes from 0 run past it, and an offset of 128 has nothing left to read.
  const Case cases[] = {
      {"address", buf + 4, 32, 0},
      {"length", buf, 40, 0},
      {"offset", buf, 32, 8},
      {"no length", buf, 0, 0},
      {"negative offset", buf, 32, -32},
      {"null address", nullptr, 32, 0},
      {"past the last unit", buf, 160, 0},
      {"starts past the end", buf, 32, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, c.addr, c.length, c.offset, Record, 2));
  }
  // A refused read must not call back later either, so the drive gets its chance to do so before
  // the check.
  DVDTestSync();
  EXPECT_TRUE(gDone.empty());
  DVDClose(&fi);
  EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));  // closed
}

TEST_F(DVDTest, QueuedReadsCompleteInPriorityOrderFifoWithinAPriority) {
  // The drive is held first so that all five reads are waiting before one can start; otherwise the
  // first one queued could finish ahead of its turn.
  HoldDrive(DVD_STATE_BUSY);
  DVDFileInfo fi[5];
  alignas(32) static unsigned char buf[5][64];
  const int32_t prio[5] = {3, 1, 2, 1, 0};
  for (int i = 0; i < 5; ++i) {
    Open("a.bin", &fi[i], i);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi[i], buf[i], 64, 0, Record, prio[i]));
  }
  // One command per file at a time.
  EXPECT_FALSE(DVDReadAsyncPrio(&fi[0], buf[0], 32, 0, Record, 0));
  DVDTestSync();
  EXPECT_TRUE(gDone.empty());
  EXPECT_EQ(DVDGetFileInfoStatus(&fi[0]), DVD_STATE_BUSY);
  DVDTestSetDriveScript(nullptr, 0);
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 5u);
  // The lowest number goes first: file 4 has priority 0, files 1 and 3 share 1 and keep their
  // queue order, then come file 2 with 2 and file 0 with 3.
  const int order[5] = {4, 1, 3, 2, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gDone[i].tag, order[i]) << i;
    EXPECT_EQ(gDone[i].result, 64);
  }
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  for (DVDFileInfo& f : fi) DVDClose(&f);
}

TEST_F(DVDTest, ADriveErrorHoldsAReadUntilTheDriveRecovers) {
  const DVDTestDriveStep steps[] = {{DVD_STATE_RETRY, 3 * kOSHostRetraceTicks, 0},
                                    {DVD_STATE_WRONG_DISK, kOSHostRetraceTicks, 0}};
  DVDTestSetDriveScript(steps, 2);
  DVDFileInfo fi;
  Open("a.bin", &fi, 7);
  alignas(32) static unsigned char buf[64];
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, Record, 2));
  // One entry for each retrace. The retry step lasts three, so it is seen after 0, 1 and 2
  // advances; the wrong disc is seen after 3, and the fourth advance ends the script.
  const int32_t expected[] = {DVD_STATE_RETRY, DVD_STATE_RETRY, DVD_STATE_RETRY,
                              DVD_STATE_WRONG_DISK};
  for (int32_t status : expected) {
    DVDTestSync();
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(DVDGetDriveStatus(), status);
    // The fault shows in the drive's status only; the file itself just stays busy while its read
    // is held.
    EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_BUSY);
    OSHostAdvanceRetrace();
  }
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].result, 64);
  EXPECT_EQ(std::memcmp(buf, Pattern(64, 2).data(), 64), 0);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDClose(&fi);
}

TEST_F(DVDTest, ScriptStepsCanLastANumberOfPolls) {
  const DVDTestDriveStep steps[] = {{DVD_STATE_NO_DISK, 0, 2}, {DVD_STATE_FATAL_ERROR, 0, 1}};
  DVDTestSetDriveScript(steps, 2);
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));
  // Each status call uses up one poll: two for the missing disc and one for the fatal error. After
  // the third the script is spent and the read can go through.
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDClose(&fi);
}

TEST_F(DVDTest, ADelayedReadFinishesOnlyOnceItsTimeHasPassed) {
  DVDTestSetReadDelay(100);
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));
  // Lets the drive take up the read while the clock still stands at its start, so that the 99 and
  // 1 ticks below add up to exactly the delay of 100.
  DVDTestSync();
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
  OSHostAdvanceTicks(99);
  EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_BUSY);  // a poll does not move time
  DVDTestSync();
  EXPECT_TRUE(gDone.empty());
  OSHostAdvanceTicks(1);
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].result, 32);
  DVDClose(&fi);
}

// A finished read stays busy, its callback waiting, until the game's side is
// idle: another thread sees it busy however fast the host read the file, and a
// main thread that polls it lets it finish at its first poll.
TEST_F(DVDTest, AFinishedReadIsSeenToFinishOnlyWhenTheGameIsIdle) {
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[64];
  std::memset(buf, 0xEE, sizeof buf);
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, Record, 2));
  OSHostWaitIdle();  // the worker has moved the data and waits with the completion
  EXPECT_EQ(std::memcmp(buf, Pattern(64, 2).data(), 64), 0);
  EXPECT_TRUE(gDone.empty());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);

  // A lambda without captures is what converts to a plain function pointer, so it reaches these
  // two through static storage.
  static DVDFileInfo* polled;
  static int32_t seen;
  polled = &fi;
  seen = -100;
  OSThread poller;
  ASSERT_TRUE(OSCreateThread(
      &poller, [](void*) -> void* {
        seen = DVDGetFileInfoStatus(polled);
        return nullptr;
      },
      nullptr, nullptr, 0, 16, 0));
  OSResumeThread(&poller);
  // The join gives the poller its turn. The game's side is not idle while that thread runs, so its
  // poll must still find the read busy.
  OSJoinThread(&poller, nullptr);
  EXPECT_EQ(seen, DVD_STATE_BUSY);
  // With the poller gone nothing else is ready to run, so this yield leaves the game idle and the
  // waiting callback runs.
  OSYieldThread();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].result, 64);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);

  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 32, Record, 2));
  // The bound of 1000 turns a read that never finishes into a failed check instead of a hang. The
  // count stays 0 because the main thread's first poll already completes the read.
  int busyPolls = 0;
  while (busyPolls < 1000 && DVDGetFileInfoStatus(&fi) == DVD_STATE_BUSY) ++busyPolls;
  EXPECT_EQ(busyPolls, 0);
  ASSERT_EQ(gDone.size(), 2u);
  EXPECT_EQ(gDone[1].result, 32);
  DVDClose(&fi);
}

// Cancelled after the drive moved the data but before the game saw it finish.
TEST_F(DVDTest, AReadCancelledWhileItsCompletionWaitsReportsCancelled) {
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));
  OSHostWaitIdle();
  // The cancel is accepted but its callback does not run here: the completion was already waiting,
  // and it is delivered at the yield below with the cancelled result. Until then the block cannot
  // be opened again.
  EXPECT_EQ(DVDCancel(&fi.cb), 0);
  EXPECT_TRUE(gDone.empty());
  EXPECT_FALSE(DVDOpen("a.bin", &fi));  // still the drive's
  OSYieldThread();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].result, DVD_RESULT_CANCELED);
  EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_CANCELED);
  DVDClose(&fi);
}

TEST_F(DVDTest, AnInjectedReadErrorIsReportedOnce) {
  DVDTestFailReads(1, DVD_RESULT_FATAL_ERROR);
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(DVDReadPrio(&fi, buf, 32, 0, 2), DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_FATAL_ERROR);
  // The failed read left the buffer as it was. The error was for one read only, so the same call
  // then succeeds and sets the file's status back to its finished state.
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(DVDReadPrio(&fi, buf, 32, 0, 2), 32);
  EXPECT_EQ(DVDGetFileInfoStatus(&fi), DVD_STATE_END);
  DVDClose(&fi);
}

TEST_F(DVDTest, AFailedReadFinishesInAFaultAndTheNextWaitsItOut) {
  // What a reader that polls the drive after each read has to wait out.
  const DVDTestDriveStep retry = {DVD_STATE_RETRY, 2 * kOSHostRetraceTicks, 0};
  DVDTestSetDriveScript(&retry, 1);
  DVDTestFailReads(1, DVD_RESULT_FATAL_ERROR);
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  // This read takes the injected error and completes even though the drive is in its retry state.
  // The next read has no error to take, so it is held for the script's two retraces: still waiting
  // after the first, done after the second.
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].result, DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);

  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 2));
  OSHostAdvanceRetrace();
  DVDTestSync();
  EXPECT_EQ(gDone.size(), 1u);
  OSHostAdvanceRetrace();
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 2u);
  EXPECT_EQ(gDone[1].result, 32);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDClose(&fi);
}

TEST_F(DVDTest, CancelledReadsReportCancelledAndLeaveTheirMemoryAlone) {
  DVDTestSetReadDelay(50);  // holds the first read in progress
  DVDFileInfo active, queued;
  Open("a.bin", &active, 1);
  Open("a.bin", &queued, 2);
  alignas(32) static unsigned char buf[2][32];
  std::memset(buf, 0xEE, sizeof buf);
  ASSERT_TRUE(DVDReadAsyncPrio(&active, buf[0], 32, 0, Record, 2));
  // Makes sure the first read is in progress before the second is queued, as the two are cancelled
  // in different ways.
  DVDTestSync();
  ASSERT_TRUE(DVDReadAsyncPrio(&queued, buf[1], 32, 0, Record, 2));

  EXPECT_EQ(DVDCancel(&queued.cb), 0);  // its callback runs at once
  ASSERT_EQ(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].tag, 2);
  EXPECT_EQ(gDone[0].result, DVD_RESULT_CANCELED);
  EXPECT_EQ(DVDGetFileInfoStatus(&queued), DVD_STATE_CANCELED);

  // A read in progress reports its cancellation only after a sync, unlike the queued one above.
  // The clock never moves in this test, so the delay of 50 never runs out and no data reaches the
  // buffer.
  EXPECT_EQ(DVDCancel(&active.cb), 0);
  DVDTestSync();
  ASSERT_EQ(gDone.size(), 2u);
  EXPECT_EQ(gDone[1].tag, 1);
  EXPECT_EQ(gDone[1].result, DVD_RESULT_CANCELED);
  EXPECT_EQ(buf[0][0], 0xEE);
  EXPECT_EQ(buf[1][0], 0xEE);
  EXPECT_EQ(DVDCancel(&active.cb), 0);  // nothing left to cancel
  EXPECT_EQ(DVDCancel(nullptr), -1);
  DVDClose(&active);
  DVDClose(&queued);
}

TEST_F(DVDTest, TheDiscCheckAnswersAheadOfHeldReads) {
  struct Check {
    int32_t status;
    int32_t expected;
  };
  static int32_t answer;
  // Idle comes last: it lets the held read go.
  const Check cases[] = {{DVD_STATE_BUSY, 1},       {DVD_STATE_RETRY, 1},
                         {DVD_STATE_WRONG_DISK, 0}, {DVD_STATE_NO_DISK, 0},
                         {DVD_STATE_FATAL_ERROR, 0}, {DVD_STATE_END, 1}};
  HoldDrive(DVD_STATE_BUSY);
  DVDFileInfo fi;
  Open("a.bin", &fi, 1);
  alignas(32) static unsigned char buf[32];
  // Priority 0 goes ahead of the other priorities these tests use, and the disc check must still
  // be answered before it.
  ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, Record, 0));
  for (const Check& c : cases) {
    SCOPED_TRACE(c.status);
    HoldDrive(c.status);
    DVDCommandBlock block;
    // Reset for each case, so that an answer left from the case before cannot pass for this one.
    answer = -1;
    ASSERT_TRUE(DVDCheckDiskAsync(&block, [](int32_t result, DVDCommandBlock*) { answer = result; }));
    DVDTestSync();
    EXPECT_EQ(answer, c.expected);
    // The held read stays unfinished through all the faults, and completes only when the drive is
    // set to idle in the last case.
    EXPECT_EQ(gDone.size(), c.status == DVD_STATE_END ? 1u : 0u);
  }
  DVDClose(&fi);
}

TEST_F(DVDTest, WithoutADiscFolderTheDriveHasNoDisc) {
  HostOptions o = HostGetOptions();
  o.discDir = (root_ / "nothing-here").string();
  HostSetOptions(o);
  // Starting the drive again makes it take up the new folder, which does not exist.
  DVDInit();
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_EQ(DVDConvertPathToEntrynum("a.bin"), -1);
  static int32_t answer = -1;
  DVDCommandBlock block;
  ASSERT_TRUE(DVDCheckDiskAsync(&block, [](int32_t result, DVDCommandBlock*) { answer = result; }));
  DVDTestSync();
  EXPECT_EQ(answer, 0);
}

TEST_F(DVDTest, TheReadObserverSeesEveryAcceptedRead) {
  static std::vector<uint32_t> seen;
  seen.clear();
  DVDTestSetReadObserver([](int32_t, uint32_t offset, uint32_t length, const void*) {
    seen.push_back(offset);
    seen.push_back(length);
  });
  DVDFileInfo fi;
  Open("data/big.bin", &fi, 1);
  alignas(32) static unsigned char buf[64];
  EXPECT_EQ(DVDReadPrio(&fi, buf, 32, 64, 2), 32);
  EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf + 1, 32, 0, Record, 2));
  // The observer gets the offset before the length, the reverse of DVDReadPrio, so a read of 32
  // bytes at 64 is noted as {64, 32}. The read with the misaligned address was refused and adds
  // nothing.
  EXPECT_EQ(seen, (std::vector<uint32_t>{64, 32}));
  DVDClose(&fi);
}

TEST_F(DVDTest, AutomaticFatalMessagingStopsTheProgram) {
  // In this style the child starts the test program anew and runs the test from its beginning,
  // because a plain fork would carry over only the calling thread and not the drive's worker.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The setter returns the setting it replaces: first the 0 it started with, then the 1 just set.
  EXPECT_EQ(DVDSetAutoFatalMessaging(1), 0);
  EXPECT_EQ(DVDSetAutoFatalMessaging(0), 1);
  HoldDrive(DVD_STATE_FATAL_ERROR);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);  // off: just reported
  EXPECT_EXIT(
      {
        fs::remove_all(root_);  // the exiting child never reaches TearDown
        DVDSetAutoFatalMessaging(1);
        DVDGetDriveStatus();
      },
      testing::ExitedWithCode(OS_EXIT_FATAL), "disc could not be read");
}

}  // namespace
