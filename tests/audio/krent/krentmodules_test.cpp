#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "audio/engine/krentmodules.h"
#include "audio/engine/sndmath.h"

namespace {

using KrentDef::ModuleState;

int32_t F(float v) { return std::bit_cast<int32_t>(v); }

// Runs one module on its own over a sequence of updates; `feed` writes the
// inputs for update i before the call.
struct Module {
  int kind;
  std::vector<int32_t> words;
  int32_t Step() {
    ModuleState s{words.data(), int(words.size())};
    return Snd::sndkrentfuncs[kind](&s);
  }
};

struct Period : ::testing::Test {
  void SetUp() override { Snd::SNDKRENT_setperiod(10.0f); }
};

struct Case {
  const char* what;
  int kind;
  std::vector<int32_t> words;
  int32_t result;
};

TEST_F(Period, OneUpdateOfEachArithmeticModule) {
  const Case cases[] = {
      {"counter advances", 6, {0, 3, 2, 1, 1, -1}, 3},
      {"counter wraps to the minimum above the maximum", 6, {0, 3, 3, 1, 1, -1}, 0},
      {"counter wraps to the maximum below the minimum", 6, {0, 3, 0, -1, 1, -1}, 3},
      {"counter with step 0 holds", 6, {0, 3, 2, 0, 1, -1}, 2},
      {"counter with clock 0 holds", 6, {0, 3, 2, 1, 0, -1}, 2},
      {"counter preset within range", 6, {0, 3, 2, 1, 1, 1}, 1},
      {"random over a range of 1 is the minimum", 7, {5, 1, 0, 1}, 5},
      {"random without a trigger keeps the last", 7, {5, 10, 42, 0}, 42},
      {"weighted picks the only weight, plus the base", 9, {10, 3, 0, 1, 0, 100, 0}, 11},
      {"state generator: value of the first set input", 12, {2, 9, 10, 20, 0, 1}, 20},
      {"state generator: none set keeps the output", 12, {2, 9, 10, 20, 0, 0}, 9},
      {"merge of 0 and 5", 13, {2, 0, 5}, 1},
      {"merge of zeros", 13, {2, 0, 0}, 0},
      {"mux select 1 is the first", 17, {3, 1, 11, 22, 33}, 11},
      {"mux select 2", 17, {3, 2, 11, 22, 33}, 22},
      {"mux select 0 gives 0", 17, {3, 0, 11, 22, 33}, 0},
      {"mux select past the count gives 0", 17, {3, 4, 11, 22, 33}, 0},
      {"min of three", 19, {3, 4, -2, 9}, -2},
      {"min of one is the first", 19, {1, 4, -2}, 4},
      {"max of three", 20, {3, 4, -2, 9}, 9},
      {"scale 0.5 of 3 x 5, 7.5 rounds away from zero", 21, {2, F(0.5f), 3, 5}, 8},
      {"add three", 22, {3, 1, 2, 3}, 6},
      {"subtract", 23, {5, 7}, -2},
      {"multiply", 24, {-6, 7}, -42},
      {"divide truncates toward zero", 25, {7, -2}, -3},
      {"divide by 0", 25, {7, 0}, 0},
      {"divide of the smallest by -1 wraps", 25, {INT_MIN, -1}, INT_MIN},
      {"modulo keeps the dividend's sign", 26, {-7, 2}, -1},
      {"modulo by 0", 26, {7, 0}, 0},
      {"modulo of the smallest by -1", 26, {INT_MIN, -1}, 0},
      {"add with maximum", 30, {3, 7, 2, 4, 4}, 7},
      {"add below the maximum", 30, {2, 7, 2, 4}, 6},
      {"subtract with minimum", 31, {0, 3, 5}, 0},
      {"multiply with maximum", 32, {100, 20, 20}, 100},
      {"min2", 33, {3, -1}, -1},
      {"max2", 34, {3, -1}, 3},
      {"scale2 0.25 x 3 x 2 = 1.5", 35, {F(0.25f), 3, 2}, 2},
      {"scale2 of negatives rounds away from zero", 35, {F(0.25f), -3, 2}, -2},
      {"add2", 36, {3, -1}, 2},
      {"oscillator with period 0", 28, {0, 0, 0, 100}, 0},
      {"create fires its word", 3, {1}, 1},
      {"destructor fires its flag", 0, {1}, 1},
      {"class data gives the first word", 1, {2, 77, 88}, 77},
      {"a record too short for its count reads nothing past its end", 22, {1000, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    Module m{c.kind, c.words};
    EXPECT_EQ(m.Step(), c.result) << c.what;
  }
}

// Sequences: each row the inputs of one update and the result expected.
TEST_F(Period, TriggersOverSeveralUpdates) {
  // On range 10..20, reset range 0..5, armed.
  Module range{10, {10, 20, 0, 5, 1, 0, 0}};
  const int32_t in[] = {12, 15, 25, 12, 3, 12};
  const int32_t fire[] = {1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    range.words[6] = in[i];
    EXPECT_EQ(range.Step(), fire[i]) << "update " << i;
  }
  // Delay 20 ms at 10 ms an update: fires on the third update after the
  // trigger; a second trigger while counting starts again from 0.
  Module delay{11, {F(-1.0f), 0, 0, 20}};
  const int32_t trig[] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  const int32_t out[] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 10; ++i) {
    delay.words[2] = trig[i];
    EXPECT_EQ(delay.Step(), out[i]) << "update " << i;
  }
  // Demux: the previous output is cleared when the selection moves.
  Module demux{18, {2, 0, 1, 7, 0, 0}};
  EXPECT_EQ(demux.Step(), 7);
  EXPECT_EQ(demux.words[4], 7);
  demux.words[2] = 2;
  demux.Step();
  EXPECT_EQ(demux.words[4], 0);
  EXPECT_EQ(demux.words[5], 7);
  // The create module fires once.
  Module create{3, {1}};
  EXPECT_EQ(create.Step(), 1);
  EXPECT_EQ(create.Step(), 0);
}

TEST_F(Period, EnvelopeRunsHoldsAndReleases) {
  // Start level 0; segment 0: 20 ms to 100; segment 1 (release): 20 ms to 50.
  const std::vector<int32_t> env = {0, 0, 0, F(0), F(0), F(0), 2, 1, F(0),
                                    F(20), F(100), F(20), F(50)};
  struct Row {
    std::vector<int32_t> controls, levels;
  };
  const Row rows[] = {
      // 0 + 50 a step; 100 reached, segment 1 at -25 a step; then nothing follows.
      {{1, 1, 1, 1, 1}, {50, 100, 75, 0, 0}},
      // Release from segment 0 jumps to segment 1 from the level reached.
      {{1, 3, 3}, {50, 50, 0}},
      // Hold keeps the level; off clears it.
      {{1, 2, 2, 0}, {50, 50, 50, 0}},
  };
  for (const Row& r : rows) {
    Module m{14, env};
    for (size_t i = 0; i < r.controls.size(); ++i) {
      m.words[0] = r.controls[i];
      EXPECT_EQ(m.Step(), r.levels[i]) << "update " << i;
    }
  }
}

TEST_F(Period, AnEnvelopeReleaseBeforeItsFirstSegmentIsIgnored) {
  // Index and release segment far below zero: the release has nowhere to jump.
  Module m{14, {3, 0, INT_MIN, F(0), F(0), F(40), 2, INT_MIN + 1, F(0), F(20), F(100), F(20), F(50)}};
  EXPECT_EQ(m.Step(), 40);
  EXPECT_EQ(m.words[2], INT_MIN);
}

TEST_F(Period, TableLooksUpAndInterpolates) {
  // last input, output, input, width 4, count 3, minimum 0, maximum 10, scale, elements.
  const auto table = [](float scale, int width, std::vector<int32_t> elems) {
    std::vector<int32_t> w = {INT_MIN, 0, 0, width, int32_t(elems.size()), 0, 10, F(scale)};
    w.insert(w.end(), elems.begin(), elems.end());
    return Module{15, w};
  };
  struct Row {
    float scale;
    int width;
    int32_t input, result;
  };
  const Row rows[] = {
      {1.0f, 4, 1, 7},    // the element at 1
      {1.0f, 4, 99, 9},   // clipped to the maximum, the last element
      {1.0f, 4, -5, 5},   // clipped to the minimum
      {0.2f, 4, 5, 7},    // p = 1.0: element 1
      {0.2f, 4, 7, 8},    // p = 1.4: 7 + 0.4 x 2 = 7.8
      {0.2f, 4, 10, 9},   // p = 2.0: the last, j limited to it
      {1.0f, 1, 2, -56},  // 200 as a signed byte
  };
  for (const Row& r : rows) {
    Module m = table(r.scale, r.width, {5, 7, r.width == 1 ? 200 : 9});
    m.words[2] = r.input;
    EXPECT_EQ(m.Step(), r.result) << r.scale << " " << r.input;
  }
}

TEST_F(Period, DelayLineGivesTheInputOfTwoUpdatesBefore) {
  // Length 4, delay 20 ms at 10 ms: 20 / 10 + 0.5 = 2.5, two steps.
  Module m{16, {4, 0, 0, -1, 0, 20, 0, 0, 0, 0}};
  const int32_t out[] = {0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 6; ++i) {
    m.words[4] = i + 1;
    EXPECT_EQ(m.Step(), out[i]) << "update " << i;
  }
}

TEST_F(Period, OscillatorWaveformsAndRamp) {
  // Period 40 ms at 10 ms an update: phases 0.25, 0.5, 0.75, 0 (wrapped).
  struct Row {
    int waveform;
    int32_t values[4];
  };
  const Row rows[] = {
      {0, {100, 0, -100, 0}},  // sine: 100 x 65535 / 65536 rounds to 100
      {1, {0, 100, 100, 0}},   // square: 0 for the first half
      {2, {25, 50, 75, 0}},    // saw
      {3, {50, 100, 50, 0}},   // triangle
  };
  for (const Row& r : rows) {
    Module m{28, {r.waveform, F(0), 40, 100}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Step(), r.values[i]) << r.waveform << " " << i;
  }
  // Ramp from 0 to 100 over 40 ms at speed 1.0: 25 an update, stopping at 100.
  Module ramp{29, {F(0), F(0), 0, 0, 40, 4096, 100}};
  for (int32_t want : {25, 50, 75, 100, 100}) EXPECT_EQ(ramp.Step(), want);
  // Twice the speed; a time below 1 jumps.
  Module fast{29, {F(0), F(0), 0, 0, 40, 8192, 100}};
  for (int32_t want : {50, 100, 100}) EXPECT_EQ(fast.Step(), want);
  fast.words[6] = 30;
  fast.words[4] = 0;
  EXPECT_EQ(fast.Step(), 30);
}

TEST_F(Period, ShuffleTakesEachValueOncePerRound) {
  Snd::SNDI_randomseed(7);
  // trigger, new round, base 100, count 4, position, last, values.
  Module m{8, {1, 0, 100, 4, 0, 0, 0, 1, 2, 3}};
  int32_t previous = -1;
  for (int round = 0; round < 20; ++round) {
    std::set<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
      const int32_t v = m.Step();
      if (i == 0) {
        EXPECT_NE(v, previous) << "round " << round;
      }
      seen.insert(v);
      previous = v;
    }
    EXPECT_EQ(seen, (std::set<int32_t>{100, 101, 102, 103})) << "round " << round;
  }
  m.words[0] = 0;
  EXPECT_EQ(m.Step(), previous);
}

// Player kind 3 stands in for a sound source, counting its calls.
struct Calls {
  int play = 0, stop = 0, pause = 0, unpause = 0;
  bool alive = true, fail = false;
};
Calls gCalls;

struct Player : Period {
  void SetUp() override {
    Period::SetUp();
    gCalls = {};
    Snd::SNDKRENTplayerplayfn[3] = [](ModuleState*, const int32_t* e) {
      ++gCalls.play;
      return gCalls.fail ? -1 : 1000 + e[1];
    };
    Snd::SNDKRENTplayerstopfn[3] = [](ModuleState*) { ++gCalls.stop; };
    Snd::SNDKRENTplayerpausefn[3] = [](ModuleState*) { ++gCalls.pause; };
    Snd::SNDKRENTplayerunpausefn[3] = [](ModuleState*) { ++gCalls.unpause; };
    Snd::SNDKRENTplayerupdatefn[3] = [](ModuleState*) { return gCalls.alive ? 1 : 0; };
  }
  void TearDown() override {
    Snd::SNDKRENTplayerplayfn[3] = nullptr;
    Snd::SNDKRENTplayerstopfn[3] = nullptr;
    Snd::SNDKRENTplayerpausefn[3] = nullptr;
    Snd::SNDKRENTplayerunpausefn[3] = nullptr;
    Snd::SNDKRENTplayerupdatefn[3] = nullptr;
  }
  // Two entries of kind 3 (patches 5 and 6), no options, position outputs.
  Module m{27, {2, 3, 5, 0, 3, 6, 0,
                0, 0, 0, 0, 1, -1, 0, 0, 0,
                0, 0}};
  static constexpr int kFixed = 7;
  int32_t& State() { return m.words[kFixed + KrentDef::kPlayerStateInput]; }
  int32_t& Index() { return m.words[kFixed + KrentDef::kPlayerSampleInput]; }
  int32_t Handle() const { return m.words[kFixed + KrentDef::kPlayerHandle]; }
};

TEST_F(Player, PlayPauseResumeAndStop) {
  Index() = 1;
  State() = 1;
  EXPECT_EQ(m.Step(), 1);
  EXPECT_EQ(Handle(), 1006);
  State() = 2;
  EXPECT_EQ(m.Step(), 1);
  State() = 1;  // resumes the same sound
  EXPECT_EQ(m.Step(), 1);
  EXPECT_EQ(gCalls.play, 1);
  EXPECT_EQ(gCalls.pause, 1);
  EXPECT_EQ(gCalls.unpause, 1);
  State() = 0;
  EXPECT_EQ(m.Step(), 0);
  EXPECT_EQ(gCalls.stop, 1);
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(m.words[kFixed + KrentDef::kPlayerActiveKind], -1);
}

TEST_F(Player, EndingFailingAndOutOfRangeIndices) {
  Index() = 9;  // limited to the last entry
  State() = 5;  // clipped to 2, pause with nothing playing: nothing starts
  EXPECT_EQ(m.Step(), 0);
  EXPECT_EQ(gCalls.play, 0);
  State() = 1;
  EXPECT_EQ(m.Step(), 1);
  EXPECT_EQ(Handle(), 1006);
  gCalls.alive = false;  // the sound ends: the output drops and nothing restarts
  EXPECT_EQ(m.Step(), 0);
  EXPECT_EQ(m.Step(), 0);
  EXPECT_EQ(gCalls.play, 1);
  State() = 0;
  m.Step();
  gCalls.fail = true;
  State() = 1;
  EXPECT_EQ(m.Step(), 0);
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(m.words[kFixed + KrentDef::kPlayerActiveKind], -1);
}

}  // namespace
