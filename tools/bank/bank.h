// Writes sample banks: a 20-byte big-endian header with one patch offset per
// patch, each patch a "PT" head and its timbres as tag lists, the tables each
// timbre points at, then the sample data (PCM16, or ADPCM with its set-up blocks).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bank {

struct Timbre {
  std::vector<std::pair<int, int64_t>> fields;              // tag and value, written at the tag's width
  std::vector<std::pair<int, std::vector<uint8_t>>> tables;  // tag and the bytes it points at
  std::vector<std::vector<int16_t>> channels;               // samples per channel
  bool adpcm = false;  // stored as 4-bit DSP ADPCM (codec 18) instead of PCM16 (codec 7)
};

struct Patch {
  std::vector<Timbre> timbres;
  bool empty = false;  // written as a zero offset
};

struct Bank {
  std::vector<Patch> patches;
};

// The width in bytes a tag's value is written at.
int TagWidth(int tag);
std::vector<uint8_t> Write(const Bank& bank);

// Reads the text form, one statement a line ("#" starts a comment):
//   patch | empty
//   timbre
//   <tag or name> <value>          names: rate root pan volume priority
//                                  minvel maxvel minnote maxnote pitch loop
//                                  flags (render modes; 0x4 always added)
//   envelope <ticks> <level> ...   (sets the segment count too)
//   table <tag> <byte> ...
//   samples <v> ...                one line per channel
//   adpcm                          store the timbre's samples as ADPCM
// False, with the line number in `error`, on a line it cannot read.
bool Parse(const std::string& text, Bank* out, std::string* error);

}  // namespace bank
