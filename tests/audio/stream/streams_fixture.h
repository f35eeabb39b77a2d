// An engine started headless on the virtual clock with one stream channel, for
// tests that play streams and read the output back from the WAV file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/stream/sndstrm.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace streamtest {

using namespace Snd;

// Start brings up the engine and the stream channel, Run alternates servicing with virtual time,
// and Finish shuts both down before handing the WAV to the reader. The fixture owns the engine's
// heap and the channel's memory, so both buffers outlive TearDown. A channel of -1 means there is
// none to destroy.
inline std::vector<int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s;
  // Samples start after a 44-byte header, low byte first: FF FF gives 65535, stored as -1. A
  // missing or shorter file gives no samples, and an odd last byte is dropped.
  for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(int16_t(b[i] | b[i + 1] << 8));
  return s;
}

class Streams : public ::testing::Test {
 protected:
  void Start(const std::string& name) {
    wav = ::testing::TempDir() + name;
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    o.wavFile = wav;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
    SndPlatformSettings settings;
    ASSERT_EQ(SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    SNDplaysetdef(&options);
    // The overhead call takes the same 4 and 45 as the create below; the 65536 bytes come on top.
    memory.resize(size_t(SNDSTRM_overhead(4, 45)) + (64 << 10));
    channel = SNDSTRM_create(&options, 4, 45, memory.data(), int(memory.size()));
    ASSERT_GE(channel, 0);
  }
  void TearDown() override {
    if (channel >= 0) SNDSTRM_destroy(channel);
    SNDSYS_restore();
    HostSetOptions(HostDefaultOptions());
  }
  // The service once a mixer frame (96 samples, 3 ms at 32 kHz).
  void Run(int ms) {
    // Rounds up to whole 3 ms steps: Run(10) makes four and advances 12 ms.
    for (int t = 0; t < ms; t += 3) {
      SNDSTRMI_service();
      OSHostAdvanceTicks(OSMillisecondsToTicks(3));
    }
  }
  std::vector<int16_t> Finish() {
    SNDSTRM_destroy(channel);
    // Keeps TearDown from destroying the channel a second time.
    channel = -1;
    SNDSYS_restore();
    return ReadWavSamples(wav);
  }
  int PlayingSoftwareVoices() {
    int n = 0;
    for (int v = 0; v < sndvoices().count; ++v)
      n += sndvoices().voices[v].state == kVoicePlaying && sndvoices().voices[v].kind == kKindSoftware;
    return n;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x80000);
  std::vector<uint8_t> memory;
  std::string wav;
  SNDPLAYOPTS options;
  int channel = -1;
};

}  // namespace streamtest
