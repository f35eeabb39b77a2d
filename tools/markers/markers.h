// Marker-set (".mkr") and checkpoint-set (".cpt") writer for test data and
// disc files. Both formats are big-endian.
//
//   marker set:     u32 count, then per marker 76 bytes: u8 kind, 3 zero bytes,
//                   s32 value1, s32 value2, 16 floats (a 4x4 matrix, row by row)
//   checkpoint set: u32 count, then that many 100-byte records, u32 list count,
//                   then per list: u32 point count, u32 list number, and the
//                   points as three floats each
//
// The writers write what they are given, limits or not, so tests can build
// files that break them; the text readers (and markerc) hold the game's
// limits: 32 markers, 5 lists numbered 0 to 4, 200 points a list.
//
// Text forms, one entry a line, "#" starts a comment:
//   marker KIND V1 V2 at X Y Z          identity matrix with translation X Y Z
//   marker KIND V1 V2 M00 M01 ... M33   the whole matrix, row by row
//
//   record W0 W1 ...                    up to 25 32-bit words, zero-padded
//   list NUMBER                         starts a point list
//   point X Y Z                         a point of the current list
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools::markers {

constexpr int kMaxMarkers = 32;
constexpr int kMaxLists = 5;
constexpr int kMaxPoints = 200;
constexpr int kMarkerRecordSize = 76;
constexpr int kCheckpointRecordSize = 100;

struct Marker {
  uint8_t kind = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct CheckpointList {
  uint32_t number = 0;
  std::vector<std::array<float, 3>> points;
};

struct CheckpointSet {
  std::vector<std::array<uint8_t, kCheckpointRecordSize>> records;
  std::vector<CheckpointList> lists;
};

std::vector<uint8_t> WriteMarkerSet(const std::vector<Marker>& markers);
std::vector<uint8_t> WriteCheckpointSet(const CheckpointSet& set);

// False with "line N: ..." in error on a mistake or a limit exceeded.
bool MarkerSetFromText(const std::string& text, std::vector<Marker>* out, std::string* error);
bool CheckpointSetFromText(const std::string& text, CheckpointSet* out, std::string* error);

}  // namespace brisko::tools::markers
