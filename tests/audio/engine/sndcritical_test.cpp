#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/engine/sndcritical.h"
#include "audio/engine/tivs.h"

namespace {

// Whether another thread gets the registry's lock while this one is inside the
// engine's critical section.
bool RegistryFreeDuringCritical() {
  std::atomic<bool> got{false};
  Snd::SNDSYS_entercritical();
  Snd::SNDSYS_entercritical();  // nests
  EXPECT_EQ(Snd::SNDSYS_criticaldepth(), 2);
  std::thread other([&] {
    Tivs::System::Lock();
    got = true;
    Tivs::System::Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool during = got;
  Snd::SNDSYS_leavecritical();
  Snd::SNDSYS_leavecritical();
  other.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(Snd::SNDSYS_criticaldepth(), 0);
  return during;
}

TEST(SndCritical, SharesTheRegistryMutexOnceVectored) {
  ASSERT_EQ(Tivs::System::Init(), 0);
  EXPECT_TRUE(RegistryFreeDuringCritical());  // the engine's own mutex
  Snd::System::VectorToTivsMutex();
  Snd::System::VectorToTivsMutex();  // once is enough
  EXPECT_FALSE(RegistryFreeDuringCritical());
  Tivs::System::Restore();
}

}  // namespace
