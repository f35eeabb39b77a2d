/*
 * Turns the command line and the settings file into one set of options kept for the whole process.
 * A table pairs each option's name with a function that checks and stores its value; the parser
 * walks the arguments through it, then reads the settings file and fills in the console settings
 * the arguments left alone. The result replaces the shared state, which the lookup and warning
 * functions read. Warnings about the settings file collect there until they are flushed in line
 * order, so parsing has to come before lookups that expect the file's values.
 */
#include "sdk/host/options/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "sdk/host/options/settings.h"
#include "sdk/host/options/textvalues.h"

#ifndef BRISKO_TEST_DISC_DIR
// The build may define this and the version below; both have to be string literals.
#define BRISKO_TEST_DISC_DIR "disc"
#endif
#ifndef BRISKO_VERSION
#define BRISKO_VERSION "unknown"
#endif

namespace {

// XDG folders count only when absolute; otherwise the fallback under the home folder.
std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
  const char* v = std::getenv(variable);
  if (v != nullptr && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the folder becomes relative to the working directory, such as
  // "./.config".
  std::string base = (home != nullptr && home[0] != '\0') ? home : ".";
  return base + "/" + fallbackUnderHome;
}

std::string WorkingDirectory() {
  char buf[4096];
  // getcwd fails when the path does not fit the buffer or the directory is gone; "." still names
  // the working directory then.
  if (getcwd(buf, sizeof buf) != nullptr) return buf;
  return ".";
}

// ---- the option table -----------------------------------------------------------

// Which console settings the command line set, so the file fills in only the rest.
struct Given {
  bool language = false, aspect = false, sound = false, progressive = false;
  // Unlike the flags above, this one only serves the warning about --every without --screenshots.
  bool every = false;
};

// Applies a value; returns null on success or what the value should have been.
using Apply = const char* (*)(const std::string& value, HostOptions& o, Given& g);

struct OptionDef {
  const char* name;
  const char* valueName;  // null for a switch
  const char* help;
  // Null for --help and --version, which the parser handles itself before it would call this.
  Apply apply;
};

// Takes whatever text it gets; the parser has already refused an empty value.
const char* SetText(const std::string& v, std::string& field) {
  field = v;
  return nullptr;
}

const char* SetCount(const std::string& v, int64_t lo, int64_t hi, int64_t& field,
                     const char* want) {
  // Parsed into a local, so a refused value leaves the field as it was. The caller's wording comes
  // back to complete the "expected ..." message.
  int64_t n = 0;
  if (!HostParseInteger(v, lo, hi, n)) return want;
  field = n;
  return nullptr;
}

const char* SetInt(const std::string& v, int lo, int hi, int& field, const char* want) {
  int64_t n = 0;
  if (!HostParseInteger(v, lo, hi, n)) return want;
  field = int(n);
  return nullptr;
}

// The lambdas capture nothing, so they convert to plain Apply pointers. Those that return a bare
// nullptr spell out the const char* return type, because the deduced type would not match Apply.
const OptionDef kOptions[] = {
    {"--disc", "DIR", "the game disc: a folder holding the disc's files",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.discDir); }},
    {"--nand", "DIR", "the console's flash memory, where saves live",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.nandDir); }},
    {"--host-dir", "DIR", "the folder that \"hd:\" file names read and write",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.hostDir); }},
    {"--headless", nullptr, "no window and no sound device; the virtual clock drives time",
     [](const std::string&, HostOptions& o, Given&) -> const char* { o.headless = true; return nullptr; }},
    {"--frames", "N", "stop cleanly after N frames",
     [](const std::string& v, HostOptions& o, Given&) {
       // The lower bound of 0 keeps -1, the "no limit" default, out of reach of the command line.
       return SetCount(v, 0, INT64_MAX, o.frames, "a whole number of frames, 0 or more");
     }},
    {"--input", "FILE", "play the controllers from an input script",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.inputScript); }},
    {"--record", "FILE", "record the controllers into an input script",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.recordScript); }},
    {"--screenshots", "DIR", "write PNG screenshots into DIR",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.screenshotDir); }},
    {"--every", "N", "with --screenshots, one screenshot every N frames (default 1)",
     [](const std::string& v, HostOptions& o, Given& g) {
       g.every = true;
       return SetInt(v, 1, INT32_MAX, o.screenshotEvery, "a whole number of frames, 1 or more");
     }},
    {"--wav", "FILE", "write the sound output to a WAV file",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.wavFile); }},
    {"--fullscreen", nullptr, "open the window full screen",
     [](const std::string&, HostOptions& o, Given&) -> const char* { o.fullscreen = true; return nullptr; }},
    {"--scale", "N", "window size as a multiple of the 640 x 480 picture (default: the largest that fits)",
     [](const std::string& v, HostOptions& o, Given&) {
       // The default 0 stands for the largest scale that fits and cannot be typed here, so a scale
       // above 0 later means the option was given.
       return SetInt(v, 1, 16, o.scale, "a whole number from 1 to 16");
     }},
    {"--language", "L", "console language: japanese, english, german, french, spanish, italian, dutch",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!HostParseLanguage(v, o.language)) return kHostLanguageValues;
       g.language = true;
       return nullptr;
     }},
    {"--aspect", "A", "console aspect ratio: 4:3 or 16:9",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!HostParseAspect(v, o.aspect)) return kHostAspectValues;
       g.aspect = true;
       return nullptr;
     }},
    {"--sound", "S", "console sound mode: mono, stereo or surround",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!HostParseSound(v, o.sound)) return kHostSoundValues;
       g.sound = true;
       return nullptr;
     }},
    {"--progressive", nullptr, "the console's progressive-scan setting",
     [](const std::string&, HostOptions& o, Given& g) -> const char* {
       o.progressive = true;
       g.progressive = true;
       return nullptr;
     }},
    {"--settings", "FILE", "read console settings from FILE instead of the default settings file",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.settingsFile); }},
    {"--verbose", nullptr, "the game's print channels go to standard error",
     [](const std::string&, HostOptions& o, Given&) -> const char* { o.verbose = true; return nullptr; }},
    {"--version", nullptr, "print the program's version and exit", nullptr},
    {"--help", nullptr, "print the options and exit (also -h)", nullptr},
};

void PrintUsage(const char* program) {
  // The paths printed at the end are the defaults, even when --nand or --settings came before
  // --help.
  const HostOptions d = HostDefaultOptions();
  std::printf("usage: %s [options]\n\noptions:\n", program);
  // Inside the loop d is the table row; after it, d is the default options again.
  for (const OptionDef& d : kOptions) {
    std::string left = d.name;
    if (d.valueName != nullptr) left += std::string(" ") + d.valueName;
    std::printf("  %-20s %s\n", left.c_str(), d.help);
  }
  std::printf(
      "\nwhere things live:\n"
      "  settings file        %s\n"
      "  saves (--nand)       %s\n"
      "  disc (--disc)        %s (the test disc)\n"
      "\nexit codes:\n"
      "  0    back to the system menu, --frames or the input script played, or the window closed\n"
      "  1    a fatal error (no display, a disc folder that is missing, empty or holds no game, ...)\n"
      "  2    a bad command line, settings file or input script, or a folder or file that cannot be used\n"
      "  3    the console was shut down (the power button, F12 in a window)\n"
      "  130  Ctrl+C;  143  SIGTERM (files written so far stay valid)\n",
      d.settingsFile.c_str(), d.nandDir.c_str(), d.discDir.c_str());
}

// Being noreturn, it lets callers go on without a return, as the parser does after finding no
// matching option.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "brisko: %s\n", message.c_str());
  std::fprintf(stderr, "brisko: run with --help for the options\n");
  std::exit(kHostExitUsage);
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "brisko: warning: %s\n", message.c_str());
}

// ---- the options in force -----------------------------------------------------

struct State {
  // Starting from the defaults makes HostGetOptions usable before anything has been parsed.
  HostOptions options = HostDefaultOptions();
  HostSettingsFile settings;  // every key of the settings file
  // The settings file's warnings wait until the bindings have been checked
  // too, so that they come out in the file's line order.
  std::vector<std::pair<int, std::string>> pending;
};

State& GetState() {
  // Built on the first call, so it is ready whichever caller comes first.
  static State state;
  return state;
}

}  // namespace

// Reads the environment and the working directory anew on each call, so two calls differ if either
// changed in between.
HostOptions HostDefaultOptions() {
  HostOptions o;
  o.discDir = BRISKO_TEST_DISC_DIR;
  o.nandDir = XdgDir("XDG_DATA_HOME", ".local/share") + "/brisko/nand";
  o.hostDir = WorkingDirectory();
  o.settingsFile = XdgDir("XDG_CONFIG_HOME", ".config") + "/brisko/settings.ini";
  return o;
}

namespace {

// Reads the file into options and keys; false when it cannot be read, with why.
bool ReadSettings(const std::string& path, HostOptions& options, HostSettingsFile& file,
                  std::string& why) {
  // Checked before opening, because fopen can succeed on a folder and only the reading would then
  // fail.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // Kept because HostSettingWarn puts the path in front of its messages.
  file.path = path;
  std::vector<std::pair<int, std::string>> warnings;
  HostSettingsParse(text, file, options, warnings);
  auto& pending = GetState().pending;
  // Appended rather than assigned, so warnings still waiting from an earlier parse are kept.
  pending.insert(pending.end(), warnings.begin(), warnings.end());
  if (!pending.empty()) {
    // One registration serves the whole process, however often the options are parsed. GetState
    // ran before it, so its static object is destroyed only after the exit handler has used it.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(&HostSettingsFlushWarnings);  // a run that ends before its input starts
    }
  }
  return true;
}

}  // namespace

// The arguments go first because --settings decides which file is read. The file is parsed into
// its own copy of the defaults and merged afterwards, which lets explicit arguments win.
void HostOptionsParse(int argc, char** argv) {
  HostOptions cli = HostDefaultOptions();
  Given given;
  bool settingsGiven = false;

  for (int i = 1; i < argc; ++i) {
    // A null argument becomes an empty string and ends as an unexpected argument.
    std::string arg = argv[i] != nullptr ? argv[i] : "";
    if (arg == "-h") arg = "--help";
    std::string name = arg, value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    // Splits at the first "=" only: "--wav=a=b.wav" gives the name "--wav" and the value
    // "a=b.wav".
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const OptionDef* def = nullptr;
    for (const OptionDef& d : kOptions) {
      if (name == d.name) def = &d;
    }
    if (def == nullptr) {
      if (arg.rfind("-", 0) == 0) Fail("unknown option \"" + arg + "\"");
      Fail("unexpected argument \"" + arg + "\"");
    }
    if (def->valueName == nullptr) {
      // The flag is needed because "--headless=" has an empty value and would otherwise look like
      // the plain switch.
      if (inlineValue) Fail(std::string(def->name) + " takes no value");
      // Exits at once, so arguments after --help are not looked at, while a bad one before it has
      // already failed.
      if (def->apply == nullptr) {  // --help, --version
        if (std::strcmp(def->name, "--version") == 0) std::printf("brisko %s\n", BRISKO_VERSION);
        else PrintUsage("brisko");
        std::exit(0);
      }
      def->apply(value, cli, given);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        Fail(std::string(def->name) + " needs a value (" + def->valueName + ")");
      }
      // The next argument is taken as it stands, even with a leading dash: "--frames -5" is
      // refused as a bad value, not as an unknown option.
      value = argv[++i];
    }
    if (value.empty()) Fail(std::string(def->name) + " needs a value (" + def->valueName + ")");
    // A repeated option is applied again, so the last one wins.
    if (const char* want = def->apply(value, cli, given)) {
      Fail("bad value \"" + value + "\" for " + def->name + ": expected " + want);
    }
    if (std::strcmp(def->name, "--settings") == 0) settingsGiven = true;
  }

  // The settings file first, then what the command line said explicitly.
  HostOptions fromFile = HostDefaultOptions();
  HostSettingsFile file;
  std::string why;
  // An unreadable file is an error only when --settings named it. Otherwise fromFile still holds
  // the defaults, and the merge below copies those.
  if (!ReadSettings(cli.settingsFile, fromFile, file, why) && settingsGiven) {
    Fail("cannot read the settings file \"" + cli.settingsFile + "\": " + why);
  }
  // For example, 16:9 in the file and --aspect 4:3 give 4:3; without --aspect the file's 16:9 is
  // used.
  if (!given.language) cli.language = fromFile.language;
  if (!given.aspect) cli.aspect = fromFile.aspect;
  if (!given.sound) cli.sound = fromFile.sound;
  if (!given.progressive) cli.progressive = fromFile.progressive;
  // The quotas have no command-line option, so the file's values are copied unconditionally.
  cli.nandHomeBlocks = fromFile.nandHomeBlocks;
  cli.nandHomeEntries = fromFile.nandHomeEntries;
  cli.nandBlocks = fromFile.nandBlocks;
  cli.nandEntries = fromFile.nandEntries;

  // Options that would do nothing say so rather than pass unnoticed.
  if (given.every && cli.screenshotDir.empty()) Warn("--every does nothing without --screenshots");
  if (cli.headless && cli.scale > 0) Warn("--scale does nothing with --headless");
  if (cli.headless && cli.fullscreen) Warn("--fullscreen does nothing with --headless");

  State& s = GetState();
  // The shared options change only here, after every check that can end the run.
  s.options = cli;
  s.settings = std::move(file);
}

const HostOptions& HostGetOptions() { return GetState().options; }

void HostSetOptions(const HostOptions& options) { GetState().options = options; }

const char* HostSettingValue(const char* key) {
  if (key == nullptr) return nullptr;
  const State& s = GetState();
  // The key asked for is lowered before the search, so the map has to hold its keys in lower case.
  const auto it = s.settings.values.find(HostLower(key));
  // Null means the key is not in the file; the pointer otherwise refers to text owned by the map.
  return it == s.settings.values.end() ? nullptr : it->second.text.c_str();
}

void HostSettingWarn(const char* key, const std::string& message) {
  const State& s = GetState();
  const auto it = s.settings.values.find(HostLower(key != nullptr ? key : ""));
  // Without an entry there is no line to name or sort by, so the warning is printed at once
  // instead of held.
  if (it == s.settings.values.end()) {
    Warn(message);
    return;
  }
  GetState().pending.emplace_back(it->second.line, "brisko: " + s.settings.path + ":" +
                                                    std::to_string(it->second.line) + ": warning: " + message);
}

void HostSettingsFlushWarnings() {
  auto& pending = GetState().pending;
  // The stable sort keeps several warnings about one line in the order they were added.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& w : pending) std::fprintf(stderr, "%s\n", w.second.c_str());
  // Emptying the list keeps the call at exit from printing the same warnings again.
  pending.clear();
}

const char* HostVersion() { return BRISKO_VERSION; }
