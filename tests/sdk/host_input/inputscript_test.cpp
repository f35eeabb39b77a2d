/*
 * Drives the controllers from text scripts and checks what reaches the game's side. The parse
 * tests hand frames to a HostInputScript directly, while the feed tests install a source and let
 * the host input ask it for one frame per step. A frame keeps its contents from step to step, so a
 * source writes only what changes. The last test closes the circle: a random source is recorded to
 * a file, the host input is reset to end the recording, and the loaded file has to give the same
 * frames again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "input_test_support.h"
#include "sdk/host/input/motion.h"

namespace {

using inputtest::InputTest;

// One faulty script, the line to be blamed and the complaint. The message is searched for as a
// substring, so the words around it may change freely.
struct BadCase {
  const char* text;
  int line;
  const char* message;  // a part of the message
};

TEST(InputScriptParse, MalformedLinesNameTheirLine) {
  const BadCase cases[] = {
      {"0 0 dev=core\n0 0 btn=A+X\n", 2, "bad btn value 'A+X'"},
      {"5 0 dev=core\n3 0 btn=A\n", 2, "step 3 comes after step 5"},
      {"0 4 dev=core\n", 1, "bad channel '4'"},
      {"# comment\n\n0 0 acc=1,2\n", 3, "bad acc value"},
      {"0 0 acc=0,0,512\n", 1, "bad acc value"},
      {"0 0 ir=1024,0,3\n", 1, "bad ir value"},
      {"0 0 ir=1,1,3;2,2,3;3,3,3;4,4,4;5,5,5\n", 1, "at most 4 objects"},
      {"0 0 frob=1\n", 1, "unknown field 'frob'"},
      {"0 0\n", 1, "an entry is"},
      {"x 0 dev=core\n", 1, "bad step 'x'"},
      {"0 gc0 btn=A+START\n1 gc0 dev=remote\n", 2, "bad dev value 'remote'"},
      {"0 0 point=0.5\n", 1, "bad point value"},
      {"0 0 point=0.5,1.5\n", 1, "bad point value"},
      {"0 0 dev=core\r\n1 0 btn\r\n", 2, "is not field=value"},
      {"0 0 trace=spin\n", 1, "bad trace value"},
      {"0 0 bat=5\n", 1, "bad bat value"},
      {"0 0 dev=core\n4 end\n5 0 btn=A\n", 3, "nothing may follow"},
      {"4 end\n4 end\n", 2, "nothing may follow"},
      {"6 0 dev=core\n4 end\n", 2, "step 4 comes after step 6"},
      {"4 finish\n", 1, "(or: step end)"},
  };
  for (const BadCase& c : cases) {
    HostInputScript script;
    // -1 is no valid line, so a parser that fails without setting the line is caught.
    int line = -1;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, &line, &error)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(InputScriptParse, TheEndLineMarksTheLastStep) {
  HostInputScript script;
  int line = 0;
  std::string error;
  ASSERT_TRUE(script.Parse("0 0 dev=core\n3 end   # recorded until here\n", &line, &error)) << error;
  HostInputFrame frame;
  // Ended turns true only once step 3 itself has been played, not when it is reached. The loop
  // therefore expects false before each of the four steps 0 to 3, and true after them.
  for (int64_t step = 0; step <= 3; ++step) {
    EXPECT_FALSE(script.Ended()) << "before step " << step;
    frame.step = step;
    script.Next(frame);
  }
  EXPECT_TRUE(script.Ended());
  // The remote was connected at step 0 and no later entry touched it, so the end line must not
  // disconnect it.
  EXPECT_TRUE(frame.remote[0].connected);

  HostInputScript open;
  ASSERT_TRUE(open.Parse("0 0 dev=core\n", &line, &error));
  // Steps may be skipped: the frame jumps straight to 1000, far beyond the only entry.
  frame.step = 1000;
  open.Next(frame);
  EXPECT_FALSE(open.Ended()) << "a script without an end line plays for ever";
}

// Checks acceptance only, not the resulting values. Between them the lines show small and capital
// button names, a hexadecimal button mask, "-" for an absent sensor point and the extreme values
// of the ranges.
TEST(InputScriptParse, AcceptsTheWholeVocabulary) {
  HostInputScript script;
  int line = 0;
  std::string error;
  EXPECT_TRUE(script.Parse(
      "# every field once\n"
      "0 0 dev=core btn=A+B+1+2+PLUS+MINUS+HOME+UP+DOWN+LEFT+RIGHT acc=-512,0,511\n"
      "0 1 dev=nunchuk btn=c+z stick=-128,127 nacc=1,2,3 ir=-;100,200,4 bat=0\n"
      "1 2 dev=classic cbtn=A+ZL+HOME lstick=-400,400 rstick=0,1 trig=0,255\n"
      "1 3 dev=future point=0,1,0.5,-3.14   # trailing comment\n"
      "2 3 dev=unsupported trace=thrust btn=0x8000\n"
      "2 gc0 dev=gc btn=A+START stick=1,-1 cstick=2,-2 trig=10,20 analog=3,4\n"
      "3 0 dev=none\n",
      &line, &error))
      << line << ": " << error;
}

TEST(InputScriptExit, MalformedScriptFileStopsTheRunWithCode2AndItsLine) {
  // In this style the child process runs the test again from its start, so the script file is
  // written there a second time before the exit is reached.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "malformed_input.txt";
  {
    // The inner block closes the stream, so the text is on disk before HostInputInit opens the
    // file.
    std::ofstream f(path);
    f << "0 0 dev=core\n1 0 btn=A\n2 0 acc=1,2,three\n";
  }
  // The whole setup runs inside the statement, hence in the child. Neither the options set there
  // nor the exit touch this process.
  EXPECT_EXIT(
      {
        HostOptions options = HostDefaultOptions();
        options.headless = true;
        options.inputScript = path;
        HostSetOptions(options);
        HostInputReset();
        HostInputInit();
      },
      ::testing::ExitedWithCode(2), "malformed_input.txt:3: bad acc value");
  EXPECT_EXIT(
      {
        HostOptions options = HostDefaultOptions();
        options.inputScript = ::testing::TempDir() + "no_such_script.txt";
        HostSetOptions(options);
        HostInputReset();
        HostInputInit();
      },
      ::testing::ExitedWithCode(2), "can't read .*no_such_script.txt");
}

class ScriptFeed : public InputTest {};

TEST_F(ScriptFeed, FieldsHoldUntilChangedAndStepsWithoutEntriesRepeat) {
  Script(
      "0 0 dev=nunchuk btn=A acc=10,20,30\n"
      "2 0 btn=A+B\n"
      "4 0 dev=none\n"
      "5 0 dev=core\n");
  // The wanted state after each step. Steps 1 and 3 have no entry and repeat the one before. At
  // step 4 dev=none disconnects the remote and puts the extension back to core, yet the buttons
  // stay held, so at step 5 A and B are down without being named again.
  struct Want {
    bool connected;
    uint8_t ext;
    uint16_t buttons;
  } const want[] = {
      {true, kHostDevNunchuk, WPAD_BUTTON_A},
      {true, kHostDevNunchuk, WPAD_BUTTON_A},
      {true, kHostDevNunchuk, WPAD_BUTTON_A | WPAD_BUTTON_B},
      {true, kHostDevNunchuk, WPAD_BUTTON_A | WPAD_BUTTON_B},
      {false, kHostDevCore, WPAD_BUTTON_A | WPAD_BUTTON_B},
      {true, kHostDevCore, WPAD_BUTTON_A | WPAD_BUTTON_B},
  };
  for (int step = 0; step < 6; ++step) {
    const HostInputFrame& f = HostInputStepNow();
    ASSERT_EQ(f.step, step);
    EXPECT_EQ(f.remote[0].connected, want[step].connected) << step;
    EXPECT_EQ(f.remote[0].ext, want[step].ext) << step;
    EXPECT_EQ(f.remote[0].buttons, want[step].buttons) << step;
    // The acceleration was given once, at step 0, and has to survive even the step without a
    // connection.
    EXPECT_EQ(f.remote[0].acc[1], 20) << step;
    EXPECT_FALSE(f.remote[1].connected);
  }
}

TEST_F(ScriptFeed, TraceRunsItsLengthThenTheSetAccelerationReturns) {
  Script("0 0 dev=core acc=5,6,100\n1 0 trace=shake\n");
  // Step 0 is consumed here, so the trace that starts at step 1 lines up with sample 0 in the
  // loop.
  HostInputStepNow();
  int16_t expected[3];
  for (int i = 0; i < HostTraceLength(HostTrace::Shake); ++i) {
    const HostInputFrame& f = HostInputStepNow();
    ASSERT_TRUE(HostTraceSample(HostTrace::Shake, i, expected));
    EXPECT_EQ(f.remote[0].acc[1], expected[1]) << i;
  }
  // The trace only covers the set acceleration for its length. The step after its last sample
  // shows 5 and 6 again without a new entry.
  const HostInputFrame& after = HostInputStepNow();
  EXPECT_EQ(after.remote[0].acc[0], 5);
  EXPECT_EQ(after.remote[0].acc[1], 6);
}

TEST_F(ScriptFeed, OneStepPerRetraceHoweverOftenThePadsAreRead) {
  // Reads go through HostInputPoll here, not HostInputStepNow. A second poll within one retrace
  // has to return the same step.
  Script("0 0 dev=core\n1 0 btn=A\n2 0 btn=B\n");
  EXPECT_EQ(HostInputPoll().step, 0);
  EXPECT_EQ(HostInputPoll().step, 0);
  NextRetrace();
  EXPECT_EQ(HostInputPoll().step, 1);
  EXPECT_EQ(HostInputPoll().remote[0].buttons, WPAD_BUTTON_A);
  NextRetrace();
  NextRetrace();
  // Two retraces went by unread: still one step, so a script advances with the
  // game's reads, not with the clock.
  EXPECT_EQ(HostInputPoll().step, 2);
}

TEST_F(ScriptFeed, HeadlessWithoutAScriptHasOneRemoteAimedAtTheMiddle) {
  // No script is set, so the fixture's headless option alone decides. A size other than zero marks
  // a sensor point as seen, and one g on the third axis is a remote held level.
  const HostInputFrame& f = HostInputPoll();
  EXPECT_TRUE(f.remote[0].connected);
  EXPECT_FALSE(f.remote[1].connected);
  EXPECT_NE(f.remote[0].ir[0].size, 0);
  EXPECT_NE(f.remote[0].ir[1].size, 0);
  EXPECT_EQ(f.remote[0].acc[2], kHostAccOneG);
}

// A source that wanders through every field, so the recording must carry them all.
class WanderingSource : public HostInputSource {
 public:
  // Changes the frame in place and leaves a field alone whenever its draw fails, so the recording
  // has to deal with held values as well as changed ones. Connections flip rarely: one draw in 40
  // gives about 7 flips for a remote over 300 steps.
  void Next(HostInputFrame& f) override {
    for (int c = 0; c < kHostRemotes; ++c) {
      HostRemoteState& r = f.remote[c];
      if (rng_() % 40 == 0) r.connected = !r.connected;
      if (rng_() % 50 == 0) r.ext = kExts[rng_() % 5];
      if (rng_() % 3 == 0) r.buttons = uint16_t(rng_() & 0xFFFF);
      if (rng_() % 2 == 0) {
        // Distances run from 0.5 to 5 and rolls from -0.5 to 0.5. C++ leaves the order of the
        // Uniform calls open, so compilers may produce different frames. That does no harm,
        // because the replay is compared with the frames played in this same run.
        HostPointerObjects(Uniform(), Uniform(), 0.5f + 4.5f * Uniform(), Uniform() - 0.5f,
                           c % 2 == 1, r.ir);
      }
      if (rng_() % 17 == 0) r.ir[0] = HostPointerObject{};  // a gap before a point
      for (int i = 0; i < 3; ++i) {
        // Covers -512 to 511, the full range that the script accepts for an acceleration.
        if (rng_() % 2 == 0) r.acc[i] = int16_t(int(rng_() % 1024) - 512);
        if (rng_() % 4 == 0) r.nunAcc[i] = int16_t(int(rng_() % 1024) - 512);
      }
      if (rng_() % 4 == 0) r.stick[0] = int8_t(int(rng_() % 256) - 128);
      if (rng_() % 4 == 0) r.stick[1] = int8_t(int(rng_() % 256) - 128);
      if (rng_() % 5 == 0) r.clButtons = uint16_t(rng_() & 0xFEFF);
      if (rng_() % 5 == 0) r.clLStick[0] = int16_t(int(rng_() % 1024) - 512);
      if (rng_() % 5 == 0) r.clRStick[1] = int16_t(int(rng_() % 1024) - 512);
      if (rng_() % 5 == 0) r.clTrigger[1] = uint8_t(rng_());
      if (rng_() % 30 == 0) r.battery = uint8_t(rng_() % 5);
    }
    for (HostGCState& g : f.gc) {
      if (rng_() % 30 == 0) g.connected = !g.connected;
      if (rng_() % 3 == 0) g.buttons = uint16_t(rng_() & 0x1F7F);
      if (rng_() % 3 == 0) g.stick[0] = int8_t(rng_());
      if (rng_() % 3 == 0) g.cstick[1] = int8_t(rng_());
      if (rng_() % 3 == 0) g.trigger[0] = uint8_t(rng_());
      if (rng_() % 3 == 0) g.analogB = uint8_t(rng_());
    }
  }

 private:
  float Uniform() { return float(rng_() % 10001) / 10000.0f; }
  static constexpr uint8_t kExts[5] = {kHostDevCore, kHostDevNunchuk, kHostDevClassic,
                                       kHostDevFuture, kHostDevUnsupported};
  // The fixed seed makes a failure repeat on the next run.
  std::mt19937 rng_{12345};
};

TEST_F(ScriptFeed, RecordingReplaysToTheSameFramesStepForStep) {
  const std::string path = ::testing::TempDir() + "recorded_input.txt";
  HostOptions options = HostGetOptions();
  // Recording has to be switched on before the first step, or the file would miss the beginning.
  options.recordScript = path;
  HostSetOptions(options);
  WanderingSource source;
  HostInputSetSource(&source);
  std::vector<HostInputFrame> played;
  for (int i = 0; i < 300; ++i) played.push_back(HostInputStepNow());
  HostInputReset();  // ends the recording
  {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // The first step is 0, so 300 steps end with the line "299 end". Without it a replay would not
    // know where the recording stopped.
    EXPECT_EQ(last, std::to_string(played.back().step) + " end");
  }

  // Emptied so that the replay isn't set to record over the file it comes from.
  options.recordScript.clear();
  HostSetOptions(options);
  HostInputScript replay;
  int line = 0;
  std::string error;
  ASSERT_TRUE(replay.Load(path.c_str(), &line, &error)) << line << ": " << error;
  HostInputSetSource(&replay);
  for (const HostInputFrame& want : played) {
    const HostInputFrame& got = HostInputStepNow();
    // The reset also put the step counter back to 0, which is why the numbers can match. ASSERT
    // stops at the first difference, since later frames would mostly repeat it.
    ASSERT_EQ(got.step, want.step);
    for (int c = 0; c < kHostRemotes; ++c) {
      ASSERT_TRUE(got.remote[c] == want.remote[c]) << "step " << want.step << " remote " << c;
    }
    for (int p = 0; p < kHostGCPorts; ++p) {
      ASSERT_TRUE(got.gc[p] == want.gc[p]) << "step " << want.step << " port " << p;
    }
  }
}

}  // namespace
