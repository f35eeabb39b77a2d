/*
 * Turns settings text into two results: a map from each key to its text and line number, and
 * console settings written straight into the host options. One pass over the lines tracks the
 * current section, cleans up the key and value, records the pair, and then checks it against what
 * that section accepts. A problem becomes a warning and parsing goes on. The value parsers write
 * only on success, so a bad value leaves its option as it was.
 */
#include "sdk/host/options/settings.h"

#include <cstring>

#include "sdk/host/options/options.h"
#include "sdk/host/options/textvalues.h"

namespace {

// The position is the action number, so HostInputActionName(11) gives "c". The list must hold
// exactly kHostInputActions names: with fewer, the last entries would be null and IsAction would
// compare a string with null.
const char* const kActionNames[kHostInputActions] = {
    "a", "b", "1", "2", "plus", "minus", "home", "up", "down", "left", "right", "c", "z",
    "stick_up", "stick_down", "stick_left", "stick_right",
    "swing", "shake", "tilt", "thrust", "roll_left", "roll_right", "nunchuk", "connect"};

bool IsAction(const std::string& name) {
  for (const char* a : kActionNames) {
    if (name == a) return true;
  }
  return false;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Null when the [input] key is known, else what is wrong with it.
const char* InputKeyProblem(const std::string& key) {
  // The bare nunchuk key is a switch; the action of that name needs a device in front, as in
  // key.nunchuk.
  if (key == "nunchuk") return nullptr;
  const size_t dot = key.find('.');
  if (dot == std::string::npos) return "unknown key";
  const std::string device = key.substr(0, dot);
  if (device != "key" && device != "mouse" && device != "pad") return "unknown key";
  // Only the first dot splits the key, so key.a.b asks for the action a.b and is refused.
  return IsAction(key.substr(dot + 1)) ? nullptr : "unknown action";
}

// The [nand] key's field of the options, or null for an unknown key.
uint32_t* NandQuota(const std::string& key, HostOptions& options) {
  if (key == "home_blocks") return &options.nandHomeBlocks;
  if (key == "home_entries") return &options.nandHomeEntries;
  if (key == "blocks") return &options.nandBlocks;
  if (key == "entries") return &options.nandEntries;
  return nullptr;
}

}  // namespace

const char* const kHostSwitchValues = "on/off, yes/no, true/false or 1/0";

bool HostParseSwitch(const std::string& text, bool& out) {
  const std::string t = HostLower(text);
  if (t == "1" || t == "on" || t == "true" || t == "yes") { out = true; return true; }
  if (t == "0" || t == "off" || t == "false" || t == "no") { out = false; return true; }
  return false;
}

const char* HostInputActionName(int action) {
  if (action < 0 || action >= kHostInputActions) return "";
  return kActionNames[action];
}

void HostSettingsParse(const std::string& text, HostSettingsFile& file, HostOptions& options,
                       std::vector<std::pair<int, std::string>>& warnings) {
  std::string section;
  bool sectionKnown = true;
  int lineNo = 0;
  auto warn = [&](const std::string& message) {
    warnings.emplace_back(lineNo, "brisko: " + file.path + ":" + std::to_string(lineNo) + ": warning: " +
                                      message);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string t = HostTrim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      const std::string after = close == std::string::npos ? "" : HostTrim(t.substr(close + 1));
      // "[]" has its closing bracket at 1 and is refused here. A refused header leaves section
      // unchanged, so the keys below it still belong to the earlier section.
      if (close == std::string::npos || close < 2 || (!after.empty() && after[0] != '#')) {
        warn("bad section line, ignored");
        continue;
      }
      section = HostLower(HostTrim(t.substr(1, close - 1)));
      sectionKnown = section == "input" || section == "nand";
      if (!sectionKnown) warn("unknown section [" + section + "], its keys are ignored");
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos || HostTrim(t.substr(0, eq)).empty()) {
      warn("not a \"key = value\" line, ignored");
      continue;
    }
    const std::string key = HostLower(HostTrim(t.substr(0, eq)));
    std::string value = HostTrim(t.substr(eq + 1));
    if (!value.empty() && value[0] == '"') {
      const size_t close = value.find('"', 1);
      const std::string rest = close == std::string::npos ? "" : HostTrim(value.substr(close + 1));
      if (close == std::string::npos || (!rest.empty() && rest[0] != '#')) {
        warn("unbalanced quotes in the value of " + key + ", ignored");
        continue;
      }
      // For "a # b" # note the closing quote is at 6, so the five characters between the quotes
      // are kept.
      value = value.substr(1, close - 1);
    } else {
      // A comment at the end of the line starts with a '#' after a blank.
      for (size_t i = 0; i < value.size(); ++i) {
        // The value english # mine is cut at 8 and trimmed to english, while a#b stays whole.
        if (value[i] == '#' && (i == 0 || Blank(value[i - 1]))) {
          value = HostTrim(value.substr(0, i));
          break;
        }
      }
    }
    const std::string fullKey = section.empty() ? key : section + "." + key;
    // Recorded before the checks, so unknown keys are kept as well; a repeated key replaces the
    // earlier text and line.
    file.values[fullKey] = HostSettingsFile::Value{value, lineNo};
    if (!sectionKnown) continue;

    if (section == "nand") {
      uint32_t* quota = NandQuota(key, options);
      int64_t n = 0;
      if (quota == nullptr) {
        warn("unknown key \"" + key + "\" in [nand], ignored");
      } else if (!HostParseInteger(value, 1, kHostNandQuotaMax, n)) {
        warn("bad value \"" + value + "\" for " + key + " in [nand]: expected a whole number from 1 to " +
             std::to_string(kHostNandQuotaMax) + ", ignored");
      } else {
        *quota = uint32_t(n);
      }
      continue;
    }
    // Only [input] gets here with a section name: unknown sections and [nand] have already moved
    // on to the next line.
    if (!section.empty()) {
      if (const char* problem = InputKeyProblem(key)) {
        warn(std::string(problem) + " \"" + key + "\" in [input], ignored");
        continue;
      }
      if (value.empty()) {
        warn("empty value for " + key + " in [input]: the default binding is kept");
        // Drops the entry recorded above, and with it whatever an earlier line gave this key.
        file.values.erase(fullKey);
        continue;
      }
      // The parsed result is thrown away: the call only checks the spelling, and the setting stays
      // as text in file.values.
      bool on = false;
      if (key == "nunchuk" && !HostParseSwitch(value, on)) {
        warn("bad value \"" + value + "\" for nunchuk: expected " + kHostSwitchValues +
             ", ignored");
      }
      continue;
    }
    // Stays null when the value is accepted; otherwise it holds the expected values, so one
    // warning below serves all four keys.
    const char* want = nullptr;
    if (key == "language") {
      if (!HostParseLanguage(value, options.language)) want = kHostLanguageValues;
    } else if (key == "aspect") {
      if (!HostParseAspect(value, options.aspect)) want = kHostAspectValues;
    } else if (key == "sound") {
      if (!HostParseSound(value, options.sound)) want = kHostSoundValues;
    } else if (key == "progressive") {
      if (!HostParseSwitch(value, options.progressive)) want = kHostSwitchValues;
    } else {
      warn("unknown key \"" + key + "\", ignored");
      continue;
    }
    if (want != nullptr) {
      warn("bad value \"" + value + "\" for " + key + ": expected " + want + ", ignored");
    }
  }
}
