// The stand-in's command-line options and console settings.
//
// The game's main(argc, argv) stays the program's entry point; the stand-in reads
// its own options when OSInit runs: from the arguments recorded with
// OSHostSetArgs, or from the process's command line when nothing was recorded.
// Settings come from the settings file first, then the command line overrides.
#pragma once

#include <cstdint>
#include <string>

enum class HostAspect : uint8_t { Standard4x3 = 0, Wide16x9 = 1 };
enum class HostSoundMode : uint8_t { Mono = 0, Stereo = 1, Surround = 2 };
// The console's language numbering.
enum class HostLanguage : uint8_t {
  Japanese = 0, English = 1, German = 2, French = 3, Spanish = 4, Italian = 5, Dutch = 6
};

struct HostOptions {
  std::string discDir;      // --disc; default: the test disc the build made
  std::string nandDir;      // --nand; default $XDG_DATA_HOME/brisko/nand
  std::string hostDir;      // --host-dir; default: the working directory
  bool headless = false;    // --headless
  int64_t frames = -1;      // --frames N; -1 runs until the game ends
  std::string inputScript;  // --input
  std::string recordScript; // --record
  std::string screenshotDir;  // --screenshots
  int screenshotEvery = 1;  // --every
  std::string wavFile;      // --wav
  bool fullscreen = false;  // --fullscreen
  int scale = 0;            // --scale; 0: the largest whole scale that fits the desktop
  bool verbose = false;     // --verbose: the game's print channels reach stderr
  std::string settingsFile; // --settings; default $XDG_CONFIG_HOME/brisko/settings.ini
  HostLanguage language = HostLanguage::English;
  HostAspect aspect = HostAspect::Standard4x3;
  HostSoundMode sound = HostSoundMode::Stereo;
  bool progressive = false;
  // The flash memory's quotas from the settings file's [nand] section; 0 keeps
  // the console's own (sdk/nand).
  uint32_t nandHomeBlocks = 0, nandHomeEntries = 0, nandBlocks = 0, nandEntries = 0;
};

// The host's exit codes besides the console's own (0 back to the menu, 1 fatal,
// 3 shut down).
constexpr int kHostExitUsage = 2;        // a bad command line, settings file or input script
constexpr int kHostExitInterrupt = 130;  // Ctrl+C
constexpr int kHostExitTerminate = 143;  // SIGTERM

// Parses argv (argv[0] is the program name). On --help (-h) or --version prints
// and exits 0; on an unknown option or a missing or bad value prints a message
// and exits 2. Reads the settings file before applying the command line, and
// warns about combinations that do nothing.
void HostOptionsParse(int argc, char** argv);
// Checks the folders the options name before anything starts: the disc folder
// (missing, not a folder or empty: exit 1), --host-dir (missing: exit 2), and
// creates --nand and --screenshots with their parents and an empty WAV file for
// --wav (cannot: exit 2).
void HostOptionsCheck();
// The program's version, from the build.
const char* HostVersion();
// The options in force; defaults until HostOptionsParse ran.
const HostOptions& HostGetOptions();
// For tests: replace the options in force (the settings file's other keys stay).
void HostSetOptions(const HostOptions& options);

// The options as they are before any file or command line: the test disc the
// build made, the flash folder and the settings file under the XDG folders.
HostOptions HostDefaultOptions();

// A value of the settings file, for modules that keep their own keys there
// (controller mappings, for example); null when the file did not set it. Keys are
// matched without regard to case; a key inside a "[section]" is "section.key".
// The text stays valid until the next HostOptionsParse.
//
// The settings file (its format: settings.h) is optional; a file named with
// --settings that cannot be read, or is a folder, is a bad command line.
const char* HostSettingValue(const char* key);
// Warns about a value of the settings file, naming the file and the key's line:
// "brisko: FILE:LINE: warning: MESSAGE".
void HostSettingWarn(const char* key, const std::string& message);
// Prints the settings file's warnings held so far, in line order; the input
// calls it once the bindings are checked.
void HostSettingsFlushWarnings();
