// The audio thread and the game's threads on the engine at once, the main
// thread moving the virtual clock: the audio thread mixes and runs the 100 Hz
// server (fades, envelopes) while the game starts, steers and stops sounds.
// Every side goes through the engine lock, so the voices stay whole; under
// ThreadSanitizer this test is the race check of that lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tools/bank/bank.h"

namespace {

TEST(SndThreads, AudioThreadAndGameThreadsChangeVoicesAtOnce) {
  MEMHostInitBanks();
  HostOptions options = HostDefaultOptions();
  options.headless = true;
  HostSetOptions(options);
  OSHostSetClock(OSHostClock::Virtual);
  std::vector<uint8_t> heap(0x2d000);
  Snd::SndPlatformSettings settings;  // the audio thread runs by itself
  ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);

  // A looping two-channel sound on the mixer, so every voice change touches two voices.
  std::string samples[2] = {"  samples", "  samples"};
  for (int i = 0; i < 2000; ++i) {
    samples[0] += " " + std::to_string((i % 50) * 200 - 5000);
    samples[1] += " " + std::to_string(3000 - (i % 40) * 150);
  }
  const std::string text = "patch\ntimbre\n  0x86 0\n  loop 1999\n" + samples[0] + "\n" + samples[1] + "\n";
  bank::Bank description;
  std::string error;
  ASSERT_TRUE(bank::Parse(text, &description, &error)) << error;
  const std::vector<uint8_t> image = bank::Write(description);
  uint8_t* at = MEMHostBank2() + 0x200000;
  std::memcpy(at, image.data(), image.size());
  int slot = -1;
  Snd::SNDbankadd(&slot, reinterpret_cast<const Snd::BANKVER5*>(at), image.size());
  ASSERT_GE(slot, 0);

  // The audio thread's progress, read under the lock: the 100 Hz server's ticks.
  auto ticks = [] {
    Snd::SndCriticalScope critical;
    return Snd::sndvoices().ticks;
  };
  std::atomic<bool> stop{false};
  std::atomic<int> plays{0};
  // Each game thread keeps a few sounds going and steers them all the time.
  auto game = [&](int seed) {
    int handles[3] = {-1, -1, -1};
    for (int round = 0; !stop; ++round) {
      int& h = handles[round % 3];
      if (h < 0 || Snd::SNDover(h) != 0 || round % 7 == seed) {
        if (h >= 0) Snd::SNDstop(h);
        Snd::SNDPLAYOPTS o;
        Snd::SNDplaysetdef(&o);
        h = Snd::SNDBANK_play(slot, 0, &o);
        if (h >= 0) ++plays;
      }
      Snd::SNDvol(h, (round * 13 + seed) % 128);
      Snd::SNDpitchmult(h, 2048 + (round * 97) % 4096);
      Snd::SNDCTRL_lowpass(h, round % 2 ? 4000 : 65535);
      Snd::SNDCTRL_highpass(h, round % 3 ? 0 : 300);
      Snd::SNDfxlevel(h, 0, round % 128);
      Snd::SNDCTRL_drylevel(h, 127 - round % 64);
      {
        // A change made of several fields lands whole, as the server sees it.
        Snd::SndCriticalScope critical;
        const int master = Snd::SNDVOICEI_get(h);
        if (master >= 0) {
          Snd::CHANPUB& v = Snd::sndvoices().voices[master];
          v.fadeLevel = 1.0f;
          v.fadeTarget = 0.25f;
          v.fadeStep = -0.01f;
        }
      }
      std::this_thread::yield();
    }
    for (const int h : handles)
      if (h >= 0) Snd::SNDstop(h);
  };
  std::thread first(game, 1), second(game, 4);
  // The game threads are under way before the clock moves, and the audio thread
  // then runs 200 ms of the virtual clock beside them (the bounds only turn a
  // stuck thread into a failure instead of a hang).
  for (int spin = 0; spin < 1000000 && plays.load() < 2; ++spin) std::this_thread::yield();
  for (int retraces = 0; retraces < 600 && (ticks() < 20 || plays.load() < 3); ++retraces) {
    OSHostAdvanceRetrace();
    std::this_thread::yield();
  }
  stop = true;
  first.join();
  second.join();

  EXPECT_GE(ticks(), 20u) << "the audio thread ran beside the game";
  EXPECT_GT(plays.load(), 2);
  {
    Snd::SndCriticalScope critical;
    for (int v = 0; v < Snd::sndvoices().count; ++v)
      EXPECT_EQ(Snd::sndvoices().voices[v].state, Snd::kVoiceFree) << "voice " << v << " left behind";
    EXPECT_EQ(Snd::SNDSYS_criticaldepth(), 1) << "the audio thread never counts in the section";
  }
  Snd::SNDSYS_restore();
  HostSetOptions(HostDefaultOptions());
}

}  // namespace
