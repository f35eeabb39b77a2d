// A small disc under a temporary folder with the file system started over it,
// and the sound engine started headless on the virtual clock writing a WAV file:
// for tests that stream files from the disc and read what was heard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/engine/sndsys.h"
#include "audio/engine/sndutil.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "tests/audio/stream/streams_fixture.h"
#include "tests/foundation/system/filesys_fixture.h"

namespace streamtest {

class DiscStreams : public filetest::FileSysTest {
 protected:
  void StartEngine(const std::string& name) {
    wav = ::testing::TempDir() + name;
    MEMHostInitBanks();
    HostOptions o = HostGetOptions();
    o.headless = true;
    o.wavFile = wav;
    HostSetOptions(o);
    Snd::SndPlatformSettings settings;
    ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    started = true;
  }
  void TearDown() override {
    StopEngine();
    FileSysTest::TearDown();
    HostSetOptions(HostDefaultOptions());
  }
  void StopEngine() {
    if (started) Snd::SNDSYS_restore();
    started = false;
  }
  // The sound service once a mixer frame (3 ms), the file reads let finish.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 3) {
      OSHostWaitIdle();
      Snd::SNDSYS_service();
      OSHostAdvanceTicks(OSMillisecondsToTicks(3));
    }
  }
  // The engine stopped, the WAV's left channel.
  std::vector<int> Left() {
    StopEngine();
    const std::vector<int16_t> s = ReadWavSamples(wav);
    std::vector<int> left;
    for (size_t i = 0; i + 1 < s.size(); i += 2) left.push_back(s[i]);
    return left;
  }
  static size_t FirstSound(const std::vector<int>& v, size_t from = 0) {
    while (from < v.size() && v[from] == 0) ++from;
    return from;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x80000);
  std::string wav;
  bool started = false;
};

}  // namespace streamtest
