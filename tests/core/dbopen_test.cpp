// Opening the database from disc files through the file layer, as start-up does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../foundation/system/filesys_fixture.h"
#include "attrib_fixture.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/memalloc.h"

namespace {

class DbOpen : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    attribtest::BringUp();
    FileSysTest::SetUp();
    bkIO::Create();
    bkIDatabase::Create();
    // Cleared last, so that a test searching the printed text finds only what its own calls
    // printed.
    attribtest::Printed().clear();
  }
  void TearDown() override {
    // The vaults go first, while the database object and the disc they were loaded through still
    // exist.
    Attrib::ShutdownVaults();
    bkIDatabase::Destroy();
    FileSysTest::TearDown();
  }
  // One text gives two images, and both must lie in data/db under these names for
  // InitialiseDatabase to find them.
  void WriteDatabase(const std::string& text) {
    const auto images = attribtest::WriteText(text);
    WriteDisc("data/db/db.vlt", images.vlt);
    WriteDisc("data/db/db.bin", images.bin);
  }
  // Comparing this before and after a failed load shows whether a file buffer stayed behind in the
  // default pool.
  static int PoolFree() { return MEM_freebytes(MemMgr::PoolClass(MemMgr::DEF_POOL)); }
};

TEST_F(DbOpen, InitialiseDatabaseReadsTheDatabaseFolder) {
  WriteDatabase("class c\ncollection c x\nint32 n = 5\n");
  ASSERT_TRUE(bkIDatabase::InitialiseDatabase()) << attribtest::Printed();
  // The handle belongs to the caller and is given back before TearDown shuts the vaults down.
  bkDBCollection* h = bkIDatabase::GetCollection("c", "x");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetInt32FromArray("n", 0), 5);
  bkIDatabase::DestroyCollection(h);
}

TEST_F(DbOpen, MissingOrBadFilesLeaveTheDatabaseEmpty) {
  // Taken once before both attempts, so the second comparison would also show bytes lost by the
  // first.
  const int before = PoolFree();
  EXPECT_FALSE(bkIDatabase::InitialiseDatabase());  // nothing on the disc
  EXPECT_EQ(PoolFree(), before);
  EXPECT_EQ(Attrib::FindFileRecord(Attrib::StringToAssetID("db.bin")), nullptr);

  // Both files can be read but are no vault images, so the load gets as far as the vault's refusal
  // and has two buffers to return.
  WriteDisc("data/db/db.vlt", filetest::Pattern(300));
  WriteDisc("data/db/db.bin", filetest::Pattern(100));
  EXPECT_FALSE(bkIDatabase::InitialiseDatabase());
  EXPECT_NE(attribtest::Printed().find("vault refused"), std::string::npos);
  EXPECT_EQ(PoolFree(), before);  // both files were given back
  EXPECT_EQ(bkIDatabase::GetClass("c"), nullptr);
  EXPECT_EQ(Attrib::FindFileRecord(Attrib::StringToAssetID("db.bin")), nullptr);
}

#ifdef BRISKO_TEST_DISC_DIR
TEST_F(DbOpen, TheTestDiscDatabaseLoads) {
  const std::filesystem::path dir = std::filesystem::path(BRISKO_TEST_DISC_DIR) / "data" / "db";
  for (const char* name : {"db.vlt", "db.bin"}) {
    std::ifstream in(dir / name, std::ios::binary);
    ASSERT_TRUE(in) << (dir / name);
    // The files are copied byte for byte onto the fixture's own disc, so the load takes the same
    // path as in the tests above.
    WriteDisc(std::string("data/db/") + name,
              filetest::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  ASSERT_TRUE(bkIDatabase::InitialiseDatabase()) << attribtest::Printed();
  bkDBCollection* child = bkIDatabase::GetCollection("core_test", "child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetInt32FromArray("version", 0), 2);
  EXPECT_EQ(child->GetFloatFromArray("weights", 1), 0.25f);
  EXPECT_STREQ(child->GetString("label"), "test disc");
  EXPECT_EQ(child->GetInt32FromArray("numbers", 4), 8);
  // A reference reads back as the key of the collection it names, so it is compared with a key and
  // not with a handle.
  EXPECT_EQ(child->GetRefCollectionFromArray(bkIDatabase::GetKey("partner"), 0), bkIDatabase::GetKey("child"));
  // Starts at zero, so the -2 below can only come from the database.
  hmVector3 p(0, 0, 0);
  EXPECT_TRUE(child->GetVector3FromArray("position", 0, p));
  EXPECT_EQ(p.z, -2.0f);
  bkIDatabase::DestroyCollection(child);
}
#endif

}  // namespace
