/*
 * Runs the option parser on command lines and settings files inside a temporary folder. Values
 * flow from the defaults, through the settings file, to the command line, and the last of them
 * wins. Cases that should end the process run in a child through EXPECT_EXIT, the others run here
 * and are read back with HostGetOptions. The folder check is a separate call that has to follow
 * the parse.
 */
#include "sdk/host/options/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets its own XDG folders, so no settings file of the machine leaks in.
class HostOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/brisko_options_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Both variables must be set before HostDefaultOptions below, because the default paths are
    // built from them.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    HostSetOptions(HostDefaultOptions());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds what main would receive: the program name first, a null pointer last, and a count that
  // leaves the null out. The arguments are taken by value so that argv can point at writable
  // strings, which last until the call returns.
  static void Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "brisko");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostOptionsParse(int(args.size()), argv.data());
  }

  // Makes the missing parent folders first. The stream is a temporary that closes at the end of
  // its statement, so the text is on disk when the path is returned.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  fs::path dir_;
};

// A command line with a predicate on the resulting options, so one table can test fields of
// different types.
struct ValidCase {
  std::vector<std::string> args;
  std::function<bool(const HostOptions&)> check;
};

TEST_F(HostOptionsTest, EveryOptionSetsItsField) {
  // Covers both ways to give a value, "--disc /d" and "--disc=/d2", and shows that language names
  // ignore case. The value 0 for --frames is valid and differs from the default.
  const std::vector<ValidCase> cases = {
      {{"--disc", "/d"}, [](const HostOptions& o) { return o.discDir == "/d"; }},
      {{"--disc=/d2"}, [](const HostOptions& o) { return o.discDir == "/d2"; }},
      {{"--nand", "/n"}, [](const HostOptions& o) { return o.nandDir == "/n"; }},
      {{"--host-dir", "/h"}, [](const HostOptions& o) { return o.hostDir == "/h"; }},
      {{"--headless"}, [](const HostOptions& o) { return o.headless; }},
      {{"--frames", "0"}, [](const HostOptions& o) { return o.frames == 0; }},
      {{"--frames", "1200"}, [](const HostOptions& o) { return o.frames == 1200; }},
      {{"--input", "in.txt"}, [](const HostOptions& o) { return o.inputScript == "in.txt"; }},
      {{"--record", "out.txt"}, [](const HostOptions& o) { return o.recordScript == "out.txt"; }},
      {{"--screenshots", "shots"}, [](const HostOptions& o) { return o.screenshotDir == "shots"; }},
      {{"--every", "5"}, [](const HostOptions& o) { return o.screenshotEvery == 5; }},
      {{"--wav", "a.wav"}, [](const HostOptions& o) { return o.wavFile == "a.wav"; }},
      {{"--fullscreen"}, [](const HostOptions& o) { return o.fullscreen; }},
      {{"--scale", "3"}, [](const HostOptions& o) { return o.scale == 3; }},
      {{"--language", "japanese"}, [](const HostOptions& o) { return o.language == HostLanguage::Japanese; }},
      {{"--language", "Dutch"}, [](const HostOptions& o) { return o.language == HostLanguage::Dutch; }},
      {{"--language", "german"}, [](const HostOptions& o) { return o.language == HostLanguage::German; }},
      {{"--aspect", "16:9"}, [](const HostOptions& o) { return o.aspect == HostAspect::Wide16x9; }},
      {{"--aspect", "4:3"}, [](const HostOptions& o) { return o.aspect == HostAspect::Standard4x3; }},
      {{"--sound", "surround"}, [](const HostOptions& o) { return o.sound == HostSoundMode::Surround; }},
      {{"--sound", "mono"}, [](const HostOptions& o) { return o.sound == HostSoundMode::Mono; }},
      {{"--progressive"}, [](const HostOptions& o) { return o.progressive; }},
      {{"--verbose"}, [](const HostOptions& o) { return o.verbose; }},
      {{}, [](const HostOptions& o) {
         // The empty command line. -1 stands for no --frames at all, which keeps it apart from a
         // given 0.
         return o.frames == -1 && o.scale == 0 && o.screenshotEvery == 1 && !o.headless &&
                !o.verbose &&
                o.language == HostLanguage::English && o.sound == HostSoundMode::Stereo;
       }},
  };
  for (const ValidCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // Starts each case from the defaults, so a value left by the case before can't make this one
    // pass.
    HostSetOptions(HostDefaultOptions());
    Parse(c.args);
    EXPECT_TRUE(c.check(HostGetOptions()));
  }
}

TEST_F(HostOptionsTest, DefaultsFollowTheXdgFolders) {
  Parse({});
  EXPECT_EQ(HostGetOptions().nandDir, (dir_ / "data/brisko/nand").string());
  EXPECT_EQ(HostGetOptions().settingsFile, (dir_ / "config/brisko/settings.ini").string());
  // Only the last part of the disc path is compared; the folder it lies in is left open here.
  EXPECT_EQ(fs::path(HostGetOptions().discDir).filename(), "disc");

  // Unset or relative XDG folders fall back to the home folder.
  setenv("HOME", dir_.c_str(), 1);
  // One variable is removed and the other made relative, so both reasons for falling back to HOME
  // are tried at once. HostDefaultOptions is asked directly, since no command line is needed to
  // see the paths.
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  const HostOptions d = HostDefaultOptions();
  EXPECT_EQ(d.nandDir, (dir_ / ".local/share/brisko/nand").string());
  EXPECT_EQ(d.settingsFile, (dir_ / ".config/brisko/settings.ini").string());
}

// The message is matched against what the child writes to stderr. Characters with a meaning in
// regular expressions have to be escaped.
struct BadCase {
  std::vector<std::string> args;
  const char* message;  // a regular expression the message must match
};

TEST_F(HostOptionsTest, BadCommandLinesExitWithCode2) {
  // Made before the table, because the first case passes this folder where a file is expected.
  fs::create_directories(dir_ / "a_folder");
  const std::string folder = (dir_ / "a_folder").string();
  const std::vector<BadCase> cases = {
      {{"--settings", folder}, "^brisko: cannot read the settings file .*: it is a folder"},
      {{"--bogus"}, "^brisko: unknown option \"--bogus\"\nbrisko: run with --help"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--frames", "abc"}, "bad value \"abc\" for --frames"},
      {{"--frames", "-1"}, "bad value \"-1\" for --frames"},
      {{"--frames", "12x"}, "bad value \"12x\" for --frames"},
      {{"--every", "0"}, "bad value \"0\" for --every"},
      {{"--scale", "0"}, "bad value \"0\" for --scale"},
      {{"--language", "klingon"}, "bad value \"klingon\" for --language"},
      {{"--aspect", "5:4"}, "bad value \"5:4\" for --aspect"},
      {{"--sound", "quad"}, "bad value \"quad\" for --sound"},
      {{"--disc="}, "--disc needs a value"},
      {{"--settings", "/nonexistent/settings.ini"}, "cannot read the settings file"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Parse ends the process on a bad line, so it runs in a child and the loop goes on to the next
    // case.
    EXPECT_EXIT(Parse(c.args), testing::ExitedWithCode(2), c.message);
  }
}

TEST_F(HostOptionsTest, EveryValueOptionWithoutItsValueExitsWithCode2) {
  // The options that take a value. Each one stands last on its command line, so nothing follows
  // that could be taken for the value. An option added with a value belongs in this list.
  for (const char* name : {"--disc", "--nand", "--host-dir", "--frames", "--input", "--record",
                           "--screenshots", "--every", "--wav", "--scale", "--language",
                           "--aspect", "--sound", "--settings"}) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(Parse({name}), testing::ExitedWithCode(2),
                std::string(name) + " needs a value");
  }
}

TEST_F(HostOptionsTest, HelpAndVersionPrintAndExitWithCode0) {
  // Each command line is paired with a pattern for the printed text. In the first one --help comes
  // before the unknown --bogus and still ends with code 0, so it acts as soon as it is met. The
  // ".*" between the parts fixes their order and leaves the text between them free. The paths from
  // the test's own folder show that the help prints the values in effect, not fixed text.
  struct Case {
    std::vector<std::string> args;
    std::string output;  // a regular expression
  };
  const Case cases[] = {
      {{"--frames", "3", "--help", "--bogus"},
       "usage: brisko.*--disc DIR.*--settings FILE.*--verbose.*--help.*settings file +" +
           (dir_ / "config/brisko/settings.ini").string() + ".*saves \\(--nand\\) +" +
           (dir_ / "data/brisko/nand").string() + ".*exit codes.*130.*143"},
      {{"-h"}, "usage: brisko"},
      {{"--version"}, "^brisko [0-9]+\\.[0-9]+\\.[0-9]+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // The text goes to stdout; send it where the death test looks.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          Parse(c.args);
        },
        testing::ExitedWithCode(0), c.output);
  }
}

// Options that do nothing in the combination given are warned about, and the run goes on.
TEST_F(HostOptionsTest, MeaninglessCombinationsWarnInOneLine) {
  // Each case needs at least two arguments, because the trace below prints the first two.
  struct Case {
    std::vector<std::string> args;
    const char* warning;  // empty: none
  };
  // The harmless neighbours are listed beside the faulty combinations: --every together with
  // --screenshots, or --scale with --fullscreen, must print nothing at all.
  const Case cases[] = {
      {{"--every", "5"}, "brisko: warning: --every does nothing without --screenshots\n"},
      {{"--every", "5", "--screenshots", "s"}, ""},
      {{"--headless", "--scale", "2"}, "brisko: warning: --scale does nothing with --headless\n"},
      {{"--headless", "--fullscreen"}, "brisko: warning: --fullscreen does nothing with --headless\n"},
      {{"--scale", "2", "--fullscreen"}, ""},
      {{"--wav", "out.wav"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // These cases run in this process, since a warning must not end the run. Capturing keeps the
    // text out of the test log and makes it available for comparison.
    testing::internal::CaptureStderr();
    Parse(c.args);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.warning[0] == '\0') {
      EXPECT_EQ(err, "");
    } else {
      // rfind with position 0 can only match at the very start, so this tests for a prefix. The
      // expected text includes its line break, and the count of one below rules out a second line.
      EXPECT_EQ(err.rfind(c.warning, 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

// The folders are checked before anything starts; a folder for output is made.
TEST_F(HostOptionsTest, FoldersAreCheckedBeforeTheStart) {
  WriteFile("disc/opening.bnr", "x");
  WriteFile("disc/Data/DB/db.vlt", "x");  // the disc's names are matched without regard to case
  WriteFile("disc/Data/DB/DB.BIN", "x");
  // Not empty, yet without the database file, so it reaches a later check than empty_disc does.
  WriteFile("stray_disc/readme.txt", "x");
  WriteFile("a_file", "x");
  fs::create_directories(dir_ / "empty_disc");
  const std::string disc = (dir_ / "disc").string();
  const std::string file = (dir_ / "a_file").string();
  // Faults of the disc folder end with code 1, those of the other folders with code 2. The trace
  // reads the second argument, so each case has to have one.
  struct Case {
    std::vector<std::string> args;
    int code;             // 0: the run goes on
    std::string message;  // a regular expression
  };
  // Paths below a_file can't be created by anyone, because a_file is a plain file and not a
  // folder. That makes the write failures certain even when the tests run with full rights, where
  // a folder without write permission would not. Apart from the cases about the disc itself, each
  // passes a good disc, so its own fault is the one reported.
  const Case cases[] = {
      {{"--disc", (dir_ / "missing").string()}, 1, "^brisko: the disc folder \".*missing\" does not exist"},
      {{"--disc", file}, 1, "^brisko: the disc \".*a_file\" is not a folder"},
      {{"--disc", (dir_ / "empty_disc").string()}, 1, "^brisko: the disc folder \".*empty_disc\" is empty"},
      {{"--disc", (dir_ / "stray_disc").string()}, 1,
       "^brisko: the disc folder \".*stray_disc\" holds no game: data/db/db.vlt is missing\n$"},
      {{"--disc", disc, "--host-dir", (dir_ / "nohost").string()}, 2,
       "^brisko: the --host-dir folder \".*nohost\" does not exist"},
      {{"--disc", disc, "--host-dir", file}, 2, "^brisko: the --host-dir \".*a_file\" is not a folder\n$"},
      {{"--disc", disc, "--nand", file + "/nand"}, 2, "^brisko: cannot use \".*a_file/nand\" for saves"},
      {{"--disc", disc, "--screenshots", file + "/shots"}, 2,
       "^brisko: cannot write screenshots into \".*a_file/shots\""},
      {{"--disc", disc, "--wav", file + "/out.wav"}, 2, "^brisko: cannot write the WAV file \".*a_file/out.wav\""},
      {{"--disc", disc, "--nand", (dir_ / "n/a/n/d").string(), "--screenshots",
        (dir_ / "shots/deep").string(), "--wav", (dir_ / "wav/deep/out.wav").string()}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    if (c.code != 0) {
      EXPECT_EXIT(
          {
            Parse(c.args);
            HostOptionsCheck();
          },
          testing::ExitedWithCode(c.code), c.message);
    } else {
      Parse(c.args);
      HostOptionsCheck();
      // Neither path existed before, nor did its parents: n/a/n/d shows that the whole chain is
      // created and not just the last folder.
      EXPECT_TRUE(fs::is_directory(dir_ / "n/a/n/d"));
      EXPECT_TRUE(fs::is_directory(dir_ / "shots/deep"));
      EXPECT_EQ(fs::file_size(dir_ / "wav/deep/out.wav"), 44u) << "a WAV header and no sound yet, its folders made";
    }
  }
}

TEST_F(HostOptionsTest, SettingsFileIsReadThenTheCommandLineOverrides) {
  // Written to the default place, so Parse finds it without --settings. The file mixes options the
  // parser knows with free keys, and puts one key under a section.
  WriteFile("config/brisko/settings.ini",
            "# console settings\n"
            "language = german\n"
            "aspect = 16:9\n"
            "sound = mono\n"
            "progressive = on\n"
            "Menu.Speed = fast \n"
            "[pad]\n"
            "button_a = key:space\n");
  Parse({"--language", "french"});
  const HostOptions& o = HostGetOptions();
  EXPECT_EQ(o.language, HostLanguage::French);  // the command line wins
  EXPECT_EQ(o.aspect, HostAspect::Wide16x9);    // the file fills in the rest
  EXPECT_EQ(o.sound, HostSoundMode::Mono);
  EXPECT_TRUE(o.progressive);
  // Keys that aren't options are kept and can be looked up by name. Case doesn't matter:
  // "Menu.Speed" answers to both spellings here, and the blank after "fast" is gone from the
  // value.
  ASSERT_NE(HostSettingValue("menu.speed"), nullptr);
  EXPECT_STREQ(HostSettingValue("MENU.SPEED"), "fast");
  ASSERT_NE(HostSettingValue("pad.button_a"), nullptr);
  EXPECT_STREQ(HostSettingValue("pad.button_a"), "key:space");
  // A key under a section is known only by its full name, pad.button_a. Without the section it
  // gives null, the same as a key that is nowhere in the file.
  EXPECT_EQ(HostSettingValue("button_a"), nullptr);
  EXPECT_EQ(HostSettingValue("missing"), nullptr);

  // The language is German again and not the French of the first call, so each parse starts anew
  // from the defaults and the file instead of building on the earlier result.
  Parse({"--sound", "surround", "--aspect", "4:3"});
  EXPECT_EQ(HostGetOptions().language, HostLanguage::German);
  EXPECT_EQ(HostGetOptions().sound, HostSoundMode::Surround);
  EXPECT_EQ(HostGetOptions().aspect, HostAspect::Standard4x3);
}

TEST_F(HostOptionsTest, SettingsOptionNamesAnotherFile) {
  // The default file exists too and names another language. Italian in the result shows that the
  // named file is the one that counts.
  WriteFile("config/brisko/settings.ini", "language = german\n");
  const std::string other = WriteFile("other.ini", "language = italian\n");
  Parse({"--settings", other});
  EXPECT_EQ(HostGetOptions().language, HostLanguage::Italian);
  EXPECT_EQ(HostGetOptions().settingsFile, other);
}

TEST_F(HostOptionsTest, BadSettingsLinesWarnAndTheRestIsRead) {
  WriteFile("config/brisko/settings.ini",
            "language = spanish\n"
            "this line has no equals sign\n"
            "sound = loud\n"
            "= value without key\n"
            "[unclosed\n"
            "aspect = 16:9");  // no newline at the end
  testing::internal::CaptureStderr();
  Parse({});
  // Has to come before the capture ends, so that warnings still held back are part of the text
  // examined below.
  HostSettingsFlushWarnings();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("settings.ini:2: warning"), std::string::npos) << err;
  EXPECT_NE(err.find("settings.ini:3: warning: bad value \"loud\" for sound"), std::string::npos) << err;
  EXPECT_NE(err.find("settings.ini:4: warning"), std::string::npos) << err;
  EXPECT_NE(err.find("settings.ini:5: warning"), std::string::npos) << err;
  EXPECT_EQ(HostGetOptions().language, HostLanguage::Spanish);
  // The refused value leaves the default in place.
  EXPECT_EQ(HostGetOptions().sound, HostSoundMode::Stereo);
  EXPECT_EQ(HostGetOptions().aspect, HostAspect::Wide16x9);
}

}  // namespace
