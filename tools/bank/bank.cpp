/*
 * Builds a bank image from a Bank, and a Bank from its text description. Write lays out the
 * patches and their tag lists first, leaving zeros where an offset is not yet known, then appends
 * the sample data and fills those places in. The offsets have different bases: a patch offset and
 * a table offset count from their own field, a sample offset from the start of its patch. Parse
 * works line by line, each statement acting on the patch or timbre opened last, and leaves the
 * fields as plain tag and value pairs that Write sizes through TagWidth.
 */
#include "tools/bank/bank.h"

#include <map>
#include <sstream>

#include "tools/bank/adpcm.h"

namespace bank {
namespace {

// Writes the low `width` bytes of the value, highest first; anything above them is dropped.
void PutN(std::vector<uint8_t>& out, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites four bytes that must already be in the buffer; used to fill in offsets once they are
// known.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
// A tag entry is the tag, the width, then the value: a rate of 32000 becomes 84 02 7D 00.
void PutTag(std::vector<uint8_t>& out, int tag, uint64_t value, int width) {
  out.push_back(uint8_t(tag));
  out.push_back(uint8_t(width));
  PutN(out, value, width);
}

// Indexed by channel. Its six entries are why Write stores at most six channels of a timbre.
constexpr int kChannelOffsetTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};

}  // namespace

// A tag not listed here gets one byte, so a new tag with larger values must be added or Write will
// cut them.
int TagWidth(int tag) {
  switch (tag) {
    case 0x10: case 0x11: case 0x22: case 0x24: case 0x84: case 0x8C:
    case 0x9C: case 0x9D: case 0x9E: case 0x9F: case 0xA6: case 0xA7:
      return 2;
    case 0x1A: case 0x26: case 0x27: case 0x28: case 0x29: case 0x2A: case 0x85: case 0x86:
    case 0x87: case 0x88: case 0x89: case 0x94: case 0x95: case 0xA2: case 0xA3:
    case 0x12: case 0x17: case 0x19: case 0x1D: case 0x20:
      return 4;
    default:
      return 1;
  }
}

std::vector<uint8_t> Write(const Bank& bank) {
  // The offset table is zeroed up front, so an empty patch needs no more work: its slot just stays
  // zero.
  std::vector<uint8_t> out(20 + 4 * bank.patches.size(), 0);
  out[6] = uint8_t(bank.patches.size() >> 8);
  out[7] = uint8_t(bank.patches.size());
  // A place in a tag list that waits for a sample offset. Sample data comes after the last patch,
  // so its position is unknown while the tags are written.
  struct Fixup {
    size_t at;         // the value bytes to fill
    size_t patch;      // the patch's first byte, data offsets count from it
    size_t timbre;     // index into `data`
    size_t channel;
  };
  std::vector<Fixup> fixups;
  std::vector<std::vector<uint8_t>> data;
  for (size_t p = 0; p < bank.patches.size(); ++p) {
    const Patch& patch = bank.patches[p];
    if (patch.empty) continue;
    const size_t start = out.size();
    // Counted from the patch's own slot: in a bank with one patch the slot is at 20 and the patch
    // at 24, so 4 is stored.
    Set32(out, 20 + 4 * p, uint32_t(start - (20 + 4 * p)));
    out.insert(out.end(), {'P', 'T', 0, 0});
    // Holds pointers into `bank`, which stays unchanged during the call, so the table bytes need
    // no copy.
    std::vector<std::pair<size_t, const std::vector<uint8_t>*>> tables;
    for (size_t t = 0; t < patch.timbres.size(); ++t) {
      const Timbre& timbre = patch.timbres[t];
      for (const auto& [tag, value] : timbre.fields)
        if (tag != 0x8C || timbre.channels.empty()) PutTag(out, tag, uint64_t(value), TagWidth(tag));
      if (!timbre.channels.empty()) {
        PutTag(out, 0x82, timbre.channels.size(), 1);
        PutTag(out, 0xA0, timbre.adpcm ? 18 : 7, 1);
        // Data held in the bank, counted from the patch; a description may add
        // render modes with its own flags (bit 0x4 stays set).
        int64_t flags = 4;
        // A 0x8C field was held back above so that the tag appears once here. If there are
        // several, the last wins: 0x20 is written as 0x24.
        for (const auto& [tag, value] : timbre.fields)
          if (tag == 0x8C) flags = value | 4;
        PutTag(out, 0x8C, uint64_t(flags), 2);
        // The length is in samples, not bytes, and is taken from the first channel for the whole
        // timbre.
        PutTag(out, 0x85, timbre.channels[0].size(), 4);
        for (size_t c = 0; c < timbre.channels.size() && c < 6; ++c) {
          PutTag(out, kChannelOffsetTags[c], 0, 4);
          // The value is the last four bytes just written. The index is taken before this
          // channel's bytes are pushed to `data` below, so the two must stay in step.
          fixups.push_back({out.size() - 4, start, data.size(), c});
          std::vector<uint8_t> bytes;
          if (timbre.adpcm) {
            static constexpr int kSetupTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
            std::vector<uint8_t> setup;
            bytes = EncodeAdpcm(timbre.channels[c], &setup);
            // The set-up block is longer than the 8 bytes PutTag can take from an integer, so its
            // tag and length are written by hand.
            out.push_back(uint8_t(kSetupTags[c]));
            out.push_back(uint8_t(setup.size()));
            out.insert(out.end(), setup.begin(), setup.end());
          } else {
            for (const int16_t v : timbre.channels[c]) PutN(bytes, uint16_t(v), 2);
          }
          data.push_back(std::move(bytes));
        }
      }
      for (const auto& [tag, bytes] : timbre.tables) {
        PutTag(out, tag, 0, 4);
        tables.push_back({out.size() - 4, &bytes});
      }
      // 0xFE says another timbre follows, 0xFF ends the patch.
      out.push_back(t + 1 < patch.timbres.size() ? 0xFE : 0xFF);
    }
    // The loop above wrote no end mark for a patch without timbres.
    if (patch.timbres.empty()) out.push_back(0xFF);
    for (const auto& [at, bytes] : tables) {
      // Counted from the offset field itself: a field at 40 whose table lands at 60 holds 20.
      Set32(out, at, uint32_t(out.size() - at));
      out.insert(out.end(), bytes->begin(), bytes->end());
    }
  }
  // Taken before the padding, so the data size stored at 12 includes it. A header of 100 bytes
  // puts the first data at 128, and the 28 bytes between count as data.
  const size_t header = out.size();
  std::vector<size_t> dataAt;
  for (const std::vector<uint8_t>& bytes : data) {
    while (out.size() % 32 != 0) out.push_back(0);
    dataAt.push_back(out.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  for (const Fixup& f : fixups) Set32(out, f.at, uint32_t(dataAt[f.timbre] - f.patch));
  Set32(out, 8, uint32_t(header));
  Set32(out, 12, uint32_t(out.size() - header));
  return out;
}

// Replaces what `out` held. On failure it keeps the statements read before the bad line.
bool Parse(const std::string& text, Bank* out, std::string* error) {
  *out = Bank{};
  static const std::map<std::string, int> kNames = {
      {"rate", 0x84}, {"root", 0x07}, {"pan", 0x0C}, {"volume", 0x0E}, {"priority", 0x06},
      {"minvel", 0x01}, {"maxvel", 0x02}, {"minnote", 0x03}, {"maxnote", 0x04},
      {"pitch", 0x10}, {"loop", 0x87}, {"flags", 0x8C}};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (word == "patch" || word == "empty") {
      out->patches.push_back({});
      out->patches.back().empty = word == "empty";
      continue;
    }
    if (out->patches.empty() || out->patches.back().empty) return fail("no patch to add to");
    Patch& patch = out->patches.back();
    if (word == "timbre") {
      patch.timbres.push_back({});
      continue;
    }
    if (patch.timbres.empty()) return fail("no timbre to add to");
    Timbre& timbre = patch.timbres.back();
    std::vector<long> values;
    std::string tagWord;
    // The tag is taken off before the number loop, which would otherwise read it as the table's
    // first byte.
    if (word == "table" && !(words >> tagWord)) return fail("table needs a tag");
    for (std::string v; words >> v;) {
      try {
        // Base 0 accepts hex and octal: 0x10 is 16, 010 is 8.
        values.push_back(std::stol(v, nullptr, 0));
      } catch (const std::exception&) {
        return fail("not a number");
      }
    }
    if (word == "envelope") {
      if (values.empty() || values.size() % 2 != 0) return fail("envelope needs pairs");
      std::vector<uint8_t> bytes;
      for (const long v : values) PutN(bytes, uint64_t(v), 4);
      // "envelope 10 127 20 0" gives a count of 2 in tag 0x09 and a table of four 32-bit values,
      // 16 bytes.
      timbre.fields.push_back({0x09, long(values.size() / 2)});
      timbre.tables.push_back({0x19, bytes});
    } else if (word == "table") {
      std::vector<uint8_t> bytes;
      for (const long v : values) bytes.push_back(uint8_t(v));
      timbre.tables.push_back({int(std::stol(tagWord, nullptr, 0)), bytes});
    } else if (word == "adpcm") {
      timbre.adpcm = true;
    } else if (word == "samples") {
      timbre.channels.push_back({});
      for (const long v : values) timbre.channels.back().push_back(int16_t(v));
    } else {
      // A word that is no known name may be the tag number itself, so a field without a name can
      // still be written.
      int tag = -1;
      if (const auto it = kNames.find(word); it != kNames.end()) {
        tag = it->second;
      } else {
        try {
          tag = int(std::stol(word, nullptr, 0));
        } catch (const std::exception&) {
          return fail("unknown statement");
        }
      }
      // The limit keeps 0xFE and 0xFF, the marks that end a timbre's list, from being used as
      // field tags.
      if (tag < 0 || tag > 0xFB || values.size() != 1) return fail("a field needs a tag and one value");
      timbre.fields.push_back({tag, values[0]});
    }
  }
  return true;
}

}  // namespace bank
