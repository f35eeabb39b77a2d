// The walkable world of the state-machine tests with the game's audio running
// as the game runs it in the world: headless over the assembled test disc, in
// the game's mode with the world's sound set loaded, the kids sounding through
// the facade. A client on every sound class sees each instance the engine
// makes, and follows it through the member data sent to it to its release by
// the game, each moment with the world's state and camera 0 as they were.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/krentclasses.h"
#include "audio/engine/tivs.h"
#include "audio/game/Audio.h"
#include "engine/cameras/camera.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/world/briskoworld_fixture.h"
#include "world/charactersounds.h"

namespace worldtest {

struct SoundMoment {
  int order = 0;  // counts every moment of every instance
  std::vector<int32_t> members;
  int state = -1;
  hmVector3 cameraPos{0, 0, 0}, cameraTarget{0, 0, 0};
};

// One instance of a sound class. The member data it was made with comes
// first in `sent`, then each update.
struct SoundInstance {
  Tivs::KrentClassIndex cls{};
  Tivs::Class* instance = nullptr;
  std::vector<SoundMoment> sent;
  bool released = false;
  SoundMoment release;
  Tivs::FunctionClient memberClient;
  Tivs::ClassDestructorClient destructorClient;
};

// The file system's blocks come from the host, 32-byte aligned as the pools give them.
inline void* DiscBlock(const char*, int size, int) {
  return std::aligned_alloc(32, (size_t(size > 0 ? size : 1) + 31) & ~size_t(31));
}
inline void FreeDiscBlock(void* block) { std::free(block); }

class WorldAudioTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (HasFatalFailure()) return;
#ifndef BRISKO_TEST_DISC_DIR
    GTEST_SKIP() << "no test disc";
#else
    char pattern[] = "/tmp/brisko_worldaudio_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "host");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    static char name[] = "brisko_world_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    THREAD_init();
    HostOptions o = HostGetOptions();
    o.headless = true;
    o.wavFile.clear();
    o.discDir = BRISKO_TEST_DISC_DIR;
    o.hostDir = (root_ / "host").string();
    HostSetOptions(o);
    DVDInit();
    FILESYSOPTS opts;
    opts.size = sizeof opts;
    FILESYS_getopts(&opts);
    opts.alloc = &DiscBlock;
    opts.free = &FreeDiscBlock;
    FILESYS_setopts(&opts);
    ASSERT_EQ(FILESYS_init(48, 0, 48), 1);
    mounted_ = true;
    bkIO::Create();
    sWatched = this;
    ASSERT_TRUE(Audio::Instance()->Initialize());
    Audio::Instance()->SetAudioMode(1);
    Audio::Instance()->LoadData(AUDIODATA_WORLD);
    SetCharacterSoundOutput(&CharacterSounds::sInstance);
    Tivs::System::Lock();
    for (int i = 0; i < Tivs::kBriskoKrentClassCount; ++i) {
      makers_[i].callback = &OnMade;
      makers_[i].userData = reinterpret_cast<void*>(intptr_t(i));
      Tivs::Class::SubscribeConstructorFast(Tivs::kBriskoKrentClassHandles[i], &makers_[i]);
    }
    Tivs::System::Unlock();
    subscribed_ = true;
#endif
  }

  void TearDown() override {
    // The kids give their sound objects back through the facade as they go.
    WorldTest::TearDown();
    if (subscribed_) {
      Tivs::System::Lock();
      for (int i = 0; i < Tivs::kBriskoKrentClassCount; ++i)
        Tivs::Class::UnsubscribeConstructorFast(Tivs::kBriskoKrentClassHandles[i], &makers_[i]);
      // Each client held the instance; the last one lets it go.
      for (const std::unique_ptr<SoundInstance>& s : seen_) {
        s->instance->UnsubscribeMemberDataFast(&s->memberClient);
        s->instance->UnsubscribeDestructorFast(&s->destructorClient);
      }
      Tivs::System::Unlock();
    }
    subscribed_ = false;
    seen_.clear();
    sWatched = nullptr;
    SetCharacterSoundOutput(nullptr);
    if (Audio::mInstance != nullptr) Audio::mInstance->Destroy();
    if (bkIO::mInstance != nullptr) {
      // Made in the pools with their placement new.
      bkIO::mInstance->~bkIO();
      MemMgr::Free(bkIO::mInstance);
      bkIO::mInstance = nullptr;
    }
    if (mounted_) {
      OSHostWaitIdle();
      FILESYS_restore();
    }
    mounted_ = false;
    if (!root_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
  }

  // The instances of one class made since `from` (an index into Seen()).
  std::vector<const SoundInstance*> Made(Tivs::KrentClassIndex cls, size_t from = 0) const {
    std::vector<const SoundInstance*> out;
    for (size_t i = from; i < seen_.size(); ++i)
      if (seen_[i]->cls == cls) out.push_back(seen_[i].get());
    return out;
  }
  size_t SeenCount() const { return seen_.size(); }

 private:
  SoundMoment Now(const int32_t* members, int count) {
    SoundMoment m;
    m.order = ++order_;
    m.members.assign(members, members + count);
    m.state = walkable_.mWorldState;
    if (const Camera* cam = CameraManager::Get() != nullptr ? CameraManager::Get()->GetCamera(0) : nullptr) {
      m.cameraPos = cam->GetPos(false);
      m.cameraTarget = cam->GetTarget(false);
    }
    return m;
  }
  static void OnMade(Tivs::Class* instance, Tivs::Parameter*, void* user) {
    auto s = std::make_unique<SoundInstance>();
    s->cls = Tivs::KrentClassIndex(int(reinterpret_cast<intptr_t>(user)));
    s->instance = instance;
    s->memberClient.callback = &OnSent;
    s->memberClient.userData = s.get();
    s->destructorClient.callback = &OnReleased;
    s->destructorClient.userData = s.get();
    // The engine sends the instance the member data it is made with next.
    instance->SubscribeMemberDataFast(&s->memberClient);
    instance->SubscribeDestructorFast(&s->destructorClient);
    sWatched->seen_.push_back(std::move(s));
  }
  static void OnSent(Tivs::Parameter* p, void* user) {
    auto* s = static_cast<SoundInstance*>(user);
    const Tivs::ClassSpec& cls = Tivs::kBriskoKrentClasses[int(s->cls)];
    s->sent.push_back(sWatched->Now(reinterpret_cast<const int32_t*>(p), cls.count));
  }
  static void OnReleased(Tivs::Class*, void* user) {
    auto* s = static_cast<SoundInstance*>(user);
    s->released = true;
    s->release = sWatched->Now(nullptr, 0);
  }

  static inline WorldAudioTest* sWatched = nullptr;
  std::filesystem::path root_;
  bool mounted_ = false;
  bool subscribed_ = false;
  Tivs::ClassConstructorClient makers_[Tivs::kBriskoKrentClassCount];
  std::vector<std::unique_ptr<SoundInstance>> seen_;
  int order_ = 0;
};

}  // namespace worldtest
