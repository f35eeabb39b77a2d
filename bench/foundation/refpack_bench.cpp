// RefPack decompression throughput on a few MB of mixed data, beside a plain copy
// of the same output size as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/system/refdecode.h"
#include "tools/refpack/refpack.h"

namespace {

// Text-like runs, repeated blocks at all distances, and incompressible noise.
const std::vector<uint8_t>& Mixed() {
  // Built on first use and shared by both benchmarks. The fixed seed gives one build the same
  // bytes on every run, so results can be compared.
  static const std::vector<uint8_t> data = [] {
    std::mt19937 rng(1234);
    static const char* const words[] = {"model ", "texture ", "the ", "skeleton ", "bank ",
                                        "stream ", "of ", "chunk ", "anim ", "light "};
    std::vector<uint8_t> d;
    // The size is tested before each chunk, so the data ends at 4 MiB or a little over, by less
    // than the longest chunk of 4063 bytes.
    while (d.size() < (4u << 20)) {
      switch (rng() % 4) {
        case 0:
          for (int i = 0; i < 200; ++i) {
            const std::string w = words[rng() % 10];
            d.insert(d.end(), w.begin(), w.end());
          }
          break;
        case 1:
          for (int i = 0; i < 1024; ++i) d.push_back(uint8_t(rng()));
          break;
        case 2:
          d.insert(d.end(), 500 + rng() % 3000, uint8_t(rng()));
          break;
        default:
          // With more than 140000 bytes present, the start index below cannot wrap under zero: it
          // is at least 10001. While the buffer is shorter, this case adds nothing and the loop
          // draws again.
          if (d.size() > 140000) {
            const size_t from = d.size() - 1 - rng() % 130000;
            const size_t n = 64 + rng() % 4000;
            // Copied byte by byte because the source may run into the bytes being appended. At
            // distance 1, for example, the last byte is repeated n times.
            for (size_t i = 0; i < n; ++i) d.push_back(d[from + i]);
          }
          break;
      }
    }
    return d;
  }();
  return data;
}

const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> p = brisko::tools::RefPackCompress(Mixed().data(), Mixed().size());
  return p;
}

void BM_RefPackDecode(benchmark::State& state) {
  // Fetching the packed data here keeps generation and compression out of the timed loop.
  const std::vector<uint8_t>& packed = Packed();
  std::vector<uint8_t> out(Mixed().size());
  for (auto _ : state) {
    const int n = unpack(packed.data(), int(packed.size()), out.data(), int(out.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // Compares the output left by the last iteration, outside the timing, so a wrong decode is
  // reported as an error and not as a speed.
  if (out != Mixed()) state.SkipWithError("round trip failed");
  // Counts unpacked bytes, so the throughput compares directly with the plain copy below. The
  // ratio is packed over unpacked size: 1 MB for 4 MB would show 0.25.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
  state.counters["ratio"] = double(packed.size()) / double(out.size());
}
BENCHMARK(BM_RefPackDecode)->Unit(benchmark::kMillisecond);

void BM_MemcpyOutputSize(benchmark::State& state) {
  const std::vector<uint8_t>& src = Mixed();
  std::vector<uint8_t> out(src.size());
  for (auto _ : state) {
    std::memcpy(out.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_MemcpyOutputSize)->Unit(benchmark::kMillisecond);

}  // namespace
