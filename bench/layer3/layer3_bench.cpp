// Layer III decoding time per second of sound, the packet decoder beside
// libmpg123 decoding the same encoded file (float output) in the same run.
// "ratio" is the packet decoder's time over libmpg123's (goal: at most 1.3).
// Both count this thread's processor time: on a loaded machine wall time
// mostly measures waiting for a core.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/codec/vornlayer3.h"
#include "tools/layer3/layer3pack.h"

namespace {

// Turns one encoded file into two inputs, the bytes as read and the packet stream Packetise makes
// of them, then decodes both from start to end in each iteration. Three ThreadSeconds readings
// split an iteration into two adjoining intervals, and only differences between readings matter.
// Each decoder is created and destroyed inside its own interval, so set-up counts as decoding
// time. The output buffers are allocated once and overwritten.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A file that can't be opened yields an empty vector, which the caller tests for.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// b must be at least as long as a, since only a's size is passed as the limit. Zero or a negative
// result ends the loop.
size_t DecodeOurs(const std::vector<uint8_t>& stream, std::vector<float>* a, std::vector<float>* b) {
  Snd::CVornLayer3DecF dec;
  dec.Reset();
  dec.Feed(stream.data(), stream.size(), -1);
  float* out[2] = {a->data(), b->data()};
  size_t total = 0;
  for (int n; (n = dec.Decode(out, int(a->size()))) > 0;) total += size_t(n);
  return total;
}

size_t DecodeMpg123(const std::vector<uint8_t>& mp3, std::vector<float>* buf) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  size_t total = 0;
  for (;;) {
    size_t done = 0;
    const int err = mpg123_read(h, buf->data(), buf->size() * sizeof(float), &done);
    // Counted before the error test, because the read that reports the end can still deliver
    // samples.
    total += done / sizeof(float);
    // MPG123_NEW_FORMAT only announces the output format. Once the fed bytes run out, the read
    // asks for more and the loop ends.
    if (err != MPG123_OK && err != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(h);
  return total;
}

void BM_Layer3DecodeBesideLibmpg123(benchmark::State& state, const char* name, double seconds) {
  const auto mp3 = ReadFile(std::string(BRISKO_LAYER3_DATA) + "/" + name + ".mp3");
  std::vector<uint8_t> stream;
  std::string error;
  if (mp3.empty() || !Tools::Layer3::Packetise(mp3, &stream, &error)) {
    state.SkipWithError("no test data");
    return;
  }
  std::vector<float> a(4096), b(4096), buf(8192);
  double ours = 0.0, theirs = 0.0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(DecodeOurs(stream, &a, &b));
    const double t1 = ThreadSeconds();
    benchmark::DoNotOptimize(DecodeMpg123(mp3, &buf));
    const double t2 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double runs = double(state.iterations());
  // With 100 runs taking 0.8 s in total on a 2 s clip, this gives 1000 * 0.8 / 100 / 2 = 4 ms per
  // second of sound.
  state.counters["ours_ms_per_s"] = 1000.0 * ours / runs / seconds;
  state.counters["mpg123_ms_per_s"] = 1000.0 * theirs / runs / seconds;
  state.counters["ratio"] = ours / theirs;
}

BENCHMARK_CAPTURE(BM_Layer3DecodeBesideLibmpg123, joint128, "joint128", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer3DecodeBesideLibmpg123, mono128, "mono128", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer3DecodeBesideLibmpg123, mpeg2joint, "mpeg2joint", 2.0)->Unit(benchmark::kMillisecond);

}  // namespace
