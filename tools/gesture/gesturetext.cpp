/*
 * Turns a line-based text form of gesture definitions into the recogniser's machines and
 * sequences, and turns those back into text or into serialized bytes. The text is first cut into
 * numbered word lists; ParseGestureText then tracks the open machine or sequence and hands each
 * transition line to ParseTransition, which makes an object by kind and fills it through a Keys
 * table. The definitions live in two shared managers, which must exist before parsing and which
 * DumpGestureText reads back. The dump writes the same kind and key names that the parser accepts,
 * so a change to one side needs the same change to the other.
 */
#include "tools/gesture/gesturetext.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "input/gestures/definitions.h"
#include "input/gestures/serializer.h"
#include "input/gestures/transitions.h"

namespace GestureTool {

using namespace Vorn::Zemba;

namespace {

// The number counts from 1 and includes blank and comment lines, so that errors match the source
// text. SplitLines keeps only lines with at least one word, which is why callers read words[0]
// without a check.
struct Line {
  int number;
  std::vector<std::string> words;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const size_t hash = raw.find('#');
    // The cut is made at the first '#' wherever it stands, even inside a word, so no name or value
    // can contain one.
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    Line line{number, {}};
    std::string w;
    while (words >> w) line.words.push_back(w);
    if (!line.words.empty()) lines.push_back(line);
  }
  return lines;
}

// Holds the key=value words of one line. The order of use is Parse, then the getters, then
// AllUsed, which relies on the marks the getters leave. A getter returns false only for a key that
// is present with a bad value.
class Keys {
 public:
  // The words before from, the kind and perhaps "child", are skipped.
  bool Parse(const Line& line, size_t from, std::string* error) {
    for (size_t i = from; i < line.words.size(); ++i) {
      const std::string& w = line.words[i];
      const size_t eq = w.find('=');
      if (eq == std::string::npos || eq == 0) return Fail(line, "expected key=value, got \"" + w + "\"", error);
      // The split is at the first '='. An empty value such as "min=" gets through here and is
      // refused by the getter later; a key given twice keeps its last value.
      mValues[w.substr(0, eq)] = w.substr(eq + 1);
    }
    mLine = line.number;
    return true;
  }
  // Each getter leaves the value alone when the key is absent.
  bool Float(const char* key, float& v) { return Get(key, [&](const std::string& s) { return ParseFloat(s, v); }); }
  bool Int(const char* key, int32_t& v) {
    return Get(key, [&](const std::string& s) {
      char* end = nullptr;
      // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8.
      const long n = std::strtol(s.c_str(), &end, 0);
      // Refuses both text without digits and trailing characters, as in "12x".
      if (end == s.c_str() || *end != '\0') return false;
      v = int32_t(n);
      return true;
    });
  }
  bool Flag(const char* key, bool& v) {
    return Get(key, [&](const std::string& s) {
      if (s != "0" && s != "1") return false;
      v = s == "1";
      return true;
    });
  }
  bool Device(int32_t& v) {
    return Get("device", [&](const std::string& s) {
      if (s == "none") v = DEVICE_NONE;
      else if (s == "remote") v = DEVICE_REMOTE;
      else if (s == "nunchuk") v = DEVICE_NUNCHUK;
      else {
        // Any other device is given by number, which is also how Dev prints a device it has no
        // name for.
        char* end = nullptr;
        const long n = std::strtol(s.c_str(), &end, 0);
        if (end == s.c_str() || *end != '\0') return false;
        v = int32_t(n);
      }
      return true;
    });
  }
  bool Vector(const char* key, DirectionVector& d) {
    return Get(key, [&](const std::string& s) {
      float c[3];
      size_t at = 0;
      for (int i = 0; i < 3; ++i) {
        // The first two parts end at a comma and the third takes the rest of the string. For
        // "1,0,-0.5" the parts start at 0, 2 and 4; "1,2,3,4" fails because "3,4" is not a number.
        const size_t comma = i < 2 ? s.find(',', at) : s.size();
        if (comma == std::string::npos || !ParseFloat(s.substr(at, comma - at), c[i])) return false;
        at = comma + 1;
      }
      // Reached only when all three parts have parsed, so a bad vector leaves d as it was.
      d.Set({c[0], c[1], c[2]});
      return true;
    });
  }
  bool Constraint(GestureConstraint& c) {
    return Flag("gravity", c.withGravity) && Flag("project", c.project) && Flag("remove", c.remove) &&
           Vector("axis", c.axis);
  }
  bool State(ExpectedState& e) {
    return Flag("expected", e.expected) && Flag("pass", e.passOnMatch) && Flag("fail", e.failOnMismatch);
  }
  // Every key given must have been used.
  bool AllUsed(std::string* error) {
    for (const auto& [key, value] : mValues) {
      (void)value;
      // Catches misspelt keys and also keys that belong to another kind, such as "frames" on a
      // peak. The map is sorted, so the first unknown key in alphabetical order is the one
      // reported.
      if (mUsed.count(key) == 0) {
        if (error) *error = "line " + std::to_string(mLine) + ": unknown key \"" + key + "\"";
        return false;
      }
    }
    return true;
  }
  // Set by the getter that failed, for the caller's error message.
  std::string badKey;

 private:
  // The whole string has to be consumed, and v is written only on success. Besides plain decimals,
  // strtof takes forms such as "1e-3" and "inf".
  static bool ParseFloat(const std::string& s, float& v) {
    char* end = nullptr;
    const float f = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0') return false;
    v = f;
    return true;
  }
  template <class Fn>
  bool Get(const char* key, Fn fn) {
    const auto it = mValues.find(key);
    if (it == mValues.end()) return true;
    // The key is marked before its value is checked, so a bad value is reported as such and not as
    // an unknown key.
    mUsed[key] = true;
    if (!fn(it->second)) {
      badKey = key;
      return false;
    }
    return true;
  }
  static bool Fail(const Line& line, const std::string& what, std::string* error) {
    if (error) *error = "line " + std::to_string(line.number) + ": " + what;
    return false;
  }
  std::map<std::string, std::string> mValues;
  std::map<std::string, bool> mUsed;
  int mLine = 0;
};

// Always returns false, so callers can report and leave in one statement. A null error just drops
// the message.
bool Fail(int line, const std::string& what, std::string* error) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Fills a transition of the named kind from the line's keys.
bool ParseTransition(const std::vector<Line>& lines, size_t& at, size_t from, TransitionDefinition*& out,
                     std::string* error);

const std::map<std::string, int32_t>& KindNames() {
  static const std::map<std::string, int32_t> names = {
      {"peak", FACTORY_MAGNITUDE_PEAK},          {"threshold", FACTORY_MAGNITUDE_THRESHOLD},
      {"atrest", FACTORY_ACCELEROMETER_AT_REST}, {"orientation", FACTORY_ACCELEROMETER_ORIENTATION},
      {"resetdelay", FACTORY_AT_REST_RESET_DELAY}, {"dual", FACTORY_DUAL_DEVICE_TRANSITION},
      {"criteria", FACTORY_AT_REST_SET_CRITERIA}, {"restinpast", FACTORY_ACCELEROMETER_AT_REST_IN_PAST}};
  return names;
}

// The run-time type picks the cast, so it has to agree with the object's real class. The && chains
// stop at the first bad value, leaving its key in badKey; a field whose key is absent keeps the
// value the object was made with.
bool FillKeys(TransitionDefinition* t, Keys& k) {
  switch (t->GetRunTimeType()) {
    case FACTORY_MAGNITUDE_PEAK: {
      auto* p = static_cast<MagnitudePeak*>(t);
      return k.Device(p->device) && k.Vector("dir", p->direction) && k.Float("min", p->minimum) &&
             k.Float("max", p->maximum) && k.Float("angle", p->maxAngle) && k.Constraint(p->constraint);
    }
    case FACTORY_MAGNITUDE_THRESHOLD: {
      auto* p = static_cast<MagnitudeThreshold*>(t);
      return k.Device(p->device) && k.Vector("dir", p->direction) && k.Flag("onexit", p->onExit) &&
             k.Flag("inside", p->alreadyInsideCounts) && k.Float("threshold", p->threshold) &&
             k.Float("inner", p->innerAngle) && k.Float("outer", p->outerAngle) && k.Constraint(p->constraint);
    }
    case FACTORY_ACCELEROMETER_AT_REST: {
      auto* p = static_cast<AccelerometerAtRest*>(t);
      return k.Device(p->device) && k.State(p->state);
    }
    case FACTORY_ACCELEROMETER_ORIENTATION: {
      auto* p = static_cast<AccelerometerOrientation*>(t);
      return k.Device(p->device) && k.Vector("dir", p->direction) && k.State(p->state) &&
             k.Float("min", p->minMagnitude) && k.Float("angle", p->maxAngle);
    }
    case FACTORY_AT_REST_RESET_DELAY: {
      auto* p = static_cast<AtRestResetDelay*>(t);
      return k.Flag("default", p->useDefault) && k.Int("delay", p->delay);
    }
    case FACTORY_DUAL_DEVICE_TRANSITION: {
      auto* p = static_cast<DualDeviceTransition*>(t);
      return k.Flag("repeat1", p->firstMayRepeat) && k.Flag("repeat2", p->secondMayRepeat);
    }
    case FACTORY_AT_REST_SET_CRITERIA: {
      auto* p = static_cast<AtRestSetCriteria*>(t);
      return k.Device(p->device) && k.Flag("default", p->useDefault) && k.Float("threshold", p->threshold) &&
             k.Int("frames", p->requiredFrames);
    }
    case FACTORY_ACCELEROMETER_AT_REST_IN_PAST: {
      auto* p = static_cast<AccelerometerAtRestInPast*>(t);
      return k.Device(p->device) && k.Float("threshold", p->threshold) && k.State(p->state) &&
             k.Int("minrun", p->minRun) && k.Int("maxrun", p->maxRun) && k.Int("first", p->firstAge) &&
             k.Int("end", p->endAge) && k.Constraint(p->constraint);
    }
    default:
      return false;
  }
}

// Reads one transition and, for a dual, the child lines after it, leaving at on the first line not
// used. On success the caller receives the object in out, or null for "none"; on failure out stays
// null. The kind is at word 0 on a sequence's own line and at word 1 after "child".
bool ParseTransition(const std::vector<Line>& lines, size_t& at, size_t from, TransitionDefinition*& out,
                     std::string* error) {
  const Line& line = lines[at++];
  out = nullptr;
  if (from >= line.words.size()) return Fail(line.number, "a transition kind is missing", error);
  const std::string& kind = line.words[from];
  if (kind == "none") return true;
  const auto it = KindNames().find(kind);
  if (it == KindNames().end()) return Fail(line.number, "unknown transition \"" + kind + "\"", error);
  TransitionDefinition* t = MakeTransition(it->second);
  if (t == nullptr) return Fail(line.number, "out of memory", error);
  Keys keys;
  bool ok = keys.Parse(line, from + 1, error);
  if (ok && !FillKeys(t, keys)) ok = Fail(line.number, "bad value for \"" + keys.badKey + "\"", error);
  if (ok) ok = keys.AllUsed(error);
  if (ok && it->second == FACTORY_DUAL_DEVICE_TRANSITION) {
    auto* dual = static_cast<DualDeviceTransition*>(t);
    TransitionDefinition* children[2] = {nullptr, nullptr};
    // Children are read depth first: if the first child is itself a dual, its two child lines come
    // before the outer dual's second one. A dual with "child peak" and "child none" uses three
    // lines in all.
    for (int c = 0; c < 2 && ok; ++c) {
      if (at >= lines.size() || lines[at].words[0] != "child")
        ok = Fail(line.number, "a dual transition needs two \"child\" lines", error);
      else
        ok = ParseTransition(lines, at, 1, children[c], error);
    }
    // The children are attached even after a failure, so that ReleaseChildren can reach a first
    // child that was made before the second one failed.
    dual->SetChildren(children[0], children[1]);
    if (!ok) dual->ReleaseChildren(true);
  }
  if (!ok) {
    DestroyObject(t);
    return false;
  }
  out = t;
  return true;
}

// Adds descendants with each parent ahead of its children: a dual D whose children are a dual E
// over A and B, and then C, is stored as D, E, A, B, C. DumpGestureText counts on this order when
// it skips slots.
void AppendChildren(SequenceDefinition* s, TransitionDefinition* t) {
  for (int i = 0; i < t->GetNumberOfChildren(); ++i) {
    s->transitions.push_back(t->GetChild(i));
    AppendChildren(s, t->GetChild(i));
  }
}

std::string Num(float f) {
  char b[32];
  // Nine significant digits are enough for a float to be read back exactly; 0.1f prints as
  // 0.100000001.
  std::snprintf(b, sizeof b, "%.9g", double(f));
  return b;
}
std::string Vec(const DirectionVector& d) { return Num(d.v.x) + "," + Num(d.v.y) + "," + Num(d.v.z); }
std::string Dev(int32_t d) {
  return d == DEVICE_NONE ? "none" : d == DEVICE_REMOTE ? "remote" : d == DEVICE_NUNCHUK ? "nunchuk" : std::to_string(d);
}
std::string B(bool b) { return b ? "1" : "0"; }
// The text begins with a space so that it can be added straight after another key. State does the
// same.
std::string Constraint(const GestureConstraint& c) {
  return " gravity=" + B(c.withGravity) + " project=" + B(c.project) + " remove=" + B(c.remove) + " axis=" + Vec(c.axis);
}
std::string State(const ExpectedState& e) {
  return " expected=" + B(e.expected) + " pass=" + B(e.passOnMatch) + " fail=" + B(e.failOnMismatch);
}

// The prefix carries the indent and, for children, the word "child" that the parser looks for.
void DumpTransition(std::string& out, const TransitionDefinition* t, const std::string& prefix) {
  if (t == nullptr) {
    out += prefix + "none\n";
    return;
  }
  switch (t->GetRunTimeType()) {
    case FACTORY_MAGNITUDE_PEAK: {
      auto* p = static_cast<const MagnitudePeak*>(t);
      out += prefix + "peak device=" + Dev(p->device) + " dir=" + Vec(p->direction) + " min=" + Num(p->minimum) +
             " max=" + Num(p->maximum) + " angle=" + Num(p->maxAngle) + Constraint(p->constraint) + "\n";
      break;
    }
    case FACTORY_MAGNITUDE_THRESHOLD: {
      auto* p = static_cast<const MagnitudeThreshold*>(t);
      out += prefix + "threshold device=" + Dev(p->device) + " dir=" + Vec(p->direction) + " onexit=" + B(p->onExit) +
             " inside=" + B(p->alreadyInsideCounts) + " threshold=" + Num(p->threshold) + " inner=" +
             Num(p->innerAngle) + " outer=" + Num(p->outerAngle) + Constraint(p->constraint) + "\n";
      break;
    }
    case FACTORY_ACCELEROMETER_AT_REST: {
      auto* p = static_cast<const AccelerometerAtRest*>(t);
      out += prefix + "atrest device=" + Dev(p->device) + State(p->state) + "\n";
      break;
    }
    case FACTORY_ACCELEROMETER_ORIENTATION: {
      auto* p = static_cast<const AccelerometerOrientation*>(t);
      out += prefix + "orientation device=" + Dev(p->device) + " dir=" + Vec(p->direction) + State(p->state) +
             " min=" + Num(p->minMagnitude) + " angle=" + Num(p->maxAngle) + "\n";
      break;
    }
    case FACTORY_AT_REST_RESET_DELAY: {
      auto* p = static_cast<const AtRestResetDelay*>(t);
      out += prefix + "resetdelay default=" + B(p->useDefault) + " delay=" + std::to_string(p->delay) + "\n";
      break;
    }
    case FACTORY_DUAL_DEVICE_TRANSITION: {
      auto* p = static_cast<const DualDeviceTransition*>(t);
      out += prefix + "dual repeat1=" + B(p->firstMayRepeat) + " repeat2=" + B(p->secondMayRepeat) + "\n";
      // The prefix is the same at any depth. Nesting is carried by the order of the lines alone,
      // first child before second, as ParseTransition reads them.
      DumpTransition(out, p->first, "  child ");
      DumpTransition(out, p->second, "  child ");
      break;
    }
    case FACTORY_AT_REST_SET_CRITERIA: {
      auto* p = static_cast<const AtRestSetCriteria*>(t);
      out += prefix + "criteria device=" + Dev(p->device) + " default=" + B(p->useDefault) + " threshold=" +
             Num(p->threshold) + " frames=" + std::to_string(p->requiredFrames) + "\n";
      break;
    }
    case FACTORY_ACCELEROMETER_AT_REST_IN_PAST: {
      auto* p = static_cast<const AccelerometerAtRestInPast*>(t);
      out += prefix + "restinpast device=" + Dev(p->device) + " threshold=" + Num(p->threshold) + State(p->state) +
             " minrun=" + std::to_string(p->minRun) + " maxrun=" + std::to_string(p->maxRun) + " first=" +
             std::to_string(p->firstAge) + " end=" + std::to_string(p->endAge) + Constraint(p->constraint) + "\n";
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Definitions go into the managers as lines are read, on top of what is already there. An error
// stops the reading but does not take back what came before it.
bool ParseGestureText(const std::string& text, std::string* error) {
  MachineDefinitionManager* machines = MachineDefinitionManager::GetInstance();
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::GetInstance();
  if (machines == nullptr || sequences == nullptr) return Fail(0, "the recogniser is not started", error);
  const std::vector<Line> lines = SplitLines(text);
  MachineDefinition* machine = nullptr;
  SequenceDefinition* sequence = nullptr;
  for (size_t at = 0; at < lines.size();) {
    const Line& line = lines[at];
    const std::string& head = line.words[0];
    if (head == "machine" || head == "sequence") {
      if (line.words.size() != 2) return Fail(line.number, head + " takes one name", error);
      if (line.words[1].size() > 63) return Fail(line.number, "names are at most 63 characters", error);
      // Both are cleared so that at most one is open, which is how later lines tell whether they
      // belong to a machine or a sequence. The test after New depends on this too: if both are
      // still null, New refused the name.
      machine = nullptr;
      sequence = nullptr;
      if (head == "machine") machine = machines->New(line.words[1].c_str());
      else sequence = sequences->New(line.words[1].c_str());
      if (machine == nullptr && sequence == nullptr) return Fail(line.number, "a second \"" + line.words[1] + "\"", error);
      ++at;
    } else if (head == "on") {
      if (machine == nullptr) return Fail(line.number, "\"on\" outside a machine", error);
      if (line.words.size() != 3 || line.words[1].size() > 63 || line.words[2].size() > 63)
        return Fail(line.number, "on takes a sequence name and a callback name", error);
      machine->AddEntry(line.words[1].c_str(), line.words[2].c_str());
      ++at;
    } else if (head == "child") {
      // A dual takes its own child lines inside ParseTransition, so one seen here is left over,
      // for example a third child.
      return Fail(line.number, "\"child\" without a dual transition", error);
    } else {
      if (sequence == nullptr) return Fail(line.number, "a transition outside a sequence", error);
      TransitionDefinition* t = nullptr;
      // There is no ++at in this branch because ParseTransition has already moved past the
      // transition and its children.
      if (!ParseTransition(lines, at, 0, t, error)) return false;
      if (t == nullptr) return Fail(line.number, "\"none\" is only a dual transition's child", error);
      sequence->transitions.push_back(t);
      AppendChildren(sequence, t);
    }
  }
  return true;
}

bool WriteGestureFile(std::vector<uint8_t>& out, uint32_t validityWord) {
  // A validity word of 0 is replaced by 1, so the serializer is never given 0.
  Serializer s(validityWord == 0 ? 1u : validityWord);
  if (!SaveDefinitions(s)) return false;
  // The output is replaced only after saving has succeeded.
  out.assign(s.Data(), s.Data() + s.Size());
  return true;
}

std::string DumpGestureText() {
  std::string out;
  // Unlike ParseGestureText, a missing manager is no error here: its part of the text is left out.
  const MachineDefinitionManager* machines = MachineDefinitionManager::Peek();
  const SequenceDefinitionManager* sequences = SequenceDefinitionManager::Peek();
  if (machines != nullptr) {
    for (const MachineDefinition* m : machines->definitions) {
      out += std::string("machine ") + m->name + "\n";
      for (const auto& e : m->entries) out += std::string("  on ") + e.sequenceName + " " + e.callbackName + "\n";
    }
  }
  if (sequences != nullptr) {
    for (const SequenceDefinition* s : sequences->definitions) {
      out += std::string("sequence ") + s->name + "\n";
      for (uint32_t slot = 0; slot < s->GetTransitionCount();) {
        const TransitionDefinition* t = s->GetTransition(int(slot));
        DumpTransition(out, t, "  ");
        // DumpTransition has already printed the children, so their slots are stepped over. A dual
        // with two plain children at slot 0 moves on to slot 3, and a null slot counts as one.
        slot += 1 + uint32_t(t != nullptr ? t->GetNumberOfTotalDescendants() : 0);
      }
    }
  }
  return out;
}

// If the file cannot be opened, out keeps its old contents.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // One test covers both a failed open and a failed write, since the stream keeps its error state.
  return bool(out);
}

}  // namespace GestureTool
