/*
 * Tests how a read is cut into aligned disc reads, first with the splitter alone against a fake
 * disc, then through FILESYS_ calls on temporary disc and host folders. The results are the bytes
 * delivered and, for disc files, the list of reads the drive accepted. The clock is virtual, so a
 * test that waits on the drive starts an asynchronous read and moves time by hand. Operations are
 * waited on and then completed, failed ones too, and opened handles are closed, as tear-down
 * expects no blocks left.
 */
#include "foundation/system/filedev.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filesys_fixture.h"

namespace {

using filetest::Bytes;
using filetest::FileSysTest;
using filetest::Pattern;
namespace fs = std::filesystem;

// One planned disc read and what becomes of it: length bytes at offset, then copyLength bytes
// taken from copyFrom inside the bounce buffer. A copyLength of 0 means the read went straight to
// the destination.
struct Piece {
  int step;
  uint32_t offset;
  uint32_t length;
  uint32_t copyFrom;
  uint32_t copyLength;
  bool operator==(const Piece&) const = default;
};

// Lets gtest print the pieces when a case fails; it has to stay in Piece's namespace to be found.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{step " << p.step << ", " << p.length << " at " << p.offset << ", copy "
            << p.copyLength << " from " << p.copyFrom << "}";
}

struct SplitCase {
  const char* what;
  uint32_t offset;
  uint32_t length;
  uint32_t destMisalign;  // the destination's address mod 32
  std::vector<Piece> pieces;
};

// Runs the splitter against a fake disc holding Pattern bytes; checks that every
// disc read is whole units into aligned memory inside the destination or the
// bounce buffer, and that exactly the destination's bytes are written.
TEST(FileDevSplit, TurnsAnyReadIntoAlignedUnits) {
  // 1000 bytes at 100 shows the choice. The first unit gives 28 bytes, up to 128. A destination 4
  // mod 32 has then reached a boundary, so 960 bytes go straight in and 12 come through the bounce
  // buffer. An aligned one is then 28 off, so the remaining 972 are all bounced, read as 992.
  const SplitCase cases[] = {
      {"10 bytes at 40", 40, 10, 0, {{1, 32, 32, 8, 10}}},
      {"31 bytes straddling a unit", 20, 31, 0, {{1, 0, 64, 20, 31}}},
      {"1000 at 100, destination 4 mod 32", 100, 1000, 4,
       {{2, 96, 32, 4, 28}, {3, 128, 960, 0, 0}, {4, 1088, 32, 0, 12}}},
      {"1000 at 100, aligned destination", 100, 1000, 0,
       {{2, 96, 32, 4, 28}, {4, 128, 992, 0, 972}}},
      {"nothing", 100, 0, 0, {}},
      {"aligned all through", 64, 100010, 0, {{3, 64, 100000, 0, 0}, {4, 100064, 32, 0, 10}}},
      {"misaligned differently, in 16 KB pieces", 0, 40000, 8,
       {{4, 0, 16384, 0, 16384}, {4, 16384, 16384, 0, 16384}, {4, 32768, 7232, 0, 7232}}},
  };
  const Bytes disc = Pattern(200000, 3);
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    alignas(32) static uint8_t bounce[FILEDEV_BOUNCESIZE];
    std::vector<uint8_t> space(c.length + 128, 0xEE);
    // Lands 32 to 63 bytes in, so dest[-1] is inside the buffer; the 128 spare bytes also leave
    // room for the guard byte past the end.
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(space.data()) + 63) & ~uintptr_t(31));
    uint8_t* dest = base + c.destMisalign;
    FILEDEV_READ r;
    FILEDEV_beginread(&r, nullptr, dest, c.offset, c.length, bounce);
    std::vector<Piece> seen;
    while (FILEDEV_nextpiece(&r)) {
      seen.push_back({r.step, r.pieceOffset, r.pieceLength, r.copyFrom, r.copyLength});
      ASSERT_EQ(r.pieceOffset % 32, 0u);
      ASSERT_EQ(r.pieceLength % 32, 0u);
      ASSERT_GT(r.pieceLength, 0u);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(r.pieceInto) % 32, 0u);
      if (r.pieceInto == bounce) {
        ASSERT_LE(r.pieceLength, FILEDEV_BOUNCESIZE);
      } else {
        ASSERT_GE(r.pieceInto, dest);
        // A direct read is made of whole units but may not pass the destination's end; the
        // leftover bytes go through the bounce buffer.
        ASSERT_LE(r.pieceInto + r.pieceLength, dest + c.length);
      }
      // Plays the disc. The bytes must be in place before FILEDEV_piecearrived, which moves
      // bounced ones on before the buffer is used again.
      std::memcpy(r.pieceInto, disc.data() + r.pieceOffset, r.pieceLength);
      FILEDEV_piecearrived(&r);
      // Ends the loop if the splitter never finishes.
      ASSERT_LT(seen.size(), 100u);
    }
    EXPECT_EQ(seen, c.pieces);
    EXPECT_EQ(r.step, READSTEP_DONE);
    EXPECT_EQ(std::memcmp(dest, disc.data() + c.offset, c.length), 0);
    EXPECT_EQ(dest[-1], 0xEE);
    EXPECT_EQ(dest[c.length], 0xEE);
  }
}

class FileDevTest : public FileSysTest {};

TEST_F(FileDevTest, TheReadThreadIssuesThePlannedDiscReads) {
  const Bytes data = Pattern(3000, 1);
  WriteDisc("data/file.bin", data);
  HANDLE_def* h = Open("data/file.bin");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, HANDLE_DISC);
  EXPECT_EQ(h->size, 3000);
  alignas(32) uint8_t space[1100];
  // 4 mod 32, the same plan as in the splitter's table: 28 bytes further on, the address is a
  // multiple of 32.
  uint8_t* dest = space + 4;
  filetest::ClearReads();
  EXPECT_EQ(FILESYS_readsync(h, 100, dest, 1000, 100), 1000);
  EXPECT_EQ(std::memcmp(dest, data.data() + 100, 1000), 0);
  const auto reads = filetest::Reads();
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].offset, 96u);
  EXPECT_EQ(reads[0].length, 32u);
  EXPECT_EQ(reads[1].offset, 128u);
  EXPECT_EQ(reads[1].length, 960u);
  EXPECT_EQ(reads[1].addr, reinterpret_cast<uintptr_t>(dest + 28));  // straight in
  EXPECT_EQ(reads[2].length, 32u);
  // The last unit of the file is partial; reading into it is fine.
  uint8_t tail[5];
  // Only 5 of the 3000 bytes are left from 2995, so the request for 10 is cut to 5 and the small
  // buffer is enough.
  EXPECT_EQ(FILESYS_readsync(h, 2995, tail, 10, 100), 5);
  EXPECT_EQ(std::memcmp(tail, data.data() + 2995, 5), 0);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileDevTest, HostNamesInEitherSpellingOpenTheSameFile) {
  WriteHost("sub/dir/x.bin", Pattern(77, 5));
  for (const char* name : {"HD:/sub/dir/x.bin", "hd:\\sub\\dir\\x.bin", "hD:sub/dir/x.bin"}) {
    SCOPED_TRACE(name);
    HANDLE_def* h = Open(name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, HANDLE_HOST);
    EXPECT_EQ(h->size, 77);
    uint8_t buf[77];
    EXPECT_EQ(FILESYS_readsync(h, 0, buf, 77, 100), 77);
    EXPECT_EQ(Bytes(buf, buf + 77), Pattern(77, 5));
    EXPECT_TRUE(FILESYS_closesync(h, 100));
  }
  EXPECT_TRUE(filetest::Reads().empty());
}

TEST_F(FileDevTest, NamesOutsideTheHostFolderAreRefused) {
  // A real file beside the host folder, so the opens below fail for where it is and not because it
  // is missing.
  WriteHost("../outside.bin", Pattern(10));
  HANDLE_def* h = nullptr;
  EXPECT_FALSE(FILESYS_opensync("hd:../outside.bin", FILEMODE_READ, 100, &h));
  EXPECT_FALSE(FILESYS_opensync("hd:/../outside.bin", FILEMODE_READ, 100, &h));
  // One slash after the prefix is accepted, as in HD:/sub; a second one would leave an absolute
  // path.
  EXPECT_FALSE(FILESYS_opensync("hd://etc/passwd", FILEMODE_READ, 100, &h));
  EXPECT_FALSE(FILESYS_opensync("../escape.bin", FILEMODE_CREATE, 100, &h));
  EXPECT_FALSE(fs::exists(root_ / "escape.bin"));
  // A refused open must not keep a handle.
  EXPECT_EQ(HandlesInUse(), 0);
}

TEST_F(FileDevTest, AMissingDiscNameFailsWithoutADiscRead) {
  HANDLE_def* h = nullptr;
  EXPECT_FALSE(FILESYS_opensync("no/such/file.bin", FILEMODE_READ, 100, &h));
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(filetest::Reads().empty());
  EXPECT_EQ(HandlesInUse(), 0);
}

TEST_F(FileDevTest, WritesAndUpdatesGoToTheHost) {
  HANDLE_def* h = nullptr;
  EXPECT_FALSE(FILESYS_opensync("hd:saves/out.bin", FILEMODE_CREATE, 100, &h));  // no such folder
  fs::create_directories(host_ / "saves");
  h = Open("hd:saves/out.bin", FILEMODE_CREATE);
  ASSERT_NE(h, nullptr);
  const Bytes data = Pattern(70000, 2);
  EXPECT_EQ(FILESYS_writesync(h, 0, data.data(), int(data.size()), 100), 70000);
  EXPECT_EQ(FILESYS_sizesync(h, 100), 70000);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  EXPECT_EQ(ReadHost("saves/out.bin"), data);
  // Update mode needs no prefix: every open that does not read is a host open.
  h = Open("saves/out.bin", FILEMODE_UPDATE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, HANDLE_HOST);
  // The first byte replaces the last of the 70000 and the second adds one, making 70001.
  EXPECT_EQ(FILESYS_writesync(h, 69999, "AB", 2, 100), 2);
  EXPECT_EQ(FILESYS_sizesync(h, 100), 70001);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  // A disc file takes no writes.
  WriteDisc("ro.bin", Pattern(64));
  h = Open("ro.bin");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FILESYS_writesync(h, 0, "x", 1, 100), 0);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileDevTest, DriveErrorsAreWaitedOut) {
  WriteDisc("a.bin", Pattern(5000, 4));
  HANDLE_def* h = Open("a.bin");
  ASSERT_NE(h, nullptr);
  const DVDTestDriveStep script[] = {{DVD_STATE_COVER_OPEN, OSMillisecondsToTicks(250), 0},
                                     {DVD_STATE_RETRY, OSMillisecondsToTicks(250), 0}};
  DVDTestSetDriveScript(script, 2);
  std::vector<uint8_t> buf(5000);
  // Not FILESYS_readsync: this thread has to stay free to move the clock that the drive's waits
  // depend on.
  const int op = FILESYS_read(h, 0, buf.data(), 5000, 100, nullptr);
  // Clock, drive, then read thread, ten times 100 ms: enough for the two 250 ms states and the
  // read after them.
  for (int i = 0; i < 10; ++i) {
    OSHostAdvanceTicks(OSMillisecondsToTicks(100));
    DVDTestSync();
    OSHostWaitIdle();
  }
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_DONE);
  EXPECT_EQ(FILESYS_completeop(op), 5000);
  EXPECT_EQ(buf, Pattern(5000, 4));
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileDevTest, AReadErrorIsRetriedOnce) {
  WriteDisc("a.bin", Pattern(5000, 4));
  HANDLE_def* h = Open("a.bin");
  ASSERT_NE(h, nullptr);
  DVDTestFailReads(1, DVD_RESULT_FATAL_ERROR);
  std::vector<uint8_t> buf(5000);
  EXPECT_EQ(FILESYS_readsync(h, 0, buf.data(), 5000, 100), 5000);
  EXPECT_EQ(buf, Pattern(5000, 4));
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileDevTest, ReadsThatCannotBeDoneFail) {
  WriteDisc("a.bin", Pattern(5000, 4));
  HANDLE_def* h = Open("a.bin");
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> buf(5000);
  // A read that keeps failing while the drive says all is well.
  DVDTestFailReads(100, DVD_RESULT_FATAL_ERROR);
  int op = FILESYS_read(h, 0, buf.data(), 5000, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_FAILED);
  EXPECT_EQ(FILESYS_completeop(op), 0);
  // Drops the failures still to come, so the next part meets only the scripted drive state.
  DVDTestFailReads(0, 0);

  // A drive that has failed for good holds the read; it is given up.
  const DVDTestDriveStep fatal = {DVD_STATE_FATAL_ERROR, 0, 0};
  DVDTestSetDriveScript(&fatal, 1);
  op = FILESYS_read(h, 0, buf.data(), 5000, 100, nullptr);
  for (int i = 0; i < 3 && FILESYS_opstatus(op) == FILEOP_PENDING; ++i) {
    OSHostAdvanceTicks(OSMillisecondsToTicks(100));
    DVDTestSync();
    OSHostWaitIdle();
  }
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_FAILED);
  FILESYS_completeop(op);
  DVDTestSetDriveScript(nullptr, 0);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileDevTest, AShortHostReadFails) {
  WriteHost("shrinks.bin", Pattern(1000));
  HANDLE_def* h = Open("hd:shrinks.bin");
  ASSERT_NE(h, nullptr);
  // The handle keeps the size of 1000 it saw when opened, so the request is not cut. The host then
  // has only 400 bytes to give, which counts as a failure and not as a short read.
  fs::resize_file(host_ / "shrinks.bin", 400);
  uint8_t buf[1000];
  const int op = FILESYS_read(h, 0, buf, 1000, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_FAILED);
  EXPECT_EQ(FILESYS_completeop(op), 0);
  EXPECT_EQ(FILESYS_readsync(h, 0, buf, 1000, 100), 0);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

}  // namespace
