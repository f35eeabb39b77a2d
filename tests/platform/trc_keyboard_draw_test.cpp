// The name keyboard as the graphics processor draws it: the test disc's
// layout and font, open, in a viewport of its own, against a golden picture
// and a few pixels worked out from the key grid.
#include <fstream>
#include <iterator>

#include "sdk/swkbd/swkbd.h"
#include "tests/graphics/methods/render_fixture.h"

namespace {

std::vector<uint8_t> DiscFile(const char* name) {
  std::ifstream in(std::string(BRISKO_TEST_DISC_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The viewport pixel of a point in the keyboard's units (608 x 456, y up).
int Sx(float kx) { return int((kx + 304.0f) / 608.0f * gfxtest::kShotW); }
int Sy(float ky) { return int((228.0f - ky) / 456.0f * gfxtest::kShotH); }

class KeyboardDrawTest : public gfxtest::RenderTest {};

TEST_F(KeyboardDrawTest, TheOpenKeyboardShowsItsKeysAndText) {
  const std::vector<uint8_t> layout = DiscFile("data/keyboard/sofkeybd.arc"),
                             font = DiscFile("data/keyboard/WiiBitmapFontType1.brfnt");
  swkbd::ArchiveAccessor accessor;
  swkbd::FontResource glyphs;
  ASSERT_TRUE(accessor.Attach(layout.data(), uint32_t(layout.size()), "arc"));
  ASSERT_TRUE(glyphs.Set(font.data(), uint32_t(font.size())));
  accessor.RegisterFont("font", &glyphs);
  const swkbd::Allocator none{nullptr, nullptr, nullptr};
  textinput::extend::memo::Manager keyboard(none, &accessor, nullptr);
  ASSERT_TRUE(keyboard.create());
  keyboard.setWCString(u"AB");
  keyboard.changeState(1);
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames; ++i) keyboard.calc();
  keyboard.draw();
  const std::vector<uint8_t> shot = Shot();
  // Row 0 holds ten keys 36 wide with gaps of 4: 396 across, the first key
  // from x -198 to -162 and y 70 to 110; its lower left corner is key colour.
  EXPECT_EQ(PixelRGB(shot, Sx(-195), Sy(73)), 0x5060A0u);
  // The text field, from -280 to 280 and 130 to 180, away from the text.
  EXPECT_EQ(PixelRGB(shot, Sx(200), Sy(140)), 0xF0F0F0u);
  // Above the panel (y 200 up) the background stays.
  EXPECT_EQ(PixelRGB(shot, Sx(0), Sy(220)), 0x203040u);
  // Against tests/platform/golden/keyboard_open.png (BRISKO_UPDATE_GOLDEN=1
  // rewrites it; look at it before keeping it).
  const std::string path = std::string(BRISKO_GOLDEN_DIR) + "/keyboard_open.png";
  const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VIHostWritePng(path, shot.data(), gfxtest::kShotW, gfxtest::kShotH));
    return;
  }
  std::vector<uint8_t> want;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(VIHostReadPng(path, &want, &w, &h)) << path;
  EXPECT_TRUE(want == shot);
}

}  // namespace

#include <set>

#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "tests/platform/trc_remote.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"

namespace {

std::set<void*> gBankBlocks;
void* BankAlign(size_t n, int a) {
  void* p = MemMgr::Alloc(static_cast<unsigned long>(n), MemMgr::PoolType(0), MemMgr::ALLOC_BOTTOM, a, 0, "kb");
  gBankBlocks.insert(p);
  return p;
}
void BankDelete(void* p) {
  if (gBankBlocks.erase(p) != 0) MemMgr::Free(p);
  else std::free(p);
}
void* HeapNew(size_t n) { return std::calloc(1, n == 0 ? 1 : n); }

class KeyboardFrameTest : public gfxtest::RenderTest {
 protected:
  trctest::HeldRemote remote_;
  void SetUp() override {
    RenderTest::SetUp();
    HostOptions o = HostGetOptions();
    o.discDir = BRISKO_TEST_DISC_DIR;
    HostSetOptions(o);
    THREAD_init();
    DVDInit();
    FILESYSOPTS opts;
    opts.size = sizeof opts;
    FILESYS_getopts(&opts);
    opts.alloc = [](const char*, int size, int) { return BankAlign(size_t(size), 32); };
    opts.free = BankDelete;
    FILESYS_setopts(&opts);
    ASSERT_EQ(FILESYS_init(48, 0, 48), 1);
    gInitInfo.New = HeapNew;
    gInitInfo.Delete = BankDelete;
    gInitInfo.AllocAlign = BankAlign;
    gInitInfo.keyboardFolder = "data\\keyboard";
    gInitInfo.keyboardHeapSize = 0x40000;
    gInitInfo.renderContext = context_;
    const TRCWiiInit heap = trctest::HeapHooks();
    TRCHomeButton::Create(&heap);
    trctest::StartRemote(remote_);
  }
  void TearDown() override {
    TRCHomeButton::Destroy();
    trctest::StopRemote();
    gInitInfo = TRC_InitInfo();
    FILESYS_restore();
    RenderTest::TearDown();
  }
};

TEST_F(KeyboardFrameTest, ThePointerImageIsDrawnOverTheKeyboard) {
  char16_t name[8] = {};
  TRCKeyboardFieldInfo field;
  field.result = name;
  field.resultSize = 8;
  field.lengthLimit = 7;
  ASSERT_TRUE(TRCUtilityManager::Instance()->OpenKeyboard(&field, 1));
  // The remote at the screen's top left: the on-screen pointer is (101, 12),
  // and the image's quad runs from (-6, -4) to (47, 54).
  remote_.Aim(-1, -1);
  trctest::SettleRemote();
  for (int i = 0; i <= textinput::extend::memo::Manager::kTransitionFrames; ++i)
    TRCUtilityManager::Instance()->UpdateKeyboard(16);
  const std::vector<uint8_t> shot = Shot();
  // Texel (4, 19) of the arrow, inside its white body.
  EXPECT_EQ(PixelRGB(shot, 2, 32), 0xFFFFFFu);
  // Texel (19, 4), transparent, over the background above the keyboard.
  EXPECT_EQ(PixelRGB(shot, 27, 5), 0x203040u);
  TRCUtilityManager::Instance()->CloseKeyboard(false);
  for (int i = 0; i < textinput::extend::memo::Manager::kTransitionFrames; ++i)
    TRCUtilityManager::Instance()->UpdateKeyboard(16);
  EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_KEYBOARD));
}

}  // namespace
