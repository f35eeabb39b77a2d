#include <gtest/gtest.h>

#include "audio/engine/sndcritical.h"
#include "audio/engine/tivs.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

bool gGot = false;

void* TakeTheRegistryLock(void*) {
  Tivs::System::Lock();
  gGot = true;
  Tivs::System::Unlock();
  return nullptr;
}

// Whether another thread gets the registry's lock while this one is inside the
// engine's critical section. Once every other thread has ended or waits, the
// other one has either taken the lock or is blocked on it.
bool RegistryFreeDuringCritical() {
  gGot = false;
  Snd::SNDSYS_entercritical();
  Snd::SNDSYS_entercritical();  // nests
  EXPECT_EQ(Snd::SNDSYS_criticaldepth(), 2);
  static OSThread other;
  OSCreateThread(&other, TakeTheRegistryLock, nullptr, nullptr, 0, 16, 0);
  OSResumeThread(&other);
  OSHostWaitIdle();
  const bool during = gGot;
  Snd::SNDSYS_leavecritical();
  Snd::SNDSYS_leavecritical();
  OSJoinThread(&other, nullptr);
  EXPECT_TRUE(gGot);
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
