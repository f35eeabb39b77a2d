/*
 * Turns the menu's four files from loaded blocks into the structs the menu works with. The two
 * binary readers check magic and stated size through Header, then make sure their tables fit
 * before reading entries. The two text readers give Lines a function that parses one line and can
 * stop the scan by returning false. A reader clears its result first and reports a failure through
 * Fail. Layout, messages and configuration are copied out, while a sound bank keeps pointers into
 * its block.
 */
#include "sdk/hbm/hbmfiles.h"

#include <cstring>

namespace hbm {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// The result is signed, so bytes FF FE read as -2; layout coordinates may be negative.
int16_t Be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

// Returns false so that a check can report and leave in one statement. The text is copied, so the
// caller may pass one from a temporary string.
bool Fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

// The block's header: magic and the total size, which must fit the loaded size.
bool Header(const void* block, uint32_t size, const char* magic, const char* what, std::string* error) {
  if (block == nullptr || size == 0) return Fail(error, (std::string(what) + " is missing").c_str());
  const auto* p = static_cast<const uint8_t*>(block);
  if (size < 12 || std::memcmp(p, magic, 4) != 0) return Fail(error, (std::string(what) + " is not one").c_str());
  // The stated size may be smaller than the loaded one, and the readers then keep to it. The
  // minimum of 12 covers the first three words.
  if (Be32(p + 4) > size || Be32(p + 4) < 12) return Fail(error, (std::string(what) + " is cut short").c_str());
  return true;
}

// The text lines of a block, each without its line end; a NUL ends the text.
template <typename Fn>
bool Lines(const void* block, uint32_t size, Fn&& line) {
  const char* p = static_cast<const char*>(block);
  uint32_t start = 0;
  // Running up to size itself hands on a last line that has no line end. The test i == size comes
  // first, so p[size] is not read.
  for (uint32_t i = 0; i <= size; ++i) {
    if (i == size || p[i] == '\n' || p[i] == '\0') {
      uint32_t end = i;
      if (end > start && p[end - 1] == '\r') --end;
      if (!line(std::string(p + start, end - start))) return false;
      if (i < size && p[i] == '\0') break;
      start = i + 1;
    }
  }
  return true;
}

bool Number(const std::string& s, int base, long long lo, long long hi, long long* out) {
  // Ten digits at most keep v far from overflow, even in base 16.
  if (s.empty() || s.size() > 10) return false;
  long long v = 0;
  for (char c : s) {
    // 99 lies above both bases in use, so signs and spaces fail, as does a letter in base 10.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) return false;
    v = v * base + d;
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// UTF-8 of the Basic Multilingual Plane into UCS-2; false on a malformed byte.
bool Utf8(const std::string& s, char16_t* out, int capacity) {
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    uint32_t code = 0;
    int extra = 0;
    if (c < 0x80) code = c;
    else if ((c & 0xE0) == 0xC0) code = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, extra = 2;
    else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + size_t(extra) >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t t = uint8_t(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = code << 6 | (t & 0x3F);
    }
    i += size_t(extra) + 1;
    // Units past capacity - 1 are dropped but still checked, which leaves room for the ending
    // zero. Bytes C3 A9 arrive here as 3 << 6 | 0x29 = 0xE9.
    if (n + 1 < capacity) out[n++] = char16_t(code);
  }
  out[n] = 0;
  return true;
}

}  // namespace

bool ReadLayout(const void* block, uint32_t size, Layout* out, std::string* error) {
  *out = Layout();
  if (!Header(block, size, "HBLY", "the layout archive", error)) return false;
  const auto* p = static_cast<const uint8_t*>(block);
  const uint32_t total = Be32(p + 4);
  if (total < 16) return Fail(error, "the layout archive is cut short");
  out->background = Be32(p + 8);
  const uint32_t count = Be32(p + 12);
  if (count < 1 || count > uint32_t(HBM_MAX_BUTTONS)) return Fail(error, "the layout archive has no buttons or too many");
  // With count at most 8 the sum reaches 176 at the highest, so it cannot wrap.
  if (16 + count * 20 > total) return Fail(error, "the layout archive is cut short");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* b = p + 16 + i * 20;
    Button& out_b = out->buttons[i];
    out_b.x = Be16(b), out_b.y = Be16(b + 2), out_b.w = Be16(b + 4), out_b.h = Be16(b + 6);
    out_b.colour = Be32(b + 8);
    const uint32_t choice = Be32(b + 12), message = Be32(b + 16);
    if (out_b.w <= 0 || out_b.h <= 0) return Fail(error, "a button of the layout archive has no size");
    // Keeps a button from answering HBM_SELECT_BLACKOUT (3), which HBMCalc uses for the end of a
    // black-out.
    if (choice > 2) return Fail(error, "a button of the layout archive makes no known choice");
    if (message >= uint32_t(HBM_MAX_MESSAGES)) return Fail(error, "a button of the layout archive names no message");
    out_b.choice = int32_t(choice);
    out_b.message = int32_t(message);
  }
  // Set last, so a layout that failed halfway has a count of 0.
  out->count = int32_t(count);
  return true;
}

bool ReadMessages(const void* block, uint32_t size, Messages* out, std::string* error) {
  *out = Messages();
  if (block == nullptr || size == 0) return Fail(error, "the message table is missing");
  const bool ok = Lines(block, size, [out](const std::string& line) {
    if (line.empty()) return true;
    const size_t comma = line.find(',');
    long long n = 0;
    if (comma == std::string::npos || !Number(line.substr(0, comma), 10, 0, HBM_MAX_MESSAGES - 1, &n)) return false;
    const std::string text = line.substr(comma + 1);
    if (text.find(',') != std::string::npos) return false;
    if (!Utf8(text, out->text[n], kMessageSize)) return false;
    // Lines may come in any order and leave gaps: numbers 0 and 5 give a count of 6, with 1 to 4
    // empty. A repeated number keeps the later text.
    if (out->count < n + 1) out->count = int32_t(n + 1);
    return true;
  });
  if (!ok || out->count == 0) {
    *out = Messages();
    return Fail(error, "the message table is damaged");
  }
  return true;
}

bool ReadConfig(const void* block, uint32_t size, Config* out, std::string* error) {
  *out = Config();
  if (block == nullptr || size == 0) return Fail(error, "the configuration is missing");
  const bool ok = Lines(block, size, [out](const std::string& line) {
    if (line.empty() || line[0] == '#') return true;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    long long v = 0;
    // Keys must match exactly, since spaces are not trimmed. An unknown key is ignored, but a line
    // without "=" fails the whole file.
    if (key == "blackout_frames" || key == "close_frames") {
      if (!Number(value, 10, 0, 600, &v)) return false;
      (key[0] == 'b' ? out->blackOutFrames : out->closeFrames) = int32_t(v);
    } else if (key == "wide_scale") {
      if (!Number(value, 10, 100, 200, &v)) return false;
      out->wideScale = float(v) / 100.0f;
    } else if (key.size() == 7 && key.compare(0, 6, "cursor") == 0 && key[6] >= '0' && key[6] <= '3') {
      // Asking for exactly eight digits means that the alpha byte cannot be left out.
      if (value.size() != 8 || !Number(value, 16, 0, 0xFFFFFFFFll, &v)) return false;
      out->cursorColour[key[6] - '0'] = uint32_t(v);
    }
    return true;
  });
  if (!ok) {
    *out = Config();
    return Fail(error, "the configuration is damaged");
  }
  return true;
}

bool ReadSoundBank(const void* block, uint32_t size, SoundBank* out, std::string* error) {
  *out = SoundBank();
  if (!Header(block, size, "HBSD", "the sound bank", error)) return false;
  const auto* p = static_cast<const uint8_t*>(block);
  const uint32_t total = Be32(p + 4), count = Be32(p + 8);
  if (count > uint32_t(kMaxSounds)) return Fail(error, "the sound bank holds too many sounds");
  if (12 + uint64_t(count) * 8 > total) return Fail(error, "the sound bank is cut short");
  // Samples start right after the table. Two sounds of 100 and 50 samples have a table ending at
  // 28, data at 28 and 228, and need a total of 328.
  uint64_t at = 12 + uint64_t(count) * 8;
  for (uint32_t i = 0; i < count; ++i) {
    out->rate[i] = Be32(p + 12 + i * 8);
    out->samples[i] = Be32(p + 16 + i * 8);
    if (out->rate[i] == 0 || out->rate[i] > 48000) return Fail(error, "a sound of the sound bank has no rate");
    // The sum is made in 64 bits because a large sample count, doubled, would wrap in 32 and pass
    // the check.
    if (at + uint64_t(out->samples[i]) * 2 > total) return Fail(error, "the sound bank is cut short");
    out->data[i] = p + at;
    at += uint64_t(out->samples[i]) * 2;
  }
  out->count = int32_t(count);
  return true;
}

}  // namespace hbm
