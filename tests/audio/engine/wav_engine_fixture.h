// The sound engine started headless on the virtual clock with its output going
// to a WAV file, banks placed where the console's voices read them, and the
// samples of the file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndsys.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

// The 16-bit samples after the 44-byte header.
inline std::vector<int16_t> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s;
  for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(int16_t(b[i] | b[i + 1] << 8));
  return s;
}

class WavEngineTest : public ::testing::Test {
 protected:
  void Start(const std::string& wav) {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    o.wavFile = wav;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
    Snd::SndPlatformSettings settings;
    ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
  }
  void TearDown() override {
    Snd::SNDSYS_restore();
    Snd::snddrv().remoteFlags = 0;
    HostSetOptions(HostDefaultOptions());
  }
  // The image where the console's voices can read it: the second bank.
  int AddBank(const std::vector<uint8_t>& image) {
    uint8_t* at = MEMHostBank2() + 0x200000;
    std::memcpy(at, image.data(), image.size());
    int slot = -1;
    Snd::SNDbankadd(&slot, reinterpret_cast<const Snd::BANKVER5*>(at), image.size());
    return slot;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x2d000);
};
