/*
 * Plays a scripted session of connecting, changing and leaving remotes while the input layer
 * records it to a file, then loads that file and plays it again. Both runs go through the same
 * Play loop, which restarts the driver, advances the clock and reads all channels once a frame.
 * The two lists of records must match byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/sdk/host_input/input_test_support.h"

namespace {

using inputtest::InputTest;

// Every channel reads the Nunchuk format with the pointer on, set again on
// every connection as a game would.
void OnConnect(int32_t chan, int32_t result) {
  // Disconnections arrive here too, and then there is no remote to set up.
  if (result != WPAD_ERR_NONE) return;
  WPADSetDataFormat(chan, WPAD_FMT_FREESTYLE_ACC_DPD);
  WPADControlDpd(chan, WPAD_DPD_EXPANDED, nullptr);
}

class Replay : public InputTest {
 protected:
  // Plays `frames` game frames and returns every channel's record of each.
  std::vector<WPADFSStatus> Play(int frames) {
    WPADHostReset();
    WPADInit();
    for (int32_t c = 0; c < WPAD_MAX_CONTROLLERS; ++c) WPADSetConnectCallback(c, OnConnect);
    std::vector<WPADFSStatus> records;
    for (int f = 0; f < frames; ++f) {
      NextRetrace();
      for (int32_t c = 0; c < WPAD_MAX_CONTROLLERS; ++c) {
        WPADFSStatus s;
        // The records are compared as raw bytes, so padding and fields that a read leaves
        // unwritten must start out equal.
        std::memset(&s, 0, sizeof s);
        WPADRead(c, &s);
        records.push_back(s);
      }
    }
    return records;
  }
};

TEST_F(Replay, RecordingASessionAndPlayingItBackGivesTheSameRecords) {
  const std::string path = ::testing::TempDir() + "session.txt";
  HostOptions options = HostGetOptions();
  options.recordScript = path;
  HostSetOptions(options);
  Script(
      "0 0 dev=core point=0.5,0.5\n"
      "2 0 btn=A point=0.3,0.6,1.5,0.4\n"
      "4 0 trace=swing\n"
      "6 1 dev=nunchuk stick=50,-60 btn=Z point=0.9,0.1\n"
      "10 1 trace=shake btn=C+B\n"
      "15 0 dev=none\n"
      "18 0 dev=classic cbtn=A lstick=100,-100\n"
      "20 2 dev=future ir=10,10,2\n"
      "25 1 dev=core\n"
      "40 0 dev=core trace=tilt\n");
  const std::vector<WPADFSStatus> played = Play(120);
  HostInputReset();  // ends the recording

  // The input layer is given a pointer to this script, so it has to outlive the second Play.
  HostInputScript recorded;
  int line = 0;
  std::string error;
  ASSERT_TRUE(recorded.Load(path.c_str(), &line, &error)) << line << ": " << error;
  // Recording must be off for the second run, or playing the script back would be recorded as
  // well.
  options.recordScript.clear();
  HostSetOptions(options);
  HostInputSetSource(&recorded);
  const std::vector<WPADFSStatus> replayed = Play(120);

  ASSERT_EQ(played.size(), replayed.size());
  int connected = 0;
  for (size_t i = 0; i < played.size(); ++i) {
    // Records lie frame by frame with four channels each, so record 9 is frame 2, channel 1.
    ASSERT_EQ(std::memcmp(&played[i], &replayed[i], sizeof played[i]), 0)
        << "frame " << i / 4 << " channel " << i % 4;
    connected += played[i].error == WPAD_ERR_NONE;
  }
  // Two runs without any remote would also match. Here at least 201 of the 480 records must come
  // from a connected one.
  EXPECT_GT(connected, 200) << "the session must actually exercise the remotes";
}

}  // namespace
