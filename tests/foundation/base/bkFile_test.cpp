/*
 * Drives bkIO against files that a test first writes to the disc fixture with WriteDisc, some
 * plain and some packed with RefPack. The tests load them back into a memory pool or a caller's
 * buffer, or add them as archives, and compare the bytes, the reported size and the pool's free
 * space. Memory pools come up first, then the file system fixture, then the bkIO object; tear-down
 * goes the other way round.
 */
#include "tests/support/memreset.h"
#include "foundation/base/bkFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../system/filesys_fixture.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"
#include "tools/big/big.h"
#include "tools/refpack/refpack.h"

namespace {

using filetest::Bytes;
using filetest::Pattern;

// Repeats one phrase so that RefPack has something to shrink, then cuts the last repeat to give
// exactly n bytes.
Bytes Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "a file of words, a file of words and more words; ";
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

Bytes Pack(const Bytes& b) { return brisko::tools::RefPackCompress(b.data(), b.size()); }

class BkIO : public filetest::FileSysTest {
 protected:
  // If the pool set-up fails, the ASSERT returns early and io_ stays null, which the delete in
  // TearDown accepts.
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    FileSysTest::SetUp();
    io_ = new bkIO;
  }
  void TearDown() override {
    delete io_;
    FileSysTest::TearDown();
    ForgetMemoryManager();
  }
  // Read before a load and again after the block is freed: equal counts show that the load left
  // nothing behind in the pool.
  static int PoolFree() { return MEM_freebytes(MemMgr::PoolClass(MemMgr::DEF_POOL)); }
  bkIO* io_ = nullptr;
};

TEST_F(BkIO, LoadsAndUnpacksIntoAPoolLeavingNoTemporaryBlock) {
  const Bytes text = Text(50000);
  const Bytes packed = Pack(text);
  ASSERT_LT(packed.size(), text.size());
  WriteDisc("packed.bin", packed);
  const int before = PoolFree();
  int size = 0;
  // With true as the last argument packed data is unpacked, so size becomes the 50000 bytes of
  // text and not the packed length.
  void* block = io_->LoadFile("packed.bin", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, int(text.size()));
  EXPECT_EQ(std::memcmp(block, text.data(), text.size()), 0);
  MemMgr::Free(block);
  EXPECT_EQ(PoolFree(), before);

  // With false the same file comes back still packed, byte for byte as on the disc, and size is
  // the packed length.
  block = io_->LoadFile("packed.bin", MemMgr::DEF_POOL, MemMgr::ALLOC_TOP, &size, false);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, int(packed.size()));
  EXPECT_EQ(std::memcmp(block, packed.data(), packed.size()), 0);
  MemMgr::Free(block);

  // Data that is not packed is copied as it is.
  WriteDisc("plain.bin", Pattern(3000));
  block = io_->LoadFile("plain.bin", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true);
  EXPECT_EQ(size, 3000);
  MemMgr::Free(block);
  EXPECT_EQ(PoolFree(), before);
  // FileSize answers the length on the disc, so for a packed file it is smaller than the size an
  // unpacking LoadFile reports.
  EXPECT_EQ(io_->FileSize("packed.bin"), int(packed.size()));
  EXPECT_TRUE(io_->FileExists("packed.bin"));
  EXPECT_FALSE(io_->FileExists("missing.bin"));
}

TEST_F(BkIO, DamagedPackedDataIsNotHandedOut) {
  Bytes packed = Pack(Text(20000));
  packed.resize(packed.size() / 2);  // the header still promises 20000 bytes
  WriteDisc("cut.bin", packed);
  const int before = PoolFree();
  // Starts at -1 so that the 0 expected below must have been written by the failing call.
  int size = -1;
  EXPECT_EQ(io_->LoadFile("cut.bin", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(PoolFree(), before);
  // The buffer has room for the full 20000 bytes, so the null below comes from the cut data and
  // not from a lack of space.
  std::vector<uint8_t> buf(20000);
  EXPECT_EQ(io_->LoadFile("cut.bin", buf.data(), int(buf.size()), &size, true), nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(BkIO, LoadsIntoACallersBufferHonourItsSize) {
  const Bytes text = Text(5000);
  WriteDisc("packed.bin", Pack(text));
  WriteDisc("plain.bin", Pattern(3000));
  // The vector is 1000 bytes longer than the 5000 offered to LoadFile, so buf[5000] serves as a
  // guard byte against writing past the limit.
  std::vector<uint8_t> buf(6000, 0xEE);
  int size = 0;
  EXPECT_EQ(io_->LoadFile("packed.bin", buf.data(), 5000, &size, true), buf.data());
  EXPECT_EQ(size, 5000);
  EXPECT_EQ(std::memcmp(buf.data(), text.data(), 5000), 0);
  EXPECT_EQ(buf[5000], 0xEE);
  // Wipes the text of the first load. Otherwise the check of buf[2999] below would meet old text
  // instead of the 0xEE mark.
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(io_->LoadFile("packed.bin", buf.data(), 4999, &size, true), nullptr);  // unpacks larger
  EXPECT_EQ(size, 0);
  // One byte short for a 3000-byte file: the load is refused whole, not cut to 2999 bytes, and the
  // byte just past the limit keeps its mark.
  EXPECT_EQ(io_->LoadFile("plain.bin", buf.data(), 2999, &size, false), nullptr);
  EXPECT_EQ(buf[2999], 0xEE);
  EXPECT_EQ(io_->LoadFile("plain.bin", buf.data(), 3000, &size, false), buf.data());
  EXPECT_EQ(size, 3000);
}

TEST_F(BkIO, ArchivesHeldInMemory) {
  const Bytes text = Text(9000);
  const Bytes packed = Pack(text);
  // Entries are numbered in the order given here: "stored" is entry 0 and "packed" is entry 1.
  WriteDisc("level.big", brisko::tools::BigWrite({{"stored", Pattern(700)}, {"packed", packed}}));
  WriteDisc("other.big", brisko::tools::BigWrite({{"x", Pattern(10)}}));
  const bkIO::Handle h = io_->AddBigFileMem("level.big", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM);
  ASSERT_NE(h, 0);
  EXPECT_EQ(io_->mBigFiles[0].mHandle, h);
  EXPECT_STREQ(io_->mBigFiles[0].mName.c_str(), "level.big");
  EXPECT_EQ(io_->GetBigFileEntryCount(h), 2);
  EXPECT_EQ(io_->GetBigFileEntrySize(h, 0), 700);
  // For a packed entry the size is the unpacked one, 9000, unlike FileSize on a packed disc file.
  EXPECT_EQ(io_->GetBigFileEntrySize(h, 1), 9000);
  EXPECT_EQ(io_->GetBigFileEntryCount(12345), -1);
  // Entries still open by name through the file system.
  int size = 0;
  // The entry was written as "packed", so finding it as "PACKED" shows that the lookup ignores
  // case.
  void* e = io_->LoadFile("PACKED", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true);
  EXPECT_EQ(size, 9000);
  MemMgr::Free(e);

  io_->DelBigFile(h);
  // A free slot holds -1, while a failed AddBigFileMem answers 0; the two values must not be mixed
  // up. The old handle is no longer known after the delete.
  EXPECT_EQ(io_->mBigFiles[0].mHandle, -1);
  EXPECT_EQ(io_->GetBigFileEntryCount(h), -1);
  const bkIO::Handle o = io_->AddBigFileMem("other.big", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM);
  EXPECT_EQ(io_->mBigFiles[0].mHandle, o);  // the freed slot is taken again
  io_->DelBigFile(o);
  EXPECT_EQ(io_->AddBigFileMem("missing.big", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM), 0);
}

TEST_F(BkIO, TenArchivesInMemoryAtMost) {
  std::vector<bkIO::Handle> handles;
  for (int i = 0; i < 11; ++i) {
    const std::string name = "a" + std::to_string(i) + ".big";
    WriteDisc(name, brisko::tools::BigWrite({{"x", Pattern(10)}}));
  }
  // Fills the ten slots with a0 to a9 and leaves a10 as the one too many.
  for (int i = 0; i < 10; ++i)
    handles.push_back(io_->AddBigFileMem(("a" + std::to_string(i) + ".big").c_str(),
                                         MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM));
  for (bkIO::Handle h : handles) EXPECT_NE(h, 0);
  EXPECT_EQ(io_->AddBigFileMem("a10.big", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(io_->mBigFiles[i].mHandle, handles[size_t(i)]);
  // Two AddBigFile calls for one archive must answer the same value, even while the ten memory
  // slots are taken.
  EXPECT_EQ(io_->AddBigFile("a10.big"), io_->AddBigFile("a10.big"));
  io_->DelBigFile(io_->AddBigFile("a10.big"));
  for (bkIO::Handle h : handles) io_->DelBigFile(h);
}

TEST_F(BkIO, MissingFilesGiveSizeZero) {
  // A starting value other than 0 proves that the call sets size for a missing file.
  int size = 7;
  void* block = io_->LoadFile("missing.bin", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, &size, true);
  EXPECT_EQ(size, 0);
  // The test does not settle whether a missing file gives null or a block; if there is a block, it
  // is freed here.
  if (block) MemMgr::Free(block);
  EXPECT_EQ(io_->FileSize("missing.bin"), 0);
}

}  // namespace
