// Loading sample banks in the background through the file system, serviced the
// way the engine's service task does.
#include "audio/engine/sndbankasync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndutil.h"
#include "tests/foundation/system/filesys_fixture.h"
#include "tools/bank/bank.h"

namespace {

using namespace Snd;

// Memory the loaded bank ends up in. Place fills it with 0xEE first, so a byte the loader skips
// shows up when the test compares it with the image. Each call reassigns the vector, so a pointer
// from an earlier call must not be used afterwards.
std::vector<uint8_t> gPlace;
// Size the placement callback was last asked for; -1 means it has not been called since SetUp.
int gPlaceSize = -1;
void* Place(int size, const void*, void*) {
  gPlaceSize = size;
  gPlace.assign(size_t(size), 0xEE);
  return gPlace.data();
}
// Records the size before refusing, so a test can tell that the load got as far as asking for
// memory.
void* Refuse(int size, const void*, void*) {
  gPlaceSize = size;
  return nullptr;
}

// Services the load until it ends; the last SNDBANK_asyncdone.
int ServiceUntilDone() { return filetest::ServiceUntil(SNDBANK_asyncdone, SNDSYS_service); }

// Writes a three-patch bank to the test disc and sets up a work area so small that the load needs
// several reads. The tests start a load, service it and look at the slot afterwards.
class AsyncBank : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    FileSysTest::SetUp();
    SNDBANKI_settablesize(2);
    bank::Bank b;
    for (int p = 0; p < 3; ++p) {
      bank::Timbre t;
      t.fields = {{0x84, 32000}};
      std::vector<int16_t> samples(700);
      // The patches differ by 1000, so data landing in the wrong place would not match. The
      // largest value is 699 * 37 + 2000 = 27863, which still fits 16 bits.
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 37 + p * 1000);
      t.channels = {samples};
      bank::Patch patch;
      patch.timbres = {t};
      b.patches.push_back(patch);
    }
    image = bank::Write(b);
    // Behind 100 bytes of something else, to load from an offset.
    std::vector<uint8_t> file(100 + image.size(), 0x55);
    std::copy(image.begin(), image.end(), file.begin() + 100);
    WriteDisc("banks.bin", file);
    work.assign(kAsyncWorkOverhead + 4 * 256, 0);  // four 256-byte chunks
    gPlaceSize = -1;
  }
  void TearDown() override {
    // A failed assertion can leave a load running, so it is ended before the banks go and the
    // table is resized.
    SNDBANKI_abortload();
    SNDbankremove(-1);
    SNDBANKI_settablesize(8);
    FileSysTest::TearDown();
  }
  std::vector<uint8_t> image, work;
};

// The size is (work - 436) / 4, rounded down to a multiple of 64 and capped at 0x6000. With 436 +
// 400 bytes each buffer gets 100, so 64; with 500 each gets 16, which is less than one 64-byte
// unit and gives 0.
TEST(AsyncBankChunks, TheWorkAreaGivesFourChunksOfAtMost0x6000InSixtyFours) {
  const struct {
    int work, chunk;
  } cases[] = {{436 + 4 * 0x7000, 0x6000}, {436 + 4 * 100, 64}, {436 + 4 * 0x6000 + 3, 0x6000}, {500, 0}};
  for (const auto& c : cases) EXPECT_EQ(SNDBANKI_asyncchunk(c.work), c.chunk) << c.work;
}

TEST_F(AsyncBank, ABankArrivesInItsSlotByteForByte) {
  ASSERT_GT(image.size(), 4u * 256u) << "more than four reads' worth";
  const int slot = SNDBANK_asyncload("banks.bin", 100, work.data(), int(work.size()), Place);
  ASSERT_EQ(slot, 0);
  // The slot is taken as soon as the load starts, but counts as loading until the whole bank has
  // arrived and been accepted.
  EXPECT_EQ(SNDBANKI_valid(slot), kErrLoading);
  EXPECT_EQ(SNDBANK_asyncdone(), 0);
  EXPECT_EQ(SNDBANK_asyncload("banks.bin", 100, work.data(), int(work.size()), Place), kErrRefused)
      << "one load at a time";
  ASSERT_EQ(ServiceUntilDone(), 1);
  // The size asked for is the bank's own, without the 100 bytes in front of it in the file.
  EXPECT_EQ(gPlaceSize, int(image.size()));
  EXPECT_EQ(gPlace, image);
  ASSERT_EQ(SNDBANKI_valid(slot), 0);
  // The slot refers to the placed memory itself, so that memory has to stay in place while the
  // bank is in use.
  EXPECT_EQ(SNDBANKI_image(slot), reinterpret_cast<const BANKVER5*>(gPlace.data()));
  EXPECT_EQ(SNDBANKI_patchcount(SNDBANKI_image(slot)), 3);
}

// Each load that is expected to start must get slot 0 again, which shows that the failure before
// it gave the slot back.
TEST_F(AsyncBank, FailuresEndTheLoadAndFreeTheSlot) {
  // The placement callback refuses.
  ASSERT_EQ(SNDBANK_asyncload("banks.bin", 100, work.data(), int(work.size()), Refuse), 0);
  EXPECT_EQ(ServiceUntilDone(), kErrRefused);
  EXPECT_EQ(gPlaceSize, int(image.size()));
  EXPECT_EQ(SNDBANKI_valid(0), kErrBadSlot);

  // The header claims more than the file holds.
  std::vector<uint8_t> cut(image.begin(), image.begin() + 600);
  WriteDisc("cut.bin", cut);
  ASSERT_EQ(SNDBANK_asyncload("cut.bin", 0, work.data(), int(work.size()), Place), 0);
  EXPECT_EQ(ServiceUntilDone(), kErrFile);
  EXPECT_EQ(SNDBANKI_valid(0), kErrBadSlot);

  // A file that is not there.
  const int r = SNDBANK_asyncload("missing.bin", 0, work.data(), int(work.size()), Place);
  // Both ways of reporting a missing file are accepted: at the call itself, or later through
  // servicing. The slot must be free in either case.
  if (r >= 0) EXPECT_EQ(ServiceUntilDone(), kErrFile);
  else EXPECT_EQ(r, kErrFile);
  EXPECT_EQ(SNDBANKI_valid(0), kErrBadSlot);

  // A damaged bank (a patch offset past its end) is read whole, then refused.
  std::vector<uint8_t> bad = image;
  bad[20] = 0x7F;
  WriteDisc("bad.bin", bad);
  ASSERT_EQ(SNDBANK_asyncload("bad.bin", 0, work.data(), int(work.size()), Place), 0);
  EXPECT_EQ(ServiceUntilDone(), kErrBadSlot);
  EXPECT_EQ(SNDBANKI_valid(0), kErrBadSlot);

  // A work area without room for four 64-byte buffers.
  EXPECT_EQ(SNDBANK_asyncload("banks.bin", 0, work.data(), 600, Place), kErrRefused);
}

TEST_F(AsyncBank, AnAbortedLoadLeavesNothingBehind) {
  ASSERT_EQ(SNDBANK_asyncload("banks.bin", 100, work.data(), int(work.size()), Place), 0);
  // One service pass gets the load under way, so the abort hits it in progress rather than freshly
  // queued.
  SNDSYS_service();
  SNDBANKI_abortload();
  EXPECT_EQ(SNDBANKI_valid(0), kErrBadSlot);
  // An idle loader also answers 1, so this result alone does not tell a finished load from an
  // aborted one; the slot's state does.
  EXPECT_EQ(SNDBANK_asyncdone(), 1) << "nothing loading";
  ASSERT_EQ(SNDBANK_asyncload("banks.bin", 100, work.data(), int(work.size()), Place), 0);
  EXPECT_EQ(ServiceUntilDone(), 1);
}

}  // namespace
