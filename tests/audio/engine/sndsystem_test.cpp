/*
 * Drives the engine's System and Memory settings through a whole life cycle: setters fill an
 * option record, Init reads it, settings made while running wait, and Restore takes the engine
 * down. Setters are checked by result code and then through SNDSYS_getopts, and start-up through
 * the driver and voice state it leaves. The hook functions append one letter each to gOrder, so
 * the order of the calls can be compared as a string. Options, clients and hooks are global state,
 * which is why the tests undo what they install.
 */
#include "audio/engine/sndsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/sndmath.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/sndvoice.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace {

using namespace Snd;

std::string gOrder;
int gServiceRuns = 0;
void Service() { ++gServiceRuns; }
void HookModules() { gOrder += "m"; }
void HookKrentStreams() { gOrder += "k"; }
void HookOther1() { gOrder += "1"; }
void HookStreams() { gOrder += "s"; }
void HookOther2() { gOrder += "2"; }
void HookStop() { gOrder += "x"; }

class SndSystemFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
  }
  void TearDown() override {
    // Tests that never started the engine also get here; Restore then just returns an error, which
    // is ignored.
    System::Restore();
    HostSetOptions(HostDefaultOptions());
  }
  // A fixture member, so the memory given to the engine is still there when TearDown restores it.
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x2d000);
};

TEST_F(SndSystemFacade, SettersRefuseOtherDevicesAndModesAndStoreTheirFields) {
  // Each setter has its own set of devices: device 2 is refused for rate and quality here, yet the
  // heap call further down accepts it, and the next test gives it voices.
  EXPECT_EQ(System::SetVoices(kDevice1, 8), kResultUnsupported);
  EXPECT_EQ(System::SetOutputSampleRate(kDevice2, 32000), kResultUnsupported);
  EXPECT_EQ(System::SetResampleQuality(kDevice2, 1.0f), kResultUnsupported);
  EXPECT_EQ(Memory::SetHeapThreshold(kDevice1, 0.5f), kResultUnsupported);
  EXPECT_EQ(Memory::SetHeap(kDevice1, heap.data(), 16), kResultUnsupported);
  // Modes 0 and 8 always, 1 with more than one output channel (the host offers 4).
  const struct {
    OutputMode mode;
    bool possible;
  } modes[] = {{kOutputMono, true}, {kOutputStereo, true}, {kOutputSurround, true}, {OutputMode(2), false}};
  for (const auto& m : modes) {
    // Starts as the opposite of the expected answer, so a query that never wrote the flag would
    // fail.
    bool can = !m.possible;
    // The query returns 0 even for an impossible mode and answers through the flag; it is
    // SetOutputMode that returns the error.
    EXPECT_EQ(System::CapOutputMode(m.mode, &can), 0);
    EXPECT_EQ(can, m.possible) << m.mode;
    EXPECT_EQ(System::SetOutputMode(m.mode), m.possible ? 0 : kResultUnsupported) << m.mode;
  }
  EXPECT_EQ(System::SetResampleQuality(kDevice0, 1.0f), 0);
  EXPECT_EQ(Memory::SetHeapThreshold(kDevice0, 0.95f), 0);
  EXPECT_EQ(System::SetMaxBanks(12), 0);
  EXPECT_EQ(System::SetStealEqualPriorityVoices(false), 0);
  EXPECT_EQ(Memory::SetHeap(kDevice2, heap.data(), 0x100), 0);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  // Fractions are stored as whole hundredths: 1.0 becomes 100 and 0.95 becomes 95.
  EXPECT_EQ(o.set.resampleQuality, 100);
  EXPECT_EQ(o.set.heapThreshold, 95);
  EXPECT_EQ(o.set.maxBanks, 12);
  EXPECT_EQ(o.set.stealEqualPriority, 0);
  EXPECT_EQ(o.set.heapDevice2, heap.data());
  EXPECT_EQ(o.set.heapSizeDevice2, 0x100u);
}

// The game's order: voices, banks, steal rule, mode, heap, then Init.
TEST_F(SndSystemFacade, InitStartsTheEngineFromTheOptionsAndLaterSettingsWait) {
  System::SetMaxBanks(16);
  System::SetVoices(kDevice0, 32);
  System::SetVoices(kDevice2, 48);
  System::SetOutputSampleRate(kDevice0, 32000);
  System::SetStealEqualPriorityVoices(false);
  System::SetOutputMode(kOutputSurround);
  // A failed Init leaves the engine stopped but keeps the settings made so far, so the same call
  // succeeds once a heap is recorded.
  EXPECT_EQ(System::Init(0x90c00), -6) << "no heap recorded yet: out of heap (-2) maps to -6";
  EXPECT_FALSE(System::IsInited());
  ASSERT_EQ(Memory::SetHeap(kDevice0, heap.data(), int(heap.size())), 0);
  ASSERT_EQ(System::Init(0x90c00), 0);
  EXPECT_TRUE(System::IsInited());
  // 32 voices for device 0 plus 48 for device 2; only the 48 count as hardware voices.
  EXPECT_EQ(SNDPLATFORM_totalvoices(), 80);
  EXPECT_EQ(SNDPLATFORM_hardwarevoices(), 48);
  EXPECT_EQ(snddrv().settings.outputChannels, 4);  // mode 8: four channels
  EXPECT_FALSE(sndvoices().stealEqualPriority);
  EXPECT_FALSE(System::IsLockedAroundCallsToSTREAM_Queuefile());

  // While it runs, voices, rate and mode become pending; the options stay.
  EXPECT_EQ(System::SetVoices(kDevice0, 8), 0);
  EXPECT_EQ(System::SetOutputSampleRate(kDevice0, 70000), 0);
  EXPECT_EQ(System::SetOutputMode(kOutputMono), 0);
  EXPECT_TRUE(gVoicesNext(kDevice0).pending);
  EXPECT_EQ(gVoicesNext(kDevice0).value, 8);
  EXPECT_FALSE(gVoicesNext(kDevice2).pending);
  EXPECT_EQ(gOutputSampleRateNext().value, -1);  // 65536 or more is stored as -1
  EXPECT_EQ(gOutputModeNext().value, int(kOutputMono));
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  // Still the 32 that Init started from, not the 8 now waiting.
  EXPECT_EQ(o.set.voicesDevice0, 32);
  EXPECT_EQ(System::StartOutputMode(), kOutputSurround);

  EXPECT_EQ(System::Restore(), 0);
  EXPECT_FALSE(System::IsInited());
  EXPECT_EQ(System::Restore(), -4);  // -14, not started
  EXPECT_EQ(System::Init(0), -6) << "Restore forgets the heap";
}

TEST_F(SndSystemFacade, TheServiceTaskRunsTheClientsOnlyWhileTheEngineRuns) {
  System::VectorToHalx5();
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.abort, &SNDHALX_abortmsg);
  // Added before Init and still called after it, so start-up does not empty the client list.
  ASSERT_GE(iSNDserveraddclient(Service), 0);
  gServiceRuns = 0;
  // With the engine stopped the task still returns 0; it just skips the clients.
  EXPECT_EQ(SNDHALX_systemtask(0, 0), 0);
  EXPECT_EQ(gServiceRuns, 0);
  Memory::SetHeap(kDevice0, heap.data(), int(heap.size()));
  ASSERT_EQ(System::Init(0), 0);
  SNDHALX_systemtask(0, 0);
  SNDHALX_systemtask(0, 0);
  EXPECT_EQ(gServiceRuns, 2);
  SNDHALX_exithandler();  // the exit list's restore
  EXPECT_FALSE(System::IsInited());
  SNDHALX_systemtask(0, 0);
  EXPECT_EQ(gServiceRuns, 2);
  iSNDserverremoveclient(Service);
}

TEST_F(SndSystemFacade, RestoreRunsTheShutDownHooksInTheirOrderAndStopAllOnlyItsOwn) {
  Memory::SetHeap(kDevice0, heap.data(), int(heap.size()));
  // Installed out of order; restore runs them modules, event streams, other,
  // streams, other.
  SNDSYSI_sethook(kHookStreams, HookStreams);
  SNDSYSI_sethook(kHookOther2, HookOther2);
  SNDSYSI_sethook(kHookModuleBanks, HookModules);
  SNDSYSI_sethook(kHookOther1, HookOther1);
  SNDSYSI_sethook(kHookKrentStreams, HookKrentStreams);
  SNDSYSI_sethook(kHookStopAll, HookStop);
  gOrder.clear();
  // Returns without calling its hook, since the engine has not been started.
  SNDSYSI_stopall();
  EXPECT_EQ(gOrder, "") << "nothing runs before start-up";
  ASSERT_EQ(System::Init(0), 0);
  SNDSYSI_stopall();
  EXPECT_EQ(gOrder, "x");
  gOrder.clear();
  EXPECT_EQ(System::Restore(), 0);
  // There is no x: restore does not go through the stop-all hook.
  EXPECT_EQ(gOrder, "mk1s2");
  // Hooks outlive a restore, so they are cleared here or later tests would call them.
  for (int h = 0; h < kHookCount; ++h) SNDSYSI_sethook(SndHook(h), nullptr);
}

}  // namespace
