// Writers of the host's text files: settings files and recorded input scripts.
#pragma once

#include <string>
#include <vector>

#include "sdk/host/input/hostinput.h"

struct HostFileSample {
  std::string name;  // a file name
  std::string text;
};

// Settings files: the console keys, every binding of every action, quoted
// values and comments at the ends of lines.
std::vector<HostFileSample> WriteSettingsSamples();

// The text the recorder writes for a session of frames, with its end line.
std::string RecordInputScript(const std::vector<HostInputFrame>& frames);
// Recorded sessions: remotes with each attachment, the pointer, traces of
// motion, GameCube ports.
std::vector<HostFileSample> WriteInputScriptSamples();
