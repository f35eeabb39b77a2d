#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvtimer.h"
#include "sdk/ax/ax.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace {

struct Counted {
  Snd::VariableTimerClient node;
  int calls = 0;
  bool leaveAfterTwo = false;
};

void Count(void* arg) {
  Counted* c = static_cast<Counted*>(arg);
  if (++c->calls == 2 && c->leaveAfterTwo) Snd::Util::RemoveVariableTimerClient(&c->node);
}

// 20 ms a tick against a timer service every 3 frames of 3 ms: the step of
// 10 / 20 = 0.5 from 0.1 gives ticks 1, 1, 2, 2, 3, 3, so every other service
// is a new tick.
TEST(VariableTimer, ClientsRunOncePerNewTickAndMayLeave) {
  MEMHostInitBanks();
  HostOptions host = HostDefaultOptions();
  host.headless = true;
  HostSetOptions(host);
  OSHostSetClock(OSHostClock::Virtual);
  std::vector<uint8_t> heap(0x2d000);
  Snd::SndPlatformSettings settings;
  settings.startThread = false;
  settings.variableTimerMs = 20.0f;
  ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
  EXPECT_EQ(Snd::SNDSYSI_variabletimerperiod(), 20.0f);
  Counted a, b;
  a.node.fn = b.node.fn = &Count;
  a.node.arg = &a;
  b.node.arg = &b;
  a.leaveAfterTwo = true;
  Snd::Util::AddVariableTimerClient(&a.node);
  Snd::Util::AddVariableTimerClient(&b.node);
  Snd::Util::AddVariableTimerClient(&a.node);  // already there: not twice
  int16_t out[96 * 2];
  for (int frame = 0; frame < 18; ++frame) {  // six timer services
    AXHostMixBlock(out);
    Snd::SNDDRV_threadpass();
  }
  EXPECT_EQ(a.calls, 2);  // left during its second call
  EXPECT_EQ(b.calls, 3);
  Snd::Util::RemoveVariableTimerClient(&b.node);
  EXPECT_EQ(Snd::sndvtimer().list, nullptr);
  Snd::SNDSYS_restore();
  HostSetOptions(HostDefaultOptions());
}

}  // namespace
