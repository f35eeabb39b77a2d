// A race track's lanes, progress markers and lane-switch zones built from the
// marker and checkpoint sets of an arbitrary archive, as the track takes them
// from the race's loaded track archive, then driven along, across lanes and
// over the start line. A set the track cannot drive must be refused, never
// walked off its end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/base/assetmanager.h"
#include "minigames/racing/rctrack.h"
#include "tests/support/fuzz_memory.h"

namespace {

bool SetUp() {
  FuzzBringUpMemory();
  AssetManager::Create();
  return true;
}

void Drive(const RcTrack& t) {
  for (int lane = 0; lane < t.GetNumLanes(); ++lane) {
    RcLanePos p;
    p.mLane = lane;
    const int n = t.GetLane(lane).mNumPoints;
    p.mSegment = n / 2;
    p.mFraction = 0.5f;
    for (float d : {0.0f, 1.0f, -2.5f, 1000.0f, -1000.0f}) {
      const RcLanePos q = t.GetLanePos(p, d);
      if (q.mSegment < 0 || q.mSegment >= n) __builtin_trap();
      (void)t.GetTrackProgress(q, 1);
      (void)t.GetLapChange(p, q);
      (void)t.IsCarInBadCameraArea(q, 1, nullptr);
      for (bool lower : {true, false}) {
        (void)t.CanSwitchLanes(q, 9.0f, lower);
        const int neighbour = lower ? lane - 1 : lane + 1;
        if (neighbour < 0 || neighbour >= t.GetNumLanes()) continue;
        const RcLanePos r = t.GetClosestLanePos(q, neighbour);
        if (r.mSegment < 0 || r.mSegment >= t.GetLane(neighbour).mNumPoints) __builtin_trap();
      }
      p = q;
    }
    (void)t.GetClosestLanePos(hmVector3(1.0f, 0.0f, -3.0f), lane);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  uint8_t* image = FuzzBankCopy(data, size, MemMgr::CHAR_POOL, 32, "fuzz archive");
  if (image == nullptr) return 0;
  AssetManager* m = AssetManager::sAssetManagerInstance;
  const int record = m->LoadEverythingInBigfileInPlace("rccartrack26.viv", image, static_cast<int>(size), true);
  // The sets of whichever of the two test tracks the archive holds.
  for (const int number : {26, 23}) {
    char name[24];
    auto set = [&](const char* suffix) {
      std::snprintf(name, sizeof name, "rccartrack%02d%s", number, suffix);
      return name;
    };
    auto track = std::make_unique<RcTrack>();
    if (track->BuildLanes(m->GetLoadedCheckpointSet(set(".cpt"), nullptr))) {
      const MarkerSetAsset* markers = m->GetLoadedMarkerSet(set(".mkr"), nullptr);
      track->BuildProgressMarkers(markers, m->GetLoadedMarkerSet(set("strip.mkr"), nullptr));
      track->BuildLaneSwitchZones(m->GetLoadedMarkerSet(set("lanes.mkr"), nullptr));
      track->SetupCameraMarkers();
      Drive(*track);
    }
  }
  if (record >= 0) m->DeleteEverythingLoadedFromBigfile(record);
  MemMgr::Free(image);
  return 0;
}
