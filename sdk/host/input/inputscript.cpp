/*
 * Reads and writes the text form of controller input, a line per step and channel that holds only
 * the fields that change. Load hands a file's text to Parse, which turns each line into an Entry
 * of integer fields; Next walks the entries with a cursor, lets Apply merge them into the state
 * kept for each channel, and copies that state into the frame. The recorder goes the other way:
 * Format writes the differences between two frames, Write gathers them and MarkFrameEnd puts them
 * in the file. Both directions share the name tables, so the button names written can be read
 * back.
 */
#include "sdk/host/input/inputscript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sdk/host/options/options.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"

namespace {

// Remote and GameCube fields share one numbering but have separate ids even for the same name:
// "stick" is kStick or kGcStick by the entry's channel. Apply ignores an id it has no case for.
enum FieldId : uint8_t {
  kDev = 1, kBtn, kAcc, kIr, kPoint, kNacc, kStick, kCbtn, kLStick, kRStick, kTrig, kBat,
  kTrace,
  // GameCube ports
  kGcDev, kGcBtn, kGcStick, kGcCStick, kGcTrig, kGcAnalog,
};

struct Name { const char* name; uint32_t value; };

constexpr Name kDevNames[] = {
    {"core", kHostDevCore},         {"nunchuk", kHostDevNunchuk},
    {"classic", kHostDevClassic},   {"future", kHostDevFuture},
    {"unsupported", kHostDevUnsupported}};
// "1" and "2" are names here, so a plain digit means a button and not a mask. The order of a table
// is also the order ButtonsText writes names in.
constexpr Name kRemoteButtons[] = {
    {"LEFT", WPAD_BUTTON_LEFT}, {"RIGHT", WPAD_BUTTON_RIGHT}, {"DOWN", WPAD_BUTTON_DOWN},
    {"UP", WPAD_BUTTON_UP},     {"PLUS", WPAD_BUTTON_PLUS},   {"2", WPAD_BUTTON_2},
    {"1", WPAD_BUTTON_1},       {"B", WPAD_BUTTON_B},         {"A", WPAD_BUTTON_A},
    {"MINUS", WPAD_BUTTON_MINUS}, {"Z", WPAD_BUTTON_Z},       {"C", WPAD_BUTTON_C},
    {"HOME", WPAD_BUTTON_HOME}};
constexpr Name kClassicButtons[] = {
    {"UP", WPAD_CL_BUTTON_UP},       {"LEFT", WPAD_CL_BUTTON_LEFT},
    {"ZR", WPAD_CL_TRIGGER_ZR},      {"X", WPAD_CL_BUTTON_X},
    {"A", WPAD_CL_BUTTON_A},         {"Y", WPAD_CL_BUTTON_Y},
    {"B", WPAD_CL_BUTTON_B},         {"ZL", WPAD_CL_TRIGGER_ZL},
    {"R", WPAD_CL_TRIGGER_R},        {"PLUS", WPAD_CL_BUTTON_PLUS},
    {"HOME", WPAD_CL_BUTTON_HOME},   {"MINUS", WPAD_CL_BUTTON_MINUS},
    {"L", WPAD_CL_TRIGGER_L},        {"DOWN", WPAD_CL_BUTTON_DOWN},
    {"RIGHT", WPAD_CL_BUTTON_RIGHT}};
constexpr Name kGCButtons[] = {
    {"LEFT", PAD_BUTTON_LEFT}, {"RIGHT", PAD_BUTTON_RIGHT}, {"DOWN", PAD_BUTTON_DOWN},
    {"UP", PAD_BUTTON_UP},     {"Z", PAD_TRIGGER_Z},        {"R", PAD_TRIGGER_R},
    {"L", PAD_TRIGGER_L},      {"A", PAD_BUTTON_A},         {"B", PAD_BUTTON_B},
    {"X", PAD_BUTTON_X},       {"Y", PAD_BUTTON_Y},         {"START", PAD_BUTTON_START}};

// Folds ASCII letters by hand, so the result doesn't depend on the locale.
bool EqualNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    char d = b[i];
    if (d >= 'a' && d <= 'z') d = char(d - 'a' + 'A');
    if (c != d) return false;
  }
  return true;
}

// On failure the value is left as it was; callers test the result before using it.
template <size_t N>
bool LookUp(const Name (&table)[N], std::string_view text, uint32_t* value) {
  for (const Name& n : table) {
    if (EqualNoCase(text, n.name)) {
      *value = n.value;
      return true;
    }
  }
  return false;
}

// The view isn't null-terminated, so it is copied to a buffer first; the limit of 20 characters
// leaves room for the terminator. The bounds must fit 32 bits, as the result is narrowed.
bool ParseInt(std::string_view text, long lo, long hi, int32_t* out) {
  if (text.empty() || text.size() > 20) return false;
  char buf[24];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  // Base 0 takes the prefix into account: "0x10" is 16, and "010" is octal, so 8.
  const long v = std::strtol(buf, &end, 0);
  // errno catches a number too large for long, and the end test refuses trailing text such as
  // "12a".
  if (errno != 0 || end != buf + text.size() || v < lo || v > hi) return false;
  *out = int32_t(v);
  return true;
}

bool ParseFloat(std::string_view text, float lo, float hi, float* out) {
  if (text.empty() || text.size() > 30) return false;
  char buf[32];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  char* end = nullptr;
  const float v = std::strtof(buf, &end);
  // The finite test is needed for NaN, which compares false with both bounds and would pass the
  // range.
  if (end != buf + text.size() || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Splits on a separator; more than `max` pieces fails.
bool Split(std::string_view text, char sep, std::string_view* out, int max, int* count) {
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    // Tested before the store, so out never gets more than max pieces. Empty pieces count: "1,,3"
    // gives three, and an empty text gives one.
    if (n == max) return false;
    out[n++] = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  *count = n;
  return true;
}

// A tuple of `n` integers in [lo, hi], separated by commas.
bool ParseTuple(std::string_view text, int n, long lo, long hi, int32_t* out) {
  std::string_view parts[12];
  int count = 0;
  // The 12 slots are only working room: the count must match n exactly, so both a missing and an
  // extra value fail.
  if (!Split(text, ',', parts, 12, &count) || count != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!ParseInt(parts[i], lo, hi, &out[i])) return false;
  }
  return true;
}

// Buttons: "-" (none), a number, or names joined by '+'.
template <size_t N>
bool ParseButtons(std::string_view text, const Name (&table)[N], int32_t* out) {
  if (text == "-") {
    *out = 0;
    return true;
  }
  // Only the 0x form is a number: "0x2" is the mask with bit 1 set, while "2" goes on to the name
  // lookup.
  if (!text.empty() && text[0] >= '0' && text[0] <= '9' && text.size() > 1 &&
      (text[1] == 'x' || text[1] == 'X')) {
    return ParseInt(text, 0, 0xFFFF, out);
  }
  std::string_view parts[16];
  int count = 0;
  if (!Split(text, '+', parts, 16, &count)) return false;
  // Names are combined with OR, so one given twice does no harm. An empty piece, as in "A+",
  // matches no name and fails the whole value.
  uint32_t mask = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t bit = 0;
    if (!LookUp(table, parts[i], &bit)) return false;
    mask |= bit;
  }
  *out = int32_t(mask);
  return true;
}

// Returns false in every case, so a parser can write the message and fail in one expression.
bool Bad(std::string_view name, std::string_view value, const char* what, std::string* error) {
  *error = "bad " + std::string(name) + " value '" + std::string(value) + "' (" + what + ")";
  return false;
}

// Parses one "name=value" of a remote entry.
bool ParseRemoteField(std::string_view name, std::string_view value, HostInputScript::Field* f,
                      std::string* error) {
  int32_t* v = f->v;
  auto bad = [&](const char* what) { return Bad(name, value, what, error); };
  if (name == "dev") {
    f->id = kDev;
    uint32_t dev = 0;
    // Only the connected flag is stored for "none"; Apply then leaves the attachment kind alone.
    if (value == "none") {
      v[0] = 0;
      return true;
    }
    if (!LookUp(kDevNames, value, &dev)) {
      return bad("none, core, nunchuk, classic, future or unsupported");
    }
    v[0] = 1;
    v[1] = int32_t(dev);
    return true;
  }
  if (name == "btn") {
    f->id = kBtn;
    return ParseButtons(value, kRemoteButtons, v) ||
           bad("'-', a number or names like A+B+UP: LEFT RIGHT DOWN UP PLUS MINUS HOME A B 1 2 C Z");
  }
  if (name == "cbtn") {
    f->id = kCbtn;
    return ParseButtons(value, kClassicButtons, v) ||
           bad("'-', a number or Classic Controller button names joined by '+'");
  }
  if (name == "acc" || name == "nacc") {
    f->id = name == "acc" ? kAcc : kNacc;
    return ParseTuple(value, 3, kHostAccMin, kHostAccMax, v) || bad("x,y,z from -512 to 511");
  }
  if (name == "stick") {
    f->id = kStick;
    return ParseTuple(value, 2, -128, 127, v) || bad("x,y from -128 to 127");
  }
  if (name == "lstick" || name == "rstick") {
    f->id = name == "lstick" ? kLStick : kRStick;
    return ParseTuple(value, 2, -512, 511, v) || bad("x,y from -512 to 511");
  }
  if (name == "trig") {
    f->id = kTrig;
    return ParseTuple(value, 2, 0, 255, v) || bad("left,right from 0 to 255");
  }
  if (name == "bat") {
    f->id = kBat;
    return ParseInt(value, 0, 4, v) || bad("0 to 4");
  }
  if (name == "ir") {
    f->id = kIr;
    if (value == "-") return true;  // all slots empty
    std::string_view objects[kHostPointerObjects];
    int count = 0;
    if (!Split(value, ';', objects, kHostPointerObjects, &count)) return bad("at most 4 objects");
    for (int i = 0; i < count; ++i) {
      // Three values per slot, x, y and size, so the third object starts at v[6] and four objects
      // take 12 values.
      int32_t* o = &v[i * 3];
      if (objects[i] == "-") continue;  // an empty slot
      // ParseTuple has one range for all three numbers, so the tighter limits of each are checked
      // here. Size 0 is refused because it marks an empty slot; "-" is the way to write one.
      if (!ParseTuple(objects[i], 3, 0, 0xFFFF, o) || o[0] >= kHostSensorWidth ||
          o[1] >= kHostSensorHeight || o[2] < 1 || o[2] > 15) {
        return bad("objects x,y,size or - joined by ';': x 0..1023, y 0..767, size 1..15");
      }
    }
    return true;
  }
  if (name == "point") {
    f->id = kPoint;
    std::string_view parts[4];
    int count = 0;
    // The defaults for a distance and roll that are not given: "0.25,0.5" replaces only the first
    // two. It is stored as 250000 and 500000, which Apply scales back by 1e-6.
    float p[4] = {0, 0, kHostPointerDefaultDistance, 0};
    const float lo[4] = {0, 0, kHostPointerMinDistance, -3.1416f};
    const float hi[4] = {1, 1, kHostPointerMaxDistance, 3.1416f};
    if (!Split(value, ',', parts, 4, &count) || count < 2) {
      return bad("x,y[,distance[,roll]] with x and y from 0 to 1");
    }
    for (int i = 0; i < count; ++i) {
      if (!ParseFloat(parts[i], lo[i], hi[i], &p[i])) {
        return bad("x,y from 0 to 1, distance 0.5 to 5, roll -pi to pi");
      }
    }
    // Kept as millionths so an entry stays plain integers.
    for (int i = 0; i < 4; ++i) v[i] = int32_t(std::lround(p[i] * 1e6f));
    return true;
  }
  if (name == "trace") {
    f->id = kTrace;
    // The length goes along because the value is a view into the line with no terminator of its
    // own.
    const HostTrace t = HostTraceFromName(value.data(), int(value.size()));
    if (t == HostTrace::None) return bad("swing, shake, tilt or thrust");
    v[0] = int32_t(t);
    return true;
  }
  *error = "unknown field '" + std::string(name) + "'";
  return false;
}

// Differs from the remote parser in its ids and its button table, so names such as "Z" and "A"
// give the pad driver's bits here.
bool ParseGCField(std::string_view name, std::string_view value, HostInputScript::Field* f,
                  std::string* error) {
  int32_t* v = f->v;
  auto bad = [&](const char* what) { return Bad(name, value, what, error); };
  if (name == "dev") {
    f->id = kGcDev;
    if (value == "none") v[0] = 0;
    else if (value == "gc") v[0] = 1;
    else return bad("none or gc");
    return true;
  }
  if (name == "btn") {
    f->id = kGcBtn;
    return ParseButtons(value, kGCButtons, v) ||
           bad("'-', a number or names joined by '+': LEFT RIGHT DOWN UP Z R L A B X Y START");
  }
  if (name == "stick" || name == "cstick") {
    f->id = name == "stick" ? kGcStick : kGcCStick;
    return ParseTuple(value, 2, -128, 127, v) || bad("x,y from -128 to 127");
  }
  if (name == "trig" || name == "analog") {
    f->id = name == "trig" ? kGcTrig : kGcAnalog;
    return ParseTuple(value, 2, 0, 255, v) || bad("two values from 0 to 255");
  }
  *error = "unknown field '" + std::string(name) + "' for a GameCube port";
  return false;
}

void SetPair(int16_t* dst, const int32_t* v) {
  dst[0] = int16_t(v[0]);
  dst[1] = int16_t(v[1]);
}

}  // namespace

bool HostInputScript::Parse(const std::string& text, int* errorLine, std::string* error) {
  entries_.clear();
  cursor_ = 0;
  endStep_ = -1;
  int line = 0;
  int64_t lastStep = 0;
  size_t pos = 0;
  // The bound includes the text's size, so an empty text or one ending in a newline gets a last
  // empty row, which ends the loop below.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + pos, end - pos);
    pos = end + 1;
    ++line;
    // Load reads in binary mode, so a file with CRLF line ends still has its carriage returns.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    // Cut before the tokens are split, so a comment may follow an entry, and no value can contain
    // '#'.
    const size_t hash = row.find('#');
    if (hash != std::string_view::npos) row = row.substr(0, hash);

    // Tokens separated by blanks.
    std::string_view tokens[40];
    int count = 0;
    size_t i = 0;
    bool tooMany = false;
    while (i < row.size()) {
      while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
      if (i >= row.size()) break;
      size_t j = i;
      while (j < row.size() && row[j] != ' ' && row[j] != '\t') ++j;
      // 40 tokens are a step, a channel and 38 fields. One more is only noted here and reported
      // below, where fail exists.
      if (count == 40) {
        tooMany = true;
        break;
      }
      tokens[count++] = row.substr(i, j - i);
      i = j;
    }
    // Blank and comment rows leave here, before the check for text after the end line, so they may
    // follow it.
    if (count == 0) {
      if (end == text.size()) break;
      continue;
    }
    // Drops the entries read so far, so a script that fails halfway leaves nothing to play. Lines
    // are counted from 1, blank ones included.
    auto fail = [&](const std::string& message) {
      *errorLine = line;
      *error = message;
      entries_.clear();
      return false;
    };
    if (tooMany) return fail("too many fields");
    if (endStep_ >= 0) return fail("nothing may follow the script's \"end\" line");
    const bool endLine = count == 2 && tokens[1] == "end";
    if (count < 3 && !endLine) {
      return fail("an entry is: step channel field=value ... (or: step end)");
    }

    Entry entry;
    long long step = 0;
    {
      char buf[24];
      // 18 digits fit both the buffer and a 64-bit integer, whose largest value has 19.
      if (tokens[0].size() > 18) return fail("bad step '" + std::string(tokens[0]) + "'");
      std::memcpy(buf, tokens[0].data(), tokens[0].size());
      buf[tokens[0].size()] = '\0';
      char* e = nullptr;
      errno = 0;
      step = std::strtoll(buf, &e, 10);
      if (errno != 0 || e != buf + tokens[0].size() || step < 0) {
        return fail("bad step '" + std::string(tokens[0]) + "' (a whole number from 0)");
      }
    }
    // Equal steps are allowed, since several channels may change at once: 10, 10, 12 passes and
    // 10, 9 fails. Next relies on this order, as its cursor only moves forward. The end line is
    // held to it too.
    if (step < lastStep) return fail("step " + std::to_string(step) + " comes after step " +
                                      std::to_string(lastStep));
    lastStep = step;
    if (endLine) {
      endStep_ = step;
      continue;
    }
    entry.step = step;

    const std::string_view chan = tokens[1];
    if (chan.size() == 1 && chan[0] >= '0' && chan[0] <= '3') {
      entry.channel = chan[0] - '0';
    } else if (chan.size() == 3 && chan.substr(0, 2) == "gc" && chan[2] >= '0' && chan[2] <= '3') {
      entry.gc = true;
      entry.channel = chan[2] - '0';
    } else {
      return fail("bad channel '" + std::string(chan) + "' (0 to 3, or gc0 to gc3)");
    }

    for (int t = 2; t < count; ++t) {
      const size_t eq = tokens[t].find('=');
      // An '=' at the start would leave no name. An empty value gets through here and is left to
      // the field's own parser.
      if (eq == std::string_view::npos || eq == 0) {
        std::string what = "'";
        what += tokens[t];
        what += "' is not field=value";
        return fail(what);
      }
      Field field;
      std::string message;
      const std::string_view name = tokens[t].substr(0, eq);
      const std::string_view value = tokens[t].substr(eq + 1);
      const bool ok = entry.gc ? ParseGCField(name, value, &field, &message)
                               : ParseRemoteField(name, value, &field, &message);
      if (!ok) return fail(message);
      // Kept in the order written, so when a field is repeated in an entry, Apply lets the last
      // one win.
      entry.fields.push_back(field);
    }
    entries_.push_back(std::move(entry));
    if (end == text.size()) break;
  }
  return true;
}

bool HostInputScript::Load(const char* path, int* errorLine, std::string* error) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    *errorLine = 0;
    *error = std::string("can't read ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // Asked before fclose, after which the stream may no longer be used.
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    *errorLine = 0;
    *error = std::string("can't read ") + path;
    return false;
  }
  return Parse(text, errorLine, error);
}

// Changes only what the entry names; the rest of the channel keeps its value, so a button stays
// down until a later entry changes btn. The narrowing casts rely on the ranges checked while
// parsing.
void HostInputScript::Apply(const Entry& entry, int64_t step) {
  if (entry.gc) {
    HostGCState& g = gc_[entry.channel];
    for (const Field& f : entry.fields) {
      const int32_t* v = f.v;
      switch (f.id) {
        case kGcDev: g.connected = v[0] != 0; break;
        case kGcBtn: g.buttons = uint16_t(v[0]); break;
        case kGcStick: g.stick[0] = int8_t(v[0]); g.stick[1] = int8_t(v[1]); break;
        case kGcCStick: g.cstick[0] = int8_t(v[0]); g.cstick[1] = int8_t(v[1]); break;
        case kGcTrig: g.trigger[0] = uint8_t(v[0]); g.trigger[1] = uint8_t(v[1]); break;
        case kGcAnalog: g.analogA = uint8_t(v[0]); g.analogB = uint8_t(v[1]); break;
        default: break;
      }
    }
    return;
  }
  HostRemoteState& r = remote_[entry.channel];
  for (const Field& f : entry.fields) {
    const int32_t* v = f.v;
    switch (f.id) {
      case kDev:
        r.connected = v[0] != 0;
        if (r.connected) r.ext = uint8_t(v[1]);
        break;
      case kBtn: r.buttons = uint16_t(v[0]); break;
      case kAcc: for (int i = 0; i < 3; ++i) r.acc[i] = int16_t(v[i]); break;
      case kNacc: for (int i = 0; i < 3; ++i) r.nunAcc[i] = int16_t(v[i]); break;
      case kStick: r.stick[0] = int8_t(v[0]); r.stick[1] = int8_t(v[1]); break;
      case kCbtn: r.clButtons = uint16_t(v[0]); break;
      case kLStick: SetPair(r.clLStick, v); break;
      case kRStick: SetPair(r.clRStick, v); break;
      case kTrig: r.clTrigger[0] = uint8_t(v[0]); r.clTrigger[1] = uint8_t(v[1]); break;
      case kBat: r.battery = uint8_t(v[0]); break;
      case kIr:
        for (int i = 0; i < kHostPointerObjects; ++i) {
          r.ir[i].x = int16_t(v[i * 3]);
          r.ir[i].y = int16_t(v[i * 3 + 1]);
          r.ir[i].size = uint16_t(v[i * 3 + 2]);
          // An empty slot has one form only, so that frames which look the same also compare
          // equal.
          if (r.ir[i].size == 0) r.ir[i].x = r.ir[i].y = 0;
        }
        break;
      case kPoint: {
        const bool wide = HostGetOptions().aspect == HostAspect::Wide16x9;
        // The objects are worked out when the entry plays, not when it is parsed, so they follow
        // the aspect option in force at that moment.
        HostPointerObjects(float(v[0]) * 1e-6f, float(v[1]) * 1e-6f, float(v[2]) * 1e-6f,
                           float(v[3]) * 1e-6f, wide, r.ir);
        break;
      }
      case kTrace:
        trace_[entry.channel] = HostTrace(v[0]);
        // The step of the frame, not of the entry: if the entry is applied late, the trace still
        // starts at its first sample. A new trace replaces one that is running.
        traceStart_[entry.channel] = step;
        break;
      default: break;
    }
  }
}

void HostInputScript::Next(HostInputFrame& frame) {
  // Entries of the end step itself are still applied below, so the frame that sets ended_ is
  // complete. Without an end line this never sets it.
  if (endStep_ >= 0 && frame.step >= endStep_) ended_ = true;
  // Also catches up when steps were skipped. With entries at 3, 3 and 5, frame 3 applies two,
  // frame 4 none and frame 5 the last.
  while (cursor_ < entries_.size() && entries_[cursor_].step <= frame.step) {
    Apply(entries_[cursor_], frame.step);
    ++cursor_;
  }
  for (int c = 0; c < kHostRemotes; ++c) {
    frame.remote[c] = remote_[c];
    // The trace is given the frame's acc, not the one in remote_, so the script's own acc is there
    // again once it is over. Its sample number counts from 0 at the step that started it.
    if (trace_[c] != HostTrace::None &&
        !HostTraceSample(trace_[c], int(frame.step - traceStart_[c]), frame.remote[c].acc)) {
      trace_[c] = HostTrace::None;
    }
  }
  for (int p = 0; p < kHostGCPorts; ++p) frame.gc[p] = gc_[p];
}

// ---- recording ---------------------------------------------------------------

namespace {

// Names joined by '+', or the number when a bit has no name.
template <size_t N>
std::string ButtonsText(uint32_t mask, const Name (&table)[N]) {
  if (mask == 0) return "-";
  uint32_t named = 0;
  for (const Name& n : table) named |= n.value;
  // One bit without a name turns the whole mask into a number, so none is lost. The 0x prefix is
  // what makes ParseButtons read it as a number.
  if ((mask & ~named) != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", mask);
    return buf;
  }
  std::string s;
  // Names come in table order, not the order of pressing: A and B held together on a remote give
  // "B+A".
  for (const Name& n : table) {
    if ((mask & n.value) == 0) continue;
    if (!s.empty()) s += '+';
    s += n.name;
  }
  return s;
}

// Taking int widens the 8-bit values, so they are written as numbers and not as characters.
std::string Tuple(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string(v);
  }
  return s;
}

}  // namespace

// One line for each channel that differs, with the new values of the changed fields. A reader must
// apply every line since the start to get the full state.
std::string HostInputRecorder::Format(const HostInputFrame& previous, const HostInputFrame& frame) {
  std::string out;
  const std::string step = std::to_string(frame.step);
  for (int c = 0; c < kHostRemotes; ++c) {
    const HostRemoteState& a = previous.remote[c];
    const HostRemoteState& b = frame.remote[c];
    if (a == b) continue;
    std::string line = step + " " + std::to_string(c);
    // The attachment counts only while the remote is connected; a change of it on an absent one is
    // not written.
    if (a.connected != b.connected || (b.connected && a.ext != b.ext)) {
      const char* dev = "none";
      if (b.connected) {
        for (const Name& n : kDevNames) {
          if (n.value == b.ext) dev = n.name;
        }
      }
      line += std::string(" dev=") + dev;
    }
    if (a.buttons != b.buttons) line += " btn=" + ButtonsText(b.buttons, kRemoteButtons);
    if (!std::equal(a.acc, a.acc + 3, b.acc)) {
      line += " acc=" + Tuple({b.acc[0], b.acc[1], b.acc[2]});
    }
    bool irSame = true;
    for (int i = 0; i < kHostPointerObjects; ++i) {
      irSame = irSame && a.ir[i].x == b.ir[i].x && a.ir[i].y == b.ir[i].y &&
               a.ir[i].size == b.ir[i].size;
    }
    if (!irSame) {
      // Slots are positional: an empty slot before a point is written as "-".
      int last = -1;
      // Empty slots after the last object are left out: an empty slot, then 512,384 of size 4,
      // then two empty ones gives "ir=-;512,384,4".
      for (int i = 0; i < kHostPointerObjects; ++i) {
        if (b.ir[i].size != 0) last = i;
      }
      line += " ir=";
      if (last < 0) line += '-';
      for (int i = 0; i <= last; ++i) {
        if (i) line += ';';
        if (b.ir[i].size == 0) line += '-';
        else line += Tuple({b.ir[i].x, b.ir[i].y, b.ir[i].size});
      }
    }
    if (!std::equal(a.nunAcc, a.nunAcc + 3, b.nunAcc)) {
      line += " nacc=" + Tuple({b.nunAcc[0], b.nunAcc[1], b.nunAcc[2]});
    }
    if (a.stick[0] != b.stick[0] || a.stick[1] != b.stick[1]) {
      line += " stick=" + Tuple({b.stick[0], b.stick[1]});
    }
    if (a.clButtons != b.clButtons) line += " cbtn=" + ButtonsText(b.clButtons, kClassicButtons);
    if (a.clLStick[0] != b.clLStick[0] || a.clLStick[1] != b.clLStick[1]) {
      line += " lstick=" + Tuple({b.clLStick[0], b.clLStick[1]});
    }
    if (a.clRStick[0] != b.clRStick[0] || a.clRStick[1] != b.clRStick[1]) {
      line += " rstick=" + Tuple({b.clRStick[0], b.clRStick[1]});
    }
    if (a.clTrigger[0] != b.clTrigger[0] || a.clTrigger[1] != b.clTrigger[1]) {
      line += " trig=" + Tuple({b.clTrigger[0], b.clTrigger[1]});
    }
    if (a.battery != b.battery) line += " bat=" + std::to_string(b.battery);
    // A bare "120 0" is the step's 3 characters plus 2. It arises when only the attachment of an
    // absent remote changed, and it is dropped because Parse refuses an entry without fields.
    if (line.size() > step.size() + 2) out += line + "\n";
  }
  for (int p = 0; p < kHostGCPorts; ++p) {
    const HostGCState& a = previous.gc[p];
    const HostGCState& b = frame.gc[p];
    if (a == b) continue;
    std::string line = step + " gc" + std::to_string(p);
    if (a.connected != b.connected) line += b.connected ? " dev=gc" : " dev=none";
    if (a.buttons != b.buttons) line += " btn=" + ButtonsText(b.buttons, kGCButtons);
    if (a.stick[0] != b.stick[0] || a.stick[1] != b.stick[1]) {
      line += " stick=" + Tuple({b.stick[0], b.stick[1]});
    }
    if (a.cstick[0] != b.cstick[0] || a.cstick[1] != b.cstick[1]) {
      line += " cstick=" + Tuple({b.cstick[0], b.cstick[1]});
    }
    if (a.trigger[0] != b.trigger[0] || a.trigger[1] != b.trigger[1]) {
      line += " trig=" + Tuple({b.trigger[0], b.trigger[1]});
    }
    if (a.analogA != b.analogA || a.analogB != b.analogB) {
      line += " analog=" + Tuple({b.analogA, b.analogB});
    }
    // No length test is needed here: each member the comparison covers has a field above, so a
    // difference always writes one.
    out += line + "\n";
  }
  return out;
}

// Only closes: the end line and the steps still pending are Finish's work.
HostInputRecorder::~HostInputRecorder() { Close(); }

bool HostInputRecorder::Open(const char* path) {
  Close();
  file_ = std::fopen(path, "w");
  if (file_ == nullptr) return false;
  // Compared with a default frame, the first step writes everything that isn't at its default
  // value.
  previous_ = HostInputFrame{};
  lastFrameStep_ = -1;
  pending_.clear();
  // Parse skips this line because it starts with '#'.
  std::fputs("# brisko input script: step channel field=value ...\n", file_);
  std::fflush(file_);
  return true;
}

void HostInputRecorder::Write(const HostInputFrame& frame) {
  if (file_ == nullptr) return;
  // Held in memory until MarkFrameEnd, so that Finish can still drop the steps of a frame that was
  // never completed.
  pending_ += Format(previous_, frame);
  previous_ = frame;
}

void HostInputRecorder::MarkFrameEnd() {
  if (file_ == nullptr) return;
  if (!pending_.empty()) {
    std::fputs(pending_.c_str(), file_);
    // A run can end at any frame (reset, power, a fatal error); keep what was played.
    std::fflush(file_);
    pending_.clear();
  }
  // Set even when nothing was pending, so steps without a change count towards the length given by
  // the end line.
  lastFrameStep_ = previous_.step;
}

void HostInputRecorder::Finish() {
  if (file_ == nullptr) return;
  // Steps after the last whole frame are left out: a replay stops after that frame.
  // Without frames (a test stepping by hand), every step counts.
  if (lastFrameStep_ < 0) MarkFrameEnd();
  pending_.clear();
  // If the last whole frame ended after step 5 and steps 6 and 7 came later, those two are dropped
  // and this writes "5 end".
  std::fprintf(file_, "%lld end\n", static_cast<long long>(lastFrameStep_));
  // Clears file_, so a second Finish, say from the exit hook, returns at once and adds no second
  // end line.
  Close();
}

void HostInputRecorder::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
