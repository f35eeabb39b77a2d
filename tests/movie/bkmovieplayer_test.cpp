// The game's movie wrappers over a movie file on the test's disc folder: the
// movie finishes once its video has ended and its audio has drained, the
// completion callback runs exactly once, pausing is one-way.
#include "movie/bkmovieplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/memalloc.h"
#include "movie/audioplayer.h"
#include "movie/avplayer.h"
#include "movie/hwvideodisplaylist.h"
#include "movie/movie.h"
#include "movie/moviemem.h"
#include "movie/vidp_mad_codec.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "tests/foundation/system/filesys_fixture.h"
#include "tools/movie/moviewriter.h"

namespace {

// Completions counted by Done, which the tests hand to Play. SetUp zeroes it, so each test counts
// from 0.
int gCalls = 0;
void Done() { ++gCalls; }

// Plays the test's fake sound: the request has played what the test says.
struct FakeAudio : VIDP::AudioStream {
  // Static because the player opens the stream itself through the hook and the test holds no
  // pointer to it; tests set both before Play.
  static int played;
  static int total;
  void Start() override {}
  void SetPitch(unsigned) override {}
  // What remains is total less played, so it reaches 0, the drained state, only once a test sets
  // played equal to total.
  bool Status(int* p, int* remaining) override {
    *p = played;
    *remaining = total - played;
    return true;
  }
  int OutputLatencyMs() override { return 0; }
  // Has the signature of VIDP::gAudioStreamOpen and ignores both arguments. The test keeps no
  // pointer, so the new stream is the caller's.
  static VIDP::AudioStream* Open(TAPSTRUCTtag*, int) { return new FakeAudio; }
};
int FakeAudio::played = 0;
int FakeAudio::total = 0;

class MovieWrappers : public filetest::FileSysTest {
 protected:
  // The order matters: banks, then pools, then the FIFO taken from a pool (GX wants it 32-byte
  // aligned), and the player last, once memory, graphics and the movie file are there.
  void SetUp() override {
    FileSysTest::SetUp();
    MEMHostInitBanks();
    MEMHostResetBanks();
    for (MEMCLASS*& c : memclass) c = nullptr;
    MemMgr::Create();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    fifo_ = MemMgr::Alloc(kFifo, MemMgr::CHAR_POOL, MemMgr::ALLOC_TOP, 32, 0, "test FIFO");
    GXInit(fifo_, kFifo);
    gCalls = 0;
    // With no open hook the movie plays silent. Tests that want sound install FakeAudio::Open
    // before calling Play.
    VIDP::gAudioStreamOpen = nullptr;
    // Four pictures at 30 a second, each with a chunk of (unread) audio.
    madtool::MovieWriter w;
    // Picture i is flat with DC i * 10, so its luma is 128, 138, 148 or 158 and tells which
    // picture is showing. Pictures after the first are predicted frames, whose macroblock needs
    // the 2-bit mode 00 to be coded as intra. A duration of 2184500 / 65535 is 33.3 ms.
    for (int i = 0; i < 4; ++i) {
      madtool::BitWriter b;
      if (i > 0) b.Put(0b00, 2);
      for (int k = 0; k < 6; ++k) madtool::PutCoefficients(&b, i * 10, {});
      w.AddMad(i == 0 ? "MADk" : "MADm", 2184500, 16, 16, 1, b.Finish());
      w.AddChunk("SCDl", std::vector<uint8_t>(32, 0));
    }
    w.AddEnd();
    WriteDisc("data/video/logo.vp6", w.Bytes());
    BKMoviePlayer::Create();
  }
  // Some tests leave a movie playing or paused, so Destroy must also end a live one, and does so
  // before the fixture beneath it goes. The audio hook is global and is put back for whatever runs
  // next.
  void TearDown() override {
    BKMoviePlayer::Destroy();
    VIDP::gAudioStreamOpen = VIDP::OpenEngineAudioStream;
    GXDrawDone();
    FileSysTest::TearDown();
  }
  // One game frame.
  void Frame() {
    OSHostAdvanceRetrace();
    BKMoviePlayer::Get()->Update();
    BKMoviePlayer::Get()->Render();
  }
  // The DC of the picture the display holds, from its first luma sample, which is enough for a
  // flat picture. With none held it gives -1000, outside the -128 to 127 a sample can yield.
  static int HeldDc() {
    const GCHW_VD* d = BKMoviePlayer::Get()->GetMovie()->GetDisplay();
    const auto* f = static_cast<const VIDP::MAD_FRAME*>(d->Held());
    return f != nullptr ? int(f->Y()[0]) - 128 : -1000;
  }
  static constexpr uint32_t kFifo = 1u << 18;
  void* fifo_ = nullptr;
};

TEST_F(MovieWrappers, NoMovieIsFinishedAndNotPlaying) {
  EXPECT_TRUE(BKMoviePlayer::Get()->IsFinished());
  EXPECT_FALSE(BKMoviePlayer::Get()->IsPlaying());
}

TEST_F(MovieWrappers, ASilentMovieShowsEveryPictureAndCallsBackOnce) {
  BKMoviePlayer* p = BKMoviePlayer::Get();
  p->Play("data/video", "logo", &Done);
  // Play joins folder and name with a backslash and adds the extension; the file written with
  // forward slashes is still found.
  EXPECT_EQ(std::string(p->GetLastPath()), "data/video\\logo.vp6");
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_FALSE(p->IsFinished());
  std::vector<int> shown;
  // The limit of 30 frames ends the loop even if the movie fails to finish.
  for (int i = 0; i < 30 && !p->IsFinished(); ++i) {
    Frame();
    const int dc = HeldDc();
    // Repeats of a picture are folded into one entry. A frame with nothing held would add -1000,
    // so the list also shows that a picture is up from the first frame.
    if (shown.empty() || shown.back() != dc) shown.push_back(dc);
  }
  EXPECT_TRUE(p->IsFinished());
  EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_EQ(gCalls, 1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(gCalls, 1) << "once per movie";
  EXPECT_EQ(HeldDc(), 30) << "the last picture stays";
  p->Stop();
  EXPECT_TRUE(p->IsFinished());
  EXPECT_FALSE(p->IsPlaying());
}

TEST_F(MovieWrappers, TheMovieWaitsForItsAudioToDrain) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  FakeAudio::played = 0;
  FakeAudio::total = 2000;
  BKMoviePlayer* p = BKMoviePlayer::Get();
  p->Play("data/video", "logo", &Done);
  for (int i = 0; i < 40; ++i) {
    // The last pass gives 39 * 17 = 663 played and 1337 remaining. The cap keeps at least 1
    // remaining however long the loop runs.
    FakeAudio::played = std::min(FakeAudio::total - 1, i * 17);
    Frame();
  }
  EXPECT_FALSE(p->IsFinished()) << "video over, audio still playing";
  EXPECT_EQ(HeldDc(), 30);
  EXPECT_EQ(gCalls, 0);
  // Nothing remains now, so a single frame must both finish the movie and run the callback.
  FakeAudio::played = FakeAudio::total;
  Frame();
  EXPECT_TRUE(p->IsFinished());
  EXPECT_EQ(gCalls, 1);
}

TEST_F(MovieWrappers, StoppingBeforeTheEndNeverCallsBack) {
  BKMoviePlayer* p = BKMoviePlayer::Get();
  p->Play("data/video", "logo", &Done);
  Frame();
  p->Stop();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(gCalls, 0);
  // A second movie replaces a playing one.
  p->Play("data/video", "logo", &Done);
  p->Play("data/video", "logo", &Done);
  EXPECT_EQ(MoviePlayer::mIsPlaying, 1);
}

TEST_F(MovieWrappers, PausingIsOneWay) {
  BKMoviePlayer* p = BKMoviePlayer::Get();
  p->Play("data/video", "logo", &Done);
  Frame();
  p->GetMovie()->asyncPause();
  // Read after the pause, so any picture change in the next 20 frames would show up as a
  // difference.
  const int held = HeldDc();
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(HeldDc(), held);
  EXPECT_TRUE(p->GetMovie()->IsPaused());
  EXPECT_FALSE(p->IsFinished());
}

TEST_F(MovieWrappers, AMissingFileFinishesAtOnce) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  FakeAudio::played = 0;
  // With 0 played of 0 there is nothing left to drain, so a stream, if one is opened, cannot hold
  // back the finish.
  FakeAudio::total = 0;
  BKMoviePlayer* p = BKMoviePlayer::Get();
  p->Play("data/video", "nothing", &Done);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(p->IsFinished());
  EXPECT_EQ(gCalls, 1);
}

// Load mode 1: the whole file is read first; the pictures then come from that
// block in memory, with no further disc reads, and the block goes with the player.
TEST_F(MovieWrappers, APreloadedMovieIsReadWholeThenPlaysFromMemory) {
  ASSERT_EQ(ASYNCFILE_init(8, 0), 1);
  // The memory hooks and flags the game's movie wrapper gives the library.
  VIDP::vidp_sys.alloc = &MovieAllocMemFunc;
  VIDP::vidp_sys.free = &MovieFreeMemFunc;
  VIDP::vidp_sys.flags = 0x400;
  // Built directly, without the game's wrapper, which is why this test sets up the async file
  // system and the memory hooks itself. Sound is off, so no audio hook is needed.
  auto* player = new VIDP::AV_PLAYER("data/video/logo.vp6", 0x10000, VIDP::AV_PLAYER::LOAD_PRELOAD,
                                     VIDP::AV_PLAYER::SOUND_OFF);
  // Gives the load 20 rounds of 5 ms, letting pending work and disc reads complete in each.
  for (int i = 0; i < 20; ++i) {
    OSHostWaitIdle();
    DVDTestSync();
    OSHostAdvanceTicks(OSMillisecondsToTicks(5));
  }
  OSHostWaitIdle();
  // Counted while the loaded file is still in memory, to compare after the player is deleted.
  // Clearing the read log next makes any later disc read stand out.
  const int blocks = filetest::gBlocks.Size();
  filetest::ClearReads();
  VIDP::FRAME* f = player->GetFirstFrame(1, 33);
  ASSERT_NE(f, nullptr);
  auto dc = [](VIDP::FRAME* frame) { return int(static_cast<VIDP::MAD_FRAME*>(frame)->Y()[0]) - 128; };
  std::vector<int> dcs{dc(f)};
  // Each frame goes back as soon as it is read; holding on to them could run the decoder's small
  // pool dry and end the stream early.
  player->GetDecoder()->ReleaseFrame(f);
  // 60 steps of 17 ms are 1020 ms against about 133 ms of movie, so the loop is expected to leave
  // through the null frame at the end of the stream.
  for (int i = 0; i < 60; ++i) {
    OSHostAdvanceTicks(OSMillisecondsToTicks(17));
    if (!player->IsTimeForDecode()) continue;
    f = player->GetFrame(player->GetFramePosition());
    if (f == nullptr) break;
    if (dcs.back() != dc(f)) dcs.push_back(dc(f));
    player->GetDecoder()->ReleaseFrame(f);
  }
  EXPECT_EQ(dcs, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_TRUE(filetest::Reads().empty()) << "played from the loaded block";
  EXPECT_GE(blocks, 1);
  delete player;
  OSHostWaitIdle();
  EXPECT_LT(filetest::gBlocks.Size(), blocks) << "the loaded block goes with the player";
  // Pairs with ASYNCFILE_init, and comes only after the player is gone and its work is idle.
  ASYNCFILE_restore();
}

}  // namespace
