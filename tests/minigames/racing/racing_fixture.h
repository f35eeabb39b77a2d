// In-memory lanes and marker sets for the race's tests, and the print channel
// captured so a test can see what was reported.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "minigames/racing/rctrack.h"

namespace racingtest {

inline std::string& Printed() {
  static std::string text;
  return text;
}
inline void CapturePrint(PRINTCHANNEL, const char* text) { Printed() += text; }

inline void CapturePrintChannel() {
  PRINT_init();
  PRINTdevicelist[3] = PRINTDEVICEINFO{"test", CapturePrint, 0};
  PRINT_setdevicestate(3, 1);
  Printed().clear();
}

struct Point {
  float x, y, z;
};

// A checkpoint set of the given lanes, as the asset manager keeps one.
inline CheckpointSetAsset* NewCheckpointSet(const std::vector<std::vector<Point>>& lanes) {
  auto* set = new CheckpointSetAsset;
  std::memset(static_cast<void*>(set), 0, sizeof *set);
  set->mNumLists = static_cast<int>(lanes.size());
  for (size_t l = 0; l < lanes.size(); ++l) {
    set->mNumPoints[l] = static_cast<int>(lanes[l].size());
    for (size_t j = 0; j < lanes[l].size(); ++j) {
      set->mPoints[l][j][0] = lanes[l][j].x;
      set->mPoints[l][j][1] = lanes[l][j].y;
      set->mPoints[l][j][2] = lanes[l][j].z;
    }
  }
  return set;
}

struct MarkerRow {
  char kind;
  int value1;
  int value2;
  Point at;
};

inline MarkerSetAsset* NewMarkerSet(const std::vector<MarkerRow>& rows) {
  auto* set = new MarkerSetAsset;
  std::memset(static_cast<void*>(set), 0, sizeof *set);
  set->mCount = static_cast<int>(rows.size());
  for (size_t m = 0; m < rows.size(); ++m) {
    set->mKind[m] = static_cast<uint8_t>(rows[m].kind);
    set->mValue1[m] = rows[m].value1;
    set->mValue2[m] = rows[m].value2;
    for (int i = 0; i < 4; ++i) set->mMatrix[m][i][i] = 1.0f;
    set->mMatrix[m][3][0] = rows[m].at.x;
    set->mMatrix[m][3][1] = rows[m].at.y;
    set->mMatrix[m][3][2] = rows[m].at.z;
  }
  return set;
}

// The square lane: four points 10 m apart, clockwise seen from above.
inline std::vector<Point> SquareLane() { return {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}; }

// Closed circular lanes `spacing` apart (radius 10 for lane 0) of `points`
// points, point 0 on +x, going round so that forward crosses the x axis from
// +z to -z.
inline std::vector<std::vector<Point>> CircleLanes(int lanes, int points, float spacing = 1.0f) {
  std::vector<std::vector<Point>> out(static_cast<size_t>(lanes));
  for (int l = 0; l < lanes; ++l)
    for (int j = 0; j < points; ++j) {
      const double a = -2.0 * M_PI * j / points;
      const double r = 10.0 + spacing * l;
      out[static_cast<size_t>(l)].push_back({static_cast<float>(r * std::cos(a)), 0.0f,
                                             static_cast<float>(r * std::sin(a))});
    }
  return out;
}

// Progress markers (bone index 100) at `count` even places of lane 0 of the
// circle lanes, half a spacing after point 0.
inline std::vector<MarkerRow> CircleProgressMarkers(int count, int points) {
  std::vector<MarkerRow> rows;
  for (int m = 0; m < count; ++m) {
    const double a = -2.0 * M_PI * (m + 0.5) / count;
    (void)points;
    rows.push_back({'M', RcTrack::kProgressMarkerBone, m,
                    {static_cast<float>(10.0 * std::cos(a)), 0.0f, static_cast<float>(10.0 * std::sin(a))}});
  }
  return rows;
}

}  // namespace racingtest
