// The settings file: console settings and the controller bindings, as text a
// person edits.
//
// One "key = value" a line; "[name]" starts a section, and a key inside a section
// is "name.key". Blank lines and lines starting with '#' or ';' are comments, and
// a '#' after a blank starts a comment at the end of a line. A value may be put in
// double quotes (to keep a '#' or blanks at its ends). Keys and section names are
// matched without regard to case.
//
// Known keys: language, aspect, sound, progressive; in [input]: nunchuk and
// key.ACTION, mouse.ACTION, pad.ACTION for the actions of HostInputActionName;
// in [nand]: the flash memory's quotas home_blocks, home_entries, blocks and
// entries (whole numbers from 1 to kHostNandQuotaMax).
// Anything else is kept but warned about, so a misspelt key is never silently
// ignored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct HostOptions;

struct HostSettingsFile {
  struct Value {
    std::string text;
    int line = 0;
  };
  std::string path;                     // as named in warnings
  std::map<std::string, Value> values;  // by lower-case "section.key"
};

// Parses `text` into `file` (its path set by the caller) and the console
// settings it names into `options`. Each warning is one finished line
// ("brisko: PATH:LINE: warning: ...") appended to `warnings` with its line.
void HostSettingsParse(const std::string& text, HostSettingsFile& file, HostOptions& options,
                       std::vector<std::pair<int, std::string>>& warnings);

// The switch values every on/off setting takes: on/off, yes/no, true/false, 1/0.
bool HostParseSwitch(const std::string& text, bool& out);
extern const char* const kHostSwitchValues;

// The largest quota the [nand] keys take: 16 KiB blocks, 16 GiB in all.
constexpr int64_t kHostNandQuotaMax = 1 << 20;  // "on/off, yes/no, true/false or 1/0"

// The controller actions the [input] section binds.
constexpr int kHostInputActions = 25;
const char* HostInputActionName(int action);
