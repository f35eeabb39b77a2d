// The home button menu of the stand-in: its files read against their sizes,
// and the menu chosen through with the remotes' records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/hbm/hbm.h"
#include "sdk/hbm/hbmfiles.h"
#include "tools/hbm/hbmwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the most significant byte first, since the shift runs 24, 16, 8, 0. The value 36 is
// stored as 00 00 00 24 in hexadecimal, whatever the byte order of the host.
void Put32(Bytes* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(uint8_t(v >> s));
}
void Put16(Bytes* b, uint16_t v) {
  b->push_back(uint8_t(v >> 8));
  b->push_back(uint8_t(v));
}

// One button by hand: left -100, bottom 20, 200 by 40, red, choice 1, message 2.
Bytes HandLayout() {
  // The archive is a 16-byte header (the four letters, the total size, the background, the button
  // count) followed by 20 bytes for the button: four 16-bit numbers, then colour, choice and
  // message at 32 bits each. Tests that patch single bytes rely on these offsets.
  Bytes b = {'H', 'B', 'L', 'Y'};
  // The size counts the header too: 16 + 20 = 36, the full length of the vector returned.
  Put32(&b, 16 + 20);
  Put32(&b, 0x10203040u);
  Put32(&b, 1);
  // -100 goes in as its two's complement, 0xFF9C. The reader has to take it back as a signed
  // 16-bit number; read as unsigned it would come out as 65436.
  Put16(&b, uint16_t(-100));
  Put16(&b, 20);
  Put16(&b, 200);
  Put16(&b, 40);
  Put32(&b, 0xFF0000FFu);
  Put32(&b, 1);
  Put32(&b, 2);
  return b;
}

// Built byte by byte instead of with WriteLayout, so a mistake made alike in writer and reader
// can't cancel itself out. The button fields hold values that differ from their neighbours, so two
// swapped fields would show.
TEST(HbmFilesTest, HandMadeLayoutReadsBack) {
  const Bytes b = HandLayout();
  hbm::Layout layout;
  std::string error;
  ASSERT_TRUE(hbm::ReadLayout(b.data(), uint32_t(b.size()), &layout, &error)) << error;
  EXPECT_EQ(layout.background, 0x10203040u);
  ASSERT_EQ(layout.count, 1);
  EXPECT_EQ(layout.buttons[0].x, -100);
  EXPECT_EQ(layout.buttons[0].y, 20);
  EXPECT_EQ(layout.buttons[0].w, 200);
  EXPECT_EQ(layout.buttons[0].h, 40);
  EXPECT_EQ(layout.buttons[0].colour, 0xFF0000FFu);
  EXPECT_EQ(layout.buttons[0].choice, 1);
  EXPECT_EQ(layout.buttons[0].message, 2);
}

// Each damage starts from a new HandLayout, so one refusal can't hide behind the one before. The
// exact texts are compared, which makes the wording part of what the reader has to keep.
TEST(HbmFilesTest, DamagedLayoutsAreRefusedWithAReason) {
  hbm::Layout layout;
  std::string error;
  Bytes b = HandLayout();
  // Loaded one byte short of what the header says.
  EXPECT_FALSE(hbm::ReadLayout(b.data(), uint32_t(b.size() - 1), &layout, &error));
  EXPECT_EQ(error, "the layout archive is cut short");
  // A choice past reset.
  b = HandLayout();
  // The header takes 16 bytes and the choice sits at bytes 12 to 15 of the button, so this is its
  // lowest byte. The choice turns from 1 into 3.
  b[16 + 15] = 3;
  EXPECT_FALSE(hbm::ReadLayout(b.data(), uint32_t(b.size()), &layout, &error));
  EXPECT_EQ(error, "a button of the layout archive makes no known choice");
  // Not a layout at all, and nothing loaded.
  b = HandLayout();
  b[0] = 'X';
  EXPECT_FALSE(hbm::ReadLayout(b.data(), uint32_t(b.size()), &layout, &error));
  EXPECT_EQ(error, "the layout archive is not one");
  // A null pointer with size zero gets a reason of its own, different from the one for wrong
  // leading letters.
  EXPECT_FALSE(hbm::ReadLayout(nullptr, 0, &layout, &error));
  EXPECT_EQ(error, "the layout archive is missing");
  // After a refusal the layout holds no buttons, so a caller that loops over count does nothing.
  EXPECT_EQ(layout.count, 0);
}

TEST(HbmFilesTest, MessagesAreNumberedLinesOfUtf8) {
  // "é" is C3 A9 in UTF-8, U+00E9.
  const std::string text = "0,Back\r\n2,R\xC3\xA9set\n";
  // The first line ends in CR LF and the second in LF alone. Neither ending may become part of the
  // message, or the comparison with "Back" would fail.
  hbm::Messages m;
  std::string error;
  ASSERT_TRUE(hbm::ReadMessages(text.data(), uint32_t(text.size()), &m, &error)) << error;
  // The count is the highest number plus one, not the number of lines: two lines numbered 0 and 2
  // give 3, and the skipped number 1 reads as an empty string.
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(std::u16string(m.text[0]), u"Back");
  EXPECT_EQ(std::u16string(m.text[1]), u"");
  EXPECT_EQ(std::u16string(m.text[2]), u"R\u00E9set");
  // Number 16 is refused outright, not dropped while the rest is kept.
  const std::string bad = "16,Too far\n";
  EXPECT_FALSE(hbm::ReadMessages(bad.data(), uint32_t(bad.size()), &m, &error));
  // C3 opens a two-byte UTF-8 sequence, and the text ends before its second byte.
  const std::string cut = "1,R\xC3";
  EXPECT_FALSE(hbm::ReadMessages(cut.data(), uint32_t(cut.size()), &m, &error));
  EXPECT_EQ(error, "the message table is damaged");
}

TEST(HbmFilesTest, ConfigurationKeysAndLimits) {
  // The scale is written in percent, so 150 becomes 1.5, and the colour is hexadecimal without a
  // prefix. Zero is an accepted length for the closing fade. Colour 0 isn't named here and keeps
  // its default.
  const std::string text = "# menu\nblackout_frames=12\nclose_frames=0\nwide_scale=150\ncursor2=01020304\n";
  hbm::Config c;
  std::string error;
  ASSERT_TRUE(hbm::ReadConfig(text.data(), uint32_t(text.size()), &c, &error)) << error;
  EXPECT_EQ(c.blackOutFrames, 12);
  EXPECT_EQ(c.closeFrames, 0);
  EXPECT_FLOAT_EQ(c.wideScale, 1.5f);
  EXPECT_EQ(c.cursorColour[2], 0x01020304u);
  EXPECT_EQ(c.cursorColour[0], 0x40A0FFFFu);
  // The same c still holds 0 from the read before. After the refusal closeFrames is 10, neither
  // the old 0 nor the refused 601, so a failed read leaves a usable default behind.
  const std::string bad = "close_frames=601\n";
  EXPECT_FALSE(hbm::ReadConfig(bad.data(), uint32_t(bad.size()), &c, &error));
  EXPECT_EQ(c.closeFrames, 10);
}

TEST(HbmFilesTest, SoundBankSamplesLieAfterTheTable) {
  Bytes b = {'H', 'B', 'S', 'D'};
  // A 12-byte header, two 8-byte entries of rate and sample count, then three 16-bit samples: 12 +
  // 16 + 6 = 34 bytes.
  Put32(&b, 12 + 16 + 6);
  Put32(&b, 2);
  Put32(&b, 32000);
  Put32(&b, 1);
  Put32(&b, 16000);
  Put32(&b, 2);
  Put16(&b, 0x1111);
  Put16(&b, 0x2222);
  Put16(&b, 0x3333);
  hbm::SoundBank bank;
  std::string error;
  ASSERT_TRUE(hbm::ReadSoundBank(b.data(), uint32_t(b.size()), &bank, &error)) << error;
  ASSERT_EQ(bank.count, 2);
  EXPECT_EQ(bank.rate[1], 16000u);
  // The samples start at 12 + 16 = 28. The first sound has one sample of two bytes, so the second
  // starts at 30. Both pointers lead into b itself, so the file has to outlive the bank.
  EXPECT_EQ(bank.data[0], b.data() + 28);
  EXPECT_EQ(bank.data[1], b.data() + 30);
  // A second sound of three samples no longer fits.
  b[12 + 15] = 3;
  // The changed byte is the lowest one of the second entry's sample count. Three samples from
  // offset 30 would end at 36, past the 34 bytes given.
  EXPECT_FALSE(hbm::ReadSoundBank(b.data(), uint32_t(b.size()), &bank, &error));
  EXPECT_EQ(error, "the sound bank is cut short");
}

// A button line holds left, bottom, width, height, colour, choice and message. The checks look at
// the second button, so the step from one 20-byte record to the next is covered as well.
TEST(HbmFilesTest, WrittenFilesReadBack) {
  hbm::Layout layout;
  std::string error;
  ASSERT_TRUE(brisko::tools::hbm::LayoutFromText(
      "background 000000C0\nbutton -150 -40 300 80 2050A0FF 0 0\nbutton -150 -140 300 80 A02020FF 2 1\n",
      &layout, &error))
      << error;
  const Bytes b = brisko::tools::hbm::WriteLayout(layout);
  hbm::Layout back;
  ASSERT_TRUE(hbm::ReadLayout(b.data(), uint32_t(b.size()), &back, &error)) << error;
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back.buttons[1].y, -140);
  EXPECT_EQ(back.buttons[1].choice, 2);
  EXPECT_EQ(back.background, 0x000000C0u);
}

TEST(HbmFilesTest, ImageContainerBindsOnlyWhole) {
  std::vector<brisko::tools::hbm::Image> images(1);
  images[0].width = 4;
  images[0].height = 4;
  // One 32-bit value for each pixel, 4 x 4 = 16.
  images[0].rgba.assign(16, 0xFFFFFFFFu);
  Bytes b = brisko::tools::hbm::WriteTpl(images);
  // Bound in place, so kept in a 32-byte aligned block.
  alignas(32) static uint8_t block[256];
  ASSERT_LE(b.size(), sizeof(block));
  std::memcpy(block, b.data(), b.size());
  auto* file = reinterpret_cast<TPLPalette*>(block);
  // The short size is tried first on the same block that is then bound whole, so a refused bind
  // has to leave the block fit for another try.
  EXPECT_FALSE(TPLBind(file, uint32_t(b.size() - 1)));
  ASSERT_TRUE(TPLBind(file, uint32_t(b.size())));
  GXTexObj obj;
  EXPECT_TRUE(TPLGetGXTexObjFromPalette(file, &obj, 0));
  // The container holds one image, so index 0 is the last valid one.
  EXPECT_FALSE(TPLGetGXTexObjFromPalette(file, &obj, 1));
}

// The menu made from two buttons: "back" above, "reset" below.
class HbmMenuTest : public ::testing::Test {
 protected:
  // Only prepares info_; each test calls HBMCreate itself, so it can alter a copy first. The info
  // holds raw pointers into the members of the fixture, which therefore must not be resized or
  // reassigned afterwards.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(brisko::tools::hbm::LayoutFromText(
        "background 000000C0\nbutton -150 20 300 80 2050A0FF 0 0\nbutton -150 -100 300 80 A02020FF 2 1\n",
        &layout_, &error));
    layoutBytes_ = brisko::tools::hbm::WriteLayout(layout_);
    std::vector<brisko::tools::hbm::Sound> sounds(1);
    sounds[0].samples.assign(8, 0);
    soundBytes_ = brisko::tools::hbm::WriteSoundBank(sounds);
    info_.layoutBuf = layoutBytes_.data();
    info_.layoutSize = uint32_t(layoutBytes_.size());
    info_.spkSeBuf = soundBytes_.data();
    info_.spkSeSize = uint32_t(soundBytes_.size());
    info_.msgBuf = messages_.data();
    info_.msgSize = uint32_t(messages_.size());
    info_.configBuf = config_.data();
    info_.configSize = uint32_t(config_.size());
    work_.resize(hbm::kWorkMemory);
    info_.mem = work_.data();
    info_.memSize = uint32_t(work_.size());
  }
  void TearDown() override { HBMDelete(); }

  // One frame with remote 0 pointing at (x, y) in -1..1 screen units, y down,
  // the buttons pressed in it held.
  int32_t Frame(float x, float y, uint32_t pressed) {
    // Only remote 0 gets a record. The controller data points at this local, which lives until
    // HBMCalc has returned. The result is -1 as long as there is no final answer.
    KPADStatus k{};
    k.pressed = pressed;
    k.held = pressed;
    HBMControllerData data;
    data.wiiCon[0].kpad = &k;
    data.wiiCon[0].pos_x = x;
    data.wiiCon[0].pos_y = y;
    return HBMCalc(&data);
  }

  hbm::Layout layout_;
  Bytes layoutBytes_, soundBytes_;
  std::string messages_ = "0,Back\n1,Reset\n";
  std::string config_ = "blackout_frames=3\nclose_frames=2\n";
  std::vector<uint8_t> work_;
  HBMDataInfo info_;
};

TEST_F(HbmMenuTest, PointingAtResetAndPressingAChoosesItAfterTheFade) {
  ASSERT_TRUE(HBMCreate(&info_));
  HBMInit();
  EXPECT_EQ(std::u16string(HBMHostGetMessage(1)), u"Reset");
  // 0.5 down the screen is y = -0.5 * 228 = -114, under the reset button's
  // bottom edge at -100; 0.25 down is y = -57, inside it.
  EXPECT_EQ(Frame(0.0f, 0.5f, WPAD_BUTTON_A), -1);
  // A press with no button under the pointer selects nothing and doesn't start the closing fade.
  EXPECT_EQ(HBMHostGetState().selected, -1);
  EXPECT_EQ(HBMHostGetState().hover, -1);
  EXPECT_EQ(Frame(0.0f, 0.25f, 0), -1);
  EXPECT_EQ(HBMHostGetState().hover, 1);
  EXPECT_EQ(Frame(0.0f, 0.25f, WPAD_BUTTON_A), -1);
  // The selection can be read in the very frame of the press, while HBMCalc still answers -1. Code
  // that waits for the return value gets it only after the fade.
  EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_BTN2);
  // Two frames of closing fade, then the choice.
  EXPECT_EQ(Frame(0.0f, 0.25f, 0), -1);
  EXPECT_EQ(Frame(0.0f, 0.25f, 0), -1);
  EXPECT_EQ(Frame(0.0f, 0.25f, 0), HBM_SELECT_BTN2);
  EXPECT_FALSE(HBMHostGetState().open);
}

TEST_F(HbmMenuTest, HomeGoesBackAndBlackOutEndsWithItsOwnAnswer) {
  ASSERT_TRUE(HBMCreate(&info_));
  HBMInit();
  // The press that opened the menu, still held, chooses nothing; a new one
  // after letting go goes back.
  Frame(-3.0f, 0.0f, WPAD_BUTTON_HOME);
  // x = -3 lies outside the -1..1 of the screen, so no button is hovered and HOME is the only
  // thing that can act.
  EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_NULL);
  Frame(-3.0f, 0.0f, 0);
  Frame(-3.0f, 0.0f, WPAD_BUTTON_HOME);
  EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_HOMEBTN);
  // The menu opens again without a second HBMCreate; the files read by the first one still serve.
  HBMInit();
  HBMStartBlackOut();
  // The length comes from blackout_frames=3 in the fixture's configuration. Three frames answer -1
  // and the fourth gives the result, the same pattern as the closing fade of two.
  EXPECT_EQ(HBMHostGetState().blackOutFrames, 3);
  EXPECT_EQ(Frame(0, 0, 0), -1);
  EXPECT_EQ(Frame(0, 0, 0), -1);
  EXPECT_EQ(Frame(0, 0, 0), -1);
  EXPECT_EQ(Frame(0, 0, 0), HBM_SELECT_BLACKOUT);
}

TEST_F(HbmMenuTest, MissingFileOrSmallMemoryMeansNoMenu) {
  HBMDataInfo info = info_;
  // The buffer pointer stays valid and only the size is zero, which is enough to count as missing.
  // Working on a copy keeps info_ whole for the second attempt.
  info.msgSize = 0;
  EXPECT_FALSE(HBMCreate(&info));
  EXPECT_FALSE(HBMHostGetState().created);
  info = info_;
  info.memSize = hbm::kWorkMemory - 1;
  EXPECT_FALSE(HBMCreate(&info));
  // After a refused creation the other calls must do no harm: the menu stays closed, and even a
  // press of HOME yields -1.
  HBMInit();
  EXPECT_FALSE(HBMHostGetState().open);
  EXPECT_EQ(Frame(0, 0, WPAD_BUTTON_HOME), -1);
}

TEST_F(HbmMenuTest, SoundsNeedTheirBuffer) {
  ASSERT_TRUE(HBMCreate(&info_));
  // The limit is exact: kSoundBuffer bytes are accepted and one less is refused.
  std::vector<uint8_t> buffer(hbm::kSoundBuffer);
  EXPECT_FALSE(HBMCreateMemorySound(soundBytes_.data(), uint32_t(soundBytes_.size()), buffer.data(),
                                    hbm::kSoundBuffer - 1));
  EXPECT_TRUE(HBMCreateMemorySound(soundBytes_.data(), uint32_t(soundBytes_.size()), buffer.data(),
                                   hbm::kSoundBuffer));
  EXPECT_TRUE(HBMHostGetState().soundCreated);
}

}  // namespace
