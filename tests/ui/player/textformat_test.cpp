/*
 * Checks how a text format packs bold, italic and underline into one style word, turns alignment
 * text into a number, and merges into another format. The formats come from one helper that varies
 * these inputs and fixes the rest. The last test builds an array through the value factory and
 * reads it back.
 */
#include "ui/player/TextFormat.h"

#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoValueFactory.h"

namespace {

class TextFormatTest : public PlayerTest {
 protected:
  // A style of -1 means not given, and a null align is passed on as the undefined value, not as
  // empty text.
  static TextFormat Make(int bold, int italic, int underline, const char* align = nullptr) {
    VizoValue* a = align != nullptr ? static_cast<VizoValue*>(VizoString::Create(align)) : gpUndefinedValue;
    return TextFormat(gpUndefinedValue, -1.0f, 0xFFFFFFFFu, bold, italic, underline, 0, 0, a, -1, -1, -1, 0);
  }
};

// A given 0 or 1 sets a marker bit, and 1 sets a second bit beside it: italic 1 with underline 0
// gives 2 + 0x100000 + 0x10 + 0x1000000.
TEST_F(TextFormatTest, StyleBitsAreSetOnlyForGivenValues) {
  struct Case {
    int bold, italic, underline;
    uint32_t style;
  } cases[] = {
      {-1, -1, -1, 2},
      {1, -1, -1, 2 + 0x10000 + 0x1},
      {0, -1, -1, 2 + 0x10000},
      {-1, 1, 0, 2 + 0x100000 + 0x10 + 0x1000000},
      {5, -1, 1, 2 + 0x1000000 + 0x100},  // 5 is neither 0 nor 1
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.bold, c.italic, c.underline).mStyle, c.style);
}

TEST_F(TextFormatTest, AlignmentByText) {
  struct Case {
    const char* text;
    int32_t align;
  } cases[] = {{"left", 0}, {"true", 0}, {"center", 2}, {"right", 1}, {"middle", 3}, {nullptr, 3}};
  for (const Case& c : cases) EXPECT_EQ(Make(-1, -1, -1, c.text).mAlign, c.align) << (c.text ? c.text : "undefined");
}

TEST_F(TextFormatTest, MergingCopiesWhatIsSet) {
  TextFormat target = Make(1, 1, -1, "right");
  target.mSize = 12.0f;
  const TextFormat nothing = Make(-1, -1, -1);
  // A bare style word of 2, alignment 3 and size -1 count as not set, so this merge leaves the
  // target as it was.
  target.copyTextFormatObj(&nothing);
  EXPECT_EQ(target.mStyle, 2u + 0x10000 + 0x1 + 0x100000 + 0x10);  // kept
  EXPECT_EQ(target.mAlign, 1);
  EXPECT_EQ(target.mSize, 12.0f);
  const TextFormat underlineOnly = Make(-1, -1, 1);
  target.copyTextFormatObj(&underlineOnly);
  EXPECT_EQ(target.mStyle, 2u + 0x1000000 + 0x100);  // the whole word: bold and italic not set now
  TextFormat* copy = new TextFormat(&target);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->mStyle, target.mStyle);
  EXPECT_EQ(copy->mSize, 12.0f);
  EXPECT_EQ(copy->mIndent, -1);
  delete copy;
}

TEST_F(TextFormatTest, TheFactoryMakesValuesForTheHost) {
  VizoValue* items[] = {VizoValueFactory::CreateString("a"), VizoValueFactory::CreateInteger(2)};
  VizoArray* a = VizoValueFactory::CreateArray(2, items);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetCount(), 2);
  EXPECT_EQ(a->GetAt(1), items[1]);
  // The one reference is the array's own.
  EXPECT_EQ(items[0]->GetRefCount(), 1);
  VornStringC text;
  a->toString(text);
  EXPECT_STREQ(text.c_str(), "a,2");
}

}  // namespace
