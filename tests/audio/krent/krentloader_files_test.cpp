// The queued loader over real files: the test disc's sound-class description and
// front-end module bank, and a plain file read in the background, loaded one a
// step from a disc.
#include "tests/support/memreset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentclasses.h"
#include "audio/engine/krentloader.h"
#include "foundation/system/asyncfile.h"
#include "tests/audio/stream/disc_streams_fixture.h"

namespace {

struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};
Heap gHeap;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int gCompleted = 0;
int Completed() { return ++gCompleted; }

class LoaderFiles : public streamtest::DiscStreams {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));  // the audio pool
    DiscStreams::SetUp();
    ASSERT_EQ(ASYNCFILE_init(8, 0), 1);
    ASSERT_EQ(Tivs::System::SetAllocator(&gHeap), 0);
    ASSERT_EQ(Tivs::System::Init(), 0);
    StartEngine("krentloader_files.wav");
  }
  void TearDown() override {
    Snd::SNDKRENTI_restore();
    StopEngine();
    Tivs::System::Restore();
    ASYNCFILE_restore();
    DiscStreams::TearDown();
  }
};

TEST_F(LoaderFiles, EachStepLoadsOneQueuedFileFromTheDisc) {
  const std::vector<uint8_t> csi = ReadFile("disc/data/audio/Krent/Brisko_Krent.csi");
  const std::vector<uint8_t> abk = ReadFile("disc/data/audio/Krent/ui.abk");
  ASSERT_FALSE(csi.empty()) << "the test disc's event sounds";
  ASSERT_FALSE(abk.empty());
  const std::vector<uint8_t> plain = filetest::Pattern(5000, 3);
  WriteDisc("data/audio/Krent/Brisko_Krent.csi", csi);
  WriteDisc("data/audio/Krent/ui.abk", abk);
  WriteDisc("data/audio/Krent/extra.bin", plain);

  AuKrentQueueLoader& loader = AuKrentQueueLoader::Instance();
  ASSERT_TRUE(loader.Initialize());
  AuKrentEventSystemFile description(Completed);
  AuKrentModule module;
  AuKrentFile file;
  gCompleted = 0;
  ASSERT_TRUE(loader.Queue("Brisko_Krent.csi", nullptr, &description, false));
  ASSERT_TRUE(loader.Queue("ui.abk", "ui.ast", &module, false));
  ASSERT_TRUE(loader.Queue("extra.bin", nullptr, &file, true));
  EXPECT_FALSE(loader.DoneLoading());

  // The first step loads the description whole, subscribes it and calls back.
  loader.Update(0);
  EXPECT_EQ(description.state, AuKrentFile::kLoaded);
  EXPECT_EQ(description.size, int(csi.size()));
  EXPECT_TRUE(description.subscribed);
  EXPECT_EQ(gCompleted, 1);
  EXPECT_EQ(module.state, AuKrentFile::kQueued);
  for (Tivs::ClassHandle* h : Tivs::kBriskoKrentClassHandles) *h = Tivs::ClassHandle{};
  EXPECT_EQ(Tivs::CacheHandlesBrisko_Krent(), 0);  // every class the game plays is there

  // The second adds the module bank in place, with the stream file's path.
  loader.Update(0);
  EXPECT_EQ(module.state, AuKrentFile::kLoaded);
  EXPECT_GT(module.handle, 0);
  ASSERT_EQ(module.size, int(abk.size()));
  // The image as read, used in place: the engine writes the words of the
  // header it owns at load (handle, sample bank slots, name, value, list node).
  std::vector<uint8_t> image(static_cast<uint8_t*>(module.data), static_cast<uint8_t*>(module.data) + module.size);
  std::copy(abk.begin() + 60, abk.begin() + 88, image.begin() + 60);
  EXPECT_EQ(image, abk);

  // The plain file reads in the background and ends its record when it is in.
  loader.LoadAllFilesNow();
  EXPECT_TRUE(loader.DoneLoading());
  ASSERT_EQ(file.state, AuKrentFile::kLoaded);
  ASSERT_EQ(file.size, int(plain.size()));
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(file.data), static_cast<uint8_t*>(file.data) + file.size), plain);

  // Purging gives everything back: the bank is removed, the description unsubscribed.
  const int handle = module.handle;
  module.Purge();
  EXPECT_EQ(module.state, AuKrentFile::kIdle);
  EXPECT_EQ(Snd::SNDKRENT_removemodulebank(handle), Snd::kErrNoBank);
  description.Purge();
  EXPECT_FALSE(description.subscribed);
  file.Purge();
  EXPECT_EQ(file.data, nullptr);
}

}  // namespace
