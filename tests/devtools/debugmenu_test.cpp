// The menu framework driven by event sequences, drawn through a renderer that
// keeps what it was asked to print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/debugmenu.h"
#include "devtools/debugmenuwidgets.h"

namespace {

// The tests build menus through DebugMenu's static functions, send navigation events and then
// check the selection, the callbacks and the recorded drawing. Menus under construction, the
// current menu, the renderer and the active flag are all static state, so building order matters:
// a new row goes to the newest menu, and ending a submenu makes its parent the target again.
// DebugMenuShutdown clears that state, so one test does not leak into the next. Drawing reaches
// the tests as a list of Printed entries in call order.
struct Printed {
  int x, y;
  unsigned colour;
  std::string text;
};

// Stands in for a real renderer by storing the calls. The interface's methods are const, so the
// two vectors have to be mutable.
class RecordingRenderer : public IMenuRenderer {
 public:
  // The text is copied into a std::string, so a recorded entry stays valid whatever happens to the
  // caller's buffer.
  void Print(int x, int y, unsigned colour, const char* text) const override { prints.push_back({x, y, colour, text}); }
  void RenderBackground(unsigned colour) const override { backgrounds.push_back(colour); }
  // The fixed height of 16 sets the row spacing the tests rely on: 20, 36, 52, 68. Being constant,
  // it keeps the expected positions independent of any font.
  void GetStringSize(const char*, int* width, int* height) const override {
    *width = 0;
    *height = 16;
  }
  mutable std::vector<Printed> prints;
  mutable std::vector<unsigned> backgrounds;
};

// These have static storage because the callbacks in SetUp are lambdas without captures, which
// cannot reach fixture members.
bool gSwitch = false;
int gSwitchCallbacks = 0;
int gActionCallbacks = 0;

class DebugMenuTest : public ::testing::Test {
 protected:
  // Root: [Switch] switch with a callback, [Act] action, [Sub] with S0 to S2, [Tail].
  void SetUp() override {
    gSwitch = false;
    gSwitchCallbacks = 0;
    gActionCallbacks = 0;
    renderer_ = new RecordingRenderer;
    DebugMenu::sRenderer = renderer_;
    root_ = DebugMenu::Create("Root", nullptr);
    DebugMenu::AddWidgetToNewestMenu(new BoolWidget("Switch", &gSwitch, [] { ++gSwitchCallbacks; }));
    DebugMenu::AddWidgetToNewestMenu(new ActionWidget("Act", [] { ++gActionCallbacks; }));
    // Creating Sub adds its row to Root at index 2 and makes Sub the newest menu, so S0 to S2 go
    // there. Without the EndNewestMenu below, Tail would land in Sub instead of becoming Root's
    // row 3.
    sub_ = DebugMenu::Create("Sub", root_);
    for (const char* label : {"S0", "S1", "S2"}) DebugMenu::AddWidgetToNewestMenu(new ActionWidget(label, nullptr));
    DebugMenu::EndNewestMenu();
    DebugMenu::AddWidgetToNewestMenu(new ActionWidget("Tail", nullptr));
  }
  // The table test also calls this between its cases. root_, sub_ and renderer_ are not to be used
  // after the shutdown until SetUp has assigned them again.
  void TearDown() override {
    DebugMenuShutdown();
    EXPECT_EQ(DebugMenu::sRootMenu, nullptr);
    EXPECT_EQ(DebugMenu::sCurrentMenu, nullptr);
    EXPECT_EQ(DebugMenu::sNewestMenu, nullptr);
    EXPECT_EQ(DebugMenu::sRenderer, nullptr);
    EXPECT_FALSE(DebugMenu::sActive);
  }

  // Upper case L and R are first presses and lower case l and r are repeats. An unknown letter
  // fails the test and ends Play, but the caller carries on, since FAIL only returns from this
  // function.
  static void Play(const std::string& events) {
    for (const char e : events) {
      switch (e) {
        case 'U': DebugMenu::EventUp(); break;
        case 'D': DebugMenu::EventDown(); break;
        case 'L': DebugMenu::EventLeft(false); break;
        case 'R': DebugMenu::EventRight(false); break;
        case 'l': DebugMenu::EventLeft(true); break;
        case 'r': DebugMenu::EventRight(true); break;
        case 'S': DebugMenu::EventSelect(); break;
        case 'C': DebugMenu::EventCancel(); break;
        default: FAIL() << "no event " << e;
      }
    }
  }

  RecordingRenderer* renderer_ = nullptr;  // owned by the menu's statics
  DebugMenu* root_ = nullptr;
  DebugMenu* sub_ = nullptr;
};

TEST_F(DebugMenuTest, EventSequencesLeaveTheMenuInTheStateWorkedOut) {
  struct Case {
    const char* events;
    const char* menu;  // the current menu afterwards
    int selection;
    bool switchOn;
    int switchCallbacks;
    int actionCallbacks;
    const char* why;
  };
  // As an example, DDSDDC moves down to row 2 of Root, opens Sub at row 0, moves to its row 2 and
  // cancels, which ends in Root with row 2 selected. In DDSDDDDU the four downs stop at Sub's last
  // row, 2, so the up gives 1.
  const Case kCases[] = {
      {"", "Root", 0, false, 0, 0, "the first row is selected when it is added"},
      {"U", "Root", 0, false, 0, 0, "up on the first row does nothing"},
      {"DDDDD", "Root", 3, false, 0, 0, "down on the last row does nothing"},
      {"C", "Root", 0, false, 0, 0, "cancel at the root keeps the root"},
      {"lr", "Root", 0, false, 0, 0, "a repeat changes no switch"},
      {"S", "Root", 0, false, 1, 0, "select runs the switch's callback and does not flip it"},
      {"L", "Root", 0, true, 0, 0, "left flips the switch"},
      {"LR", "Root", 0, false, 0, 0, "right flips it back"},
      {"DS", "Root", 1, false, 0, 1, "select runs an action's callback"},
      {"DDS", "Sub", 0, false, 0, 0, "select on a submenu row opens it at its first row"},
      {"DDSDDC", "Root", 2, false, 0, 0, "cancel returns to the parent with the submenu's row selected"},
      {"DDSDDCS", "Sub", 2, false, 0, 0, "entering again shows the row selected before"},
      {"DDSDDDDU", "Sub", 1, false, 0, 0, "no wrap-around in a submenu either"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case needs a fresh menu. The first pass tears down what GoogleTest's own SetUp built,
    // and the menu of the last pass is left for GoogleTest's TearDown, so the calls stay paired.
    TearDown();
    SetUp();
    Play(c.events);
    // Ends the test before the dereferences below if no menu is current.
    ASSERT_NE(DebugMenu::sCurrentMenu, nullptr);
    EXPECT_STREQ(DebugMenu::sCurrentMenu->GetName(), c.menu);
    EXPECT_EQ(DebugMenu::sCurrentMenu->GetSelection(), c.selection);
    EXPECT_EQ(gSwitch, c.switchOn);
    EXPECT_EQ(gSwitchCallbacks, c.switchCallbacks);
    EXPECT_EQ(gActionCallbacks, c.actionCallbacks);
    // Exactly the selected row is focused and coloured so.
    for (int i = 0; i < DebugMenu::sCurrentMenu->GetRowCount(); ++i) {
      const MenuWidget* row = DebugMenu::sCurrentMenu->GetWidget(i);
      EXPECT_EQ(row->IsFocused(), i == c.selection) << row->GetLabel();
      EXPECT_EQ(row->GetColour(), i == c.selection ? 0xFF50FFFFu : 0xFFFFFFFFu) << row->GetLabel();
    }
  }
}

TEST_F(DebugMenuTest, RowsDrawAtTheirColumnsWithTheSubmenuInBrackets) {
  // The menu draws only while active, and SetUp does not turn this on.
  DebugMenu::sActive = true;
  DebugMenuDraw();
  ASSERT_EQ(renderer_->backgrounds.size(), 1u);
  EXPECT_EQ(renderer_->backgrounds[0], 0x77FFFFFFu);
  // The switch prints twice on one line, its label at x 35 and its value at x 485, both in the
  // colour of the selected row. The other rows print once.
  const std::vector<Printed> want = {
      {35, 20, 0xFF50FFFFu, "Switch"}, {485, 20, 0xFF50FFFFu, "no"}, {35, 36, 0xFFFFFFFFu, "Act"},
      {35, 52, 0xFFFFFFFFu, "[Sub]"},  {35, 68, 0xFFFFFFFFu, "Tail"},
  };
  // Fatal, because the loop below indexes prints by the size of want.
  ASSERT_EQ(renderer_->prints.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(renderer_->prints[i].x, want[i].x) << i;
    EXPECT_EQ(renderer_->prints[i].y, want[i].y) << i;
    EXPECT_EQ(renderer_->prints[i].colour, want[i].colour) << i;
    EXPECT_EQ(renderer_->prints[i].text, want[i].text) << i;
  }
  // Closed, nothing is drawn, though navigation still moves the selection.
  renderer_->prints.clear();
  DebugMenu::sActive = false;
  DebugMenu::EventDown();
  DebugMenuDraw();
  EXPECT_TRUE(renderer_->prints.empty());
  EXPECT_EQ(root_->GetSelection(), 1);
}

TEST_F(DebugMenuTest, BuildingTargetAndDetachedMenus) {
  // The newest menu is the root again after Sub ended; at the root ending
  // keeps it, so a further row still goes to the root.
  DebugMenu::EndNewestMenu();
  // Root has no parent to go back to, so it stays the target.
  EXPECT_EQ(DebugMenu::sNewestMenu, root_);
  DebugMenu::AddWidgetToNewestMenu(new ActionWidget("More", nullptr));
  EXPECT_EQ(root_->GetRowCount(), 5);
  EXPECT_STREQ(root_->GetWidget(4)->GetLabel(), "More");
  // Root now has rows 0 to 4, and an index past the last row gives null.
  EXPECT_EQ(root_->GetWidget(5), nullptr);

  // A root already exists, so a second menu without a parent becomes neither root nor current. It
  // does become the newest menu, and rows added now would go to it.
  DebugMenu* detached = DebugMenu::Create("Detached", nullptr);
  EXPECT_EQ(DebugMenu::sRootMenu, root_);
  EXPECT_EQ(DebugMenu::sCurrentMenu, root_);
  EXPECT_EQ(DebugMenu::sNewestMenu, detached);
  // With no rows there is nothing to select or show, and both indices are -1. The first row added
  // would be selected at once.
  EXPECT_EQ(detached->GetSelection(), -1);
  EXPECT_EQ(detached->GetFirstVisible(), -1);
  // The detached menu hangs under no parent, so the test destroys it itself. This leaves no newest
  // menu and so no target for further rows.
  DebugMenu::Destroy(detached);
  EXPECT_EQ(DebugMenu::sNewestMenu, nullptr);
}

TEST_F(DebugMenuTest, ShutdownFromASubmenuForgetsEveryMenu) {
  // Two downs and a select open Sub, so the shutdown starts with a current menu that is not the
  // root.
  Play("DDS");
  EXPECT_EQ(DebugMenu::sCurrentMenu, sub_);
  // TearDown checks that no menu is left current, newest or root.
}

// 30 rows of 16 pixels from y 20: a row is on screen while its bottom edge
// stays within 430, so rows 0 to 24 are drawn (the last from y 404 to 420)
// and the 26th (y 420 to 436) is not; moving to it scrolls by one row.
TEST(DebugMenuScrolling, ThirtyRowsScrollAndDrawByOneRule) {
  // There is no fixture here, so the test installs its own renderer, which the menu's statics then
  // own.
  auto* renderer = new RecordingRenderer;
  DebugMenu::sRenderer = renderer;
  DebugMenu* menu = DebugMenu::Create("Long", nullptr);
  // Static storage keeps the strings in place for longer than the menu lives, so the c_str
  // pointers handed to the widgets stay valid.
  static const std::vector<std::string> kLabels = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 30; ++i) v.push_back("Row " + std::to_string(i));
    return v;
  }();
  for (const std::string& label : kLabels) DebugMenu::AddWidgetToNewestMenu(new ActionWidget(label.c_str(), nullptr));
  DebugMenu::sActive = true;

  // Returns a copy of the entries, so clearing the recorder for the next draw leaves an earlier
  // result intact.
  auto drawn = [&] {
    renderer->prints.clear();
    DebugMenuDraw();
    return renderer->prints;
  };
  std::vector<Printed> rows = drawn();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows.front().text, "Row 0");
  EXPECT_EQ(rows.back().text, "Row 24");
  // Row 24 is the 25th row drawn: 20 + 24 x 16 = 404.
  EXPECT_EQ(rows.back().y, 404);

  for (int i = 0; i < 24; ++i) DebugMenu::EventDown();
  EXPECT_EQ(menu->GetFirstVisible(), 0) << "row 24 still fits";
  DebugMenu::EventDown();
  EXPECT_EQ(menu->GetSelection(), 25);
  EXPECT_EQ(menu->GetFirstVisible(), 1);
  for (int i = 0; i < 10; ++i) DebugMenu::EventDown();
  EXPECT_EQ(menu->GetSelection(), 29);
  // Ten downs from row 25 stop at row 29, the last. With 25 rows on screen, the first visible one
  // is 29 - 24 = 5.
  EXPECT_EQ(menu->GetFirstVisible(), 5);
  rows = drawn();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows.front().text, "Row 5");
  EXPECT_EQ(rows.front().y, 20);
  EXPECT_EQ(rows.back().text, "Row 29");
  EXPECT_EQ(rows.back().y, 404);
  EXPECT_EQ(rows.back().colour, 0xFF50FFFFu);

  // Up lowers the first visible row to the selection.
  for (int i = 0; i < 25; ++i) DebugMenu::EventUp();
  // 25 ups from row 29 reach row 4, one above the first visible row 5, so the view has to follow.
  EXPECT_EQ(menu->GetSelection(), 4);
  EXPECT_EQ(menu->GetFirstVisible(), 4);
  // Without a fixture's TearDown, this call is what clears the static menu state for later tests.
  DebugMenuShutdown();
}

}  // namespace
