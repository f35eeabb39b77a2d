/*
 * Drives asynchronous loads against a simulated disc, followed by the blocking file helpers. A
 * load returns an id, its status can be polled, and release hands over the result while cancel
 * discards it. The tests check the read sizes as well as the data, and count blocks and file
 * handles afterwards to catch leaks. Held reads keep loads pending where a test needs to act
 * before they finish.
 */
#include "foundation/system/asyncfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filesys_fixture.h"

namespace {

using filetest::Bytes;
using filetest::Pattern;

// Sets up 32 request slots for each test and shuts the loader down before the file system beneath
// it.
class AsyncFile : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    FileSysTest::SetUp();
    ASSERT_EQ(ASYNCFILE_init(32, 0), 1);
  }
  void TearDown() override {
    ASYNCFILE_restore();
    FileSysTest::TearDown();
  }
  std::vector<uint32_t> ReadLengths() {
    std::vector<uint32_t> v;
    for (auto& r : filetest::Reads()) v.push_back(r.length);
    return v;
  }
};

TEST_F(AsyncFile, LoadsInThirtyTwoKilobyteReads) {
  struct Case {
    size_t size;
    std::vector<uint32_t> discReads;  // into an aligned buffer: each piece goes straight in
  } cases[] = {
      {70000, {32768, 32768, 4448, 32}},  // 32768, 32768, 4464; the last one's tail bounces
      {65536, {32768, 32768}},            // and a third read of 0 bytes, which needs no disc
      {100, {96, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteDisc("file.bin", Pattern(c.size, 3));
    // Clears the log so that only this load's reads are compared. For 70000 bytes the last piece
    // is 4464 = 139 * 32 + 16: 4448 bytes go straight in and the other 16 need one more 32-byte
    // read.
    filetest::ClearReads();
    const int id = ASYNCFILE_load("file.bin", 0);
    ASSERT_NE(id, 0);
    void* buffer = nullptr;
    int size = 0;
    // Release is called without polling first, so it has to wait for the load to end.
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    ASSERT_EQ(size, int(c.size));
    EXPECT_EQ(std::memcmp(buffer, Pattern(c.size, 3).data(), c.size), 0);
    EXPECT_EQ(filetest::gBlocks.SizeOf("ASYNCFILEBUF"), int(c.size));
    EXPECT_EQ(ReadLengths(), c.discReads);
    // After release the buffer belongs to the caller.
    gFileSysOpts.free(buffer);
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), -1);  // released already
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_EQ(HandlesInUse(), 0);
}

TEST_F(AsyncFile, LoadAtReadsAtMostTheBuffer) {
  WriteDisc("file.bin", Pattern(5000, 1));
  std::vector<uint8_t> buf(1000, 0xEE);
  // One guard byte past the 1000 on offer shows whether the load writes too far.
  buf.resize(1001, 0xEE);
  const int id = ASYNCFILE_loadat("file.bin", buf.data(), 1000);
  void* start = nullptr;
  int size = 0;
  EXPECT_EQ(ASYNCFILE_release(id, &start, &size), 1);
  EXPECT_EQ(start, buf.data());
  EXPECT_EQ(size, 1000);
  EXPECT_EQ(std::memcmp(buf.data(), Pattern(5000, 1).data(), 1000), 0);
  EXPECT_EQ(buf[1000], 0xEE);
}

TEST_F(AsyncFile, MissingFilesAndFailedReadsGiveNothing) {
  const int missing = ASYNCFILE_load("missing.bin", 0);
  // A missing file still gets an id; the failure appears only at release, as a null buffer and
  // size 0.
  ASSERT_NE(missing, 0);
  // Starting from non-null and -1 proves that release writes both outputs.
  void* buffer = reinterpret_cast<void*>(1);
  int size = -1;
  EXPECT_EQ(ASYNCFILE_release(missing, &buffer, &size), 1);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0);

  WriteDisc("file.bin", Pattern(70000, 1));
  DVDTestFailReads(1000, DVD_RESULT_FATAL_ERROR);
  const int failing = ASYNCFILE_load("file.bin", 0);
  EXPECT_EQ(ASYNCFILE_release(failing, &buffer, &size), 1);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0);
  // A failed load must free the buffer it had allocated.
  EXPECT_EQ(filetest::gBlocks.Count("ASYNCFILEBUF"), 0);
  DVDTestFailReads(0, 0);
  EXPECT_EQ(ASYNCFILE_getstatus(failing), -1);
}

TEST_F(AsyncFile, CancellingAFinishedLoadFreesItsBuffer) {
  WriteDisc("file.bin", Pattern(3000, 1));
  const int id = ASYNCFILE_load("file.bin", 0);
  while (ASYNCFILE_getstatus(id) == 0) OSYieldThread();
  // Status is 0 while running, 1 when finished and -1 for an id no longer in use.
  EXPECT_EQ(ASYNCFILE_getstatus(id), 1);
  EXPECT_EQ(filetest::gBlocks.Count("ASYNCFILEBUF"), 1);
  // Nobody has taken the buffer yet, so cancel has to free it.
  EXPECT_EQ(ASYNCFILE_cancel(id), 1);
  EXPECT_EQ(filetest::gBlocks.Count("ASYNCFILEBUF"), 0);
  void* buffer = nullptr;
  int size = 0;
  EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), -1);
  EXPECT_EQ(ASYNCFILE_cancel(id), -1);
}

TEST_F(AsyncFile, CancellingARunningLoadEndsIt) {
  WriteDisc("file.bin", Pattern(70000, 1));
  // Holding the disc keeps the load unfinished until cancel is called.
  const int hold = Hold();
  const int id = ASYNCFILE_load("file.bin", 0);  // its read queues behind the held one
  EXPECT_EQ(ASYNCFILE_getstatus(id), 0);
  EXPECT_EQ(ASYNCFILE_cancel(id), 1);
  EXPECT_EQ(ASYNCFILE_cancel(id), -1);
  // The cancelled load can wind down only once the held read is let go, so the wait below must
  // come after this.
  Release();
  DropHold(hold);
  while (ASYNCFILE_getstatus(id) == 0) OSYieldThread();
  EXPECT_EQ(ASYNCFILE_getstatus(id), -1);  // freed when its close finished
  EXPECT_EQ(filetest::gBlocks.Count("ASYNCFILEBUF"), 0);
  EXPECT_EQ(HandlesInUse(), 0);
}

TEST_F(AsyncFile, TheThirtyThirdRequestIsRefused) {
  WriteDisc("file.bin", Pattern(100, 1));
  const int hold = Hold();
  std::vector<int> ids;
  for (int i = 0; i < 32; ++i) ids.push_back(ASYNCFILE_load("file.bin", 0));
  for (int id : ids) EXPECT_NE(id, 0);
  // 0 is never a valid id here; it reports that the 32 slots are taken.
  EXPECT_EQ(ASYNCFILE_load("file.bin", 0), 0);
  Release();
  for (int id : ids) {
    void* buffer = nullptr;
    int size = 0;
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    EXPECT_EQ(size, 100);
    gFileSysOpts.free(buffer);
  }
  DropHold(hold);
}

TEST_F(AsyncFile, BlockingHelpers) {
  WriteDisc("file.bin", Pattern(3000, 2));
  EXPECT_TRUE(FILE_exists("file.bin"));
  EXPECT_FALSE(FILE_exists("nope.bin"));
  EXPECT_EQ(FILE_size("file.bin"), 3000);
  EXPECT_EQ(FILE_sizez("nope.bin"), 0);

  int size = 0;
  void* block = FILE_loadsize("file.bin", &size, 0x40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 3000);
  // The block is rounded up to 4096 bytes while size reports the true 3000, so the two must not be
  // confused.
  EXPECT_EQ(filetest::gBlocks.SizeOf("file.bin"), 4096);
  EXPECT_EQ(std::memcmp(block, Pattern(3000, 2).data(), 3000), 0);
  gFileSysOpts.free(block);
  EXPECT_EQ(FILE_loadsize("nope.bin", &size, 0), nullptr);
  EXPECT_EQ(size, 0);

  std::vector<uint8_t> buf(3000);
  // A length of 0 means the whole file, so the buffer must be large enough for it.
  EXPECT_EQ(FILE_loadat("file.bin", buf.data(), 0), 3000);
  EXPECT_EQ(FILE_loadatz("file.bin", buf.data(), 100), 100);
  EXPECT_EQ(FILE_loadat("nope.bin", buf.data(), 100), 0);

  const Bytes save = Pattern(40000, 8);
  // The hd: prefix writes to the host directory, where ReadHost finds the file under its bare
  // name.
  EXPECT_TRUE(FILE_save("hd:save.bin", save.data(), int(save.size())));
  EXPECT_EQ(ReadHost("save.bin"), save);
  EXPECT_FALSE(FILE_save("hd:no/such/dir/save.bin", save.data(), 10));
  // The failed opens and the failed save must not leave a handle behind either.
  EXPECT_EQ(HandlesInUse(), 0);
}

}  // namespace
