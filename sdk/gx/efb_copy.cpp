#include "sdk/gx/efb_copy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "sdk/gx/copy_filter.h"
#include "sdk/gx/gamma_curve.h"
#include "sdk/gx/lanes.h"
#include "sdk/gx/memory.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/rasterizer.h"
#include "sdk/gx/worker_pool.h"

namespace sdk::gx {
namespace {

inline void Unpack(uint32_t w, int32_t c[4]) {
  c[0] = int32_t(w & 255); c[1] = int32_t((w >> 8) & 255); c[2] = int32_t((w >> 16) & 255);
  c[3] = int32_t(w >> 24);
}

// The vertical filter: three source rows weighted by the seven coefficients
// (two for the row above, three for the row itself, two for the row below).
void FilteredPixel(const CopyState& cs, int32_t x, int32_t y, int32_t top, int32_t bottom,
                   int32_t out[4]) {
  const Efb& efb = TheEfb();
  const FilterWeights fw = WeightsOf(cs);
  const int32_t w0 = fw.above, w1 = fw.at, w2 = fw.below;
  const int32_t ya = y > top ? y - 1 : top, yb = y < bottom ? y + 1 : bottom;
  int32_t a[4], b[4], c[4];
  Unpack(efb.color[ya * Efb::kWidth + x], a);
  Unpack(efb.color[y * Efb::kWidth + x], b);
  Unpack(efb.color[yb * Efb::kWidth + x], c);
  for (int k = 0; k < 4; ++k) {
    int32_t v = (a[k] * w0 + b[k] * w1 + c[k] * w2 + 32) >> 6;
    out[k] = v > 255 ? 255 : (v < 0 ? 0 : v);
  }
}

}  // namespace

void RgbToYuv(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v) {
  *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
  *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
  *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

uint16_t NumXfbLines(uint16_t efbHeight, float yScale) {
  if (yScale <= 0.0f) return efbHeight;
  const uint32_t lines = uint32_t(float(efbHeight - 1) * yScale) + 1;
  return uint16_t(lines > 1024 ? 1024 : lines);
}

namespace {

// Rows [y0, y1) of a clear, built for the processor as the lane loops are.
GX_LANE_TARGETS void ClearRowsOf(const ClearJob& job, int32_t y0, int32_t y1) {
  Efb& efb = TheEfb();
  for (int32_t y = y0; y < y1; ++y) {
    FillWords(efb.color + y * Efb::kWidth + job.left, job.width, job.color, job.keepMask);
    if (job.writeZ) FillWords(efb.depth + y * Efb::kWidth + job.left, job.width, job.z, 0);
  }
}

// The scan-out's gamma curve of a setting (identity at 1.0), worked out once.
const uint8_t* GammaTable(uint8_t setting) {
  struct Table {
    uint8_t v[256];
    explicit Table(double g) { FillGammaCurve(g, v); }
  };
  static const Table k10(1.0), k17(double(1.7f)), k22(double(2.2f));
  return setting == GX_GM_1_7 ? k17.v : (setting == GX_GM_2_2 ? k22.v : k10.v);
}

// The display copy of one set of lines, with what every line needs worked out once.
struct DisplayJob {
  const CopyState* cs;
  int32_t left, top, height;
  uint32_t lines, stride;
  int32_t pairs;
  uint8_t* out;
  FilterWeights fw;
  bool gamma;
  const uint8_t* gammaTable = nullptr;  // 256 entries
  void (*line)(const DisplayJob&, uint32_t);
};

// The rows one display line reads: the source row and its neighbours above
// and below (the rectangle's edge rows stand in for those outside it).
struct LineRows {
  int32_t y, bottom;
  const uint32_t *above, *at, *below;
  uint8_t* out;
};

LineRows RowsOf(const DisplayJob& job, uint32_t j) {
  const CopyState& cs = *job.cs;
  int32_t sy = cs.yScale > 0.0f ? int32_t(float(j) / cs.yScale) : int32_t(j);
  if (sy >= job.height) sy = job.height - 1;
  const int32_t y = job.top + sy, bottom = job.top + job.height - 1;
  const int32_t ya = y > job.top ? y - 1 : job.top, yb = y < bottom ? y + 1 : bottom;
  const Efb& efb = TheEfb();
  return {y, bottom, efb.color + ya * Efb::kWidth + job.left, efb.color + y * Efb::kWidth + job.left,
          efb.color + yb * Efb::kWidth + job.left, job.out + j * job.stride};
}

// The pairs of a line from pixel x on, one pair at a time through FilteredPixel and RgbToYuv.
void DisplayTail(const DisplayJob& job, const LineRows& r, int32_t x) {
  const CopyState& cs = *job.cs;
  for (; x < job.pairs * 2; x += 2) {
    int32_t c0[4], c1[4];
    FilteredPixel(cs, job.left + x, r.y, job.top, r.bottom, c0);
    FilteredPixel(cs, job.left + x + 1, r.y, job.top, r.bottom, c1);
    for (int k = 0; k < 3; ++k) {
      c0[k] = job.gammaTable[c0[k]];
      c1[k] = job.gammaTable[c1[k]];
    }
    int32_t y0, y1, u, v, du, dv;
    RgbToYuv(c0[0], c0[1], c0[2], &y0, &du, &dv);
    RgbToYuv(c1[0], c1[1], c1[2], &y1, &du, &dv);
    RgbToYuv((c0[0] + c1[0] + 1) >> 1, (c0[1] + c1[1] + 1) >> 1, (c0[2] + c1[2] + 1) >> 1, &du, &u, &v);
    r.out[2 * x + 0] = uint8_t(y0);
    r.out[2 * x + 1] = uint8_t(u);
    r.out[2 * x + 2] = uint8_t(y1);
    r.out[2 * x + 3] = uint8_t(v);
  }
}

// Filter, gamma and YUV of one line. Eight pixels go side by side through the
// same integer arithmetic as FilteredPixel and RgbToYuv; a remainder of fewer
// than eight goes through those functions.
GX_LANE_TARGETS void DisplayLine(const DisplayJob& job, uint32_t j) {
  const LineRows r = RowsOf(job, j);
  const int32_t pixels = job.pairs * 2;
  const int32_t w0 = job.fw.above, w1 = job.fw.at, w2 = job.fw.below;
  const LaneI even = (LaneI{0, 1, 2, 3, 4, 5, 6, 7} & 1) == 0;
  int32_t x = 0;
  for (; x + kLanes <= pixels; x += kLanes) {
    LaneU a, b, c;
    std::memcpy(&a, r.above + x, sizeof a);
    std::memcpy(&b, r.at + x, sizeof b);
    std::memcpy(&c, r.below + x, sizeof c);
    LaneI ch[3];
    for (int k = 0; k < 3; ++k) {
      const LaneI va = LaneI((a >> (8 * k)) & 255), vb = LaneI((b >> (8 * k)) & 255);
      const LaneI vc = LaneI((c >> (8 * k)) & 255);
      const LaneI v = (va * w0 + vb * w1 + vc * w2 + 32) >> 6;
      const LaneI low = v < 0 ? SplatI(0) : v;
      ch[k] = low > 255 ? SplatI(255) : low;
    }
    if (job.gamma) {
      for (int k = 0; k < 3; ++k)
        for (int32_t i = 0; i < kLanes; ++i) ch[k][i] = job.gammaTable[ch[k][i]];
    }
    const LaneI luma = ((66 * ch[0] + 129 * ch[1] + 25 * ch[2] + 128) >> 8) + 16;
    // Each pair's mean colour, in both of its lanes.
    LaneI mean[3];
    for (int k = 0; k < 3; ++k) {
      const LaneI first = __builtin_shufflevector(ch[k], ch[k], 0, 0, 2, 2, 4, 4, 6, 6);
      const LaneI second = __builtin_shufflevector(ch[k], ch[k], 1, 1, 3, 3, 5, 5, 7, 7);
      mean[k] = (first + second + 1) >> 1;
    }
    const LaneI u = ((-38 * mean[0] - 74 * mean[1] + 112 * mean[2] + 128) >> 8) + 128;
    const LaneI v = ((112 * mean[0] - 94 * mean[1] - 18 * mean[2] + 128) >> 8) + 128;
    // Luma then chroma, byte by byte: eight 16-bit pairs (low byte first on
    // the little-endian host) in one store.
    typedef uint16_t Pairs __attribute__((vector_size(16)));
    const LaneI pair = (luma & 255) | ((even ? u : v) & 255) << 8;
    const Pairs bytes = __builtin_convertvector(pair, Pairs);
    std::memcpy(r.out + 2 * x, &bytes, sizeof bytes);
  }
  DisplayTail(job, r, x);
}

#if defined(__x86_64__)
// DisplayLine for AVX2 without gamma and with filter weights of at most 256
// together, so that every filtered sum fits 16 bits. A pixel's red and blue
// sit in the low bytes of its two 16-bit halves, green and alpha in the high
// ones; each channel pair is filtered side by side, and the colour-space sums
// are multiply-adds of those pairs, the same integer arithmetic as RgbToYuv.
#define GX_AVX2 __attribute__((target("avx2"), always_inline)) inline
// Sixteen 16-bit channels of three rows filtered: (a w0 + b w1 + c w2 + 32) >> 6, at most 255.
GX_AVX2 __m256i Filter16(__m256i a, __m256i b, __m256i c, __m256i w0, __m256i w1, __m256i w2) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)),
                                       _mm256_add_epi16(_mm256_mullo_epi16(c, w2), _mm256_set1_epi16(32)));
  return _mm256_min_epu16(_mm256_srli_epi16(sum, 6), _mm256_set1_epi16(255));
}
// Per pixel: (red, blue) . kRB + (green, alpha) . kG, rounded and shifted as RgbToYuv does.
GX_AVX2 __m256i ColourSum(__m256i rb, __m256i g, __m256i kRB, __m256i kG) {
  const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(rb, kRB), _mm256_madd_epi16(g, kG));
  return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(128)), 8);
}
// Two 16-bit weights, the first in the low half.
constexpr int32_t WeightPair(int16_t lo, int16_t hi) { return int32_t(uint16_t(lo)) | int32_t(hi) * 65536; }

__attribute__((target("avx2"))) void DisplayLineAvx2(const DisplayJob& job, uint32_t j) {
  const LineRows r = RowsOf(job, j);
  const int32_t pixels = job.pairs * 2;
  const __m256i w0 = _mm256_set1_epi16(int16_t(job.fw.above)), w1 = _mm256_set1_epi16(int16_t(job.fw.at));
  const __m256i w2 = _mm256_set1_epi16(int16_t(job.fw.below));
  const __m256i low = _mm256_set1_epi16(0xFF);
  // Weights of (red, blue) and (green, alpha) in luma, and in the chroma of
  // each pair: u in its first pixel, v in its second.
  const __m256i yRB = _mm256_set1_epi32(WeightPair(66, 25)), yG = _mm256_set1_epi32(WeightPair(129, 0));
  const __m256i uvRB = _mm256_setr_epi32(WeightPair(-38, 112), WeightPair(112, -18), WeightPair(-38, 112),
                                         WeightPair(112, -18), WeightPair(-38, 112), WeightPair(112, -18),
                                         WeightPair(-38, 112), WeightPair(112, -18));
  const __m256i uvG = _mm256_setr_epi32(WeightPair(-74, 0), WeightPair(-94, 0), WeightPair(-74, 0),
                                        WeightPair(-94, 0), WeightPair(-74, 0), WeightPair(-94, 0),
                                        WeightPair(-74, 0), WeightPair(-94, 0));
  const __m256i lumaBase = _mm256_set1_epi32(16), chromaBase = _mm256_set1_epi32(128);
  int32_t x = 0;
  for (; x + 8 <= pixels; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.above + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.at + x));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.below + x));
    const __m256i rb = Filter16(_mm256_and_si256(a, low), _mm256_and_si256(b, low), _mm256_and_si256(c, low),
                                w0, w1, w2);
    const __m256i g = Filter16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8), _mm256_srli_epi16(c, 8),
                               w0, w1, w2);
    const __m256i luma = _mm256_add_epi32(ColourSum(rb, g, yRB, yG), lumaBase);
    // Each pair's mean colour, in both of its pixels, gives u in the first
    // and v in the second.
    const __m256i mrb = _mm256_avg_epu16(rb, _mm256_shuffle_epi32(rb, 0xB1));
    const __m256i mg = _mm256_avg_epu16(g, _mm256_shuffle_epi32(g, 0xB1));
    const __m256i chroma = _mm256_add_epi32(ColourSum(mrb, mg, uvRB, uvG), chromaBase);
    // Filtered channels of 0..255 give luma 16..235 and chroma 16..240: each
    // fits its byte as it is.
    const __m256i word = _mm256_or_si256(luma, _mm256_slli_epi32(chroma, 8));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(word, word), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out + 2 * x), _mm256_castsi256_si128(packed));
  }
  DisplayTail(job, r, x);
}
#undef GX_AVX2
#endif

using LineFn = void (*)(const DisplayJob&, uint32_t);

// The build of DisplayLine the job and processor allow.
LineFn PickLine(const DisplayJob& job) {
#if defined(__x86_64__)
  const int32_t total = job.fw.above + job.fw.at + job.fw.below;
  if (!job.gamma && job.fw.above >= 0 && job.fw.at >= 0 && job.fw.below >= 0 && total <= 256 &&
      __builtin_cpu_supports("avx2"))
    return DisplayLineAvx2;
#endif
  return DisplayLine;
}

}  // namespace

void ClearRows(const ClearJob& job, int32_t y0, int32_t y1) { ClearRowsOf(job, y0, y1); }

ClearJob ClearJobOf(const CopyState& cs, const PixelState& ps, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
  ClampRect(left, top, width, height);
  ClearJob job{};
  job.left = left;
  job.width = width;
  job.y0 = top;
  job.y1 = top + height;
  std::memcpy(&job.color, cs.clear, 4);
  job.color = QuantizeColor(ps.pixelFmt, job.color);
  // The clear obeys the update masks, as drawing does.
  if (!ps.colorUpdate) job.keepMask |= 0x00FFFFFFu;
  if (!ps.alphaUpdate) job.keepMask |= 0xFF000000u;
  job.writeZ = ps.zUpdate != 0;
  job.z = cs.clearZ & 0xFFFFFF;
  return job;
}

void ClearRect(const CopyState& cs, const PixelState& ps, int32_t left, int32_t top,
               int32_t width, int32_t height) {
  ClearJob job = ClearJobOf(cs, ps, left, top, width, height);
  const int32_t rows = job.y1 - job.y0;
  // Whole rows: the raster threads share them.
  RasterizeParallel(
      [](void* ctx, uint32_t part, uint32_t parts) {
        const ClearJob& j = *static_cast<const ClearJob*>(ctx);
        const int32_t n = j.y1 - j.y0;
        ClearRows(j, j.y0 + PartStart(n, part, parts), j.y0 + PartStart(n, part + 1, parts));
      },
      &job, uint32_t(rows), uint64_t(job.width) * uint64_t(rows));
}

namespace {

// A display copy and the clear after it as one piece of parallel work. Lines
// read their neighbours, so no row is cleared before every line is copied:
// the threads take runs of lines, and once none is left to take each waits
// for the runs still being copied before it takes runs of rows to clear.
struct CopyThenClear {
  static constexpr int32_t kRun = 8;  // lines or rows a take
  const DisplayJob* copy;
  const ClearJob* clear;  // null: no clear
  std::atomic<int32_t> nextLine{0}, copied{0}, nextRow{0};

  void Run() {
    const int32_t lines = int32_t(copy->lines);
    for (int32_t j; (j = nextLine.fetch_add(kRun, std::memory_order_relaxed)) < lines;) {
      const int32_t end = std::min(j + kRun, lines);
      for (int32_t line = j; line < end; ++line) copy->line(*copy, uint32_t(line));
      copied.fetch_add(end - j, std::memory_order_release);
    }
    if (clear == nullptr) return;
    // Only runs other threads took and are copying are left, so the wait is short.
    for (uint32_t i = 1; copied.load(std::memory_order_acquire) < lines; ++i) {
      CpuPause();
      if ((i & 1023) == 0) std::this_thread::yield();
    }
    const int32_t rows = clear->y1 - clear->y0;
    for (int32_t r; (r = nextRow.fetch_add(kRun, std::memory_order_relaxed)) < rows;)
      ClearRows(*clear, clear->y0 + r, clear->y0 + std::min(r + kRun, rows));
  }
};

}  // namespace

bool CopyDisplay(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear) {
  int32_t left = cs.dispLeft, top = cs.dispTop, width = cs.dispWidth, height = cs.dispHeight;
  ClampRect(left, top, width, height);
  const uint32_t stride = uint32_t(cs.dispDstWidth) * 2;
  const uint32_t lines = NumXfbLines(uint16_t(height), cs.yScale);
  const uint32_t bytes = stride * lines;
  uint8_t* out = GuestRange(dest, bytes);
  if (out == nullptr) {
    ReportBadAccess("display copy", dest, bytes);
    return false;
  }
  if (height <= 0) {
    if (clear) ClearRect(cs, ps, cs.dispLeft, cs.dispTop, cs.dispWidth, cs.dispHeight);
    return true;
  }
  DisplayJob job;
  job.cs = &cs;
  job.left = left;
  job.top = top;
  job.height = height;
  job.lines = lines;
  job.stride = stride;
  job.pairs = std::min<int32_t>(width, cs.dispDstWidth) / 2;
  job.out = out;
  job.fw = WeightsOf(cs);
  job.gamma = cs.gamma == GX_GM_1_7 || cs.gamma == GX_GM_2_2;
  job.gammaTable = GammaTable(cs.gamma);
  job.line = PickLine(job);
  const ClearJob clearJob = ClearJobOf(cs, ps, cs.dispLeft, cs.dispTop, cs.dispWidth, cs.dispHeight);
  CopyThenClear work;
  work.copy = &job;
  work.clear = clear ? &clearJob : nullptr;
  const int32_t clearRows = clear ? clearJob.y1 - clearJob.y0 : 0;
  const uint64_t pixels = uint64_t(job.pairs) * 2 * lines + uint64_t(clearJob.width) * uint64_t(clearRows);
  RasterizeParallel([](void* ctx, uint32_t, uint32_t) { static_cast<CopyThenClear*>(ctx)->Run(); }, &work,
                    (lines + CopyThenClear::kRun - 1) / CopyThenClear::kRun, pixels);
  return true;
}

}  // namespace sdk::gx
