// The MAD decoder routines: code tables, dequantiser, inverse transform and
// macroblocks, against values worked out by hand from the bit stream layout.
#include "movie/maddec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/movie/madencoder.h"

namespace {

using madtool::BitWriter;
using madtool::Picture;

TEST(MadTables, CoefficientCodesAreTheStandardSetAndPrefixFree) {
  // Longest level per run in the standard table.
  std::map<int, int> maxLevel = {{0, 40}, {1, 18}, {2, 5}, {3, 4}, {4, 3}, {5, 3}, {6, 3}, {7, 2}, {8, 2},
                                 {9, 2},  {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}};
  for (int r = 17; r <= 31; ++r) maxLevel[r] = 1;
  std::map<std::pair<int, int>, int> seen;
  std::vector<std::string> codes = {"10", "000001"};  // end of block, escape
  for (int i = 0; i < MAD_numcoefcodes; ++i) {
    const MAD_COEFCODE& c = MAD_coefcodes[i];
    ++seen[{c.run, c.level}];
    std::string s;
    for (int b = c.length - 1; b >= 0; --b) s += char('0' + ((c.code >> b) & 1));
    codes.push_back(s);
    EXPECT_GE(c.length + 1, 3);
    EXPECT_LE(c.length + 1, 17);
  }
  int expected = 0;
  for (const auto& [run, level] : maxLevel) {
    for (int l = 1; l <= level; ++l) EXPECT_EQ(seen[std::make_pair(run, l)], 1) << run << "/" << l;
    expected += level;
  }
  EXPECT_EQ(MAD_numcoefcodes, expected);
  for (size_t a = 0; a < codes.size(); ++a)
    for (size_t b = 0; b < codes.size(); ++b)
      if (a != b) {
        EXPECT_NE(codes[b].rfind(codes[a], 0), 0u) << codes[a] << " prefixes " << codes[b];
      }
}

TEST(MadTables, DequantisationFollowsTheScaledMatrix) {
  // (P[k] * ((q * W[k]) << 13) + 0x8000) >> 16 with P[1] = P[8] = 5906, P[63] = 107619.
  struct Case {
    int k, q;
    int32_t value;
  } cases[] = {
      {0, 5, 65536},      // the DC multiplier is fixed
      {63, 1, 1116547},   // 107619 * 83 * 8192 / 65536, rounded
      {1, 2, 23624},      // 5906 * 32 * 8192 / 65536 exactly
      {8, 1, 11812},      // P[8] = P[1], W[8] = W[1] = 16
      {1, -2, -23624},    // a negative quantiser flips the sign
  };
  for (const Case& c : cases) EXPECT_EQ(MAD_dequant(c.k, c.q), c.value) << c.k << " q " << c.q;
}

TEST(MadIdct, MatchesTheScaledCosineTransformOverRandomBlocks) {
  // Each pass is y_j = sum_u x_u g(u) cos((2j + 1) u pi / 16), g(0) = 1,
  // g(u) = 2 cos(u pi / 16) (the dequantiser carries the rest of the scaling);
  // coefficient 8u + v drives column frequency u and row frequency v.
  auto c = [](int i) { return i == 0 ? 1.0 : 2.0 * std::cos(i * M_PI / 16.0); };
  std::mt19937 rng(41);
  for (int trial = 0; trial < 200; ++trial) {
    int32_t in[64] = {};
    const int nonzero = 1 + trial % 12;
    for (int n = 0; n < nonzero; ++n) in[rng() % 64] = int32_t(rng() % (1 << 21)) - (1 << 20);
    int32_t out[64];
    MAD_idct(in, out);
    // The 16-bit constants and the rounding of each product: a few parts in 10^5.
    double scale = 0;
    for (int k = 0; k < 64; ++k) scale += std::abs(double(in[k])) * 4.0;
    const double tolerance = 8.0 + scale * 1e-5;
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col) {
        double ideal = 0;
        for (int u = 0; u < 8; ++u)
          for (int v = 0; v < 8; ++v)
            ideal += in[8 * u + v] * c(u) * c(v) * std::cos((2 * r + 1) * v * M_PI / 16) *
                     std::cos((2 * col + 1) * u * M_PI / 16);
        ASSERT_NEAR(out[r * 8 + col], ideal, tolerance) << "trial " << trial << " at " << r << "," << col;
      }
  }
}

TEST(MadIdct, ADcOnlyGroupGivesItsDcEverywhere) {
  int32_t in[64] = {};
  in[0] = 5 << 16;
  int32_t out[64];
  MAD_idct(in, out);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 5 << 16);
}

// A 16x16 key frame whose six blocks are DC-only.
std::vector<uint8_t> DcKey(const int dc[6]) {
  BitWriter w;
  for (int b = 0; b < 6; ++b) madtool::PutCoefficients(&w, dc[b], {});
  return w.Finish();
}

bool DecodeOne(const std::vector<uint8_t>& bits, bool predicted, const Picture* ref, Picture* out, int q = 1) {
  return madtool::Decode(bits, predicted, q, ref, out);
}

TEST(MadMacroblock, DcOnlyBlocksFillWithTheirValue) {
  const int dc[6] = {0, 3, -128, 127, -10, 20};
  Picture p(16, 16);
  ASSERT_TRUE(DecodeOne(DcKey(dc), false, nullptr, &p));
  EXPECT_EQ(p.y[0], 128);          // Y0: DC 0
  EXPECT_EQ(p.y[8], 131);          // Y1: DC 3
  EXPECT_EQ(p.y[8 * 16], 0);       // Y2: DC -128
  EXPECT_EQ(p.y[15 * 16 + 15], 255);  // Y3: DC 127
  EXPECT_EQ(p.u[63], 118);
  EXPECT_EQ(p.v[0], 148);
}

TEST(MadMacroblock, OneCoefficientShapesTheColumns) {
  // Scan position 1 is coefficient 8 (column frequency 1); level 64 at q 1 is
  // 64 * 11812 / 65536 = 11.535 in samples, times 2 cos(pi / 16) cos((2x + 1) pi / 16) per
  // column: x = 0 gives 22.19, x = 3 gives 4.41, x = 4 gives -4.41; the integer
  // part rounds down.
  BitWriter w;
  madtool::PutCoefficients(&w, 0, {{1, 64}});
  for (int b = 1; b < 6; ++b) madtool::PutCoefficients(&w, 0, {});
  Picture p(16, 16);
  ASSERT_TRUE(DecodeOne(w.Finish(), false, nullptr, &p));
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(p.y[row * 16 + 0], 150);
    EXPECT_EQ(p.y[row * 16 + 3], 132);
    EXPECT_EQ(p.y[row * 16 + 4], 123);
    EXPECT_EQ(p.y[row * 16 + 7], 105);
  }
}

// A 32x32 reference of DC-only blocks, each its own value.
Picture DcReference() {
  BitWriter w;
  for (int mb = 0; mb < 4; ++mb)
    for (int b = 0; b < 6; ++b) madtool::PutCoefficients(&w, mb * 24 + b * 4 - 40, {});
  Picture ref(32, 32);
  EXPECT_TRUE(DecodeOne(w.Finish(), false, nullptr, &ref));
  return ref;
}

TEST(MadMacroblock, PredictedBlocksCopyTheMovedReferencePlusTwiceTheirDelta) {
  const Picture ref = DcReference();
  struct Case {
    const char* name;
    int dx, dy, delta;
  } cases[] = {{"still copy", 0, 0, 0}, {"brighter by 6", 0, 0, 3}, {"moved (-3, 5)", -3, 5, -2}};
  for (const Case& c : cases) {
    // Macroblock (16, 0) is predicted; the other three are intra DC 0.
    BitWriter w;
    for (int mb = 0; mb < 4; ++mb) {
      if (mb == 1) {
        w.Put(1, 1);  // all six predicted
        madtool::PutMotion(&w, c.dx);
        madtool::PutMotion(&w, c.dy);
        for (int b = 0; b < 6; ++b) madtool::PutMotion(&w, c.delta);
      } else {
        w.Put(0b00, 2);
        for (int b = 0; b < 6; ++b) madtool::PutCoefficients(&w, 0, {});
      }
    }
    Picture p(32, 32);
    ASSERT_TRUE(DecodeOne(w.Finish(), true, &ref, &p)) << c.name;
    for (int y = 0; y < 16; ++y)
      for (int x = 16; x < 32; ++x) {
        const int want = std::min(255, std::max(0, ref.y[(y + c.dy) * 32 + x + c.dx] + 2 * c.delta));
        ASSERT_EQ(p.y[y * 32 + x], want) << c.name << " at " << x << "," << y;
      }
    // Chroma moves by the vector halved with an arithmetic shift: (-3, 5) is (-2, 2).
    const int cdx = c.dx >> 1, cdy = c.dy >> 1;
    for (int y = 0; y < 8; ++y)
      for (int x = 8; x < 16; ++x)
        ASSERT_EQ(p.u[y * 16 + x], std::min(255, std::max(0, ref.u[(y + cdy) * 16 + x + cdx] + 2 * c.delta)))
            << c.name;
    EXPECT_EQ(p.y[0], 128) << "intra macroblocks decode beside predicted ones";
  }
}

TEST(MadMacroblock, BrighteningClampsAt255) {
  Picture ref(16, 16);
  std::fill(ref.y.begin(), ref.y.end(), 253);
  std::fill(ref.u.begin(), ref.u.end(), 128);
  std::fill(ref.v.begin(), ref.v.end(), 128);
  BitWriter w;
  w.Put(1, 1);
  madtool::PutMotion(&w, 0);
  madtool::PutMotion(&w, 0);
  for (int b = 0; b < 6; ++b) madtool::PutMotion(&w, 3);
  Picture p(16, 16);
  ASSERT_TRUE(DecodeOne(w.Finish(), true, &ref, &p));
  EXPECT_EQ(p.y[0], 255);
  EXPECT_EQ(p.u[0], 134);
}

TEST(MadMacroblock, MixedModeTakesFlagsFromVToY0) {
  const Picture ref = DcReference();
  BitWriter w;
  w.Put(0b01, 2);
  w.Put(0b100001, 6);  // V and Y0 predicted, the rest intra
  madtool::PutMotion(&w, 0);
  madtool::PutMotion(&w, 0);
  for (int b = 0; b < 6; ++b) {
    if (b == 0 || b == 5) madtool::PutMotion(&w, 1);
    else madtool::PutCoefficients(&w, 7, {});
  }
  Picture p(32, 32);
  const std::vector<uint8_t> bits = w.Finish();
  MAD_initdecode(bits.data(), int(bits.size()), true, 1);
  ASSERT_TRUE(MAD_decodemacroblock(ref.y.data(), ref.u.data(), ref.v.data(), p.y.data(), p.u.data(), p.v.data(),
                                   32, 32, 0, 0));
  EXPECT_EQ(p.y[0], ref.y[0] + 2);
  EXPECT_EQ(p.y[8], 135);
  EXPECT_EQ(p.u[0], 135);
  EXPECT_EQ(p.v[0], ref.v[0] + 2);
}

TEST(MadMacroblock, CorruptStreamsAreRefused) {
  const Picture ref = DcReference();
  struct Case {
    const char* name;
    bool predicted;
    bool withReference;
    std::vector<uint8_t> bits;
  };
  std::vector<Case> cases;
  {
    BitWriter w;  // escape with run 63 after the DC: position 64
    w.Put(0, 8);
    w.Put(0b000001, 6);
    w.Put(1, 10);
    w.Put(63, 6);
    w.Put(0b10, 2);
    cases.push_back({"run past the block", false, false, w.Finish()});
  }
  {
    BitWriter w;
    w.Put(1, 1);
    madtool::PutMotion(&w, -1);
    madtool::PutMotion(&w, 0);
    for (int b = 0; b < 6; ++b) madtool::PutMotion(&w, 0);
    cases.push_back({"vector left of the plane", true, true, w.Finish()});
  }
  {
    BitWriter w;
    w.Put(1, 1);
    madtool::PutMotion(&w, 0);
    madtool::PutMotion(&w, -1);
    for (int b = 0; b < 6; ++b) madtool::PutMotion(&w, 0);
    cases.push_back({"vector above the plane", true, true, w.Finish()});
  }
  {
    BitWriter w;
    w.Put(1, 1);
    madtool::PutMotion(&w, 0);
    madtool::PutMotion(&w, 0);
    for (int b = 0; b < 6; ++b) madtool::PutMotion(&w, 0);
    cases.push_back({"predicted without reference", true, false, w.Finish()});
  }
  {
    const int dc[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> bits = DcKey(dc);
    bits.resize(4);
    cases.push_back({"payload cut short", false, false, bits});
  }
  {
    BitWriter w;  // nine zero bits then a pattern no long code has
    w.Put(0, 8);
    w.Put(0, 9);
    w.Put(0, 8);
    cases.push_back({"no such code", false, false, w.Finish()});
  }
  for (const Case& c : cases) {
    Picture p(32, 32);
    MAD_initdecode(c.bits.data(), int(c.bits.size()), c.predicted, 1);
    const Picture* r = c.withReference ? &ref : nullptr;
    EXPECT_FALSE(MAD_decodemacroblock(r ? r->y.data() : nullptr, r ? r->u.data() : nullptr,
                                      r ? r->v.data() : nullptr, p.y.data(), p.u.data(), p.v.data(), 32, 32, 0, 0))
        << c.name;
  }
}

TEST(MadEncoder, KeyAndPredictedFramesComeBackClose) {
  Picture a(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) a.y[size_t(y * 64 + x)] = uint8_t(40 + x * 2 + y);
  for (size_t i = 0; i < a.u.size(); ++i) {
    a.u[i] = uint8_t(100 + i % 32);
    a.v[i] = uint8_t(160 - i % 24);
  }
  madtool::EncodeOptions o;
  o.quantiser = 1;
  Picture key(64, 48);
  ASSERT_TRUE(madtool::Decode(madtool::EncodeKey(a, o), false, 1, nullptr, &key));
  long err = 0;
  for (size_t i = 0; i < a.y.size(); ++i) err += std::abs(int(a.y[i]) - int(key.y[i]));
  EXPECT_LT(err / long(a.y.size()), 3);
  // The same picture moved two pixels left is predicted from the first.
  Picture b = a;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 62; ++x) b.y[size_t(y * 64 + x)] = a.y[size_t(y * 64 + x + 2)];
  Picture pred(64, 48);
  const std::vector<uint8_t> bits = madtool::EncodePredicted(b, key, o);
  ASSERT_TRUE(madtool::Decode(bits, true, 1, &key, &pred));
  err = 0;
  for (size_t i = 0; i < b.y.size(); ++i) err += std::abs(int(b.y[i]) - int(pred.y[i]));
  EXPECT_LT(err / long(b.y.size()), 4);
  EXPECT_LT(bits.size(), madtool::EncodeKey(b, o).size()) << "prediction is cheaper than intra";
}

}  // namespace
