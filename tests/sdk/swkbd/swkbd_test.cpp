/*
 * Builds a tiny keyboard layout and font in memory, checks their parsers, and then types on the
 * on-screen keyboard through its manager. The fixture attaches both files, opens the keyboard and
 * runs it through its opening transition, so each test starts with it ready for input. A key press
 * is one setInput at the key's centre followed by one calc, and its effect is read from the text
 * or from the observer's log.
 */
#include "sdk/swkbd/swkbd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/wpad/wpad.h"

namespace {

using textinput::extend::memo::Manager;

// Appends the high byte first, so 0x1234 becomes 0x12, 0x34.
void Be16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// Two rows: "ABC" and the back, cancel and OK keys.
std::vector<uint8_t> Layout() {
  std::vector<uint8_t> b = {'S', 'K', 'B', 'D'};
  Be16(b, 1);
  Be16(b, 2);
  // Each row is a key count followed by that many codes: four here, with the digit 7 after the
  // letters, and three in the next row.
  Be16(b, 4);
  for (char16_t c : {u'A', u'B', u'C', u'7'}) Be16(b, c);
  Be16(b, 3);
  for (char16_t c : {swkbd::kKeyBack, swkbd::kKeyCancel, swkbd::kKeyOK}) Be16(b, c);
  return b;
}

// The glyph is eight pixels wide at one byte a row. In 0x81 the first and last bits are set, so
// pixels 0 and 7 of the top row are on.
std::vector<uint8_t> Font() {
  std::vector<uint8_t> b = {'S', 'K', 'B', 'F', 8, 2};
  Be16(b, 1);
  Be16(b, u'A');
  b.push_back(0x81);  // the two corners of the top row
  b.push_back(0x00);
  return b;
}

// Appends a word for each call, so one comparison checks both the order and the number of events.
struct Observer : textinput::EventObserver {
  void onOK() override { events += "ok "; }
  void onCancel() override { events += "cancel "; }
  std::string events;
};

class SwkbdTest : public testing::Test {
 protected:
  void SetUp() override {
    layout = Layout();
    font = Font();
    ASSERT_TRUE(accessor.Attach(layout.data(), uint32_t(layout.size()), "arc"));
    ASSERT_TRUE(fontResource.Set(font.data(), uint32_t(font.size())));
    accessor.RegisterFont("font", &fontResource);
    ASSERT_TRUE(manager.create());
    manager.limitStringLength(7);
    manager.changeState(1);
    // Opening takes kTransitionFrames calls of calc, and the state is kOpen after the last of
    // them.
    for (int i = 0; i < Manager::kTransitionFrames; ++i) manager.calc();
    ASSERT_EQ(manager.getState(), Manager::kOpen);
  }
  // A press of A on a key, by its row and place.
  void Press(int row, int key) {
    float cx, cy, hw, hh;
    ASSERT_TRUE(manager.keyBox(row, key, &cx, &cy, &hw, &hh));
    manager.setInput(0, cx, cy, 0, WPAD_BUTTON_A, 0);
    manager.calc();
  }
  std::u16string Text() const { return manager.getWCString(); }

  // The accessor and the font are given raw pointers into these buffers, and the manager points to
  // the accessor and the observer. Members are destroyed in reverse order, so keep the manager
  // last and the buffers first.
  std::vector<uint8_t> layout, font;
  swkbd::ArchiveAccessor accessor;
  swkbd::FontResource fontResource;
  Observer observer;
  swkbd::Allocator allocator{nullptr, nullptr, nullptr};
  Manager manager{allocator, &accessor, &observer};
};

TEST(SwkbdFiles, RefuseEveryCutAndBadHead) {
  const std::vector<uint8_t> l = Layout(), f = Font();
  swkbd::Layout out;
  // Tries every length from empty to one byte short, so each field must be checked against the
  // size before it is read.
  for (size_t n = 0; n < l.size(); ++n) EXPECT_FALSE(swkbd::ParseLayout(l.data(), uint32_t(n), &out)) << n;
  EXPECT_TRUE(swkbd::ParseLayout(l.data(), uint32_t(l.size()), &out));
  EXPECT_EQ(out.rows, 2);
  EXPECT_EQ(out.code[1][2], swkbd::kKeyOK);
  swkbd::FontResource font;
  for (size_t n = 0; n < f.size(); ++n) EXPECT_FALSE(font.Set(f.data(), uint32_t(n))) << n;
  std::vector<uint8_t> wide = f;
  // Byte 4 holds the glyph width, and 33 is more than the parser takes.
  wide[4] = 33;
  EXPECT_FALSE(font.Set(wide.data(), uint32_t(wide.size())));
  ASSERT_TRUE(font.Set(f.data(), uint32_t(f.size())));
  EXPECT_TRUE(font.Pixel(u'A', 0, 0));
  EXPECT_TRUE(font.Pixel(u'A', 7, 0));
  EXPECT_FALSE(font.Pixel(u'A', 1, 0));
  EXPECT_FALSE(font.Pixel(u'B', 0, 0));
  EXPECT_FALSE(font.Pixel(u'A', 8, 0));
}

TEST_F(SwkbdTest, TypesUpToTheLimitAndTellsTheObserver) {
  // Nine presses go round A, B and C, but the fixture's limit of 7 drops the last two.
  for (int i = 0; i < 9; ++i) Press(0, i % 3);
  EXPECT_EQ(Text(), u"ABCABCA");
  Press(1, 0);
  EXPECT_EQ(Text(), u"ABCABC");
  // The B button deletes one character wherever the pointer is, just as the back key did.
  manager.setInput(0, 0, 0, 0, WPAD_BUTTON_B, 0);
  manager.calc();
  EXPECT_EQ(Text(), u"ABCAB");
  manager.setInput(0, 1e30f, 1e30f, 0, WPAD_BUTTON_A, 0);  // off the keyboard
  manager.calc();
  EXPECT_EQ(Text(), u"ABCAB");
  Press(1, 2);
  Press(1, 1);
  EXPECT_EQ(observer.events, "ok cancel ");
}

TEST_F(SwkbdTest, NumericTypesTakeDigitsOnly) {
  manager.setKeyboardType(1);
  Press(0, 0);
  // The A before it is refused, so the text is this one digit.
  Press(0, 3);
  EXPECT_EQ(Text(), u"7");
}

TEST_F(SwkbdTest, ClosesOverItsTransitionAndIgnoresInputMeanwhile) {
  manager.setWCString(u"0123456789");
  EXPECT_EQ(Text(), u"0123456");
  // The same call opened the keyboard in SetUp; from the open state it starts the closing.
  manager.changeState(1);
  EXPECT_EQ(manager.getState(), Manager::kClosing);
  Press(0, 0);
  EXPECT_EQ(Text(), u"0123456");
  // Press has already run one calc, so the count starts at 1 to complete the transition.
  for (int i = 1; i < Manager::kTransitionFrames; ++i) manager.calc();
  EXPECT_EQ(manager.getState(), Manager::kClosed);
  const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  manager.setSaveData(record);
  manager.reflectSaveData();
  manager.setSaveData();
  EXPECT_EQ(manager.getSaveData()[7], 8);
}

}  // namespace
