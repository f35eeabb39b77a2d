/*
 * Turns marker and checkpoint descriptions into big-endian binary sets. The text readers split a
 * line into words, check them, and fill Marker or CheckpointSet values; the writers then lay those
 * out without checking limits. A reader builds its result in a local variable and hands it over
 * only at the end, so the caller's object is untouched on failure. Errors carry the line number,
 * counted with blank and comment lines included.
 */
#include "tools/markers/markers.h"

#include <cstring>
#include <sstream>

namespace brisko::tools::markers {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// Copies the bit pattern rather than converting the value: 1.0 is written as 3F 80 00 00.
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutBE32(out, bits);
}

// Returns false so that a reader can report and leave in one statement; error may be null.
bool Fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// The line's words with any comment removed.
std::vector<std::string> Words(const std::string& line) {
  // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a word also
  // starts a comment.
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseNumber(const std::string& s, double* out) {
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  // The whole word must be used up, so "1.5x" is refused. The output is written even then, so
  // callers must test the result before using it.
  return end && *end == 0 && !s.empty();
}

bool ParseInteger(const std::string& s, int64_t* out) {
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 0);
  // Base 0 lets the prefix choose: "0x10" is 16, and a leading zero means octal, so "010" is 8.
  return end && *end == 0 && !s.empty();
}

}  // namespace

std::vector<uint8_t> WriteMarkerSet(const std::vector<Marker>& markers) {
  std::vector<uint8_t> out;
  PutBE32(out, uint32_t(markers.size()));
  for (const Marker& m : markers) {
    out.push_back(m.kind);
    // Three zero bytes bring the kind up to 4, so a record is 4 + 4 + 4 + 64 = 76 bytes.
    out.insert(out.end(), 3, 0);
    PutBE32(out, uint32_t(m.value1));
    PutBE32(out, uint32_t(m.value2));
    for (float f : m.matrix) PutF32(out, f);
  }
  return out;
}

std::vector<uint8_t> WriteCheckpointSet(const CheckpointSet& set) {
  std::vector<uint8_t> out;
  PutBE32(out, uint32_t(set.records.size()));
  for (const auto& r : set.records) out.insert(out.end(), r.begin(), r.end());
  PutBE32(out, uint32_t(set.lists.size()));
  for (const CheckpointList& l : set.lists) {
    PutBE32(out, uint32_t(l.points.size()));
    // The list number is stored as given and need not match the list's place in the file.
    PutBE32(out, l.number);
    for (const auto& p : l.points)
      for (float f : p) PutF32(out, f);
  }
  return out;
}

bool MarkerSetFromText(const std::string& text, std::vector<Marker>* out, std::string* error) {
  std::istringstream in(text);
  std::vector<Marker> markers;
  int line = 0;
  for (std::string s; std::getline(in, s);) {
    ++line;
    const std::vector<std::string> w = Words(s);
    if (w.empty()) continue;
    if (w[0] != "marker") return Fail(error, line, "unknown entry \"" + w[0] + "\"");
    if (w.size() < 4) return Fail(error, line, "marker needs a kind and two values");
    int64_t kind, v1, v2;
    // The range check comes before the cast to a byte, which would turn 256 into 0.
    if (!ParseInteger(w[1], &kind) || kind < 0 || kind > 255) return Fail(error, line, "bad kind");
    if (!ParseInteger(w[2], &v1) || !ParseInteger(w[3], &v2)) return Fail(error, line, "bad value");
    Marker m;
    m.kind = uint8_t(kind);
    // A value written as 0xFFFFFFFF is read as 4294967295 and stored as -1, so hex words can stand
    // for negative values.
    m.value1 = int32_t(v1);
    m.value2 = int32_t(v2);
    // The word "at" with three numbers makes 8 words. Elements 12 to 14 are the start of the last
    // matrix row; the others keep their identity defaults.
    if (w.size() == 8 && w[4] == "at") {
      for (int a = 0; a < 3; ++a) {
        double v;
        if (!ParseNumber(w[5 + a], &v)) return Fail(error, line, "bad position");
        m.matrix[12 + a] = float(v);
      }
    } else if (w.size() == 20) {
      // Four leading words and 16 elements make the 20 words tested above, so the matrix starts at
      // word 4.
      for (int k = 0; k < 16; ++k) {
        double v;
        if (!ParseNumber(w[4 + k], &v)) return Fail(error, line, "bad matrix element");
        m.matrix[k] = float(v);
      }
    } else if (w.size() != 4) {
      return Fail(error, line, "expected \"at X Y Z\" or 16 matrix elements");
    }
    // Tested before adding, so the 32nd marker is accepted and the 33rd refused.
    if (int(markers.size()) == kMaxMarkers)
      return Fail(error, line, "more than " + std::to_string(kMaxMarkers) + " markers");
    markers.push_back(m);
  }
  *out = std::move(markers);
  return true;
}

bool CheckpointSetFromText(const std::string& text, CheckpointSet* out, std::string* error) {
  std::istringstream in(text);
  CheckpointSet set;
  int line = 0;
  for (std::string s; std::getline(in, s);) {
    ++line;
    const std::vector<std::string> w = Words(s);
    if (w.empty()) continue;
    if (w[0] == "record") {
      // The keyword counts as a word, so the limit is 1 + 100 / 4 = 26.
      if (w.size() > 1 + kCheckpointRecordSize / 4) return Fail(error, line, "a record holds at most 25 words");
      // Zeroed at the start, so words left out at the end of the line are written as zero.
      std::array<uint8_t, kCheckpointRecordSize> r{};
      for (size_t i = 1; i < w.size(); ++i) {
        int64_t v;
        if (!ParseInteger(w[i], &v)) return Fail(error, line, "bad word");
        // Keeps the low 32 bits, so -1 and 0xFFFFFFFF both give FF FF FF FF.
        const uint32_t u = uint32_t(v);
        const size_t at = (i - 1) * 4;
        r[at] = uint8_t(u >> 24), r[at + 1] = uint8_t(u >> 16), r[at + 2] = uint8_t(u >> 8), r[at + 3] = uint8_t(u);
      }
      set.records.push_back(r);
    } else if (w[0] == "list") {
      int64_t n;
      if (w.size() != 2 || !ParseInteger(w[1], &n) || n < 0 || n >= kMaxLists)
        return Fail(error, line, "list needs a number from 0 to 4");
      if (int(set.lists.size()) == kMaxLists) return Fail(error, line, "more than 5 lists");
      set.lists.push_back({uint32_t(n), {}});
    } else if (w[0] == "point") {
      // Points go to the latest list, and calling back() on an empty vector would be undefined.
      if (set.lists.empty()) return Fail(error, line, "point before any list");
      if (w.size() != 4) return Fail(error, line, "point needs X Y Z");
      std::array<float, 3> p;
      for (int a = 0; a < 3; ++a) {
        double v;
        if (!ParseNumber(w[1 + a], &v)) return Fail(error, line, "bad coordinate");
        p[a] = float(v);
      }
      if (int(set.lists.back().points.size()) == kMaxPoints) return Fail(error, line, "more than 200 points");
      set.lists.back().points.push_back(p);
    } else {
      return Fail(error, line, "unknown entry \"" + w[0] + "\"");
    }
  }
  *out = std::move(set);
  return true;
}

}  // namespace brisko::tools::markers
