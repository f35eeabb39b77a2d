// Conversation records and archive: the identifier hash, the record reader
// with its refusals, archive entries (names, packing, the hundred-entry cap),
// node texts and the pools.
#include "world/conversation/conversation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/Locale.h"
#include "tests/core/attrib_fixture.h"
#include "tools/conversation/conversationwriter.h"
#include "tools/loc/locwriter.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "world/conversation/conversationmanager.h"

namespace {

namespace bt = brisko::tools;
using attribtest::AttribTest;

// Runs conversation data through its whole path: a text description is parsed and written as bytes
// by the tools, then copied to a pool and read by the game's Conversation or ConversationManager.
// Going through the writer gives valid records, which single tests then damage, cut short or
// overfill to find the reader's limits. Conversations and pools are looked up by the hash of a
// name, so its worked values underlie the other checks. The manager is one shared instance,
// destroyed after each test so that the next one starts with no conversations or pools.
class ConversationTest : public AttribTest {
 protected:
  // The manager goes first, while the base fixture is still set up. Destroy also runs after tests
  // that never asked for a manager, so it must accept that there is none.
  void TearDown() override {
    ConversationManager::Destroy();
    AttribTest::TearDown();
  }
  // Returns the first conversation of the text. A parse error is recorded as a failure and yields
  // an empty spec, so the caller never indexes an empty list.
  static bt::ConvSpec Parse(const std::string& text) {
    std::vector<bt::ConvSpec> specs;
    std::string error;
    EXPECT_TRUE(bt::ConvParse(text, &specs, &error)) << error;
    return specs.empty() ? bt::ConvSpec{} : specs[0];
  }
  // Loads the record from an exactly sized pool copy.
  bool Load(Conversation& c, const std::vector<uint8_t>& bytes) {
    return c.Load(ToPool(bytes), static_cast<int>(bytes.size()));
  }
};

// Children are positions in the lists below, counted from 0. The root offers responses 0 and 1,
// response 1 leads to dialog 0, and that offers response 2, whose -1 means no child. A response
// line holds text, action and child.
constexpr const char* kTree = R"(
conversation kid_tether kind=2
root 100 4 0 1
dialog 200 4 2
response 1 1 -1     # yes: start the game
response 2 0 0      # no: on to the dialog
response 6 5 -1
)";

TEST_F(ConversationTest, ATextMayNameItsStringKey) {
  // "$abc" is the key's hash, 73029 as worked below; only the text is a key.
  const bt::ConvSpec conv = Parse("conversation c\nroot $abc 4 0\nresponse $abc 1 -1\n");
  ASSERT_EQ(conv.roots.size(), 1u);
  EXPECT_EQ(conv.roots[0].text, 73029u);
  EXPECT_EQ(conv.responses[0].text, 73029u);
  std::vector<bt::ConvSpec> specs;
  std::string error;
  // The same key that is accepted as a text must be refused in the value column, not turned into a
  // number.
  EXPECT_FALSE(bt::ConvParse("conversation c\nroot 1 $abc\n", &specs, &error)) << "a value is no key";
}

TEST(ConversationHash, WorkedValues) {
  EXPECT_EQ(ComputeHash32(""), 0xFFFFFFFFu);
  // Each step is hash * 33 + byte in 32 bits, starting from 0xFFFFFFFF, which acts as -1: -33 + 97
  // = 64, 64 * 33 + 98 = 2210, 2210 * 33 + 99 = 73029.
  EXPECT_EQ(ComputeHash32("abc"), 73029u);
  // A byte above 0x7F counts as negative: 0xFFFFFFFF * 33 - 1.
  EXPECT_EQ(ComputeHash32("\xFF"), 0xFFFFFFDEu);
  EXPECT_EQ(ConversationManager::GenerateConversationId("abc"), 73029u);
}

TEST_F(ConversationTest, TreeLoadsRootsDialogsAndResponses) {
  Conversation c;
  ASSERT_TRUE(Load(c, bt::ConvWriteRecord(Parse(kTree))));
  EXPECT_EQ(c.mKind, 2);
  EXPECT_STREQ(c.mName, "kid_tether");
  ASSERT_EQ(c.mNumRoots, 1);
  ASSERT_EQ(c.mNumDialogs, 1);
  ASSERT_EQ(c.mNumResponses, 3);
  EXPECT_EQ(c.mRoots[0].mTextId, 100u);
  EXPECT_EQ(c.mRoots[0].mValue, 4);
  EXPECT_EQ(c.mRoots[0].GetNumChild(), 2);
  EXPECT_EQ(c.mRoots[0].GetChildId(1), 1);
  EXPECT_EQ(c.mRoots[0].GetChildId(2), -1) << "past the count";
  EXPECT_EQ(c.mDialogs[0].GetChildId(0), 2);
  EXPECT_EQ(c.mResponses[0].mAction, RESPONSE_START_MINIGAME);
  EXPECT_EQ(c.mResponses[1].GetChildId(7), 0) << "a response's one child whatever the index";
  // A response counts one child even when it has none, so code walking the tree must test the
  // child for -1 and not rely on the count.
  EXPECT_EQ(c.mResponses[2].GetNumChild(), 1);
  EXPECT_EQ(c.mResponses[2].mChild, -1);
}

TEST_F(ConversationTest, LongNameKeepsThirtyOneAndSkipsAll) {
  bt::ConvSpec conv = Parse(kTree);
  conv.name = std::string(40, 'n');
  Conversation c;
  ASSERT_TRUE(Load(c, bt::ConvWriteRecord(conv)));
  EXPECT_EQ(std::string(c.mName), std::string(31, 'n'));
  // Had the reader moved on by only the 31 bytes it keeps, the nine left over would be taken for
  // counts and nodes.
  EXPECT_EQ(c.mRoots[0].mTextId, 100u) << "the nodes follow all 40 name bytes";
}

TEST_F(ConversationTest, DamagedRecordsAreRefused) {
  const std::vector<uint8_t> good = bt::ConvWriteRecord(Parse(kTree));
  // kind, name length, 10 name bytes, then the three counts at 12, 13, 14;
  // the root's child count at 23 and its first child at 24; the first
  // response's child at 44.
  struct Case {
    // The root starts at 15 with eight bytes of text id and value, and its two children end at 25.
    // The dialog fills 26 to 35, and the responses follow at 36 with nine bytes each, the child
    // last. A changed kTree moves these offsets.
    const char* why;
    size_t at;
    int value;
  } cases[] = {
      {"negative name length", 1, -1},
      {"negative root count", 12, -3},
      {"negative dialog count", 13, -1},
      {"negative response count", 14, -128},
      {"counts the record cannot hold", 14, 100},
      {"negative child count", 23, -2},
      {"negative child index", 24, -1},
      {"response child below -1", 44, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh copy per case, so that each refusal has a single cause. With 100 responses, for
    // example, 900 bytes would be needed where 27 are left.
    std::vector<uint8_t> bytes = good;
    ASSERT_LT(c.at, bytes.size());
    // Negative values are stored as one byte, -1 as 0xFF, and the reader has to take them as
    // signed to notice them.
    bytes[c.at] = static_cast<uint8_t>(c.value);
    Conversation conv;
    EXPECT_FALSE(Load(conv, bytes));
    EXPECT_EQ(conv.mNumRoots + conv.mNumDialogs + conv.mNumResponses, 0);
  }
  // Cuts the record at each length from 0 to one byte short, so the end falls inside every field
  // once and no partial read may pass as a success.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    Conversation conv;
    EXPECT_FALSE(Load(conv, std::vector<uint8_t>(good.begin(), good.begin() + cut))) << cut;
  }
  Conversation conv;
  EXPECT_FALSE(conv.Load(nullptr, 0));
}

TEST_F(ConversationTest, ArchiveEntriesAreNamedWithoutExtension) {
  std::vector<bt::ConvSpec> specs;
  std::string error;
  ASSERT_TRUE(bt::ConvParse(std::string(kTree) + "conversation plain entry=plain\nroot 7 0\n"
                                                 "conversation packed_one packed\nroot 8 3\n",
                            &specs, &error))
      << error;
  bt::ConvSpec longName;
  longName.name = "x";
  // The entry name differs from the record's name "x" to show where the id comes from: it is the
  // hash of the entry name, here cut to 31 characters.
  longName.entry = std::string(40, 'L');
  specs.push_back(longName);
  const std::vector<uint8_t> archive = bt::ConvWriteArchive(specs);
  ConversationManager* m = ConversationManager::Get();
  ASSERT_EQ(m->LoadConversationArchive(ToPool(archive), static_cast<int>(archive.size())), 4);
  ASSERT_NE(m->FindConversation(ComputeHash32("kid_tether")), nullptr) << "kid_tether.cnv";
  EXPECT_EQ(m->FindConversation(ComputeHash32("kid_tether"))->mNumResponses, 3);
  ASSERT_NE(m->FindConversation(ComputeHash32("plain")), nullptr);
  const Conversation* packed = m->FindConversation(ComputeHash32("packed_one"));
  ASSERT_NE(packed, nullptr);
  ASSERT_EQ(packed->mNumRoots, 1);
  EXPECT_EQ(packed->mRoots[0].mValue, 3) << "unpacked before reading";
  EXPECT_EQ(m->GetConversation(3)->mId, ComputeHash32(std::string(31, 'L').c_str()));
}

TEST_F(ConversationTest, ArchiveKeepsAHundredConversations) {
  std::vector<bt::ConvSpec> specs(101);
  // Numbering starts at 0, so c99 is the hundredth and last one kept. The return value counts the
  // conversations stored, not the entries found.
  for (int i = 0; i < 101; ++i) specs[i].name = "c" + std::to_string(i);
  const std::vector<uint8_t> archive = bt::ConvWriteArchive(specs);
  ConversationManager* m = ConversationManager::Get();
  EXPECT_EQ(m->LoadConversationArchive(ToPool(archive), static_cast<int>(archive.size())), 100);
  EXPECT_NE(m->FindConversation(ComputeHash32("c99")), nullptr);
  EXPECT_EQ(m->FindConversation(ComputeHash32("c100")), nullptr);
  EXPECT_EQ(m->LoadConversationArchive(ToPool({1, 2, 3}), 3), 0) << "no archive";
}

TEST_F(ConversationTest, ResponsesHaveFixedTextsForTheFirstSixIds) {
  const std::vector<uint8_t> table = bt::WriteLocFile({{u"Hello there"}});
  const std::vector<uint8_t> index = bt::WriteStringIdx({{"T_HELLO", 0}});
  Locale strings(ToPool(table), uint32_t(table.size()), ToPool(index), uint32_t(index.size()), false);
  // The front-end manager lives in the front end's pool.
  if (MemMgr::PoolClass(MemMgr::VIZOFE_POOL) < 0) {
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  }
  FEManager::Init();
  ASSERT_NE(FEManager::GetInstance(), nullptr);
  // The manager now points at a local object, so it must be shut down before this function
  // returns.
  FEManager::GetInstance()->mStringTable = &strings;
  // Texts outside the six fixed ids are found by Locale's own hash of the string key. Id 7 matches
  // no entry and gives an empty text.
  const uint32_t hello = Locale::ComputeHash("T_HELLO");
  ConversationResponse r;
  char narrow[16];
  char16_t wide[16];
  const struct {
    uint32_t id;
    const char* text;
  } cases[] = {{1, "Yes"}, {2, "No"}, {3, "DONE"}, {4, "GAUNTLET"}, {5, "STORE"}, {6, "Next"}, {hello, "Hello there"},
               {7, ""}};
  for (const auto& c : cases) {
    r.mTextId = c.id;
    r.GetText(narrow, sizeof narrow);
    // The wide overload takes its size in characters, the narrow one in bytes.
    r.GetText(wide, 16);
    EXPECT_STREQ(narrow, c.text) << c.id;
    EXPECT_EQ(std::u16string(wide), std::u16string(c.text, c.text + std::string(c.text).size())) << c.id;
  }
  ConversationRoot root;
  root.mTextId = 1;
  root.GetText(narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "") << "fixed texts are the responses' only";
  root.mTextId = hello;
  // Six bytes hold five letters and the terminator.
  root.GetText(narrow, 6);
  EXPECT_STREQ(narrow, "Hello") << "cut to the buffer";
  FEManager::Shutdown();
}

TEST_F(ConversationTest, PoolsKeepNineIdsAndThirtyTwoSlots) {
  ConversationPool pool;
  EXPECT_TRUE(pool.AddConversation(5));
  EXPECT_TRUE(pool.AddConversation(5));
  EXPECT_EQ(pool.mCount, 1);
  for (uint32_t id = 6; id < 14; ++id) EXPECT_TRUE(pool.AddConversation(id));
  EXPECT_FALSE(pool.AddConversation(99)) << "full at nine";
  // The search for an existing id has to come before the check for a full pool, or this call would
  // fail like the one with 99.
  EXPECT_TRUE(pool.AddConversation(13)) << "present even when full";
  EXPECT_EQ(pool.GetConversation(8), 13u);
  EXPECT_EQ(pool.GetConversation(9), 0u);
  EXPECT_EQ(pool.GetConversation(-1), 0u);

  ConversationManager* m = ConversationManager::Get();
  EXPECT_EQ(m->GetPool("", true), nullptr);
  EXPECT_EQ(m->GetPool(nullptr, true), nullptr);
  // With true the pool starts out holding the hash of its own name as its first id; with false it
  // starts empty.
  ConversationPool* self = m->GetPool("abc", true);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->mNameHash, 73029u);
  EXPECT_EQ(self->GetConversation(0), 73029u);
  ConversationPool* other = m->GetPool("abc", false);
  EXPECT_NE(other, self) << "pools are never shared";
  EXPECT_EQ(other->mCount, 0);
  // Starts at 2 because "abc" already took two slots; thirty more fill all 32, even under one
  // repeated name.
  for (int i = 2; i < ConversationManager::kMaxPools; ++i) EXPECT_NE(m->GetPool("kid", false), nullptr);
  EXPECT_EQ(m->GetPool("kid", false), nullptr) << "all 32 taken";
  m->FreePool(self);
  EXPECT_EQ(m->GetNumPools(), 31);
  EXPECT_EQ(m->GetPool("again", false), self) << "the freed slot is the first free one";
}

}  // namespace
