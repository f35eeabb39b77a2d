// The attribute database read through the game's front end: a vault with
// parents, layout fields, arrays and references answers every typed getter,
// and whatever is missing reads neutral.
#include <gtest/gtest.h>

#include <cstring>

#include "attrib_fixture.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "foundation/math/mat4math.h"

namespace {

using attribtest::AttribTest;

// Names declared as ordinary fields go to the layout block of the class, other names to the
// collection's own attribute table. The @ marks pick a storage form: @bin puts the value in the
// data file, @ptrs gives an array of element pointers, @wide a 16-byte array header. tetherball
// sets only level and plain, and tetherball_dare only flag, so their other answers come from a
// parent. The tests repeat these literals, so change both together.
constexpr const char* kDatabase = R"(
class character
field int32 age
collection character kid_a
int32 age = 9
collection character kid_b
int32 age = 10

class minigames
field int32 level
field float[4] speeds
field string title
field int32 tuning static
field Attrib::RefSpec owner hidden
collection minigames base
int32 level = 1
float[] speeds = 1.5 2.5
string title = "Base"
int32 plain = 42
int8 signedbyte = -1
uint8 byte = 255
int16 short = -2
uint16 ushort = 65535
uint32 big = 4000000000
float ratio = 0.25
bool flag = true
string name = "Tetherball"
int32 inbin @bin = 77
hmVector3 pos = (1 2 3)
hmVector4 colour = (0.5 0.25 0.125 1)
int32[] scores = 10 20 30
string[] names = "one" "two"
hmVector3[] spots @ptrs = (1 0 0) (0 1 0)
int16[] wide @wide = 7 8
Attrib::RefSpec opponent = character/kid_b
Attrib::RefSpec[] team = character/kid_a character/kid_b
Structs::BK_HighScore[] highscores = {3 "hs_holder" 1234}
Structs::BK_Ability[] abilities = {1 50 7} {2 60 8}
Structs::BK_AccessibilityPopup[] popups = {-1 "title" "body"}
Structs::MGDS_ScoreRecord[] scorerecords = {4 100}
collection minigames tetherball : base
int32 level = 2
int32 plain = 43
collection minigames tetherball_dare : tetherball
bool flag = false
)";

// Loads kDatabase afresh for each test and closes the handles given out by Open before the base
// fixture's own TearDown. An open handle holds a reference, so one left open would keep its
// collection alive.
class AttribDb : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    ASSERT_TRUE(Load(Write(kDatabase))) << attribtest::Printed();
  }
  // Opens a collection of "minigames" for one test case, closed at the end.
  bkDBCollection* Open(const char* name) {
    bkDBCollection* h = bkIDatabase::GetCollection("minigames", name);
    if (h) mOpen.push_back(h);
    return h;
  }
  void TearDown() override {
    for (bkDBCollection* h : mOpen) bkIDatabase::DestroyCollection(h);
    AttribTest::TearDown();
  }
  // One entry per successful Open, even for the same collection: IntegerGetters opens 28 handles
  // in its loop and leaves them all to TearDown.
  std::vector<bkDBCollection*> mOpen;
};

// Picks the getter, not the stored type, so one attribute can be read in two ways: signedbyte is
// -1 as I8 and 255 as U8.
enum Kind { I8, U8, I16, U16, I32, U32, Bool };

// Widens the result to int64_t, so signed and unsigned answers compare exactly in one table. The
// stored 4000000000 stays itself through U32 and becomes 4000000000 - 4294967296 = -294967296
// through I32.
int64_t Read(const bkDBCollection& c, Kind k, const char* name, int i) {
  switch (k) {
    case I8: return c.GetInt8FromArray(name, i);
    case U8: return c.GetUInt8FromArray(name, i);
    case I16: return c.GetInt16FromArray(name, i);
    case U16: return c.GetUInt16FromArray(name, i);
    case I32: return c.GetInt32FromArray(name, i);
    case U32: return c.GetUInt32FromArray(name, i);
    case Bool: return c.GetBoolFromArray(name, i);
  }
  // Reached only for a value outside Kind. No row expects -99, so it shows up as a mismatch
  // instead of passing for the neutral 0.
  return -99;
}

// The same choice through the overloads that take a key; a row must give the same answer here as
// it does by name.
int64_t ReadByKey(const bkDBCollection& c, Kind k, const char* name, int i) {
  const Attrib::Key key = bkIDatabase::GetKey(name);
  switch (k) {
    case I8: return c.GetInt8FromArray(key, i);
    case U8: return c.GetUInt8FromArray(key, i);
    case I16: return c.GetInt16FromArray(key, i);
    case U16: return c.GetUInt16FromArray(key, i);
    case I32: return c.GetInt32FromArray(key, i);
    case U32: return c.GetUInt32FromArray(key, i);
    case Bool: return c.GetBoolFromArray(key, i);
  }
  return -99;
}

// Lookup goes from the collection to its parents and the nearest value wins, even when it is
// false: tetherball_dare has its own flag = false, which must not fall through to base's true.
// Absent attributes and indexes outside 0..count-1 both read 0.
TEST_F(AttribDb, IntegerGetters) {
  const struct {
    const char* collection;
    const char* attr;
    Kind kind;
    int index;
    int64_t expected;
    const char* why;
  } cases[] = {
      {"base", "plain", I32, 0, 42, "value kept in the data word"},
      {"base", "plain", I32, 5, 0, "a plain value has no element 5"},
      {"base", "signedbyte", I8, 0, -1, "0xFF sign-extends"},
      {"base", "signedbyte", U8, 0, 255, "0xFF zero-extends"},
      {"base", "byte", U8, 0, 255, ""},
      {"base", "short", I16, 0, -2, ""},
      {"base", "ushort", U16, 0, 65535, ""},
      {"base", "ushort", I16, 0, -1, ""},
      {"base", "big", U32, 0, 4000000000ll, ""},
      {"base", "big", I32, 0, -294967296ll, "32 bits read as signed"},
      {"base", "flag", Bool, 0, 1, ""},
      {"base", "inbin", I32, 0, 77, "value in the data file"},
      {"base", "scores", I32, 0, 10, ""},
      {"base", "scores", I32, 2, 30, ""},
      {"base", "scores", I32, 3, 0, "past the count"},
      {"base", "scores", I32, -1, 0, "negative index"},
      {"base", "wide", I16, 1, 8, "16-byte array header"},
      {"base", "level", I32, 0, 1, "layout field"},
      {"tetherball", "level", I32, 0, 2, "own layout value"},
      {"tetherball", "plain", I32, 0, 43, "own value hides the parent's"},
      {"tetherball", "signedbyte", I8, 0, -1, "from the parent"},
      {"tetherball_dare", "plain", I32, 0, 43, "from the parent"},
      {"tetherball_dare", "big", U32, 0, 4000000000ll, "from the grandparent"},
      {"tetherball_dare", "flag", Bool, 0, 0, "own false hides the true"},
      {"tetherball_dare", "level", I32, 0, 2, "layout copied from the parent"},
      {"base", "missing", I32, 0, 0, "absent attribute"},
      {"base", "tuning", I32, 0, 0, "static field: no class has static data"},
      {"base", "owner", I32, 0, 0, "hidden layout field is not looked up"},
  };
  for (const auto& c : cases) {
    const bkDBCollection* h = Open(c.collection);
    ASSERT_NE(h, nullptr) << c.collection;
    EXPECT_EQ(Read(*h, c.kind, c.attr, c.index), c.expected) << c.collection << "/" << c.attr << "[" << c.index << "] " << c.why;
    EXPECT_EQ(ReadByKey(*h, c.kind, c.attr, c.index), c.expected) << c.collection << "/" << c.attr << " by key";
  }
}

TEST_F(AttribDb, FloatsStringsAndCounts) {
  const bkDBCollection* base = Open("base");
  const bkDBCollection* dare = Open("tetherball_dare");
  ASSERT_TRUE(base && dare);
  // The expected floats (0.25, 2.5, 1.5) are exact in binary, so EXPECT_EQ needs no tolerance.
  EXPECT_EQ(base->GetFloatFromArray("ratio", 0), 0.25f);
  EXPECT_EQ(base->GetFloatFromArray("speeds", 1), 2.5f);
  EXPECT_EQ(base->GetFloatFromArray("speeds", 2), 0.0f);  // capacity 4, count 2
  // speeds is a layout field, so tetherball_dare holds a copy handed down through tetherball,
  // which sets no speeds either.
  EXPECT_EQ(dare->GetFloatFromArray("speeds", 0), 1.5f);
  EXPECT_EQ(base->GetFloatFromArray("missing", 0), 0.0f);

  const struct {
    const bkDBCollection* c;
    const char* attr;
    int index;
    const char* expected;
  } texts[] = {
      {base, "name", 0, "Tetherball"}, {dare, "name", 0, "Tetherball"}, {base, "title", 0, "Base"},
      {base, "names", 0, "one"},       {base, "names", 1, "two"},       {base, "names", 2, nullptr},
      {base, "missing", 0, nullptr},   {base, "plain", 0, nullptr},  // 42 is no address of text
  };
  for (const auto& t : texts) {
    const char* got = t.index == 0 && std::strcmp(t.attr, "names") != 0 ? t.c->GetString(t.attr)
                                                                         : t.c->GetArrayString(t.attr, t.index);
    if (t.expected == nullptr) EXPECT_EQ(got, nullptr) << t.attr << "[" << t.index << "]";
    else EXPECT_STREQ(got, t.expected) << t.attr << "[" << t.index << "]";
  }
  EXPECT_STREQ(base->GetString(bkIDatabase::GetKey("name")), "Tetherball");

  // A single value counts as one element and a missing attribute as none. speeds counts the two
  // values given, not the capacity of four.
  const struct {
    const char* attr;
    int count;
  } counts[] = {{"scores", 3}, {"names", 2}, {"plain", 1}, {"speeds", 2}, {"missing", 0}, {"highscores", 1}};
  for (const auto& c : counts) {
    EXPECT_EQ(base->GetArrayCount(c.attr), c.count) << c.attr;
    EXPECT_EQ(base->GetArrayCount(bkIDatabase::GetKey(c.attr)), c.count) << c.attr;
  }
  // Get tells a missing attribute from one whose value is 0, which the integer getters cannot.
  EXPECT_NE(base->Get("plain"), nullptr);
  EXPECT_EQ(base->Get("missing"), nullptr);
}

// Vector and record getters return bool and write through their last argument; reference getters
// return a key, with 0 for none.
TEST_F(AttribDb, VectorsReferencesAndRecords) {
  const bkDBCollection* base = Open("base");
  ASSERT_NE(base, nullptr);
  // Starts at a value that pos does not hold, so a getter that returned true without writing would
  // fail the checks below.
  hmVector3 v3(9, 9, 9);
  ASSERT_TRUE(base->GetVector3FromArray("pos", 0, v3));
  EXPECT_EQ(v3.x, 1.0f);
  EXPECT_EQ(v3.y, 2.0f);
  EXPECT_EQ(v3.z, 3.0f);
  ASSERT_TRUE(base->GetVector3FromArray("spots", 1, v3));  // element pointers
  EXPECT_EQ(v3.x, 0.0f);
  EXPECT_EQ(v3.y, 1.0f);
  v3 = hmVector3(7, 7, 7);
  EXPECT_FALSE(base->GetVector3FromArray("spots", 2, v3));
  EXPECT_FALSE(base->GetVector3FromArray("missing", 0, v3));
  EXPECT_EQ(v3.x, 7.0f);  // untouched
  hmVector4 v4(0, 0, 0, 0);
  ASSERT_TRUE(base->GetVector4FromArray(bkIDatabase::GetKey("colour"), 0, v4));
  EXPECT_EQ(v4.x, 0.5f);
  EXPECT_EQ(v4.w, 1.0f);
  EXPECT_FALSE(base->GetVector4FromArray("plain", 0, v4));  // four bytes are not sixteen

  const Attrib::Key opponent = bkIDatabase::GetKey("opponent"), team = bkIDatabase::GetKey("team");
  // A reference holds two keys, class and collection. opponent is a single value and is read as
  // element 0.
  EXPECT_EQ(base->GetRefClassFromArray(opponent, 0), bkIDatabase::GetKey("character"));
  EXPECT_EQ(base->GetRefCollectionFromArray(opponent, 0), bkIDatabase::GetKey("kid_b"));
  EXPECT_EQ(base->GetRefCollectionFromArray(team, 0), bkIDatabase::GetKey("kid_a"));
  EXPECT_EQ(base->GetRefCollectionFromArray(team, 1), bkIDatabase::GetKey("kid_b"));
  EXPECT_EQ(base->GetRefCollectionFromArray(team, 2), 0u);
  EXPECT_EQ(base->GetRefClassFromArray(bkIDatabase::GetKey("missing"), 0), 0u);

  Structs::BK_HighScore hs{};
  // The values in braces fill the record in order: 3 is the type, then come the holder text and
  // the score 1234. Text members go through LoadedText before they can be compared as C strings.
  ASSERT_TRUE(base->GetBK_HighScore("highscores", 0, hs));
  EXPECT_EQ(hs.mMinigameType.get(), 3u);
  EXPECT_STREQ(Attrib::LoadedText(hs.mHolderTextKey.get()), "hs_holder");
  EXPECT_EQ(hs.mScore.get(), 1234u);
  Structs::BK_Ability ab{};
  ASSERT_TRUE(base->GetBK_AbilityFromArray("abilities", 1, ab));
  EXPECT_EQ(ab.mAbilityIndex.get(), 2u);
  EXPECT_EQ(ab.mMarbleCost.get(), 60u);
  EXPECT_EQ(ab.mStickerId.get(), 8u);
  Structs::BK_AccessibilityPopup pop{};
  ASSERT_TRUE(base->GetBK_AccessibilityPopupFromArray(bkIDatabase::GetKey("popups"), 0, pop));
  EXPECT_EQ(pop.mPopupType.get(), -1);
  EXPECT_STREQ(Attrib::LoadedText(pop.mTitleTextKey.get()), "title");
  EXPECT_STREQ(Attrib::LoadedText(pop.mBodyTextKey.get()), "body");
  Structs::MGDS_ScoreRecord sr{};
  ASSERT_TRUE(base->GetMGDS_ScoreRecordFromArray("scorerecords", 0, sr));
  EXPECT_EQ(sr.mPoints.get(), 100u);

  Structs::BK_Ability untouched{};
  untouched.mMarbleCost = 5u;
  EXPECT_FALSE(base->GetBK_AbilityFromArray("abilities", 2, untouched));
  EXPECT_FALSE(base->GetBK_AbilityFromArray("missing", 0, untouched));
  EXPECT_EQ(untouched.mMarbleCost.get(), 5u);
  Structs::MGDS_TargetDef td{};
  EXPECT_FALSE(base->GetMGDS_TargetDefFromArray("missing", 0, td));
}

// The class can be given as a name, a key or a Class pointer, the collection as a name or a key.
// Key 0, an unknown name and a null class all give null.
TEST_F(AttribDb, OpeningCollections) {
  EXPECT_EQ(bkIDatabase::GetCollection("minigames", Attrib::Key(0)), nullptr);
  EXPECT_EQ(bkIDatabase::GetCollection("nothing", "base"), nullptr);
  EXPECT_EQ(bkIDatabase::GetCollection("minigames", "nothing"), nullptr);
  // The cast picks the Class pointer overload; a bare nullptr would also match the one that takes
  // a name.
  EXPECT_EQ(bkIDatabase::GetCollection(static_cast<Attrib::Class*>(nullptr), "base"), nullptr);
  Attrib::Class* cls = bkIDatabase::GetClass("minigames");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(bkIDatabase::GetClass(bkIDatabase::GetKey("minigames")), cls);
  bkDBCollection* byKeys = bkIDatabase::GetCollection(bkIDatabase::GetKey("minigames"), bkIDatabase::GetKey("base"));
  bkDBCollection* byClass = bkIDatabase::GetCollection(cls, "base");
  ASSERT_TRUE(byKeys && byClass);
  EXPECT_EQ(byKeys->GetCollection(), byClass->GetCollection());
  bkIDatabase::DestroyCollection(byKeys);
  bkIDatabase::DestroyCollection(byClass);
  bkIDatabase::DestroyCollection(nullptr);

  const Attrib::Key tb = bkIDatabase::GetKey("tetherball"), dare = bkIDatabase::GetKey("tetherball_dare");
  EXPECT_TRUE(bkIDatabase::IsParent(cls, tb, "base"));
  EXPECT_TRUE(bkIDatabase::IsParent(cls, dare, "tetherball"));
  EXPECT_FALSE(bkIDatabase::IsParent(cls, dare, "base"));  // the grandparent is no parent
  EXPECT_FALSE(bkIDatabase::IsParent(cls, bkIDatabase::GetKey("base"), "base"));  // no parent
  EXPECT_FALSE(bkIDatabase::IsParent(cls, tb, "nothing"));
  EXPECT_FALSE(bkIDatabase::IsParent(nullptr, tb, "base"));
}

TEST_F(AttribDb, IterationIsSlotOrder) {
  const Attrib::Class* cls = bkIDatabase::GetClass("minigames");
  ASSERT_NE(cls, nullptr);
  std::vector<uint32_t> slots;
  Attrib::Key last = 0;
  // Key 0 ends the walk. Each step finds its place again from the key it is given, so a key that
  // is not in the class ends it too.
  for (Attrib::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
    slots.push_back(cls->Collections().FindIndex(k));
    last = k;
  }
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  EXPECT_EQ(cls->GetNextCollection(last), 0u);
  EXPECT_EQ(cls->GetNextCollection(bkIDatabase::GetKey("kid_a")), 0u);  // not in this class

  int classes = 0;
  for (Attrib::Key k = Attrib::Database::sThis->GetNextClass(0); k != 0; k = Attrib::Database::sThis->GetNextClass(k))
    ++classes;
  EXPECT_EQ(classes, 2);
}

// Asking through tetherball shows which collection a handle names: the owner for a table entry,
// but the asker for a class field, whose value lies in the asker's own layout block.
TEST_F(AttribDb, AttributeHandles) {
  Attrib::Collection* base = bkIDatabase::GetClass("minigames")->GetCollection(bkIDatabase::GetKey("base"));
  Attrib::Collection* tb = bkIDatabase::GetClass("minigames")->GetCollection(bkIDatabase::GetKey("tetherball"));
  ASSERT_TRUE(base && tb);
  const Attrib::Instance inst(tb, 0);
  const Attrib::Attribute inherited = inst.Get(bkIDatabase::GetKey("ratio"));
  EXPECT_EQ(inherited.GetCollection(), base);  // found in the parent, which owns it
  EXPECT_EQ(inherited.GetLength(), 1u);
  EXPECT_NE(inherited.GetElementPointer(0), nullptr);
  EXPECT_EQ(inherited.GetElementPointer(1), nullptr);
  const Attrib::Attribute layout = inst.Get(bkIDatabase::GetKey("level"));
  EXPECT_EQ(layout.GetCollection(), tb);  // a class field belongs to the asking collection
  EXPECT_EQ(inst.Get(bkIDatabase::GetKey("missing")).GetLength(), 0u);
  EXPECT_EQ(inst.Get(bkIDatabase::GetKey("scores")).GetLength(), 3u);

  // The collection's own keys come first, then the class's fields.
  int own = 0, fields = 0;
  for (Attrib::AttributeIterator it(tb); it.Valid(); it.Next()) {
    const Attrib::Collection* owner = nullptr;
    // GetNode resolves table entries and class fields alike. Find looks only in the collection's
    // own table, which is what splits the two counts.
    ASSERT_NE(tb->GetNode(it.Current(), owner), nullptr);
    (tb->Find(it.Current()) ? own : fields)++;
  }
  EXPECT_EQ(own, 1);     // plain ("level" goes to the layout block)
  EXPECT_EQ(fields, 4);  // level, speeds, title, tuning: "owner" is not entered
}

// After loading, the type index in an array's header must agree with that of the node pointing to
// it. Unknown type indexes and type keys fall back to the descriptor with index 0.
TEST_F(AttribDb, ArraysLearnTheirElementType) {
  Attrib::Collection* base = bkIDatabase::GetClass("minigames")->GetCollection(bkIDatabase::GetKey("base"));
  const Attrib::Node* scores = base->Find(bkIDatabase::GetKey("scores"));
  const Attrib::Node* wide = base->Find(bkIDatabase::GetKey("wide"));
  ASSERT_TRUE(scores && wide);
  const auto* a = static_cast<const Attrib::Array*>(scores->GetArray(nullptr, base));
  const auto* w = static_cast<const Attrib::Array*>(wide->GetArray(nullptr, base));
  EXPECT_EQ(a->mTypeIndex.get(), scores->mTypeIndex);
  // For type index 5 the header of a wide array holds 0x8005, so code that compares the index has
  // to mask the top bit first.
  EXPECT_EQ(w->mTypeIndex.get(), 0x8000u | wide->mTypeIndex);  // the wide bit stays
  EXPECT_STREQ(Attrib::Database::sThis->GetIndexedTypeDesc(scores->mTypeIndex).mName, "int32");
  EXPECT_EQ(Attrib::Database::sThis->GetIndexedTypeDesc(9999).mIndex, 0u);
  EXPECT_EQ(Attrib::Database::sThis->GetTypeDesc(12345).mIndex, 0u);
  EXPECT_NE(Attrib::Database::sThis->GetTypeDesc(Attrib::kRefSpecType).mHandler, nullptr);
  EXPECT_EQ(Attrib::FindTypeHandler(bkIDatabase::GetKey("int32")), nullptr);
}

TEST_F(AttribDb, LayoutFieldsNeedALayoutBlock) {
  // The same database with the layout pointer of "tetherball" left null.
  brisko::tools::vault::VaultLayout lay;
  auto images = Write(kDatabase, &lay);
  // SetUp has already loaded the unpatched database under the same names, so it has to go before
  // the patched images can be registered.
  Attrib::ShutdownVaults();
  const uint32_t record = lay.collectionRecords[3];  // kid_a, kid_b, base, tetherball, dare
  const uint32_t ptrSize = attribtest::Be32(images.vlt, lay.ptrChunk + 4);
  bool cleared = false;
  // Entries are 16 bytes and follow the 8-byte chunk header: word at 0, kind at 4, block index at
  // 6, operand at 8. The chunk size counts its own header. The match wants the kind 3 entry that
  // patches offset 40 of the record; byte 5 is the low half of the kind.
  for (uint32_t at = lay.ptrChunk + 8; at + 16 <= lay.ptrChunk + ptrSize; at += 16)
    if (attribtest::Be32(images.vlt, at) == record + 40 && images.vlt[at + 5] == 3) {
      // Kind 1 writes null to the same word, so the table keeps its length and the other entries
      // still apply.
      attribtest::SetBe16(images.vlt, at + 4, 1);  // store null instead
      cleared = true;
    }
  // Without this, a search that matched nothing would leave the pointer set and the checks below
  // would test the wrong case.
  ASSERT_TRUE(cleared);
  ASSERT_TRUE(Load(images)) << attribtest::Printed();
  const bkDBCollection* tb = Open("tetherball");
  const bkDBCollection* base = Open("base");
  EXPECT_EQ(tb->GetInt32FromArray("level", 0), 0);   // class field, no block to read it from
  EXPECT_EQ(tb->GetInt32FromArray("plain", 0), 43);  // its own table still answers
  EXPECT_EQ(base->GetInt32FromArray("level", 0), 1);
}

}  // namespace
