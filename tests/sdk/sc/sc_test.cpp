/*
 * Checks that the system settings calls answer from the host options, whether those are set
 * directly or parsed from a command line. Each option has a host value on one side and an SC
 * constant on the other, and the tests compare the two after changing the options. The options are
 * shared by the whole process, so a test sets what it depends on before it reads.
 */
#include "sdk/sc/sc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "sdk/host/options/options.h"

namespace {

TEST(SCTest, StatusIsReadyWithoutInit) {
  // The game waits for the settings without ever starting them itself.
  EXPECT_EQ(SCCheckStatus(), SC_STATUS_OK);
  SCInit();
  EXPECT_EQ(SCCheckStatus(), SC_STATUS_OK);
}

// The first four fields go into the host options; the last four are what the matching SC getters
// must then return.
struct SettingsCase {
  HostLanguage language;
  HostAspect aspect;
  HostSoundMode sound;
  bool progressive;
  uint8_t scLanguage, scAspect, scSound, scProgressive;
};

TEST(SCTest, ValuesFollowTheOptionsInForce) {
  const SettingsCase cases[] = {
      {HostLanguage::Japanese, HostAspect::Standard4x3, HostSoundMode::Mono, false,
       SC_LANG_JAPANESE, SC_ASPECT_RATIO_4x3, SC_SOUND_MODE_MONO, SC_PROGRESSIVE_MODE_OFF},
      {HostLanguage::English, HostAspect::Wide16x9, HostSoundMode::Stereo, true,
       SC_LANG_ENGLISH, SC_ASPECT_RATIO_16x9, SC_SOUND_MODE_STEREO, SC_PROGRESSIVE_MODE_ON},
      {HostLanguage::German, HostAspect::Standard4x3, HostSoundMode::Surround, false,
       SC_LANG_GERMAN, SC_ASPECT_RATIO_4x3, SC_SOUND_MODE_SURROUND, SC_PROGRESSIVE_MODE_OFF},
      {HostLanguage::French, HostAspect::Wide16x9, HostSoundMode::Mono, false, SC_LANG_FRENCH,
       SC_ASPECT_RATIO_16x9, SC_SOUND_MODE_MONO, SC_PROGRESSIVE_MODE_OFF},
      {HostLanguage::Spanish, HostAspect::Standard4x3, HostSoundMode::Stereo, false,
       SC_LANG_SPANISH, SC_ASPECT_RATIO_4x3, SC_SOUND_MODE_STEREO, SC_PROGRESSIVE_MODE_OFF},
      {HostLanguage::Italian, HostAspect::Standard4x3, HostSoundMode::Stereo, false,
       SC_LANG_ITALIAN, SC_ASPECT_RATIO_4x3, SC_SOUND_MODE_STEREO, SC_PROGRESSIVE_MODE_OFF},
      {HostLanguage::Dutch, HostAspect::Standard4x3, HostSoundMode::Stereo, false,
       SC_LANG_DUTCH, SC_ASPECT_RATIO_4x3, SC_SOUND_MODE_STEREO, SC_PROGRESSIVE_MODE_OFF},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(int(c.scLanguage));
    // Starts from default options in each row, so that no value is left over from the row before.
    HostOptions o;
    o.language = c.language;
    o.aspect = c.aspect;
    o.sound = c.sound;
    o.progressive = c.progressive;
    HostSetOptions(o);
    // Nothing is initialised again between rows, so a getter that kept its first answer would fail
    // as soon as the second row changes the language from Japanese to English.
    EXPECT_EQ(SCGetLanguage(), c.scLanguage);
    EXPECT_EQ(SCGetAspectRatio(), c.scAspect);
    EXPECT_EQ(SCGetSoundMode(), c.scSound);
    EXPECT_EQ(SCGetProgressiveMode(), c.scProgressive);
  }
}

TEST(SCTest, CommandLineReachesTheSettings) {
  // Must come before the parse. It points the user's configuration directory at a path that should
  // not exist, so that settings on the machine running the test do not mix with the arguments.
  setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
  std::vector<std::string> args = {"brisko", "--language", "dutch", "--aspect", "16:9",
                                   "--sound", "mono", "--progressive"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the parse is
  // done.
  for (std::string& a : args) argv.push_back(a.data());
  HostOptionsParse(int(argv.size()), argv.data());
  EXPECT_EQ(SCGetLanguage(), SC_LANG_DUTCH);
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);
  EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_MONO);
  EXPECT_EQ(SCGetProgressiveMode(), SC_PROGRESSIVE_MODE_ON);
}

}  // namespace
