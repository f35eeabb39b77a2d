/*
 * Feeds settings text to the parser and checks what it leaves behind: the stored values, the
 * options it sets and the warnings it gives. Parse runs HostSettingsParse into a fresh result each
 * time, so no case sees another's settings. Stored values are looked up by section and key joined
 * with a dot, in lower case; a key above the first section has no prefix. A refused value may
 * still be stored, so the table test checks the value and the warning separately.
 */
#include "sdk/host/options/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host/options/options.h"

namespace {

// All that one parse leaves behind. Only the text of a warning is kept, since it already carries
// the file name and the line number.
struct Parsed {
  HostSettingsFile file;
  HostOptions options;
  std::vector<std::string> warnings;
};

Parsed Parse(const std::string& text) {
  Parsed p;
  // The expected warnings begin with this name, as in "brisko: s.ini:1:", so it has to be set
  // before the parse.
  p.file.path = "s.ini";
  std::vector<std::pair<int, std::string>> warnings;
  HostSettingsParse(text, p.file, p.options, warnings);
  for (const auto& w : warnings) p.warnings.push_back(w.second);
  return p;
}

std::string Value(const Parsed& p, const char* key) {
  const auto it = p.file.values.find(key);
  return it == p.file.values.end() ? "<none>" : it->second.text;
}

// Each line on its own: the value kept, and the one warning it gives (or none).
TEST(SettingsFile, LinesValuesAndWarnings) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
    const char* warning;  // the whole warning for line 1, or "" for none
  };
  const Case cases[] = {
      {"language = german", "language", "german", ""},
      {"  LANGUAGE=German   # at the end of a line", "language", "German", ""},
      {"sound = \"mono\"", "sound", "mono", ""},
      {"[input]\nkey.a = \"#\"  # a quoted hash stays", "input.key.a", "#", ""},
      {"[input]\nkey.a = F#", "input.key.a", "F#", ""},
      {"[input]\nkey.a = \"  Space \"", "input.key.a", "  Space ", ""},
      {"[Input]\nMouse.Swing = middle", "input.mouse.swing", "middle", ""},
      {"[input]\nnunchuk = yes", "input.nunchuk", "yes", ""},
      {"progressive = \"on", "progressive", "<none>",
       "brisko: s.ini:1: warning: unbalanced quotes in the value of progressive, ignored"},
      {"sound = loud", "sound", "loud",
       "brisko: s.ini:1: warning: bad value \"loud\" for sound: expected mono, stereo or surround, ignored"},
      {"progressive = maybe", "progressive", "maybe",
       "brisko: s.ini:1: warning: bad value \"maybe\" for progressive: expected on/off, yes/no, "
       "true/false or 1/0, ignored"},
      {"volume = 3", "volume", "3", "brisko: s.ini:1: warning: unknown key \"volume\", ignored"},
      {"[sound]\nvolume = 3", "sound.volume", "3",
       "brisko: s.ini:1: warning: unknown section [sound], its keys are ignored"},
      {"[input]\nkey.jump = Space", "input.key.jump", "Space",
       "brisko: s.ini:2: warning: unknown action \"key.jump\" in [input], ignored"},
      {"[input]\nwheel.a = up", "input.wheel.a", "up",
       "brisko: s.ini:2: warning: unknown key \"wheel.a\" in [input], ignored"},
      {"[input]\nnunchuk = sometimes", "input.nunchuk", "sometimes",
       "brisko: s.ini:2: warning: bad value \"sometimes\" for nunchuk: expected on/off, yes/no, "
       "true/false or 1/0, ignored"},
      {"[input]\nkey.1 =", "input.key.1", "<none>",
       "brisko: s.ini:2: warning: empty value for key.1 in [input]: the default binding is kept"},
      {"just words", "just words", "<none>",
       "brisko: s.ini:1: warning: not a \"key = value\" line, ignored"},
      {"[input # no bracket", "", "<none>", "brisko: s.ini:1: warning: bad section line, ignored"},
      {"; a comment\n# another\n\n", "", "<none>", ""},
      {"[nand]\nhome_blocks = 8", "nand.home_blocks", "8", ""},
      {"[nand]\nentries = 0", "nand.entries", "0",
       "brisko: s.ini:2: warning: bad value \"0\" for entries in [nand]: expected a whole number from 1 to "
       "1048576, ignored"},
      {"[nand]\nblocks = many", "nand.blocks", "many",
       "brisko: s.ini:2: warning: bad value \"many\" for blocks in [nand]: expected a whole number from 1 to "
       "1048576, ignored"},
      {"[nand]\nsize = 3", "nand.size", "3", "brisko: s.ini:2: warning: unknown key \"size\" in [nand], ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed p = Parse(c.line);
    EXPECT_EQ(Value(p, c.key), c.value);
    if (c.warning[0] == '\0') {
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
    } else {
      // Has to be an ASSERT: it leaves the test before warnings[0] is read from an empty list.
      ASSERT_EQ(p.warnings.size(), 1u);
      EXPECT_EQ(p.warnings[0], c.warning);
    }
  }
}

TEST(SettingsFile, SwitchesTakeEveryUsualSpelling) {
  struct Case {
    const char* text;
    bool ok, on;
  };
  const Case cases[] = {{"on", true, true},   {"OFF", true, false}, {"yes", true, true},
                        {"No", true, false},  {"true", true, true}, {"false", true, false},
                        {"1", true, true},    {"0", true, false},   {"2", false, false},
                        {"", false, false},   {"onn", false, false}};
  for (const Case& c : cases) {
    // Starts from the opposite of the expected value, so a parser that returns true without
    // writing the result fails. For refused texts the value is not checked.
    bool on = !c.on;
    EXPECT_EQ(HostParseSwitch(c.text, on), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(on, c.on) << c.text;
    }
  }
  EXPECT_TRUE(Parse("progressive = yes").options.progressive);
}

TEST(SettingsFile, TheConsoleSettingsAreReadAndLinesCountedAcrossSections) {
  const Parsed p = Parse("language = italian\naspect=16:9\n[input]\nkey.a = Space\n[other]\nx = 1\n");
  EXPECT_EQ(p.options.language, HostLanguage::Italian);
  EXPECT_EQ(p.options.aspect, HostAspect::Wide16x9);
  EXPECT_EQ(p.file.values.at("input.key.a").line, 4);
  EXPECT_EQ(p.file.values.at("other.x").line, 6);
  // Four different numbers, so a value that lands in a neighbour's field shows up.
  const Parsed q = Parse("[nand]\nhome_blocks = 8\nhome_entries = 3\nblocks = 100\nentries = 40\n");
  EXPECT_EQ(q.options.nandHomeBlocks, 8u);
  EXPECT_EQ(q.options.nandHomeEntries, 3u);
  EXPECT_EQ(q.options.nandBlocks, 100u);
  EXPECT_EQ(q.options.nandEntries, 40u);
  ASSERT_EQ(p.warnings.size(), 1u) << "one warning for the unknown section, none for its keys";
}

// Builds one [input] section with a line for each pair of device and action, named by the same
// table the host uses. The binding x draws no warning, so a failure here points to a key name.
TEST(SettingsFile, EveryActionIsAKnownKeyForEachDevice) {
  std::string text = "[input]\n";
  for (int a = 0; a < kHostInputActions; ++a) {
    for (const char* device : {"key", "mouse", "pad"}) {
      text += std::string(device) + "." + HostInputActionName(a) + " = x\n";
    }
  }
  EXPECT_TRUE(Parse(text).warnings.empty());
  // One past the last action gives an empty string; EXPECT_STREQ would fail on a null pointer.
  EXPECT_STREQ(HostInputActionName(kHostInputActions), "");
}

}  // namespace
