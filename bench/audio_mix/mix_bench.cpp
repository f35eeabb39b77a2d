// The software mixer at the game's full load: 32 voices, each looping 16-bit PCM
// through time stretch (ratio 1.1), a pitch resampler (0.8 to 1.27), the FIR
// high-pass (200 Hz) and the RC low-pass (a third of the rate), mixing one second
// of output (333 frames) into two channels and one effect bus. The anchor is real
// time: "x_realtime" is how many seconds of sound one second of one core mixes
// (goal: 100).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"

namespace {

constexpr int kVoices = 32;
constexpr int kSamples = 32768;

struct Scene {
  Scene() {
    Snd::SNDMEMI_init(heap.data(), int(heap.size()));
    Snd::MIXCREATEPARAMS p;
    p.voices = kVoices;
    p.channels = 2;
    Snd::MIX_create(&p);
    for (int i = 0; i < kSamples; ++i) {
      const int16_t s = int16_t(std::lround(12000.0 * std::sin(i * 0.031) + 3000.0 * std::sin(i * 0.17)));
      pcm[size_t(2 * i)] = uint8_t(uint16_t(s) >> 8);
      pcm[size_t(2 * i + 1)] = uint8_t(s);
    }
    // A period of 160 samples with varied shifts, for the whole run.
    const uint32_t length = 1u << 30;
    analysis = {0, 80, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    for (int i = 0; i < 4096; ++i) analysis.push_back(uint8_t(i * 7 % 40));
    for (int v = 0; v < kVoices; ++v) {
      Snd::MIX_playinit(v, 7, Snd::kSourceOneShot, pcm.data(), nullptr, analysis.data(), int(analysis.size()), 1,
                        kSamples, 0, kSamples - 1, 0, 0);
      Snd::MIX_settimemult(v, 4506);
      Snd::MIX_setpitch(v, uint32_t(0xCCCC + v * 0x0A00));
      Snd::MIX_sethighpass(v, 200);
      Snd::MIX_setlowpass(v, 0.33f);
      Snd::SNDMIX_setdrygain(v, 0, 0.02f * float(v % 5 + 1));
      Snd::SNDMIX_setdrygain(v, 1, 0.03f);
      Snd::SNDMIX_setwetgain(v, 0, 0.01f);
      Snd::MIX_play(v);
    }
    Snd::sndmix().busStates[0] = 1;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x80000);
  std::vector<uint8_t> pcm = std::vector<uint8_t>(2 * kSamples);
  std::vector<uint8_t> analysis;
};

void BM_SoftwareMixer32VoicesOneSecond(benchmark::State& state) {
  static Scene scene;
  int32_t left[96], right[96];
  int32_t* outs[2] = {left, right};
  constexpr int kFrames = 32000 / 96;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      Snd::MIX_audioslice(outs, 96);
      // The bus is cleared once a frame by whoever reads it.
      float* bus = Snd::MIX_getwetbuffer(0);
      for (int i = 0; i < 96; ++i) bus[i] = 0.0f;
    }
    benchmark::DoNotOptimize(left);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(kFrames) * 96.0 / 32000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SoftwareMixer32VoicesOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
