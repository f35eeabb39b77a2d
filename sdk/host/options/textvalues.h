// The console settings' values as text, shared by the command line and the
// settings file, and the small text helpers both use.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/host/options/options.h"

std::string HostLower(std::string s);
std::string HostTrim(const std::string& s);

// A whole number in decimal from lo to hi, nothing else around it.
bool HostParseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& out);
bool HostParseLanguage(const std::string& text, HostLanguage& out);
bool HostParseAspect(const std::string& text, HostAspect& out);
bool HostParseSound(const std::string& text, HostSoundMode& out);

// What each expects, for messages.
extern const char* const kHostLanguageValues;
extern const char* const kHostAspectValues;
extern const char* const kHostSoundValues;
