// The voice mixer at full load: 96 voices, half ADPCM and half 16-bit PCM, all
// resampled, mixing one second of output (333 blocks). The anchor is real time:
// "x_realtime" is how many seconds of sound one second of one core mixes (goal: 100),
// counted in the thread's processor time so that other work sharing the core is
// not charged to the mixer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "sdk/ax/ax.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace {

constexpr uint32_t kSampleBytes = 64 * 1024;

void SetUpVoices() {
  static bool done = false;  // the benchmark body may run more than once
  if (done) return;
  done = true;
  MEMHostInitBanks();
  HostOptions o = HostDefaultOptions();
  o.headless = true;
  HostSetOptions(o);
  OSHostSetClock(OSHostClock::Virtual);
  AXInit();
  uint8_t* pcm = MEMHostBank2() + 0x200000;
  uint8_t* adpcm = pcm + kSampleBytes;
  for (uint32_t i = 0; i < kSampleBytes / 2; ++i) {
    const int16_t s = int16_t(std::lround(12000.0 * std::sin(i * 0.05)));
    pcm[2 * i] = uint8_t(uint16_t(s) >> 8);
    pcm[2 * i + 1] = uint8_t(s);
  }
  for (uint32_t i = 0; i < kSampleBytes; ++i) adpcm[i] = (i % 8 == 0) ? 0x13 : uint8_t(i * 37);
  for (int n = 0; n < AX_MAX_VOICES; ++n) {
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    const bool isAdpcm = n % 2 == 0;
    const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(isAdpcm ? adpcm : pcm));
    AXPBADDR a{};
    a.loopFlag = 1;
    a.format = isAdpcm ? AX_PB_FORMAT_ADPCM : AX_PB_FORMAT_PCM16;
    a.currentAddress = isAdpcm ? base * 2 + 2 : base / 2;
    a.loopAddress = a.currentAddress;
    a.endAddress = isAdpcm ? base * 2 + kSampleBytes * 2 - 1 : base / 2 + kSampleBytes / 2 - 1;
    AXSetVoiceAddr(v, &a);
    AXPBADPCM c{};
    c.a[1][0] = 0x0800;
    c.a[1][1] = 0xFC00;
    AXSetVoiceAdpcm(v, &c);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrcRatio(v, 0.7f + 0.01f * float(n));
    AXPBVE ve{0x1000, 0};
    AXSetVoiceVe(v, &ve);
    AXPBMIX m{};
    m.vL = 0x2000;
    m.vR = 0x3000;
    m.vAuxAL = 0x1000;
    m.vS = 0x800;
    AXSetVoiceMix(v, &m);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
  }
}

void BM_Mix96VoicesOneSecond(benchmark::State& state) {
  SetUpVoices();
  int16_t out[96 * 2];
  constexpr int kBlocks = 32000 / 96;
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) AXHostMixBlock(out);
    benchmark::DoNotOptimize(out);
  }
  // Seconds of sound per second of mixing.
  state.counters["x_realtime"] =
      benchmark::Counter(double(kBlocks) * 96.0 / 32000.0 * double(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Mix96VoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
