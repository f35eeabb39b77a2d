// Remote 0 on the pad layer, held still and aimed by the test, and the home
// button driver that turns its records into the pointer the keyboard and the
// menu read.
#pragma once

#include <cmath>
#include <cstdlib>

#include "input/pad.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/os/clock.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"

namespace trctest {

class HeldRemote : public HostInputSource {
 public:
  void Next(HostInputFrame& frame) override {
    for (int c = 0; c < kHostRemotes; ++c) frame.remote[c] = state[c];
  }
  // The sensor point that a remote lying face up sees when the driver's
  // pointer is at (x, y), -1..1 across and down: the driver maps sensor x to
  // 4/3 (1 - 2 x / 1024) and y to 4/3 (1 - 2 y / 768).
  void Aim(float x, float y, int channel = 0) {
    HostPointerObject& p = state[channel].ir[0];
    p.x = int16_t(std::lround((1 - 0.75f * x) * 512));
    p.y = int16_t(std::lround((1 - 0.75f * y) * 384));
    p.size = 4;
  }
  HostRemoteState state[kHostRemotes];
};

// Memory hooks of the driver and the core handlers on the heap.
inline TRCWiiInit HeapHooks() {
  TRCWiiInit init;
  init.alloc = [](const char*, size_t n) { return std::calloc(1, n); };
  init.allocAlign = [](const char*, size_t n, int a) {
    void* p = nullptr;
    return posix_memalign(&p, size_t(a < 16 ? 16 : a), n == 0 ? 1 : n) == 0 ? p : nullptr;
  };
  init.release = [](void* p) { std::free(p); };
  return init;
}

inline void StartRemote(HeldRemote& remote) {
  HostInputReset();
  WPADHostReset();
  PADHostReset();
  PAD_hostreset();
  PADInit();
  PAD_init();
  remote.state[0].connected = true;
  remote.state[0].acc[0] = remote.state[0].acc[1] = 0;
  remote.state[0].acc[2] = kHostAccOneG;
  HostInputSetSource(&remote);
}

inline void StopRemote() {
  HostInputSetSource(nullptr);
  PAD_hostreset();
  WPADHostReset();
  PADHostReset();
  HostInputReset();
}

// Reads the remotes and lets the driver convert them, often enough for its
// smoothing of a still pointer to settle (it halves the error every update).
inline void SettleRemote(int updates = 24) {
  OSHostAdvanceRetrace();
  for (int i = 0; i < updates; ++i) {
    PAD_update();
    if (gpHomeBtnMgr != nullptr) gpHomeBtnMgr->UpdateControllersWPAD();
  }
}

}  // namespace trctest
