/*
 * Checks which texts PRINT_string hands to devices, depending on the flags of the channel and the
 * device. The fixture repeats start-up before each test, then installs Capture in device slot 2
 * and switches it on. That order counts, because a device without an output function cannot be
 * switched on. Tests look at gCaptured or at the flags in the two lists.
 */
#include "foundation/system/printstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because a device holds a plain function pointer, which can carry no test object.
std::vector<std::pair<int, std::string>> gCaptured;
void Capture(PRINTCHANNEL channel, const char* text) { gCaptured.emplace_back(channel, text); }

// A test device in slot 2, which start-up leaves alone.
class PrintStr : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes PRINT_init set up the channels and devices afresh, whatever an earlier test switched.
    PRINTinitialized = false;
    PRINT_init();
    gCaptured.clear();
    PRINTdevicelist[2] = {"test", Capture, 0};
    PRINT_setdevicestate(2, 1);
  }
  void TearDown() override { PRINTdevicelist[2] = {nullptr, nullptr, 0}; }
  static bool On(int channel) { return (PRINTchannellist[channel].flags & PRINT_FLAG_ON) != 0; }
};

TEST_F(PrintStr, StartUpState) {
  for (int i = 0; i < PRINT_MAXCHANNELS; ++i) {
    // After start-up only the alert channel is on. Channels 0 to 13 carry the system flag, so 13
    // is the last system channel and 14 the first without a name.
    EXPECT_EQ(On(i), i == PRINT_CH_ALERT) << i;
    EXPECT_EQ((PRINTchannellist[i].flags & PRINT_FLAG_SYSTEM) != 0, i < 14) << i;
  }
  EXPECT_STREQ(PRINTchannellist[13].name, "math");
  EXPECT_EQ(PRINTchannellist[14].name, nullptr);
  EXPECT_STREQ(PRINTdevicelist[1].name, "debugger");
  EXPECT_NE(PRINTdevicelist[1].flags & PRINT_FLAG_ON, 0u);
}

TEST_F(PrintStr, OnlyChannelsThatAreOnReachDevices) {
  PRINT_string("alert %d\n", 1);
  PRINT_string(PRINT_CH_ALERT, "alert %s\n", "two");
  // A channel that is off is not even formatted: this argument would crash it.
  PRINT_string(PRINT_CH_FILE, "%s", reinterpret_cast<const char*>(1));
  ASSERT_EQ(gCaptured.size(), 2u);
  // The call without a channel arrives on channel 2, the same as the one that names
  // PRINT_CH_ALERT.
  EXPECT_EQ(gCaptured[0], std::make_pair(2, std::string("alert 1\n")));
  EXPECT_EQ(gCaptured[1], std::make_pair(2, std::string("alert two\n")));
}

TEST_F(PrintStr, LongTextIsCutToTheBuffer) {
  // One captured entry for three buffers' worth of text shows that the rest is dropped, not sent
  // in pieces; the missing byte is the terminator.
  const std::string longText(3 * PRINT_BUFFERSIZE, 'x');
  PRINT_string("%s", longText.c_str());
  ASSERT_EQ(gCaptured.size(), 1u);
  EXPECT_EQ(gCaptured[0].second.size(), static_cast<size_t>(PRINT_BUFFERSIZE - 1));
}

struct ChannelCase {
  int channel;
  int on;
  std::vector<int> expectOn;   // checked channels that must be on
  std::vector<int> expectOff;  // checked channels that must be off
};

TEST_F(PrintStr, SetChannelState) {
  const ChannelCase cases[] = {
      {PRINT_CH_ALL, 1, {0, 2, 13, 14, 63}, {}},
      {PRINT_CH_HALX, 1, {0, 1, 2, 13, 20}, {14, 63}},  // 20 was switched on first
      {PRINT_CH_HALX, 0, {20}, {0, 1, 2, 13}},          // system channels only
      {7, 5, {7}, {6, 8}},                               // any non-zero is on
      {2, 0, {20}, {2}},
  };
  for (const ChannelCase& c : cases) {
    // Every case starts from the same state, with only 2 and 20 on, so a channel that a call
    // leaves alone can be told from one it sets.
    PRINT_setchannelstate(PRINT_CH_ALL, 0);
    PRINT_setchannelstate(2, 1);
    PRINT_setchannelstate(20, 1);
    PRINT_setchannelstate(c.channel, c.on);
    for (int ch : c.expectOn) EXPECT_TRUE(On(ch)) << c.channel << "," << c.on << ": " << ch;
    for (int ch : c.expectOff) EXPECT_FALSE(On(ch)) << c.channel << "," << c.on << ": " << ch;
  }
}

TEST_F(PrintStr, DeviceSwitchNeedsAnOutputFunction) {
  PRINT_setdevicestate(3, 1);  // no function there
  EXPECT_EQ(PRINTdevicelist[3].flags & PRINT_FLAG_ON, 0u);
  // 2 has bit 0 clear, so this call switches off the device that SetUp had switched on.
  PRINT_setdevicestate(2, 2);  // only bit 0 counts
  EXPECT_EQ(PRINTdevicelist[2].flags & PRINT_FLAG_ON, 0u);
  PRINT_string("x");
  EXPECT_TRUE(gCaptured.empty());
}

}  // namespace
