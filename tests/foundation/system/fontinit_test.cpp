#include <gtest/gtest.h>

#include "foundation/system/abortmsg.h"
#include "foundation/system/fontdraw.h"

namespace {

TEST(FontInit, StandardFontComesAndGoesWithTheExitList) {
  EXPECT_EQ(FONTstand, nullptr);
  FONT_init();
  ASSERT_NE(FONTstand, nullptr);
  FONT* first = FONTstand;
  FONT_init();  // once only
  EXPECT_EQ(FONTstand, first);
  FONT_restore();
  EXPECT_EQ(FONTstand, nullptr);
  FONT_restore();  // nothing to do
  FONT_init();
  EXPECT_NE(FONTstand, nullptr);
  HALX_restore();  // runs the exit list, which restores the font
  EXPECT_EQ(FONTstand, nullptr);
}

}  // namespace
