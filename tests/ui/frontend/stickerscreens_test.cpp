// The test disc's sticker-book and sticker-store screens driven by the pad,
// each observed in what the handlers and the profile then did, and drawn
// through the graphics library and sdk/gx: a page with three placed stickers
// and the purchase confirmation, with pixels worked out from the screens'
// placements and shapes (one unit a pixel, the window's corner moved to the
// part looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/frontend/fe3b_fixture.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "ui/frontend/handlers/StickerStoreHandlers.h"
#include "ui/frontend/qip.h"

namespace {

constexpr uint32_t kPage = 0xE8DCB8u;
constexpr uint32_t kSticker = 0x2060C0u;
constexpr uint32_t kStorePage = 0x204060u;
constexpr uint32_t kConfirmPanel = 0x602030u;
constexpr uint32_t kBar = 0xFFE060u;

class StickerScreensTest : public fe3btest::Fe3bTest {
 protected:
  static void Keys(int code, int times) {
    for (int i = 0; i < times; ++i) Key(code);
  }
  // Page 2 (tetherball) holds three stickers at the given corners.
  void PlaceThree(const int (&at)[3][2]) {
    ProfileStickerPage* page = p_->GetStickerBookPage(2);
    ASSERT_NE(page, nullptr);
    page->mCount = 3;
    for (int i = 0; i < 3; ++i) {
      page->mEntries[i][0] = static_cast<uint32_t>(201 + i);
      page->mEntries[i][1] = static_cast<uint32_t>(at[i][0]);
      page->mEntries[i][2] = static_cast<uint32_t>(at[i][1]);
      page->mEntries[i][3] = 0;
    }
  }
};

// A won game's stickers show over the page and A leaves for the world; from a
// page the bar reaches the cover, except while the final sticker keeps the
// cover button off.
TEST_F(StickerScreensTest, ThePageShowsTheRewardThenLeavesByTheEntryUnderTheBar) {
  StickerBookHandlers::GetInstance()->WonSticker(2, 201, 202, 203);
  ShowDiscScreen("stickerbook/StickerBookGame", "StickerBookGame");
  EXPECT_EQ(StickerBookHandlers::GetRewardKind(), 0) << "the reward was asked for once";
  EXPECT_EQ(StickerBookHandlers::GetCurrentPage(), 2);
  Key(120);
  EXPECT_EQ(flow_.calls, "closebook ");
  EXPECT_EQ(StickerBookHandlers::GetCurrentPage(), StickerBookHandlers::kNoPage);

  flow_.calls.clear();
  Send("StickerBookCover_OnSelect?iSelectedSticker=2");
  ShowDiscScreen("stickerbook/StickerBookGame", "StickerBookGame");
  Keys(2, 3);
  Key(120);
  EXPECT_EQ(flow_.calls, "cover ") << "the bar stops on the cover";

  flow_.calls.clear();
  StickerBookHandlers::GetInstance()->GotFinalSticker();
  ShowDiscScreen("stickerbook/StickerBookGame", "StickerBookGame");
  Key(2);
  Key(120);
  EXPECT_EQ(flow_.calls, "closebook ") << "no cover entry beside the final sticker";
}

// The pad's up in the reward view places the won stickers after the page's
// own, once, the k-th of the page at x 10 + 70 k, y 10 + 30 k (an id of 0 is
// none), never more than eight, and shows them: a page holding one gets two
// more, the first with its corner at unit 147 + 80, 80 + 40; one holding
// seven only the first.
TEST_F(StickerScreensTest, UpInTheRewardViewPlacesTheWonStickersOnce) {
  const struct {
    int held;
    std::vector<std::vector<uint32_t>> added;  // id, x, y, rotation from entry `held` on
  } cases[] = {
      {1, {{201, 80, 40, 0}, {203, 150, 70, 0}}},
      {7, {{201, 500, 220, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    ProfileStickerPage* page = p_->GetStickerBookPage(2);
    ASSERT_NE(page, nullptr);
    page->mCount = static_cast<uint32_t>(c.held);
    for (int i = 0; i < c.held; ++i) {
      page->mEntries[i][0] = static_cast<uint32_t>(7 + i);
      page->mEntries[i][1] = 5;
      page->mEntries[i][2] = 6;
      page->mEntries[i][3] = 2;
    }
    StickerBookHandlers::GetInstance()->WonSticker(2, 201, 0, 203);
    ShowDiscScreen("stickerbook/StickerBookGame", "StickerBookGame");
    Key(14);
    Key(14);
    ASSERT_EQ(page->mCount.get(), uint32_t(c.held + c.added.size()));
    if (c.held == 1) {
      EXPECT_EQ(PixelRGB(Window(217, 110), 10, 10), kSticker) << "the first placed sticker's corner";
      EXPECT_EQ(PixelRGB(Window(217, 110), 9, 10), kPage) << "left of it";
    }
    Key(120);
    EXPECT_EQ(flow_.calls, "closebook ");
    flow_.calls.clear();
    EXPECT_EQ(page->mEntries[0][0].get(), 7u) << "the page's own first sticker stays";
    EXPECT_EQ(page->mEntries[0][3].get(), 2u);
    for (size_t k = 0; k < c.added.size(); ++k)
      for (int f = 0; f < 4; ++f) EXPECT_EQ(page->mEntries[c.held + k][f].get(), c.added[k][f]) << k << "," << f;
  }
}

// Every corner of a sticker sits at the page's corner (unit 147, 80) plus its
// stored x and y; the squares are 40 units a side.
TEST_F(StickerScreensTest, APageDrawsItsStickersAtTheirStoredCorners) {
  PlaceThree({{10, 10}, {60, 40}, {110, 70}});
  Send("StickerBookCover_OnSelect?iSelectedSticker=2");
  ShowDiscScreen("stickerbook/StickerBookGame", "StickerBookGame");
  const std::vector<uint8_t> shot = Window(147, 80);
  const struct {
    int x, y;
    uint32_t rgb;
    const char* what;
  } pixels[] = {
      {10, 10, kSticker, "the first sticker's corner"}, {9, 10, kPage, "left of it"},
      {10, 9, kPage, "above it"},                      {49, 49, kSticker, "its far corner"},
      {50, 45, kPage, "between the first two"},        {60, 40, kSticker, "the second's corner"},
      {110, 70, kSticker, "the third's corner"},       {109, 70, kPage, "left of it"},
      {149, 109, kSticker, "its far corner"},          {150, 109, kPage, "right of it"},
  };
  for (const auto& p : pixels) EXPECT_EQ(PixelRGB(shot, p.x, p.y), p.rgb) << p.what;
  CheckGolden("fe_sticker_page");
}

// The cover's entries from the top: the book, the world, save, save and quit,
// quit, music.
TEST_F(StickerScreensTest, TheCoverSendsTheEntryUnderTheBar) {
  PlaceThree({{10, 10}, {60, 40}, {110, 70}});
  ShowDiscScreen("stickerbook/StickerBookCover", "StickerBookCover");
  Key(120);
  EXPECT_EQ(StickerBookHandlers::GetCurrentPage(), 2) << "the first page with stickers";
  Key(2);
  Key(120);
  EXPECT_EQ(flow_.calls, "closecover ");
  flow_.calls.clear();
  Key(2);
  Key(120);
  EXPECT_EQ(flow_.calls, "save? ") << "asks before overwriting, stays";
  flow_.calls.clear();
  Key(2);
  Key(120);
  EXPECT_EQ(flow_.calls, "save?+callback closecover ");
  EXPECT_EQ(states_, "0 ") << "saved, back to the front end";
  flow_.calls.clear();
  states_.clear();
  Key(2);
  Key(120);
  EXPECT_EQ(flow_.calls, "closecover ");
  EXPECT_EQ(states_, "0 ") << "quit";
}

// Tetherball's three abilities, the second owned, with 100 marbles: A on the
// owned row does nothing, the third row asks, "No" buys nothing, "Yes" buys
// it; leave sends 0.
TEST_F(StickerScreensTest, TheStorePageAsksBeforeBuyingTheStickerUnderTheBar) {
  p_->GetProfile()->mAbilities[14] = 1;  // the second tetherball ability
  p_->AddMarbles(100);
  ShowDiscScreen("stickerstore/StickerStoreCover", "StickerStoreCover");
  Key(120);
  EXPECT_EQ(StickerStoreHandlers::GetMinigameType(), 2);
  Key(2);
  Key(120);
  EXPECT_EQ(StickerStoreHandlers::GetMinigameType(), 6);
  Send("StickerStore_SetMinigame?iMinigameType=2");

  ShowDiscScreen("stickerstore/StickerStoreGame", "StickerStoreGame");
  Key(2);
  Key(120);
  EXPECT_EQ(StickerStoreHandlers::GetChosenSticker(), -1) << "owned";
  Key(2);
  Key(120);
  EXPECT_EQ(StickerStoreHandlers::GetChosenSticker(), 203);
  Key(2);
  Key(120);
  EXPECT_EQ(StickerStoreHandlers::GetChosenSticker(), -1) << "no";
  EXPECT_EQ(flow_.calls, "");
  Key(120);
  Key(120);
  EXPECT_EQ(flow_.calls, "bought2,203,2 ");
  flow_.calls.clear();
  Keys(2, 5);
  Key(120);
  EXPECT_EQ(flow_.calls, "closepage ");
}

// The confirmation's panel is 400 x 150 from unit 227, 160 over the page; the
// bar sits left of "Yes" at unit 267, 264.
TEST_F(StickerScreensTest, ThePurchaseConfirmationDrawsOverThePage) {
  p_->AddMarbles(100);
  Send("StickerStore_SetMinigame?iMinigameType=2");
  ShowDiscScreen("stickerstore/StickerStoreGame", "StickerStoreGame");
  Key(120);
  ASSERT_EQ(StickerStoreHandlers::GetChosenSticker(), 201);
  const std::vector<uint8_t> shot = Window(220, 150);
  const struct {
    int x, y;
    uint32_t rgb;
    const char* what;
  } pixels[] = {
      {7, 10, kConfirmPanel, "the panel's corner"}, {6, 10, kStorePage, "left of it"},
      {7, 9, kStorePage, "above it"},               {47, 114, kBar, "the bar's corner"},
      {46, 114, kConfirmPanel, "left of the bar"},  {58, 114, kBar, "the bar's right column"},
      {59, 114, kConfirmPanel, "right of the bar"},
  };
  for (const auto& p : pixels) EXPECT_EQ(PixelRGB(shot, p.x, p.y), p.rgb) << p.what;
  CheckGolden("fe_purchase_confirmation");
}

}  // namespace
// The choice bar follows the pad: the screens name their bar apart from the
// function that moves it, since a movie's names match whatever their case.
// The page's 12 x 28 bar stands left of the entries at units (227, 412) and
// (477, 412) over the page e8dcb8; the cover's left of its entries at unit
// 327, 150 + 44 each, over its panel 803020.
TEST_F(StickerScreensTest, TheBarsMoveWithThePad) {
  const BarCase screens[] = {
      {"stickerbook/StickerBookGame", "StickerBookGame", 207, 420, 457, 420, kPage},
      {"stickerbook/StickerBookCover", "StickerBookCover", 313, 160, 313, 204, 0x803020u},
  };
  for (const BarCase& s : screens) {
    Send("StickerBookCover_OnSelect?iSelectedSticker=2");
    CheckBarMoves(s, kBar);
  }
}
