/*
 * Exercises the queue of file operations, the synchronous calls and the archive mounts through the
 * FILESYS functions and a recording fixture. Queue tests start a held read that keeps the device
 * busy, stack requests behind it, release it, then wait for the requests and complete them by id.
 * An id stays readable until FILESYS_completeop hands over its result, so operations are completed
 * before their handle is closed. Archive tests write an archive, mount it, open entries by name
 * and close them before unmounting.
 */
#include "foundation/system/filesys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesys_fixture.h"
#include "tools/big/big.h"

namespace {

using filetest::Bytes;
using filetest::FileSysTest;
using filetest::Pattern;
using brisko::tools::BigEntry;
using brisko::tools::BigWrite;
using brisko::tools::BigWriteOptions;

// Packs a small integer into the pointer-sized user argument, so a completion is identified by
// number and not by address.
void* Tag(intptr_t v) { return reinterpret_cast<void*>(v); }

BigWriteOptions Kind(int kind) {
  BigWriteOptions o;
  o.kind = kind;
  return o;
}

// AtomicBody is a free function that reaches the fixture through a void pointer, which is why the
// two wrappers are public.
class FileSys : public FileSysTest {
 public:
  HANDLE_def* holdHandle() { return holdHandle_; }
  void ReleaseHold() { Release(); }

 protected:
  // Queues a size request behind the held read, recorded by tag on completion.
  int QueueSize(HANDLE_def* h, int priority, intptr_t tag) {
    // The callback is attached in a second call, so the request must still be unfinished by then;
    // the held read sees to that. An id of 0 would mean that nothing was queued.
    const int op = FILESYS_size(h, priority, Tag(tag));
    EXPECT_NE(op, 0);
    EXPECT_EQ(FILESYS_callbackop(op, filetest::RecordDone), 1);
    return op;
  }
  // Drops the statuses and keeps the tags in the order the callbacks ran, which is the order of
  // completion.
  std::vector<intptr_t> Tags() {
    std::vector<intptr_t> t;
    for (auto& [tag, status] : filetest::Order()) t.push_back(tag);
    return t;
  }
};

TEST_F(FileSys, QueuedOperationsRunByPriorityThenArrival) {
  const int hold = Hold();
  // A braced list is evaluated left to right, so the requests arrive as tags 1 to 5. Their
  // priorities are 100, 100, 60, 100 and 0, and smaller values run first.
  const std::vector<int> ops = {QueueSize(holdHandle_, 100, 1), QueueSize(holdHandle_, 100, 2),
                                QueueSize(holdHandle_, 60, 3), QueueSize(holdHandle_, 100, 4),
                                QueueSize(holdHandle_, 0, 5)};
  // Counts the waiting requests alone; the held read is active and not among the five.
  EXPECT_EQ(gFileDevice.queued, 5);
  // Moving one to a smaller value places it before its new equals.
  FILESYS_priorityop(ops[3], 60);
  EXPECT_TRUE(filetest::Order().empty());
  Release();
  // Waiting in arrival order does not disturb the check below, because the run order is recorded
  // by the callbacks.
  for (int op : ops) {
    EXPECT_EQ(FILESYS_waitop(op), FILEOP_DONE);
    EXPECT_EQ(FILESYS_completeop(op), 4096);
  }
  // Tag 5 leads with priority 0. The two at 60 follow, 3 ahead of 4, as the moved request goes
  // behind the one already there. Tags 1 and 2 stay at 100 in arrival order. Without the move the
  // result would be 5, 3, 1, 2, 4.
  EXPECT_EQ(Tags(), (std::vector<intptr_t>{5, 3, 4, 1, 2}));
  DropHold(hold);
}

// Carries the fixture into the section and the two ids back out. The status of the larger-valued
// request is sampled inside, since it may run as soon as the section ends.
struct AtomicArgs {
  FileSys* test;
  int below;
  int above;
  int aboveWhileHeld;
};

int AtomicBody(int priority, void* arg) {
  AtomicArgs* a = static_cast<AtomicArgs*>(arg);
  EXPECT_EQ(priority, 100);
  // With the section at 100, a request at 150 must wait while one at 99 may run.
  a->above = FILESYS_size(a->test->holdHandle(), 150, nullptr);
  a->below = FILESYS_size(a->test->holdHandle(), 99, nullptr);
  // The release has to come before the wait: the 99 request is queued behind the held read and
  // could not finish otherwise.
  a->test->ReleaseHold();
  EXPECT_EQ(FILESYS_waitop(a->below), FILEOP_DONE);
  // Sampled once the 99 request is done and the device has nothing else to run, so a pending
  // status comes from the section and not from a busy device.
  a->aboveWhileHeld = FILESYS_opstatus(a->above);
  return 7;
}

TEST_F(FileSys, AnAtomicSectionHoldsBackLargerPriorityValues) {
  const int hold = Hold();
  AtomicArgs a{this, 0, 0, 99};
  // The body's return value, 7, comes back as the result of FILESYS_atomic.
  EXPECT_EQ(FILESYS_atomic(AtomicBody, 0, 100, &a), 7);
  EXPECT_EQ(a.aboveWhileHeld, FILEOP_PENDING);
  // 255 is the threshold outside a section, high enough to let the 150 request start.
  EXPECT_EQ(gFileDevice.threshold, 255);
  EXPECT_EQ(FILESYS_waitop(a.above), FILEOP_DONE);  // started when the section ended
  FILESYS_completeop(a.above);
  FILESYS_completeop(a.below);
  DropHold(hold);
}

TEST_F(FileSys, CancellingQueuedAndActiveOperations) {
  const int hold = Hold();
  const int queued = QueueSize(holdHandle_, 100, 1);
  // A request that has not started is taken out at once, and its callback runs before
  // FILESYS_cancelop returns, while the read is still held.
  EXPECT_EQ(FILESYS_cancelop(queued), 1);
  ASSERT_EQ(filetest::Order().size(), 1u);  // called back at once
  EXPECT_EQ(filetest::Order()[0].second, FILEOP_CANCELLED);
  EXPECT_EQ(FILESYS_opstatus(queued), FILEOP_CANCELLED);
  // A cancelled operation completes with 0 in place of the size, so the status must be read first
  // to tell it from an empty result.
  EXPECT_EQ(FILESYS_completeop(queued), 0);

  EXPECT_EQ(FILESYS_cancelop(hold), 1);  // the active read finishes, as cancelled
  EXPECT_EQ(FILESYS_opstatus(hold), FILEOP_PENDING);
  Release();
  EXPECT_EQ(FILESYS_waitop(hold), FILEOP_CANCELLED);
  EXPECT_EQ(FILESYS_completeop(hold), 0);
  // Closes cannot be cancelled.
  const int close = FILESYS_close(holdHandle_, 100, nullptr);
  // The refusal leaves the close intact: it still finishes normally, with result 1. It also
  // retires the held handle, so this test ends without DropHold.
  EXPECT_EQ(FILESYS_cancelop(close), 0);
  EXPECT_EQ(FILESYS_waitop(close), FILEOP_DONE);
  EXPECT_EQ(FILESYS_completeop(close), 1);
}

TEST_F(FileSys, OldIdsBecomeInvalid) {
  HANDLE_def* h = Open("hold.bin");
  const int op = FILESYS_size(h, 100, nullptr);
  EXPECT_EQ(FILESYS_opstatus(op), FILEOP_DONE);
  // Completion hands over the result and retires the id. From then on the status is invalid, a
  // second completion gives 0 and no callback can be attached.
  EXPECT_EQ(FILESYS_completeop(op), 4096);
  EXPECT_EQ(FILESYS_opstatus(op), FILEOP_INVALID);
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_INVALID);
  EXPECT_EQ(FILESYS_completeop(op), 0);
  EXPECT_EQ(FILESYS_opstatus(0), FILEOP_INVALID);
  EXPECT_EQ(FILESYS_callbackop(op, filetest::RecordDone), 0);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileSys, RunningOutOfRecordsQueuesNothing) {
  HANDLE_def* h = Open("hold.bin");
  std::vector<int> ops;
  // Finished operations keep their records until completed, so 48 requests use up the supply
  // without a hold. The number matches the counts given to FILESYS_init in the restore test.
  for (int i = 0; i < 48; ++i) ops.push_back(FILESYS_size(h, 100, nullptr));
  for (int op : ops) EXPECT_NE(op, 0);
  EXPECT_EQ(FILESYS_size(h, 100, nullptr), 0);
  EXPECT_EQ(FILESYS_open("hold.bin", FILEMODE_READ, 100, nullptr), 0);
  HANDLE_def* none = nullptr;
  // The synchronous open needs a record too, and fails instead of waiting for one.
  EXPECT_FALSE(FILESYS_opensync("hold.bin", FILEMODE_READ, 100, &none));
  // Records must be given back before the close, which is itself an operation and needs one.
  for (int op : ops) FILESYS_completeop(op);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileSys, RunningOutOfHandlesFailsTheOpen) {
  std::vector<HANDLE_def*> open;
  // Opening one file repeatedly shares nothing: 48 opens take 48 handles, and the next open fails.
  for (int i = 0; i < 48; ++i) open.push_back(Open("hold.bin"));
  HANDLE_def* h = nullptr;
  EXPECT_FALSE(FILESYS_opensync("hold.bin", FILEMODE_READ, 100, &h));
  for (HANDLE_def* o : open) EXPECT_TRUE(FILESYS_closesync(o, 100));
}

TEST_F(FileSys, ReadsAreClippedToTheFile) {
  HANDLE_def* h = Open("hold.bin");
  std::vector<uint8_t> buf(8192);
  // The file has 4096 bytes, so a read at 4000 can deliver 4096 - 4000 = 96 of the 8192 asked for.
  EXPECT_EQ(FILESYS_readsync(h, 4000, buf.data(), 8192, 100), 96);
  EXPECT_EQ(std::memcmp(buf.data(), Pattern(4096, 9).data() + 4000, 96), 0);
  // Starting at or past the end is a successful read of 0 bytes, unlike the negative offset and
  // the null handle below. Those still get an id, report the failure through the wait and need
  // completing.
  EXPECT_EQ(FILESYS_readsync(h, 4096, buf.data(), 10, 100), 0);
  EXPECT_EQ(FILESYS_readsync(h, 5000, buf.data(), 10, 100), 0);
  const int op = FILESYS_read(h, -1, buf.data(), 10, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(op), FILEOP_FAILED);
  FILESYS_completeop(op);
  const int none = FILESYS_read(nullptr, 0, buf.data(), 10, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(none), FILEOP_FAILED);
  FILESYS_completeop(none);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileSys, ReadSyncMovesThirtyTwoKilobytesAtATime) {
  const Bytes data = Pattern(100000, 6);
  WriteDisc("big.bin", data);
  HANDLE_def* h = Open("big.bin");
  // Static storage keeps the 100000 bytes off the stack.
  alignas(32) static uint8_t buf[100000];
  // Cleared after the open, so the log holds just the reads made by FILESYS_readsync.
  filetest::ClearReads();
  EXPECT_EQ(FILESYS_readsync(h, 0, buf, 100000, 100), 100000);
  EXPECT_EQ(std::memcmp(buf, data.data(), data.size()), 0);
  std::vector<uint32_t> lengths;
  for (auto& r : filetest::Reads()) lengths.push_back(r.length);
  // 3 * 32768 = 98304, which leaves 1696 bytes for the last read.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{32768, 32768, 32768, 1696}));
  EXPECT_TRUE(FILESYS_closesync(h, 100));
}

TEST_F(FileSys, ExistsOpensAndClosesAtOnce) {
  EXPECT_TRUE(FILESYS_existssync("hold.bin", 100));
  EXPECT_TRUE(FILESYS_existssync("HOLD.BIN", 100));
  EXPECT_FALSE(FILESYS_existssync("missing.bin", 100));
  EXPECT_EQ(HandlesInUse(), 0);
}

// ---- archives -------------------------------------------------------------------

class FileSysBig : public FileSys {
 protected:
  void WriteArchive(const std::string& name, const std::vector<BigEntry>& entries, int kind = 2) {
    WriteDisc(name, BigWrite(entries, Kind(kind)));
  }
  // Returns a value, so it cannot use a fatal gtest assertion. On failure the handle is null or
  // unusable, and callers that go on to use it check for null themselves.
  HANDLE_def* Mount(const char* name) {
    HANDLE_def* h = nullptr;
    EXPECT_TRUE(FILESYS_addbigsync(name, 0, 100, &h)) << name;
    return h;
  }
  Bytes ReadAll(HANDLE_def* h) {
    Bytes b(size_t(h->size));
    EXPECT_EQ(FILESYS_readsync(h, 0, b.data(), h->size, 100), h->size);
    return b;
  }
};

TEST_F(FileSysBig, EntriesOfEveryHeaderKindOpenByNameInAnyCase) {
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    const std::string name = "kind" + std::to_string(kind) + ".big";
    // The names are stored in mixed case and looked up in another. Each round ends by unmounting,
    // so the next kind cannot be satisfied from the previous archive.
    WriteArchive(name, {{"Models\\Kid.o", Pattern(300, 1)}, {"tex.gsh", Pattern(5000, 2)}}, kind);
    HANDLE_def* big = Mount(name.c_str());
    ASSERT_NE(big, nullptr);
    HANDLE_def* e = Open("models\\KID.O");  // no loose file of that name
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, HANDLE_BIGENTRY);
    EXPECT_EQ(e->size, 300);
    EXPECT_EQ(ReadAll(e), Pattern(300, 1));
    Bytes part(100);
    EXPECT_EQ(FILESYS_readsync(e, 250, part.data(), 100, 100), 50);  // clipped to the entry
    EXPECT_EQ(std::memcmp(part.data(), Pattern(300, 1).data() + 250, 50), 0);
    // A leading bar skips loose files and searches the mounted archives.
    HANDLE_def* t = Open("|TEX.GSH");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadAll(t), Pattern(5000, 2));
    // An entry holds its archive: no unmount until it is closed.
    EXPECT_FALSE(FILESYS_delbigsync(big, 100));
    EXPECT_FALSE(FILESYS_closesync(big, 100));  // nor a close of the archive's file
    EXPECT_TRUE(FILESYS_closesync(e, 100));
    EXPECT_TRUE(FILESYS_closesync(t, 100));
    EXPECT_TRUE(FILESYS_delbigsync(big, 100));
    EXPECT_FALSE(FILESYS_existssync("tex.gsh", 100));
  }
  EXPECT_EQ(HandlesInUse(), 0);
}

TEST_F(FileSysBig, LooseFilesComeFirstAndArchivePathsNameOneArchive) {
  WriteDisc("shared.txt", Pattern(10, 7));
  // Copies that share a name differ in length, so the size of the opened handle tells which one
  // was found: 10 or 20 for shared.txt, 5 or 6 for only_a.
  WriteArchive("a.big", {{"shared.txt", Pattern(20, 8)}, {"only_a", Pattern(5, 1)}});
  WriteArchive("b.big", {{"only_a", Pattern(6, 2)}, {"only_b", Pattern(7, 3)}});
  HANDLE_def* a = Mount("a.big");
  HANDLE_def* b = Mount("b.big");
  HANDLE_def* h = Open("shared.txt");
  EXPECT_EQ(h->kind, HANDLE_DISC);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  h = Open("|shared.txt");
  EXPECT_EQ(h->kind, HANDLE_BIGENTRY);
  EXPECT_EQ(h->size, 20);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  // The newest mount is searched first.
  h = Open("only_a");
  EXPECT_EQ(h->size, 6);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  h = Open("a.big|only_a");
  EXPECT_EQ(h->size, 5);
  EXPECT_TRUE(FILESYS_closesync(h, 100));
  HANDLE_def* none = nullptr;
  // The entry exists in b.big, which is mounted, but a path that names an archive does not go on
  // to the others.
  EXPECT_FALSE(FILESYS_opensync("a.big|only_b", FILEMODE_READ, 100, &none));
  EXPECT_FALSE(FILESYS_opensync("A.BIG|only_a", FILEMODE_READ, 100, &none));  // exact name
  EXPECT_TRUE(FILESYS_delbigsync(a, 100));
  EXPECT_TRUE(FILESYS_delbigsync(b, 100));
}

TEST_F(FileSysBig, MountingTwiceGivesTheSameArchive) {
  WriteArchive("a.big", {{"x", Pattern(5)}});
  HANDLE_def* first = Mount("a.big");
  HANDLE_def* second = Mount("a.big");
  EXPECT_EQ(first, second);
  EXPECT_EQ(filetest::gBlocks.Count("a.big"), 1);  // one mount record
  EXPECT_EQ(filetest::gBlocks.Count("bigfile buf"), 1);
  // Mounts are not counted: one unmount undoes both calls, and the next is refused.
  EXPECT_TRUE(FILESYS_delbigsync(first, 100));
  EXPECT_EQ(filetest::gBlocks.Count("a.big"), 0);
  EXPECT_FALSE(FILESYS_delbigsync(first, 100));
}

TEST_F(FileSysBig, HeadersLargerThanTheFirstReadAreReadWhole) {
  std::vector<BigEntry> entries;
  // An entry takes 8 bytes of offset and size, its name and a terminator, which makes 7390 bytes
  // of directory for the 300 entries.
  for (int i = 0; i < 300; ++i) entries.push_back({"entry_number_" + std::to_string(i), Pattern(40, unsigned(i))});
  WriteArchive("many.big", entries);
  HANDLE_def* big = Mount("many.big");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(filetest::gBlocks.Count("tmp bigfile buf"), 0);
  // The last entry can be found only if the directory was read to its end.
  HANDLE_def* e = Open("ENTRY_NUMBER_299");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ReadAll(e), Pattern(40, 299));
  EXPECT_TRUE(FILESYS_closesync(e, 100));
  EXPECT_TRUE(FILESYS_delbigsync(big, 100));
}

TEST_F(FileSysBig, FilesThatAreNoArchiveAreRefusedAndClosed) {
  WriteDisc("text.big", Bytes(3000, 'x'));
  Bytes cut = BigWrite({{"a_rather_long_entry_name_so_that_the_header_is_long", Pattern(50)}}, Kind(2));
  cut.resize(40);  // the header says more than the file holds
  WriteDisc("cut.big", cut);
  Bytes outside = BigWrite({{"x", Pattern(50)}}, Kind(2));
  // Byte 22 is the third of the big-endian size at 20 to 23, so 50 (0x32) becomes 0x1032, or 4146.
  outside[16 + 6] = 0x10;  // the entry's size now runs past the file
  WriteDisc("outside.big", outside);
  for (const char* name : {"text.big", "cut.big", "missing.big"}) {
    SCOPED_TRACE(name);
    // Starts as a non-null value to show that a failed mount stores null.
    HANDLE_def* h = reinterpret_cast<HANDLE_def*>(1);
    EXPECT_FALSE(FILESYS_addbigsync(name, 0, 100, &h));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(HandlesInUse(), 0);
    EXPECT_EQ(filetest::gBlocks.Count("bigfile buf"), 0);
    EXPECT_EQ(gFileDevice.mounted, nullptr);
  }
  // Mounting does not reject an entry that runs past the file; opening that entry does.
  HANDLE_def* big = Mount("outside.big");
  HANDLE_def* none = nullptr;
  EXPECT_FALSE(FILESYS_opensync("x", FILEMODE_READ, 100, &none));
  EXPECT_TRUE(FILESYS_delbigsync(big, 100));
}

TEST_F(FileSysBig, MountsMayLiveOnTheHost) {
  WriteHost("dev/patch.big", BigWrite({{"Fix.txt", Pattern(33, 4)}}, Kind(1)));
  HANDLE_def* big = Mount("hd:dev/patch.big");
  ASSERT_NE(big, nullptr);
  // The hd: prefix sends the mount to the host, while its entries are opened by plain name like
  // those on disc.
  EXPECT_EQ(big->kind, HANDLE_HOST);
  HANDLE_def* e = Open("fix.TXT");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ReadAll(e), Pattern(33, 4));
  EXPECT_TRUE(FILESYS_closesync(e, 100));
  EXPECT_TRUE(FILESYS_delbigsync(big, 100));
}

TEST_F(FileSysBig, RestoreUnmountsEverything) {
  WriteArchive("a.big", {{"x", Pattern(5)}});
  Mount("a.big");
  // The archive is still mounted here, so the restore has to free its blocks as well as its own.
  FILESYS_restore();
  EXPECT_EQ(filetest::gBlocks.Size(), 0);
  ASSERT_EQ(FILESYS_init(48, 0, 48), 1);  // and starts again
  EXPECT_TRUE(FILESYS_existssync("hold.bin", 100));
}

}  // namespace
