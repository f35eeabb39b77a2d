#include "sdk/host/options/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#ifndef BRISKO_TEST_DISC_DIR
#define BRISKO_TEST_DISC_DIR "disc"
#endif

namespace {

// ---- small text helpers ------------------------------------------------------

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// XDG folders count only when absolute; otherwise the fallback under the home folder.
std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
  const char* v = std::getenv(variable);
  if (v != nullptr && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  std::string base = (home != nullptr && home[0] != '\0') ? home : ".";
  return base + "/" + fallbackUnderHome;
}

std::string WorkingDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) != nullptr) return buf;
  return ".";
}

// ---- console setting values (shared by the command line and the file) ----------

constexpr const char* kLanguageNames[] = {"japanese", "english", "german", "french",
                                          "spanish",  "italian", "dutch"};

bool ParseLanguage(const std::string& text, HostLanguage& out) {
  const std::string t = Lower(text);
  for (int i = 0; i < 7; ++i) {
    if (t == kLanguageNames[i]) {
      out = HostLanguage(i);
      return true;
    }
  }
  return false;
}

bool ParseAspect(const std::string& text, HostAspect& out) {
  if (text == "4:3") { out = HostAspect::Standard4x3; return true; }
  if (text == "16:9") { out = HostAspect::Wide16x9; return true; }
  return false;
}

bool ParseSound(const std::string& text, HostSoundMode& out) {
  const std::string t = Lower(text);
  if (t == "mono") { out = HostSoundMode::Mono; return true; }
  if (t == "stereo") { out = HostSoundMode::Stereo; return true; }
  if (t == "surround") { out = HostSoundMode::Surround; return true; }
  return false;
}

bool ParseSwitch(const std::string& text, bool& out) {
  const std::string t = Lower(text);
  if (t == "1" || t == "on" || t == "true" || t == "yes") { out = true; return true; }
  if (t == "0" || t == "off" || t == "false" || t == "no") { out = false; return true; }
  return false;
}

bool ParseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// ---- the option table -----------------------------------------------------------

// Which console settings the command line set, so the file fills in only the rest.
struct Given {
  bool language = false, aspect = false, sound = false, progressive = false;
};

// Applies a value; returns null on success or what the value should have been.
using Apply = const char* (*)(const std::string& value, HostOptions& o, Given& g);

struct OptionDef {
  const char* name;
  const char* valueName;  // null for a switch
  const char* help;
  Apply apply;
};

const char* SetText(const std::string& v, std::string& field) {
  field = v;
  return nullptr;
}

const char* SetCount(const std::string& v, int64_t lo, int64_t hi, int64_t& field,
                     const char* want) {
  int64_t n = 0;
  if (!ParseInteger(v, lo, hi, n)) return want;
  field = n;
  return nullptr;
}

const char* SetInt(const std::string& v, int lo, int hi, int& field, const char* want) {
  int64_t n = 0;
  if (!ParseInteger(v, lo, hi, n)) return want;
  field = int(n);
  return nullptr;
}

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
       return SetCount(v, 0, INT64_MAX, o.frames, "a whole number of frames, 0 or more");
     }},
    {"--input", "FILE", "play the controllers from an input script",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.inputScript); }},
    {"--record", "FILE", "record the controllers into an input script",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.recordScript); }},
    {"--screenshots", "DIR", "write PNG screenshots into DIR",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.screenshotDir); }},
    {"--every", "N", "with --screenshots, one screenshot every N frames (default 1)",
     [](const std::string& v, HostOptions& o, Given&) {
       return SetInt(v, 1, INT32_MAX, o.screenshotEvery, "a whole number of frames, 1 or more");
     }},
    {"--wav", "FILE", "write the sound output to a WAV file",
     [](const std::string& v, HostOptions& o, Given&) { return SetText(v, o.wavFile); }},
    {"--fullscreen", nullptr, "open the window full screen",
     [](const std::string&, HostOptions& o, Given&) -> const char* { o.fullscreen = true; return nullptr; }},
    {"--scale", "N", "window size as a multiple of the 640 x 480 picture (default 2)",
     [](const std::string& v, HostOptions& o, Given&) {
       return SetInt(v, 1, 16, o.scale, "a whole number from 1 to 16");
     }},
    {"--language", "L", "console language: japanese, english, german, french, spanish, italian, dutch",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!ParseLanguage(v, o.language))
         return "one of japanese, english, german, french, spanish, italian, dutch";
       g.language = true;
       return nullptr;
     }},
    {"--aspect", "A", "console aspect ratio: 4:3 or 16:9",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!ParseAspect(v, o.aspect)) return "4:3 or 16:9";
       g.aspect = true;
       return nullptr;
     }},
    {"--sound", "S", "console sound mode: mono, stereo or surround",
     [](const std::string& v, HostOptions& o, Given& g) -> const char* {
       if (!ParseSound(v, o.sound)) return "mono, stereo or surround";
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
    {"--help", nullptr, "print the options and exit", nullptr},
};

void PrintUsage(const char* program) {
  std::printf("usage: %s [options]\n\noptions:\n", program);
  for (const OptionDef& d : kOptions) {
    std::string left = d.name;
    if (d.valueName != nullptr) left += std::string(" ") + d.valueName;
    std::printf("  %-20s %s\n", left.c_str(), d.help);
  }
  std::printf("\nAn unknown option or a missing value prints a message and exits with code 2.\n");
}

[[noreturn]] void Fail(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  std::fprintf(stderr, "%s: run with --help for the options\n", program);
  std::exit(2);
}

// ---- the options in force -----------------------------------------------------

struct State {
  HostOptions options = HostDefaultOptions();
  std::map<std::string, std::string> settings;  // every key of the settings file
};

State& GetState() {
  static State state;
  return state;
}

}  // namespace

HostOptions HostDefaultOptions() {
  HostOptions o;
  o.discDir = BRISKO_TEST_DISC_DIR;
  o.nandDir = XdgDir("XDG_DATA_HOME", ".local/share") + "/brisko/nand";
  o.hostDir = WorkingDirectory();
  o.settingsFile = XdgDir("XDG_CONFIG_HOME", ".config") + "/brisko/settings.ini";
  return o;
}

namespace {

// Reads the file into options and keys; false when it cannot be opened.
bool ReadSettings(const char* path, HostOptions& options,
                  std::map<std::string, std::string>& keys) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::string section;
  std::string line;
  int lineNo = 0;
  bool eof = false;
  while (!eof) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(char(c));
    eof = (c == EOF);
    if (eof && line.empty()) break;
    ++lineNo;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      if (t.back() != ']' || t.size() < 3) {
        std::fprintf(stderr, "%s:%d: warning: bad section line, ignored\n", path, lineNo);
        continue;
      }
      section = Lower(Trim(t.substr(1, t.size() - 2)));
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos || Trim(t.substr(0, eq)).empty()) {
      std::fprintf(stderr, "%s:%d: warning: not a \"key = value\" line, ignored\n", path,
                   lineNo);
      continue;
    }
    const std::string key = Lower(Trim(t.substr(0, eq)));
    const std::string value = Trim(t.substr(eq + 1));
    const std::string fullKey = section.empty() ? key : section + "." + key;
    keys[fullKey] = value;
    if (!section.empty()) continue;

    bool ok = true;
    if (key == "language") ok = ParseLanguage(value, options.language);
    else if (key == "aspect") ok = ParseAspect(value, options.aspect);
    else if (key == "sound") ok = ParseSound(value, options.sound);
    else if (key == "progressive") ok = ParseSwitch(value, options.progressive);
    if (!ok) {
      std::fprintf(stderr, "%s:%d: warning: bad value \"%s\" for %s, ignored\n", path, lineNo,
                   value.c_str(), key.c_str());
    }
  }
  std::fclose(f);
  return true;
}

}  // namespace

void HostOptionsParse(int argc, char** argv) {
  const char* program = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "brisko";
  HostOptions cli = HostDefaultOptions();
  Given given;
  bool settingsGiven = false;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    std::string name = arg, value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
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
      if (arg.rfind("-", 0) == 0) Fail(program, "unknown option \"" + arg + "\"");
      Fail(program, "unexpected argument \"" + arg + "\"");
    }
    if (def->valueName == nullptr) {
      if (inlineValue) Fail(program, std::string(def->name) + " takes no value");
      if (def->apply == nullptr) {  // --help
        PrintUsage(program);
        std::exit(0);
      }
      def->apply(value, cli, given);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        Fail(program, std::string(def->name) + " needs a value (" + def->valueName + ")");
      }
      value = argv[++i];
    }
    if (value.empty()) Fail(program, std::string(def->name) + " needs a value (" + def->valueName + ")");
    if (const char* want = def->apply(value, cli, given)) {
      Fail(program, "bad value \"" + value + "\" for " + def->name + ": expected " + want);
    }
    if (std::strcmp(def->name, "--settings") == 0) settingsGiven = true;
  }

  // The settings file first, then what the command line said explicitly.
  HostOptions fromFile = HostDefaultOptions();
  std::map<std::string, std::string> keys;
  if (!ReadSettings(cli.settingsFile.c_str(), fromFile, keys) && settingsGiven) {
    Fail(program, "cannot read the settings file \"" + cli.settingsFile + "\"");
  }
  if (!given.language) cli.language = fromFile.language;
  if (!given.aspect) cli.aspect = fromFile.aspect;
  if (!given.sound) cli.sound = fromFile.sound;
  if (!given.progressive) cli.progressive = fromFile.progressive;

  State& s = GetState();
  s.options = cli;
  s.settings = std::move(keys);
}

const HostOptions& HostGetOptions() { return GetState().options; }

void HostSetOptions(const HostOptions& options) { GetState().options = options; }

const char* HostSettingValue(const char* key) {
  if (key == nullptr) return nullptr;
  const State& s = GetState();
  const auto it = s.settings.find(Lower(key));
  return it == s.settings.end() ? nullptr : it->second.c_str();
}
