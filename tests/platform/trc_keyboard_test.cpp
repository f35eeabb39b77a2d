// The name keyboard through the requirement library: its files from the
// keyboard folder, the remote's pointer mapped onto it, the typed name back
// through the result buffer.
#include <set>

#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/swkbd/swkbd.h"
#include "sdk/wpad/wpad.h"
#include "tests/platform/trc_fixture.h"
#include "tests/platform/trc_remote.h"

namespace trctest {
namespace {

// Appends the high byte first, so 0x0102 becomes 01 02; bits above the low sixteen are dropped.
void Be16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// Two rows follow the header, each a key count and then that many 16-bit key codes. Row 0 is B, O,
// X and row 1 is back, cancel, OK; the row and key arguments of Press index into these.
std::vector<uint8_t> LayoutFile() {
  std::vector<uint8_t> b = {'S', 'K', 'B', 'D'};
  Be16(b, 1);
  Be16(b, 2);
  Be16(b, 3);
  for (char16_t c : {u'B', u'O', u'X'}) Be16(b, c);
  Be16(b, 3);
  for (char16_t c : {swkbd::kKeyBack, swkbd::kKeyCancel, swkbd::kKeyOK}) Be16(b, c);
  return b;
}

std::vector<uint8_t> FontFile() {
  std::vector<uint8_t> b = {'S', 'K', 'B', 'F', 8, 1};
  Be16(b, 0);
  return b;
}

// Stays -1 until a result callback runs; the field's own callback then stores 1 for OK or 0 for
// cancel.
int gDone = -1;

class TRCKeyboardTest : public TRCTest {
 protected:
  // The keyboard's heap becomes a memory class, which must lie in the banks.
  static std::set<void*>& BankBlocks() {
    // Records which pointers came from MemMgr, so that BankDelete can hand each block back to the
    // allocator it came from.
    static std::set<void*> blocks;
    return blocks;
  }
  static void* BankAlign(size_t n, int a) {
    // The keyboard heap of 0x40000 bytes is above this limit and goes to the bank, while small
    // requests stay on the test heap.
    if (n < 0x10000) return HeapAlign(n, a);
    void* p = MemMgr::Alloc(static_cast<unsigned long>(n), MemMgr::PoolType(0), MemMgr::ALLOC_BOTTOM, a, 0, "kb");
    BankBlocks().insert(p);
    return p;
  }
  static void BankDelete(void* p) {
    // Erasing also forgets the address, so a later heap block at the same place is not given to
    // MemMgr.
    if (BankBlocks().erase(p) != 0) MemMgr::Free(p);
    else HeapDelete(p);
  }
  void Adjust(TRC_InitInfo& info) override {
    info.keyboardFolder = "data\\keyboard";
    info.keyboardHeapSize = 0x40000;
    // These two hooks must be replaced together, since blocks from BankAlign need the lookup in
    // BankDelete.
    info.AllocAlign = BankAlign;
    info.Delete = BankDelete;
  }
  void WriteDisc() override {
    TRCTest::WriteDisc();
    Put("data/keyboard/sofkeybd.arc", LayoutFile());
    Put("data/keyboard/WiiBitmapFontType1.brfnt", FontFile());
  }
  void SetUp() override {
    TRCTest::SetUp();
    const TRCWiiInit heap = HeapHooks();
    TRCHomeButton::Create(&heap);
    StartRemote(remote);
    // The global outlives a test, so a result left by an earlier one has to be cleared.
    gDone = -1;
    field.result = name;
    field.resultSize = 64;
    field.lengthLimit = 7;
    field.resultCallback = [](int ok) { gDone = ok; };
    layout = LayoutFile();
    ASSERT_TRUE(accessor.Attach(layout.data(), uint32_t(layout.size()), "arc"));
    ASSERT_TRUE(geometry.create());
  }
  void TearDown() override {
    TRCHomeButton::Destroy();
    StopRemote();
    TRCTest::TearDown();
  }
  // A frame of the keyboard over a new reading of the remote.
  void KeyFrame() {
    // The order carries a new remote reading through the pad and the home button manager before
    // the keyboard's frame uses it.
    OSHostAdvanceRetrace();
    PAD_update();
    gpHomeBtnMgr->UpdateControllersWPAD();
    Frame();
  }
  // The remote's pointer on a key of the layout, A pressed, for one frame.
  void Press(int row, int key) {
    float cx, cy, hw, hh;
    ASSERT_TRUE(geometry.keyBox(row, key, &cx, &cy, &hw, &hh));
    // Turns keyboard units, 608 x 456 with y up, into the remote's -1 to 1 with y down: a key
    // centred at (152, 114) is aimed at (0.5, -0.5).
    remote.Aim(cx * 2 / 608, -cy * 2 / 456);
    remote.state[0].buttons = 0;
    // The pointer settles with A released, so the press begins on the key and not on the way to
    // it.
    SettleRemote();
    remote.state[0].buttons = WPAD_BUTTON_A;
    KeyFrame();
    // A frame with A released lets the next call count as a fresh press, even on the same key.
    remote.state[0].buttons = 0;
    KeyFrame();
  }

  char16_t name[64] = {};
  HeldRemote remote;
  TRCKeyboardFieldInfo field;
  std::vector<uint8_t> layout;
  swkbd::ArchiveAccessor accessor;
  swkbd::Allocator none{nullptr, nullptr, nullptr};
  // A second keyboard, apart from the one the library opens, asked only for key positions. Its
  // initializer uses none and accessor, so both must be declared before it.
  textinput::extend::memo::Manager geometry{none, &accessor, nullptr};
};

TEST_F(TRCKeyboardTest, ANameTypedOnTheKeyboardReturnsThroughTheResultBuffer) {
  ASSERT_TRUE(TRCUtilityManager::Instance()->OpenKeyboard(&field, 1));
  EXPECT_TRUE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_KEYBOARD));
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames; ++i) Frame();
  Press(0, 0);
  Press(0, 1);
  Press(0, 0);
  EXPECT_EQ(gDone, -1);
  Press(1, 2);  // OK
  // Stops at the first callback; if none comes within the transition, gDone is still -1 and the
  // next check fails.
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames && gDone < 0; ++i) Frame();
  EXPECT_EQ(gDone, 1);
  EXPECT_EQ(std::u16string(name), u"BOB");
  EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_KEYBOARD));
}

TEST_F(TRCKeyboardTest, ASecondOpeningIsRefusedAndChangesNothing) {
  ASSERT_TRUE(TRCUtilityManager::Instance()->OpenKeyboard(&field, 1));
  char16_t other[64] = {u'Z'};
  TRCKeyboardFieldInfo second = field;
  second.result = other;
  // A distinct value and a separate buffer would reveal the refused request replacing the first
  // one.
  second.resultCallback = [](int) { gDone = 99; };
  EXPECT_FALSE(TRCUtilityManager::Instance()->OpenKeyboard(&second, 1));
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames; ++i) Frame();
  Press(0, 2);
  Press(1, 1);  // cancel
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames && gDone < 0; ++i) Frame();
  EXPECT_EQ(gDone, 0);
  EXPECT_EQ(other[0], u'Z');
  // Closed, it opens again.
  EXPECT_TRUE(TRCUtilityManager::Instance()->OpenKeyboard(&field, 1));
}

TEST(TRCKeyboardPointerMap, FollowsTheAspect) {
  // Inputs x, y and wide, then the expected keyboard point and screen point. Keyboard x scales by
  // 304, or 416 when wide, so 0.5 gives 152 or 208; keyboard y is -228 * y. The screen point
  // ignores the aspect: 421 + 320 * 0.5 is 581, and 236 - 224 * 0.5 is 124.
  struct Case {
    float x, y;
    bool wide;
    float kx, ky, sx, sy;
  } cases[] = {
      {0, 0, false, 0, 0, 421, 236},
      {0.5f, -0.5f, false, 152, 114, 581, 124},
      {0.5f, -0.5f, true, 208, 114, 581, 124},
      {-1, 1, true, -416, -228, 101, 460},
  };
  for (const Case& c : cases) {
    float kx, ky, sx, sy;
    TRCKeyboardPointer(c.x, c.y, c.wide, &kx, &ky, &sx, &sy);
    EXPECT_FLOAT_EQ(kx, c.kx);
    EXPECT_FLOAT_EQ(ky, c.ky);
    EXPECT_FLOAT_EQ(sx, c.sx);
    EXPECT_FLOAT_EQ(sy, c.sy);
  }
}

}  // namespace
}  // namespace trctest
