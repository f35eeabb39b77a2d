// The low-pass and high-pass controls on a playing sound. On the software mixer
// they change the spectrum of white noise in the WAV output by the stages'
// coefficients; a hardware voice has no main-path filter, so the controls leave
// its filter fields as the start set them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "sdk/ax/ax.h"
#include "tests/audio/engine/wav_engine_fixture.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tools/bank/bank.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 32000.0;

// Uniform white noise from a fixed generator, within +-6000.
std::vector<int> Noise(int n) {
  std::vector<int> v;
  uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v.push_back(int(x >> 16) % 12001 - 6000);
  }
  return v;
}

class Filters : public WavEngineTest {
 public:
  using WavEngineTest::Start;
  int AddBank(const std::string& text) {
    bank::Bank description;
    std::string error;
    EXPECT_TRUE(bank::Parse(text, &description, &error)) << error;
    const std::vector<uint8_t> image = bank::Write(description);
    return WavEngineTest::AddBank(image);
  }
};

enum class Control { None, LowPass, HighPass };

// Plays the noise on a mixer voice with one control applied after the start
// and returns the left channel of 300 ms of output.
std::vector<double> Render(Filters* f, Control control, int cutoff, const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  f->Start(path);
  std::string samples = "  samples";
  for (const int s : Noise(16000)) samples += " " + std::to_string(s);
  const int slot = f->AddBank("patch\ntimbre\n" + samples + "\n");
  Snd::SNDPLAYOPTS o;
  Snd::SNDplaysetdef(&o);
  const int handle = Snd::SNDBANK_play(slot, 0, &o);
  EXPECT_GE(handle, 0);
  EXPECT_EQ(Snd::sndvoices().voices[Snd::SNDVOICEI_get(handle)].kind & Snd::kKindSoftware, Snd::kKindSoftware);
  if (control == Control::LowPass) {
    EXPECT_GE(Snd::SNDCTRL_lowpass(handle, cutoff), 0);
  } else if (control == Control::HighPass) {
    EXPECT_GE(Snd::SNDCTRL_highpass(handle, cutoff), 0);
  }
  OSHostAdvanceTicks(OSMillisecondsToTicks(300));
  Snd::SNDSYS_restore();
  // The file follows the virtual clock, which runs on across renders: this
  // render is its last 300 ms.
  const std::vector<int16_t> wav = ReadWavSamples(path);
  const size_t frames = 9600;
  std::vector<double> left;
  for (size_t i = wav.size() >= 2 * frames ? wav.size() - 2 * frames : 0; i < wav.size(); i += 2)
    left.push_back(wav[i]);
  return left;
}

// The one-pole low-pass y = b y + a x for a control of `cutoff` hertz: the driver
// hands the mixer cutoff / (rate / 2), the mixer a cut-off of that times the rate,
// and the stage a = 2 (hz * 128) / (rate * 256), b = 1 - a.
double LowPassPower(int cutoff, double hz) {
  const double mixerHz = std::round(cutoff / (0.5 * kRate) * kRate);
  const double a = 2.0 * (mixerHz * 128.0) / (kRate * 256.0), b = 1.0 - a;
  const double w = 2.0 * kPi * hz / kRate;
  return a * a / (1.0 - 2.0 * b * std::cos(w) + b * b);
}

// The 9-tap high-pass: fc = (hz * 256 / 128) / (rate * 256 / 256), ideal low-pass
// taps through a Hamming window, negated, 1 added to the centre.
double HighPassPower(int cutoff, double hz) {
  const double fc = std::min((cutoff * 256.0 / 128.0) / (kRate * 256.0 / 256.0), 0.8);
  double h[5];
  for (int k = 0; k <= 4; ++k) {
    const double ideal = k == 0 ? fc : std::sin(fc * kPi * k) / (kPi * k);
    h[k] = -ideal * (0.54 - 0.46 * std::cos(kPi * (4 - k) / 4.0));
  }
  h[0] += 1.0;
  const double w = 2.0 * kPi * hz / kRate;
  double response = h[0];
  for (int k = 1; k <= 4; ++k) response += 2.0 * h[k] * std::cos(w * k);
  return response * response;
}

// The filtered output's power over the open output's in the bins within 100 Hz
// of `hz`, and what the stage's response gives over the same bins.
struct Band {
  double measured, expected;
};
Band Measure(const std::vector<double>& open, const std::vector<double>& filtered, size_t from, size_t n,
             double hz, double (*power)(int, double), int cutoff) {
  double po = 0, pf = 0, pe = 0;
  const int centre = int(std::lround(hz * double(n) / kRate));
  const int half = int(100.0 * double(n) / kRate);
  for (int k = centre - half; k <= centre + half; ++k) {
    std::complex<double> xo, xf;
    for (size_t i = 0; i < n; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n));
      const std::complex<double> e = std::polar(window, -2.0 * kPi * double(k) * double(i) / double(n));
      xo += open[from + i] * e;
      xf += filtered[from + i] * e;
    }
    po += std::norm(xo);
    pf += std::norm(xf);
    pe += std::norm(xo) * power(cutoff, double(k) * kRate / double(n));
  }
  return {10.0 * std::log10(pf / po), 10.0 * std::log10(pe / po)};
}

TEST_F(Filters, LowAndHighPassShapeWhiteNoiseByTheirCoefficients) {
  const std::vector<double> open = Render(this, Control::None, 0, "filter_open.wav");
  size_t from = 0;
  while (from < open.size() && open[from] == 0.0) ++from;
  ASSERT_LT(from, open.size());
  from += 1000;  // past the start's gain ramp
  const size_t n = 4096;
  ASSERT_GE(open.size(), from + n);
  struct Case {
    Control control;
    int cutoff;
    double (*power)(int, double);
    double hz[4];  // two below the cut-off, two above
    const char* why;
  };
  const Case cases[] = {
      {Control::LowPass, 2000, LowPassPower, {500, 1000, 4000, 8000}, "one pole: falls towards 6 dB an octave"},
      {Control::HighPass, 2000, HighPassPower, {500, 1000, 4000, 8000}, "9 taps: a broad transition"},
  };
  for (const Case& c : cases) {
    const std::vector<double> filtered = Render(this, c.control, c.cutoff, "filter_on.wav");
    ASSERT_GE(filtered.size(), from + n);
    double previous = 0;
    for (int i = 0; i < 4; ++i) {
      const Band b = Measure(open, filtered, from, n, c.hz[i], c.power, c.cutoff);
      EXPECT_NEAR(b.measured, b.expected, 0.2) << c.why << ": " << c.hz[i] << " Hz";
      // Low-pass: each higher frequency loses more; high-pass: each keeps more.
      if (i > 0) {
        if (c.control == Control::LowPass) {
          EXPECT_LT(b.measured, previous) << c.hz[i];
        } else {
          EXPECT_GT(b.measured, previous) << c.hz[i];
        }
      }
      previous = b.measured;
    }
  }
}

TEST_F(Filters, HardwareVoicesKeepTheirFilterFields) {
  // The remote output's one-pole is the only filter a hardware voice has: on at
  // 3000 Hz when hardware voices feed the controllers' speakers, else off.
  uint16_t a3000 = 0, b3000 = 0;
  AXGetLpfCoefs(3000, &a3000, &b3000);
  struct Case {
    uint16_t remoteFlags;
    uint16_t on, a0, b0;
  };
  const Case cases[] = {{0, 0, 0, 0}, {0x4, 1, a3000, b3000}};
  for (const Case& c : cases) {
    Start("");
    Snd::snddrv().remoteFlags = c.remoteFlags;
    const int slot = AddBank("patch\ntimbre\n  flags 0x200\n  samples 100 200 300 400 500 600 700 800\n");
    Snd::SNDPLAYOPTS o;
    Snd::SNDplaysetdef(&o);
    const int handle = Snd::SNDBANK_play(slot, 0, &o);
    ASSERT_GE(handle, 0);
    const int master = Snd::SNDVOICEI_get(handle);
    ASSERT_TRUE(Snd::sndvoices().voices[master].kind & Snd::kKindHardware);
    const AXVPB* voice = Snd::snddrv().voices[master].voice;
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Snd::SNDCTRL_lowpass(handle, 2000), master);
    EXPECT_EQ(Snd::SNDCTRL_highpass(handle, 300), master);
    EXPECT_EQ(voice->pb.lpfOn, c.on) << c.remoteFlags;
    EXPECT_EQ(voice->pb.lpfA0, c.a0) << c.remoteFlags;
    EXPECT_EQ(voice->pb.lpfB0, c.b0) << c.remoteFlags;
    EXPECT_EQ(Snd::snddrv().voices[master].playing, 1);
    Snd::SNDstop(handle);
    // An ended sound: nothing to steer.
    EXPECT_EQ(Snd::SNDCTRL_lowpass(handle, 2000), -8);
    EXPECT_EQ(Snd::SNDCTRL_highpass(handle, 300), -8);
    Snd::SNDSYS_restore();
  }
}

}  // namespace
