// The mixer without the audio interface's clock: headless options, the virtual
// clock (which stands still), the banks for sample data.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/ax/ax.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace axtest {

class AxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
    AXInit();
    for (int i = 0; i < AX_MAX_VOICES; ++i) held_[i] = nullptr;
  }
  void TearDown() override {
    for (AXVPB* v : held_) AXFreeVoice(v);
    AXRegisterAuxACallback(nullptr, nullptr);
    AXSetAuxAReturnVolume(0);
    AXSetMode(AX_MODE_STEREO);
    AXQuit();
  }
  // Sample data at a fixed place of the second bank.
  static uint8_t* Data() { return MEMHostBank2() + 0x100000; }
  static uint32_t DataAddress() { return uint32_t(reinterpret_cast<uintptr_t>(Data())); }

  // A running voice with unit envelope, left and right gains 1.0, ratio 1.0.
  AXVPB* Voice(uint16_t format, uint32_t start, uint32_t end, bool loop = false, uint32_t loopAt = 0) {
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    held_[v->index] = v;
    AXPBADDR a{};
    a.loopFlag = loop;
    a.format = format;
    a.currentAddress = start;
    a.endAddress = end;
    a.loopAddress = loopAt;
    AXSetVoiceAddr(v, &a);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrcRatio(v, 1.0f);
    AXPBVE ve{0x8000, 0};
    AXSetVoiceVe(v, &ve);
    AXPBMIX m{};
    m.vL = m.vR = 0x8000;
    AXSetVoiceMix(v, &m);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    return v;
  }

  AXVPB* held_[AX_MAX_VOICES];
};

}  // namespace axtest
