// Vault files: chunk walking, fix-ups, refusal of damaged files, the file and
// vault registries, reference counts and deferred deletion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "attrib_fixture.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "sdk/mem/ptr32.h"

namespace {

using attribtest::AttribTest;
using attribtest::Be32;
using attribtest::SetBe16;
using attribtest::SetBe32;
using brisko::tools::vault::VaultImages;
using brisko::tools::vault::VaultLayout;

// base is the root, a and c are its children, and b is a child of a. b and c set nothing
// themselves, so what they answer is inherited. The reference counts in the tests follow from this
// tree, so a new child changes them.
constexpr const char* kSmall = R"(
class kids
field int32 age
collection kids base
int32 age = 8
string name = "base"
int32[] marks = 1 2 3
collection kids a : base
int32 age = 9
collection kids b : a
collection kids c : base
)";

Attrib::Key K(const char* s) { return Attrib::StringToKey(s); }

// ---- hand-made vaults: Vers, DepN (db.vlt, db.bin[, extra]), DatN with four
// zero words at offsets 56..68, then PtrN with the given entries.
struct Fixup {
  // Offset of the word to patch, within the block last chosen by an entry of kind 2.
  uint32_t word;
  // Kind 2 makes block index the base for later entries, 3 stores the address of operand inside
  // block index, 1 stores null, and 0 and 5 end the table.
  uint16_t kind, index;
  uint64_t operand;
};

// Writes big-endian chunks, each with a 4-byte id and a 4-byte size that counts those 8 bytes too.
// The order of the keys in DepN gives the block numbers that fix-ups use: 0 is the vault itself, 1
// is db.bin and 2 the extra dependency.
std::vector<uint8_t> RawVault(const std::vector<Fixup>& fixups, const char* extraDependency = nullptr) {
  std::vector<uint8_t> d;
  auto be = [&](uint64_t v, int w) {
    for (int i = w - 1; i >= 0; --i) d.push_back(uint8_t(v >> (8 * i)));
  };
  be(0x56657273, 4), be(16, 4), be(7, 8);  // Vers
  const uint32_t deps = extraDependency ? 3 : 2;
  be(0x4465704E, 4), be(16 + 8 * deps, 4), be(0, 4), be(deps, 4);
  be(K("db.vlt"), 8), be(K("db.bin"), 8);
  if (extraDependency) be(K(extraDependency), 8);
  const uint32_t dat = uint32_t(d.size());
  be(0x4461744E, 4), be(24, 4), be(0, 8), be(0, 8);
  // The tests patch offsets 56 and 60 by number. Vers takes 16 bytes and DepN 32, so DatN starts
  // at 48 and its data at 56; a third dependency moves that to 64.
  EXPECT_EQ(dat + 8, extraDependency ? 64u : 56u);
  be(0x5074724E, 4), be(8 + 16 * fixups.size(), 4);
  for (const Fixup& f : fixups) be(f.word, 4), be(f.kind, 2), be(f.index, 2), be(f.operand, 8);
  return d;
}

class AttribVault : public AttribTest {
 protected:
  // Registers a 64-byte data file and makes a vault of raw; returns the vault.
  Attrib::Vault* MakeRaw(const std::vector<uint8_t>& raw) {
    // Fix-ups are applied in this memory, so Word can read their results from mVault afterwards.
    mVault = ToPool(raw);
    mBin = ToPool(std::vector<uint8_t>(64, 0xAB));
    // The data file goes in first, because a fix-up into a dependency that is not loaded makes
    // AddVault fail.
    Attrib::AddDepFile("db.bin", mBin, 64);
    return Attrib::AddVault("db.vlt", mVault, uint32_t(raw.size()));
  }
  uint32_t Word(uint32_t at) const { return Be32(std::vector<uint8_t>(mVault + at, mVault + at + 4), 0); }
  // Patched words are 32 bits wide, so the address is cut to that width before it is compared.
  uint32_t BinAddress(uint32_t offset) const { return uint32_t(reinterpret_cast<uintptr_t>(mBin + offset)); }

  uint8_t* mVault = nullptr;
  uint8_t* mBin = nullptr;
};

// Each row is a whole fix-up table, applied from the top until an end entry.
TEST_F(AttribVault, FixupTables) {
  const struct {
    const char* why;
    std::vector<Fixup> fixups;
    uint32_t expected[2];  // words at 56 and 60; ~0u: the bin address of that offset
  } cases[] = {
      {"an end entry first applies nothing", {{0, 0, 0, 0}, {0, 2, 0, 0}, {56, 3, 1, 4}, {0, 0, 0, 0}}, {0, 0}},
      {"operand 0 stores the block's start", {{0, 2, 0, 0}, {56, 3, 1, 0}, {0, 0, 0, 0}}, {~0u, 0}},
      {"kind 5 ends the table like kind 0", {{0, 2, 0, 0}, {56, 3, 1, 8}, {0, 5, 0, 0}, {60, 3, 1, 4}}, {~8u, 0}},
      {"kind 1 stores null", {{0, 2, 0, 0}, {56, 3, 1, 8}, {56, 1, 0, 0}, {0, 0, 0, 0}}, {0, 0}},
      {"kind 4 into a file (no vault) stores null", {{0, 2, 0, 0}, {60, 3, 1, 4}, {60, 4, 1, 99}, {0, 0, 0, 0}}, {0, 0}},
      {"a new base applies to what follows", {{0, 2, 1, 0}, {0, 3, 1, 16}, {0, 2, 0, 0}, {60, 3, 1, 16}, {0, 0, 0, 0}},
       {0, ~16u}},
  };
  for (const auto& c : cases) {
    Attrib::Vault* v = MakeRaw(RawVault(c.fixups));
    ASSERT_NE(v, nullptr) << c.why << "\n" << attribtest::Printed();
    EXPECT_EQ(v->Version(), 7u);
    for (int i = 0; i < 2; ++i) {
      const uint32_t e = c.expected[i];
      // The top bit marks an encoded offset: ~8u is 0xFFFFFFF7, and ~e turns it back into 8. A
      // plain 0 means that the word itself must be 0.
      const uint32_t want = (e & 0x80000000u) ? BinAddress(~e) : e;
      EXPECT_EQ(Word(56 + 4 * i), want) << c.why << ", word " << i;
    }
    // AddVault hands back the existing vault when the name is known, so without this the next row
    // would get the vault of the row before.
    Attrib::ShutdownVaults();
  }
}

TEST_F(AttribVault, MissingDependencyIsAnEmptyPoolBlock) {
  Attrib::Vault* v = MakeRaw(RawVault({{0, 0, 0, 0}}, "nothing.bin"));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->DependencyCount(), 3u);
  EXPECT_EQ(v->GetDataBlock(2).Kind(), Attrib::DataBlock::kPoolMemory);
  EXPECT_EQ(v->GetDataBlock(2).mData, nullptr);
  EXPECT_EQ(v->GetDataBlock(1).Kind(), Attrib::DataBlock::kFile);
  uint32_t n = 0;
  const Attrib::Key* deps = v->GetDependencyList(n);
  // The vault's own entry is left out of this list, so deps[1] is block 2.
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(deps[1], K("nothing.bin"));
  EXPECT_TRUE(v->IsAssetDependency(1));
  // Fix-ups into it are refused rather than followed.
  Attrib::ShutdownVaults();
  // Kind 3 with index 2 aims at the block without data, so the whole vault is refused and null
  // comes back.
  EXPECT_EQ(MakeRaw(RawVault({{0, 2, 0, 0}, {56, 3, 2, 0}, {0, 0, 0, 0}}, "nothing.bin")), nullptr);
  EXPECT_NE(attribtest::Printed().find("missing data block"), std::string::npos);
}

TEST_F(AttribVault, RegistriesAndCounts) {
  const VaultImages images = Write(kSmall);
  ASSERT_TRUE(Load(images));
  const Attrib::FileRecord* vlt = Attrib::FindFileRecord(K("db.vlt"));
  const Attrib::FileRecord* bin = Attrib::FindFileRecord(K("db.bin"));
  ASSERT_TRUE(vlt && bin);
  EXPECT_EQ(vlt->mRefCount, 0u);  // given back once the vault was initialised
  EXPECT_EQ(bin->mRefCount, 1u);
  Attrib::Vault* v = Attrib::FindVault(K("db.vlt"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->DataBlockCount(), 3u);  // two dependencies and the database export
  // One for being made, one for the database, one per class and collection.
  EXPECT_EQ(v->RefCount(), 1u + 1u + 1u + 4u);
  // Null and size 0 describe no vault at all, so getting v back shows that the name is looked up
  // before the data is used.
  EXPECT_EQ(Attrib::AddVault("db.vlt", nullptr, 0), v);  // a second vault of the name is the first
  EXPECT_EQ(Attrib::AddDepFile("db.bin", nullptr, 0), 0);
  EXPECT_EQ(Attrib::FindFileRecord(K("db.bin"))->mMemory, bin->mMemory);

  const Attrib::Class* cls = bkIDatabase::GetClass("kids");
  // One for the class itself and one for each of its four collections.
  EXPECT_EQ(cls->RefCount(), 1u + 4u);
  const struct {
    const char* name;
    uint32_t refs;
  } collections[] = {{"base", 1 + 2}, {"a", 1 + 1}, {"b", 1}, {"c", 1}};
  // Each child holds a reference to its parent: base has a and c, a has b, while b and c have no
  // children.
  for (const auto& c : collections) EXPECT_EQ(cls->GetCollection(K(c.name))->RefCount(), c.refs) << c.name;
  bkDBCollection* h = bkIDatabase::GetCollection("kids", "b");
  EXPECT_EQ(cls->GetCollection(K("b"))->RefCount(), 2u);
  bkIDatabase::DestroyCollection(h);
  EXPECT_EQ(cls->GetCollection(K("b"))->RefCount(), 1u);
}

// A count of zero only queues a collection; Update removes it. Until then lookups still find it,
// so a raw pointer such as b stays usable up to that Update.
TEST_F(AttribVault, DeletionWaitsForTheGarbageCollection) {
  ASSERT_TRUE(Load(Write(kSmall)));
  Attrib::Class* cls = bkIDatabase::GetClass("kids");
  Attrib::Collection* b = cls->GetCollection(K("b"));
  bkDBCollection* h = bkIDatabase::GetCollection("kids", "b");
  b->Release();  // its own reference: the open handle keeps it
  bkIDatabase::Update(0);
  ASSERT_EQ(cls->GetCollection(K("b")), b);
  EXPECT_EQ(h->GetInt32FromArray("age", 0), 9);  // read through the parent
  bkIDatabase::DestroyCollection(h);             // the last reference: queued, not yet gone
  EXPECT_EQ(cls->GetCollection(K("b")), b);
  EXPECT_EQ(Attrib::Database::sThis->QueuedCollections(), 1u);
  Attrib::Database::sThis->Delete(b);  // queued twice is still once
  EXPECT_EQ(Attrib::Database::sThis->QueuedCollections(), 1u);
  bkIDatabase::Update(0);
  EXPECT_EQ(cls->GetCollection(K("b")), nullptr);
  EXPECT_EQ(bkIDatabase::GetCollection("kids", "b"), nullptr);
  EXPECT_EQ(cls->GetCollection(K("a"))->RefCount(), 1u);  // b's reference went with it
  EXPECT_EQ(cls->RefCount(), 1u + 3u);
  EXPECT_EQ(Attrib::Database::sThis->QueuedCollections(), 0u);
}

TEST_F(AttribVault, AParentGoesAfterItsLastChild) {
  ASSERT_TRUE(Load(Write(kSmall)));
  Attrib::Class* cls = bkIDatabase::GetClass("kids");
  // Takes a from 2 to 1: the reference held by b is left, so a is not queued yet.
  cls->GetCollection(K("a"))->Release();  // a still has b
  cls->GetCollection(K("b"))->Release();
  bkIDatabase::Update(0);  // b goes, which lets a go in the next pass of the same collection
  EXPECT_EQ(cls->GetCollection(K("b")), nullptr);
  EXPECT_EQ(cls->GetCollection(K("a")), nullptr);
  ASSERT_NE(cls->GetCollection(K("base")), nullptr);
  EXPECT_EQ(cls->GetCollection(K("base"))->RefCount(), 1u + 1u);  // c remains
  bkDBCollection* c = bkIDatabase::GetCollection("kids", "c");
  EXPECT_EQ(c->GetInt32FromArray("marks", 2), 3);
  bkIDatabase::DestroyCollection(c);
}

TEST_F(AttribVault, DeinitialisingTakesEverythingBack) {
  ASSERT_TRUE(Load(Write(kSmall)));
  Attrib::Vault* v = Attrib::FindVault(K("db.vlt"));
  v->Deinitialize();
  EXPECT_EQ(Attrib::Database::sThis, nullptr);  // deleted itself at the end of the collection
  EXPECT_EQ(v->RefCount(), 1u);                 // only the making reference is left
  EXPECT_EQ(Attrib::FindFileRecord(K("db.bin"))->mRefCount, 0u);
  // With the database gone, the front end answers null instead of reaching through sThis.
  EXPECT_EQ(bkIDatabase::GetCollection("kids", "base"), nullptr);
  // Release returns true when it gives up the last reference. The vault then leaves the registry,
  // so v must not be used after this.
  EXPECT_TRUE(v->Release());
  EXPECT_EQ(Attrib::FindVault(K("db.vlt")), nullptr);
}

// ---- damaged vaults are refused and the database stays empty

struct Damage {
  const char* why;
  const char* message;  // the reason printed
  std::function<void(VaultImages&, const VaultLayout&)> apply;
};

// The fix-up entry that patches word (any word: ~0u) with the given kind and
// block; the chunk's end when there is none.
uint32_t FindFixup(const VaultImages& img, const VaultLayout& l, uint32_t word, uint16_t kind, uint16_t index) {
  const uint32_t end = l.ptrChunk + Be32(img.vlt, l.ptrChunk + 4);
  // Kind and index are compared as one word: kind 3 into block 1 is 0x00030001.
  for (uint32_t at = l.ptrChunk + 8; at + 16 <= end; at += 16)
    if ((word == ~0u || Be32(img.vlt, at) == word) && Be32(img.vlt, at + 4) == (uint32_t(kind) << 16 | index))
      return at;
  ADD_FAILURE() << "no such fix-up";
  // ADD_FAILURE does not stop the test, so the caller still writes at this offset; giving it the
  // last entry keeps that write inside the image.
  return end - 16;
}

TEST_F(AttribVault, DamagedVaultsAreRefused) {
  // Each row breaks one rule and gives the message expected for it. Chunk sizes lie at offset 4 of
  // a chunk. Export entries are 24 bytes and start at offset 16 of ExpN, with the type at 8, the
  // size at 16 and the record's offset at 20. So 24 * 2 picks the third entry, the first
  // collection after the database and the class.
  const Damage cases[] = {
      {"chunk smaller than its header", "chunk size out of the file", [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.depChunk + 4, 4); }},
      {"chunk past the end", "chunk size out of the file", [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.expChunk + 4, 0x7FFFFFF0); }},
      {"truncated file", "chunk size out of the file", [](VaultImages& i, const VaultLayout&) { i.vlt.erase(i.vlt.end() - 3, i.vlt.end()); }},
      {"DepN count past its chunk", "DepN count past its chunk", [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.depChunk + 12, 3); }},
      {"no dependencies", "no dependencies", [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.depChunk + 12, 0); }},
      {"ExpN count past its chunk", "ExpN count past its chunk", [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.expChunk + 12, 999); }},
      {"export record outside the vault", "export record outside the vault",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.expChunk + 16 + 24 * 2 + 20, 0xFFFFFF00); }},
      {"short collection record", "short collection record",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.expChunk + 16 + 24 * 2 + 16, 20); }},
      {"collection entries past their record", "collection entries past their record",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.collectionRecords[0] + 32, 5000); }},
      {"fix-up table without an end", "PtrN table runs past its chunk",
       [](VaultImages& i, const VaultLayout& l) { SetBe16(i.vlt, l.ptrChunk + Be32(i.vlt, l.ptrChunk + 4) - 12, 1); }},
      {"fix-up before any base", "fix-up before any base", [](VaultImages& i, const VaultLayout& l) { SetBe16(i.vlt, l.ptrChunk + 12, 1); }},
      {"fix-up base out of range", "fix-up base is no loaded block", [](VaultImages& i, const VaultLayout& l) { SetBe16(i.vlt, l.ptrChunk + 14, 9); }},
      {"fix-up word outside its block", "fix-up word outside its block",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.ptrChunk + 8 + 16, 0x00FFFFF0); }},
      {"fix-up target outside its block", "fix-up target outside its block",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.ptrChunk + 8 + 16 + 12, 0x7FFFFFFF); }},
      {"fix-up patching the fix-up table", "fix-up patches the fix-up table",
       [](VaultImages& i, const VaultLayout& l) { SetBe32(i.vlt, l.ptrChunk + 8 + 16, l.ptrChunk + 8 + 16 + 12); }},
      {"fix-up into a dependency that is not loaded", "fix-up into a missing data block",
       [](VaultImages& i, const VaultLayout& l) { i.vlt[l.depChunk + 24] ^= 1; }},
      {"type names outside the files", "type names outside the loaded files",
       [](VaultImages& i, const VaultLayout& l) {
         // The first fix-up after the base patches the database's type-name pointer.
         SetBe32(i.vlt, FindFixup(i, l, l.databaseRecord + 12, 3, 0), l.databaseRecord + 12 + 4);
         // The fix-up now patches the word after this one, so the zero stays and the type names
         // point nowhere.
         SetBe32(i.vlt, l.databaseRecord + 12, 0);
       }},
      {"layout value outside the layout block", "layout field outside the layout block",
       [](VaultImages& i, const VaultLayout& l) {
         const uint32_t field = l.classRecords[0];  // definitions' offsets are checked against the layout size
         // With 0 here no layout bytes are left, so even age, the only field, lies outside.
         SetBe32(i.vlt, field + 28, 0);
       }},
      {"array outside the files", "array outside the loaded files",
       [](VaultImages& i, const VaultLayout& l) {
         // Point the array's fix-up at the last byte of the data file. "base"
         // has two entries ("name", "marks") of two types; "age" is in its layout.
         const uint32_t marks = l.collectionRecords[0] + 48 + 8 * 2 + 16 * 1 + 8;
         // Offset 12 of the entry is the low half of its 8-byte operand. The last byte is still
         // inside the file, so the fix-up itself passes and the array check has to notice that no
         // array fits there. marks is 88 bytes into the record: 48 + 16 + 16 + 8.
         SetBe32(i.vlt, FindFixup(i, l, marks, 3, 1) + 12, uint32_t(i.bin.size() - 1));
       }},
  };
  for (const Damage& d : cases) {
    VaultLayout layout;
    VaultImages images = Write(kSmall, &layout);
    d.apply(images, layout);
    // Empties the log, so that a message from an earlier row cannot satisfy the search below.
    attribtest::Printed().clear();
    EXPECT_FALSE(Load(images)) << d.why;
    EXPECT_NE(attribtest::Printed().find(std::string("vault refused: ") + d.message), std::string::npos)
        << d.why << ": " << attribtest::Printed();
    // A refused vault must leave nothing behind: no database, no vault and no file record.
    EXPECT_EQ(Attrib::Database::sThis, nullptr) << d.why;
    EXPECT_EQ(bkIDatabase::GetClass("kids"), nullptr) << d.why;
    EXPECT_EQ(bkIDatabase::GetCollection("kids", "base"), nullptr) << d.why;
    EXPECT_EQ(Attrib::FindVault(K("db.vlt")), nullptr) << d.why;
    EXPECT_EQ(Attrib::FindFileRecord(K("db.vlt")), nullptr) << d.why;
    EXPECT_EQ(Attrib::FindFileRecord(K("db.bin")), nullptr) << d.why;
    // The same files undamaged still load afterwards.
    Attrib::ShutdownVaults();
    ASSERT_TRUE(Load(Write(kSmall))) << d.why;
    Attrib::ShutdownVaults();
  }
}

TEST(VaultText, NumbersBeyondSixtyFourBitsAreRefusedWithTheirLine) {
  // The limit is the range of a signed 64-bit integer, about 9.22e18 either way, even though the
  // field is a float.
  const struct { const char* value; bool taken; } cases[] = {
      {"9.2e18", true}, {"-9.2e18", true}, {"3e+50", false}, {"-1e19", false}, {"1e999", false}};
  for (const auto& c : cases) {
    brisko::tools::vault::VaultSpec plan;
    std::string error;
    const std::string text = std::string("class kids\nfield float weight\ncollection kids base\nfloat weight = ") +
                             c.value + "\n";
    EXPECT_EQ(brisko::tools::vault::ParseVaultText(text, &plan, &error), c.taken) << c.value;
    if (!c.taken) {
      // rfind with position 0 tests for a prefix. The value stands on the fourth line of the text
      // built above.
      EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
    }
  }
}

TEST_F(AttribVault, UnknownChunksAndExportsAreSteppedOver) {
  VaultLayout layout;
  VaultImages images = Write(kSmall, &layout);
  // An unknown chunk id, and an export of a type without a policy.
  images.vlt[0] = 'X';
  // Entry 1 is the class. Overwriting the upper half of its 8-byte type key gives a type without a
  // policy, which is skipped while the rest of the vault still loads.
  SetBe32(images.vlt, layout.expChunk + 16 + 24 * 1 + 8, 0x12345678);
  ASSERT_TRUE(Load(images)) << attribtest::Printed();
  EXPECT_EQ(Attrib::FindVault(K("db.vlt"))->Version(), 0u);  // "Vers" was not recognised
  EXPECT_EQ(bkIDatabase::GetClass("kids"), nullptr);           // its class record was skipped
}

TEST_F(AttribVault, ASelfParentIsNoParent) {
  VaultLayout layout;
  VaultImages images = Write(kSmall, &layout);
  // Collection "c" names itself as its parent.
  const uint32_t c = layout.collectionRecords[3];
  // The record starts with the collection's own key and holds the parent's key at offset 16, so
  // this copies the first over the second.
  std::copy(images.vlt.begin() + c, images.vlt.begin() + c + 8, images.vlt.begin() + c + 16);
  ASSERT_TRUE(Load(images));
  EXPECT_NE(attribtest::Printed().find("is not loaded"), std::string::npos);
  bkDBCollection* h = bkIDatabase::GetCollection("kids", "c");
  ASSERT_NE(h, nullptr);
  // Through base this would read 1. The bad parent is dropped with a message, and the load still
  // succeeds.
  EXPECT_EQ(h->GetInt32FromArray("marks", 0), 0);  // nothing inherited, and no endless walk
  bkIDatabase::DestroyCollection(h);
}

TEST_F(AttribVault, ExportManager) {
  Attrib::ExportManager& m = Attrib::Database::GetExportPolicies();
  ASSERT_EQ(m.Count(), 3);
  // Indexes follow the rising order of the type keys, so they say nothing about the order of
  // registration.
  for (int i = 1; i < m.Count(); ++i) EXPECT_LT(m.GetExportPolicyTypeByIndex(i - 1), m.GetExportPolicyTypeByIndex(i));
  for (Attrib::Key t : {Attrib::gDatabaseType, Attrib::gClassType, Attrib::gCollectionType}) {
    const int i = m.GetExportPolicyIndex(t);
    ASSERT_GE(i, 0);
    EXPECT_EQ(m.GetExportPolicy(t), m.GetExportPolicyByIndex(i));
  }
  EXPECT_EQ(Attrib::gCollectionType, K("Attrib::CollectionLoadData"));
  EXPECT_EQ(m.GetExportPolicy(1), nullptr);
  EXPECT_EQ(m.GetExportPolicyIndex(1), -1);
  EXPECT_EQ(m.GetExportPolicyByIndex(3), nullptr);
  EXPECT_EQ(m.GetExportPolicyTypeByIndex(3), 0u);
  // The database record counts as an exported block and the class record does not, which fits the
  // three data blocks in RegistriesAndCounts.
  EXPECT_TRUE(m.GetExportPolicy(Attrib::gDatabaseType)->IsExported(0));
  EXPECT_FALSE(m.GetExportPolicy(Attrib::gClassType)->IsExported(0));
}

}  // namespace
