/*
 * Converts setting text into typed values. Each parser reports success by its return value and
 * writes its output only then, so a caller's earlier value survives bad text. Language and sound
 * names match in either case.
 */
#include "sdk/host/options/textvalues.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The index becomes the HostLanguage value, so german yields HostLanguage(2); order and count must
// match the enum and the loop in HostParseLanguage.
constexpr const char* kLanguageNames[] = {"japanese", "english", "german", "french",
                                          "spanish",  "italian", "dutch"};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

const char* const kHostLanguageValues =
    "one of japanese, english, german, french, spanish, italian, dutch";
const char* const kHostAspectValues = "4:3 or 16:9";
const char* const kHostSoundValues = "mono, stereo or surround";

std::string HostLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

std::string HostTrim(const std::string& s) {
  // For text that is all blanks b reaches e, which gives an empty string.
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool HostParseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so an old error would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // end must have reached the terminator, so 12x fails.
  if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool HostParseLanguage(const std::string& text, HostLanguage& out) {
  const std::string t = HostLower(text);
  for (int i = 0; i < 7; ++i) {
    if (t == kLanguageNames[i]) {
      out = HostLanguage(i);
      return true;
    }
  }
  return false;
}

bool HostParseAspect(const std::string& text, HostAspect& out) {
  if (text == "4:3") { out = HostAspect::Standard4x3; return true; }
  if (text == "16:9") { out = HostAspect::Wide16x9; return true; }
  return false;
}

bool HostParseSound(const std::string& text, HostSoundMode& out) {
  const std::string t = HostLower(text);
  if (t == "mono") { out = HostSoundMode::Mono; return true; }
  if (t == "stereo") { out = HostSoundMode::Stereo; return true; }
  if (t == "surround") { out = HostSoundMode::Surround; return true; }
  return false;
}
