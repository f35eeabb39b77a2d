// What the transitions of one attempt share, cleared whenever the attempt is.
#pragma once

#include <cstdint>

namespace Vorn::Zemba {

enum DeviceType : int32_t { DEVICE_NONE = 0, DEVICE_REMOTE = 1, DEVICE_NUNCHUK = 2 };

// Index into per-device tables: every device value but 0 and 1 is the Nunchuk.
inline int DeviceSlot(int32_t device) { return device == DEVICE_NONE ? 0 : (device == DEVICE_REMOTE ? 1 : 2); }

struct TransitionRuntimeData {
  struct RestCriteria {
    bool on;
    float threshold;
    int32_t requiredFrames;
    int32_t frameCounter;
  };

  int32_t sequenceStartTime;
  int32_t transitionEntryTime;
  int32_t currentTime;
  int32_t bothAtRestFrames;
  int32_t resetDelay;
  int32_t currentType;
  int32_t currentDevice;
  int32_t currentEnteredTime;
  int32_t peakTime;
  int32_t lastPeakDetectionTime[3];  // none, remote, Nunchuk
  uint8_t dualDone[3];
  RestCriteria rest[2];              // remote, Nunchuk

  void Clear() { *this = TransitionRuntimeData{}; }
  // Devices other than the remote and the Nunchuk always rest.
  bool IsAccelerometerAtRest(int32_t device) const {
    if (device != DEVICE_REMOTE && device != DEVICE_NUNCHUK) return true;
    const RestCriteria& r = rest[device - 1];
    return r.frameCounter > r.requiredFrames;
  }
};

}  // namespace Vorn::Zemba
