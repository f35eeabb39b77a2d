// The test disc's requirement strings, save images and keyboard files, as the
// library and the keyboard read them.
#include "sdk/swkbd/swkbd.h"
#include "tests/platform/trc_fixture.h"

namespace trctest {
namespace {

// Checks the contents of the prepared test disc by running them through the code that uses them.
// The base fixture starts the library on that folder in place of a generated one. The first test
// restarts the library once per language and looks up each key; the second makes a save and
// compares the resulting banner file with the disc's images, then parses the keyboard's layout and
// font.
class TRCDiscTest : public TRCTest {
 protected:
  std::string DiscDir() const override { return BRISKO_TEST_DISC_DIR; }
  void WriteDisc() override {}
  std::vector<uint8_t> DiscFile(const char* name) const {
    // A file that is missing reads as an empty vector, which the size checks then catch.
    std::ifstream in(std::string(BRISKO_TEST_DISC_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(TRCDiscTest, EveryKeyHasItsTextInEnglishAndJapanese) {
  for (TRC_LANG_DEF language : {TRC_LANG_ENGLISH, TRC_LANG_JAPANESE}) {
    ForgetLibrary();
    // Set before StartLibrary, because the library asks for the language through a callback that
    // reads this member.
    this->language = language;
    StartLibrary();
    ASSERT_TRUE(TRCLocale::IsLocaleLoaded()) << language;
    for (const auto& [key, text] : Keys()) {
      const std::u16string got = TRCLocale::GetLoc()->GetWideLocalizedString(key.c_str());
      // The key itself, widened, stands for a text that was not found.
      EXPECT_NE(got, brisko::tools::Utf8ToUcs2(key)) << key << " " << language;
    }
  }
  // The loop ended with Japanese, so that is the table still loaded.
  EXPECT_EQ(std::u16string(TRCLocale::GetLoc()->GetWideLocalizedString("TRC_YES")), u"\u306F\u3044");
}

TEST_F(TRCDiscTest, TheBannerCarriesTheDiscImagesAndTheKeyboardFilesHold) {
  const std::vector<uint8_t> icon = DiscFile("data/saveicons/icon0.tpl"), banner = DiscFile("data/saveicons/banner.tpl");
  ASSERT_EQ(icon.size(), 0x40u + 0x1200u);
  ASSERT_EQ(banner.size(), 0x40u + 0x6000u);
  TRC_Save(0, TRC_SAVE_UNATTENDED);
  Run();
  const std::vector<uint8_t> b = HomeFile("banner.bin");
  // 0xA0 + 0x6000 + 0x1200 = 0x72A0 = 29344: the header, the banner's pixels, then the icon's,
  // without the 0x40 bytes that precede them in each image file.
  ASSERT_EQ(b.size(), 29344u);
  EXPECT_TRUE(std::equal(banner.begin() + 0x40, banner.end(), b.begin() + 0xA0));
  EXPECT_TRUE(std::equal(icon.begin() + 0x40, icon.end(), b.begin() + 0x60A0));
  // The icon's first texel, worked out from its picture: opaque, on the band
  // (x + y = 0), red with green 0: 0x8000 | 0x7C00.
  EXPECT_EQ(b[0x60A0], 0xFC);
  EXPECT_EQ(b[0x60A1], 0x00);

  const std::vector<uint8_t> layout = DiscFile("data/keyboard/sofkeybd.arc"),
                             font = DiscFile("data/keyboard/WiiBitmapFontType1.brfnt");
  swkbd::Layout l;
  ASSERT_TRUE(swkbd::ParseLayout(layout.data(), uint32_t(layout.size()), &l));
  EXPECT_EQ(l.rows, 5);
  EXPECT_EQ(l.code[4][2], swkbd::kKeyOK);
  swkbd::FontResource f;
  ASSERT_TRUE(f.Set(font.data(), uint32_t(font.size())));
  for (int r = 0; r < l.rows; ++r)
    for (int k = 0; k < l.keys[r]; ++k) {
      // One set pixel anywhere in the cell is enough.
      bool ink = false;
      for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) ink = ink || f.Pixel(l.code[r][k], x, y);
      EXPECT_TRUE(ink) << "no glyph for key " << int(l.code[r][k]);
    }
  EXPECT_FALSE(DiscFile("data/keyboard/cursor1.gsh").empty());
}

}  // namespace
}  // namespace trctest
