// The game audio layer started as the game starts it, over a file system whose
// disc holds the test disc's audio folder, headless on the virtual clock with
// the output written to a WAV file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../foundation/system/filesys_fixture.h"
#include "audio/engine/sndutil.h"
#include "audio/game/Audio.h"
#include "foundation/base/bkFile.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/support/memreset.h"

namespace gameaudio {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameAudio : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));  // the audio pool
    FileSysTest::SetUp();
    bkIO::mInstance = new bkIO;
    // The build's test disc (the tests run in the build folder).
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists("disc/data/audio/Krent/Brisko_Krent.csi")) << "no test disc";
    for (const auto& e : fs::recursive_directory_iterator("disc/data/audio"))
      if (e.is_regular_file())
        WriteDisc(fs::relative(e.path(), "disc").string(), ReadFile(e.path().string()));
    wav_ = ::testing::TempDir() + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav";
    HostOptions o = HostGetOptions();
    o.headless = true;
    o.wavFile = wav_;
    HostSetOptions(o);
  }
  void TearDown() override {
    if (Audio::mInstance != nullptr) Audio::mInstance->Destroy();
    delete bkIO::mInstance;
    bkIO::mInstance = nullptr;
    FileSysTest::TearDown();
  }
  // Frames of the game: the audio update, the engine's service task (which the
  // game's periodic task list runs), then the frame's time passes.
  static void Frames(int count, int ms = 16) {
    for (int i = 0; i < count; ++i) {
      Audio::Instance()->Update(ms);
      Snd::SNDSYS_service();
      OSHostAdvanceTicks(OSMillisecondsToTicks(ms));
    }
  }
  std::string wav_;
};

}  // namespace gameaudio
