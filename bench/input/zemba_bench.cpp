// The gesture recogniser's cost per channel and frame, with the test disc's
// definitions loaded, over the host's canned motions and a pointer sweep on
// four channels. The goal is 5 microseconds a channel-frame, so four channels
// stay below 0.2 % of a 60 Hz frame (16.68 ms): the counters give the cost as a
// share of that goal and of the frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "input/gestures/callbacks.h"
#include "input/gestures/machine.h"
#include "input/gestures/zemba.h"
#include "sdk/host/input/motion.h"
#include "tools/gesture/gesturetext.h"
#include "tools/gesture/hostplatform.h"

namespace {

using namespace Vorn::Zemba;

constexpr double kGoalSeconds = 5e-6;
constexpr double kFrameSeconds = 1.0 / 59.94;
constexpr int kChannels = 4;

int gFired = 0;
void Fired(const ZembaOutput*, void*) { ++gFired; }

// Still, swing, still, shake, still, tilt, still, thrust: one input per frame,
// with the two sensor points drifting across the view.
std::vector<Input> Frames() {
  std::vector<Input> frames;
  auto still = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Input in;
      in.accZ = 100;
      frames.push_back(in);
    }
  };
  for (HostTrace t : {HostTrace::Swing, HostTrace::Shake, HostTrace::Tilt, HostTrace::Thrust}) {
    still(30);
    int16_t acc[3];
    for (int f = 0; HostTraceSample(t, f, acc); ++f) {
      Input in;
      in.accX = acc[0];
      in.accY = acc[1];
      in.accZ = acc[2];
      frames.push_back(in);
    }
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const int x = 200 + int(i % 400);
    frames[i].numPoints = 2;
    frames[i].points[0] = {x, 380};
    frames[i].points[1] = {x + 120, 390};
  }
  return frames;
}

void BM_RecogniserChannelFrame(benchmark::State& state) {
  HostZembaPlatform platform;
  Initialize(&platform);
  std::string text, error;
  if (!GestureTool::ReadFile(BRISKO_SOURCE_DIR "/tests/disc/zemba/zemba.txt", text) ||
      !GestureTool::ParseGestureText(text, &error)) {
    state.SkipWithError("the test disc's definitions did not load");
    Shutdown();
    return;
  }
  MachineManager::Peek()->ResolveUnresolvedMachines();
  for (const char* name : {"TB_ServeToss", "DB_Boost", "DB_DodgeLeft", "SC_Serve", "TB_RegularStrikeReverse"})
    CallbackManager::GetInstance()->RegisterCallback(name, &Fired, nullptr);
  const std::vector<Input> frames = Frames();
  size_t next = 0;
  for (auto _ : state) {
    Input in = frames[next];
    next = next + 1 == frames.size() ? 0 : next + 1;
    for (int c = 0; c < kChannels; ++c) {
      Input copy = in;
      Update(c, copy);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChannels);
  // Seconds per iteration are filled in by the library; these turn them into
  // the goal's units: per channel-frame over 5 us, and four channels' share.
  state.counters["per_channel_vs_goal"] =
      benchmark::Counter(kGoalSeconds * kChannels, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
  state.counters["frame_share_pct"] =
      benchmark::Counter(kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  state.counters["gestures"] = double(gFired);
  Shutdown();
}
BENCHMARK(BM_RecogniserChannelFrame);

}  // namespace
